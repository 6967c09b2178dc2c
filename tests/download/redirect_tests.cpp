// Following 301 and 302: other hosts, cookies, relative locations, loops.
#include "tests/download/download_fixture.h"

namespace download_testing {
namespace {

using testing_support::ScriptedHttpServer;
using testing_support::ScriptedReply;

using DownloadRedirect = DownloadTest;

TEST_F(DownloadRedirect, ToAnotherPortSendsCookieAndNewReferer) {
  // A second server on the same address has its own port, which is enough to change the Host line
  // and the base of the Referer.
  ScriptedHttpServer other;
  const std::string otherHost = "127.0.0.1:" + std::to_string(other.port());
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Http(
      "302 Found", {"Set-Cookie: sid=abc123; path=/; HttpOnly",
                    "Location: " + other.BaseUrl() + "/files/real.zip", "Content-Length: 0"})));
  other.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("archive")));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());

  ASSERT_EQ(other.Requests().size(), 1u);
  // The whole request is compared, so order and spelling count. The cookie comes back as
  // sid=abc123 without the attributes after the first semicolon, and the Referer is the new URL
  // without its last segment: /files/real.zip gives /files.
  EXPECT_EQ(other.Requests()[0],
            "GET /files/real.zip HTTP/1.1\r\n"
            "Host: " + otherHost + "\r\n"
            "Accept: */*\r\n"
            "Referer: " + other.BaseUrl() + "/files\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Cookie: sid=abc123\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n"
            "\r\n");
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "archive");
  // 7 is the length of "archive"; the redirect's own Content-Length of 0 does not become the end
  // value.
  EXPECT_EQ(recorder_.Find(4)->value, 7);
}

TEST_F(DownloadRedirect, RelativeLocationsStayOnTheHost) {
  // A location without a leading slash replaces only the last segment of /down/pakron.zip; one
  // with a slash replaces the whole path. A space is sent as %20.
  const struct {
    const char* location;
    const char* status;
    const char* expectedLine;
  } cases[] = {
      {"next/real.zip", "302 Found", "GET /down/next/real.zip HTTP/1.1\r\n"},
      {"real file.zip", "301 Moved Permanently", "GET /down/real%20file.zip HTTP/1.1\r\n"},
      {"/mirror/real.zip", "301 Moved Permanently", "GET /mirror/real.zip HTTP/1.1\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server;
    recorder_.Reset(&object_);
    // Each round writes the same local path, and a file left over from the last one would raise
    // event 18.
    DeleteFileA(ArchivePath().c_str());
    server.Enqueue(ScriptedReply().Send(
        ScriptedReply::Http(c.status, {std::string("Location: ") + c.location})));
    server.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("rel")));
    Params(server.BaseUrl() + "/down/pakron.zip");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << c.location;
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.location;
    // requests[0] is the original request and requests[1] the one that followed the redirect. The
    // + 2 keeps the line's CR LF in the comparison.
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n") + 2), c.expectedLine);
    EXPECT_NE(requests[1].find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "rel") << c.location;
  }
}

TEST_F(DownloadRedirect, EndlessRedirectsFail) {
  // The fallback answers each request with a redirect to the same URL, so only the engine's own
  // limit can end the task.
  server_.SetFallback(
      ScriptedReply().Send(ScriptedReply::Http("302 Found", {"Location: /down/pakron.zip"})));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  // Ten requests in all: the first one and nine that followed a redirect.
  EXPECT_EQ(server_.Requests().size(), 10u);
  EXPECT_EQ(recorder_.Find(4)->value, 0);
  EXPECT_FALSE(FileExists(ArchivePath()));
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4}));
}

}  // namespace
}  // namespace download_testing
