/*
 * Builds what the signature tests work on: a small unsigned ZIP with one deflated, one directory
 * and one stored entry, and a fresh key. Two more helpers act on a finished archive: Resign
 * changes bytes held in memory, while VerifyFile opens a path, so a caller that edits bytes has to
 * write them out before checking them. The void helpers report through ASSERT macros, which return
 * from the helper alone, so the calling test runs on after a failure.
 */
#include "tests/signature/archive_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/signature/sha256.h"
#include "platform/signature/signature.h"
#include "platform/base/handle.h"
#include "zip.h"

namespace signature_testing {

namespace {

// Method 0 stores the bytes as they are and takes level 0 with it. A directory entry comes in with
// size 0 and skips the write.
void AddEntry(zipFile zip, const char* name, const void* data, size_t size, int method) {
  zip_fileinfo info = {};
  ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                        method ? Z_DEFAULT_COMPRESSION : 0));
  if (size > 0) {
    ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, data, static_cast<unsigned>(size)));
  }
  ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zip));
}

}  // namespace

void WriteTestArchive(const std::string& path, const char* comment) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(nullptr, zip);
  const std::string text(3000, 'a');
  AddEntry(zip, "readme.txt", text.data(), text.size(), Z_DEFLATED);
  AddEntry(zip, "bin/", nullptr, 0, 0);
  // Incompressible bytes, so that the entry's data stays spread over many
  // hash chunks whatever the method.
  std::vector<unsigned char> stored(kStoredSize);
  // The fixed seed gives the same bytes on each run. The top byte is taken because the low bits of
  // such a generator repeat after short periods.
  uint32_t state = 12345;
  for (unsigned char& byte : stored) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  // The - 1 leaves out the terminating NUL, so 19 marker bytes overwrite the start.
  std::memcpy(stored.data(), kStoredMarker, sizeof(kStoredMarker) - 1);
  AddEntry(zip, "bin/blob.dat", stored.data(), stored.size(), 0);
  ASSERT_EQ(ZIP_OK, zipClose(zip, comment));
}

void MakeKey(update_signer::SigningKey& key) {
  ASSERT_TRUE(update_signer::GenerateSigningKey(key));
}

void Resign(std::string& bytes, const update_signer::SigningKey& key) {
  ASSERT_GE(bytes.size(), 64u);
  platform::Sha256 hash;
  hash.Update(bytes.data(), bytes.size() - 64);
  uint8_t digest[32];
  ASSERT_TRUE(hash.Finish(digest));
  uint8_t signature[64];
  ASSERT_TRUE(update_signer::SignDigest(key, digest, signature));
  bytes.replace(bytes.size() - 64, 64, reinterpret_cast<const char*>(signature), 64);
}

bool VerifyFile(const std::string& path, const uint8_t publicKey[64]) {
  platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(file) << path;
  return file && platform::VerifyArchiveSignature(file.get(), publicKey);
}

}  // namespace signature_testing
