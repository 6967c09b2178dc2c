#pragma once
// The download engine: one task per Download object, run on a task thread of
// its own with one worker thread per connection.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

struct CallbackGate;
namespace download_detail {
struct DownloadTask;  // the engine's internal task (task.h); Download only links to it
}  // namespace download_detail

// The events that the engine raises: the first argument of the event
// routine. A queued event reaches the routine on the task thread, one at a
// time, in the order raised; a direct event is a call made at once on the
// thread that raises it. So the routine may be entered from the task thread
// and a worker thread at once; the engine holds none of its locks during a
// call. The connection argument is 1 (the task's only connection), 0 for
// TaskEnded; the task argument is an opaque value of the task.
//
//   no. event              thread               value                      second value  answer
//    3  TotalSize          task, queued         the total size in bytes    0             ignored
//    4  TaskEnded          task, direct, last   see below                  0             ignored
//    5  ConnectionStarted  task, queued         0                          0             ignored
//    6  BlockBegun         task, queued         0 (the block's start)      total size    ignored
//    8  ConnectionEnded    task, queued         file position reached      0             ignored
//    9  ConnectionFailed   task, queued         file position reached      0             ignored
//   16  BytesReceived      task, queued         bytes since the last 16    0             ignored
//   18  FileExists         worker, direct       size of the existing file  total size    read
//
// No other number comes: the engine runs one connection per task and does no
// uploads. TotalSize comes at most once per task, once a reply stating a
// length has been accepted and its local file set up. ConnectionFailed also
// ends a stopped connection, and after StopTask the connection's last event
// may not come at all. TaskEnded comes once per started task, after every
// event raised before the task began to finish and after the local file was
// closed; its value is the bytes received when the task was stopped, else the
// total last learnt (-1 for a reply without a length, 0 when no reply was
// accepted). The task stays linked to its object until the routine returns.
//
// FileExists comes before the local file is created, when its path exists.
// Answer 0: the engine goes on under the next free name (name(1).ext up to
// name(99).ext; local_file.h has the rule) and fails when none is free; 2: it goes on
// under the local path as it is; any other answer fails the task. Without an
// event routine it acts as for 0; once the program's end has begun, as for 1.
enum class DownloadEvent : int32_t {
  TotalSize = 3,
  TaskEnded = 4,
  ConnectionStarted = 5,
  BlockBegun = 6,
  ConnectionEnded = 8,
  ConnectionFailed = 9,
  BytesReceived = 16,
  FileExists = 18,
};

// The event routine: event (a DownloadEvent's number), connection, value,
// second value, task; the answer is read for FileExists only.
using EventRoutine = int32_t (*)(int32_t event, uint32_t connection, int32_t value,
                                 int32_t secondValue, uint32_t task);
// Log lines, on the task thread: connection, local time text, message,
// level 0..3 (3 = error), task.
using LogRoutine = void (*)(uint32_t connection, const char* time, const char* message,
                            int32_t level, uint32_t task);

// The task-parameter record: twenty 32-bit fields in this order. Every text
// field is absent (null) or owns a block of its own; whoever stores a new text
// releases the old one. The engine copies the record in StartTask and never
// reads it again.
struct TaskParam {
  uint32_t Options;
  char* Url;
  char* LocalPath;
  char* FtpUser;
  char* FtpPassword;
  uint32_t Connections;
  uint32_t SpeedLimit;
  uint32_t ConnectTimeout;
  uint32_t SendTimeout;
  uint32_t ReceiveTimeout;
  uint32_t StopGrace;
  uint32_t ReceiveSize;
  uint32_t SendSize;
  LogRoutine LogCallback;
  EventRoutine EventCallback;
  char* FtpRemoteName;
  uint32_t FtpTransferType;
  char* FtpBinaryExtensions;
  char* Proxy;
  char* Referer;
};
static_assert(sizeof(void*) == 4, "the engine's records are laid out for 32-bit Windows");
static_assert(sizeof(TaskParam) == 80, "TaskParam is twenty 32-bit fields");
static_assert(offsetof(TaskParam, EventCallback) == 14 * 4, "field order");
static_assert(offsetof(TaskParam, Referer) == 19 * 4, "field order");

// The download object: the link to the task it runs, null when it runs none.
// Set by StartTask, cleared by the engine once the task's TaskEnded has been
// handled, or by StopTask. Atomic because the task thread clears it while the
// user-interface thread reads it.
struct Download {
  std::atomic<download_detail::DownloadTask*> Task;
};
static_assert(sizeof(Download) == 4, "Download is one 32-bit field");

// The defaults of a TaskParam record (texts not included).
constexpr uint32_t kDefaultOptions = 1;
constexpr uint32_t kDefaultConnections = 1;
constexpr uint32_t kDefaultTimeout = 20000;
constexpr uint32_t kDefaultStopGrace = 1000;
constexpr uint32_t kDefaultReceiveSize = 20480;
constexpr uint32_t kDefaultSendSize = 1024;
constexpr uint32_t kDefaultFtpTransferType = 1;
constexpr const char* kDefaultFtpUser = "anonymous";
constexpr const char* kDefaultFtpPassword = "ftpuser@q.example";  // 17 characters
constexpr const char* kDefaultFtpBinaryExtensions = ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm";

// Starts a task on `object` from a copy of `params`. False, with nothing
// started, when the object already runs a task, the URL fails its check or the
// task thread cannot start. User-interface thread.
bool StartTask(Download* object, const TaskParam* params);

// Stops the object's task, if any: tells its connections to stop, waits up to
// the task's stop grace time for them in 20 ms steps, asks the task thread to
// finish and detaches the task without waiting for that thread. Afterwards the
// object may be released. User-interface thread.
void StopTask(Download* object);

// Body bytes received so far by the object's live task; 0 without one. Never
// waits for a receive. Any thread.
int32_t GetBytesReceived(const Download* object);

// Copies into `path` the full path of the local file that the object's task
// created, and returns true; false (and nothing copied) when the task created
// none or the object holds no task. Any thread.
bool GetTaskLocalFile(const Download* object, char* path, size_t size);

// Process-wide settings: the pause before a new attempt after a connection
// failed or stalled, how many such new attempts a task makes, and the bytes
// gathered before each write into the local file.
// Every StartTask copies them as they are at that moment, and the task keeps
// its copy to its end.
struct EngineSettings {
  uint32_t retryWaitMs = 5000;
  uint32_t retryCount = 999;
  uint32_t blockSize = 20480;
};
// For tests only: the program never calls it and runs with the defaults above.
// Replaces the settings that later StartTask calls copy; running tasks keep
// theirs. Any thread.
void SetEngineSettingsForTesting(const EngineSettings& settings);

// Sets the gate that every callback passes from then on (null: none). The
// program's start-up sets the program's gate before anything else runs.
void ConnectDownloadEngine(const CallbackGate* gate);

}  // namespace platform
