// Timers are hidden child windows, so that their ticks arrive as WM_TIMER on
// the user-interface thread and end with the window.
#include "platform/toolkit/controls/timer_control.h"

#include "platform/toolkit/message_loop.h"
#include "platform/toolkit/window.h"

namespace platform {
namespace toolkit_detail {
namespace {

constexpr UINT_PTR kTickTimer = 1;

LRESULT CALLBACK TimerProcedure(HWND timer, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      StoreDescription(timer, lParam);
      break;
    case WM_TIMER:
      if (wParam == kTickTimer) {
        const ControlDescription* description = StoredDescription(timer);
        if (description != nullptr && description->onTick != nullptr && !EventsHeld()) {
          description->onTick();
        }
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(timer, kTickTimer);
      break;
    default:
      break;
  }
  return DefWindowProcW(timer, message, wParam, lParam);
}

}  // namespace

const ControlClass kTimerClass{L"ToolkitTimer", TimerProcedure, IDC_ARROW};

HWND CreateTimerControl(HWND parent, const ControlDescription& control) {
  HWND timer = CreateChildControl(parent, control, kTimerClass.name, 0, 0);
  if (timer != nullptr && control.interval > 0) RestartTimer(timer, control.interval);
  return timer;
}

void RestartTimer(HWND timer, int32_t interval) {
  KillTimer(timer, kTickTimer);
  if (interval > 0) SetTimer(timer, kTickTimer, static_cast<UINT>(interval), nullptr);
}

}  // namespace toolkit_detail
}  // namespace platform
