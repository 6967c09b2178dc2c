#include "tools/signer/archive_verifier.h"

#include "platform/signature/read_at.h"
#include "platform/signature/signature.h"
#include "platform/signature/signature_block.h"
#include "platform/toolkit/handle.h"

namespace update_signer {

VerifyStatus VerifyArchive(const std::string& path, const uint8_t publicKey[64]) {
  platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return VerifyStatus::kCannotOpen;
  if (platform::VerifyArchiveSignature(file.get(), publicKey)) return VerifyStatus::kValid;
  // Tell the maker which half failed: the layout or the cryptography.
  namespace block = platform::signature_block;
  uint64_t size = 0;
  uint8_t tail[block::kTailSize];
  const bool laidOut = platform::FileSize(file.get(), size) && size >= block::kTailSize &&
                       platform::ReadAt(file.get(), size - block::kTailSize, tail, sizeof(tail)) &&
                       block::IsSignedTail(tail);
  return laidOut ? VerifyStatus::kInvalidSignature : VerifyStatus::kNoBlock;
}

const char* DescribeVerifyStatus(VerifyStatus status) {
  switch (status) {
    case VerifyStatus::kValid:
      return "signature valid";
    case VerifyStatus::kCannotOpen:
      return "cannot open";
    case VerifyStatus::kNoBlock:
      return "no signature block of ours at the end of the archive";
    case VerifyStatus::kInvalidSignature:
      return "signature invalid (another key, or the archive was changed)";
  }
  return "unknown result";
}

}  // namespace update_signer
