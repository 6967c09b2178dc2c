#include "platform/download/http_exchange.h"

#include "platform/download/local_file.h"
#include "platform/download/socket_io.h"

#include <algorithm>

namespace platform::download_detail {
namespace {

const char* Describe(IoStatus status) {
  switch (status) {
    case IoStatus::Ok:
      return "ok";
    case IoStatus::Failed:
      return "failed";
    case IoStatus::TimedOut:
      return "timed out";
    case IoStatus::Closed:
      return "closed by the server";
    case IoStatus::Stopped:
      return "stopped";
  }
  return "?";
}

// The last segment of a URL's path, without query or fragment.
std::string LastSegment(const std::string& path) {
  // The query goes first, so that a slash inside it does not count: "/a/b.zip?x=1/2" gives
  // "b.zip".
  std::string clean = path.substr(0, path.find_first_of("?#"));
  size_t slash = clean.rfind('/');
  return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

}  // namespace

HttpExchange::HttpExchange(DownloadTask& task, uint32_t connection)
    : task_(task), connection_(connection), current_(task.url) {
  referer_ = task.config.hasReferer ? task.config.referer : UrlDirectory(task.config.url);
  // At least one byte, since StoreBytes would never advance with an empty buffer.
  uint32_t block = std::max<uint32_t>(task.settings.blockSize, 1);
  buffer_.resize(block);
  attemptsLeft_ = task.settings.retryCount;
}

void HttpExchange::LogError(const std::string& text) { task_.Log(connection_, kLogError, text); }
void HttpExchange::LogInfo(const std::string& text) { task_.Log(connection_, kLogInfo, text); }

ExchangeResult HttpExchange::Run() {
  const std::string& path = task_.config.localPath;
  bool directory = !path.empty() && path.back() == '\\';
  if (path.size() > kMaxLocalPath || (directory && path.size() >= kMaxLocalPath)) {
    LogError("local path does not fit 260 bytes");
    return ExchangeResult::Failed;
  }
  for (;;) {
    if (task_.stopping.load()) break;
    Step step = Attempt();
    if (step == Step::Redirect) continue;
    // The bytes gathered before the attempt ended go into the file first.
    if (!Flush() && step != Step::Stopped) step = WriteFailed();
    if (step == Step::Complete) {
      LogInfo("download complete");
      return ExchangeResult::Completed;
    }
    if (step == Step::Failed) return ExchangeResult::Failed;
    if (step == Step::Stopped || task_.stopping.load()) break;
    // A connection-level failure: wait, then try again on a new connection.
    if (attemptsLeft_ == 0) {
      LogError("no attempt left");
      return ExchangeResult::Failed;
    }
    --attemptsLeft_;
    if (!SleepUnlessStopped(task_.settings.retryWaitMs, task_.stopping)) break;
  }
  Flush();
  return ExchangeResult::Stopped;
}

HttpExchange::Step HttpExchange::Attempt() {
  const bool viaProxy = !task_.config.proxy.empty();
  std::string hostName = current_.hostName;
  uint16_t port = current_.port;
  if (viaProxy && !SplitHostPort(task_.config.proxy, 80, &hostName, &port)) {
    LogError("bad proxy: " + task_.config.proxy);
    return Step::Failed;
  }
  in_addr address;
  if (!ResolveHost(hostName, &address)) {
    LogError("cannot resolve " + hostName);
    return Step::Retry;
  }
  UniqueSocket socket;
  IoStatus status =
      ConnectWithin(address, port, task_.config.connectTimeout, task_.stopping, &socket);
  if (status != IoStatus::Ok) {
    LogError(std::string("connect ") + Describe(status));
    return Step::Retry;
  }

  RequestSpec fields;
  fields.target = viaProxy ? ComposeHttpUrl(current_) : current_.path;
  fields.host = current_.host;
  fields.referer = referer_;
  if (accepted_)
    fields.rangeFrom = position_;
  else
    fields.cookie = cookie_;
  const std::string request = BuildRequest(fields);
  status = SendAll(socket.get(), request.data(), request.size(), task_.config.sendTimeout,
                   task_.stopping);
  if (status != IoStatus::Ok) {
    LogError(std::string("request ") + Describe(status));
    return Step::Retry;
  }

  std::string header, extra;
  Step step = ReceiveHeader(socket.get(), &header, &extra);
  if (step != Step::HeaderReceived) return step;
  const ReplyHeader reply = ParseReplyHeader(header);
  LogInfo("reply " + std::to_string(reply.status));

  if (!accepted_) {
    step = AcceptFirstReply(reply);
    if (step != Step::ReplyAccepted) return step;
    // The body bytes that came with the header are counted before TotalSize,
    // and TotalSize is raised before their BytesReceived.
    size_t first = std::min<size_t>(extra.size(), Remaining());
    task_.bytesReceived.fetch_add(static_cast<int32_t>(first));
    task_.QueueEvent(DownloadEvent::TotalSize, connection_, static_cast<int32_t>(total_), 0);
    if (!StoreBytes(extra.data(), first)) return WriteFailed();
  } else {
    // A resumed request: a 206, or a 200 that is not the whole file again.
    bool whole =
        reply.status == 200 && reply.hasLength && static_cast<uint32_t>(reply.length) == total_;
    if (reply.status != 206 && (reply.status != 200 || whole)) {
      LogError("resumed request refused");
      return Step::Failed;
    }
    size_t first = std::min<size_t>(extra.size(), Remaining());
    task_.bytesReceived.fetch_add(static_cast<int32_t>(first));
    if (!StoreBytes(extra.data(), first)) return WriteFailed();
  }
  if (Remaining() == 0) return Step::Complete;
  return ReceiveBody(socket.get());
}

HttpExchange::Step HttpExchange::ReceiveHeader(SOCKET socket, std::string* header,
                                               std::string* extra) {
  char data[kMaxReplyHeader];
  size_t size = 0;
  for (;;) {
    size_t got = 0;
    IoStatus status = ReceiveSome(socket, data + size, sizeof data - size,
                                  task_.config.receiveTimeout, task_.stopping, &got);
    if (status != IoStatus::Ok) {
      LogError(std::string("reply header ") + Describe(status));
      return status == IoStatus::Stopped ? Step::Stopped : Step::Retry;
    }
    // Look for the end from a little before the new bytes, in case the
    // "\r\n\r\n" straddles two receives.
    size_t from = size >= 3 ? size - 3 : 0;
    size += got;
    size_t end = FindHeaderEnd(data + from, size - from);
    if (end != 0) {
      end += from;
      header->assign(data, end);
      extra->assign(data + end, size - end);
      return Step::HeaderReceived;
    }
    if (size == sizeof data) {
      LogError("reply header over 4096 bytes");
      return Step::Failed;
    }
  }
}

HttpExchange::Step HttpExchange::AcceptFirstReply(const ReplyHeader& reply) {
  switch (reply.status) {
    case 200:
      if (!reply.hasLength) {
        task_.lastTotal.store(-1);
        LogError("reply without a length");
        return Step::Failed;
      }
      redirectsInARow_ = 0;
      return SetUpLocalFile(reply, static_cast<uint32_t>(reply.length));
    case 206:
      task_.lastTotal.store(-1);
      LogError("partial reply to a whole request");
      return Step::Failed;
    case 301:
    case 302:
      return FollowRedirect(reply);
    default:
      LogError("refused with " + std::to_string(reply.status));
      return Step::Failed;
  }
}

HttpExchange::Step HttpExchange::FollowRedirect(const ReplyHeader& reply) {
  if (++redirectsInARow_ > kMaxRedirectsInARow) {
    LogError("too many redirects");
    return Step::Failed;
  }
  if (!reply.hasLocation || HasControlByte(reply.location)) {
    LogError("redirect without a usable location");
    return Step::Failed;
  }
  if (reply.hasCookie) {
    if (reply.cookie.size() > kMaxCookieValue) {
      LogError("cookie too long");
      return Step::Failed;
    }
    // The reply's cookie replaces the one before it even when it cannot be
    // sent back.
    const bool sendable = !HasControlByte(reply.cookie);
    cookie_ = sendable ? reply.cookie : std::string();
    if (!sendable) LogInfo("cookie with a control byte not sent");
  }
  const std::string& location = reply.location;
  if (StartsWithNoCase(location, "http://")) {
    std::string absolute = location;
    if (absolute.find('/', 7) == std::string::npos) absolute += '/';
    ParsedUrl next;
    if (!ParseUrl(absolute, &next)) {
      LogError("bad location: " + location);
      return Step::Failed;
    }
    current_ = next;
  } else if (location.find("://") != std::string::npos &&
             location.find("://") < location.find_first_of("/?#")) {
    // ftp and any other scheme that this engine does not fetch over HTTP.
    LogError("redirect to another scheme: " + location);
    return Step::Failed;
  } else if (!location.empty() && location[0] == '/') {
    current_.path = location;  // a path on the same host
  } else {
    current_.path = current_.path.substr(0, current_.path.rfind('/') + 1) + location;
  }
  referer_ = UrlDirectory(ComposeHttpUrl(current_));
  LogInfo("redirected to " + ComposeHttpUrl(current_));
  return Step::Redirect;
}

HttpExchange::Step HttpExchange::SetUpLocalFile(const ReplyHeader& reply, uint32_t total) {
  std::string path = task_.config.localPath;
  if (!path.empty() && path.back() == '\\') {
    // A directory: the name the server offers, else the URL's last segment.
    std::string name = SanitizeFileName(reply.fileName);
    if (name.empty()) name = SanitizeFileName(LastSegment(task_.url.path));
    if (name.empty()) {
      LogError("no file name for the local directory");
      return Step::Failed;
    }
    path += name;
  }
  if (path.size() > kMaxLocalPath) {
    LogError("local path does not fit 260 bytes");
    return Step::Failed;
  }
  int64_t existing = 0;
  if (PathExists(path, &existing)) {
    bool called = false;
    int32_t answer =
        task_.CallDirect(DownloadEvent::FileExists, connection_, static_cast<int32_t>(existing),
                         static_cast<int32_t>(total), &called);
    if (!called) answer = task_.config.eventCallback == nullptr ? 0 : 1;
    if (task_.stopping.load()) return Step::Stopped;
    if (answer == 0) {
      std::string freeName;
      if (!NextFreeName(path, &freeName)) {
        LogError("no free name beside " + path);
        return Step::Failed;
      }
      path = freeName;
    } else if (answer != 2) {
      LogError("abandoned: the local file exists");
      return Step::Failed;
    }
  }
  if (!task_.file.Create(path, total)) {
    LogError("cannot create " + path);
    return Step::Failed;
  }
  task_.SetCreatedFile(path);
  // The reply counts as accepted only now: a file that could not be set up
  // leaves TaskEnded at 0.
  task_.lastTotal.store(static_cast<int32_t>(total));
  accepted_ = true;
  total_ = total;
  task_.QueueEvent(DownloadEvent::BlockBegun, connection_, 0, static_cast<int32_t>(total));
  return Step::ReplyAccepted;
}

bool HttpExchange::StoreBytes(const char* data, size_t size) {
  while (size > 0) {
    size_t piece = std::min(size, buffer_.size() - fill_);
    std::copy(data, data + piece, buffer_.data() + fill_);
    fill_ += piece;
    unreported_ += static_cast<int32_t>(piece);
    data += piece;
    size -= piece;
    if ((fill_ == buffer_.size() || Remaining() == 0) && !Flush()) return false;
  }
  return true;
}

bool HttpExchange::Flush() {
  if (fill_ == 0) return true;
  bool written = task_.file.Write(position_, buffer_.data(), fill_);
  // The position counts only bytes that are in the file; a failed write drops
  // what was gathered.
  if (written) position_ += static_cast<uint32_t>(fill_);
  fill_ = 0;
  task_.QueueEvent(DownloadEvent::BytesReceived, connection_, unreported_, 0);
  unreported_ = 0;
  return written;
}

HttpExchange::Step HttpExchange::WriteFailed() {
  LogError("cannot write the local file");
  return task_.stopping.load() ? Step::Stopped : Step::Failed;
}

HttpExchange::Step HttpExchange::ReceiveBody(SOCKET socket) {
  const uint32_t limit = task_.config.speedLimit;
  uint32_t perCall = limit != 0 ? limit : task_.config.receiveSize;
  if (perCall == 0) perCall = static_cast<uint32_t>(buffer_.size());
  while (Remaining() > 0) {
    size_t want = std::min<size_t>({perCall, buffer_.size() - fill_, Remaining()});
    DWORD started = GetTickCount();
    size_t got = 0;
    IoStatus status = ReceiveSome(socket, buffer_.data() + fill_, want, task_.config.receiveTimeout,
                                  task_.stopping, &got);
    if (status != IoStatus::Ok) {
      LogError(std::string("body ") + Describe(status));
      return status == IoStatus::Stopped ? Step::Stopped : Step::Retry;
    }
    task_.bytesReceived.fetch_add(static_cast<int32_t>(got));
    fill_ += got;
    unreported_ += static_cast<int32_t>(got);
    if ((fill_ == buffer_.size() || Remaining() == 0) && !Flush()) return WriteFailed();
    if (limit != 0) {
      DWORD took = GetTickCount() - started;
      if (took < 1000 && !SleepUnlessStopped(1000 - took, task_.stopping)) return Step::Stopped;
    }
  }
  return Step::Complete;
}

}  // namespace platform::download_detail
