#include "platform/download/socket_io.h"

#include <algorithm>
#include <mutex>

namespace platform::download_detail {
namespace {

// The longest single wait, and so roughly how late a raised stop flag is noticed.
constexpr uint32_t kStepMs = 10;

std::mutex g_winsockMutex;
bool g_winsockStarted = false;

bool ParseDottedQuad(const std::string& host, in_addr* address) {
  uint32_t parts[4];
  size_t count = 0, i = 0;
  while (count < 4) {
    size_t start = i;
    uint32_t value = 0;
    // At most three digits are read per part, so value cannot overflow. A fourth digit fails the
    // test for "." or for the end of the text, and the host then goes to name resolution.
    while (i < host.size() && host[i] >= '0' && host[i] <= '9' && i - start < 3)
      value = value * 10 + static_cast<uint32_t>(host[i++] - '0');
    if (i == start || value > 255) return false;
    parts[count++] = value;
    if (count < 4) {
      if (i >= host.size() || host[i] != '.') return false;
      ++i;
    }
  }
  if (i != host.size()) return false;
  address->s_addr = htonl((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
  return true;
}

enum class Wait { Connect, Send, Receive };

// Waits until the socket is ready for `what`, in 10 ms slices. Only a connect
// watches the exception set, where Winsock reports its failure; on a
// connected socket that set also signals urgent data, which is no failure.
IoStatus WaitReady(SOCKET socket, Wait what, uint32_t timeoutMs, const std::atomic<bool>& stop) {
  DWORD start = GetTickCount();
  for (;;) {
    if (stop.load()) return IoStatus::Stopped;
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return IoStatus::TimedOut;
    DWORD slice = std::min<DWORD>(kStepMs, timeoutMs - elapsed);
    timeval wait{0, static_cast<long>(slice * 1000)};
    const bool connecting = what == Wait::Connect;
    int n = select(0, what == Wait::Receive ? &ready : nullptr,
                   what == Wait::Receive ? nullptr : &ready, connecting ? &failed : nullptr, &wait);
    if (n == SOCKET_ERROR) return IoStatus::Failed;
    if (connecting && FD_ISSET(socket, &failed)) return IoStatus::Failed;
    if (n > 0) return IoStatus::Ok;
  }
}

}  // namespace

bool StartWinsock() {
  std::lock_guard<std::mutex> lock(g_winsockMutex);
  if (g_winsockStarted) return true;
  WSADATA data;
  // A failed start leaves the flag false, so the next call tries again.
  g_winsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  return g_winsockStarted;
}

bool ResolveHost(const std::string& host, in_addr* address) {
  // A numeric address skips getaddrinfo, which blocks and knows neither the stop flag nor a
  // time-out.
  if (ParseDottedQuad(host, address)) return true;
  addrinfo hints{};
  // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return false;
  *address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

IoStatus ConnectWithin(const in_addr& address, uint16_t port, uint32_t timeoutMs,
                       const std::atomic<bool>& stop, UniqueSocket* out) {
  UniqueSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!socket) return IoStatus::Failed;
  u_long nonBlocking = 1;
  if (ioctlsocket(socket.get(), FIONBIO, &nonBlocking) != 0) return IoStatus::Failed;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr = address;
  if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return IoStatus::Failed;
    IoStatus status = WaitReady(socket.get(), Wait::Connect, timeoutMs, stop);
    if (status != IoStatus::Ok) return status;
    int error = 0;
    int length = sizeof error;
    if (getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
            0 ||
        error != 0)
      return IoStatus::Failed;
  }
  *out = std::move(socket);
  return IoStatus::Ok;
}

IoStatus SendAll(SOCKET socket, const char* data, size_t size, uint32_t timeoutMs,
                 const std::atomic<bool>& stop) {
  DWORD start = GetTickCount();
  while (size > 0) {
    int sent = send(socket, data, static_cast<int>(std::min<size_t>(size, 65536)), 0);
    if (sent > 0) {
      data += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return IoStatus::Failed;
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return IoStatus::TimedOut;
    IoStatus status = WaitReady(socket, Wait::Send, timeoutMs - elapsed, stop);
    if (status != IoStatus::Ok) return status;
  }
  return IoStatus::Ok;
}

IoStatus ReceiveSome(SOCKET socket, char* buffer, size_t size, uint32_t timeoutMs,
                     const std::atomic<bool>& stop, size_t* received) {
  DWORD start = GetTickCount();
  for (;;) {
    if (stop.load()) return IoStatus::Stopped;
    int n = recv(socket, buffer, static_cast<int>(size), 0);
    if (n > 0) {
      *received = static_cast<size_t>(n);
      return IoStatus::Ok;
    }
    if (n == 0) return IoStatus::Closed;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return IoStatus::Failed;
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return IoStatus::TimedOut;
    IoStatus status = WaitReady(socket, Wait::Receive, timeoutMs - elapsed, stop);
    if (status != IoStatus::Ok) return status;
  }
}

bool SleepUnlessStopped(uint32_t ms, const std::atomic<bool>& stop) {
  DWORD start = GetTickCount();
  for (;;) {
    // The flag is tested before the time, so a stop wins even when the sleep is already over or ms
    // is 0.
    if (stop.load()) return false;
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) return true;
    Sleep(std::min<DWORD>(kStepMs, ms - elapsed));
  }
}

}  // namespace platform::download_detail
