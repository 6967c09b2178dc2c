// The message loop: it returns at once without windows and ends with the last
// one, not before.
#include "tests/toolkit/window_fixture.h"

namespace toolkit_testing {
namespace {

using platform::Property;

struct Observed {
  int ticks = 0;
  // The two flags start opposite to what the test expects, so a second tick that never comes is
  // noticed.
  bool ownerOpenAtSecondTick = false;
  bool ownedOpenAtSecondTick = true;
};
Observed observed;

void OnLoopTick();
// The zero interval keeps the timer still until the test writes 60, so no tick can arrive before
// both windows are loaded.
constexpr ControlDescription kLoopTimer = MakeTimer("LoopTimer", 0, OnLoopTick);
constexpr const ControlDescription* kLoopControls[] = {&kLoopTimer};
constexpr WindowDescription kLoopOwner = MakeWindow("LoopOwner", "owner", 200, 100, kLoopControls);
constexpr WindowDescription kLoopOwned = MakeEmptyWindow("LoopOwned", "owned", 120, 60);

// The first tick closes the owned window, the second the owner.
void OnLoopTick() {
  if (++observed.ticks == 1) {
    DestroyWindow(Handle(kLoopOwned));
  } else if (observed.ticks == 2) {
    observed.ownerOpenAtSecondTick = platform::IsWindowLoaded(kLoopOwner);
    observed.ownedOpenAtSecondTick = platform::IsWindowLoaded(kLoopOwned);
    DestroyWindow(Handle(kLoopOwner));
  }
}

class ToolkitMessageLoop : public WindowTest {
 protected:
  void SetUp() override { observed = Observed{}; }
};

TEST_F(ToolkitMessageLoop, ReturnsAtOnceWithoutWindows) {
  Use({&kLoopOwner});
  // This message is a marker: if the loop fetched messages before looking for windows, it would be
  // gone from the queue below.
  PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
  EXPECT_TRUE(RunMessageLoopWithin(5000));
  MSG message;
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_APP, WM_APP, PM_REMOVE)) << "nothing dispatched";
}

TEST_F(ToolkitMessageLoop, EndsWhenTheLastWindowIsDestroyed) {
  Use({&kLoopOwner, &kLoopOwned});
  ASSERT_TRUE(platform::LoadWindow(kLoopOwner, nullptr, false));
  ASSERT_TRUE(platform::LoadWindow(kLoopOwned, &kLoopOwner, false));
  platform::WriteProperty(kLoopOwner, kLoopTimer, Property::Interval, 60);
  EXPECT_TRUE(RunMessageLoopWithin(10000));
  // Exactly two ticks: the first leaves the owner open, so the loop must go on; the second
  // destroys the last window and ends it, well before the 10000 ms watchdog.
  EXPECT_EQ(observed.ticks, 2);
  EXPECT_TRUE(observed.ownerOpenAtSecondTick);
  EXPECT_FALSE(observed.ownedOpenAtSecondTick);
  EXPECT_FALSE(platform::AnyProgramWindowExists());
}

}  // namespace
}  // namespace toolkit_testing
