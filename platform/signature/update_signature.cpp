/*
 * Checks an archive's signature against the key built into the program.
 */
#include "platform/signature/signature.h"
#include "update_public_key.h"

namespace platform {

bool VerifyUpdateSignature(HANDLE file) { return VerifyArchiveSignature(file, kUpdatePublicKey); }

}  // namespace platform
