// download_benchmark engine|bare URL FILE
// Fetches URL into FILE once, either through the download engine (one
// connection, 10240-byte receives, as the updater sets it up) or through a
// bare Winsock loop that receives the same sizes straight into a mapping of
// the file. Prints one line of key=value figures: seconds, bytes, MB/s and
// the process's peak working set and peak commit (pagefile usage).
#include "platform/download/download.h"
#include "platform/base/handle.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kReceiveSize = 10240;

// Set by RunEngine before the task starts and signalled by OnEvent on the engine's task thread.
HANDLE g_ended = nullptr;
volatile LONG g_endValue = 0;

int32_t OnEvent(int32_t event, uint32_t, int32_t value, int32_t, uint32_t) {
  if (event == 4) {
    // The value is stored before the event is signalled, so RunEngine reads the final figure once
    // it wakes.
    InterlockedExchange(&g_endValue, value);
    SetEvent(g_ended);
  }
  return 0;
}

// Ticks divided by ticks per second: 25,000,000 ticks at 10 MHz read as 2.5. Only the difference
// between two calls has a meaning.
double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int64_t RunEngine(const std::string& url, const std::string& file) {
  // Created before StartTask, because the callback can arrive as soon as the task thread runs.
  g_ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  platform::Download object{};
  platform::TaskParam params{};
  // The record takes non-const char pointers, hence the writable copies. StartTask copies the
  // record, so they only have to last until it returns.
  std::string urlText = url, pathText = file;
  params.Options = 0x1000;
  params.Url = &urlText[0];
  params.LocalPath = &pathText[0];
  params.Connections = 1;
  params.ConnectTimeout = 5000;
  params.SendTimeout = 5000;
  params.ReceiveTimeout = 10000;
  params.StopGrace = 1000;
  params.ReceiveSize = kReceiveSize;
  params.SendSize = platform::kDefaultSendSize;
  params.EventCallback = OnEvent;
  if (!platform::StartTask(&object, &params)) return -1;
  WaitForSingleObject(g_ended, INFINITE);
  // Event 4 arrives while the object is still linked; the engine clears the link only after the
  // callback has returned. The object is a local, so these short sleeps give the engine time to
  // let go of it. They count in the measured time.
  for (int i = 0; i < 500 && object.Task.load() != nullptr; ++i) Sleep(1);
  CloseHandle(g_ended);
  return g_endValue;
}

bool ReceiveAll(SOCKET socket, char* data, size_t size) {
  while (size > 0) {
    // recv may deliver less than was asked for, so the loop goes by what came. 25000 bytes take at
    // least three calls, asking for 10240, 10240 and 4520. A close before the last byte is a
    // failure.
    int n = recv(socket, data, static_cast<int>(size < kReceiveSize ? size : kReceiveSize), 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int64_t RunBare(const std::string& url, const std::string& file) {
  // http://127.0.0.1:PORT/path only: this is a yardstick, not a client.
  const std::string rest = url.substr(7);
  const std::string hostPort = rest.substr(0, rest.find('/'));
  const std::string path = rest.substr(rest.find('/'));
  const size_t colon = hostPort.find(':');
  const std::string host = hostPort.substr(0, colon);
  const int port = colon == std::string::npos ? 80 : std::atoi(hostPort.c_str() + colon + 1);

  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  platform::UniqueSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr.s_addr = inet_addr(host.c_str());
  if (connect(socket.get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) return -1;
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: " + hostPort + "\r\nConnection: close\r\n\r\n";
  send(socket.get(), request.data(), static_cast<int>(request.size()), 0);

  std::string header;
  char buffer[4096];
  size_t end = std::string::npos;
  while (end == std::string::npos) {
    int n = recv(socket.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return -1;
    header.append(buffer, static_cast<size_t>(n));
    end = header.find("\r\n\r\n");
  }
  const size_t lengthAt = header.find("Content-Length: ");
  if (lengthAt == std::string::npos) return -1;
  const uint32_t total =
      static_cast<uint32_t>(std::strtoul(header.c_str() + lengthAt + 16, nullptr, 10));
  const std::string first = header.substr(end + 4);

  platform::UniqueFile out(CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return -1;
  LARGE_INTEGER size;
  size.QuadPart = total;
  SetFilePointerEx(out.get(), size, nullptr, FILE_BEGIN);
  SetEndOfFile(out.get());
  platform::UniqueHandle mapping(
      CreateFileMappingA(out.get(), nullptr, PAGE_READWRITE, 0, total, nullptr));
  platform::UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, total));
  if (!view) return -1;
  char* bytes = static_cast<char*>(view.get());
  std::memcpy(bytes, first.data(), first.size());
  if (!ReceiveAll(socket.get(), bytes + first.size(), total - first.size())) return -1;
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "engine") != 0 && std::strcmp(argv[1], "bare") != 0)) {
    std::fprintf(stderr, "usage: download_benchmark engine|bare URL FILE\n");
    return 2;
  }
  const bool engine = std::strcmp(argv[1], "engine") == 0;
  const double start = Now();
  const int64_t bytes = engine ? RunEngine(argv[2], argv[3]) : RunBare(argv[2], argv[3]);
  const double seconds = Now() - start;

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  // mbps takes 1048576 bytes as one megabyte: 52428800 bytes in 2 s print 25.0. A run that
  // returned -1 prints 0.0.
  std::printf("mode=%s bytes=%lld seconds=%.3f mbps=%.1f peak_working_set=%lu peak_pagefile=%lu\n",
              argv[1], static_cast<long long>(bytes), seconds,
              bytes > 0 ? static_cast<double>(bytes) / 1048576.0 / seconds : 0.0,
              static_cast<unsigned long>(memory.PeakWorkingSetSize),
              static_cast<unsigned long>(memory.PeakPagefileUsage));
  return bytes > 0 ? 0 : 1;
}
