// update_driver PROGRAM_DIR ARCHIVE
// One whole update by the real program. PROGRAM_DIR holds QuorvelUpdater.exe
// and the stand-in application of version 1; ARCHIVE is the signed update.
// The driver serves ARCHIVE as /down/pakron.zip on 127.0.0.1:47180 (the port
// the program is built with), starts the old application and then the
// updater, and watches both the updater's memory and the application's log
// of starts. Prints one line of key=value figures:
//   end_to_relaunch: seconds from the first whole body handed to the socket to
//     the moment the relaunched application's start appears in starts.log
//   peak_working_set, peak_pagefile: the updater's peaks, in bytes
// Exit code 0 only when the update went through: the whole body was sent,
// the updater ended with 0 and version 2 was started.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "benchmarks/update/clock.h"

namespace {

constexpr uint16_t kPort = 47180;
constexpr size_t kSendPiece = 64 * 1024;

struct Served {
  std::atomic<bool> bodySent{false};
  std::atomic<int> requests{0};
  double bodySentAt = 0;  // written before bodySent is set
};

bool SendAll(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    int n = send(s, data, static_cast<int>(size < kSendPiece ? size : kSendPiece), 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Serves connections one after another until `stop`; only the archive's path
// gets the archive.
void Serve(SOCKET listener, const char* body, size_t size, Served* served,
           const std::atomic<bool>* stop) {
  while (!stop->load()) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener, &ready);
    timeval wait = {0, 100000};
    if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
    SOCKET s = accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      int n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    served->requests.fetch_add(1);
    // Every request's first line goes to the log, so a retry or a ranged
    // request shows.
    std::fprintf(stderr, "request %.3f: %s\n", Now(),
                 request.substr(0, request.find("\r\n")).c_str());
    if (request.compare(0, 26, "GET /down/pakron.zip HTTP/") == 0) {
      std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
                         "\r\nConnection: close\r\n\r\n";
      if (SendAll(s, head.data(), head.size()) && SendAll(s, body, size)) {
        const double sentAt = Now();
        std::fprintf(stderr, "body sent %.3f\n", sentAt);
        // The first whole body is the download the update goes on with.
        if (!served->bodySent.load()) {
          served->bodySentAt = sentAt;
          served->bodySent.store(true);
        }
      }
    } else {
      const char notFound[] =
          "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      SendAll(s, notFound, sizeof notFound - 1);
    }
    shutdown(s, SD_SEND);
    while (recv(s, buffer, sizeof buffer, 0) > 0) {
    }
    closesocket(s);
  }
}

HANDLE Start(const std::string& commandLine, const std::string& directory) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                      &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string ReadAll(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(f);
  return text;
}

void Note(PROCESS_MEMORY_COUNTERS& peak, HANDLE process) {
  PROCESS_MEMORY_COUNTERS now = {};
  now.cb = sizeof now;
  if (!GetProcessMemoryInfo(process, &now, sizeof now)) return;
  if (now.PeakWorkingSetSize > peak.PeakWorkingSetSize)
    peak.PeakWorkingSetSize = now.PeakWorkingSetSize;
  if (now.PeakPagefileUsage > peak.PeakPagefileUsage)
    peak.PeakPagefileUsage = now.PeakPagefileUsage;
}

int Fail(const char* why) {
  std::fprintf(stderr, "update_driver: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: update_driver PROGRAM_DIR ARCHIVE\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string log = dir + "\\starts.log";

  HANDLE file =
      CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot open the archive");
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const char* body =
      mapping ? static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
  if (!body) return Fail("cannot map the archive");
  // Touch every page so that serving reads memory, not the disk.
  volatile char sink = 0;
  for (LONGLONG i = 0; i < size.QuadPart; i += 4096) sink = static_cast<char>(sink + body[i]);

  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0)
    return Fail("cannot listen on the update port");
  Served served;
  std::atomic<bool> stop{false};
  std::thread server(Serve, listener, body, static_cast<size_t>(size.QuadPart), &served, &stop);

  // The old application runs, as it does when a user updates.
  HANDLE application = Start("\"" + dir + "\\QuorvelVentis.exe\"", dir);
  if (!application) return Fail("cannot start the application");
  const int64_t firstStart = [&] {
    for (int i = 0; i < 15000; ++i) {
      int64_t n = FileSize(log);
      if (n > 0) return n;
      Sleep(1);
    }
    return int64_t{-1};
  }();
  CloseHandle(application);
  if (firstStart < 0) return Fail("the application did not start");
  Sleep(500);  // let its window come up

  // Started elsewhere, as the program must find its own directory.
  const double started = Now();
  HANDLE updater = Start("\"" + dir + "\\QuorvelUpdater.exe\"", "C:\\");
  if (!updater) return Fail("cannot start the updater");
  PROCESS_MEMORY_COUNTERS peak = {};
  double relaunchedAt = 0;
  bool ended = false;
  for (double limit = Now() + 180; Now() < limit;) {
    Note(peak, updater);
    if (relaunchedAt == 0 && FileSize(log) > firstStart) relaunchedAt = Now();
    if (WaitForSingleObject(updater, 1) == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
  }
  Note(peak, updater);  // the counters may still be readable after the end
  DWORD code = 0xDEAD;
  if (ended) GetExitCodeProcess(updater, &code);
  const double endedAt = Now();
  // The application's restart may come after the updater's end.
  for (int i = 0; relaunchedAt == 0 && i < 15000; ++i) {
    if (FileSize(log) > firstStart)
      relaunchedAt = Now();
    else
      Sleep(1);
  }
  if (!ended) TerminateProcess(updater, 1);
  CloseHandle(updater);
  stop.store(true);
  server.join();
  closesocket(listener);

  const std::string starts = ReadAll(log);
  // The first line is version 1's start; the relaunch must be version 2.
  const bool secondVersionStarted = starts.find("\n2.0 ") != std::string::npos;
  HANDLE kill = Start("taskkill /f /im QuorvelVentis.exe", "C:\\");
  if (kill) {
    WaitForSingleObject(kill, 10000);
    CloseHandle(kill);
  }

  if (!served.bodySent.load()) return Fail("the archive was not sent in full");
  if (!ended) return Fail("the updater did not end");
  if (code != 0) return Fail("the updater did not end with 0");
  if (relaunchedAt == 0 || !secondVersionStarted) return Fail("version 2 was not started");
  std::printf(
      "bytes=%lld requests=%d updater_seconds=%.6f end_to_relaunch=%.6f"
      " relaunch_after_updater_end=%.6f peak_working_set=%lu peak_pagefile=%lu\n",
      static_cast<long long>(size.QuadPart), served.requests.load(), endedAt - started,
      relaunchedAt - served.bodySentAt, relaunchedAt - endedAt,
      static_cast<unsigned long>(peak.PeakWorkingSetSize),
      static_cast<unsigned long>(peak.PeakPagefileUsage));
  UnmapViewOfFile(body);
  CloseHandle(mapping);
  CloseHandle(file);
  return 0;
}
