#pragma once
// The progress bar: the common control. Internal to the toolkit.
#include "platform/base/win32.h"

#include <cstdint>

namespace platform {

struct ControlDescription;

namespace toolkit_detail {

// The common progress bar, range 0..100 at position 0.
HWND CreateProgressBar(HWND parent, const ControlDescription& control);
// Shows `position` limited to the bar's range.
void ShowProgressPosition(HWND bar, int32_t position);

}  // namespace toolkit_detail
}  // namespace platform
