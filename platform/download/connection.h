#pragma once
// A connection's worker thread: raises ConnectionStarted, runs the transfer,
// raises ConnectionEnded (completed) or ConnectionFailed (failed or stopped)
// with the file position reached, and marks itself ended. Started by the task
// thread as its first action.
#include "platform/download/task.h"

#include <cstdint>
#include <memory>

namespace platform::download_detail {

void RunConnection(std::shared_ptr<DownloadTask> task, uint32_t connection);

}  // namespace platform::download_detail
