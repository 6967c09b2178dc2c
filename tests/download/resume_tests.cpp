// New attempts: a body cut off, reset or stalled is resumed with a Range
// request; a refused connection is tried again; attempts run out after each
// kind of failure before a reply.
#include "tests/download/download_fixture.h"

#include <memory>

namespace download_testing {
namespace {

using testing_support::ScriptedHttpServer;
using testing_support::ScriptedReply;

// The replies and the expected Range header repeat these sizes as literals: 30000 in
// Content-Length, 12000 as the resume offset, and 18000 for the 30000 - 12000 bytes still missing.
// Change them together.
constexpr size_t kTotal = 30000;
constexpr size_t kFirstPart = 12000;

// How the first body ends after its first part.
enum class BodyEnd { Closed, Reset, Stalled };

// Whether the engine logged the first body's end as that end. Wine hands a
// reset to a receive that is not under way as an orderly close, so a reset
// may read as either; it must not read as a stall.
bool FirstEndLogged(BodyEnd end, const Recorder& recorder) {
  const size_t closed = recorder.LogsContaining("body closed by the server");
  const size_t failed = recorder.LogsContaining("body failed");
  const size_t stalled = recorder.LogsContaining("body timed out");
  switch (end) {
    case BodyEnd::Closed:
      return closed == 1 && failed + stalled == 0;
    case BodyEnd::Reset:
      return closed + failed == 1 && stalled == 0;
    case BodyEnd::Stalled:
      return stalled == 1 && closed + failed == 0;
  }
  return false;
}

struct ResumeCase {
  const char* name;
  BodyEnd firstEnd;
  // May hold "{rest}" or "{all}", which the test body replaces with the last 18000 bytes or with
  // the whole body.
  std::string secondReply;  // the reply to the Range request
  // True when the second reply supplies exactly the missing bytes; false expects event 9 and a
  // file with a tail of zeros.
  bool completes;
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class DownloadResume : public DownloadTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(DownloadResume, AsksForTheRest) {
  const ResumeCase& c = GetParam();
  const std::string body = PatternBytes(kTotal);
  // The first request is redirected with a cookie, which the Range request
  // must not send back.
  server_.Enqueue(ScriptedReply().Send(
      ScriptedReply::Http("302 Found", {"Set-Cookie: k=v; path=/", "Location: /down/real.zip"})));
  ScriptedReply first;
  first.Send(ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) + body.substr(0, kFirstPart));
  if (c.firstEnd == BodyEnd::Stalled) first.Pause(3000);
  // A reset may drop bytes not yet read, so the part is given time to be read.
  if (c.firstEnd == BodyEnd::Reset) first.Pause(300).Reset();
  server_.Enqueue(first);
  std::string second = c.secondReply;
  for (size_t at; (at = second.find("{rest}")) != std::string::npos;)
    second.replace(at, 6, body.substr(kFirstPart));
  for (size_t at; (at = second.find("{all}")) != std::string::npos;) second.replace(at, 5, body);
  server_.Enqueue(ScriptedReply().Send(second));

  // Only the stall is waited out; the reset comes well within the time-out.
  Params(ArchiveUrl()).ReceiveTimeout = c.firstEnd == BodyEnd::Stalled ? 300 : 5000;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());

  EXPECT_TRUE(FirstEndLogged(c.firstEnd, recorder_));
  std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[1].find("Cookie: k=v\r\n"), std::string::npos);
  const std::string base = server_.BaseUrl();
  EXPECT_EQ(requests[2],
            "GET /down/real.zip HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server_.port()) +
                "\r\n"
                "Accept: */*\r\n"
                "Referer: " +
                base +
                "/down\r\n"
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
        ResumeCase{
            "CutOffThen206", BodyEnd::Closed,
            ScriptedReply::Http("206 Partial Content", {"Content-Range: bytes 12000-29999/30000",
                                                        "Content-Length: 18000"}) +
                "{rest}",
            true},
        ResumeCase{"ResetThen206", BodyEnd::Reset,
                   ScriptedReply::Http("206 Partial Content", {"Content-Length: 18000"}) + "{rest}",
                   true},
        ResumeCase{"StalledThen206", BodyEnd::Stalled,
                   ScriptedReply::Http("206 Partial Content", {"Content-Length: 18000"}) + "{rest}",
                   true},
        ResumeCase{"CutOffThen200OfTheRest", BodyEnd::Closed,
                   ScriptedReply::Http("200 OK", {"Content-Length: 18000"}) + "{rest}", true},
        ResumeCase{"CutOffThenWholeFileAgain", BodyEnd::Closed,
                   ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) + "{all}", false},
        ResumeCase{"CutOffThenNotFound", BodyEnd::Closed,
                   ScriptedReply::Http("404 Not Found", {"Content-Length: 0"}), false}),
    CaseName());

using DownloadRetry = DownloadTest;

TEST_F(DownloadRetry, RefusedConnectionIsTriedAgain) {
  platform::EngineSettings settings;
  settings.retryWaitMs = 300;
  // Twenty retries 300 ms apart keep the task trying for about six seconds, which leaves time to
  // open the server late.
  settings.retryCount = 20;
  platform::SetEngineSettingsForTesting(settings);
  const uint16_t port = ScriptedHttpServer::FreePort();
  Params("http://127.0.0.1:" + std::to_string(port) + "/down/pakron.zip");
  ASSERT_TRUE(Start());
  // The server may open only after a refusal has been logged; opened earlier, it could answer the
  // first attempt and no retry would be tested.
  ASSERT_TRUE(recorder_.WaitForLog("connect failed", 5000));
  ScriptedHttpServer late(port);
  late.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("late")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "late");
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 6, 3, 16, 8, 4}));
}

// Every attempt fails at the connection's level before a reply is accepted:
// each is followed by a new attempt until they run out.
enum class AttemptFailure { Refused, HostNotResolved, ConnectTimedOut, HeaderStalled };

struct AttemptsCase {
  const char* name;
  AttemptFailure failure;
  const char* logged;  // logged once per attempt
};

void PrintTo(const AttemptsCase& c, std::ostream* out) { *out << c.name; }

class DownloadAttemptsRunOut : public DownloadTest,
                               public ::testing::WithParamInterface<AttemptsCase> {};

TEST_P(DownloadAttemptsRunOut, AfterEveryAttemptFailed) {
  const AttemptsCase& c = GetParam();
  std::unique_ptr<testing_support::FullBacklogListener> unanswered;
  std::string url = ArchiveUrl();
  if (c.failure == AttemptFailure::Refused) {
    url = "http://127.0.0.1:" + std::to_string(ScriptedHttpServer::FreePort()) + "/down/pakron.zip";
  } else if (c.failure == AttemptFailure::HostNotResolved) {
    url = "http://no-such-host.invalid/down/pakron.zip";
  } else if (c.failure == AttemptFailure::ConnectTimedOut) {
    unanswered = std::make_unique<testing_support::FullBacklogListener>();
    url = "http://127.0.0.1:" + std::to_string(unanswered->port()) + "/down/pakron.zip";
  } else {
    server_.SetFallback(
        ScriptedReply().Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n").Pause(5000));
  }
  platform::TaskParam& params = Params(url);
  if (c.failure == AttemptFailure::ConnectTimedOut) params.ConnectTimeout = 300;
  if (c.failure == AttemptFailure::HeaderStalled) params.ReceiveTimeout = 300;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(recorder_.LogsContaining(c.logged), 4u) << "one attempt and three new ones";
  EXPECT_EQ(server_.ConnectionCount(), c.failure == AttemptFailure::HeaderStalled ? 4u : 0u);
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4}));
  EXPECT_EQ(recorder_.Find(4)->value, 0);
  EXPECT_FALSE(FileExists(ArchivePath()));
}

INSTANTIATE_TEST_SUITE_P(
    , DownloadAttemptsRunOut,
    ::testing::Values(AttemptsCase{"Refused", AttemptFailure::Refused, "connect failed"},
                      AttemptsCase{"HostNotResolved", AttemptFailure::HostNotResolved,
                                   "cannot resolve no-such-host.invalid"},
                      AttemptsCase{"ConnectTimedOut", AttemptFailure::ConnectTimedOut,
                                   "connect timed out"},
                      AttemptsCase{"StallBeforeTheHeaderEnds", AttemptFailure::HeaderStalled,
                                   "reply header timed out"}),
    CaseName());

}  // namespace
}  // namespace download_testing
