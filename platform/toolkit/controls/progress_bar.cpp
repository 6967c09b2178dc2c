#include "platform/toolkit/controls/progress_bar.h"

#include "platform/toolkit/controls/controls.h"
#include "platform/toolkit/window.h"

#include <commctrl.h>

#include <algorithm>

namespace platform {
namespace toolkit_detail {

HWND CreateProgressBar(HWND parent, const ControlDescription& control) {
  // Horizontal and not smooth: the class's default styles.
  HWND bar = CreateChildControl(parent, control, PROGRESS_CLASSW, 0, WS_EX_STATICEDGE);
  if (bar == nullptr) return nullptr;
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  SendMessageW(bar, PBM_SETPOS, 0, 0);
  return bar;
}

void ShowProgressPosition(HWND bar, int32_t position) {
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, 100)), 0);
}

}  // namespace toolkit_detail
}  // namespace platform
