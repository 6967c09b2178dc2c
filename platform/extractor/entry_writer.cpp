#include "platform/extractor/entry_writer.h"

#include "platform/extractor/entry_record.h"
#include "platform/extractor/entry_times.h"
#include "platform/base/handle.h"

namespace platform {
namespace extractor_detail {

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
  return UniqueFile(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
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
    if (!HeldByAnother(error, path) || !wait->Pause()) return file;
  }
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
    DWORD written = 0;
    if (!WriteFile(file, chunk, static_cast<DWORD>(got), &written, nullptr) ||
        written != static_cast<DWORD>(got)) {
      return false;
    }
  }
}

}  // namespace

bool InUseWait::Pause() {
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

bool WriteFileEntry(unzFile zip, const EntryRecord& record, const std::string& path,
                    InUseWait* wait) {
  bool written = false;
  {
    UniqueFile file = CreateTarget(path, CreationAttributes(record.externalAttributes), wait);
    if (!file) {
      unzCloseCurrentFile(zip);
      return false;
    }
    // The CRC-32 is checked when the data is closed, after the last chunk.
    const bool copied = CopyData(zip, file.get(), record.size);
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

}  // namespace extractor_detail
}  // namespace platform
