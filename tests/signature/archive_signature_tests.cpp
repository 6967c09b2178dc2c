// The check of a signed archive against a given key, on one signed fixture
// changed in each way that must (or must not) fail.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "platform/signature/signature_block.h"
#include "tests/signature/archive_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/signer/archive_signer.h"

namespace signature_testing {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using update_signer::SigningKey;
namespace block = platform::signature_block;

// Built once per test process: making keys and signing are the slow part.
struct Shared {
  TempDir dir{"qvsig"};
  SigningKey key;
  SigningKey otherKey;
  std::string unsignedZip;
  std::string signedZip;
  std::string signedByOther;
};
// Set in SetUpTestSuite and null outside the suite's run. The lambdas in kCases read it when they
// are called, so the table itself can be built while it is still null.
Shared* shared = nullptr;

// Signing happens in place, so the result is read back from the same file. Each call reuses the
// name sign.zip, which is why the bytes are returned and not the path.
std::string SignedWith(const std::string& unsignedZip, const SigningKey& key) {
  const std::string path = shared->dir.file("sign.zip");
  WriteFileBytes(path, unsignedZip);
  EXPECT_EQ(update_signer::SignStatus::Signed, update_signer::SignArchive(path, key));
  return ReadFileBytes(path);
}

// Offsets into the signed fixture.
size_t Tail(const std::string& z) { return z.size() - block::kTailSize; }
size_t Block(const std::string& z) { return z.size() - block::kBlockSize; }
// Finds the marker only because that entry is stored, not deflated. Gives npos when the fixture
// was not built, which the test asserts on before running a case.
size_t StoredData(const std::string& z) { return z.find(kStoredMarker); }
// A local header has 30 fixed bytes, then the name and the extra field, whose lengths stand at 26
// and 28. With the 10-byte name "readme.txt" and no extra field the data begins at 30 + 10 + 0 =
// 40.
size_t FirstEntryData(const std::string& z) {
  const auto* header = reinterpret_cast<const uint8_t*>(z.data());
  return 30 + platform::ReadLe16(header + 26) + platform::ReadLe16(header + 28);
}
// Searches from the end, so this is the record of the last entry, not the start of the directory.
size_t CentralDirectory(const std::string& z) { return z.rfind(std::string("PK\1\2", 4)); }

// XOR with 1 changes the byte whatever its value, so a flipped archive differs from the fixture.
void Flip(std::string& z, size_t at) { z[at] = static_cast<char>(z[at] ^ 0x01); }
// Finds the end record by counting back from the end of the string, so it has to run before
// anything is inserted or appended behind that record.
void SetCommentLength(std::string& z, uint16_t length) {
  platform::WriteLe16(reinterpret_cast<uint8_t*>(&z[Tail(z) + block::kEocdCommentLengthOffset]),
                      length);
}

// One way of changing the archive and the verdict expected for it. `make` is a plain function
// pointer, so its lambdas cannot capture and reach keys and other archives through `shared`.
struct Case {
  const char* name;
  bool valid;
  // Turns the signed fixture into the archive under test.
  void (*make)(std::string& z);
};

const Case kCases[] = {
    {"Signed", true, [](std::string&) {}},
    {"ResignedUnchanged", true, [](std::string& z) { Resign(z, shared->key); }},
    {"Unsigned", false, [](std::string& z) { z = shared->unsignedZip; }},
    {"UnsignedWithForeignComment", false,
     [](std::string& z) {
       const std::string path = shared->dir.file("comment.zip");
       WriteTestArchive(path, "released 2024, build 7");
       z = ReadFileBytes(path);
     }},
    {"SignedByAnotherKey", false, [](std::string& z) { z = shared->signedByOther; }},
    {"ByteChangedInDeflatedEntry", false, [](std::string& z) { Flip(z, FirstEntryData(z) + 2); }},
    {"ByteChangedDeepInStoredEntry", false,
     [](std::string& z) { Flip(z, StoredData(z) + kStoredSize / 2); }},
    {"ByteChangedInCentralDirectory", false,
     [](std::string& z) { Flip(z, CentralDirectory(z) + 16); }},
    {"ByteChangedInEndRecord", false, [](std::string& z) { Flip(z, Tail(z) + 10); }},
    {"ByteChangedInBlockMagic", false, [](std::string& z) { Flip(z, Block(z)); }},
    {"ByteChangedInSignature", false, [](std::string& z) { Flip(z, z.size() - 1); }},
    {"OneByteAppended", false, [](std::string& z) { z += '\0'; }},
    {"SignedTailAppendedAgain", false, [](std::string& z) { z += z.substr(Tail(z)); }},
    {"LastByteCut", false, [](std::string& z) { z.pop_back(); }},
    {"CutToHalf", false, [](std::string& z) { z.resize(z.size() / 2); }},
    {"CutToLessThanTail", false, [](std::string& z) { z.resize(block::kTailSize - 1); }},
    {"Empty", false, [](std::string& z) { z.clear(); }},
    // The rest carry a valid signature over a wrong layout, so only the
    // layout check can refuse them.
    {"CommentLengthZeroResigned", false,
     [](std::string& z) {
       SetCommentLength(z, 0);
       Resign(z, shared->key);
     }},
    {"CommentLengthShortResigned", false,
     [](std::string& z) {
       // One less than the block: the comment now ends one byte before the file does. The length
       // field lies in the signed bytes, so Resign has to come after the change.
       SetCommentLength(z, block::kBlockSize - 1);
       Resign(z, shared->key);
     }},
    {"CommentLengthPastEndResigned", false,
     [](std::string& z) {
       // One more than the block: the comment would end one byte past the end of the file.
       SetCommentLength(z, block::kBlockSize + 1);
       Resign(z, shared->key);
     }},
    {"ForeignTextBeforeBlockResigned", false,
     [](std::string& z) {
       // The length goes first, while Tail still points at the end record; after the insertion it
       // would be 4 bytes off. The 4 added here matches the 4 characters of "note", so the comment
       // length agrees with the file size and just the text before the block is out of place.
       SetCommentLength(z, block::kBlockSize + 4);
       z.insert(Block(z), "note");
       Resign(z, shared->key);
     }},
    {"VersionZeroResigned", false,
     [](std::string& z) {
       // The 16-bit version stands 4 bytes into the block, right behind the magic.
       platform::WriteLe16(reinterpret_cast<uint8_t*>(&z[Block(z) + 4]), 0);
       Resign(z, shared->key);
     }},
    {"VersionTwoResigned", false,
     [](std::string& z) {
       platform::WriteLe16(reinterpret_cast<uint8_t*>(&z[Block(z) + 4]), 2);
       Resign(z, shared->key);
     }},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SignatureCheck : public testing::TestWithParam<Case> {
 public:
  // Runs once before the first case. `shared` has to be set before SignedWith is called, which
  // uses its directory, and the keys have to exist before they sign.
  static void SetUpTestSuite() {
    shared = new Shared;
    MakeKey(shared->key);
    MakeKey(shared->otherKey);
    const std::string path = shared->dir.file("plain.zip");
    WriteTestArchive(path);
    shared->unsignedZip = ReadFileBytes(path);
    shared->signedZip = SignedWith(shared->unsignedZip, shared->key);
    shared->signedByOther = SignedWith(shared->unsignedZip, shared->otherKey);
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
};

// Each case gets its own copy of the signed fixture, changes it, writes it to disk and compares
// the verdict under `key` with the expected one. The shared strings stay as they are, so cases do
// not depend on their order.
TEST_P(SignatureCheck, AcceptsOnlyTheSignedArchive) {
  ASSERT_NE(std::string::npos, StoredData(shared->signedZip)) << "no signed fixture";
  std::string archive = shared->signedZip;
  GetParam().make(archive);
  if (!GetParam().valid) {
    // Without this a case that missed its target would test the intact archive and report a
    // misleading failure of the check.
    ASSERT_NE(shared->signedZip, archive) << "the case changed nothing";
  }
  const std::string path = shared->dir.file(std::string(GetParam().name) + ".zip");
  WriteFileBytes(path, archive);
  EXPECT_EQ(GetParam().valid, VerifyFile(path, shared->key.publicKey));
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores. It also names the case's file.
INSTANTIATE_TEST_SUITE_P(Archives, SignatureCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

// A signature that happens to hold the EOCD magic would let a ZIP reader find
// a different end record than the check did; the signer never writes one.
TEST(SignatureBlock, RefusesTheEndRecordMagicInsideTheBlock) {
  // The rest of the tail is zero, the signature included. IsSignedTail still accepts it, as it
  // looks at the layout and does not verify the signature.
  uint8_t tail[block::kTailSize] = {'P', 'K', 5, 6};
  platform::WriteLe16(tail + block::kEocdCommentLengthOffset, block::kBlockSize);
  block::WriteHeader(tail + block::kEocdSize);
  EXPECT_TRUE(block::IsSignedTail(tail));
  // The first and the last place in the signature where the 4-byte magic fits: right behind the
  // block header, and ending with the tail's last byte.
  for (size_t at : {block::kEocdSize + block::kHeaderSize, block::kTailSize - 4}) {
    uint8_t copy[block::kTailSize];
    std::memcpy(copy, tail, sizeof(tail));
    std::memcpy(copy + at, block::kEocdMagic, sizeof(block::kEocdMagic));
    EXPECT_FALSE(block::IsSignedTail(copy)) << "magic at " << at;
  }
}

}  // namespace
}  // namespace signature_testing
