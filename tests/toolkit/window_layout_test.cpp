// What the windows and controls look like once built: frames, sizes,
// positions, texts, owners, icons and the controls' rectangles.
#include "tests/support/process_watch.h"
#include "tests/support/window_checks.h"
#include "tests/toolkit/window_fixture.h"

#include <commctrl.h>

#include <thread>

namespace toolkit_testing {
namespace {

constexpr ControlDescription kGreeting =
    MakeLabel("Greeting", 8, 16, 216, 40, "正在连接服务器中，请稍等……", 19);
constexpr ControlDescription kSiteLink =
    MakeLink("SiteLink", 140, 72, 112, 32, "官网下载", "http://127.0.0.1:9/");
constexpr ControlDescription kIdle = MakeTimer("Idle", 0, nullptr);
constexpr ControlDescription kBar = MakeBar("Bar", 8, 112, 312, 16);
constexpr ControlDescription kUnpacker = MakeExtractor("Unpacker");
constexpr const ControlDescription* kMainControls[] = {&kGreeting, &kSiteLink, &kIdle, &kBar,
                                                       &kUnpacker};
// The sizes of the program's start and progress windows.
constexpr WindowDescription kMain =
    MakeWindow("LayoutMain", "《测试》升级程序", 447, 222, kMainControls);
constexpr WindowDescription kOwned =
    MakeEmptyWindow("LayoutOwned", "《测试》正在更新中....", 333, 64);

class ToolkitWindowLayout : public WindowTest {};

RECT OuterRect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

// The positions these tests expect are those on the test command's desktop.
void AssertTestDesktop() {
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

void ExpectOuterRect(HWND hwnd, int left, int top, int width, int height) {
  RECT outer = OuterRect(hwnd);
  EXPECT_EQ(outer.left, left);
  EXPECT_EQ(outer.top, top);
  EXPECT_EQ(outer.right - outer.left, width);
  EXPECT_EQ(outer.bottom - outer.top, height);
}

// The shared fixed frame, and what the toolkit alone can see of it: children
// clipped, no tool-window frame, the dialog face and the program's icon.
void ExpectFixedFrame(HWND hwnd) {
  testing_support::ExpectFixedFrame(hwnd);
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & WS_CLIPCHILDREN);
  EXPECT_FALSE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
  // The test program carries a "DEFAULT_ICON" of its own.
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(ToolkitWindowLayout, StartWindowIsCentredFixedAndTitled) {
  AssertTestDesktop();
  Use({&kMain});
  ASSERT_TRUE(platform::LoadStartWindow(kMain));
  HWND hwnd = Handle(kMain);
  ASSERT_NE(hwnd, nullptr);
  ExpectOuterRect(hwnd, 288, 273, 447, 222);
  ExpectFixedFrame(hwnd);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & WS_POPUP, 0);
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
  EXPECT_EQ(testing_support::WindowText(hwnd), L"《测试》升级程序");
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(IsIconic(hwnd));
}

TEST_F(ToolkitWindowLayout, ControlsSitAtTheirRectanglesWithTheirCaptions) {
  Use({&kMain});
  ASSERT_TRUE(platform::LoadStartWindow(kMain));
  struct Expected {
    const ControlDescription* control;
    const wchar_t* className;
    const wchar_t* text;
  };
  // Timer, bar and extractor have no text in their descriptions and must come out with an empty
  // caption. Timer and extractor are real child windows as well, although they are described as
  // hidden.
  const Expected table[] = {
      {&kGreeting, L"ToolkitLabel", L"正在连接服务器中，请稍等……"},
      {&kSiteLink, L"ToolkitHyperlink", L"官网下载"},
      {&kIdle, L"ToolkitTimer", L""},
      {&kBar, L"msctls_progress32", L""},
      {&kUnpacker, L"ToolkitArchiveExtractor", L""},
  };
  for (const Expected& expected : table) {
    SCOPED_TRACE(expected.control->name);
    HWND control = Handle(kMain, *expected.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), Handle(kMain));
    EXPECT_EQ(testing_support::ClassName(control), expected.className);
    EXPECT_EQ(testing_support::WindowText(control), expected.text);
    // Positions in a description are relative to the parent, so the screen rectangle would not
    // match them.
    RECT rect = testing_support::RectInParent(control);
    EXPECT_EQ(rect.left, expected.control->left);
    EXPECT_EQ(rect.top, expected.control->top);
    EXPECT_EQ(rect.right - rect.left, expected.control->width);
    EXPECT_EQ(rect.bottom - rect.top, expected.control->height);
    // IsWindowVisible also asks whether the parents are visible, so this holds for the shown
    // controls only once the main window itself is on show.
    EXPECT_EQ(IsWindowVisible(control) != FALSE, expected.control->visible);
    EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP, 0);
  }
}

TEST_F(ToolkitWindowLayout, ProgressBarStartsEmptyOverAHundredSteps) {
  Use({&kMain});
  ASSERT_TRUE(platform::LoadStartWindow(kMain));
  HWND bar = Handle(kMain, kBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetWindowLongW(bar, GWL_STYLE) & (PBS_SMOOTH | PBS_VERTICAL), 0);
  EXPECT_NE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
  // With TRUE the message returns the low limit of the range, with FALSE the high one.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(bar));
}

TEST_F(ToolkitWindowLayout, OwnedWindowIsAPopUpOfItsOwnerAndEndsWithIt) {
  AssertTestDesktop();
  Use({&kMain, &kOwned});
  ASSERT_TRUE(platform::LoadStartWindow(kMain));
  ASSERT_TRUE(platform::LoadWindow(kOwned, &kMain, false));
  HWND owned = Handle(kOwned);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), Handle(kMain));
  EXPECT_NE(GetWindowLongW(owned, GWL_STYLE) & WS_POPUP, 0);
  ExpectOuterRect(owned, 345, 352, 333, 64);
  ExpectFixedFrame(owned);
  EXPECT_EQ(testing_support::WindowText(owned), L"《测试》正在更新中....");
  EXPECT_TRUE(IsWindowEnabled(Handle(kMain)));  // not modal

  DestroyWindow(Handle(kMain));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(platform::IsWindowLoaded(kOwned));
  EXPECT_FALSE(platform::AnyProgramWindowExists());
}

TEST_F(ToolkitWindowLayout, CentringTruncatesTowardZero) {
  AssertTestDesktop();
  static constexpr WindowDescription kOdd = MakeEmptyWindow("CentreOdd", "odd", 301, 201);
  // 47 pixels larger than the screen: left and top are -47 / 2 = -23.
  static constexpr WindowDescription kOversized =
      MakeEmptyWindow("CentreOversized", "big", 1024 + 47, 768 + 47);
  Use({&kOdd, &kOversized});

  ASSERT_TRUE(platform::LoadWindow(kOdd, nullptr, false));
  ExpectOuterRect(Handle(kOdd), 361, 283, 301, 201);
  ASSERT_TRUE(platform::LoadWindow(kOversized, nullptr, false));
  ExpectOuterRect(Handle(kOversized), -23, -23, 1024 + 47, 768 + 47);
}

TEST_F(ToolkitWindowLayout, ControlExistenceIsVisibleFromOtherThreads) {
  Use({&kMain});
  auto existsElsewhere = [](const ControlDescription& control) {
    bool exists = true;
    // Joining at once makes the check finish before exists is read and goes out of scope. The new
    // thread owns no windows, so the answer cannot rest on per-thread state.
    std::thread([&] { exists = platform::ControlExists(kMain, control); }).join();
    return exists;
  };
  EXPECT_FALSE(existsElsewhere(kUnpacker));
  ASSERT_TRUE(platform::LoadStartWindow(kMain));
  EXPECT_TRUE(existsElsewhere(kUnpacker));
  // Destroying one control must be noticed for that control alone; its sibling stays until the
  // window goes.
  DestroyWindow(Handle(kMain, kUnpacker));
  EXPECT_FALSE(existsElsewhere(kUnpacker));
  EXPECT_TRUE(existsElsewhere(kBar));
  DestroyWindow(Handle(kMain));
  EXPECT_FALSE(existsElsewhere(kBar));
}

TEST_F(ToolkitWindowLayout, DescriptionsThatDoNotHoldTogetherAreRefused) {
  static constexpr ControlDescription kPlain = MakeLabel("Plain", 0, 0, 10, 10, "x", 12);
  static constexpr ControlDescription kNoAddress = MakeLink("NoAddress", 0, 0, 9, 9, "x", nullptr);
  static constexpr ControlDescription kBackwards = MakeTimer("Backwards", -1, nullptr);
  static constexpr const ControlDescription* kTwins[] = {&kPlain, &kPlain};
  static constexpr const ControlDescription* kLinkless[] = {&kNoAddress};
  static constexpr const ControlDescription* kNegative[] = {&kBackwards};
  static constexpr WindowDescription kNameless = MakeEmptyWindow(nullptr, "t", 100, 100);
  static constexpr WindowDescription kFlat = MakeEmptyWindow("RefusedFlat", "t", 100, 0);
  static constexpr WindowDescription kMissing{"RefusedMissing", "t", 100,    100, true,
                                              nullptr,          1,   nullptr};
  static constexpr WindowDescription kTwin = MakeWindow("RefusedTwins", "t", 100, 100, kTwins);
  static constexpr WindowDescription kLinkWithoutAddress =
      MakeWindow("RefusedLink", "t", 100, 100, kLinkless);
  static constexpr WindowDescription kNegativeTimer =
      MakeWindow("RefusedTimer", "t", 100, 100, kNegative);
  static constexpr WindowDescription kNameClash = MakeEmptyWindow("LayoutMain", "t", 100, 100);
  static constexpr WindowDescription kCompanion = MakeEmptyWindow("RefusedCompanion", "t", 90, 90);
  Use({&kMain});

  for (const WindowDescription* refused : {&kNameless, &kFlat, &kMissing, &kTwin,
                                           &kLinkWithoutAddress, &kNegativeTimer, &kNameClash}) {
    SCOPED_TRACE(refused->name != nullptr ? refused->name : "(no name)");
    const WindowDescription* batch[] = {&kCompanion, refused};
    EXPECT_FALSE(platform::RegisterWindowDescriptions(batch, 2));
    EXPECT_FALSE(platform::LoadWindow(*refused, nullptr, false));
  }
  // A refused batch keeps none of its windows.
  EXPECT_FALSE(platform::LoadWindow(kCompanion, nullptr, false));
  EXPECT_FALSE(platform::IsWindowLoaded(kCompanion));
}

}  // namespace
}  // namespace toolkit_testing
