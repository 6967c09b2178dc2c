#pragma once
// The archive extractor's control: the extraction heard through a control of
// a window, and the control's hidden system window.
#include "platform/extractor/extractor.h"
#include "platform/toolkit/controls/controls.h"

namespace platform {

struct WindowDescription;

// Extracts the archive as the extractor's own ExtractArchive does, with the
// progress handler of the extractor control `extractor` of `window` as its
// progress routine. A control that no longer exists when the extraction
// begins hears nothing, and the archive is extracted all the same. Runs on
// the calling thread, any thread; so does the handler.
int32_t ExtractArchive(const WindowDescription& window, const ControlDescription& extractor,
                       const char* archivePath, const char* targetDirectory,
                       ArchiveCheck check = nullptr);

// Internal to the toolkit.
namespace toolkit_detail {

extern const ControlClass kExtractorClass;

// A hidden window that stands for the archive extractor, so that the
// extractor's control exists as a system window.
HWND CreateExtractorControl(HWND parent, const ControlDescription& control);

}  // namespace toolkit_detail
}  // namespace platform
