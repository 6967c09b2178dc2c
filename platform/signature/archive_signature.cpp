#include "platform/base/read_at.h"
#include "platform/signature/ecdsa_p256.h"
#include "platform/signature/sha256.h"
#include "platform/signature/signature.h"
#include "platform/signature/signature_block.h"

namespace platform {

bool VerifyArchiveSignature(HANDLE file, const uint8_t publicKey[64]) {
  using namespace signature_block;
  uint64_t size = 0;
  if (!FileSize(file, size) || size < kTailSize) return false;

  // The record's place is fixed by the layout, so bytes added after the
  // signature, or an archive cut short, move the tail and fail here.
  uint8_t tail[kTailSize];
  if (!ReadAt(file, size - kTailSize, tail, kTailSize) || !IsSignedTail(tail)) return false;

  const P256PublicKey key = ImportP256PublicKey(publicKey);
  if (!key) return false;

  Sha256 hash;
  hash.UpdateFromFile(file, 0, size - kSignatureSize);
  uint8_t digest[Sha256::kDigestSize];
  if (!hash.Finish(digest)) return false;
  return VerifyP256Digest(key, digest, tail + kTailSize - kSignatureSize);
}

}  // namespace platform
