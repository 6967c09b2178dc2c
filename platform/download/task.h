#pragma once
// A download task: the engine's own copy of the TaskParam record, the state
// that the task thread, the worker thread and the engine's operations share,
// and the queue of events that the task thread delivers.
//
// Ownership: the task thread and the worker thread each hold a shared_ptr, so
// a task outlives both. A Download object links to a task without owning it;
// the link is set and cleared under LinkLock(), and the task thread clears it
// before dropping its reference, so a linked task is always alive.
#include "platform/download/download.h"
#include "platform/download/local_file.h"
#include "platform/download/url.h"
#include "platform/base/win32.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace platform::download_detail {

// Levels of the log lines a task writes.
constexpr int32_t kLogInfo = 0;
constexpr int32_t kLogError = 3;

// TaskParam as the task keeps it: texts copied without CR and LF.
struct TaskConfig {
  uint32_t options = 0;
  std::string url;
  std::string localPath;
  std::string ftpUser;
  std::string ftpPassword;
  uint32_t connections = 1;
  uint32_t speedLimit = 0;
  uint32_t connectTimeout = 0;
  uint32_t sendTimeout = 0;
  uint32_t receiveTimeout = 0;
  uint32_t stopGrace = 0;
  uint32_t receiveSize = 0;
  uint32_t sendSize = 0;
  LogRoutine logCallback = nullptr;
  EventRoutine eventCallback = nullptr;
  std::string ftpRemoteName;
  uint32_t ftpTransferType = 1;
  std::string ftpBinaryExtensions;
  std::string proxy;  // empty: direct connection
  bool hasReferer = false;
  std::string referer;
};

TaskConfig CopyTaskParam(const TaskParam& params);

// "2024年5月1日14时3分" style local time: trailing zero parts of the time left out.
std::string LogTimeText(const SYSTEMTIME& time);

struct QueuedMessage {
  bool isLog = false;
  DownloadEvent event{};
  uint32_t connection = 0;
  int32_t value = 0;
  int32_t secondValue = 0;
  std::string text;  // log lines: the message
  std::string time;  // log lines: the local time text
};

struct DownloadTask : std::enable_shared_from_this<DownloadTask> {
  DownloadTask(TaskConfig taskConfig, const ParsedUrl& taskUrl,
               const EngineSettings& engineSettings);

  const TaskConfig config;
  const ParsedUrl url;
  const EngineSettings settings;

  // Advanced by the worker, read by any thread without a lock.
  std::atomic<int32_t> bytesReceived{0};
  // Set by StopTask; every blocking step of the worker polls it.
  std::atomic<bool> stopping{false};
  // Set by StopTask after its wait; ends the task thread's event loop.
  std::atomic<bool> finishRequested{false};
  // Worker threads not yet ended; StopTask polls it while it waits.
  std::atomic<int> runningConnections{0};
  // The total as last learnt: 0 until a reply is accepted (its local file set
  // up), -1 for a reply without length.
  std::atomic<int32_t> lastTotal{0};

  LocalFile file;

  // The object this task is attached to; guarded by LinkLock().
  Download* owner = nullptr;

  // Opaque task value passed to the callbacks.
  uint32_t Id() const;

  // Queues an event for the task thread (any thread).
  void QueueEvent(DownloadEvent event, uint32_t connection, int32_t value, int32_t secondValue);
  // Queues a log line when a log routine is set (any thread).
  void Log(uint32_t connection, int32_t level, const std::string& message);
  // Calls the event routine at once on the calling thread. *called is false
  // when there is no routine or the program's end has begun.
  int32_t CallDirect(DownloadEvent event, uint32_t connection, int32_t value, int32_t secondValue,
                     bool* called);

  void SetCreatedFile(const std::string& path);
  bool CreatedFile(std::string* path);

  // The worker thread's last act.
  void MarkWorkerDone();
  // Wakes the task thread (after finishRequested was set).
  void Wake();

  // The task thread: starts the worker, delivers queued events until the
  // worker has ended (or a stop asks it to finish), closes the file, delivers
  // TaskEnded, detaches the task from its object.
  static void Run(std::shared_ptr<DownloadTask> task);

 private:
  bool WaitWorkerDone(bool bounded, uint32_t ms);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedMessage> queue_;
  bool workerDone_ = false;
  bool hasCreatedPath_ = false;
  std::string createdPath_;
};

}  // namespace platform::download_detail
