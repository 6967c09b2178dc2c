// The maker's side: key files and signing an archive in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/signature/signature_block.h"
#include "tests/extractor/zip_fixture.h"
#include "tests/signature/archive_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/signer/archive_signer.h"
#include "tools/signer/archive_verifier.h"
#include "tools/signer/hex.h"
#include "unzip.h"

namespace signature_testing {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using update_signer::InstallationStop;
using update_signer::SignArchive;
using update_signer::SigningKey;
using update_signer::SignStatus;
using update_signer::VerifyArchive;
using update_signer::VerifyStatus;
namespace block = platform::signature_block;
namespace zf = extractor_tests;

// Writes the same fixture.zip on each call and hands back its bytes, so one test can take a plain
// and a commented archive in turn.
std::string PlainArchive(const TempDir& dir, const char* comment = nullptr) {
  const std::string path = dir.file("fixture.zip");
  WriteTestArchive(path, comment);
  return ReadFileBytes(path);
}

TEST(SignatureSigner, RefusesWhatItCannotSignAndLeavesItUntouched) {
  TempDir dir;
  SigningKey key;
  MakeKey(key);
  const std::string plain = PlainArchive(dir);
  std::string brokenDirectory = plain;
  // Turns the signature of the last central record from PK 1 2 into PK 1 3. The end record stays
  // whole, so the archive can be refused only by looking into the directory itself.
  brokenDirectory[brokenDirectory.rfind(std::string("PK\1\2", 4)) + 3] = 3;

  // Without a comment the end record is the last 22 bytes, so the "cut short" case leaves 17 of
  // them. The foreign comment has a status of its own because that archive is a readable ZIP,
  // whose comment signing would have to replace.
  const struct {
    const char* name;
    std::string bytes;
    SignStatus expected;
  } cases[] = {
      {"text", "this is not an archive\n", SignStatus::NotZip},
      {"empty", "", SignStatus::NotZip},
      {"cut short", plain.substr(0, plain.size() - 5), SignStatus::NotZip},
      {"broken central directory", brokenDirectory, SignStatus::NotZip},
      {"foreign comment", PlainArchive(dir, "release notes"), SignStatus::ForeignComment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("target.zip");
    WriteFileBytes(path, c.bytes);
    EXPECT_EQ(c.expected, SignArchive(path, key));
    // A refusal must not have written anything, not even a changed comment length.
    EXPECT_EQ(c.bytes, ReadFileBytes(path));
  }
  EXPECT_EQ(SignStatus::CannotOpen, SignArchive(dir.file("missing.zip"), key));
}

TEST(SignatureSigner, SigningAgainReplacesOurBlockAndKeepsEveryEntryReadable) {
  TempDir dir;
  SigningKey first, second;
  MakeKey(first);
  MakeKey(second);
  const std::string path = dir.file("update.zip");
  WriteTestArchive(path);
  // The size before signing is the yardstick: the first signing adds exactly one block, and the
  // second must leave the size as it is, which shows that the old block was replaced and not
  // followed by another.
  const size_t plainSize = ReadFileBytes(path).size();

  ASSERT_EQ(SignStatus::Signed, SignArchive(path, first));
  EXPECT_EQ(plainSize + block::kBlockSize, ReadFileBytes(path).size());
  ASSERT_EQ(SignStatus::Resigned, SignArchive(path, second));
  EXPECT_EQ(plainSize + block::kBlockSize, ReadFileBytes(path).size());
  EXPECT_TRUE(VerifyFile(path, second.publicKey));
  // The first key no longer fits, so the signature itself was renewed along with the status.
  EXPECT_FALSE(VerifyFile(path, first.publicKey));

  // Read as the extractor will: minizip, every entry to its end (the CRC is
  // checked on close).
  unzFile zip = unzOpen64(path.c_str());
  ASSERT_NE(nullptr, zip);
  unz_global_info64 global;
  ASSERT_EQ(UNZ_OK, unzGetGlobalInfo64(zip, &global));
  EXPECT_EQ(3u, global.number_entry);
  // To a ZIP reader the block is nothing but the archive comment, which is why the entries stay
  // readable.
  EXPECT_EQ(block::kBlockSize, global.size_comment);
  size_t total = 0;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    ASSERT_EQ(UNZ_OK, unzOpenCurrentFile(zip));
    char buffer[8192];
    int read;
    while ((read = unzReadCurrentFile(zip, buffer, sizeof(buffer))) > 0) total += read;
    // The loop ends on 0 at the end of the entry and on a negative value for a read error; this
    // tells the two apart.
    EXPECT_EQ(0, read);
    EXPECT_EQ(UNZ_OK, unzCloseCurrentFile(zip));
  }
  unzClose(zip);
  // The 3000 bytes of text, nothing for the directory and 3584 * 1024 = 3670016 stored bytes make
  // 3673016.
  EXPECT_EQ(3000 + kStoredSize, total);
}

// `zip` (which has no comment) with our block as its comment and a valid
// signature by `key`, made without the signer's checks, as another tool might.
std::string SignedRegardless(std::string zip, const SigningKey& key) {
  // With no comment the archive ends in the end record, whose last two bytes are the comment
  // length. They have to be set before the block is appended, while they can still be found from
  // the end.
  platform::WriteLe16(reinterpret_cast<uint8_t*>(&zip[zip.size() - 2]), block::kBlockSize);
  uint8_t header[block::kHeaderSize];
  block::WriteHeader(header);
  zip.append(reinterpret_cast<const char*>(header), sizeof(header));
  // Room for the signature. Resign hashes what comes before the last 64 bytes and overwrites these
  // zeros, so the header and the new comment length are covered.
  zip.append(block::kSignatureSize, '\0');
  Resign(zip, key);
  return zip;
}

// Sets `bits` in the flags, or the method, of entry `index`, in its local
// header and its central record alike.
std::string WithFlags(std::string zip, int index, uint32_t bits) {
  // The flags stand at 6 in a local header and at 8 in a central record, which has one more 2-byte
  // version field in front. The method follows the flags in both, hence 8 and 10 in WithMethod.
  const size_t local = zf::LocalHeaderAt(zip, index) + 6;
  const size_t central = zf::CentralRecordAt(zip, index) + 8;
  // OR keeps the flags that are already set, whereas WithMethod replaces the old method.
  zf::Put16(zip, local, zf::Get16(zip, local) | bits);
  zf::Put16(zip, central, zf::Get16(zip, central) | bits);
  return zip;
}
// Changes just the number; the entry's data stays packed as it was. Both headers get the same
// value, so a refusal cannot come from a disagreement between them.
std::string WithMethod(std::string zip, int index, uint32_t method) {
  zf::Put16(zip, zf::LocalHeaderAt(zip, index) + 8, method);
  zf::Put16(zip, zf::CentralRecordAt(zip, index) + 10, method);
  return zip;
}

// Archives whose signature would be valid but that the updater would install
// not at all or only in part: sign refuses each and leaves it untouched, and
// verify refuses it once it is signed all the same; both name the entry.
TEST(SignatureSigner, SignAndVerifyRefuseWhatTheUpdaterWouldNotInstallNamingTheEntry) {
  TempDir dir;
  SigningKey key;
  MakeKey(key);
  // Entry 0 is readme.txt, 1 is bin/ and 2 is bin/app.dll; the cases below count on this order.
  const std::string good =
      zf::MakeZip({zf::File("readme.txt", std::string(500, 'r')), zf::Directory("bin/"),
                   zf::File("bin/app.dll", std::string(2000, 'd'))});
  std::string localCrcChanged = good;
  // The CRC stands at 14 in the local header. One bit is changed there and not in the central
  // record, so the two disagree about entry 2.
  const size_t crc = zf::LocalHeaderAt(localCrcChanged, 2) + 14;
  zf::Put32(localCrcChanged, crc, zf::Get32(localCrcChanged, crc) ^ 1u);

  // `index` and `entry` name the entry at fault, counted from 0. In the first case a 22-byte stub
  // pushes the first local header away from the start of the file. In the large-entry case 70000
  // is 0x11170, whose upper half is 1, so the word is not zero although the name length is. In the
  // method cases 12 is bzip2 and 14 is LZMA; flag bit 0 marks encryption.
  const struct {
    const char* name;
    std::string bytes;
    int32_t index;
    std::string entry;
    const char* reason;  // a word the reason must hold
  } cases[] = {
      {"bytes before the first entry", "MZ self-extractor stub" + good, 0, "readme.txt", "begin"},
      {"empty first name", zf::MakeZip({zf::File("", "x"), zf::File("app.exe", "y")}), 0, "",
       "empty"},
      // The first look lets it pass (the word it reads also holds the upper
      // half of the entry's size), the name check does not.
      {"empty first name of a large entry",
       zf::MakeZip({zf::File("", std::string(70000, 'x'), 0), zf::File("app.exe", "y")}), 0, "",
       "refuses its name"},
      {"bzip2 entry", WithMethod(good, 2, 12), 2, "bin/app.dll", "bzip2"},
      {"LZMA entry", WithMethod(good, 0, 14), 0, "readme.txt", "LZMA"},
      {"encrypted entry", WithFlags(good, 2, 0x0001), 2, "bin/app.dll", "encrypted"},
      {"local header disagrees", localCrcChanged, 2, "bin/app.dll", "local header"},
      {"name leading out",
       zf::MakeZip({zf::File("readme.txt", "a"), zf::File("../outside.dll", "b")}), 1,
       "../outside.dll", "refuses its name"},
      {"device name", zf::MakeZip({zf::Directory("bin/"), zf::File("bin/CON.txt", "c")}), 1,
       "bin/CON.txt", "refuses its name"},
      {"stream name", zf::MakeZip({zf::File("app.exe", "e"), zf::File("app.exe:hidden", "h")}), 1,
       "app.exe:hidden", "refuses its name"},
  };
  // Each case goes through both tools: first the unsigned bytes to SignArchive, then the same
  // bytes with a signature forced on them to VerifyArchive. target.zip is written anew before each
  // step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("target.zip");
    WriteFileBytes(path, c.bytes);
    InstallationStop signStop;
    EXPECT_EQ(SignStatus::WouldNotInstall, SignArchive(path, key, &signStop));
    EXPECT_EQ(c.bytes, ReadFileBytes(path));
    EXPECT_EQ(c.index, signStop.index);
    EXPECT_EQ(c.entry, signStop.name);
    EXPECT_NE(std::string::npos, signStop.reason.find(c.reason)) << signStop.reason;

    WriteFileBytes(path, SignedRegardless(c.bytes, key));
    // Shows that the refusal below is about the entry, as the signature alone would pass.
    ASSERT_TRUE(VerifyFile(path, key.publicKey)) << "the signature itself must be valid";
    InstallationStop verifyStop;
    EXPECT_EQ(VerifyStatus::WouldNotInstall, VerifyArchive(path, key.publicKey, &verifyStop));
    EXPECT_EQ(c.index, verifyStop.index);
    EXPECT_EQ(c.entry, verifyStop.name);
    // Signer and verifier have to give the same reason, word for word, not just hold the same
    // keyword.
    EXPECT_EQ(signStop.reason, verifyStop.reason);
  }

  const std::string path = dir.file("good.zip");
  WriteFileBytes(path, good);
  // The counterpart to the refusals: the unchanged archive goes from NoBlock to Valid by signing,
  // and under a different key it is InvalidSignature, not WouldNotInstall.
  EXPECT_EQ(VerifyStatus::NoBlock, VerifyArchive(path, key.publicKey));
  ASSERT_EQ(SignStatus::Signed, SignArchive(path, key));
  EXPECT_EQ(VerifyStatus::Valid, VerifyArchive(path, key.publicKey));
  SigningKey other;
  MakeKey(other);
  EXPECT_EQ(VerifyStatus::InvalidSignature, VerifyArchive(path, other.publicKey));
}

TEST(SignatureSigner, RefusesAKeyWhosePublicHalfIsAnotherKeys) {
  TempDir dir;
  SigningKey key, other;
  MakeKey(key);
  MakeKey(other);
  // The secret stays that of `key`, so a signature made with it could not be verified with the
  // public key now beside it.
  std::memcpy(key.publicKey, other.publicKey, sizeof(key.publicKey));
  const std::string path = dir.file("update.zip");
  WriteTestArchive(path);
  const std::string before = ReadFileBytes(path);
  EXPECT_EQ(SignStatus::KeyUnusable, SignArchive(path, key));
  // The mismatch has to be noticed before the archive is written to.
  EXPECT_EQ(before, ReadFileBytes(path));
}

// The second write uses a different key on purpose: with the same one an overwrite would leave the
// same content and go unnoticed.
TEST(SignatureKeyFile, RoundTripsAndIsNeverOverwritten) {
  TempDir dir;
  SigningKey key, other, read;
  MakeKey(key);
  MakeKey(other);
  const std::string path = dir.file("maker.key");
  ASSERT_EQ(update_signer::KeyFileStatus::Ok, update_signer::WriteNewKeyFile(path, key));
  // Taken before the second write, to compare the file byte for byte afterwards.
  const std::string text = ReadFileBytes(path);
  EXPECT_EQ(update_signer::KeyFileStatus::Exists, update_signer::WriteNewKeyFile(path, other));
  EXPECT_EQ(text, ReadFileBytes(path));

  ASSERT_EQ(update_signer::KeyFileStatus::Ok, update_signer::ReadKeyFile(path, read));
  EXPECT_EQ(0, std::memcmp(key.publicKey, read.publicKey, sizeof(key.publicKey)));
  // Both halves are compared, since a file that lost or mixed up one of them could still read
  // without an error.
  EXPECT_EQ(0, std::memcmp(key.secret, read.secret, sizeof(key.secret)));
  EXPECT_EQ(update_signer::KeyFileStatus::Missing,
            update_signer::ReadKeyFile(dir.file("none.key"), read));
}

TEST(SignatureKeyFile, ParsesOnlyOneWellFormedKeyLine) {
  // 192 hex digits are 96 bytes: 64 for the public key and 32 for the private value of a P-256
  // key. The repeated digit is filler and no generated key, so the accepted cases show that
  // parsing judges the form of the line.
  const std::string hex(192, 'a');
  const std::string line = "QVUS-P256-PRIVATE-KEY:" + hex;
  // Comments, blank lines, CRLF, a trailing space and a missing last newline are allowed. Refused
  // are 191 or 193 digits, a digit that is not hex, a second key line, the public key's prefix and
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
