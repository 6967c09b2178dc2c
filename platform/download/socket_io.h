#pragma once
// Winsock steps of one connection, each bounded by its time-out and cut short
// by the task's stop flag, which they look at at least every 10 ms. Called on
// a connection's worker thread; Winsock must be started (StartWinsock).
#include "platform/base/handle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::download_detail {

enum class IoStatus { Ok, Failed, TimedOut, Closed, Stopped };

// WSAStartup once per process; false when Winsock cannot be had. Winsock goes
// with the process, since a detached task may still hold a socket.
bool StartWinsock();

// A host written as four dot-separated decimals 0..255 is taken as is; any
// other name is resolved and its first IPv4 address taken.
bool ResolveHost(const std::string& host, in_addr* address);

// Opens a connection within `timeoutMs`.
IoStatus ConnectWithin(const in_addr& address, uint16_t port, uint32_t timeoutMs,
                       const std::atomic<bool>& stop, UniqueSocket* out);

// Sends all of `data` within `timeoutMs` in all.
IoStatus SendAll(SOCKET socket, const char* data, size_t size, uint32_t timeoutMs,
                 const std::atomic<bool>& stop);

// One receive of up to `size` bytes: Ok with *received > 0, Closed when the
// peer ended the stream, TimedOut when no byte came for `timeoutMs`.
IoStatus ReceiveSome(SOCKET socket, char* buffer, size_t size, uint32_t timeoutMs,
                     const std::atomic<bool>& stop, size_t* received);

// Sleeps `ms` in 10 ms steps; false when the stop flag cut it short.
bool SleepUnlessStopped(uint32_t ms, const std::atomic<bool>& stop);

}  // namespace platform::download_detail
