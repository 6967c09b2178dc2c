/*
 * Recognises the signed end of an archive and builds the block header it is compared with.
 */
#include "platform/signature/signature_block.h"

#include <cstring>

namespace platform {
namespace signature_block {

bool ContainsEocdMagic(const uint8_t* bytes, size_t size) {
  // Adding on the left keeps the bound right for short input, where size - 4 would wrap.
  for (size_t i = 0; i + sizeof(kEocdMagic) <= size; ++i) {
    if (std::memcmp(bytes + i, kEocdMagic, sizeof(kEocdMagic)) == 0) return true;
  }
  return false;
}

void WriteHeader(uint8_t out[kHeaderSize]) {
  std::memcpy(out, kMagic, sizeof(kMagic));
  WriteLe16(out + sizeof(kMagic), kVersion);
}

bool IsSignedTail(const uint8_t* tail) {
  if (std::memcmp(tail, kEocdMagic, sizeof(kEocdMagic)) != 0) return false;
  if (ReadLe16(tail + kEocdCommentLengthOffset) != kBlockSize) return false;
  const uint8_t* block = tail + kEocdSize;
  uint8_t header[kHeaderSize];
  WriteHeader(header);
  if (std::memcmp(block, header, kHeaderSize) != 0) return false;
  // Signature bytes can take any value, so the magic may turn up by chance; such a block is
  // refused too.
  return !ContainsEocdMagic(block, kBlockSize);
}

}  // namespace signature_block
}  // namespace platform
