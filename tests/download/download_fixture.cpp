#include "tests/download/download_fixture.h"

#include <chrono>

namespace download_testing {

Recorder& Recorder::Get() {
  static Recorder recorder;
  return recorder;
}

// Call this only when no task is running: an event delivered later by an old task would land in
// the new record and satisfy its waits.
void Recorder::Reset(platform::Download* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
  logs_.clear();
  object_ = object;
  answer18 = 0;
  onTaskEnded = nullptr;
  hadLocalFile = false;
  localFile.clear();
  bytesAtEnd = -1;
  fileClosedAtEnd = false;
}

std::vector<RecordedEvent> Recorder::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<int32_t> Recorder::Order() const {
  std::vector<int32_t> order;
  for (const RecordedEvent& e : Events()) {
    // The number of 16s depends on how the data arrives, so a run counts once: 5, 6, 3, 16, 16, 8,
    // 4 becomes 5, 6, 3, 16, 8, 4. A 16 that follows another event starts a new entry.
    if (e.event == 16 && !order.empty() && order.back() == 16) continue;
    order.push_back(e.event);
  }
  return order;
}

std::vector<RecordedLog> Recorder::Logs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logs_;
}

size_t Recorder::LogsAtLevel(int32_t level) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t count = 0;
  for (const RecordedLog& log : logs_) count += log.level == level;
  return count;
}

size_t Recorder::LogsContaining(const std::string& piece) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t count = 0;
  for (const RecordedLog& log : logs_) count += log.message.find(piece) != std::string::npos;
  return count;
}

bool Recorder::WaitFor(int32_t event, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate searches the whole record, so an event that came before the call returns true at
  // once. False means the time ran out.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const RecordedEvent& e : events_)
      if (e.event == event) return true;
    return false;
  });
}

bool Recorder::WaitForLog(const std::string& piece, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const RecordedLog& log : logs_)
      if (log.message.find(piece) != std::string::npos) return true;
    return false;
  });
}

const RecordedEvent* Recorder::Find(int32_t event) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The result points into events_, and a later push_back or Reset can leave it dangling.
  for (const RecordedEvent& e : events_)
    if (e.event == event) return &e;
  return nullptr;
}

int32_t Recorder::OnEvent(int32_t event, uint32_t connection, int32_t value, int32_t secondValue,
                          uint32_t task) {
  std::function<void()> atEnd;
  int32_t answer = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (event == 4 && object_ != nullptr) {
      char path[MAX_PATH];
      hadLocalFile = platform::GetTaskLocalFile(object_, path, sizeof path);
      if (hadLocalFile) {
        localFile = path;
        // Closed by the engine: nobody else may hold it open now.
        HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Share mode 0 refuses the open while another handle has read or write access, and
        // OPEN_EXISTING refuses a missing file, so true means present and closed.
        fileClosedAtEnd = file != INVALID_HANDLE_VALUE;
        if (fileClosedAtEnd) CloseHandle(file);
      }
      bytesAtEnd = platform::GetBytesReceived(object_);
      // The hook is copied here and called after the lock is released. mutex_ is not recursive, so
      // a hook that called Events or WaitFor under the lock would deadlock.
      atEnd = onTaskEnded;
    }
    if (event == 18) answer = answer18;
  }
  if (atEnd) atEnd();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Appended last, so WaitFor(4) cannot return before the snapshot and the hook are done. The
    // thread id is that of the calling engine thread.
    events_.push_back({event, connection, value, secondValue, task, GetCurrentThreadId()});
  }
  changed_.notify_all();
  return answer;
}

void Recorder::OnLog(const char* time, const char* message, int32_t level) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    logs_.push_back({time, level, message});
  }
  changed_.notify_all();
}

int32_t RecordEvent(int32_t event, uint32_t connection, int32_t value, int32_t secondValue,
                    uint32_t task) {
  return Recorder::Get().OnEvent(event, connection, value, secondValue, task);
}

void RecordLog(uint32_t, const char* time, const char* message, int32_t level, uint32_t) {
  Recorder::Get().OnLog(time, message, level);
}

void DownloadTest::SetUp() {
  platform::EngineSettings fast;
  fast.retryWaitMs = 50;
  fast.retryCount = 3;
  platform::SetEngineSettingsForTesting(fast);
  platform::ConnectDownloadEngine(nullptr);
  recorder_.Reset(&object_);
}

void DownloadTest::TearDown() {
  // Read before StopTask, which may detach the task. Without a task no event 4 is due, and the
  // wait would cost its full 3 seconds.
  bool hadTask = object_.Task.load() != nullptr;
  platform::StopTask(&object_);
  // The task thread still delivers its event 4 into the recorder.
  if (hadTask) recorder_.WaitFor(4, 3000);
  platform::ConnectDownloadEngine(nullptr);
  server_.Stop();
}

platform::TaskParam ShortTimeoutParams(char* url, char* localPath) {
  platform::TaskParam params{};
  params.Options = 0x1000;
  params.Url = url;
  params.LocalPath = localPath;
  params.Connections = 1;
  params.ConnectTimeout = 2000;
  params.SendTimeout = 2000;
  params.ReceiveTimeout = 2000;
  params.StopGrace = 1000;
  params.ReceiveSize = 10240;
  params.SendSize = platform::kDefaultSendSize;
  params.FtpTransferType = platform::kDefaultFtpTransferType;
  return params;
}

platform::TaskParam& DownloadTest::Params(const std::string& url, const std::string& localPath) {
  url_ = url;
  localPath_ = localPath;
  params_ = ShortTimeoutParams(&url_[0], &localPath_[0]);
  params_.EventCallback = RecordEvent;
  params_.LogCallback = RecordLog;
  return params_;
}

void DownloadTest::SetProxy(const std::string& proxy) {
  proxy_ = proxy;
  params_.Proxy = &proxy_[0];
}

void DownloadTest::SetReferer(const std::string& referer) {
  referer_ = referer;
  params_.Referer = &referer_[0];
}

bool DownloadTest::WaitForEnd(int timeoutMs) {
  if (!recorder_.WaitFor(4, timeoutMs)) return false;
  // Event 4 is recorded while the task is still attached, so this polls for up to 200 x 10 ms
  // more. Tests that start again on the same object need it detached.
  for (int i = 0; i < 200 && object_.Task.load() != nullptr; ++i) Sleep(10);
  return object_.Task.load() == nullptr;
}

bool DownloadTest::FileExists(const std::string& path) const {
  return testing_support::Exists(path);
}

std::string ExpectedRequest(const std::string& target, const std::string& host,
                            const std::string& referer, const std::string& extraLine) {
  return "GET " + target + " HTTP/1.1\r\n" + "Host: " + host + "\r\n" + "Accept: */*\r\n" +
         "Referer: " + referer + "\r\n" +
         "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n" + extraLine +
         "Pragma: no-cache\r\n" + "Cache-Control: no-cache\r\n" + "Connection: close\r\n" + "\r\n";
}

}  // namespace download_testing
