#pragma once
// Timers: hidden controls whose ticks raise the described handler. Internal to
// the toolkit.
#include "platform/toolkit/controls/controls.h"

#include <cstdint>

namespace platform {
namespace toolkit_detail {

extern const ControlClass kTimerClass;

// A hidden window whose ticks raise the described tick handler; it starts
// counting at creation when the described interval is above 0.
HWND CreateTimerControl(HWND parent, const ControlDescription& control);
// Stops the timer and, when `interval` is above 0, starts it again with it.
void RestartTimer(HWND timer, int32_t interval);

}  // namespace toolkit_detail
}  // namespace platform
