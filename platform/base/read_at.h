#pragma once
// Positioned reads from a file handle opened for synchronous reading. Any
// thread; each call moves the handle's file pointer.
#include <cstdint>

#include "platform/base/win32.h"

namespace platform {

// Reads up to `size` bytes at `offset` of `file` into `buffer` and stores how
// many arrived in `*read`: fewer than `size` only where the file ends first.
// False when the read fails, which a read from the end or past it may do.
bool ReadUpTo(HANDLE file, uint64_t offset, void* buffer, DWORD size, DWORD* read);

// Reads exactly `size` bytes at `offset`; false when the file is shorter or
// the read fails.
bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size);

// The size of `file`; false when it cannot be had.
bool FileSize(HANDLE file, uint64_t& size);

}  // namespace platform
