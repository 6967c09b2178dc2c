// The engine's public operations (download.h) and its process-wide state.
#include "platform/download/download.h"

#include "platform/download/engine_state.h"
#include "platform/download/socket_io.h"
#include "platform/download/task.h"
#include "platform/download/url.h"

#include <cstring>
#include <thread>

namespace platform {
namespace download_detail {
namespace {

std::mutex g_settingsMutex;
EngineSettings g_settings;
// Read by every thread right before each callback.
std::atomic<const CallbackGate*> g_gate{nullptr};

// The kind sits in bits 8 to 15. Options 1 becomes 0x1001 in StartTask and passes; 0x2001 becomes
// 0x3001, whose kind 0x3000 is refused.
constexpr uint32_t kTaskKindMask = 0xFF00;
constexpr uint32_t kTaskKindDownload = 0x1000;

}  // namespace

EngineSettings CurrentEngineSettings() {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  return g_settings;
}

const CallbackGate* ConnectedGate() { return g_gate.load(); }

std::mutex& LinkLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace download_detail

using namespace download_detail;

bool StartTask(Download* object, const TaskParam* params) {
  if (object == nullptr || params == nullptr) return false;
  if (!StartWinsock()) return false;
  TaskConfig config = CopyTaskParam(*params);
  config.options |= kTaskKindDownload;
  // Uploads and prepared-only tasks are not part of this engine.
  if ((config.options & kTaskKindMask) != kTaskKindDownload) return false;
  ParsedUrl url;
  if (!ParseUrl(config.url, &url)) return false;

  // Held from the check to the link, so that two starts on one object cannot both find it free.
  std::lock_guard<std::mutex> lock(LinkLock());
  if (object->Task.load() != nullptr) return false;
  auto task = std::make_shared<DownloadTask>(std::move(config), url, CurrentEngineSettings());
  task->owner = object;
  // Linked before the thread exists, so the task thread finds both directions of the link in
  // place. The object's pointer does not own the task; the shared_ptr handed to the thread keeps
  // it alive.
  object->Task.store(task.get());
  try {
    std::thread(DownloadTask::Run, task).detach();
  } catch (...) {
    // No thread was started, so both links are undone and the object can be used for another
    // start.
    object->Task.store(nullptr);
    task->owner = nullptr;
    return false;
  }
  return true;
}

void StopTask(Download* object) {
  if (object == nullptr) return;
  std::shared_ptr<DownloadTask> task;
  {
    std::lock_guard<std::mutex> lock(LinkLock());
    DownloadTask* linked = object->Task.load();
    if (linked == nullptr) return;
    task = linked->shared_from_this();  // alive: a linked task is never released
  }
  task->stopping.store(true);
  // A grace time of 1000 ms gives 50 checks of 20 ms; one below 20 ms gives none.
  for (uint32_t check = 0; check < task->config.stopGrace / 20; ++check) {
    Sleep(20);
    if (task->runningConnections.load() == 0) break;
  }
  task->finishRequested.store(true);
  task->Wake();
  std::lock_guard<std::mutex> lock(LinkLock());
  // The lock was free during the wait, so the task may have been detached meanwhile. The object is
  // cleared only if this task still belongs to it.
  if (task->owner == object) {
    object->Task.store(nullptr);
    task->owner = nullptr;
  }
}

int32_t GetBytesReceived(const Download* object) {
  if (object == nullptr) return 0;
  // Held during the read as well, because no reference to the task is taken here.
  std::lock_guard<std::mutex> lock(LinkLock());
  const DownloadTask* task = object->Task.load();
  return task == nullptr ? 0 : task->bytesReceived.load();
}

bool GetTaskLocalFile(const Download* object, char* path, size_t size) {
  if (object == nullptr || path == nullptr || size == 0) return false;
  std::shared_ptr<DownloadTask> task;
  {
    std::lock_guard<std::mutex> lock(LinkLock());
    DownloadTask* linked = object->Task.load();
    if (linked == nullptr) return false;
    task = linked->shared_from_this();
  }
  std::string created;
  // The terminating zero needs room too: a path of 12 characters needs a size of at least 13.
  if (!task->CreatedFile(&created) || created.size() + 1 > size) return false;
  std::memcpy(path, created.c_str(), created.size() + 1);
  return true;
}

void SetEngineSettingsForTesting(const EngineSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  g_settings = settings;
}

void ConnectDownloadEngine(const CallbackGate* gate) { g_gate.store(gate); }

}  // namespace platform
