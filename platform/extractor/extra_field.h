#pragma once
// The extra field of a ZIP header: blocks of a 16-bit tag, a 16-bit size and
// that many bytes. Pure computation.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace extractor_detail {

// The first block tagged `tag` in `extra`: true with the offset and size of its
// data. A block that would run past the end ends the search.
bool FindExtraBlock(const std::string& extra, uint32_t tag, size_t* at, size_t* size);

}  // namespace extractor_detail
}  // namespace platform
