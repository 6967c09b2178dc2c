#pragma once
// Checking a signed archive as the updater will, for the maker's tool: the
// updater's own checks before it extracts (tools/signer/installation_check.h)
// and its signature check, in the updater's order. Any thread; the archive is
// opened for reading, writers shut out meanwhile.
#include <cstdint>
#include <string>

#include "tools/signer/installation_check.h"

namespace update_signer {

enum class VerifyStatus {
  Valid,             // signed by the key, and every entry passes
  CannotOpen,        // missing, or held open for writing
  WouldNotInstall,   // the updater would stop at an entry (see `stop`)
  NoBlock,           // no signature block of ours ends the file
  InvalidSignature,  // a block of ours, but not a valid signature by the key
};

// Checks the archive at `path` against `publicKey` (X then Y, 32 bytes each,
// big-endian). `stop`, when given, says where the updater would stop for
// WouldNotInstall.
VerifyStatus VerifyArchive(const std::string& path, const uint8_t publicKey[64],
                           InstallationStop* stop = nullptr);

// A short English sentence for a status, for the tool's one-line messages.
const char* DescribeVerifyStatus(VerifyStatus status);

}  // namespace update_signer
