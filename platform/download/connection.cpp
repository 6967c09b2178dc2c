#include "platform/download/connection.h"

#include "platform/download/http_exchange.h"

namespace platform::download_detail {

void RunConnection(std::shared_ptr<DownloadTask> task, uint32_t connection) {
  task->QueueEvent(DownloadEvent::ConnectionStarted, connection, 0, 0);
  ExchangeResult result = ExchangeResult::Failed;
  uint32_t position = 0;
  if (task->url.scheme != "http") {
    // ftp, mms, mmst and rtsp pass the address check but are not fetched.
    task->Log(connection, kLogError, "scheme not supported: " + task->url.scheme);
  } else {
    HttpExchange exchange(*task, connection);
    result = exchange.Run();
    position = exchange.Position();
  }
  task->QueueEvent(result == ExchangeResult::Completed ? DownloadEvent::ConnectionEnded
                                                       : DownloadEvent::ConnectionFailed,
                   connection, static_cast<int32_t>(position), 0);
  task->runningConnections.fetch_sub(1);
  task->MarkWorkerDone();
}

}  // namespace platform::download_detail
