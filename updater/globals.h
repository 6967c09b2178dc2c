#pragma once
// The updater's global state, which lives for the whole process.
#include <atomic>

#include "platform/download/download.h"

// The download object. The user-interface thread creates it, starts its task,
// reads its byte count and stops it; on the task thread the installation reads
// which file the task wrote, and the engine clears the task link when it
// releases the task.
extern platform::Download* DownloadObject;
// The task-parameter record handed to the engine; user-interface thread only.
extern platform::TaskParam* DownloadParams;
// The update archive's file name in the program directory.
inline constexpr char kArchiveFileName[] = "pakron.zip";

// The archive's file name: absent until the download starts, then the constant
// kArchiveFileName. Written before the task thread exists, read by it later.
extern const char* ArchiveName;
// The archive's total size in bytes, 0 until the engine reports it. Written on
// the task thread and read by the progress timer, so one indivisible value.
extern std::atomic<double> ArchiveSize;

// Creates DownloadObject (no task) and DownloadParams (the engine's defaults).
void InitGlobals();

// Stops the task and releases the global state, leaving DownloadObject and
// DownloadParams null; the platform runs it once at the end of the program,
// on the user-interface thread.
void FreeGlobals();
