#include "platform/signature/sha256.h"

#include <algorithm>
#include <vector>

#include "platform/base/read_at.h"

namespace platform {

namespace {
// Large enough that the reads cost next to nothing beside the hash itself.
constexpr DWORD kChunkSize = 1024 * 1024;
}  // namespace

Sha256::Sha256() : algorithm_(OpenBcryptAlgorithm(BCRYPT_SHA256_ALGORITHM)) {
  if (!algorithm_) return;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(algorithm_.get(), &hash, nullptr, 0, nullptr, 0, 0))) {
    return;
  }
  hash_.reset(hash);
  ok_ = true;
}

void Sha256::Update(const void* data, size_t size) {
  if (!ok_ || size == 0) return;
  // CNG takes a non-const pointer but does not write through it.
  ok_ = BCRYPT_SUCCESS(::BCryptHashData(hash_.get(), static_cast<PUCHAR>(const_cast<void*>(data)),
                                        static_cast<ULONG>(size), 0));
}

void Sha256::UpdateFromFile(HANDLE file, uint64_t offset, uint64_t length) {
  if (!ok_ || length == 0) return;
  // Never larger than the range: 150000 bytes are read as 65536, 65536 and 18928.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(length, kChunkSize)));
  while (ok_ && length > 0) {
    const DWORD size = static_cast<DWORD>(std::min<uint64_t>(length, chunk.size()));
    if (!ReadAt(file, offset, chunk.data(), size)) {
      ok_ = false;
      return;
    }
    Update(chunk.data(), size);
    offset += size;
    length -= size;
  }
}

bool Sha256::Finish(uint8_t digest[kDigestSize]) {
  if (ok_) ok_ = BCRYPT_SUCCESS(::BCryptFinishHash(hash_.get(), digest, kDigestSize, 0));
  const bool done = ok_;
  // Cleared after success too, so a second Finish returns false.
  ok_ = false;
  return done;
}

}  // namespace platform
