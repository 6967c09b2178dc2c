// New attempts: a body cut off or stalled is resumed with a Range request; a
// refused connection is tried again; attempts run out.
#include "tests/download/download_fixture.h"

namespace download_testing {
namespace {

using testing_support::ScriptedHttpServer;
using testing_support::ScriptedReply;

constexpr size_t kTotal = 30000;
constexpr size_t kFirstPart = 12000;

struct ResumeCase {
  const char* name;
  bool stall;               // the first body stalls instead of being cut off
  std::string secondReply;  // the reply to the Range request
  bool completes;
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class DownloadResume : public DownloadTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(DownloadResume, AsksForTheRest) {
  const ResumeCase& c = GetParam();
  const std::string body = PatternBytes(kTotal);
  // The first request is redirected with a cookie, which the Range request
  // must not send back.
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Http(
      "302 Found", {"Set-Cookie: k=v; path=/", "Location: /down/real.zip"})));
  ScriptedReply first;
  first.Send(ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) + body.substr(0, kFirstPart));
  if (c.stall) first.Pause(3000);
  server_.Enqueue(first);
  std::string second = c.secondReply;
  for (size_t at; (at = second.find("{rest}")) != std::string::npos;)
    second.replace(at, 6, body.substr(kFirstPart));
  for (size_t at; (at = second.find("{all}")) != std::string::npos;) second.replace(at, 5, body);
  server_.Enqueue(ScriptedReply().Send(second));

  Params(ArchiveUrl()).ReceiveTimeout = 300;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());

  std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[1].find("Cookie: k=v\r\n"), std::string::npos);
  const std::string base = server_.BaseUrl();
  EXPECT_EQ(requests[2],
            "GET /down/real.zip HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + std::to_string(server_.port()) + "\r\n"
            "Accept: */*\r\n"
            "Referer: " + base + "/down\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Range: bytes=12000-\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n"
            "\r\n");

  const std::string file = testing_support::ReadFileBytes(ArchivePath());
  ASSERT_EQ(file.size(), kTotal);
  if (c.completes) {
    EXPECT_EQ(file, body);
    EXPECT_EQ(recorder_.bytesAtEnd, static_cast<int32_t>(kTotal));
    EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 6, 3, 16, 8, 4}));
  } else {
    EXPECT_EQ(file.substr(0, kFirstPart), body.substr(0, kFirstPart));
    EXPECT_EQ(file.substr(kFirstPart), std::string(kTotal - kFirstPart, '\0'));
    EXPECT_EQ(recorder_.bytesAtEnd, static_cast<int32_t>(kFirstPart));
    EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 6, 3, 16, 9, 4}));
  }
  EXPECT_EQ(recorder_.Find(4)->value, static_cast<int32_t>(kTotal));
}

INSTANTIATE_TEST_SUITE_P(
    , DownloadResume,
    ::testing::Values(
        ResumeCase{"CutOffThen206", false,
                   ScriptedReply::Http("206 Partial Content",
                                       {"Content-Range: bytes 12000-29999/30000",
                                        "Content-Length: 18000"}) + "{rest}",
                   true},
        ResumeCase{"StalledThen206", true,
                   ScriptedReply::Http("206 Partial Content", {"Content-Length: 18000"}) + "{rest}",
                   true},
        ResumeCase{"CutOffThen200OfTheRest", false,
                   ScriptedReply::Http("200 OK", {"Content-Length: 18000"}) + "{rest}", true},
        ResumeCase{"CutOffThenWholeFileAgain", false,
                   ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) + "{all}", false},
        ResumeCase{"CutOffThenNotFound", false,
                   ScriptedReply::Http("404 Not Found", {"Content-Length: 0"}), false}),
    CaseName());

using DownloadRetry = DownloadTest;

TEST_F(DownloadRetry, RefusedConnectionIsTriedAgain) {
  platform::EngineSettings settings;
  settings.retryWaitMs = 300;
  settings.retryCount = 20;
  platform::SetEngineSettingsForTesting(settings);
  const uint16_t port = ScriptedHttpServer::FreePort();
  Params("http://127.0.0.1:" + std::to_string(port) + "/down/pakron.zip");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(recorder_.WaitForLog("connect failed", 5000));
  ScriptedHttpServer late(port);
  late.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("late")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "late");
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 6, 3, 16, 8, 4}));
}

TEST_F(DownloadRetry, AttemptsRunOut) {
  const uint16_t port = ScriptedHttpServer::FreePort();
  Params("http://127.0.0.1:" + std::to_string(port) + "/down/pakron.zip");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  size_t failures = 0;
  for (const RecordedLog& log : recorder_.Logs())
    failures += log.message.find("connect failed") != std::string::npos;
  EXPECT_EQ(failures, 4u) << "one attempt and three new ones";
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4}));
  EXPECT_EQ(recorder_.Find(4)->value, 0);
  EXPECT_FALSE(FileExists(ArchivePath()));
}

}  // namespace
}  // namespace download_testing
