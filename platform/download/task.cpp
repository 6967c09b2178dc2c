#include "platform/download/task.h"

#include "platform/download/connection.h"
#include "platform/download/engine_state.h"

#include <cstdio>
#include <thread>

namespace platform::download_detail {
namespace {

std::string CopyWithoutLineBreaks(const char* text) {
  std::string copy;
  if (text == nullptr) return copy;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '\r' && *p != '\n') copy += *p;
  }
  return copy;
}

// How long the task thread still waits, after a stop's own grace time, for a
// worker caught in name resolution or in a callback before abandoning it.
constexpr uint32_t kAbandonAfterMs = 1000;

}  // namespace

TaskConfig CopyTaskParam(const TaskParam& params) {
  TaskConfig config;
  config.options = params.Options;
  config.url = CopyWithoutLineBreaks(params.Url);
  config.localPath = CopyWithoutLineBreaks(params.LocalPath);
  config.ftpUser = CopyWithoutLineBreaks(params.FtpUser);
  config.ftpPassword = CopyWithoutLineBreaks(params.FtpPassword);
  config.connections = params.Connections;
  config.speedLimit = params.SpeedLimit;
  config.connectTimeout = params.ConnectTimeout;
  config.sendTimeout = params.SendTimeout;
  config.receiveTimeout = params.ReceiveTimeout;
  config.stopGrace = params.StopGrace;
  config.receiveSize = params.ReceiveSize;
  config.sendSize = params.SendSize;
  config.logCallback = params.LogCallback;
  config.eventCallback = params.EventCallback;
  config.ftpRemoteName = CopyWithoutLineBreaks(params.FtpRemoteName);
  config.ftpTransferType = params.FtpTransferType;
  config.ftpBinaryExtensions = CopyWithoutLineBreaks(params.FtpBinaryExtensions);
  config.proxy = CopyWithoutLineBreaks(params.Proxy);
  config.referer = CopyWithoutLineBreaks(params.Referer);
  config.hasReferer = params.Referer != nullptr && !config.referer.empty();
  return config;
}

std::string LogTimeText(const SYSTEMTIME& time) {
  char text[96];
  int n = std::snprintf(text, sizeof text, "%d年%d月%d日", time.wYear, time.wMonth, time.wDay);
  const int parts[3] = {time.wHour, time.wMinute, time.wSecond};
  const char* const units[3] = {"时", "分", "秒"};
  int last = 2;
  while (last >= 0 && parts[last] == 0) --last;
  for (int i = 0; i <= last && n > 0 && static_cast<size_t>(n) < sizeof text; ++i)
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%d%s", parts[i], units[i]);
  return text;
}

DownloadTask::DownloadTask(TaskConfig taskConfig, const ParsedUrl& taskUrl,
                           const EngineSettings& engineSettings)
    : config(std::move(taskConfig)), url(taskUrl), settings(engineSettings) {}

uint32_t DownloadTask::Id() const {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
}

void DownloadTask::QueueEvent(DownloadEvent event, uint32_t connection, int32_t value,
                              int32_t secondValue) {
  QueuedMessage message;
  message.event = event;
  message.connection = connection;
  message.value = value;
  message.secondValue = secondValue;
  // The task thread is not woken for each event: its loop looks again every
  // 100 ms, which spares a thread switch per received block.
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(message));
}

void DownloadTask::Log(uint32_t connection, int32_t level, const std::string& text) {
  if (config.logCallback == nullptr) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  QueuedMessage message;
  message.isLog = true;
  message.connection = connection;
  message.value = level;
  message.text = text;
  message.time = LogTimeText(now);
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(message));
}

int32_t DownloadTask::CallDirect(DownloadEvent event, uint32_t connection, int32_t value,
                                 int32_t secondValue, bool* called) {
  *called = false;
  if (config.eventCallback == nullptr) return 0;
  CallbackPass permit(ConnectedGate());
  if (!permit) return 0;
  *called = true;
  return config.eventCallback(static_cast<int32_t>(event), connection, value, secondValue, Id());
}

void DownloadTask::SetCreatedFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  createdPath_ = path;
  hasCreatedPath_ = true;
}

bool DownloadTask::CreatedFile(std::string* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hasCreatedPath_) return false;
  *path = createdPath_;
  return true;
}

void DownloadTask::MarkWorkerDone() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workerDone_ = true;
  }
  wake_.notify_one();
}

void DownloadTask::Wake() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  wake_.notify_one();
}

bool DownloadTask::WaitWorkerDone(bool bounded, uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!bounded) {
    wake_.wait(lock, [this] { return workerDone_; });
    return true;
  }
  return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return workerDone_; });
}

void DownloadTask::Run(std::shared_ptr<DownloadTask> task) {
  // The worker is counted before it exists, so that a StopTask racing with
  // the start still waits for it.
  task->runningConnections.fetch_add(1);
  std::thread worker;
  try {
    worker = std::thread(RunConnection, task, 1u);
  } catch (...) {
    task->runningConnections.fetch_sub(1);
    task->Log(0, kLogError, "cannot start the connection's thread");
    task->MarkWorkerDone();
  }

  // The event loop: one message at a time, oldest first. When none waits it
  // sleeps 100 ms, woken early only by the worker's end or a finish request.
  for (;;) {
    QueuedMessage message;
    {
      std::unique_lock<std::mutex> lock(task->mutex_);
      if (task->queue_.empty()) {
        if (task->workerDone_ || task->finishRequested.load()) break;
        task->wake_.wait_for(lock, std::chrono::milliseconds(100));
        continue;
      }
      message = std::move(task->queue_.front());
      task->queue_.pop_front();
    }
    CallbackPass permit(ConnectedGate());
    if (!permit) continue;
    if (message.isLog) {
      task->config.logCallback(message.connection, message.time.c_str(), message.text.c_str(),
                               message.value, task->Id());
    } else if (task->config.eventCallback != nullptr) {
      task->config.eventCallback(static_cast<int32_t>(message.event), message.connection,
                                 message.value, message.secondValue, task->Id());
    }
  }

  // Finishing. A stopped worker polls its stop flag every 10 ms; one that
  // does not end in time is caught in name resolution or a callback, and is
  // left to end on its own (it holds its own reference to the task and finds
  // the file closed).
  if (worker.joinable()) {
    if (task->WaitWorkerDone(task->finishRequested.load(), kAbandonAfterMs))
      worker.join();
    else
      worker.detach();
  }
  task->file.Close();

  int32_t value = task->stopping.load() ? task->bytesReceived.load() : task->lastTotal.load();
  if (task->config.eventCallback != nullptr) {
    CallbackPass permit(ConnectedGate());
    const auto ended = static_cast<int32_t>(DownloadEvent::TaskEnded);
    if (permit) task->config.eventCallback(ended, 0, value, 0, task->Id());
  }

  {
    std::lock_guard<std::mutex> lock(LinkLock());
    if (task->owner != nullptr) {
      task->owner->Task.store(nullptr);
      task->owner = nullptr;
    }
  }
}

}  // namespace platform::download_detail
