#pragma once
// Labels: the caption painted by the control itself. Internal to the toolkit.
#include "platform/toolkit/controls/controls.h"

namespace platform {
namespace toolkit_detail {

extern const ControlClass kLabelClass;

// Paints its caption in black on the button face, left-aligned and vertically
// centred, in a font of the described height made at each paint.
HWND CreateLabel(HWND parent, const ControlDescription& control);

}  // namespace toolkit_detail
}  // namespace platform
