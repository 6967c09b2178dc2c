#pragma once
// Engine-wide state shared by the engine's files: the settings, the program's
// callback gate and the lock that guards the links between Download objects and
// their tasks. Any thread.
#include "platform/base/callback_gate.h"
#include "platform/download/download.h"

#include <mutex>

namespace platform::download_detail {

// The settings that a task copies when it starts.
EngineSettings CurrentEngineSettings();

// The gate that ConnectDownloadEngine set, or null; every callback passes it
// (CallbackPass), so none is made once the program's end has begun.
const CallbackGate* ConnectedGate();

// Guards every Download::Task link and DownloadTask::owner. Held only for a
// few pointer moves, never across I/O, a wait or a callback.
std::mutex& LinkLock();

}  // namespace platform::download_detail
