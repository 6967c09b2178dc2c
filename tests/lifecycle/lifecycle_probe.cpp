// Usage: lifecycle_probe LOG MODE [N]
//   start     sets the toolkit up and writes "up" once it has
//   ticks-at-end
//             shows a window whose timer writes "tick" every 20 ms, and ends
//             the program from another thread after the first tick; the
//             clean-up routine then dispatches the waiting messages, as a
//             step of the end may
//   handover  registers two clean-up routines (one twice), ends the program
//             with 7 from another thread while this thread pumps messages
//   fatal     registers a clean-up routine and raises a fatal error
//   alloc N   makes the N-th allocation of the global state fail
//   vector    registers a clean-up routine and asks for a vector of
//             2,000,000,000 bytes, more than the address space holds in one
//   no-memory registers a clean-up routine, makes every allocation from the
//             next one on fail, then makes a string of 64 characters
//   handover-taken
//             registers a window class of the hand-over window's name before
//             the toolkit is set up, so that its hand-over window cannot be
//             made
//   closed-during-callback CODE
//             takes the window-closed exit while the last event of a failed
//             download is being handled; the handler writes "C" after 1 s,
//             then ends the program with CODE, or returns when CODE is "return"
// Each clean-up routine appends a line to LOG, naming the thread it ran on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/download/download.h"
#include "platform/toolkit/message_loop.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/lifecycle.h"
#include "platform/toolkit/window.h"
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

HANDLE g_ticked;  // set by the first tick

void Tick() {
  Append("tick");
  SetEvent(g_ticked);
}
const platform::ControlDescription kTicker = platform::MakeTimer("Ticker", 0, 0, 8, 8, 20, Tick);
const platform::ControlDescription* const kTickerControls[] = {&kTicker};
const platform::WindowDescription kTicking = {"Ticking", "ticking",       200, 100,
                                              true,      kTickerControls, 1,   nullptr};
const platform::WindowDescription* const kProbeWindows[] = {&kTicking};

void DispatchingCleanup() {
  Append("A");
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 300) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

HANDLE g_handling;
int g_endCode = -1;  // -1: return from the handler

int32_t SlowLastEvent(int32_t event, uint32_t, int32_t, int32_t, uint32_t) {
  if (event != 4) return 0;
  SetEvent(g_handling);
  Sleep(1000);
  Append("C");
  if (g_endCode >= 0) platform::EndProgram(g_endCode);
  return 0;
}

// A download that fails at once: nothing listens on port 1.
void StartFailingDownload() {
  platform::SetEngineSettingsForTesting({10, 1, 20480});
  static platform::Download object{};
  static char url[] = "http://127.0.0.1:1/pakron.zip";
  static char local[MAX_PATH];
  std::snprintf(local, sizeof local, "%s.zip", g_log);
  platform::TaskParam params = {};
  params.Options = 0x1000;
  params.Url = url;
  params.LocalPath = local;
  params.Connections = 1;
  params.ConnectTimeout = params.SendTimeout = params.ReceiveTimeout = 2000;
  params.StopGrace = 1000;
  params.ReceiveSize = 10240;
  params.EventCallback = SlowLastEvent;
  if (!platform::StartTask(&object, &params)) std::exit(4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_log = argv[1];
  const char* mode = argv[2];
  if (std::strcmp(mode, "handover-taken") == 0) {
    WNDCLASSW taken = {};
    taken.lpfnWndProc = DefWindowProcW;
    taken.hInstance = GetModuleHandleW(nullptr);
    taken.lpszClassName = L"QuorvelUpdaterHandOver";
    if (!RegisterClassW(&taken)) return 4;
  }
  // The program's own start-up does the same before its entry.
  platform::ConnectDownloadEngine(platform::ProgramCallbackGate());
  platform::InitializeToolkit(kProbeWindows, 1);

  if (std::strcmp(mode, "start") == 0 || std::strcmp(mode, "handover-taken") == 0) {
    Append("up");
    return 0;
  }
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
  if (std::strcmp(mode, "ticks-at-end") == 0) {
    platform::RegisterCleanup(DispatchingCleanup);
    g_ticked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform::LoadStartWindow(kTicking);
    // The end comes once the timer has ticked, however late that is.
    std::thread([] {
      WaitForSingleObject(g_ticked, 10000);
      platform::EndProgram(7);
    }).detach();
    platform::RunMessageLoop();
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
  if (std::strcmp(mode, "vector") == 0) {
    platform::RegisterCleanup(CleanupA);
    std::vector<char> huge(2000000000);
    Append("allocated");  // must never be reached
    return 3;
  }
  if (std::strcmp(mode, "no-memory") == 0) {
    platform::RegisterCleanup(CleanupA);
    platform::FailAllocationForTesting(1, true);
    std::string text(64, 'x');
    Append(text.c_str());  // must never be reached
    return 3;
  }
  if (std::strcmp(mode, "closed-during-callback") == 0 && argc > 3) {
    platform::RegisterCleanup(CleanupA);
    g_endCode = std::strcmp(argv[3], "return") == 0 ? -1 : std::atoi(argv[3]);
    g_handling = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    StartFailingDownload();
    if (WaitForSingleObject(g_handling, 10000) != WAIT_OBJECT_0) return 5;
    platform::ExitAfterEntry();
  }
  return 2;
}
