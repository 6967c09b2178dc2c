#pragma once
// The archive extractor's control. Internal to the toolkit.
#include "platform/toolkit/controls/controls.h"

namespace platform {
namespace window_internal {

extern const ControlClass kExtractorClass;

// A hidden window that stands for the archive extractor, so that the
// extractor's control exists as a system window.
HWND CreateExtractorControl(HWND parent, const ControlDescription& control);

}  // namespace window_internal
}  // namespace platform
