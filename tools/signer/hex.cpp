/*
 * Converts bytes to hex text and back, high nibble first in both directions, so ParseHex undoes
 * ToHex.
 */
#include "tools/signer/hex.h"

namespace update_signer {

namespace {
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string ToHex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

bool ParseHex(std::string_view text, uint8_t* out, size_t size) {
  // This check keeps the indexes 2 * i and 2 * i + 1 inside the text.
  if (text.size() != size * 2) return false;
  for (size_t i = 0; i < size; ++i) {
    const int high = DigitValue(text[2 * i]);
    const int low = DigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // Both digits are 0 to 15 here: "3c" gives 3 << 4 | 12, which is 60.
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace update_signer
