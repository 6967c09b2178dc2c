#pragma once
// The ZIP archives and keys that the signature tests work on.
#include <string>

#include "tools/signer/signing_key.h"

namespace signature_testing {

// Text at the start of the stored entry, to find its bytes in the archive.
constexpr char kStoredMarker[] = "STORED-ENTRY-BEGINS";
// Size of the stored entry: several times the hash's read chunk.
constexpr size_t kStoredSize = 3584 * 1024;

// Writes a ZIP at `path` with a deflated text entry, a directory entry and a
// stored entry of kStoredSize bytes; `comment`, when given, is its comment.
void WriteTestArchive(const std::string& path, const char* comment = nullptr);

// A freshly generated key; fails the calling test when CNG cannot make one.
void MakeKey(update_signer::SigningKey& key);

// Replaces the last 64 bytes of `bytes` with a valid signature by `key` over
// all bytes before them, whatever the layout says.
void Resign(std::string& bytes, const update_signer::SigningKey& key);

// True when VerifyArchiveSignature accepts the file at `path` under `publicKey`.
bool VerifyFile(const std::string& path, const uint8_t publicKey[64]);

}  // namespace signature_testing
