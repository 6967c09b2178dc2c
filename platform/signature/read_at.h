#pragma once
// Positioned reads from a file handle.
#include <cstdint>

#include "platform/base/win32.h"

namespace platform {

// Reads exactly `size` bytes at `offset` of `file` into `buffer`; false when
// the file is shorter or the read fails. Moves the file pointer. Any thread.
bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size);

// The size of `file`; false when it cannot be had.
bool FileSize(HANDLE file, uint64_t& size);

}  // namespace platform
