#include "platform/extractor/extra_field.h"

#include "platform/base/little_endian.h"

namespace platform {
namespace extractor_detail {

bool FindExtraBlock(const std::string& extra, uint32_t tag, size_t* at, size_t* size) {
  size_t block = 0;
  while (block + 4 <= extra.size()) {
    const size_t blockSize = ReadLe16(extra.data() + block + 2);
    if (block + 4 + blockSize > extra.size()) return false;
    if (ReadLe16(extra.data() + block) == tag) {
      *at = block + 4;
      *size = blockSize;
      return true;
    }
    block += 4 + blockSize;
  }
  return false;
}

}  // namespace extractor_detail
}  // namespace platform
