#pragma once
// What every download test needs: a recorder behind the engine's plain
// callbacks, a temporary program directory, one Download object, and a
// TaskParam whose texts the fixture keeps alive.
#include "platform/download/download.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace download_testing {

struct RecordedEvent {
  int32_t event;
  uint32_t connection;
  int32_t value;
  int32_t secondValue;
  uint32_t task;
  DWORD thread;
};

struct RecordedLog {
  std::string time;
  int32_t level;
  std::string message;
};

// The engine's callbacks are plain functions, so the recorder is one per
// process; the fixture resets it for each test.
class Recorder {
 public:
  static Recorder& Get();
  void Reset(platform::Download* object);

  std::vector<RecordedEvent> Events() const;
  // The event numbers in order, each run of 16s shown once.
  std::vector<int32_t> Order() const;
  std::vector<RecordedLog> Logs() const;
  // How many lines came at `level` (3: an error).
  size_t LogsAtLevel(int32_t level) const;
  // How many messages hold `piece`.
  size_t LogsContaining(const std::string& piece) const;
  bool WaitFor(int32_t event, int timeoutMs) const;
  bool WaitForLog(const std::string& piece, int timeoutMs) const;
  const RecordedEvent* Find(int32_t event) const;  // the first one, or null; use after the end

  // Answer to event 18.
  int32_t answer18 = 0;
  // Runs inside the event-4 callback, after the snapshot below was taken.
  std::function<void()> onTaskEnded;

  // Taken inside the event-4 callback.
  bool hadLocalFile = false;
  std::string localFile;
  int32_t bytesAtEnd = -1;
  bool fileClosedAtEnd = false;

  int32_t OnEvent(int32_t event, uint32_t connection, int32_t value, int32_t secondValue,
                  uint32_t task);
  void OnLog(const char* time, const char* message, int32_t level);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
  std::vector<RecordedLog> logs_;
  platform::Download* object_ = nullptr;
};

int32_t RecordEvent(int32_t event, uint32_t connection, int32_t value, int32_t secondValue,
                    uint32_t task);
void RecordLog(uint32_t connection, const char* time, const char* message, int32_t level,
               uint32_t task);

// A download of `url` into `localPath` with the engine's defaults but short
// time-outs, and no routines; the texts stay the caller's.
platform::TaskParam ShortTimeoutParams(char* url, char* localPath);

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Engine defaults with short time-outs, this test's URL and local path, and
  // the recorder as event and log routine.
  platform::TaskParam& Params(const std::string& url, const std::string& localPath);
  platform::TaskParam& Params(const std::string& url) { return Params(url, ArchivePath()); }
  bool Start() { return platform::StartTask(&object_, &params_); }
  // Event 4 delivered and the task detached from the object.
  bool WaitForEnd(int timeoutMs = 10000);
  void SetProxy(const std::string& proxy);
  void SetReferer(const std::string& referer);

  std::string ArchivePath() const { return dir_.file("pakron.zip"); }
  std::string ArchiveUrl() const { return server_.BaseUrl() + "/down/pakron.zip"; }
  bool FileExists(const std::string& path) const;

  testing_support::TempDir dir_{"qvdl"};
  testing_support::ScriptedHttpServer server_;
  platform::Download object_{};
  platform::TaskParam params_{};
  Recorder& recorder_ = Recorder::Get();

 private:
  std::string url_, localPath_, proxy_, referer_;
};

// Time since construction, on the performance counter: Wine's tick count moves
// in steps of about 16 ms, so it can read a 20 ms sleep as 16 ms.
class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  int64_t ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Names a parameterised case after its `name` field.
struct CaseName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& param) const {
    return param.param.name;
  }
};

// Bytes that differ by position, so a misplaced piece shows.
using testing_support::PatternBytes;

// The engine's nine-line request; `extraLine` (with its CR LF) is the sixth
// line, a Cookie or a Range, or empty.
std::string ExpectedRequest(const std::string& target, const std::string& host,
                            const std::string& referer,
                            const std::string& extraLine = std::string());

}  // namespace download_testing
