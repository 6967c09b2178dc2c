#pragma once
// Little-endian values in byte buffers, as ZIP headers and our signature block
// store them. The buffer must hold the whole value; no alignment is needed.
#include <cstdint>

namespace platform {

inline uint16_t ReadLe16(const void* at) {
  const auto* bytes = static_cast<const unsigned char*>(at);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t ReadLe32(const void* at) {
  const auto* bytes = static_cast<const unsigned char*>(at);
  return static_cast<uint32_t>(ReadLe16(bytes)) | static_cast<uint32_t>(ReadLe16(bytes + 2)) << 16;
}

inline uint64_t ReadLe64(const void* at) {
  const auto* bytes = static_cast<const unsigned char*>(at);
  return static_cast<uint64_t>(ReadLe32(bytes)) | static_cast<uint64_t>(ReadLe32(bytes + 4)) << 32;
}

inline void WriteLe16(void* at, uint16_t value) {
  auto* bytes = static_cast<unsigned char*>(at);
  bytes[0] = static_cast<unsigned char>(value & 0xFF);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace platform
