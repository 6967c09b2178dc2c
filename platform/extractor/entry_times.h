#pragma once
// The times an extracted file receives from its entry. Pure computation.
#include <cstdint>
#include <string>

#include "platform/base/win32.h"

namespace platform {
namespace extractor_detail {

struct EntryTimes {
  FILETIME creation{}, lastAccess{}, lastWrite{};
  bool hasCreation = false, hasLastAccess = false, hasLastWrite = false;
};

// All three times from the DOS date and time, taken as they are (no time-zone
// shift); then each Unix time of an extended-timestamp ("UT") block in the
// local extra field replaces its own: flag bit 0 last write, bit 1 last
// access, bit 2 creation, in that order. A DOS value that is no valid date
// gives no time, unless the block supplies it.
EntryTimes TimesOfEntry(uint32_t dosDateTime, const std::string& localExtra);

}  // namespace extractor_detail
}  // namespace platform
