// Writing and reading control properties: a timer's interval, a progress
// bar's position, and the fatal errors for windows and controls that are gone.
#include "tests/support/child_scenario.h"
#include "tests/toolkit/window_fixture.h"

#include <commctrl.h>

namespace toolkit_testing {
namespace {

using platform::Property;

std::vector<DWORD> tickTimes;
void RecordTick() { tickTimes.push_back(GetTickCount()); }
int eagerTicks = 0;
void CountEagerTick() { ++eagerTicks; }

constexpr ControlDescription kTicker = MakeTimer("Ticker", 0, RecordTick);
constexpr ControlDescription kEager = MakeTimer("Eager", 20, CountEagerTick);
constexpr ControlDescription kGauge = MakeBar("Gauge", 8, 8, 200, 16);
constexpr const ControlDescription* kPanelControls[] = {&kTicker, &kEager, &kGauge};
constexpr WindowDescription kPanel = MakeWindow("PropertyPanel", "panel", 240, 100, kPanelControls);

class ToolkitProperties : public WindowTest {
 protected:
  void SetUp() override {
    // Cleared before the load, because kEager runs from its creation and only ticks of this test's
    // own window may count.
    tickTimes.clear();
    eagerTicks = 0;
    Use({&kPanel});
    ASSERT_TRUE(platform::LoadWindow(kPanel, nullptr, false));
  }
  void SetInterval(int32_t value) {
    platform::WriteProperty(kPanel, kTicker, Property::Interval, value);
  }
  int32_t Interval() { return platform::ReadProperty(kPanel, kTicker, Property::Interval); }
};

TEST_F(ToolkitProperties, DescribedIntervalRunsFromCreation) {
  EXPECT_EQ(platform::ReadProperty(kPanel, kEager, Property::Interval), 20);
  EXPECT_TRUE(PumpUntil([] { return eagerTicks >= 2; }, 5000));
  // kTicker was described with 0, so it has to stay silent while the same pumping delivers
  // kEager's ticks.
  EXPECT_EQ(Interval(), 0);
  EXPECT_TRUE(tickTimes.empty());
}

TEST_F(ToolkitProperties, NegativeIntervalStopsLikeZero) {
  SetInterval(20);
  ASSERT_TRUE(PumpUntil([] { return tickTimes.size() >= 2; }, 5000));
  SetInterval(-5);
  EXPECT_EQ(Interval(), 0);
  // Ticks from the running phase are dropped here; the 150 ms that follow would hold about seven
  // periods of 20 ms if the timer were still going.
  tickTimes.clear();
  PumpFor(150);
  EXPECT_TRUE(tickTimes.empty());
}

// A timer never ticks early, but a busy machine may make it late by a long
// way; these tests rewrite the interval far from any tick that is due, and
// judge a tick only by the side on which it comes. What a tick time may read
// below the true one, for a clock that advances in steps:
constexpr DWORD kClockStep = 20;

TEST_F(ToolkitProperties, EqualIntervalDoesNotRestartThePeriod) {
  constexpr int32_t kInterval = 3000;
  SetInterval(kInterval);
  PumpFor(1000);
  ASSERT_TRUE(tickTimes.empty());
  DWORD rewritten = GetTickCount();
  SetInterval(kInterval);
  ASSERT_TRUE(PumpUntil([] { return !tickTimes.empty(); }, 15000));
  // Due 2000 ms after the rewrite; a restart would put it 3000 ms after.
  EXPECT_LT(tickTimes.front() - rewritten, kInterval - kClockStep);
  EXPECT_EQ(Interval(), kInterval);
}

TEST_F(ToolkitProperties, NewIntervalRestartsFromTheWrite) {
  constexpr int32_t kInterval = 2800;
  SetInterval(3000);
  PumpFor(1000);
  ASSERT_TRUE(tickTimes.empty());
  DWORD rewritten = GetTickCount();
  SetInterval(kInterval);
  ASSERT_TRUE(PumpUntil([] { return !tickTimes.empty(); }, 15000));
  // Not before 2800 ms after the rewrite. The old period would have ticked
  // 2000 ms after it, the new interval counted from the old start 1800 ms.
  EXPECT_GE(tickTimes.front() - rewritten, kInterval - kClockStep);
  EXPECT_EQ(Interval(), kInterval);
}

TEST_F(ToolkitProperties, PositionIsKeptWithinLimitsAndShownWithinTheRange) {
  struct Case {
    int32_t written;
    int32_t stored;
    LRESULT shown;
  };
  const Case cases[] = {{-5, 0, 0},      {50, 50, 50},        {100, 100, 100},
                        {150, 150, 100}, {40000, 32767, 100}, {0, 0, 0}};
  HWND bar = Handle(kPanel, kGauge);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    platform::WriteProperty(kPanel, kGauge, Property::Position, c.written);
    EXPECT_EQ(platform::ReadProperty(kPanel, kGauge, Property::Position), c.stored);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), c.shown);
  }
}

TEST_F(ToolkitProperties, PositionIsSentAgainWhenUnchanged) {
  platform::WriteProperty(kPanel, kGauge, Property::Position, 150);
  HWND bar = Handle(kPanel, kGauge);
  SendMessageW(bar, PBM_SETPOS, 3, 0);  // what the bar shows drifts from the stored value
  // The value equals the stored one, yet it must reach the bar again: skipping it, as an equal
  // interval is skipped, would leave the bar at 3.
  platform::WriteProperty(kPanel, kGauge, Property::Position, 150);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
}

// A failing write ends the process, so these scenarios run in child processes and register the
// description themselves, without the fixture.
CHILD_SCENARIO(WriteToUnloadedWindow) {
  const WindowDescription* windows[] = {&kPanel};
  platform::RegisterWindowDescriptions(windows, 1);
  platform::WriteProperty(kPanel, kTicker, Property::Interval, 100);
}

CHILD_SCENARIO(WriteToDestroyedControl) {
  const WindowDescription* windows[] = {&kPanel};
  platform::RegisterWindowDescriptions(windows, 1);
  platform::LoadWindow(kPanel, nullptr, false);
  // Only the control goes; its window stays loaded, which is why this case expects another message
  // than the closed window.
  DestroyWindow(Handle(kPanel, kGauge));
  platform::WriteProperty(kPanel, kGauge, Property::Position, 10);
}

CHILD_SCENARIO(WriteToClosedWindow) {
  const WindowDescription* windows[] = {&kPanel};
  platform::RegisterWindowDescriptions(windows, 1);
  platform::LoadWindow(kPanel, nullptr, false);
  DestroyWindow(Handle(kPanel));
  platform::WriteProperty(kPanel, kTicker, Property::Interval, 100);
}

CHILD_SCENARIO(StartWindowNotDescribed) {
  static constexpr WindowDescription kUnknown = MakeEmptyWindow("Unknown", "x", 100, 100);
  platform::LoadStartWindow(kUnknown);
}

// The same write as in WriteToUnloadedWindow with the load as the one difference, so that failure
// can be put down to the missing window.
CHILD_SCENARIO(WriteToLoadedWindow) {
  const WindowDescription* windows[] = {&kPanel};
  platform::RegisterWindowDescriptions(windows, 1);
  platform::LoadWindow(kPanel, nullptr, false);
  platform::WriteProperty(kPanel, kTicker, Property::Interval, 100);
}

TEST(ToolkitPropertyFailure, MissingWindowsAndControlsEndInTheErrorBox) {
  struct Case {
    const char* scenario;
    const char* message;
  };
  const Case cases[] = {
      {"WriteToUnloadedWindow", "未载入欲访问窗口组件所在的窗口"},
      {"WriteToClosedWindow", "未载入欲访问窗口组件所在的窗口"},
      {"WriteToDestroyedControl", "修改组件属性时发现指定窗口尚未载入"},
      {"StartWindowNotDescribed", "载入启动窗口失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    testing_support::ChildOutcome outcome = testing_support::RunChildScenario(c.scenario);
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.boxShown);
    // The message is searched for within the box text, so the box may hold more around it.
    EXPECT_NE(outcome.boxText.find(Wide(c.message)), std::wstring::npos);
    // This is an exit code of -1 seen as an unsigned 32-bit value.
    EXPECT_EQ(outcome.exitCode, 0xFFFFFFFFu);
  }
}

TEST(ToolkitPropertyFailure, WriteToLoadedWindowEndsNormally) {
  testing_support::ChildOutcome outcome = testing_support::RunChildScenario("WriteToLoadedWindow");
  ASSERT_TRUE(outcome.ended);
  EXPECT_FALSE(outcome.boxShown);
  EXPECT_EQ(outcome.exitCode, 0u);
}

}  // namespace
}  // namespace toolkit_testing
