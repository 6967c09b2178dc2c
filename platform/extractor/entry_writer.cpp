#include "platform/extractor/entry_writer.h"

#include <zlib.h>

#include <algorithm>

#include "platform/extractor/archive_file.h"
#include "platform/extractor/entry_record.h"
#include "platform/extractor/entry_times.h"
#include "platform/base/handle.h"

namespace platform {
namespace extraction {

namespace {

constexpr uint32_t kChunkSize = 16384;
constexpr uint32_t kUnixOwnerWrite = 0x00800000u;

// A file held open by another process refuses us with one of these; a
// directory in the way also gives "access denied", but waiting cannot help it.
bool HeldByAnother(DWORD error, const std::string& path) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

UniqueFile CreateReplacing(const std::string& path, DWORD attributes) {
  return UniqueFile(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
}

UniqueFile CreateTarget(const std::string& path, DWORD attributes, InUseWait* wait) {
  for (;;) {
    UniqueFile file = CreateReplacing(path, attributes);
    if (file) return file;
    DWORD error = GetLastError();
    // Hidden, system or read-only old files refuse CREATE_ALWAYS. Their
    // attributes are cleared only then: for a name not yet there, clearing
    // costs a search of the folder.
    if (SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
      file = CreateReplacing(path, attributes);
      if (file) return file;
      error = GetLastError();
    }
    if (!HeldByAnother(error, path) || !wait->Sleep()) return file;
  }
}

bool WriteAll(HANDLE file, const void* bytes, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

// minizip checks the CRC-32 only when the declared size was read, and it ends
// data that runs out early (a stored entry cut short, a deflate stream that
// finishes first) as if it were complete; so the bytes written are counted.
bool CopyData(unzFile zip, HANDLE file, uint64_t size) {
  static_assert(kChunkSize <= 65536, "a chunk stays a small stack buffer");
  char chunk[kChunkSize];
  uint64_t total = 0;
  for (;;) {
    const int got = unzReadCurrentFile(zip, chunk, kChunkSize);
    if (got < 0) return false;
    if (got == 0) return total == size;
    total += static_cast<uint64_t>(got);
    if (!WriteAll(file, chunk, static_cast<DWORD>(got))) return false;
  }
}

// Stored data are copied from the archive's window as they are: through
// minizip each byte would also pass its 16 KiB buffer and a copy byte by
// byte. What minizip would do is kept: the data are read in pieces of 16 KiB
// from their start, a piece that cannot be read whole fails, no more than
// the declared size is written, and the CRC-32 counts only when that much
// was there.
bool CopyStored(const ArchiveFile& archive, const EntryRecord& record, HANDLE file) {
  char chunk[kChunkSize];
  uLong crc = crc32(0, nullptr, 0);
  uint64_t read = 0, written = 0;
  while (written < record.size && read < record.dataSize) {
    const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(record.dataSize - read, kChunkSize));
    if (!archive.ReadAt(record.dataAt + read, chunk, piece)) return false;
    read += piece;
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(record.size - written, piece));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), take);
    if (!WriteAll(file, chunk, take)) return false;
    written += take;
  }
  return written == record.size && crc == record.crc;
}

}  // namespace

bool InUseWait::Sleep() {
  if (remainingMs_ < kStepMs) return false;
  ::Sleep(kStepMs);
  remainingMs_ -= kStepMs;
  return true;
}

uint32_t CreationAttributes(uint32_t externalAttributes) {
  uint32_t attributes = FILE_ATTRIBUTE_NORMAL;
  if (externalAttributes & 0x20) attributes |= FILE_ATTRIBUTE_ARCHIVE;
  if (externalAttributes & 0x02) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (externalAttributes & 0x04) attributes |= FILE_ATTRIBUTE_SYSTEM;
  if ((externalAttributes & 0x01) || !(externalAttributes & kUnixOwnerWrite))
    attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

bool WriteFileEntry(unzFile zip, const ArchiveFile& archive, const EntryRecord& record, const std::string& path,
                    InUseWait* wait) {
  bool written = false;
  {
    UniqueFile file = CreateTarget(path, CreationAttributes(record.externalAttributes), wait);
    if (!file) {
      unzCloseCurrentFile(zip);
      return false;
    }
    // minizip checks the CRC-32 of what it inflated when the data is closed,
    // after the last chunk.
    const bool copied =
        record.stored ? CopyStored(archive, record, file.get()) : CopyData(zip, file.get(), record.size);
    written = unzCloseCurrentFile(zip) == UNZ_OK && copied;
    if (written) {
      const EntryTimes times = TimesOfEntry(record.dosDateTime, record.localExtra);
      SetFileTime(file.get(), times.hasCreation ? &times.creation : nullptr,
                  times.hasLastAccess ? &times.lastAccess : nullptr,
                  times.hasLastWrite ? &times.lastWrite : nullptr);
    }
  }
  // Also after a failure, so that the next installation can replace it.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return written;
}

}  // namespace extraction
}  // namespace platform
