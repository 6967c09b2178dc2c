#include "platform/toolkit/program/files.h"

#include "platform/base/handle.h"
#include "platform/base/win32.h"

namespace platform {

bool FileExists(const char* path) {
  WIN32_FIND_DATAA data;
  UniqueFind find(FindFirstFileA(path ? path : "", &data));
  return static_cast<bool>(find);
}

bool DeleteFileCommand(const char* path) { return path && DeleteFileA(path) != FALSE; }

}  // namespace platform
