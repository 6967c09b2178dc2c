// StopTask: during a retry wait, during a stalled receive, during event 4;
// and no event once the program's end has begun.
#include "tests/download/download_fixture.h"

#include "platform/base/callback_gate.h"
#include "platform/download/task.h"

#include <atomic>

namespace download_testing {
namespace {

using testing_support::ScriptedReply;

// Less than the announced 30000, so the download can't end by itself before it is stopped.
constexpr int32_t kReceivedBeforeStop = 7000;

struct StopCase {
  const char* name;
  bool closeAfterPart;  // true: the engine sits in its retry wait; false: in a receive
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class DownloadStop : public DownloadTest, public ::testing::WithParamInterface<StopCase> {};

// Polls for up to 500 x 10 ms, about five seconds. It needs the exact count, which works because
// the server sends that many bytes and then no more, so the value stays put.
bool WaitForCount(const platform::Download& object, int32_t count) {
  for (int i = 0; i < 500; ++i) {
    if (platform::GetBytesReceived(&object) == count) return true;
    Sleep(10);
  }
  return false;
}

TEST_P(DownloadStop, ReturnsWithinTheGraceAndReportsTheBytes) {
  platform::EngineSettings settings;
  settings.retryWaitMs = 5000;
  settings.retryCount = 3;
  platform::SetEngineSettingsForTesting(settings);
  const std::string body = PatternBytes(30000);
  ScriptedReply reply;
  reply.Send(ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) +
             body.substr(0, kReceivedBeforeStop));
  if (!GetParam().closeAfterPart) reply.Pause(8000);
  server_.Enqueue(reply);
  // A grace longer than the wait, so that a connection that missed the stop
  // holds StopTask for the whole 5 s retry wait or 8 s stall.
  platform::TaskParam& params = Params(ArchiveUrl());
  params.ReceiveTimeout = 10000;
  params.StopGrace = 10000;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForCount(object_, kReceivedBeforeStop));
  if (GetParam().closeAfterPart) {
    ASSERT_TRUE(recorder_.WaitForLog("body closed", 3000));
  }
  Sleep(50);

  // The count is read while the connection waits for bytes that never come,
  // without waiting with it.
  const Stopwatch reading;
  EXPECT_EQ(platform::GetBytesReceived(&object_), kReceivedBeforeStop);
  EXPECT_LT(reading.ElapsedMs(), 1000);

  const Stopwatch stopping;
  platform::StopTask(&object_);
  EXPECT_LT(stopping.ElapsedMs(), 2500) << "the connection sees the stop in the middle of its wait";
  EXPECT_EQ(object_.Task.load(), nullptr);
  EXPECT_EQ(platform::GetBytesReceived(&object_), 0);

  ASSERT_TRUE(recorder_.WaitFor(4, 10000));
  EXPECT_EQ(recorder_.Find(4)->value, kReceivedBeforeStop);
  EXPECT_EQ(server_.ConnectionCount(), 1u);
  const std::string file = testing_support::ReadFileBytes(ArchivePath());
  ASSERT_EQ(file.size(), 30000u);
  EXPECT_EQ(file.substr(0, kReceivedBeforeStop), body.substr(0, kReceivedBeforeStop));
}

INSTANTIATE_TEST_SUITE_P(, DownloadStop,
                         ::testing::Values(StopCase{"DuringRetryWait", true},
                                           StopCase{"DuringStalledReceive", false}),
                         CaseName());

using DownloadStopTask = DownloadTest;

// The installation runs inside event 4 and the program's clean-up stops the
// task from the other thread meanwhile.
TEST_F(DownloadStopTask, DuringEventFourDetachesAfterOneCheck) {
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("done")));
  std::atomic<bool> entered{false}, release{false};
  recorder_.onTaskEnded = [&] {
    entered = true;
    for (int i = 0; i < 500 && !release; ++i) Sleep(10);
  };
  // No connection runs any more: one 20 ms step, then the detach, long before
  // the grace is out.
  Params(ArchiveUrl()).StopGrace = 10000;
  ASSERT_TRUE(Start());
  for (int i = 0; i < 500 && !entered; ++i) Sleep(10);
  ASSERT_TRUE(entered);
  EXPECT_NE(object_.Task.load(), nullptr) << "attached until event 4 returns";
  const Stopwatch stopping;
  platform::StopTask(&object_);
  const int64_t took = stopping.ElapsedMs();
  EXPECT_GE(took, 15);
  EXPECT_LT(took, 2500);
  EXPECT_EQ(object_.Task.load(), nullptr);
  release = true;
  ASSERT_TRUE(recorder_.WaitFor(4, 10000));
  Sleep(100);
  EXPECT_EQ(recorder_.Events().back().event, 4);
}

// Atomic because the test sets it while the engine's thread may read it, and global because
// BeginCallback is passed as a plain function pointer and can't capture anything.
std::atomic<bool> g_ending{false};
bool BeginCallback() { return !g_ending.load(); }

TEST_F(DownloadStopTask, NoEventOnceTheProgramEnds) {
  static const platform::CallbackGate gate = {BeginCallback, nullptr};
  g_ending = false;
  platform::ConnectDownloadEngine(&gate);
  server_.Enqueue(
      ScriptedReply()
          .Send(ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) + std::string(5000, 'a'))
          .Pause(8000));
  Params(ArchiveUrl()).ReceiveTimeout = 10000;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(recorder_.WaitFor(3, 3000));
  // The task lives as long as its task thread or its worker does; once it is
  // gone, no event of it can come any more.
  std::weak_ptr<platform::download_detail::DownloadTask> task =
      object_.Task.load()->shared_from_this();
  const size_t before = recorder_.Events().size();
  g_ending = true;
  platform::StopTask(&object_);
  for (int i = 0; i < 1000 && !task.expired(); ++i) Sleep(10);
  ASSERT_TRUE(task.expired()) << "the stopped task has not ended";
  EXPECT_EQ(recorder_.Events().size(), before);
  EXPECT_EQ(recorder_.Find(4), nullptr);
  g_ending = false;
  platform::ConnectDownloadEngine(nullptr);
}

}  // namespace
}  // namespace download_testing
