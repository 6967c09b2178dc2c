/*
 * Starts a process and watches it from outside, through its process handle and through messages to
 * its windows. WatchedProcess owns the handle from construction to destruction, and its id is what
 * the window searches take. Those searches first gather window handles into a vector and then
 * filter them by title, class or text. DismissErrorBox joins these steps to find a box, read it
 * and answer it.
 */
#include "tests/support/process_watch.h"

#include <stdexcept>

namespace testing_support {

WatchedProcess::WatchedProcess(const std::wstring& commandLine, const std::wstring& directory) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command line buffer, so it gets a mutable copy.
  std::wstring cmd = commandLine;
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &si, &pi))
    throw std::runtime_error("cannot start the process under test");
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  id_ = pi.dwProcessId;
}

WatchedProcess::~WatchedProcess() {
  // Kill needs the handle, so closing it comes last.
  Kill();
  CloseHandle(process_);
}

bool WatchedProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) const {
  if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(process_, exitCode);
  return true;
}

bool WatchedProcess::Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

void WatchedProcess::Kill() {
  if (Running()) {
    TerminateProcess(process_, 1);
    // TerminateProcess only starts the termination, so this waits up to five seconds for the
    // process to be really gone.
    WaitForSingleObject(process_, 5000);
  }
}

namespace {
struct EnumState {
  DWORD processId;
  std::vector<HWND> found;
};
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == state->processId) state->found.push_back(window);
  return TRUE;
}
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}
}  // namespace

std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
  // The callback has no other access to the caller's data, so the id and the result vector travel
  // through the LPARAM.
  EnumState state{processId, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND WaitForWindow(DWORD processId, const std::wstring& title, DWORD timeoutMs,
                   bool mustBeVisible) {
  HWND result = nullptr;
  WaitUntil(
      [&] {
        for (HWND w : TopLevelWindowsOf(processId)) {
          if (WindowText(w) == title && (!mustBeVisible || IsWindowVisible(w))) {
            result = w;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return result;
}

HWND FindWindowByTitle(const std::wstring& title) { return FindWindowW(nullptr, title.c_str()); }

std::wstring WindowText(HWND window) {
  // The zeroed buffer makes the result an empty string when the message times out; longer texts
  // are cut to 1023 characters.
  wchar_t buffer[1024] = {};
  // WM_GETTEXT reads the text of another process's window as well.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      2000, nullptr);
  return buffer;
}

std::wstring ClassName(HWND window) {
  wchar_t buffer[256] = {};
  GetClassNameW(window, buffer, 256);
  return buffer;
}

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
  for (HWND child : ChildWindows(parent)) {
    if (WindowText(child) == text) return child;
  }
  return nullptr;
}

RECT RectInParent(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // GetWindowRect yields screen coordinates; the RECT is converted as two points, top left and
  // bottom right.
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

ErrorBox DismissErrorBox(DWORD processId, DWORD timeoutMs) {
  ErrorBox box;
  HWND window = WaitForWindow(processId, Wide936("错误"), timeoutMs);
  if (!window) return box;
  box.shown = true;
  for (HWND child : ChildWindows(window)) {
    if (ClassName(child) == L"Static" && !WindowText(child).empty()) box.text += WindowText(child);
  }
  // Posted rather than sent, so the caller does not wait while the box closes.
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return box;
}

std::wstring Wide936(const char* text) {
  // The length -1 makes the count include the terminator: two characters give n = 3, and the
  // resize below leaves 2. A failed conversion gives 0 and an empty string.
  int n = MultiByteToWideChar(936, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(936, 0, text, -1, &wide[0], n);
  wide.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
  return wide;
}

}  // namespace testing_support
