/*
 * Checks a signed archive in three stages over one open ArchiveFile: its first bytes, its
 * signature, then its entries. The first stage that fails decides the VerifyStatus, and a failed
 * signature is looked at once more to tell a missing block from one that does not verify.
 */
#include "tools/signer/archive_verifier.h"

#include "platform/base/read_at.h"
#include "platform/extractor/archive_file.h"
#include "platform/signature/signature.h"
#include "platform/signature/signature_block.h"

namespace update_signer {

VerifyStatus VerifyArchive(const std::string& path, const uint8_t publicKey[64],
                           InstallationStop* stop) {
  // Gives the checks below a place to write to when the caller wants no details.
  InstallationStop unused;
  if (stop == nullptr) stop = &unused;
  // Opened, looked at and read in the order the updater's installation uses.
  platform::extractor_detail::ArchiveFile archive;
  if (!archive.Open(path.c_str())) return VerifyStatus::CannotOpen;
  if (!PassesStartCheck(archive, stop)) return VerifyStatus::WouldNotInstall;
  if (!platform::VerifyArchiveSignature(archive.handle(), publicKey)) {
    // Tell the maker which half failed: the layout or the cryptography.
    namespace block = platform::signature_block;
    uint64_t size = 0;
    uint8_t tail[block::kTailSize];
    // The size test comes before the subtraction, which would wrap for a file shorter than
    // kTailSize. A failed size query or read also ends as NoBlock.
    const bool laidOut = platform::FileSize(archive.handle(), size) && size >= block::kTailSize &&
                         archive.ReadAt(size - block::kTailSize, tail, sizeof(tail)) &&
                         block::IsSignedTail(tail);
    return laidOut ? VerifyStatus::InvalidSignature : VerifyStatus::NoBlock;
  }
  // Runs only once the signature holds, so a bad signature is reported ahead of a bad entry.
  if (!EveryEntryPasses(archive, stop)) return VerifyStatus::WouldNotInstall;
  return VerifyStatus::Valid;
}

const char* DescribeVerifyStatus(VerifyStatus status) {
  switch (status) {
    case VerifyStatus::Valid:
      return "signature valid, and every entry passes the updater's checks";
    case VerifyStatus::CannotOpen:
      return "cannot open";
    case VerifyStatus::WouldNotInstall:
      return "the updater would not install it";
    case VerifyStatus::NoBlock:
      return "no signature block of ours at the end of the archive";
    case VerifyStatus::InvalidSignature:
      return "signature invalid (another key, or the archive was changed)";
  }
  return "unknown result";
}

}  // namespace update_signer
