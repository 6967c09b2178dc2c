#pragma once
// Hyperlinks that open their address. Internal to the toolkit.
#include "platform/toolkit/controls/controls.h"

namespace platform {
namespace toolkit_detail {

extern const ControlClass kHyperlinkClass;

// Opens its address through the shell when pressed; see hyperlink.cpp.
HWND CreateHyperlink(HWND parent, const ControlDescription& control);

}  // namespace toolkit_detail
}  // namespace platform
