/*
 * Each test starts the probe as a process of its own, because what is examined is how a process
 * ends. The evidence is its exit code and the log its clean-up routines append to, so the log is
 * read only after the wait for the exit. Where an error box is expected, it is dismissed before
 * that wait.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process_watch.h"
#include "tests/support/temp_dir.h"

using namespace testing_support;

namespace {

// The directory keeps its trailing backslash, and the log path is quoted so that spaces do not
// split it. Each byte becomes one wide character, which is right for ASCII text only.
std::wstring ProbeCommand(const std::string& log, const std::string& args) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self);
  dir.resize(dir.rfind('\\') + 1);
  std::string cmd = "\"" + dir + LIFECYCLE_PROBE + "\" \"" + log + "\" " + args;
  return std::wstring(cmd.begin(), cmd.end());
}

}  // namespace

TEST(ProgramEnd, HandOverFromAnotherThreadRunsCleanupOnceInOrderOnTheInterfaceThread) {
  TempDir dir;
  WatchedProcess probe(ProbeCommand(dir.file("log.txt"), "handover"));
  DWORD code = 0;
  ASSERT_TRUE(probe.WaitForExit(10000, &code));
  EXPECT_EQ(code, 7u);
  // CleanupA is registered twice but appears once, in first place. "ui" shows that the routines
  // ran on the interface thread although another thread ended the program.
  EXPECT_EQ(ReadFileBytes(dir.file("log.txt")), "A ui\nB ui\n");
}

TEST(ProgramEnd, FatalErrorShowsTheBoxAndEndsWithMinusOneWithoutCleanup) {
  TempDir dir;
  WatchedProcess probe(ProbeCommand(dir.file("log.txt"), "fatal"));
  ErrorBox box = DismissErrorBox(probe.id(), 10000);
  ASSERT_TRUE(box.shown);
  // Position 0 means the box text begins with this line.
  EXPECT_EQ(box.text.find(Wide936("运行时出错!")), 0u);
  EXPECT_NE(box.text.find(Wide936("错误信息：probe failure")), std::wstring::npos);
  DWORD code = 0;
  ASSERT_TRUE(probe.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  // The probe registers CleanupA before the fatal error, so an empty log shows that it was
  // skipped.
  EXPECT_EQ(ReadFileBytes(dir.file("log.txt")), "");
}

// Closing the windows while the download's last event is being handled (the
// installation) waits for the handler: it may end the program itself, with the
// clean-up, or return and leave the end to the window-closed road.
TEST(ProgramEnd, WindowClosedEndWaitsForTheLastDownloadEventUnderWay) {
  // With "6" the handler ends the program with that code itself; with "return" the window-closed
  // exit finishes with 0. Both leave the same log, the handler's line coming before the clean-up.
  const struct {
    const char* arg;
    DWORD code;
  } cases[] = {{"6", 6u}, {"return", 0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    TempDir dir;
    WatchedProcess probe(
        ProbeCommand(dir.file("log.txt"), std::string("closed-during-callback ") + c.arg));
    DWORD code = 0;
    ASSERT_TRUE(probe.WaitForExit(15000, &code));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ReadFileBytes(dir.file("log.txt")), "C other\nA ui\n");
  }
}

// The global state takes blocks of 4, 80, 1, 1, 10, 18, 1 and 34 bytes; each
// failing allocation names its own size.
TEST(ProgramEnd, FailedAllocationOfTheGlobalStateNamesItsSize) {
  // The count starts at 1. Allocations 4 and 7 are left out: they are of 1 byte too, so their
  // message would be the same as that of the third.
  const struct {
    int n;
    const char* message;
  } cases[] = {{1, "分配 4 字节内存失败!"},  {2, "分配 80 字节内存失败!"},
               {3, "分配 1 字节内存失败!"},  {5, "分配 10 字节内存失败!"},
               {6, "分配 18 字节内存失败!"}, {8, "分配 34 字节内存失败!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    TempDir dir;
    WatchedProcess probe(ProbeCommand(dir.file("log.txt"), "alloc " + std::to_string(c.n)));
    ErrorBox box = DismissErrorBox(probe.id(), 10000);
    ASSERT_TRUE(box.shown);
    EXPECT_NE(box.text.find(Wide936(c.message)), std::wstring::npos);
    DWORD code = 0;
    ASSERT_TRUE(probe.WaitForExit(10000, &code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    EXPECT_EQ(ReadFileBytes(dir.file("log.txt")), "");
  }
}
