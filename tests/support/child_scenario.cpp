/*
 * Runs a registered function in a second process started from the same test program.
 * RunChildScenario passes the scenario's name in an environment variable and a filter for the
 * calling test; in the child, ScenarioEnvironment finds the name, calls the function and exits
 * before a test starts. The parent meanwhile polls for an error box until one shows, the child
 * ends or the time is up.
 */
#include "tests/support/child_scenario.h"

#include "tests/support/process_watch.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr char kScenarioVariable[] = "TESTING_CHILD_SCENARIO";
constexpr UINT kUnknownScenario = 2;

// Created on first use, because registrations may run during static initialization, before this
// file's own globals are ready.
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
    // Zero is the normal case of a run that is no child: set-up returns and the tests follow.
    if (length == 0 || length >= sizeof(name)) return;
    SetEnvironmentVariableA(kScenarioVariable, nullptr);  // not for grandchildren
    auto found = Scenarios().find(name);
    if (found == Scenarios().end()) ExitProcess(kUnknownScenario);
    found->second();
    // Without this exit the child would go on to the calling test and start a child of its own.
    ExitProcess(0);
  }
};

// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const scenarioEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScenarioEnvironment);

std::wstring CallingTestFilter() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) throw std::logic_error("RunChildScenario outside a test");
  std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  return std::wstring(filter.begin(), filter.end());
}

}  // namespace

// The return value lets a namespace-scope variable's initializer make the call. Registering a name
// again replaces its function.
bool RegisterChildScenario(const char* name, void (*scenario)()) {
  Scenarios()[name] = scenario;
  return true;
}

ChildOutcome RunChildScenario(const char* scenario, DWORD timeoutMs) {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring commandLine =
      L"\"" + std::wstring(program) + L"\" --gtest_filter=" + CallingTestFilter();

  // The child takes the variable from this process's environment at creation.
  SetEnvironmentVariableA(kScenarioVariable, scenario);
  WatchedProcess child(commandLine);
  SetEnvironmentVariableA(kScenarioVariable, nullptr);

  ChildOutcome outcome;
  DWORD start = GetTickCount();
  auto remaining = [&]() -> DWORD {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    DWORD spent = GetTickCount() - start;
    return spent < timeoutMs ? timeoutMs - spent : 0;
  };
  while (child.Running() && remaining() > 0) {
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

}  // namespace testing_support
