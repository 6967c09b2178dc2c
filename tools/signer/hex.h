#pragma once
// Hexadecimal text for keys. Pure functions; no state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace update_signer {

// Lower-case hex digits of `size` bytes, most significant digit first.
std::string ToHex(const uint8_t* bytes, size_t size);

// Parses exactly 2 * `size` hex digits of either case into `out`; false for
// any other length or character (and `out` is then unspecified).
bool ParseHex(std::string_view text, uint8_t* out, size_t size);

}  // namespace update_signer
