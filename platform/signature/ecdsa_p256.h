#pragma once
// ECDSA over P-256 public-key operations through CNG.
//
// Keys are the point X then Y, 32 bytes each, big-endian; signatures r then s,
// 32 bytes each, big-endian, as CNG makes them. Any thread.
#include <cstdint>

#include "platform/signature/bcrypt_handles.h"

namespace platform {

constexpr size_t kP256PublicKeySize = 64;
constexpr size_t kP256SignatureSize = 64;

// A CNG key for `publicKey`; empty when CNG refuses it (not a P-256 point).
// Keeps the algorithm provider it needs open as long as the key lives.
struct P256PublicKey {
  UniqueBcryptAlgorithm algorithm;
  UniqueBcryptKey key;
  explicit operator bool() const { return static_cast<bool>(key); }
};
P256PublicKey ImportP256PublicKey(const uint8_t publicKey[kP256PublicKeySize]);

// True when `signature` is valid for the 32-byte `digest` under `key`.
bool VerifyP256Digest(const P256PublicKey& key, const uint8_t digest[32],
                      const uint8_t signature[kP256SignatureSize]);

}  // namespace platform
