#include "platform/extractor/entry_record.h"

#include "platform/base/little_endian.h"
#include "platform/extractor/archive_file.h"
#include "platform/extractor/extra_field.h"

namespace platform {
namespace extractor_detail {

namespace {

constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralRecordSize = 46;  // without its name, extra field and comment
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;
constexpr uint32_t kFlagEncrypted = 0x0001;
constexpr uint32_t kFlagDataDescriptor = 0x0008;
constexpr uint32_t kSizeInZip64Extra = 0xFFFFFFFFu;
constexpr uint32_t kZip64Tag = 0x0001;
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kUnixDirectory = 0x40000000u;

// A local ZIP64 block holds both sizes, the uncompressed one first.
struct Zip64Sizes {
  bool found = false;
  ZPOS64_T uncompressed = 0, compressed = 0;
};

Zip64Sizes LocalZip64Sizes(const std::string& extra) {
  Zip64Sizes sizes;
  size_t at = 0, size = 0;
  if (!FindExtraBlock(extra, kZip64Tag, &at, &size) || size < 16) return sizes;
  sizes.found = true;
  sizes.uncompressed = ReadLe64(extra.data() + at);
  sizes.compressed = ReadLe64(extra.data() + at + 8);
  return sizes;
}

// The marker defers a local size to the ZIP64 block; without that block, or
// with another size in it, the local header does not vouch for the entry.
bool SizeAgrees(uint32_t local, ZPOS64_T central, bool zip64Found, ZPOS64_T zip64) {
  if (local == kSizeInZip64Extra) return zip64Found && zip64 == central;
  return local == central;
}

// Locates the local header from where minizip placed the entry's data (header,
// name, extra field, data) and compares it field by field with the central
// record; the local extra field comes along.
bool CheckLocalHeader(unzFile zip, const ArchiveFile& archive, const unz_file_info64& info,
                      std::string* localExtra) {
  const int extraSize = unzGetLocalExtrafield(zip, nullptr, 0);
  if (extraSize < 0) return false;
  const ZPOS64_T dataAt = unzGetCurrentFileZStreamPos64(zip);
  const ZPOS64_T headerSpan =
      kLocalHeaderSize + info.size_filename + static_cast<ZPOS64_T>(extraSize);
  if (dataAt < headerSpan) return false;
  const ZPOS64_T headerAt = dataAt - headerSpan;

  unsigned char header[kLocalHeaderSize];
  if (!archive.ReadAt(headerAt, header, sizeof header)) return false;
  const uint32_t flags = ReadLe16(header + 6);
  if (ReadLe32(header) != kLocalHeaderSignature) return false;
  if (ReadLe16(header + 8) != info.compression_method) return false;
  if (ReadLe16(header + 26) != info.size_filename) return false;
  if (ReadLe16(header + 28) != static_cast<uint32_t>(extraSize)) return false;

  localExtra->assign(static_cast<size_t>(extraSize), '\0');
  if (extraSize != 0 && !archive.ReadAt(headerAt + kLocalHeaderSize + info.size_filename,
                                        &(*localExtra)[0], static_cast<uint32_t>(extraSize))) {
    return false;
  }
  if ((flags & kFlagDataDescriptor) == 0) {
    if (ReadLe32(header + 14) != info.crc) return false;
    const Zip64Sizes zip64 = LocalZip64Sizes(*localExtra);
    if (!SizeAgrees(ReadLe32(header + 18), info.compressed_size, zip64.found, zip64.compressed))
      return false;
    if (!SizeAgrees(ReadLe32(header + 22), info.uncompressed_size, zip64.found, zip64.uncompressed))
      return false;
  }
  return true;
}

}  // namespace

bool EntryRecord::isDirectory() const {
  return (externalAttributes & (kDosDirectory | kUnixDirectory)) != 0;
}

bool ReadEntryRecord(unzFile zip, const ArchiveFile& archive, EntryRecord* record) {
  // A name has at most 65,535 bytes, so one reading of the record gets it whole.
  char name[65536];
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  // minizip takes whatever follows as the rest of a record that claims more
  // than the directory holds: the end record, the archive comment, or zeros
  // past the end of the file.
  const uint64_t recordSize =
      kCentralRecordSize + info.size_filename + info.size_file_extra + info.size_file_comment;
  if (!archive.CentralDirectoryHolds(unzGetOffset64(zip), recordSize)) return false;
  // minizip would read any other method raw, and encrypted data without a
  // password is noise; neither can be installed.
  if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated)
    return false;
  if ((info.flag & kFlagEncrypted) != 0) return false;

  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  if (!CheckLocalHeader(zip, archive, info, &record->localExtra)) {
    unzCloseCurrentFile(zip);
    return false;
  }
  record->name.assign(name, info.size_filename);
  record->externalAttributes = static_cast<uint32_t>(info.external_fa);
  record->dosDateTime = static_cast<uint32_t>(info.dosDate);
  record->size = info.uncompressed_size;
  return true;
}

}  // namespace extractor_detail
}  // namespace platform
