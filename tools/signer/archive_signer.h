#pragma once
// Signing a ZIP archive in place.
//
// The archive's comment becomes our signature block (platform/signature/
// signature_block.h); the archive stays a valid ZIP. An earlier block of ours
// is replaced. An archive whose comment is anything else is refused rather
// than have the maker's text dropped unseen, and so is one that the updater
// would not install (tools/signer/installation_check.h). The file is changed
// only once the new signature has been made and checked. Any thread; the file
// must not be open elsewhere.
#include <string>

#include "tools/signer/installation_check.h"
#include "tools/signer/signing_key.h"

namespace update_signer {

enum class SignStatus {
  Signed,           // had no comment; now signed
  Resigned,         // an earlier block of ours was replaced
  CannotOpen,       // missing, or no exclusive read/write access
  NotZip,           // no end-of-central-directory record ending the file, or
                    // a central directory that minizip cannot walk
  ForeignComment,   // the archive has a comment that is not ours
  WouldNotInstall,  // the updater would stop at an entry (see `stop`)
  KeyUnusable,      // CNG refused the key, or its halves do not match
  WriteFailed,      // the file could not be written or reads back unsigned
};

// `stop`, when given, says where the updater would stop for WouldNotInstall.
SignStatus SignArchive(const std::string& path, const SigningKey& key,
                       InstallationStop* stop = nullptr);

// A short English sentence for a status, for the tool's one-line messages.
const char* DescribeSignStatus(SignStatus status);

}  // namespace update_signer
