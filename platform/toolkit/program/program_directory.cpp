#include "platform/toolkit/program/program_directory.h"

#include <mutex>

#include "platform/base/win32.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/lifecycle.h"

namespace platform {
namespace {

constexpr char kDirectoryUnusable[] = "程序所在目录的路径过长或含有系统代码页以外的字符!";
// The wide API's own limit on a path.
constexpr size_t kLongestWidePath = 32768;

std::once_flag g_directoryOnce;
std::string g_directory;  // empty when the directory cannot be used

// The executable's full path, read in full however long it is; empty when
// the system does not give it.
std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= kLongestWidePath) return std::wstring();
    path.resize(path.size() * 2);
  }
}

// `wide` in the ANSI code page; empty when a character has no exact form
// there (no best-fit look-alike, no default character).
std::string ExactlyInAnsi(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  // UTF-8 as the ANSI code page takes neither the flag nor the check; there,
  // only a lone surrogate has no form.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* lossy = utf8 ? nullptr : &usedDefault;
  const int length = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, lossy);
  if (n <= 0 || usedDefault) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, wide.data(), length, &text[0], n, nullptr, lossy) != n ||
      usedDefault) {
    return std::string();
  }
  return text;
}

const std::string& ProgramDirectory() {
  std::call_once(g_directoryOnce, [] { g_directory = ProgramDirectoryOf(ExecutablePath()); });
  // Paths without the directory would begin at the root of the current drive.
  if (g_directory.empty()) FatalError(kDirectoryUnusable);
  return g_directory;
}

}  // namespace

std::string ProgramDirectoryOf(const std::wstring& executable) {
  // Cut in the wide form, where no trail byte can pass for a backslash.
  size_t last = executable.rfind(L'\\');
  if (last == std::wstring::npos || last == 0) return std::string();
  std::string path = ExactlyInAnsi(executable);
  if (path.empty() || path.size() >= MAX_PATH) return std::string();
  return ExactlyInAnsi(executable.substr(0, last));
}

void RecordProgramDirectory() { SetCurrentDirectoryA(ProgramDirectory().c_str()); }

char* GetProgramDirectory() { return CopyText(ProgramDirectory().c_str()); }

}  // namespace platform
