// The exact bytes of the request that the engine sends.
#include "tests/download/download_fixture.h"

namespace download_testing {
namespace {

using testing_support::ScriptedReply;

struct RequestCase {
  const char* name;
  std::string url;      // "{base}" stands for http://127.0.0.1:PORT
  const char* referer;  // null: derived from the URL
  bool viaProxy;
  std::string target;  // expected request target
  std::string host;    // "{host}" stands for 127.0.0.1:PORT
  std::string expectedReferer;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

std::string Fill(std::string text, const std::string& base, const std::string& host) {
  // Both placeholders are 6 characters long. Each pass searches from the start again, so the loop
  // ends only if the inserted text does not contain the placeholder itself.
  for (size_t at; (at = text.find("{base}")) != std::string::npos;) text.replace(at, 6, base);
  for (size_t at; (at = text.find("{host}")) != std::string::npos;) text.replace(at, 6, host);
  return text;
}

class DownloadRequest : public DownloadTest, public ::testing::WithParamInterface<RequestCase> {};

// The Host line carries the host exactly as written in the URL, so a written
// port is part of it ("127.0.0.1:PORT"); the updater's own URL has none.
TEST_P(DownloadRequest, SendsExactlyTheNineLines) {
  const RequestCase& c = GetParam();
  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("x")));
  Params(Fill(c.url, server_.BaseUrl(), host), dir_.file("out.bin"));
  if (c.referer != nullptr) SetReferer(c.referer);
  if (c.viaProxy) SetProxy(host);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0],
            ExpectedRequest(Fill(c.target, server_.BaseUrl(), host), Fill(c.host, "", host),
                            Fill(c.expectedReferer, server_.BaseUrl(), host)));
  EXPECT_EQ(testing_support::ReadFileBytes(dir_.file("out.bin")), "x");
}

INSTANTIATE_TEST_SUITE_P(
    , DownloadRequest,
    ::testing::Values(RequestCase{"UpdaterUrl", "{base}/down/pakron.zip", nullptr, false,
                                  "/down/pakron.zip", "{host}", "{base}/down"},
                      RequestCase{"SpacesEncoded", "{base}/down/my file v2.zip", nullptr, false,
                                  "/down/my%20file%20v2.zip", "{host}", "{base}/down"},
                      RequestCase{"CrLfDroppedFromUrl", "{base}/down/pak\r\nron.zip", nullptr,
                                  false, "/down/pakron.zip", "{host}", "{base}/down"},
                      // Nothing but printable ASCII reaches the request line.
                      RequestCase{"OtherBytesEncoded", "{base}/down/\xb8\xfc\xd0\xc2\tv\x7f%41.zip",
                                  nullptr, false, "/down/%B8%FC%D0%C2%09v%7F%41.zip", "{host}",
                                  "{base}/down"},
                      RequestCase{"GivenReferer", "{base}/down/pakron.zip",
                                  "http://example.test/page", false, "/down/pakron.zip", "{host}",
                                  "http://example.test/page"},
                      RequestCase{"ViaProxy", "http://update.example/down/pakron.zip", nullptr,
                                  true, "http://update.example/down/pakron.zip", "update.example",
                                  "http://update.example/down"}),
    CaseName());

}  // namespace
}  // namespace download_testing
