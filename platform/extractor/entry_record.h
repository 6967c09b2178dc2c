#pragma once
// Reading one entry of an open ZIP: its central record, checked against its
// local header. Same thread as the ZIP reader.
#include <unzip.h>

#include <cstdint>
#include <string>

namespace platform {
namespace extractor_detail {

class ArchiveFile;

struct EntryRecord {
  std::string name;  // as stored: ANSI text, "/" or "\" between parts
  uint32_t externalAttributes = 0;
  uint32_t dosDateTime = 0;  // date in the upper half, time in the lower
  uint64_t size = 0;         // the declared uncompressed size
  std::string localExtra;    // the local header's extra field
  bool isDirectory() const;  // MS-DOS directory bit or the Unix one (bit 30)
};

// Reads the current entry of `zip` (opened over `archive`) and opens its data
// for reading. False when the entry cannot be read (a central record whose
// extra field or comment runs past the central directory cannot), is
// encrypted, is neither stored nor deflated, or its local header disagrees
// with its central record
// (signature, method, name length and, unless the local flags defer them to a
// data descriptor, CRC-32 and both sizes; a local size 0xFFFFFFFF agrees only
// through the same size in the local ZIP64 block). On false no entry data is
// open.
bool ReadEntryRecord(unzFile zip, const ArchiveFile& archive, EntryRecord* record);

}  // namespace extractor_detail
}  // namespace platform
