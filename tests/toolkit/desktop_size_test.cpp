// Centring on desktops of other sizes than the test desktop's: each size is a
// desktop of its own, made for one run of a child of this program.
#include "tests/support/child_scenario.h"
#include "tests/toolkit/window_fixture.h"

#include <string>

namespace toolkit_testing {
namespace {

// The sizes of the program's start and progress windows.
constexpr WindowDescription kStart = MakeEmptyWindow("DesktopStart", "start", 447, 222);
constexpr WindowDescription kProgress = MakeEmptyWindow("DesktopProgress", "progress", 333, 64);

std::string Corner(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return std::to_string(outer.left) + "," + std::to_string(outer.top);
}

// Reports the screen's size and where the two windows stand on it.
CHILD_SCENARIO(CentreBothWindows) {
  const WindowDescription* windows[] = {&kStart, &kProgress};
  if (!platform::RegisterWindowDescriptions(windows, 2)) return;
  if (!platform::LoadStartWindow(kStart) || !platform::LoadWindow(kProgress, &kStart, false))
    return;
  testing_support::ReportFromChild(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                                   std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " " +
                                   Corner(Handle(kStart)) + " " + Corner(Handle(kProgress)));
}

TEST(ToolkitDesktopSize, WindowsAreCentredOnEachScreenSize) {
  const struct {
    int width;
    int height;
    const char* seen;
  } cases[] = {
      {800, 600, "800x600 176,189 233,268"},
      {1920, 1080, "1920x1080 736,429 793,508"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    EXPECT_EQ(testing_support::RunChildScenarioOnDesktop("CentreBothWindows", c.width, c.height),
              c.seen);
  }
}

}  // namespace
}  // namespace toolkit_testing
