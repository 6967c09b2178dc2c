// The archive extractor shows nothing; its hidden window only makes the
// control exist as a system window, like every other control.
#include "platform/toolkit/controls/extractor_control.h"

namespace platform {
namespace window_internal {

const ControlClass kExtractorClass{L"ToolkitArchiveExtractor", DefWindowProcW, IDC_ARROW};

HWND CreateExtractorControl(HWND parent, const ControlDescription& control) {
  return CreateChildControl(parent, control, kExtractorClass.name, 0, 0);
}

}  // namespace window_internal
}  // namespace platform
