#include <gtest/gtest.h>

#include <string>

#include "tests/support/process_watch.h"
#include "tests/support/temp_dir.h"

using namespace testing_support;

namespace {

std::string ProbePath() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self);
  dir.resize(dir.rfind('\\') + 1);
  return dir + LIFECYCLE_PROBE;
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring ProbeCommand(const std::string& log, const std::string& args) {
  return Widen("\"" + ProbePath() + "\" \"" + log + "\" " + args);
}

// Runs the probe with `args` to its end, which must come with `code` within
// `timeoutMs`; the probe's log.
std::string LogOfRun(const std::string& args, DWORD code, DWORD timeoutMs = 10000) {
  TempDir dir;
  WatchedProcess probe(ProbeCommand(dir.file("log.txt"), args));
  DWORD exitCode = 0;
  EXPECT_TRUE(probe.WaitForExit(timeoutMs, &exitCode));
  EXPECT_EQ(exitCode, code);
  return ReadFileBytes(dir.file("log.txt"));
}

// The fatal end: the box "错误" with `message`, then the exit code -1, and no
// clean-up routine has run (nothing in `log`).
void ExpectFatalEnd(const WatchedProcess& probe, const std::string& log, const char* message,
                    DWORD timeoutMs = 10000) {
  ErrorBox box = DismissErrorBox(probe.id(), timeoutMs);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text.find(Wide936("运行时出错!")), 0u);
  EXPECT_NE(box.text.find(Wide936("错误信息：") + Wide936(message)), std::wstring::npos);
  DWORD code = 0;
  ASSERT_TRUE(probe.WaitForExit(timeoutMs, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  EXPECT_EQ(ReadFileBytes(log), "");
}

}  // namespace

TEST(ProgramEnd, HandOverFromAnotherThreadRunsCleanupOnceInOrderOnTheInterfaceThread) {
  EXPECT_EQ(LogOfRun("handover", 7u), "A ui\nB ui\n");
}

TEST(ProgramEnd, FatalErrorShowsTheBoxAndEndsWithMinusOneWithoutCleanup) {
  TempDir dir;
  WatchedProcess probe(ProbeCommand(dir.file("log.txt"), "fatal"));
  ExpectFatalEnd(probe, dir.file("log.txt"), "probe failure");
}

// Once the end has begun, no window event or tick reaches the program, even
// where a step of the end dispatches messages while a window is still open:
// the clean-up has released what a handler would use.
TEST(ProgramEnd, NoTickReachesTheProgramOnceTheEndHasBegun) {
  std::string log = LogOfRun("ticks-at-end", 7u);
  size_t end = log.find("A ui\n");
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_NE(log.find("tick ui\n"), std::string::npos) << "the timer ran before the end";
  EXPECT_EQ(log.substr(end), "A ui\n");
}

// Closing the windows while the download's last event is being handled (the
// installation) waits for the handler: it may end the program itself, with the
// clean-up, or return and leave the end to the window-closed road.
TEST(ProgramEnd, WindowClosedEndWaitsForTheLastDownloadEventUnderWay) {
  const struct {
    const char* arg;
    DWORD code;
  } cases[] = {{"6", 6u}, {"return", 0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(LogOfRun(std::string("closed-during-callback ") + c.arg, c.code, 15000),
              "C other\nA ui\n");
  }
}

// The global state takes blocks of 4, 80, 1, 1, 10, 18, 1 and 34 bytes; each
// failing allocation names its own size.
TEST(ProgramEnd, FailedAllocationOfTheGlobalStateNamesItsSize) {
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
    ExpectFatalEnd(probe, dir.file("log.txt"), c.message);
  }
}

// A C++ allocation that finds no memory (a string, a vector, a thread's
// state) ends the program as a failed block of the heap does: the box names
// the bytes asked for, no clean-up runs, the exit code is -1. The box's text
// is made without taking memory, since there may be none left.
TEST(ProgramEnd, FailedCppAllocationIsTheFatalAllocationError) {
  const struct {
    const char* mode;
    const char* message;
  } cases[] = {{"vector", "分配 2000000000 字节内存失败!"}, {"no-memory", "分配 65 字节内存失败!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    WatchedProcess probe(ProbeCommand(dir.file("log.txt"), c.mode));
    ExpectFatalEnd(probe, dir.file("log.txt"), c.message, 20000);
  }
}

// The hand-over window takes the end of the program from other threads; a
// start-up that cannot make it stops there, rather than leave the end of an
// installation with nowhere to go.
TEST(ProgramStart, HandOverWindowThatCannotBeMadeIsAFatalStartUpError) {
  TempDir dir;
  WatchedProcess probe(ProbeCommand(dir.file("log.txt"), "handover-taken"));
  ExpectFatalEnd(probe, dir.file("log.txt"), "创建接收结束请求的隐藏窗口失败!");
}

// Every path of the program is built in the ANSI code page from the program
// directory; a directory that cannot be written there stops the start-up
// before anything else is set up, instead of leaving broken paths.
TEST(ProgramStart, DirectoryOutsideTheAnsiCodePageIsAFatalStartUpError) {
  for (bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "plain" : "outside the code page");
    TempDir dir;
    std::wstring probe =
        MakeWideDirectory(dir, plain ? L"plain" : kNameOutsideTheCodePage) + L"\\probe.exe";
    ASSERT_TRUE(CopyFileW(Widen(ProbePath()).c_str(), probe.c_str(), FALSE));
    std::string log = dir.file("log.txt");
    WatchedProcess run(L"\"" + probe + L"\" \"" + Widen(log) + L"\" start", L"C:\\");
    if (!plain) {
      ExpectFatalEnd(run, log, "程序所在目录的路径过长或含有系统代码页以外的字符!");
      continue;
    }
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadFileBytes(log), "up ui\n");
  }
}
