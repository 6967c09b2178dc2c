#include "platform/extractor/extractor.h"

#include <algorithm>
#include <string>

#include "platform/extractor/archive_file.h"
#include "platform/extractor/entry_path.h"
#include "platform/extractor/entry_record.h"
#include "platform/extractor/entry_writer.h"

namespace platform {

namespace {

using namespace extractor_detail;

bool IsAbsent(const char* text) { return text == nullptr || *text == '\0'; }

// Moves to entry `index`, which follows the current one unless it is the first.
bool GoToEntry(unzFile zip, int32_t index) {
  return (index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) == UNZ_OK;
}

// The number of entries whose records (central and local) can be read, in a
// pass of their own before the walk, so that the progress of a walk that ends
// at an unreadable entry still climbs evenly to 100.
int32_t CountReadableEntries(unzFile zip, const ArchiveFile& archive) {
  int32_t count = 0;
  EntryRecord record;
  while (GoToEntry(zip, count) && ReadEntryRecord(zip, archive, &record)) {
    unzCloseCurrentFile(zip);
    ++count;
  }
  return count;
}

enum class WalkEnd { Done, Failed, StoppedByHandler };

WalkEnd Walk(unzFile zip, const ArchiveFile& archive, const std::string& target,
             ExtractionProgress progress, void* context) {
  // The count costs a pass over the archive; only a progress routine hears it.
  const int32_t count = progress != nullptr ? CountReadableEntries(zip, archive) : 0;
  InUseWait wait;
  for (int32_t index = 0;; ++index) {
    // An entry that cannot be read or is not supported ends the walk, but what
    // came before it is a finished installation as far as the archive allows.
    EntryRecord record;
    if (!GoToEntry(zip, index) || !ReadEntryRecord(zip, archive, &record)) return WalkEnd::Done;
    if (!IsContainedEntryName(record.name)) {
      unzCloseCurrentFile(zip);
      return WalkEnd::Failed;
    }
    const std::string path = EntryPath(target, record.name);
    if (record.isDirectory()) {
      unzCloseCurrentFile(zip);
      if (!DirectoryExists(path) && !CreateDirectoryTree(path)) return WalkEnd::Failed;
    } else if (!WriteFileEntry(zip, record, path, &wait)) {
      return WalkEnd::Failed;
    }
    if (progress != nullptr) {
      const int32_t percent =
          static_cast<int32_t>(int64_t{index} * 100 / std::max(count, index + 1));
      if (!progress(context, percent)) return WalkEnd::StoppedByHandler;
    }
  }
}

}  // namespace

int32_t ExtractArchive(const char* archivePath, const char* targetDirectory,
                       ExtractionProgress progress, void* context, ArchiveCheck check) {
  if (IsAbsent(archivePath) || IsAbsent(targetDirectory)) return -1;
  if (GetFileAttributesA(archivePath) == INVALID_FILE_ATTRIBUTES) return -1;

  ArchiveFile archive;
  if (!archive.Open(archivePath) || !archive.StartsLikeZip()) return 0;
  if (check != nullptr && !check(archive.handle())) return 0;
  UniqueZip zip(archive.OpenZip());
  if (!zip) return 0;

  // Only an archive that has passed every check may leave a trace on disk.
  const std::string target = targetDirectory;
  if (!DirectoryExists(target) && !CreateDirectoryTree(target)) return 0;

  const WalkEnd end = Walk(zip.get(), archive, target, progress, context);
  if (end == WalkEnd::StoppedByHandler) return 1;
  if (progress != nullptr) progress(context, 100);
  return end == WalkEnd::Done ? 1 : 0;
}

}  // namespace platform
