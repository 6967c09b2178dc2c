// StartTask's refusals, its copy of the record, the schemes it accepts, and
// the operations on an object without a task.
#include "tests/download/download_fixture.h"

#include "platform/download/task.h"
#include "tests/support/child_scenario.h"

namespace download_testing {
namespace {

using testing_support::ScriptedReply;

using DownloadStartTask = DownloadTest;

TEST_F(DownloadStartTask, RefusesBadUrls) {
  const char* const urls[] = {
      "",
      "pakron.zip",
      "http//127.0.0.1/down/pakron.zip",
      "http://",
      "http:///down/pakron.zip",
      "http://127.0.0.1",
      "https://127.0.0.1/down/pakron.zip",
      "gopher://127.0.0.1/down",
      "http://127.0.0.1:0/down/pakron.zip",
      "http://127.0.0.1:65536/down/pakron.zip",
      "http://127.0.0.1:8o/down/pakron.zip",
      "http://:80/down/pakron.zip",
      // A host is letters, digits, "-", "_" and "." with a port.
      "http://127.0.0.1 .evil/down/pakron.zip",
      "http://127.0.0.1\t/down/pakron.zip",
      "http://user@127.0.0.1/down/pakron.zip",
      "http://127.0.0.1%00.evil/down/pakron.zip",
      "http://[::1]/down/pakron.zip",
      "http://\xb8\xfc\xd0\xc2.example/down/pakron.zip",
  };
  for (const char* url : urls) {
    Params(url);
    EXPECT_FALSE(Start()) << url;
    EXPECT_EQ(object_.Task.load(), nullptr) << url;
  }
  Sleep(150);
  EXPECT_TRUE(recorder_.Events().empty());
}

TEST_F(DownloadStartTask, AcceptsEveryKnownSchemeAndFailsTheOthersCleanly) {
  // StartTask returns true for these schemes, and the failure comes later through events 5, 9 and
  // 4. A caller therefore can't take a successful start as a sign that the transfer will work.
  const char* const urls[] = {"ftp://127.0.0.1/pakron.zip", "FTP://host/x",
                              "mms://127.0.0.1/stream", "mmst://127.0.0.1/stream",
                              "rtsp://127.0.0.1/stream"};
  for (const char* url : urls) {
    // Each scheme needs a fresh record, or the event 4 of the previous round could satisfy the
    // wait and Order() would mix the runs.
    recorder_.Reset(&object_);
    Params(url);
    ASSERT_TRUE(Start()) << url;
    ASSERT_TRUE(WaitForEnd()) << url;
    EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4})) << url;
    EXPECT_EQ(recorder_.Find(4)->value, 0) << url;
  }
  EXPECT_FALSE(FileExists(ArchivePath()));
}

TEST_F(DownloadStartTask, SchemeInAnyCase) {
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("case")));
  Params("HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/down/pakron.zip");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "case");
}

TEST_F(DownloadStartTask, RefusesASecondTaskAndKeepsTheFirst) {
  server_.Enqueue(ScriptedReply()
                      .Send(ScriptedReply::Http("200 OK", {"Content-Length: 4"}, "ab"))
                      .Pause(300)
                      .Send("cd"));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  auto* first = object_.Task.load();
  EXPECT_FALSE(Start());
  EXPECT_EQ(object_.Task.load(), first);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "abcd");
  EXPECT_EQ(server_.ConnectionCount(), 1u);
}

// The record may be changed or released as soon as StartTask returns.
TEST_F(DownloadStartTask, WorksOnItsOwnCopyOfTheRecord) {
  // The reply is held back for 200 ms, so the buffers are overwritten before any data arrives for
  // the file.
  server_.Enqueue(ScriptedReply().Pause(200).Send(ScriptedReply::Ok("copy")));
  std::string url = ArchiveUrl();
  std::string path = ArchivePath();
  platform::TaskParam& params = Params("unused");
  // The record points into local strings which the test can overwrite later; a task that kept
  // these pointers would ask for a URL of x's or write to a path of y's.
  params.Url = &url[0];
  params.LocalPath = &path[0];
  ASSERT_TRUE(Start());
  std::fill(url.begin(), url.end(), 'x');
  std::fill(path.begin(), path.end(), 'y');
  params = platform::TaskParam{};
  ASSERT_TRUE(WaitForEnd());
  ASSERT_EQ(server_.Requests().size(), 1u);
  // rfind with position 0 can match only at the start, so this checks that the request begins with
  // the original path.
  EXPECT_EQ(server_.Requests()[0].rfind("GET /down/pakron.zip HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "copy");
}

// What a task starts with in a process where nothing has set the engine's
// settings, as in the program. The exit code is kSettingsReport with a bit for
// each setting that differs from the default.
constexpr UINT kSettingsReport = 0x100;
constexpr UINT kRetryWaitDiffers = 1, kRetryCountDiffers = 2, kBlockSizeDiffers = 4;

CHILD_SCENARIO(SettingsOfAFreshTask) {
  std::string url =
      "http://127.0.0.1:" + std::to_string(testing_support::ScriptedHttpServer::FreePort()) +
      "/down/pakron.zip";
  std::string path = "pakron.zip";
  const platform::TaskParam params = ShortTimeoutParams(&url[0], &path[0]);
  platform::Download object{};
  if (!platform::StartTask(&object, &params)) ExitProcess(1);
  // Nothing listens, so the task sits in its retry wait and stays linked.
  const platform::EngineSettings settings = object.Task.load()->settings;
  platform::StopTask(&object);
  ExitProcess(kSettingsReport | (settings.retryWaitMs != 5000 ? kRetryWaitDiffers : 0) |
              (settings.retryCount != 999 ? kRetryCountDiffers : 0) |
              (settings.blockSize != 20480 ? kBlockSizeDiffers : 0));
}

TEST(DownloadEngineSettings, ATaskRunsWithTheProgramsDefaults) {
  testing_support::ChildOutcome outcome = testing_support::RunChildScenario("SettingsOfAFreshTask");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, kSettingsReport)
      << "bits: 1 retry wait not 5000 ms, 2 retry count not 999, 4 block not 20480 bytes";
}

TEST_F(DownloadStartTask, ObjectWithoutTask) {
  EXPECT_EQ(platform::GetBytesReceived(&object_), 0);
  char path[MAX_PATH] = "unchanged";
  EXPECT_FALSE(platform::GetTaskLocalFile(&object_, path, sizeof path));
  EXPECT_STREQ(path, "unchanged");
  // Nothing to stop, so no stop grace is waited for.
  const Stopwatch watch;
  platform::StopTask(&object_);
  EXPECT_LT(watch.ElapsedMs(), 500);
  EXPECT_EQ(object_.Task.load(), nullptr);
}

}  // namespace
}  // namespace download_testing
