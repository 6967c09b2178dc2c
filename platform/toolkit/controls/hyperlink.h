#pragma once
// Hyperlinks that open their address. Internal to the toolkit.
#include "platform/toolkit/controls/controls.h"

namespace platform {
namespace window_internal {

extern const ControlClass kHyperlinkClass;

// Opens its address through the shell when pressed; see hyperlink.cpp.
HWND CreateHyperlink(HWND parent, const ControlDescription& control);

}  // namespace window_internal
}  // namespace platform
