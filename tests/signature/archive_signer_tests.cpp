// The maker's side: key files and signing an archive in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/signature/signature_block.h"
#include "tests/signature/archive_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/signer/archive_signer.h"
#include "tools/signer/hex.h"
#include "unzip.h"

namespace signature_testing {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using update_signer::SignArchive;
using update_signer::SigningKey;
using update_signer::SignStatus;
namespace block = platform::signature_block;

// Returns the bytes and not the path, because each call overwrites the same fixture.zip.
std::string PlainArchive(const TempDir& dir, const char* comment = nullptr) {
  const std::string path = dir.file("fixture.zip");
  WriteTestArchive(path, comment);
  return ReadFileBytes(path);
}

// Runs each unsuitable input through SignArchive and compares the file with its former bytes, so a
// refusal that had already written something would show.
TEST(SignatureSigner, RefusesWhatItCannotSignAndLeavesItUntouched) {
  TempDir dir;
  SigningKey key;
  MakeKey(key);
  const std::string plain = PlainArchive(dir);
  std::string brokenDirectory = plain;
  // Turns the last directory header's magic from PK\1\2 into PK\1\3 and leaves the end record
  // whole, so noticing it takes a look at the directory itself.
  brokenDirectory[brokenDirectory.rfind(std::string("PK\1\2", 4)) + 3] = 3;

  // Without a comment the end record is the last 22 bytes of the file, so "cut short" leaves 17 of
  // them. The foreign comment sits in an otherwise sound archive, which is why it has a status of
  // its own.
  const struct {
    const char* name;
    std::string bytes;
    SignStatus expected;
  } cases[] = {
      {"text", "this is not an archive\n", SignStatus::kNotZip},
      {"empty", "", SignStatus::kNotZip},
      {"cut short", plain.substr(0, plain.size() - 5), SignStatus::kNotZip},
      {"broken central directory", brokenDirectory, SignStatus::kNotZip},
      {"foreign comment", PlainArchive(dir, "release notes"), SignStatus::kForeignComment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("target.zip");
    WriteFileBytes(path, c.bytes);
    EXPECT_EQ(c.expected, SignArchive(path, key));
    EXPECT_EQ(c.bytes, ReadFileBytes(path));
  }
  EXPECT_EQ(SignStatus::kCannotOpen, SignArchive(dir.file("missing.zip"), key));
}

// Signs one archive with two keys in turn. The size shows whether the second block took the place
// of the first, the two verifications show whose signature is left, and a full read shows that the
// entries survived.
TEST(SignatureSigner, SigningAgainReplacesOurBlockAndKeepsEveryEntryReadable) {
  TempDir dir;
  SigningKey first, second;
  MakeKey(first);
  MakeKey(second);
  const std::string path = dir.file("update.zip");
  WriteTestArchive(path);
  const size_t plainSize = ReadFileBytes(path).size();

  ASSERT_EQ(SignStatus::kSigned, SignArchive(path, first));
  EXPECT_EQ(plainSize + block::kBlockSize, ReadFileBytes(path).size());
  ASSERT_EQ(SignStatus::kResigned, SignArchive(path, second));
  // The same size as after the first signing: a second block added behind the first would make it
  // kBlockSize larger.
  EXPECT_EQ(plainSize + block::kBlockSize, ReadFileBytes(path).size());
  EXPECT_TRUE(VerifyFile(path, second.publicKey));
  EXPECT_FALSE(VerifyFile(path, first.publicKey));

  // Read as the extractor will: minizip, every entry to its end (the CRC is
  // checked on close).
  unzFile zip = unzOpen64(path.c_str());
  ASSERT_NE(nullptr, zip);
  unz_global_info64 global;
  ASSERT_EQ(UNZ_OK, unzGetGlobalInfo64(zip, &global));
  EXPECT_EQ(3u, global.number_entry);
  // The block is the whole archive comment, so a ZIP reader passes over it.
  EXPECT_EQ(block::kBlockSize, global.size_comment);
  size_t total = 0;
  // An error status ends this loop just as the end of the list does; the total checked below
  // reveals entries that were missed.
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    ASSERT_EQ(UNZ_OK, unzOpenCurrentFile(zip));
    char buffer[8192];
    int read;
    while ((read = unzReadCurrentFile(zip, buffer, sizeof(buffer))) > 0) total += read;
    // Zero means the end of the entry, a negative value a read error.
    EXPECT_EQ(0, read);
    EXPECT_EQ(UNZ_OK, unzCloseCurrentFile(zip));
  }
  unzClose(zip);
  // 3000 bytes of text, nothing for the directory entry and 204800 stored bytes make 207800.
  EXPECT_EQ(3000 + kStoredSize, total);
}

TEST(SignatureSigner, RefusesAKeyWhosePublicHalfIsAnotherKeys) {
  TempDir dir;
  SigningKey key, other;
  MakeKey(key);
  MakeKey(other);
  // The secret stays that of the first key, so a signature made with it could not be verified
  // under the public half now beside it.
  std::memcpy(key.publicKey, other.publicKey, sizeof(key.publicKey));
  const std::string path = dir.file("update.zip");
  WriteTestArchive(path);
  const std::string before = ReadFileBytes(path);
  EXPECT_EQ(SignStatus::kKeyUnusable, SignArchive(path, key));
  EXPECT_EQ(before, ReadFileBytes(path));
}

TEST(SignatureKeyFile, RoundTripsAndIsNeverOverwritten) {
  TempDir dir;
  SigningKey key, other, read;
  MakeKey(key);
  MakeKey(other);
  const std::string path = dir.file("maker.key");
  ASSERT_EQ(update_signer::KeyFileStatus::kOk, update_signer::WriteNewKeyFile(path, key));
  const std::string text = ReadFileBytes(path);
  // Writes a different key, so that an overwrite would change the text compared next.
  EXPECT_EQ(update_signer::KeyFileStatus::kExists, update_signer::WriteNewKeyFile(path, other));
  EXPECT_EQ(text, ReadFileBytes(path));

  ASSERT_EQ(update_signer::KeyFileStatus::kOk, update_signer::ReadKeyFile(path, read));
  EXPECT_EQ(0, std::memcmp(key.publicKey, read.publicKey, sizeof(key.publicKey)));
  EXPECT_EQ(0, std::memcmp(key.secret, read.secret, sizeof(key.secret)));
  EXPECT_EQ(update_signer::KeyFileStatus::kMissing,
            update_signer::ReadKeyFile(dir.file("none.key"), read));
}

TEST(SignatureKeyFile, ParsesOnlyOneWellFormedKeyLine) {
  // 192 hex digits are 96 bytes, as many as a P-256 public point and private value take together
  // (64 + 32).
  const std::string hex(192, 'a');
  const std::string line = "QVUS-P256-PRIVATE-KEY:" + hex;
  // Comments, blank lines, CRLF, a trailing space and a missing final newline are accepted.
  // Refused are 191 or 193 digits, a non-hex digit, a second key line, another label and any other
  // text after the key.
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {line + "\n", true},
      {"# comment\r\n\r\n" + line + " \r\n", true},
      {line, true},
      {"", false},
      {"# only a comment\n", false},
      {line.substr(0, line.size() - 1) + "\n", false},
      {line + "a\n", false},
      {line.substr(0, line.size() - 1) + "g\n", false},
      {line + "\n" + line + "\n", false},
      {"QVUS-P256-PUBLIC-KEY:" + hex + "\n", false},
      {line + "\ntrailing text\n", false},
  };
  for (const auto& c : cases) {
    SigningKey key;
    EXPECT_EQ(c.valid, update_signer::ParseKeyFile(c.text, key)) << c.text;
  }
}

}  // namespace
}  // namespace signature_testing
