#include "platform/signature/ecdsa_p256.h"

#include <cstring>

namespace platform {

P256PublicKey ImportP256PublicKey(const uint8_t publicKey[kP256PublicKeySize]) {
  P256PublicKey result;
  result.algorithm = OpenBcryptAlgorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!result.algorithm) return result;

  uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + kP256PublicKeySize];
  BCRYPT_ECCKEY_BLOB header;
  header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header.cbKey = kP256PublicKeySize / 2;
  std::memcpy(blob, &header, sizeof(header));
  std::memcpy(blob + sizeof(header), publicKey, kP256PublicKeySize);

  BCRYPT_KEY_HANDLE key = nullptr;
  if (BCRYPT_SUCCESS(::BCryptImportKeyPair(result.algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                           &key, blob, sizeof(blob), 0))) {
    result.key.reset(key);
  }
  return result;
}

bool VerifyP256Digest(const P256PublicKey& key, const uint8_t digest[32],
                      const uint8_t signature[kP256SignatureSize]) {
  if (!key) return false;
  // CNG takes non-const pointers but does not write through them.
  return BCRYPT_SUCCESS(::BCryptVerifySignature(key.key.get(), nullptr, const_cast<PUCHAR>(digest),
                                                32, const_cast<PUCHAR>(signature),
                                                kP256SignatureSize, 0));
}

}  // namespace platform
