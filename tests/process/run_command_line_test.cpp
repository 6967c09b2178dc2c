// Starting programs: the show command they receive, their start-up state,
// waiting and not waiting, and command lines that name no program.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/handle.h"
#include "platform/toolkit/program/process.h"
#include "tests/support/process_watch.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WaitUntil;

// The helper programs are looked up beside this executable and not in the current directory, which
// one of the tests changes.
std::string BesideThisTest(const char* name) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  return path.substr(0, path.find_last_of('\\') + 1) + name;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The probe's report as key=value pairs.
std::map<std::string, std::string> ReadReport(const std::string& path) {
  std::map<std::string, std::string> report;
  std::istringstream lines(ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    // The split is at the first equals sign, so a value such as a path may contain further ones.
    // Lines without one are skipped.
    const size_t equals = line.find('=');
    if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return report;
}

class RunCommandLine : public ::testing::Test {
 protected:
  // `extra` is appended unchanged, so it has to bring its own leading space.
  std::string ProbeLine(const std::string& extra = "") const {
    return Quoted(BesideThisTest(SHOW_PROBE_NAME)) + " " + Quoted(report) + extra;
  }
  // The sleeper creates the marker after its sleep, so the marker's existence tells that the sleep
  // is over.
  std::string SleeperLine(unsigned ms) const {
    return Quoted(BesideThisTest(SLEEPER_NAME)) + " " + std::to_string(ms) + " " + Quoted(marker);
  }
  // A sleeper that was not waited for must be gone before its folder is.
  void TearDown() override {
    WaitUntil([this] { return FileExists(marker); }, sleeperStarted ? 10000 : 0);
  }

  // Has to be declared before `report` and `marker`, whose initializers use it.
  TempDir dir{"qvproc"};
  std::string report = dir.file("report.txt");
  std::string marker = dir.file("done.txt");
  bool sleeperStarted = false;
};

TEST_F(RunCommandLine, WindowModesBecomeShowCommandsClampedToTheTable) {
  const struct {
    int32_t mode;
    unsigned show;
  } cases[] = {{-5, SW_HIDE},          {0, SW_HIDE},          {1, SW_HIDE},
               {2, SW_SHOWNORMAL},     {3, SW_SHOWMINIMIZED}, {4, SW_SHOWMAXIMIZED},
               {5, SW_SHOWNOACTIVATE}, {6, SW_MINIMIZE},      {7, SW_MINIMIZE},
               {9, SW_MINIMIZE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    DeleteFileA(report.c_str());
    ASSERT_TRUE(platform::RunCommandLine(ProbeLine().c_str(), true, c.mode));
    const auto seen = ReadReport(report);
    EXPECT_EQ("1", seen.at("uses_show"));
    EXPECT_EQ(std::to_string(c.show), seen.at("show"));
  }
  DeleteFileA(report.c_str());
  ASSERT_TRUE(platform::RunCommandLine(ProbeLine().c_str(), true));
  EXPECT_EQ(std::to_string(SW_SHOWNORMAL), ReadReport(report).at("show"));
}

TEST_F(RunCommandLine, StartsInTheCurrentDirectoryAndInheritsNoHandle) {
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  // Lifted above the handle values that the new process uses for itself, so
  // that finding it there means it was inherited.
  std::vector<platform::UniqueHandle> filler;
  // Handle values are multiples of four, so with 512 events held open the next handle normally
  // lies around 2048 or higher.
  for (int i = 0; i < 512; ++i) filler.emplace_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const platform::UniqueHandle event(CreateEventA(&inheritable, TRUE, FALSE, nullptr));
  const std::string value = std::to_string(reinterpret_cast<uintptr_t>(event.get()));

  const bool started = platform::RunCommandLine(ProbeLine(" " + value).c_str(), true);
  // Restored before the assertion, because a failing ASSERT leaves the test at once and later
  // tests would then run in the temporary directory.
  SetCurrentDirectoryA(before);
  ASSERT_TRUE(started);
  const auto seen = ReadReport(report);
  EXPECT_EQ("0", seen.at("inherited"));
  EXPECT_EQ(0, lstrcmpiA(dir.path().c_str(), seen.at("current").c_str()));
}

TEST_F(RunCommandLine, AQuotedPathWithSpacesStartsThatProgramNotOneAtItsPrefix) {
  const std::string spaced = dir.file("dir with space");
  ASSERT_TRUE(CreateDirectoryA(spaced.c_str(), nullptr));
  const std::string wanted = spaced + "\\app.exe";
  ASSERT_TRUE(CopyFileA(BesideThisTest(SHOW_PROBE_NAME).c_str(), wanted.c_str(), FALSE));
  // What an unquoted line would start first.
  ASSERT_TRUE(
      CopyFileA(BesideThisTest(SHOW_PROBE_NAME).c_str(), dir.file("dir.exe").c_str(), FALSE));

  ASSERT_TRUE(platform::RunCommandLine((Quoted(wanted) + " " + Quoted(report)).c_str(), true));
  EXPECT_EQ(0, lstrcmpiA(wanted.c_str(), ReadReport(report).at("module").c_str()));
}

TEST_F(RunCommandLine, WaitsForTheEndOnlyWhenAskedAndNoLongerThanTheLimit) {
  sleeperStarted = true;
  // Without waiting, a console program is not given the 1000 ms that one with
  // a message queue may take to become ready: living 400 ms, it is still
  // running when the call returns, and it would have ended within that second.
  ASSERT_TRUE(platform::RunCommandLine(SleeperLine(400).c_str(), false, platform::kWindowHidden));
  EXPECT_FALSE(FileExists(marker)) << "returned only after the console program ended";
  ASSERT_TRUE(WaitUntil([this] { return FileExists(marker); }, 10000));

  ASSERT_TRUE(DeleteFileA(marker.c_str()));
  ASSERT_TRUE(
      platform::RunCommandLine(SleeperLine(3000).c_str(), true, platform::kWindowHidden, 300));
  EXPECT_FALSE(FileExists(marker)) << "waited beyond the limit";
  ASSERT_TRUE(WaitUntil([this] { return FileExists(marker); }, 10000));

  ASSERT_TRUE(DeleteFileA(marker.c_str()));
  ASSERT_TRUE(platform::RunCommandLine(SleeperLine(500).c_str(), true, platform::kWindowHidden));
  EXPECT_TRUE(FileExists(marker)) << "returned before the program ended";
}

TEST_F(RunCommandLine, WithoutWaitingAWindowedProgramIsGivenTimeToBecomeReady) {
  // The 0 fills the place of the handle value, so that "idle" becomes the third argument. The
  // probe writes its report before it begins to wait for messages, so the report must exist once
  // it is ready for input.
  ASSERT_TRUE(platform::RunCommandLine(ProbeLine(" 0 idle").c_str(), false));
  EXPECT_TRUE(FileExists(report)) << "returned before the program was ready for input";
}

TEST_F(RunCommandLine, CommandLinesThatStartNothingGiveFalse) {
  const std::string missing = Quoted(dir.file("no such program.exe"));
  // The cast gives the null pointer the same type as the other elements, without which the list's
  // type could not be deduced.
  for (const char* line : {missing.c_str(), "", "   ", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(line == nullptr ? "(absent)" : line);
    EXPECT_FALSE(platform::RunCommandLine(line, true));
    EXPECT_FALSE(platform::RunCommandLine(line, false));
  }
}

}  // namespace
