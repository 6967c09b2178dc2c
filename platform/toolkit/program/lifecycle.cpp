#include "platform/toolkit/program/lifecycle.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/base/callback_gate.h"
#include "platform/base/win32.h"
#include "platform/toolkit/message_loop.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/program_directory.h"
#include "platform/toolkit/window_registry.h"

#include <ole2.h>

namespace platform {
namespace {

constexpr UINT kEndRequest = WM_APP + 1;
constexpr UINT kCodePage936 = 936;
constexpr wchar_t kHandOverClass[] = L"QuorvelUpdaterHandOver";
constexpr char kHandOverFailed[] = "创建接收结束请求的隐藏窗口失败!";

std::mutex g_cleanupMutex;
std::vector<void (*)()> g_cleanups;

DWORD g_uiThread = 0;
bool g_oleStarted = false;
// Read by other threads when they hand the end over; cleared when the channel
// closes so that late callers end the process themselves.
std::atomic<HWND> g_handOver{nullptr};
// Whether the end has begun, and the callbacks from the engine's threads under
// way: one lock for both, so that no callback begins once the end has.
std::mutex g_callbackMutex;
bool g_ending = false;
int g_callbacksUnderWay = 0;

[[noreturn]] void FinishOnUserInterfaceThread(int32_t exitCode);

LRESULT CALLBACK HandOverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kEndRequest) FinishOnUserInterfaceThread(static_cast<int32_t>(wParam));
  return DefWindowProcW(window, message, wParam, lParam);
}

// False when the window cannot be made, or only with a class of its name that
// is not the hand-over's, whose window would drop the end requests.
bool CreateHandOverWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = HandOverProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kHandOverClass;
  if (!RegisterClassW(&wc)) {
    WNDCLASSW registered = {};
    if (!GetClassInfoW(wc.hInstance, kHandOverClass, &registered) ||
        registered.lpfnWndProc != HandOverProc) {
      return false;
    }
  }
  HWND window = CreateWindowExW(0, kHandOverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  g_handOver.store(window);
  return window != nullptr;
}

void RunCleanupList() {
  std::vector<void (*)()> routines;
  {
    std::lock_guard<std::mutex> lock(g_cleanupMutex);
    routines.swap(g_cleanups);
  }
  for (auto routine : routines) routine();
}

void ShutDownServices() {
  if (HWND window = g_handOver.exchange(nullptr)) DestroyWindow(window);
  ShutdownWindows();
  if (g_oleStarted) OleUninitialize();
}

// From here on the clean-up may release what any handler uses, and a step of
// the end (OleUninitialize, a wait for a callback) may dispatch messages while
// windows and their timers still exist: no event reaches the program again.
void BeginTheEnd() {
  toolkit_detail::HoldEventsForGood();
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  g_ending = true;
}

bool CallbacksUnderWay() {
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  return g_callbacksUnderWay > 0;
}

// An installation started from the download's last event force-closes the
// application before it writes anything; ending the process under it would
// leave the application half-replaced and not started again. Messages go on
// meanwhile, since the callback may hand the end over to this thread.
void AwaitCallbacksUnderWay() {
  while (CallbacksUnderWay()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

[[noreturn]] void FinishOnUserInterfaceThread(int32_t exitCode) {
  BeginTheEnd();
  RunCleanupList();
  ShutDownServices();
  ExitProcess(static_cast<UINT>(exitCode));
}

bool ServiceBeginCallback() {
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  if (g_ending) return false;
  ++g_callbacksUnderWay;
  return true;
}

void ServiceEndCallback() {
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  --g_callbacksUnderWay;
}

const CallbackGate g_gate = {ServiceBeginCallback, ServiceEndCallback};

}  // namespace

void InitializeToolkit(const WindowDescription* const* windows, int count) {
  // Blocks come from the process heap, which needs no set-up. The thread comes
  // first, so that a fatal error of the start-up ends the program on it.
  g_uiThread = GetCurrentThreadId();
  g_oleStarted = SUCCEEDED(OleInitialize(nullptr));
  RecordProgramDirectory();
  if (!CreateHandOverWindow()) FatalError(kHandOverFailed);
  RecordConstantDataBounds();
  if (!RegisterWindowDescriptions(windows, count)) FatalError("载入窗口模板数据段出错!");
}

const CallbackGate* ProgramCallbackGate() { return &g_gate; }

void RegisterCleanup(void (*routine)()) {
  std::lock_guard<std::mutex> lock(g_cleanupMutex);
  if (std::find(g_cleanups.begin(), g_cleanups.end(), routine) == g_cleanups.end())
    g_cleanups.push_back(routine);
}

bool OnUserInterfaceThread() { return g_uiThread != 0 && GetCurrentThreadId() == g_uiThread; }

void EndProgram(int32_t exitCode) {
  if (OnUserInterfaceThread()) FinishOnUserInterfaceThread(exitCode);
  // The user-interface thread takes the request at its next message retrieval
  // and never answers, so a return means the channel was already closed.
  if (HWND window = g_handOver.load())
    SendMessageW(window, kEndRequest, static_cast<WPARAM>(exitCode), 0);
  ExitProcess(static_cast<UINT>(exitCode));
}

void FatalError(const char* message) {
  // The error box dispatches messages; no handler may run behind it.
  toolkit_detail::HoldEventsForGood();
  // Made in fixed buffers: the error may be that no memory is left.
  char thread[32] = "界面线程";
  if (!OnUserInterfaceThread()) {
    std::snprintf(thread, sizeof thread, "后台线程 %lu", GetCurrentThreadId());
  }
  char text[1024];
  std::snprintf(text, sizeof text,
                "运行时出错!\r\n\r\n错误信息：%s\r\n\r\n进程标识：%lu\r\n出错线程：%s",
                message ? message : "", GetCurrentProcessId(), thread);
  wchar_t wideText[sizeof text];
  wchar_t title[8];
  if (MultiByteToWideChar(kCodePage936, 0, text, -1, wideText, sizeof text) == 0) wideText[0] = 0;
  if (MultiByteToWideChar(kCodePage936, 0, "错误", -1, title, 8) == 0) title[0] = 0;
  MessageBoxW(nullptr, wideText, title, MB_OK | MB_ICONERROR);
  {
    std::lock_guard<std::mutex> lock(g_cleanupMutex);
    g_cleanups.clear();
  }
  EndProgram(-1);
}

void ExitAfterEntry() {
  // The window-closed road: the same end as EndProgram on this thread, once
  // no callback is under way any more.
  BeginTheEnd();
  AwaitCallbacksUnderWay();
  FinishOnUserInterfaceThread(0);
}

}  // namespace platform
