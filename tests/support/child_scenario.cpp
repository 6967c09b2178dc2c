/*
 * Runs a registered function in a process of its own, so that a test can watch it end, fail or
 * show an error box. The child is this same test program, started again with the scenario's name
 * in an environment variable. Its global gtest set-up finds the name, runs the function and exits
 * before a test begins. The parent gets the result as an exit code, as the text of an error box
 * or, on a separate desktop, through a report file.
 */
#include "tests/support/child_scenario.h"

#include "tests/support/process_watch.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr char kScenarioVariable[] = "TESTING_CHILD_SCENARIO";
constexpr char kReportVariable[] = "TESTING_CHILD_REPORT";
constexpr UINT kUnknownScenario = 2;

// A static inside the function exists from its first use on, so static initialisers in other
// source files can register scenarios in whatever order they run.
std::map<std::string, void (*)()>& Scenarios() {
  static std::map<std::string, void (*)()> scenarios;
  return scenarios;
}

// Global set-up runs after every registration and before the first test.
class ScenarioEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char name[256];
    DWORD length = GetEnvironmentVariableA(kScenarioVariable, name, sizeof(name));
    // Length 0 is the ordinary test run, which goes on to its tests.
    if (length == 0 || length >= sizeof(name)) return;
    SetEnvironmentVariableA(kScenarioVariable, nullptr);  // not for grandchildren
    auto found = Scenarios().find(name);
    // Exit code 2 tells a name nobody registered from a scenario that returned, which gives 0.
    if (found == Scenarios().end()) ExitProcess(kUnknownScenario);
    found->second();
    ExitProcess(0);
  }
};

// Added during static initialisation, before gtest starts its run. gtest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const scenarioEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScenarioEnvironment);

// gtest runs global set-up only when at least one test is selected, so the child is given the
// calling test, which is sure to exist.
std::wstring CallingTestFilter() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) throw std::logic_error("RunChildScenario outside a test");
  std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  return std::wstring(filter.begin(), filter.end());
}

std::wstring ThisProgram() {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return program;
}

std::wstring ChildCommandLine(const std::wstring& program) {
  return L"\"" + program + L"\" --gtest_filter=" + CallingTestFilter();
}

ChildOutcome RunChildProgram(const std::wstring& program, const char* scenario, DWORD timeoutMs) {
  const std::wstring commandLine = ChildCommandLine(program);

  // The child takes the variable from this process's environment at creation.
  SetEnvironmentVariableA(kScenarioVariable, scenario);
  // The variable is set just around the creation, so processes started later do not become
  // scenario children.
  WatchedProcess child(commandLine);
  SetEnvironmentVariableA(kScenarioVariable, nullptr);

  ChildOutcome outcome;
  DWORD start = GetTickCount();
  auto remaining = [&]() -> DWORD {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    DWORD spent = GetTickCount() - start;
    return spent < timeoutMs ? timeoutMs - spent : 0;
  };
  while (child.Running() && remaining() > 0) {
    // Looks once without waiting, as the loop does the waiting, and stops at the first box. The
    // child then has the rest of the timeout to end.
    ErrorBox box = DismissErrorBox(child.id(), 0);
    if (box.shown) {
      outcome.boxShown = true;
      outcome.boxText = box.text;
      break;
    }
    Sleep(20);
  }
  DWORD exitCode = 0;
  outcome.ended = child.WaitForExit(remaining(), &exitCode);
  if (outcome.ended) outcome.exitCode = exitCode;
  return outcome;  // a child still running is killed with `child`
}

}  // namespace

bool RegisterChildScenario(const char* name, void (*scenario)()) {
  // A name registered twice keeps the later function. The return value lets a static variable's
  // initialiser make the call.
  Scenarios()[name] = scenario;
  return true;
}

ChildOutcome RunChildScenario(const char* scenario, DWORD timeoutMs) {
  return RunChildProgram(ThisProgram(), scenario, timeoutMs);
}

ChildOutcome RunChildScenarioIn(const std::string& directory, const char* scenario,
                                DWORD timeoutMs) {
  const std::wstring program = ThisProgram();
  wchar_t wideDirectory[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, directory.c_str(), -1, wideDirectory, MAX_PATH) == 0)
    throw std::runtime_error("the child's directory has no wide form");
  const std::wstring copy =
      std::wstring(wideDirectory) + L"\\" + program.substr(program.rfind(L'\\') + 1);
  // FALSE lets the copy replace an earlier one, so a directory can be used again.
  if (!CopyFileW(program.c_str(), copy.c_str(), FALSE))
    throw std::runtime_error("cannot copy the test program for its child");
  return RunChildProgram(copy, scenario, timeoutMs);
}

std::string RunChildScenarioOnDesktop(const char* scenario, int width, int height,
                                      DWORD timeoutMs) {
  // Declared first and so destroyed last, after the stream and the process that use the directory.
  const TempDir dir("qvdesk");
  const std::string report = dir.file("report.txt");
  const std::wstring size = std::to_wstring(width) + L"x" + std::to_wstring(height);
  const std::wstring desktop =
      L"ChildScenario" + std::to_wstring(GetCurrentProcessId()) + L"_" + size;

  // Explorer and, through it, the child take the variables at their creation.
  SetEnvironmentVariableA(kScenarioVariable, scenario);
  SetEnvironmentVariableA(kReportVariable, report.c_str());
  // Wine's explorer opens a virtual desktop of the given name and size, such as 800x600, and runs
  // the rest of the line on it.
  WatchedProcess explorer(L"explorer.exe /desktop=" + desktop + L"," + size + L" " +
                          ChildCommandLine(ThisProgram()));
  SetEnvironmentVariableA(kScenarioVariable, nullptr);
  SetEnvironmentVariableA(kReportVariable, nullptr);

  // A timeout gives an empty string, as does a scenario that reported nothing.
  if (!explorer.WaitForExit(timeoutMs)) return {};
  std::ifstream in(report, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appends, so several calls in one scenario add up in order. Without the variable, as under
// RunChildScenario, it does nothing.
void ReportFromChild(const std::string& text) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA(kReportVariable, path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return;
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

}  // namespace testing_support
