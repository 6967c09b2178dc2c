#pragma once
// Engine-wide state shared by the engine's files: the settings, the toolkit's
// services and the lock that guards the links between Download objects and
// their tasks. Any thread.
#include "platform/download/download.h"

#include <mutex>

namespace platform::download_detail {

// The settings that a task copies when it starts.
EngineSettings CurrentEngineSettings();

// The toolkit's leave for one callback, taken right before the call and held
// until it returns. Refused once the program's end has begun or the engine was
// shut down: from then on no callback is called.
class CallbackPermit {
 public:
  CallbackPermit();
  ~CallbackPermit();
  CallbackPermit(const CallbackPermit&) = delete;
  CallbackPermit& operator=(const CallbackPermit&) = delete;
  explicit operator bool() const { return granted_; }

 private:
  const ToolkitServices* services_ = nullptr;
  bool granted_ = false;
};

// Guards every Download::Task link and DownloadTask::owner. Held only for a
// few pointer moves, never across I/O, a wait or a callback.
std::mutex& LinkLock();

}  // namespace platform::download_detail
