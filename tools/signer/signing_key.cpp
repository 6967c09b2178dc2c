/*
 * Makes, stores, loads and uses a P-256 signing key through Windows CNG. GenerateSigningKey takes
 * the key's halves out of an exported private blob, and SignDigest builds the same blob again from
 * them for import. The key file holds both halves as hex on one prefixed line; WriteNewKeyFile and
 * ReadKeyFile work through FormatKeyFile and ParseKeyFile, which must agree on the prefix and the
 * byte order.
 */
#include "tools/signer/signing_key.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/signature/bcrypt_handles.h"
#include "tools/signer/hex.h"

namespace update_signer {

namespace {

constexpr char kKeyLinePrefix[] = "QVUS-P256-PRIVATE-KEY:";
constexpr size_t kPointSize = 32;
// The private blob is a header followed by X, Y and the secret, 32 bytes each: 8 + 96 = 104 bytes.
constexpr size_t kPrivateBlobSize = sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kPointSize;

// A buffer that may hold secret bytes, wiped before it is released.
struct WipedBuffer {
  // Sized once, in the constructor. Growing it later could move the bytes to new storage and leave
  // the old copy unwiped.
  std::vector<uint8_t> bytes;
  explicit WipedBuffer(size_t size) : bytes(size) {}
  ~WipedBuffer() { ::SecureZeroMemory(bytes.data(), bytes.size()); }
};

struct WipedString {
  std::string text;
  ~WipedString() { ::SecureZeroMemory(&text[0], text.size()); }
};

}  // namespace

SigningKey::~SigningKey() { ::SecureZeroMemory(secret, sizeof(secret)); }

bool GenerateSigningKey(SigningKey& key) {
  platform::UniqueBcryptAlgorithm algorithm =
      platform::OpenBcryptAlgorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!algorithm) return false;
  BCRYPT_KEY_HANDLE raw = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptGenerateKeyPair(algorithm.get(), &raw, 256, 0))) return false;
  platform::UniqueBcryptKey pair(raw);
  // CNG does not let a new pair be used or exported before it is finalized.
  if (!BCRYPT_SUCCESS(::BCryptFinalizeKeyPair(pair.get(), 0))) return false;

  WipedBuffer blob(kPrivateBlobSize);
  ULONG written = 0;
  if (!BCRYPT_SUCCESS(::BCryptExportKey(pair.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB,
                                        blob.bytes.data(), kPrivateBlobSize, &written, 0)) ||
      written != kPrivateBlobSize) {
    return false;
  }
  BCRYPT_ECCKEY_BLOB header;
  std::memcpy(&header, blob.bytes.data(), sizeof(header));
  // Confirms the layout before the fixed offsets below are relied on: 64 bytes of X and Y come
  // right after the header, then the 32 bytes of the secret.
  if (header.dwMagic != BCRYPT_ECDSA_PRIVATE_P256_MAGIC || header.cbKey != kPointSize) return false;
  const uint8_t* body = blob.bytes.data() + sizeof(header);
  std::memcpy(key.publicKey, body, sizeof(key.publicKey));
  std::memcpy(key.secret, body + sizeof(key.publicKey), sizeof(key.secret));
  return true;
}

// Signs the digest as given, without hashing it again. The result is CNG's plain form, r then s
// with 32 bytes each, not a DER structure.
bool SignDigest(const SigningKey& key, const uint8_t digest[32], uint8_t signature[64]) {
  platform::UniqueBcryptAlgorithm algorithm =
      platform::OpenBcryptAlgorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!algorithm) return false;

  WipedBuffer blob(kPrivateBlobSize);
  BCRYPT_ECCKEY_BLOB header;
  header.dwMagic = BCRYPT_ECDSA_PRIVATE_P256_MAGIC;
  header.cbKey = kPointSize;
  std::memcpy(blob.bytes.data(), &header, sizeof(header));
  std::memcpy(blob.bytes.data() + sizeof(header), key.publicKey, sizeof(key.publicKey));
  std::memcpy(blob.bytes.data() + sizeof(header) + sizeof(key.publicKey), key.secret,
              sizeof(key.secret));

  BCRYPT_KEY_HANDLE raw = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, &raw,
                                            blob.bytes.data(), kPrivateBlobSize, 0))) {
    return false;
  }
  platform::UniqueBcryptKey pair(raw);
  ULONG written = 0;
  // CNG takes a non-const pointer but does not write through it.
  return BCRYPT_SUCCESS(::BCryptSignHash(pair.get(), nullptr, const_cast<PUCHAR>(digest), 32,
                                         signature, 64, &written, 0)) &&
         written == 64;
}

// Writes two comment lines, then the key line: the prefix, 128 hex digits of the public key and 64
// of the secret. ParseKeyFile skips lines that begin with #, so the public key in the comment is
// there for the reader only.
std::string FormatKeyFile(const SigningKey& key) {
  WipedString secretHex{ToHex(key.secret, sizeof(key.secret))};
  return "# Update signing key (private). Keep it secret: never commit, copy or log it.\n"
         "# Public key: " +
         ToHex(key.publicKey, sizeof(key.publicKey)) + "\n" + kKeyLinePrefix +
         ToHex(key.publicKey, sizeof(key.publicKey)) + secretHex.text + "\n";
}

bool ParseKeyFile(const std::string& text, SigningKey& key) {
  // Works on views of `text` so that no copy of the secret is left behind.
  const std::string_view all(text);
  const std::string_view prefix(kKeyLinePrefix);
  bool found = false;
  size_t start = 0;
  while (start < all.size()) {
    // A last line without a newline runs to the end of the text; `start` then passes the end and
    // the loop finishes.
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    // The file must hold exactly one key line, and any other line that is neither blank nor a
    // comment refuses the whole file. `key` may already be filled in by then, so it counts only
    // when the result is true.
    if (found || line.substr(0, prefix.size()) != prefix) return false;
    uint8_t both[96];
    const bool parsed = ParseHex(line.substr(prefix.size()), both, sizeof(both));
    // ParseHex leaves its output unspecified on failure, so nothing is copied into `key` in that
    // case.
    if (parsed) {
      std::memcpy(key.publicKey, both, 64);
      std::memcpy(key.secret, both + 64, 32);
    }
    ::SecureZeroMemory(both, sizeof(both));
    // Returns only after the wipe, so a partly parsed secret is cleared too.
    if (!parsed) return false;
    found = true;
  }
  // Text that is empty or holds only comments ends here as false.
  return found;
}

KeyFileStatus WriteNewKeyFile(const std::string& path, const SigningKey& key) {
  // CREATE_NEW makes the test for an existing file and the creation a single step, so a key file
  // already at this path is left as it is.
  platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? KeyFileStatus::Exists
                                                                       : KeyFileStatus::IoError;
  }
  WipedString text{FormatKeyFile(key)};
  DWORD written = 0;
  if (!::WriteFile(file.get(), text.text.data(), static_cast<DWORD>(text.text.size()), &written,
                   nullptr) ||
      written != text.text.size() || !::FlushFileBuffers(file.get())) {
    // The handle shares nothing, so it must be closed before the delete can succeed. Removing the
    // partial file also frees the path for another try, which CREATE_NEW would otherwise refuse.
    file.reset();
    ::DeleteFileA(path.c_str());
    return KeyFileStatus::IoError;
  }
  return KeyFileStatus::Ok;
}

KeyFileStatus ReadKeyFile(const std::string& path, SigningKey& key) {
  // Other readers are allowed while the key is read, but writers are not.
  platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? KeyFileStatus::Missing
                                                                          : KeyFileStatus::IoError;
  }
  // A key file is a few hundred bytes; anything large is not one.
  WipedString text;
  text.text.resize(4096);
  DWORD read = 0;
  if (!::ReadFile(file.get(), &text.text[0], static_cast<DWORD>(text.text.size()), &read,
                  nullptr)) {
    return KeyFileStatus::IoError;
  }
  // A full buffer means the file has 4096 bytes or more and may have been cut off, so it is
  // refused unparsed; 4095 bytes is the most that is accepted.
  if (read == text.text.size()) return KeyFileStatus::Malformed;
  text.text.resize(read);
  return ParseKeyFile(text.text, key) ? KeyFileStatus::Ok : KeyFileStatus::Malformed;
}

}  // namespace update_signer
