#include "platform/toolkit/window.h"

#include "platform/toolkit/controls/extractor_control.h"
#include "platform/toolkit/controls/hyperlink.h"
#include "platform/toolkit/controls/label.h"
#include "platform/toolkit/controls/progress_bar.h"
#include "platform/toolkit/controls/timer_control.h"
#include "platform/toolkit/message_loop.h"
#include "platform/toolkit/program/lifecycle.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_class.h"
#include "platform/toolkit/window_registry.h"

#include <algorithm>

namespace platform {
namespace toolkit_detail {
namespace {

constexpr DWORD kFrameStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

constexpr char kStartWindowFailed[] = "载入启动窗口失败";
constexpr char kWindowNotLoaded[] = "未载入欲访问窗口组件所在的窗口";
constexpr char kControlGone[] = "修改组件属性时发现指定窗口尚未载入";

HWND CreateControl(HWND parent, const ControlDescription& control) {
  switch (control.kind) {
    case ControlKind::Label:
      return CreateLabel(parent, control);
    case ControlKind::Hyperlink:
      return CreateHyperlink(parent, control);
    case ControlKind::Timer:
      return CreateTimerControl(parent, control);
    case ControlKind::ProgressBar:
      return CreateProgressBar(parent, control);
    case ControlKind::ArchiveExtractor:
      return CreateExtractorControl(parent, control);
  }
  // Reached for a kind outside the enumeration; Build treats the null as a failed control.
  return nullptr;
}

// Builds the window and its controls, all hidden but the visible controls.
bool Build(WindowState& state, HWND owner) {
  const WindowDescription& description = *state.description;
  for (ControlState& control : state.controls) {
    control.interval =
        control.description->kind == ControlKind::Timer ? control.description->interval : 0;
    control.position = 0;
  }

  // Whole-number division truncates toward zero, also for a window wider
  // than the screen.
  int left = (GetSystemMetrics(SM_CXSCREEN) - description.width) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - description.height) / 2;
  DWORD style = kFrameStyle | (owner != nullptr ? WS_POPUP : 0);
  std::wstring title = WideFromCodePage936(description.title);
  HWND hwnd =
      CreateWindowExW(0, kWindowClassName, title.c_str(), style, left, top, description.width,
                      description.height, owner, nullptr, GetModuleHandleW(nullptr), &state);
  if (hwnd == nullptr) return false;

  RECT outer;
  if (!GetWindowRect(hwnd, &outer) || outer.left != left || outer.top != top ||
      outer.right - outer.left != description.width ||
      outer.bottom - outer.top != description.height) {
    SetWindowPos(hwnd, nullptr, left, top, description.width, description.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  if (LargeIcon() != nullptr) {
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LargeIcon()));
  }
  if (SmallIcon() != nullptr) {
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon()));
  }

  for (ControlState& control : state.controls) {
    HWND child = CreateControl(hwnd, *control.description);
    if (child == nullptr) {
      DestroyWindow(hwnd);
      return false;
    }
    std::lock_guard<std::mutex> lock(RegistryMutex());
    control.hwnd = child;
  }
  for (const ControlState& control : state.controls) {
    if (control.description->visible) ShowWindow(control.hwnd, SW_SHOWNA);
  }
  return true;
}

void Activate(HWND hwnd) {
  SetForegroundWindow(hwnd);
  // The system may refuse the foreground change; the window is then still made the active one of
  // this thread.
  if (GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
}

// The program's other windows without owner are disabled until `hwnd` closes.
void RunModal(HWND hwnd) {
  // Keeps what this call disabled, so that nested modal windows undo just their own part. If modal
  // B has disabled A and modal C then disables B, closing C enables B and leaves A to B's call.
  std::vector<HWND> disabled;
  for (HWND other : LoadedWindowHandles()) {
    if (other == hwnd || GetWindow(other, GW_OWNER) != nullptr || !IsWindowEnabled(other)) {
      continue;
    }
    EnableWindow(other, FALSE);
    disabled.push_back(other);
  }
  RunModalLoop(hwnd);
  for (HWND other : disabled) {
    // A window may have been closed while the loop ran.
    if (IsWindow(other)) EnableWindow(other, TRUE);
  }
}

ControlState& ResolveControl(const WindowDescription& window, const ControlDescription& control) {
  WindowState* state = FindWindowState(window);
  if (state == nullptr || !IsLoaded(*state)) FatalError(kWindowNotLoaded);
  ControlState* found = FindControlState(*state, control);
  if (found == nullptr || found->hwnd == nullptr || !IsWindow(found->hwnd))
    FatalError(kControlGone);
  return *found;
}

}  // namespace

}  // namespace toolkit_detail

using namespace toolkit_detail;

bool LoadWindow(const WindowDescription& window, const WindowDescription* owner, bool modal) {
  HWND ownerHwnd = nullptr;
  if (owner != nullptr) {
    WindowState* ownerState = FindWindowState(*owner);
    if (ownerState == nullptr || !IsLoaded(*ownerState)) return false;
    ownerHwnd = ownerState->hwnd;
  }
  WindowState* state = FindWindowState(window);
  if (state == nullptr) return false;
  // A loaded window is not rebuilt, and `owner` and `modal` have no effect on it. A minimised one
  // is restored, a visible one activated, and a hidden one stays hidden.
  if (IsLoaded(*state)) {
    if (IsIconic(state->hwnd)) {
      ShowWindow(state->hwnd, SW_RESTORE);
    } else if (IsWindowVisible(state->hwnd)) {
      Activate(state->hwnd);
    }
    return true;
  }

  // Messages already waiting are dispatched before the hold begins, so their events still reach
  // the handlers.
  DispatchWaitingMessages();
  if (IsLoaded(*state)) return true;  // a handler run by the dispatch loaded it
  {
    // The hold spans the building and the dispatch after it. Were that dispatch outside the block,
    // a timer tick could reach its handler before the created handler has run.
    EventHold hold;
    // An owner closed by the dispatch makes the creation fail.
    if (!Build(*state, ownerHwnd)) return false;
    DispatchWaitingMessages();
  }
  // Kept for comparison after the created handler: if that handler closed and reloaded the window,
  // the state holds another handle, and showing it was the inner call's work.
  HWND hwnd = state->hwnd;
  if (window.onCreated != nullptr) window.onCreated();
  // A handler may have closed the window, or closed and loaded it again.
  bool stillThere = hwnd != nullptr && state->hwnd == hwnd && IsWindow(hwnd);
  if (stillThere && window.visible) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Activate(hwnd);
  }
  if (stillThere && modal) RunModal(hwnd);
  // Also true when the window was closed by its handler or during the modal loop; the result says
  // that it was built.
  return true;
}

bool LoadStartWindow(const WindowDescription& window) {
  if (FindWindowState(window) == nullptr || !LoadWindow(window, nullptr, false)) {
    FatalError(kStartWindowFailed);
  }
  return true;
}

bool IsWindowLoaded(const WindowDescription& window) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  WindowState* state = FindWindowState(window);
  return state != nullptr && IsLoaded(*state);
}

void WriteProperty(const WindowDescription& window, const ControlDescription& control,
                   Property property, int32_t value) {
  ControlState& target = ResolveControl(window, control);
  // A property that the control's kind does not have is ignored.
  switch (property) {
    case Property::Interval: {
      if (control.kind != ControlKind::Timer) return;
      // Limited before the comparison, so -5 written to a stopped timer equals the stored 0 and
      // changes nothing.
      int32_t interval = std::max<int32_t>(value, 0);
      if (interval == target.interval) return;
      target.interval = interval;
      RestartTimer(target.hwnd, interval);
      return;
    }
    case Property::Position:
      if (control.kind != ControlKind::ProgressBar) return;
      // The stored and the shown value can differ: 500 reads back as 500 while the bar stands at
      // 100.
      target.position = std::clamp<int32_t>(value, 0, 32767);
      ShowProgressPosition(target.hwnd, target.position);
      return;
  }
}

// A property foreign to the control's kind reads as 0, because Build sets it to 0 and
// WriteProperty ignores writes to it.
int32_t ReadProperty(const WindowDescription& window, const ControlDescription& control,
                     Property property) {
  const ControlState& target = ResolveControl(window, control);
  switch (property) {
    case Property::Interval:
      return target.interval;
    case Property::Position:
      return target.position;
  }
  return 0;
}

}  // namespace platform
