// What depends on which window is active: Esc closing the active window as
// its Close button would, a loaded window being activated again, and a press
// on a link activating the link's window. Windows of tests running beside
// these would take the activation away, so these run alone.
#include "tests/toolkit/window_fixture.h"

namespace toolkit_testing {
namespace {

int backstopTicks = 0;
// Declared ahead because the definitions form a circle: the timer needs the callback, the window
// needs the timer, and the callback needs the window.
void OnBackstopTick();
constexpr ControlDescription kBackstop = MakeTimer("Backstop", 400, OnBackstopTick);
constexpr const ControlDescription* kEscControls[] = {&kBackstop};
constexpr WindowDescription kEscTarget = MakeWindow("EscTarget", "esc", 200, 100, kEscControls);
constexpr WindowDescription kEscLater = MakeEmptyWindow("EscLater", "later", 150, 80);
constexpr WindowDescription kEscThird = MakeEmptyWindow("EscThird", "third", 140, 70);

// Closes the window when the key did not.
void OnBackstopTick() {
  // The count tells the test who closed the window: 0 means the key, 1 means the timer.
  ++backstopTicks;
  DestroyWindow(Handle(kEscTarget));
}

int created = 0;
void CountCreated() { ++created; }
constexpr WindowDescription kReloaded =
    MakeEmptyWindow("FocusReloaded", "reloaded", 220, 90, CountCreated);

class ToolkitFocus : public WindowTest {
 protected:
  void SetUp() override {
    // The counters are globals, so each test has to start them from zero.
    backstopTicks = 0;
    created = 0;
  }
};

// Bit 30 of a key message: the key was already down, so this is a repeat.
constexpr LPARAM kRepeat = 1 << 30;
// Bit 29, the context code: Alt is held, as on every system key that Alt makes.
constexpr LPARAM kAltHeld = 1 << 29;

void PostKey(HWND hwnd, UINT message, WPARAM key, std::initializer_list<int> held,
             LPARAM flags = 0) {
  BYTE keys[256] = {};
  for (int modifier : held) keys[modifier] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(hwnd, message, key, 1 | flags);
}

TEST_F(ToolkitFocus, PlainEscClosesTheActiveWindowModifiedEscDoesNot) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM key;
    std::initializer_list<int> held;
    bool closes;
    LPARAM flags = 0;
  };
  const Case cases[] = {
      {"Esc", WM_KEYDOWN, VK_ESCAPE, {}, true},
      {"Ctrl+Esc", WM_KEYDOWN, VK_ESCAPE, {VK_CONTROL}, false},
      {"Shift+Esc", WM_KEYDOWN, VK_ESCAPE, {VK_SHIFT}, false},
      // As Windows sends it: a system key with Alt held, in the key state too.
      {"Alt+Esc", WM_SYSKEYDOWN, VK_ESCAPE, {VK_MENU}, false, kAltHeld},
      {"Enter", WM_KEYDOWN, VK_RETURN, {}, false},
      // Esc held down after it closed another window is no fresh press.
      {"Esc repeated", WM_KEYDOWN, VK_ESCAPE, {}, false, kRepeat},
  };
  Use({&kEscTarget});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backstopTicks = 0;
    ASSERT_TRUE(platform::LoadWindow(kEscTarget, nullptr, false));
    HWND hwnd = Handle(kEscTarget);
    ASSERT_EQ(GetActiveWindow(), hwnd);
    PostKey(hwnd, c.message, c.key, c.held, c.flags);
    // Ends with the window, closed by the key or by the backstop.
    EXPECT_TRUE(RunMessageLoopWithin(10000));
    EXPECT_EQ(backstopTicks, c.closes ? 0 : 1);
    EXPECT_FALSE(platform::IsWindowLoaded(kEscTarget));
  }
}

TEST_F(ToolkitFocus, EscIsHandledWhileLoadWindowDispatches) {
  Use({&kEscTarget, &kEscLater});
  ASSERT_TRUE(platform::LoadWindow(kEscTarget, nullptr, false));
  ASSERT_EQ(GetActiveWindow(), Handle(kEscTarget));
  // No message loop runs between this post and the next load, so if the window is gone afterwards,
  // the key was handled during LoadWindow itself.
  PostKey(Handle(kEscTarget), WM_KEYDOWN, VK_ESCAPE, {});
  ASSERT_TRUE(platform::LoadWindow(kEscLater, nullptr, false));
  EXPECT_FALSE(platform::IsWindowLoaded(kEscTarget));
  EXPECT_TRUE(platform::IsWindowLoaded(kEscLater));
}

TEST_F(ToolkitFocus, EscLeavesAnInactiveWindowOpen) {
  Use({&kEscTarget, &kEscLater, &kEscThird});
  ASSERT_TRUE(platform::LoadWindow(kEscTarget, nullptr, false));
  ASSERT_TRUE(platform::LoadWindow(kEscLater, nullptr, false));
  ASSERT_EQ(GetActiveWindow(), Handle(kEscLater));
  // The key goes to the window that is not active. Both windows must survive: the addressed one
  // and the active one.
  PostKey(Handle(kEscTarget), WM_KEYDOWN, VK_ESCAPE, {});
  ASSERT_TRUE(platform::LoadWindow(kEscThird, nullptr, false));  // dispatches the key
  EXPECT_TRUE(platform::IsWindowLoaded(kEscTarget));
  EXPECT_TRUE(platform::IsWindowLoaded(kEscLater));
}

TEST_F(ToolkitFocus, LoadedWindowIsRestoredOrActivatedNotBuiltAgain) {
  Use({&kReloaded, &kEscLater});
  ASSERT_TRUE(platform::LoadWindow(kReloaded, nullptr, false));
  HWND hwnd = Handle(kReloaded);
  EXPECT_EQ(GetActiveWindow(), hwnd);

  // First half: loading a minimised window restores it.
  ShowWindow(hwnd, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(platform::LoadWindow(kReloaded, nullptr, false));
  EXPECT_FALSE(IsIconic(hwnd));

  // Second half: another window takes the activation, and loading the first one again must bring
  // it back.
  ASSERT_TRUE(platform::LoadWindow(kEscLater, nullptr, false));
  ASSERT_EQ(GetActiveWindow(), Handle(kEscLater));
  EXPECT_TRUE(platform::LoadWindow(kReloaded, nullptr, false));
  EXPECT_EQ(GetActiveWindow(), hwnd);

  EXPECT_EQ(Handle(kReloaded), hwnd);
  // Three loads of this window, but one creation; together with the unchanged handle this shows
  // that it was reused.
  EXPECT_EQ(created, 1);
}

constexpr ControlDescription kDeadLink =
    MakeLink("DeadLink", 8, 8, 112, 32, "官网下载", "toolkit-no-such-scheme:page-3");
constexpr const ControlDescription* kFrontControls[] = {&kDeadLink};
constexpr WindowDescription kFront = MakeWindow("FocusFront", "front", 447, 222, kFrontControls);
constexpr WindowDescription kCover = MakeEmptyWindow("FocusCover", "cover", 120, 60);

TEST_F(ToolkitFocus, PressOnALinkActivatesItsWindow) {
  ClassesOverride classes("");  // nothing can open the link
  ASSERT_TRUE(classes.overridden());
  Use({&kFront, &kCover});
  ASSERT_TRUE(platform::LoadWindow(kFront, nullptr, false));
  ASSERT_TRUE(platform::LoadWindow(kCover, &kFront, false));
  HWND link = Handle(kFront, kDeadLink);
  ASSERT_EQ(GetActiveWindow(), Handle(kCover));

  // A real press: the pointer moves onto the link, then the button goes down
  // and up there.
  POINT centre{56, 16};
  ClientToScreen(link, &centre);
  INPUT input[3] = {};
  for (INPUT& event : input) {
    event.type = INPUT_MOUSE;
    event.mi.dx =
        (centre.x * 65536 + GetSystemMetrics(SM_CXSCREEN) - 1) / GetSystemMetrics(SM_CXSCREEN);
    event.mi.dy =
        (centre.y * 65536 + GetSystemMetrics(SM_CYSCREEN) - 1) / GetSystemMetrics(SM_CYSCREEN);
  }
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  ASSERT_EQ(SendInput(3, input, sizeof(INPUT)), 3u);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == Handle(kFront); }, 5000));
  EXPECT_NE(GetFocus(), link);
  EXPECT_TRUE(platform::IsWindowLoaded(kCover));
}

}  // namespace
}  // namespace toolkit_testing
