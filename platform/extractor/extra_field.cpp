#include "platform/extractor/extra_field.h"

namespace platform {
namespace extraction {

uint32_t ReadLe16(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t ReadLe32(const std::string& bytes, size_t at) {
  return ReadLe16(bytes, at) | ReadLe16(bytes, at + 2) << 16;
}

bool FindExtraBlock(const std::string& extra, uint32_t tag, size_t* at, size_t* size) {
  size_t block = 0;
  while (block + 4 <= extra.size()) {
    const size_t blockSize = ReadLe16(extra, block + 2);
    if (block + 4 + blockSize > extra.size()) return false;
    if (ReadLe16(extra, block) == tag) {
      *at = block + 4;
      *size = blockSize;
      return true;
    }
    block += 4 + blockSize;
  }
  return false;
}

}  // namespace extraction
}  // namespace platform
