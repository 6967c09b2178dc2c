/*
 * Reads and measures files by handle, counting a short read as a failure.
 */
#include "platform/signature/read_at.h"

namespace platform {

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
  // On a handle opened without overlapped I/O this only supplies the offset; the call still
  // completes before returning.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (!::ReadFile(file, buffer, size, &read, &at)) return false;
  return read == size;
}

bool FileSize(HANDLE file, uint64_t& size) {
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(file, &value) || value.QuadPart < 0) return false;
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

}  // namespace platform
