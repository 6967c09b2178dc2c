#pragma once
// Whether the updater would install an archive, found without extracting it:
// the extractor's own checks, run in the order its extraction runs them, on
// the archive opened as the extraction opens it. A signed archive that fails
// them reaches the users' machines and installs nothing, or only part of it.
// What only writing can show (a file held open, a folder missing on the
// user's disk, data that ends early or fails its CRC-32) is not foreseen.
// Same thread as the archive's reader.
#include <cstdint>
#include <string>

namespace platform {
namespace extractor_detail {
class ArchiveFile;
}  // namespace extractor_detail
}  // namespace platform

namespace update_signer {

// The first entry at which the updater would stop installing, and why.
struct InstallationStop {
  int32_t index = -1;  // its place in the central directory, from 0; -1 when no entry can be named
  std::string name;    // as stored; empty when its record cannot be read
  std::string reason;  // a short English phrase
};

// The updater's look at the first bytes of the archive, made before its
// signature check. False, with `stop` filled in, when it refuses them.
bool PassesStartCheck(platform::extractor_detail::ArchiveFile& archive, InstallationStop* stop);

// Reads the archive's central directory, then each entry's record and checks
// its name, as the extraction does before it writes the entry. False, with
// `stop` filled in, at the first entry the extraction would stop at.
bool EveryEntryPasses(platform::extractor_detail::ArchiveFile& archive, InstallationStop* stop);

// Both checks on the archive at `path`; false also when it cannot be opened.
bool CheckInstallation(const std::string& path, InstallationStop* stop);

// One line for the tool's messages: the entry, by number from 1 and name, and
// the reason.
std::string DescribeStop(const InstallationStop& stop);

}  // namespace update_signer
