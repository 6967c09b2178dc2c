#pragma once
// ZIP archives for extractor tests, written with minizip's writer, and helpers
// to edit their bytes for the broken cases.
#include <cstdint>
#include <string>
#include <vector>

namespace extractor_tests {

constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrDirectory = 0x10;
// 2021-03-04 05:06:08 as a DOS date (upper half) and time (lower half).
constexpr uint32_t kDosStamp =
    ((2021u - 1980u) << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u;

struct Entry {
  std::string name;
  std::string data;
  int method = 8;  // 0 stored, 8 deflated
  uint32_t externalAttributes = kAttrArchive;
  std::string localExtra;
  std::string comment;  // the central record's
  uint32_t dosDateTime = kDosStamp;
};

Entry File(const std::string& name, const std::string& data, int method = 8);
Entry Directory(const std::string& name);

// The bytes of an archive holding `entries` in this order.
std::string MakeZip(const std::vector<Entry>& entries);

// `zip` (as MakeZip writes it) with a ZIP64 end record and its locator in
// front of the end record, whose sizes and offset then defer to them.
std::string WithZip64EndRecord(std::string zip);

// Offsets, within `zip`, of entry `index`'s local header and central record.
size_t LocalHeaderAt(const std::string& zip, int index);
size_t CentralRecordAt(const std::string& zip, int index);

void Put16(std::string& bytes, size_t at, uint32_t value);
void Put32(std::string& bytes, size_t at, uint32_t value);
uint32_t Get16(const std::string& bytes, size_t at);
uint32_t Get32(const std::string& bytes, size_t at);

// An extended-timestamp ("UT") extra block with the given flags and times.
std::string TimestampBlock(unsigned flags, const std::vector<int32_t>& times);

}  // namespace extractor_tests
