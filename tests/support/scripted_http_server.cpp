#include "tests/support/scripted_http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <stdexcept>

namespace testing_support {
namespace {

// Checked before each read, so a recorded request can pass it by almost one 4096-byte buffer:
// 65535 bytes held plus 4096 read make 69631.
constexpr size_t kMaxRequest = 64 * 1024;
constexpr int kRequestTimeoutMs = 5000;
// The longest a worker waits for request bytes before it looks at the stop flag again.
constexpr int kSliceMs = 10;

bool WaitReadable(SOCKET socket, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &wait) > 0;
}

// True when a connect under way ends within `ms`, whether it succeeds or fails.
bool ConnectEnds(SOCKET socket, int ms) {
  fd_set done, failed;
  FD_ZERO(&done);
  FD_ZERO(&failed);
  FD_SET(socket, &done);
  FD_SET(socket, &failed);
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  return select(0, nullptr, &done, &failed, &wait) > 0;
}

SOCKET ListenOnLoopback(uint16_t port, int backlog, uint16_t* bound) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, backlog) != 0) {
    if (listener != INVALID_SOCKET) closesocket(listener);
    return INVALID_SOCKET;
  }
  int length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *bound = ntohs(address.sin_port);
  return listener;
}

}  // namespace

ScriptedReply& ScriptedReply::Send(const std::string& bytes) {
  steps_.push_back({bytes, 0});
  return *this;
}

ScriptedReply& ScriptedReply::SendPaced(const std::string& bytes, size_t piece, int pauseMs) {
  // Ten bytes in pieces of 4 become 4, pause, 4, pause, 2, with no pause after the last piece. The
  // piece size must be above zero, since it is what moves the loop on.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    steps_.push_back({bytes.substr(at, piece), 0});
    if (at + piece < bytes.size()) steps_.push_back({std::string(), pauseMs});
  }
  return *this;
}

ScriptedReply& ScriptedReply::SendUrgent(char byte) {
  steps_.push_back({std::string(1, byte), 0, true});
  return *this;
}

ScriptedReply& ScriptedReply::Pause(int ms) {
  steps_.push_back({std::string(), ms});
  return *this;
}

ScriptedReply& ScriptedReply::Reset() {
  reset_ = true;
  return *this;
}

ScriptedReply& ScriptedReply::WithoutReadingRequest() {
  readRequest_ = false;
  return *this;
}

std::string ScriptedReply::Http(const std::string& status, const std::vector<std::string>& headers,
                                const std::string& body) {
  std::string reply = "HTTP/1.1 " + status + "\r\n";
  for (const std::string& line : headers) reply += line + "\r\n";
  return reply + "\r\n" + body;
}

std::string ScriptedReply::Ok(const std::string& body) {
  return Http("200 OK", {"Content-Length: " + std::to_string(body.size())}, body);
}

ScriptedHttpServer::ScriptedHttpServer(uint16_t port) : listener_(INVALID_SOCKET) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  winsockStarted_ = true;
  fallback_.Send(ScriptedReply::Http("500 No Script", {"Content-Length: 0"}));

  SOCKET listener = ListenOnLoopback(port, SOMAXCONN, &port_);
  if (listener == INVALID_SOCKET) {
    WSACleanup();
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  listener_ = listener;
  acceptor_ = std::thread(&ScriptedHttpServer::AcceptLoop, this);
}

ScriptedHttpServer::~ScriptedHttpServer() {
  Stop();
  if (winsockStarted_) WSACleanup();
}

std::string ScriptedHttpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void ScriptedHttpServer::Enqueue(const ScriptedReply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(reply);
}

void ScriptedHttpServer::SetFallback(const ScriptedReply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = reply;
}

std::vector<std::string> ScriptedHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t ScriptedHttpServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

bool ScriptedHttpServer::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at once when enough requests are already there. A stop also wakes this wait but does
  // not satisfy the condition, so it goes on until the timeout.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_.size() >= count; });
}

void ScriptedHttpServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lets the destructor call this again after an explicit Stop.
    if (stopping_ && !acceptor_.joinable()) return;
    stopping_ = true;
  }
  // Wakes workers in a scripted pause, so the joins below need not wait for long pauses to run
  // out.
  changed_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  if (listener_ != INVALID_SOCKET) closesocket(static_cast<SOCKET>(listener_));
  listener_ = INVALID_SOCKET;
  // No new worker appears once the acceptor has ended.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

uint16_t ScriptedHttpServer::FreePort() {
  ScriptedHttpServer probe;
  return probe.port();
}

bool ScriptedHttpServer::SleepUnlessStopping(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // True when the whole pause went by, false when a stop cut it short.
  return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void ScriptedHttpServer::AcceptLoop() {
  SOCKET listener = static_cast<SOCKET>(listener_);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    // The short timeout brings the loop back to the stop flag about every 20 ms while no client
    // connects.
    if (!WaitReadable(listener, 20)) continue;
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    // A client that stops reading must not hold a sender for ever.
    DWORD sendTimeout = 5000;
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeout),
               sizeof sendTimeout);
    // The new worker locks the same mutex first, so it cannot pick a reply before it is counted
    // and stored in the list.
    std::lock_guard<std::mutex> lock(mutex_);
    ++connections_;
    workers_.emplace_back(&ScriptedHttpServer::Serve, this, static_cast<uintptr_t>(client));
  }
}

void ScriptedHttpServer::Serve(uintptr_t handle) {
  SOCKET socket = static_cast<SOCKET>(handle);
  ScriptedReply reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reply = next_ < queue_.size() ? queue_[next_++] : fallback_;
  }

  if (reply.readRequest_) {
    std::string request;
    DWORD start = GetTickCount();
    char buffer[4096];
    while (request.size() < kMaxRequest && request.find("\r\n\r\n") == std::string::npos &&
           GetTickCount() - start < static_cast<DWORD>(kRequestTimeoutMs)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) break;
      }
      if (!WaitReadable(socket, kSliceMs)) continue;
      int n = recv(socket, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    changed_.notify_all();
  }

  bool alive = true;
  for (const ScriptedReply::Step& step : reply.steps_) {
    if (!alive) break;
    const char* data = step.bytes.data();
    size_t left = step.bytes.size();
    while (left > 0) {
      int n = send(socket, data, static_cast<int>(left < 65536 ? left : 65536),
                   step.urgent ? MSG_OOB : 0);
      if (n <= 0) {
        alive = false;
        break;
      }
      data += n;
      left -= static_cast<size_t>(n);
    }
    if (alive && step.pauseMs > 0) alive = SleepUnlessStopping(step.pauseMs);
  }
  if (reply.reset_) {
    linger hard{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
  } else {
    shutdown(socket, SD_SEND);
  }
  closesocket(socket);
}

FullBacklogListener::FullBacklogListener() : listener_(INVALID_SOCKET) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  listener_ = ListenOnLoopback(0, 1, &port_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  // Connects complete at once while the backlog has room; the first one that
  // stays unanswered shows it full.
  constexpr size_t kMostConnects = 64;
  constexpr int kUnansweredMs = 500;
  bool full = false;
  while (listener_ != INVALID_SOCKET && !full && clients_.size() < kMostConnects) {
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (client == INVALID_SOCKET) break;
    clients_.push_back(client);
    u_long nonBlocking = 1;
    ioctlsocket(client, FIONBIO, &nonBlocking);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
    if (WSAGetLastError() != WSAEWOULDBLOCK) break;
    full = !ConnectEnds(client, kUnansweredMs);
  }
  if (!full) {
    Close();
    WSACleanup();
    throw std::runtime_error("cannot fill a listener's backlog on 127.0.0.1");
  }
}

FullBacklogListener::~FullBacklogListener() {
  Close();
  WSACleanup();
}

void FullBacklogListener::Close() {
  for (uintptr_t client : clients_) closesocket(static_cast<SOCKET>(client));
  clients_.clear();
  if (listener_ != INVALID_SOCKET) closesocket(static_cast<SOCKET>(listener_));
  listener_ = INVALID_SOCKET;
}

}  // namespace testing_support
