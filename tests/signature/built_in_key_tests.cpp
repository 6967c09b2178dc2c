// The check against the key compiled in from UPDATE_PUBLIC_KEY.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/signature/signature.h"
#include "platform/base/handle.h"
#include "tests/signature/archive_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/signer/archive_signer.h"
#include "tools/signer/hex.h"

namespace signature_testing {
namespace {

using testing_support::TempDir;
using update_signer::SigningKey;

// Like VerifyFile, but passes no key, so the verdict depends on the one built into the program.
bool VerifyWithBuiltInKey(const std::string& path) {
  platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(file) << path;
  return file && platform::VerifyUpdateSignature(file.get());
}

TEST(SignatureBuiltInKey, RefusesAnArchiveSignedByAnotherKey) {
  TempDir dir;
  SigningKey key;
  MakeKey(key);
  const std::string path = dir.file("pakron.zip");
  WriteTestArchive(path);
  ASSERT_EQ(update_signer::SignStatus::Signed, update_signer::SignArchive(path, key));
  ASSERT_TRUE(VerifyFile(path, key.publicKey));
  EXPECT_FALSE(VerifyWithBuiltInKey(path));
}

// Where the test script hands over the key file (and says so at configure
// time), a key that cannot be used fails the test; elsewhere it is skipped.
#ifdef UPDATER_TESTS_GIVEN_SIGNING_KEY
#define FAIL_OR_SKIP FAIL
#else
#define FAIL_OR_SKIP GTEST_SKIP
#endif

// The test scripts hand over the key file whose public key the build was
// configured with; this shows the key reaches the program byte for byte.
TEST(SignatureBuiltInKey, AcceptsAnArchiveSignedByTheBuiltInKeysOwner) {
  const char* keyPath = std::getenv("UPDATE_SIGNING_KEY");
  if (!keyPath || !*keyPath) FAIL_OR_SKIP() << "UPDATE_SIGNING_KEY names no key file";
  SigningKey key;
  ASSERT_EQ(update_signer::KeyFileStatus::Ok, update_signer::ReadKeyFile(keyPath, key));
  std::string configured = UPDATE_PUBLIC_KEY_HEX;
  std::transform(configured.begin(), configured.end(), configured.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (update_signer::ToHex(key.publicKey, sizeof(key.publicKey)) != configured) {
    FAIL_OR_SKIP() << "the key file is not the one this build was configured with";
  }

  TempDir dir;
  const std::string path = dir.file("pakron.zip");
  WriteTestArchive(path);
  ASSERT_EQ(update_signer::SignStatus::Signed, update_signer::SignArchive(path, key));
  EXPECT_TRUE(VerifyWithBuiltInKey(path));
  std::string bytes = testing_support::ReadFileBytes(path);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
  testing_support::WriteFileBytes(path, bytes);
  EXPECT_FALSE(VerifyWithBuiltInKey(path));
}

}  // namespace
}  // namespace signature_testing
