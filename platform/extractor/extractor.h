#pragma once
// The archive extractor: every entry of a ZIP archive into a directory.
#include <cstdint>

#include "platform/base/win32.h"

namespace platform {

struct ToolkitServices;
struct WindowDescription;
struct ControlDescription;

// Checks an archive that ExtractArchive has opened (shared for reading, denied
// to writers) before anything is read from it as a ZIP. `file` is positioned
// anywhere; the check may move it. True lets the extraction go on.
using ArchiveCheck = bool (*)(HANDLE file);

// Extracts every entry of the ZIP at `archivePath` into `targetDirectory`, in
// central-directory order, through the extractor control `extractor` of
// `window`, whose progress handler is raised after each entry. Result: 1 done
// (or the walk ended at an unreadable or unsupported entry), 0 failure, -1 an
// absent argument or nothing at the archive path. A missing target directory
// is created (with its parents) only once the archive is open and checked: an
// archive that cannot be read as a ZIP, or that `check` (when given) refuses,
// writes nothing at all and gives 0. Runs on the calling thread, any thread.
// Progress: i * 100 / n after entry i of the n readable ones, then 100 once the
// walk is over, unless the handler ended it; a control that no longer exists
// hears nothing, and the archive is extracted all the same. An entry whose name
// could lead outside the target (or to a device or a stream) ends the walk with
// 0; a file held open by another process is retried for up to 5 s in all.
int32_t ExtractArchive(const WindowDescription& window, const ControlDescription& extractor,
                       const char* archivePath, const char* targetDirectory,
                       ArchiveCheck check = nullptr);

// Called by the toolkit at start-up.
void ConnectArchiveExtractor(const ToolkitServices* services);

}  // namespace platform
