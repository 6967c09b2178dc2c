/*
 * Finds the directory of the running executable and offers small file services. The directory is
 * computed once, on whichever call comes first, and kept in a shared string that stays empty when
 * the lookup fails. Later calls only read that string, so they need no lock.
 */
#include "platform/toolkit/files.h"

#include <mutex>
#include <string>

#include "platform/toolkit/handle.h"
#include "platform/toolkit/heap.h"
#include "platform/toolkit/program_directory.h"
#include "platform/toolkit/win32.h"

namespace platform {
namespace {

std::once_flag g_directoryOnce;
std::string g_directory;

void ComputeProgramDirectory() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short; the directory then stays empty.
  if (n == 0 || n >= MAX_PATH) return;
  // Walk by characters so that the trail byte of a double-byte character is
  // never taken for a backslash.
  const char* last = nullptr;
  for (const char* p = path; *p; p = CharNextA(p)) {
    if (*p == '\\') last = p;
  }
  // The backslash is left out: "C:\App\x.exe" gives "C:\App".
  if (last) g_directory.assign(path, static_cast<size_t>(last - path));
}

}  // namespace

void RecordProgramDirectory() {
  std::call_once(g_directoryOnce, ComputeProgramDirectory);
  if (!g_directory.empty()) SetCurrentDirectoryA(g_directory.c_str());
}

char* GetProgramDirectory() {
  std::call_once(g_directoryOnce, ComputeProgramDirectory);
  return g_directory.empty() ? nullptr : CopyText(g_directory.c_str());
}

bool FileExists(const char* path) {
  WIN32_FIND_DATAA data;
  UniqueFind find(FindFirstFileA(path ? path : "", &data));
  return static_cast<bool>(find);
}

bool DeleteFileCommand(const char* path) { return path && DeleteFileA(path) != FALSE; }

}  // namespace platform
