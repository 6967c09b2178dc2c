#pragma once
// Writing one file entry to disk. Same thread as the ZIP reader.
#include <unzip.h>

#include <cstdint>
#include <string>

namespace platform {
namespace extractor_detail {

struct EntryRecord;

// The time one extraction may spend waiting for files that another process
// still holds open; a program force-closed just before may not have let go of
// its executable yet. Shared by all entries of one extraction.
class InUseWait {
 public:
  static constexpr uint32_t kBudgetMs = 5000;
  static constexpr uint32_t kStepMs = 100;
  // Sleeps one step; false once the budget is spent.
  bool Pause();

 private:
  uint32_t remainingMs_ = kBudgetMs;
};

// The attributes a file is created with: normal, plus archive (0x20), hidden
// (0x02), system (0x04), and read-only when 0x01 is set or the Unix owner may
// not write (bit 23 clear).
uint32_t CreationAttributes(uint32_t externalAttributes);

// Replaces the file at `path` with the entry whose data `zip` has open: the file
// is created shared with nobody (when that is refused, the old file's
// attributes are cleared and it is tried again at once), retried while it is
// in use and `wait` allows, filled in chunks of 16,384 bytes, given the
// entry's times, closed and left with normal attributes. False when it cannot
// be created, a read or write fails, or the data ends before the entry's
// declared size (what was written stays). The folder must exist. Closes the
// entry's data in every case.
bool WriteFileEntry(unzFile zip, const EntryRecord& record, const std::string& path,
                    InUseWait* wait);

}  // namespace extractor_detail
}  // namespace platform
