#include "platform/base/read_at.h"

namespace platform {

bool ReadUpTo(HANDLE file, uint64_t offset, void* buffer, DWORD size, DWORD* read) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  *read = 0;
  return ::ReadFile(file, buffer, size, read, &at) != FALSE;
}

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
  DWORD read = 0;
  return ReadUpTo(file, offset, buffer, size, &read) && read == size;
}

bool FileSize(HANDLE file, uint64_t& size) {
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(file, &value) || value.QuadPart < 0) return false;
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

}  // namespace platform
