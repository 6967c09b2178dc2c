#pragma once
// Engine-wide state shared by the engine's files: the settings, the toolkit's
// services and the lock that guards the links between Download objects and
// their tasks. Any thread.
#include "platform/download/download.h"

#include <mutex>

namespace platform::download_detail {

// The settings that a task copies when it starts.
EngineSettings CurrentEngineSettings();

// False once the program's end has begun (or the engine was shut down): from
// then on no callback is called. Asked right before every callback call.
bool CallbacksAllowed();

// Guards every Download::Task link and DownloadTask::owner. Held only for a
// few pointer moves, never across I/O, a wait or a callback.
std::mutex& LinkLock();

}  // namespace platform::download_detail
