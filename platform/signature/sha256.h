#pragma once
// SHA-256 through CNG, fed from memory or streamed from a file.
//
// One object per digest, used by one thread at a time. A failed step (the
// system's provider, a short read) makes every later step and Finish fail.
#include <cstddef>
#include <cstdint>

#include "platform/signature/bcrypt_handles.h"

namespace platform {

class Sha256 {
 public:
  static constexpr size_t kDigestSize = 32;

  Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t size);
  // Hashes `length` bytes of `file` from `offset`, in chunks of a fixed size
  // whatever the length. Moves the file pointer.
  void UpdateFromFile(HANDLE file, uint64_t offset, uint64_t length);
  // Writes the digest; false when any step failed. Ends the object's use.
  bool Finish(uint8_t digest[kDigestSize]);

 private:
  UniqueBcryptAlgorithm algorithm_;
  UniqueBcryptHash hash_;
  bool ok_ = false;
};

}  // namespace platform
