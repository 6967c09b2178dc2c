#pragma once
// The maker's signature over an update archive.
//
// Both checks read the open archive through `file` (opened for reading, not
// overlapped; the caller keeps writers out so the bytes cannot change while
// they are checked) and may move its file pointer. They never keep `file`,
// hold at most a buffer of 1 MiB and can run on any thread. Any failure to read
// the file or to use the system's cryptography counts as "not signed".
#include <cstdint>

#include "platform/base/win32.h"

namespace platform {

// True when the open archive `file` ends in a signature block of ours that is a
// valid signature, by the built-in public key, over every byte before it.
bool VerifyUpdateSignature(HANDLE file);

// The same check against `publicKey`: the P-256 point X then Y, 32 bytes each,
// big-endian (docs/signing.md). Needs no built-in key, so the maker's tool
// uses it too.
bool VerifyArchiveSignature(HANDLE file, const uint8_t publicKey[64]);

}  // namespace platform
