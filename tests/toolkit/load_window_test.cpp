// LoadWindow's order of work: owner check, the created event before showing, events dropped while
// building, a quit message met on the way, and the modal flag.
#include "tests/toolkit/window_fixture.h"

namespace toolkit_testing {
namespace {

// The flags start opposite to what the tests expect, so a created handler that never runs fails
// the checks instead of passing them. Handlers take no arguments and so report through this global
// state.
struct Observed {
  int created = 0;
  bool visibleAtCreated = true;
  bool controlsAtCreated = false;
  int ticks = 0;
  int ticksBeforeCreated = 0;
};
Observed observed;

void OnFastTick();
void OnBuiltCreated();

constexpr ControlDescription kFastTimer = MakeTimer("FastTimer", 1, OnFastTick);
constexpr ControlDescription kCaption = MakeLabel("Caption", 8, 8, 200, 24, "标签", 14);
constexpr ControlDescription kMeter = MakeBar("Meter", 8, 40, 200, 16);
constexpr const ControlDescription* kBuiltControls[] = {&kFastTimer, &kCaption, &kMeter};
constexpr WindowDescription kBuilt =
    MakeWindow("LoadBuilt", "built", 260, 120, kBuiltControls, OnBuiltCreated);

void OnFastTick() {
  ++observed.ticks;
  if (observed.created == 0) ++observed.ticksBeforeCreated;
}

void OnBuiltCreated() {
  ++observed.created;
  HWND hwnd = Handle(kBuilt);
  // A missing handle counts as visible, so the test's expectation of false also proves that the
  // handle could already be looked up.
  observed.visibleAtCreated = hwnd == nullptr || IsWindowVisible(hwnd);
  observed.controlsAtCreated = platform::ControlExists(kBuilt, kFastTimer) &&
                               platform::ControlExists(kBuilt, kCaption) &&
                               platform::ControlExists(kBuilt, kMeter);
}

constexpr WindowDescription kOwner = MakeEmptyWindow("LoadOwner", "owner", 200, 100);
void CountCreated() { ++observed.created; }
constexpr WindowDescription kDependent =
    MakeEmptyWindow("LoadDependent", "dependent", 150, 80, CountCreated);

class ToolkitLoadWindow : public WindowTest {
 protected:
  void SetUp() override { observed = Observed{}; }
};

// Makes each control's creation slow, so that the fast timer, created first,
// is due while the window is still being built.
LRESULT CALLBACK SlowChildCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    // For a popup, hwndParent names the owner, so WS_CHILD is needed to pick out real controls.
    // The hook runs before each window exists: after the timer is made, the label and the bar
    // still add about 30 ms each, some 60 ms against a timer period of 1 ms.
    if (create->lpcs->hwndParent != nullptr && (create->lpcs->style & WS_CHILD)) Sleep(30);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ToolkitLoadWindow, CreatedRunsBeforeShowingAndBuildingDropsEvents) {
  Use({&kBuilt});
  HHOOK hook = SetWindowsHookExW(WH_CBT, SlowChildCreation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  bool loaded = platform::LoadWindow(kBuilt, nullptr, false);
  // The hook goes before the assertion on loaded, since a failed assertion leaves the test at once
  // and would keep the delay in force for later tests on this thread.
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(loaded);

  EXPECT_EQ(observed.created, 1);
  EXPECT_TRUE(observed.controlsAtCreated);
  EXPECT_FALSE(observed.visibleAtCreated);
  EXPECT_EQ(observed.ticks, 0) << "no tick may run inside LoadWindow";
  EXPECT_TRUE(IsWindowVisible(Handle(kBuilt)));

  // The timer counts from its creation and ticks once the loop runs.
  EXPECT_TRUE(PumpUntil([] { return observed.ticks >= 2; }, 5000));
  EXPECT_EQ(observed.ticksBeforeCreated, 0);
}

TEST_F(ToolkitLoadWindow, OwnerThatIsNotLoadedRefusesTheLoad) {
  Use({&kOwner, &kDependent});
  EXPECT_FALSE(platform::LoadWindow(kDependent, &kOwner, false));  // never opened

  ASSERT_TRUE(platform::LoadWindow(kOwner, nullptr, false));
  DestroyWindow(Handle(kOwner));
  EXPECT_FALSE(platform::LoadWindow(kDependent, &kOwner, false));  // closed

  EXPECT_FALSE(platform::IsWindowLoaded(kDependent));
  // CountCreated is the dependent window's created event, so a zero shows that neither refusal got
  // as far as raising it.
  EXPECT_EQ(observed.created, 0);
}

TEST_F(ToolkitLoadWindow, UnknownDescriptionIsNotLoaded) {
  // Well formed but never passed to Use, so the refusal comes from the missing registration alone.
  static constexpr WindowDescription kStranger = MakeEmptyWindow("LoadStranger", "x", 100, 100);
  EXPECT_FALSE(platform::LoadWindow(kStranger, nullptr, false));
  EXPECT_FALSE(platform::IsWindowLoaded(kStranger));
}

void CloseSelf();
constexpr WindowDescription kShortLived =
    MakeEmptyWindow("LoadShortLived", "short", 150, 80, CloseSelf);
void CloseSelf() {
  ++observed.created;
  DestroyWindow(Handle(kShortLived));
}

TEST_F(ToolkitLoadWindow, HandlerThatClosesItsWindowStillCountsAsLoaded) {
  Use({&kShortLived});
  // The window is destroyed inside its own created event, before LoadWindow returns. The result
  // still reports success, so a caller must not take true to mean that the window still exists.
  EXPECT_TRUE(platform::LoadWindow(kShortLived, nullptr, false));
  EXPECT_EQ(observed.created, 1);
  EXPECT_FALSE(platform::IsWindowLoaded(kShortLived));
}

TEST_F(ToolkitLoadWindow, QuitMetWhileDispatchingStaysQueued) {
  Use({&kOwner});
  // The quit request is pending before the load starts. LoadWindow has to finish building and
  // leave the request, with its exit code 7, for the loop that runs later.
  PostQuitMessage(7);
  ASSERT_TRUE(platform::LoadWindow(kOwner, nullptr, false));
  EXPECT_TRUE(platform::IsWindowLoaded(kOwner));
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

struct ModalObserved {
  // Starts true so that a tick that never comes fails the test, which expects false.
  bool ownerEnabledWhileOpen = true;
  bool returned = false;
  bool returnedWhileOpen = false;
};
ModalObserved modal;

void OnModalTick();
constexpr ControlDescription kModalCloser = MakeTimer("ModalCloser", 50, OnModalTick);
constexpr const ControlDescription* kModalControls[] = {&kModalCloser};
constexpr WindowDescription kModal = MakeWindow("LoadModal", "modal", 200, 100, kModalControls);
void OnModalTick() {
  // This runs while the modal LoadWindow call is still dispatching messages, so returned is still
  // false; closing kModal afterwards is what lets that call come back.
  modal.ownerEnabledWhileOpen = IsWindowEnabled(Handle(kOwner)) != FALSE;
  modal.returnedWhileOpen = modal.returned;
  DestroyWindow(Handle(kModal));
}

TEST_F(ToolkitLoadWindow, ModalWindowDisablesTheOthersUntilItCloses) {
  Use({&kOwner, &kModal});
  ASSERT_TRUE(platform::LoadWindow(kOwner, nullptr, false));
  EXPECT_TRUE(platform::LoadWindow(kModal, nullptr, true));
  modal.returned = true;
  EXPECT_FALSE(modal.returnedWhileOpen);
  EXPECT_FALSE(modal.ownerEnabledWhileOpen);
  EXPECT_FALSE(platform::IsWindowLoaded(kModal));
  EXPECT_TRUE(IsWindowEnabled(Handle(kOwner)));
}

}  // namespace
}  // namespace toolkit_testing
