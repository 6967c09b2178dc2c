#pragma once
// One connection's HTTP download: connect, request, reply header, redirects,
// the local file, the body, and new attempts after connection-level failures
// (a Range request once a reply has been accepted). Runs on the worker
// thread; reports through the task's events and log, counts into the task's
// byte count, writes through the task's local file.
#include "platform/download/http_message.h"
#include "platform/download/task.h"
#include "platform/download/url.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::download_detail {

enum class ExchangeResult { Completed, Failed, Stopped };

// Redirects followed in a row; the one after them fails the download.
constexpr int kMaxRedirectsInARow = 10;

class HttpExchange {
 public:
  HttpExchange(DownloadTask& task, uint32_t connection);
  ExchangeResult Run();
  // The position of the first byte not yet in the file.
  uint32_t Position() const { return position_; }

 private:
  // How a step ended. Each step has its own success: ReceiveHeader ends with
  // HeaderReceived, AcceptFirstReply and SetUpLocalFile with ReplyAccepted,
  // Attempt and ReceiveBody with Complete (every byte of the file received).
  // The others end the attempt: Failed fails the download, Retry tries again
  // on a new connection after the retry pause, Redirect at once, and Stopped
  // means the task is being stopped.
  enum class Step { HeaderReceived, ReplyAccepted, Complete, Failed, Retry, Redirect, Stopped };

  Step Attempt();
  Step ReceiveHeader(SOCKET socket, std::string* header, std::string* extra);
  Step AcceptFirstReply(const ReplyHeader& reply);
  Step FollowRedirect(const ReplyHeader& reply);
  Step SetUpLocalFile(const ReplyHeader& reply, uint32_t total);
  Step ReceiveBody(SOCKET socket);
  // Gathers bytes already counted, flushing whenever the buffer is full or
  // the file complete; false when a flush failed.
  bool StoreBytes(const char* data, size_t size);
  // Writes the gathered bytes at the position; false when the write failed.
  bool Flush();
  // A write into the local file failed: the attempt fails (the file is closed
  // and takes no byte again), or is stopped when the task is being stopped.
  Step WriteFailed();
  uint32_t Remaining() const { return total_ - position_ - static_cast<uint32_t>(fill_); }
  void LogError(const std::string& text);
  void LogInfo(const std::string& text);

  DownloadTask& task_;
  const uint32_t connection_;
  ParsedUrl current_;
  std::string referer_;
  std::string cookie_;
  bool accepted_ = false;
  uint32_t total_ = 0;
  uint32_t position_ = 0;     // bytes [0, position_) are in the file
  std::vector<char> buffer_;  // holds bytes [position_, position_ + fill_)
  size_t fill_ = 0;
  int32_t unreported_ = 0;  // received since the last BytesReceived
  int redirectsInARow_ = 0;
  uint32_t attemptsLeft_ = 0;
};

}  // namespace platform::download_detail
