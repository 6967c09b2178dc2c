// The archive extractor's control shows nothing: its hidden window only makes
// the control exist as a system window, like every other control, so that an
// extraction can ask whether the control is still there.
#include "platform/toolkit/controls/extractor_control.h"

#include "platform/toolkit/window.h"
#include "platform/toolkit/window_registry.h"

namespace platform {

namespace {

bool ToProgressHandler(void* context, int32_t percent) {
  return (*static_cast<const ProgressHandler*>(context))(percent);
}

}  // namespace

int32_t ExtractArchive(const WindowDescription& window, const ControlDescription& extractor,
                       const char* archivePath, const char* targetDirectory, ArchiveCheck check) {
  // A control that has gone away hears no progress, but the update is still
  // installed: the program that is about to be started again needs it.
  ProgressHandler handler = extractor.onProgress;
  const bool heard = handler != nullptr && ControlExists(window, extractor);
  return ExtractArchive(archivePath, targetDirectory, heard ? &ToProgressHandler : nullptr,
                        &handler, check);
}

namespace toolkit_detail {

const ControlClass kExtractorClass{L"ToolkitArchiveExtractor", DefWindowProcW, IDC_ARROW};

HWND CreateExtractorControl(HWND parent, const ControlDescription& control) {
  return CreateChildControl(parent, control, kExtractorClass.name, 0, 0);
}

}  // namespace toolkit_detail
}  // namespace platform
