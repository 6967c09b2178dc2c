#pragma once
// The task's local file: created new at its full size and written through a
// mapping of the whole file. One object per task; the worker thread creates
// and writes, the task thread closes it before TaskEnded, so every member
// function takes the object's own lock (never held across network I/O).
#include "platform/base/handle.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform::download_detail {

// The engine's path buffer: 260 bytes with the terminating zero.
constexpr size_t kMaxLocalPath = 259;

// The next free name after an existing one: "(1)" goes before the first "."
// of the file name (at its end without one); a name whose part before that
// "." already ends in "(n)" with one or two digits gets n + 1. Tried up to
// (99). False when all are taken or a candidate would not fit the buffer.
bool NextFreeName(const std::string& taken, std::string* freeName);

// A file name offered by a server, made harmless: directory parts and the
// characters Windows forbids in names are dropped, trailing dots and spaces
// trimmed, and a device name (IsAnsiDeviceName) gets a leading "_". Empty
// when nothing usable is left.
std::string SanitizeFileName(const std::string& offered);

// True when a file or directory exists at `path`; its size goes to *size.
bool PathExists(const std::string& path, int64_t* size);

class LocalFile {
 public:
  LocalFile() = default;
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  // Creates `path` as a new file (never opens an existing one) of `size`
  // bytes and maps it. A 0-byte file cannot be mapped: it is created and left
  // empty. False, leaving no open file, on any failure, or once Close ran.
  bool Create(const std::string& path, uint32_t size);

  // Copies `size` bytes to `offset`; false outside the file or when closed.
  bool Write(uint32_t offset, const char* data, size_t size);

  // Flushes and releases the mapping and the file. Later calls of Create and
  // Write fail.
  void Close();

 private:
  std::mutex mutex_;
  bool closed_ = false;
  uint32_t size_ = 0;
  UniqueFile file_;
  UniqueHandle mapping_;
  UniqueMappedView view_;
};

}  // namespace platform::download_detail
