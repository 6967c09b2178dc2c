#pragma once
// Where our signature lives in a ZIP archive: the archive's comment, in the
// end-of-central-directory record, is exactly one signature block, and that
// record is the last thing in the file. docs/signing.md shows the layout.
//
//   ... archive ... | EOCD record (22 bytes, comment length = 70) | block
//   block = magic "QVUS" | version (2 bytes LE, 1) | signature r||s (64 bytes)
//
// The signature covers every byte of the file before it. Pure functions on
// caller-owned buffers; no failure beyond the results they return.
#include <cstddef>
#include <cstdint>

#include "platform/base/little_endian.h"

namespace platform {
namespace signature_block {

constexpr uint8_t kEocdMagic[4] = {'P', 'K', 5, 6};
constexpr size_t kEocdSize = 22;  // the record without its comment
constexpr size_t kEocdCommentLengthOffset = 20;

constexpr uint8_t kMagic[4] = {'Q', 'V', 'U', 'S'};
constexpr uint16_t kVersion = 1;
constexpr size_t kSignatureSize = 64;
constexpr size_t kHeaderSize = sizeof(kMagic) + 2;
constexpr size_t kBlockSize = kHeaderSize + kSignatureSize;  // 70
// The fixed tail of every signed archive: EOCD record plus block.
constexpr size_t kTailSize = kEocdSize + kBlockSize;  // 92

// True when `tail` (the last kTailSize bytes of a file) is an EOCD record whose
// comment is exactly one block of ours of the current version, with no stray
// EOCD magic inside the block that a ZIP reader searching backwards could take
// for the record. The signature then is tail + kTailSize - kSignatureSize.
bool IsSignedTail(const uint8_t* tail);

// True when `bytes` holds the EOCD magic anywhere.
bool ContainsEocdMagic(const uint8_t* bytes, size_t size);

// Writes the block's header (magic and version) into `out`.
void WriteHeader(uint8_t out[kHeaderSize]);

}  // namespace signature_block
}  // namespace platform
