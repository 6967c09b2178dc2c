#pragma once
// Checking a signed archive as the updater will, for the maker's tool. Any
// thread; the archive is opened for reading, writers shut out meanwhile.
#include <cstdint>
#include <string>

namespace update_signer {

enum class VerifyStatus {
  kValid,             // signed by the key
  kCannotOpen,        // missing, or held open for writing
  kNoBlock,           // no signature block of ours ends the file
  kInvalidSignature,  // a block of ours, but not a valid signature by the key
};

// Checks the archive at `path` against `publicKey` (X then Y, 32 bytes each,
// big-endian).
VerifyStatus VerifyArchive(const std::string& path, const uint8_t publicKey[64]);

// A short English sentence for a status, for the tool's one-line messages.
const char* DescribeVerifyStatus(VerifyStatus status);

}  // namespace update_signer
