#include "platform/extractor/entry_times.h"

#include "platform/base/little_endian.h"
#include "platform/extractor/extra_field.h"

namespace platform {
namespace extractor_detail {

namespace {

constexpr uint16_t kExtendedTimestampTag = 0x5455;  // "UT"
// Seconds from 1601-01-01, where FILETIME starts, to 1970-01-01.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;

FILETIME FromUnixTime(int32_t seconds) {
  const uint64_t units = static_cast<uint64_t>(
      (static_cast<int64_t>(seconds) + kUnixEpochInFileTimeSeconds) * kFileTimeUnitsPerSecond);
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
    if (next + 4 > end) return;
    *slot.time = FromUnixTime(static_cast<int32_t>(ReadLe32(extra.data() + next)));
    *slot.present = true;
    next += 4;
  }
}

}  // namespace

EntryTimes TimesOfEntry(uint32_t dosDateTime, const std::string& localExtra) {
  EntryTimes times;
  FILETIME dos;
  if (DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime),
                            &dos)) {
    times.creation = times.lastAccess = times.lastWrite = dos;
    times.hasCreation = times.hasLastAccess = times.hasLastWrite = true;
  }
  size_t at = 0, size = 0;
  if (FindExtraBlock(localExtra, kExtendedTimestampTag, &at, &size))
    ApplyExtendedTimestamp(localExtra, at, size, &times);
  return times;
}

}  // namespace extractor_detail
}  // namespace platform
