/*
 * Foretells whether an extraction would stop, and at which entry. PassesStartCheck judges the
 * beginning of the file and EveryEntryPasses walks the central directory; both leave the verdict
 * to the extractor's own functions and read further only to word the reason. Refusals go through
 * Stop, which fills in the caller's InstallationStop and returns false, so `stop` must not be null
 * in these functions.
 */
#include "tools/signer/installation_check.h"

#include <vector>

#include "platform/base/little_endian.h"
#include "platform/extractor/archive_file.h"
#include "platform/extractor/entry_path.h"
#include "platform/extractor/entry_record.h"

namespace update_signer {

namespace {

using platform::extractor_detail::ArchiveFile;
using platform::extractor_detail::UniqueZip;

// Bit 0 of an entry's general purpose flags, and two method numbers, as the ZIP format defines
// them.
constexpr uint32_t kFlagEncrypted = 0x0001;
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;

bool Stop(InstallationStop* stop, int32_t index, const std::string& name,
          const std::string& reason) {
  stop->index = index;
  stop->name = name;
  stop->reason = reason;
  return false;
}

// The central record of the current entry, with its name.
bool CurrentEntry(unzFile zip, unz_file_info64* info, std::string* name) {
  // The first call reads only the fixed fields, which give the name's length; the second fetches
  // the name itself.
  if (unzGetCurrentFileInfo64(zip, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  // The extra byte leaves room for a terminating zero. The name is then assigned by its length, so
  // the terminator stays out of it.
  std::vector<char> text(info->size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(zip, info, text.data(), static_cast<uLong>(text.size()), nullptr, 0,
                              nullptr, 0) != UNZ_OK) {
    return false;
  }
  name->assign(text.data(), info->size_filename);
  return true;
}

// The leading space lets the result follow the number directly: 12 reads "method 12 (bzip2)",
// while a number not listed here reads just "method 97".
const char* MethodName(uLong method) {
  switch (method) {
    case 6:
      return " (implode)";
    case 9:
      return " (Deflate64)";
    case 12:
      return " (bzip2)";
    case 14:
      return " (LZMA)";
    case 93:
      return " (Zstandard)";
    case 95:
      return " (XZ)";
    case 98:
      return " (PPMd)";
    case 99:
      return " (AES encryption)";
    default:
      return "";
  }
}

// The extractor said no to this entry's record; says what in it the maker can
// mend. The decision stays the extractor's.
std::string WhyRecordRefused(const unz_file_info64& info) {
  // Encryption is tested first, so an encrypted entry with an unsupported method is reported as
  // encrypted. When neither field of the central record explains the refusal, the local header is
  // named as the cause.
  if ((info.flag & kFlagEncrypted) != 0) return "it is encrypted, and the updater has no password";
  if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated) {
    return "it is compressed with method " + std::to_string(info.compression_method) +
           MethodName(info.compression_method) +
           ", and the updater unpacks only stored and deflated entries";
  }
  return "its local header cannot be read or disagrees with its central directory record";
}

}  // namespace

bool PassesStartCheck(ArchiveFile& archive, InstallationStop* stop) {
  if (archive.StartsLikeZip()) return true;
  // The check reads the local header that begins the file; which of its
  // fields failed tells the maker what to mend.
  unsigned char head[32];
  std::string reason;
  // Each branch relies on the ones before it. The name length is the 16-bit field at offset 26 of
  // a local header, so it means something only once the signature has matched; the last branch is
  // reached by elimination.
  if (!archive.ReadAt(0, head, sizeof(head))) {
    reason = "the archive is too short to begin with an entry";
  } else if (platform::ReadLe32(head) != platform::extractor_detail::kLocalHeaderSignature) {
    reason = "the archive does not begin with an entry's local header (other bytes come first)";
  } else if (platform::ReadLe16(head + 26) == 0) {
    reason = "the entry that begins the archive has an empty name";
  } else {
    reason = "the entry that begins the archive has a name of 32,768 bytes or more";
  }
  UniqueZip zip(archive.OpenZip());
  unz_file_info64 info{};
  std::string name;
  // The name only helps the message. If the central directory cannot supply one, the reason is
  // still reported, with index -1.
  const bool named =
      zip && unzGoToFirstFile(zip.get()) == UNZ_OK && CurrentEntry(zip.get(), &info, &name);
  return Stop(stop, named ? 0 : -1, name, reason);
}

bool EveryEntryPasses(ArchiveFile& archive, InstallationStop* stop) {
  UniqueZip zip(archive.OpenZip());
  if (!zip) return Stop(stop, -1, "", "its end record or central directory cannot be read");
  for (int32_t index = 0;; ++index) {
    const int moved = index == 0 ? unzGoToFirstFile(zip.get()) : unzGoToNextFile(zip.get());
    // Reaching the end of the list is success only after at least one entry. At index 0 it falls
    // through to the stop below, so an archive without entries does not pass.
    if (moved == UNZ_END_OF_LIST_OF_FILE && index > 0) return true;
    unz_file_info64 info{};
    std::string name;
    if (moved != UNZ_OK || !CurrentEntry(zip.get(), &info, &name)) {
      return Stop(stop, index, "", "its central directory record cannot be read");
    }
    platform::extractor_detail::EntryRecord record;
    if (!platform::extractor_detail::ReadEntryRecord(zip.get(), archive, &record)) {
      return Stop(stop, index, name, WhyRecordRefused(info));
    }
    unzCloseCurrentFile(zip.get());
    if (!platform::extractor_detail::IsContainedEntryName(record.name)) {
      return Stop(stop, index, record.name,
                  "the updater refuses its name (it leads out of the program directory, or names a "
                  "drive, a device, a stream or a part that Windows would trim)");
    }
  }
}

bool CheckInstallation(const std::string& path, InstallationStop* stop) {
  ArchiveFile archive;
  if (!archive.Open(path.c_str()))
    return Stop(stop, -1, "", "the archive cannot be opened for reading");
  // The second check runs only if the first passes, so `stop` describes the earliest failure.
  return PassesStartCheck(archive, stop) && EveryEntryPasses(archive, stop);
}

std::string DescribeStop(const InstallationStop& stop) {
  // A negative index means that no entry can be named. Otherwise the count from 0 becomes a count
  // from 1: index 2 with the name a.txt gives: entry 3 "a.txt": and the reason.
  if (stop.index < 0) return stop.reason;
  return "entry " + std::to_string(stop.index + 1) + " \"" + stop.name + "\": " + stop.reason;
}

}  // namespace update_signer
