#pragma once
// Runs a scenario of the current test program in a process of its own and
// watches it end, as a user would, in the fatal-error box: a fatal error ends
// the process, so it cannot be watched from inside.
//
//   CHILD_SCENARIO(WriteToClosedWindow) {
//     ... code that should end the program through FatalError ...
//   }
//   TEST(Suite, Case) {
//     testing_support::ChildOutcome outcome =
//         testing_support::RunChildScenario("WriteToClosedWindow");
//     EXPECT_TRUE(outcome.boxShown);
//   }
//
// The child is the same executable, started with the scenario's name in its
// environment and a filter that selects the calling test; it performs the
// scenario before any test runs and ends with exit code 0 if the scenario
// returns, 2 if no scenario has that name. A box titled "错误" is read and
// dismissed with OK.
#include <windows.h>

#include <cstdint>
#include <string>

namespace testing_support {

struct ChildOutcome {
  bool ended = false;     // the child ended within the time limit (else it was killed)
  uint32_t exitCode = 0;  // its exit code once ended; -1 reads 0xFFFFFFFF
  bool boxShown = false;  // a top-level window of the child titled "错误" appeared
  std::wstring boxText;   // the texts of that box's static controls
};

// Runs `scenario` in a child and waits at most `timeoutMs` for it to end,
// pressing OK in its error box on the way. Call from a test body, on the
// test's own thread. Throws when the child cannot be started.
ChildOutcome RunChildScenario(const char* scenario, DWORD timeoutMs = 30000);

// The same, with the child started from a copy of this test program placed in
// `directory` (an ANSI path), which so becomes the child's program directory.
// The copy stays there. Throws when it cannot be made.
ChildOutcome RunChildScenarioIn(const std::string& directory, const char* scenario,
                                DWORD timeoutMs = 30000);

// Runs `scenario` in a child as above, but on a desktop of its own of `width`
// x `height` pixels: one of Wine's virtual desktops, which its explorer makes
// for the run (the suite runs under Wine only). This desktop cannot see the
// child's windows, nor its exit code through explorer, so the child tells
// what it found with ReportFromChild; the result is that text, empty when the
// child did not end within `timeoutMs` or reported nothing. Throws when the
// child cannot be started.
std::string RunChildScenarioOnDesktop(const char* scenario, int width, int height,
                                      DWORD timeoutMs = 30000);
// In a child started by RunChildScenarioOnDesktop: appends `text` to what the
// run returns.
void ReportFromChild(const std::string& text);

// Used by CHILD_SCENARIO; registration happens before main.
bool RegisterChildScenario(const char* name, void (*scenario)());

}  // namespace testing_support

#define CHILD_SCENARIO(name)                                                  \
  static void ChildScenario_##name();                                         \
  [[maybe_unused]] static const bool childScenarioRegistered_##name =         \
      ::testing_support::RegisterChildScenario(#name, &ChildScenario_##name); \
  static void ChildScenario_##name()
