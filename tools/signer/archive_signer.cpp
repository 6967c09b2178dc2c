/*
 * Signs a ZIP archive in place by making its end-of-central-directory comment a signature block of
 * fixed size. SignArchive first checks the file by its path, then opens it exclusively, finds the
 * end record, hashes the content together with the new block header, signs the digest and rewrites
 * the end of the file. The checks by path must finish before the exclusive handle is taken, since
 * they open the file themselves and would be shut out by it. Nothing is written until the new
 * signature has verified in memory.
 */
#include "tools/signer/archive_signer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/signature/ecdsa_p256.h"
#include "platform/signature/sha256.h"
#include "platform/signature/signature.h"
#include "platform/signature/signature_block.h"
#include "platform/base/handle.h"
#include "platform/base/read_at.h"
#include "unzip.h"

namespace update_signer {

namespace {

namespace block = platform::signature_block;

// Signing again draws a fresh random nonce, so a signature that happens to
// hold the EOCD magic is simply made again; more than a few tries means the
// generator is broken.
constexpr int kSignAttempts = 16;

// True when minizip can open the archive and walk its whole central directory.
bool CentralDirectoryWalks(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return false;
  int status = unzGoToFirstFile(zip);
  // The loop stops at the normal end of the list or at the first record that cannot be read, and
  // only the former counts as success.
  while (status == UNZ_OK) {
    unz_file_info64 info;
    status = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (status == UNZ_OK) status = unzGoToNextFile(zip);
  }
  unzClose(zip);
  return status == UNZ_END_OF_LIST_OF_FILE;
}

// Finds the EOCD record whose comment runs exactly to the end of the file.
bool FindEndRecord(HANDLE file, uint64_t size, uint64_t& recordOffset, uint16_t& commentLength,
                   std::vector<uint8_t>& comment) {
  // The comment length is a 16-bit field, so the record begins at most kEocdSize + 65,535 bytes
  // before the end of the file; this much tail covers each possible position.
  const uint64_t span = std::min<uint64_t>(size, block::kEocdSize + 0xFFFF);
  if (span < block::kEocdSize) return false;
  std::vector<uint8_t> tail(static_cast<size_t>(span));
  if (!platform::ReadAt(file, size - span, tail.data(), static_cast<DWORD>(span))) return false;
  // Searches backward from the last offset where a whole record fits. The + 1 pairs with the
  // decrement in the condition: the first offset tried is tail.size() - kEocdSize, the last is 0,
  // and the unsigned index never wraps inside the body.
  for (size_t at = tail.size() - block::kEocdSize + 1; at-- > 0;) {
    if (std::memcmp(&tail[at], block::kEocdMagic, sizeof(block::kEocdMagic)) != 0) continue;
    const uint16_t length = platform::ReadLe16(&tail[at + block::kEocdCommentLengthOffset]);
    // The magic can also turn up by chance in entry data or in a comment, so the stated length
    // must reach the exact end. With the 22-byte record of the ZIP format, a match at 100 in a
    // 150-byte tail needs a length of 28.
    if (at + block::kEocdSize + length != tail.size()) continue;
    recordOffset = size - span + at;
    commentLength = length;
    comment.assign(tail.begin() + static_cast<std::ptrdiff_t>(at + block::kEocdSize), tail.end());
    return true;
  }
  return false;
}

// The position travels in OVERLAPPED as two 32-bit halves, so no seek is needed first. A short
// write counts as a failure.
bool WriteAt(HANDLE file, uint64_t offset, const void* data, DWORD size) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  return ::WriteFile(file, data, size, &written, &at) && written == size;
}

}  // namespace

SignStatus SignArchive(const std::string& path, const SigningKey& key, InstallationStop* stop) {
  // Tells a missing path from a file that is no ZIP; unzOpen64 fails alike for both.
  if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return SignStatus::CannotOpen;
  if (!CentralDirectoryWalks(path)) return SignStatus::NotZip;
  // Signed, it would reach every user and install nothing, or only a part.
  InstallationStop unused;
  if (!CheckInstallation(path, stop != nullptr ? stop : &unused))
    return SignStatus::WouldNotInstall;

  // Share mode 0 keeps others from opening the file while it is measured, hashed and rewritten.
  platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return SignStatus::CannotOpen;
  uint64_t size = 0;
  uint64_t record = 0;
  uint16_t commentLength = 0;
  std::vector<uint8_t> comment;
  if (!platform::FileSize(file.get(), size) ||
      !FindEndRecord(file.get(), size, record, commentLength, comment)) {
    return SignStatus::NotZip;
  }
  // The length is compared first, so memcmp never runs on an empty or shorter comment.
  const bool ours = commentLength == block::kBlockSize &&
                    std::memcmp(comment.data(), block::kMagic, sizeof(block::kMagic)) == 0;
  if (commentLength != 0 && !ours) return SignStatus::ForeignComment;

  // The new end of the file: the comment length, then the block.
  uint8_t newEnd[2 + block::kBlockSize];
  platform::WriteLe16(newEnd, block::kBlockSize);
  block::WriteHeader(newEnd + 2);
  uint8_t* signature = newEnd + 2 + block::kHeaderSize;

  // The digest covers the file up to the comment length field, then the new length and block
  // header, but not the signature itself. The length comes from newEnd because the file still
  // holds the old one.
  platform::Sha256 hash;
  hash.UpdateFromFile(file.get(), 0, record + block::kEocdCommentLengthOffset);
  hash.Update(newEnd, 2 + block::kHeaderSize);
  uint8_t digest[platform::Sha256::kDigestSize];
  if (!hash.Finish(digest)) return SignStatus::WriteFailed;

  const platform::P256PublicKey publicKey = platform::ImportP256PublicKey(key.publicKey);
  bool made = false;
  // An EOCD magic inside the block could be taken for the end record by a reader that searches
  // backward. If the tries run out, `made` stays false and the result is KeyUnusable.
  for (int attempt = 0; attempt < kSignAttempts && !made; ++attempt) {
    if (!SignDigest(key, digest, signature)) return SignStatus::KeyUnusable;
    made = !block::ContainsEocdMagic(newEnd + 2, block::kBlockSize);
  }
  // A key file whose public half does not belong to its secret signs without
  // complaint; catch it before the archive is touched.
  if (!made || !platform::VerifyP256Digest(publicKey, digest, signature)) {
    return SignStatus::KeyUnusable;
  }

  // An earlier block of ours is overwritten where it stands and the size stays the same; an
  // archive without a comment grows by kBlockSize.
  const uint64_t newSize = record + block::kEocdSize + block::kBlockSize;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(newSize);
  // The order counts: write, set the new end, flush, then verify what the file now holds through
  // the same handle.
  if (!WriteAt(file.get(), record + block::kEocdCommentLengthOffset, newEnd, sizeof(newEnd)) ||
      !::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get()) ||
      !::FlushFileBuffers(file.get()) ||
      !platform::VerifyArchiveSignature(file.get(), key.publicKey)) {
    return SignStatus::WriteFailed;
  }
  return ours ? SignStatus::Resigned : SignStatus::Signed;
}

const char* DescribeSignStatus(SignStatus status) {
  switch (status) {
    case SignStatus::Signed:
      return "signed";
    case SignStatus::Resigned:
      return "signed again (the earlier signature was replaced)";
    case SignStatus::CannotOpen:
      return "cannot open the archive for exclusive reading and writing";
    case SignStatus::NotZip:
      return "not a ZIP archive (no readable end record and central directory)";
    case SignStatus::ForeignComment:
      return "the archive has a comment of its own; remove it (for example zip -z) and sign again";
    case SignStatus::WouldNotInstall:
      return "the updater would not install it";
    case SignStatus::KeyUnusable:
      return "the key cannot sign: the key file is damaged";
    case SignStatus::WriteFailed:
      return "the signature could not be written and checked";
  }
  return "unknown result";
}

}  // namespace update_signer
