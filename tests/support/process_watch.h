#pragma once
// Starting a program under test and looking at its windows from outside, as a
// user would see them.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class WatchedProcess {
 public:
  // Starts `commandLine` in `directory` (empty: the current one). Throws when
  // the process cannot be created.
  WatchedProcess(const std::wstring& commandLine, const std::wstring& directory = L"");
  ~WatchedProcess();  // kills the process if it still runs
  WatchedProcess(const WatchedProcess&) = delete;
  WatchedProcess& operator=(const WatchedProcess&) = delete;

  DWORD id() const { return id_; }
  HANDLE handle() const { return process_; }
  // The exit code once the process has ended within `timeoutMs`; false if not.
  bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr) const;
  bool Running() const;
  void Kill();

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// Visible or hidden top-level windows that belong to process `processId`.
std::vector<HWND> TopLevelWindowsOf(DWORD processId);
// Waits up to `timeoutMs` for a top-level window of the process whose title is
// `title`; null when none appears.
HWND WaitForWindow(DWORD processId, const std::wstring& title, DWORD timeoutMs,
                   bool mustBeVisible = true);
// The first top-level window, of any process, whose title is `title`.
HWND FindWindowByTitle(const std::wstring& title);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
std::vector<HWND> ChildWindows(HWND parent);
// A child window whose text is `text`; null when there is none.
HWND ChildWithText(HWND parent, const std::wstring& text);
// The client rectangle of `child` in the coordinates of its parent's client area.
RECT RectInParent(HWND child);

struct ErrorBox {
  bool shown = false;
  std::wstring text;
};
// Waits for the process's message box titled "错误", reads its text and
// presses OK.
ErrorBox DismissErrorBox(DWORD processId, DWORD timeoutMs);

// UTF-16 of a code page 936 literal, for comparing with window texts.
std::wstring Wide936(const char* text);

// Polls `condition` every 20 ms for at most `timeoutMs`.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
}

}  // namespace testing_support
