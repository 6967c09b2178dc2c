#pragma once
// The archive extractor: every entry of a ZIP archive into a directory.
#include <cstdint>

#include "platform/base/win32.h"

namespace platform {

// Checks an archive that ExtractArchive has opened (shared for reading, denied
// to writers) before anything is read from it as a ZIP. `file` is positioned
// anywhere; the check may move it. True lets the extraction go on.
using ArchiveCheck = bool (*)(HANDLE file);

// Hears how far an extraction has come, with the context given to
// ExtractArchive, on the extracting thread. False ends the walk.
using ExtractionProgress = bool (*)(void* context, int32_t percent);

// Extracts every entry of the ZIP at `archivePath` into `targetDirectory`, in
// central-directory order. Result: 1 done (or the walk ended at an unreadable
// or unsupported entry), 0 failure, -1 an absent argument or nothing at the
// archive path. An archive that cannot be opened, does not begin with a local
// header, whose end record minizip cannot read, or that `check` (when given)
// refuses, gives 0 with nothing written, not even the target directory. Past
// those checks a missing target directory is created (with its parents), and
// an entry that cannot be read ends the walk with the entries before it in
// place. Runs on the calling thread, any thread.
// Progress, when `progress` is given: i * 100 / n after entry i (from 0) of the
// n readable ones, then 100 once the walk is over, unless `progress` ended it.
// An entry whose name could lead outside the target (or to a device or a
// stream) ends the walk with 0; a file held open by another process is retried
// for up to 5 s in all.
int32_t ExtractArchive(const char* archivePath, const char* targetDirectory,
                       ExtractionProgress progress, void* context, ArchiveCheck check = nullptr);

}  // namespace platform
