// Usage: lifecycle_probe LOG MODE [N]
//   handover  registers two clean-up routines (one twice), ends the program
//             with 7 from another thread while this thread pumps messages
//   fatal     registers a clean-up routine and raises a fatal error
//   alloc N   makes the N-th allocation of the global state fail
// Each clean-up routine appends a line to LOG, naming the thread it ran on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/toolkit/heap.h"
#include "platform/toolkit/lifecycle.h"
#include "updater/globals.h"

namespace {

const char* g_log;

void Append(const char* line) {
  FILE* f = std::fopen(g_log, "ab");
  if (!f) return;
  std::fprintf(f, "%s %s\n", line, platform::OnUserInterfaceThread() ? "ui" : "other");
  std::fclose(f);
}

void CleanupA() { Append("A"); }
void CleanupB() { Append("B"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_log = argv[1];
  const char* mode = argv[2];
  platform::InitializeToolkit(nullptr, 0);

  if (std::strcmp(mode, "handover") == 0) {
    platform::RegisterCleanup(CleanupA);
    platform::RegisterCleanup(CleanupB);
    platform::RegisterCleanup(CleanupA);
    std::thread([] { platform::EndProgram(7); }).detach();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    Append("loop ended");  // must never be reached
    return 3;
  }
  if (std::strcmp(mode, "fatal") == 0) {
    platform::RegisterCleanup(CleanupA);
    platform::FatalError("probe failure");
  }
  if (std::strcmp(mode, "alloc") == 0 && argc > 3) {
    platform::RegisterCleanup(CleanupA);
    platform::FailAllocationForTesting(static_cast<uint32_t>(std::atoi(argv[3])));
    InitGlobals();
    Append("globals made");  // must never be reached
    return 3;
  }
  return 2;
}
