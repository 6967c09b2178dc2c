/*
 * Turns an entry's packed DOS date and time and its local extra field into Windows file times. The
 * DOS value first fills all three times, then a walk over the extra blocks lets the first
 * extended-timestamp block overwrite those it carries. A time that neither source gives keeps its
 * flag false.
 */
#include "platform/extractor/entry_times.h"

namespace platform {
namespace extraction {

namespace {

constexpr uint16_t kExtendedTimestampTag = 0x5455;  // "UT"
// Seconds from 1601-01-01, where FILETIME starts, to 1970-01-01.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;

uint32_t Read16(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t Read32(const std::string& bytes, size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

FILETIME FromUnixTime(int32_t seconds) {
  // Widened before the sum, which would overflow 32 bits; even the earliest input stays positive:
  // -2147483648 + 11644473600 = 9496989952.
  const uint64_t units = static_cast<uint64_t>((static_cast<int64_t>(seconds) + kUnixEpochInFileTimeSeconds) *
                                               kFileTimeUnitsPerSecond);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(units);
  time.dwHighDateTime = static_cast<DWORD>(units >> 32);
  return time;
}

void ApplyExtendedTimestamp(const std::string& extra, size_t at, size_t size, EntryTimes* times) {
  if (size < 1) return;
  const unsigned flags = static_cast<unsigned char>(extra[at]);
  size_t next = at + 1;
  const size_t end = at + size;
  struct Slot {
    unsigned bit;
    FILETIME* time;
    bool* present;
  };
  const Slot slots[] = {{1u, &times->lastWrite, &times->hasLastWrite},
                        {2u, &times->lastAccess, &times->hasLastAccess},
                        {4u, &times->creation, &times->hasCreation}};
  for (const Slot& slot : slots) {
    if ((flags & slot.bit) == 0) continue;
    // A block cut short keeps the times already read: with size 5 and flags 3, last write is set
    // and last access stays as it was.
    if (next + 4 > end) return;
    *slot.time = FromUnixTime(static_cast<int32_t>(Read32(extra, next)));
    *slot.present = true;
    // Only times whose flag is set take up space, so a skipped slot must not move the position.
    next += 4;
  }
}

}  // namespace

EntryTimes TimesOfEntry(uint32_t dosDateTime, const std::string& localExtra) {
  EntryTimes times;
  FILETIME dos;
  if (DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime), &dos)) {
    times.creation = times.lastAccess = times.lastWrite = dos;
    times.hasCreation = times.hasLastAccess = times.hasLastWrite = true;
  }
  // Extra blocks: a 16-bit tag, a 16-bit size and that many bytes.
  size_t at = 0;
  while (at + 4 <= localExtra.size()) {
    const uint32_t tag = Read16(localExtra, at);
    const size_t size = Read16(localExtra, at + 2);
    if (at + 4 + size > localExtra.size()) break;
    if (tag == kExtendedTimestampTag) {
      ApplyExtendedTimestamp(localExtra, at + 4, size, &times);
      break;
    }
    at += 4 + size;
  }
  return times;
}

}  // namespace extraction
}  // namespace platform
