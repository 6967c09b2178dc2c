#pragma once
// The maker's P-256 signing key: making one, signing with it, and its file.
//
// The key file is text: comment lines starting with "#", and one line
// "QVUS-P256-PRIVATE-KEY:" followed by 192 hex digits, X, Y and the secret d,
// 32 bytes each, big-endian (docs/signing.md). Nothing here prints or logs a
// secret; SigningKey wipes its secret when it goes. One thread per object.
#include <cstdint>
#include <string>

namespace update_signer {

struct SigningKey {
  uint8_t publicKey[64] = {};  // X then Y, the form UPDATE_PUBLIC_KEY takes
  uint8_t secret[32] = {};

  SigningKey() = default;
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  ~SigningKey();
};

// A fresh key pair from the system's generator; false when CNG fails.
bool GenerateSigningKey(SigningKey& key);

// Signs a SHA-256 `digest` into r||s; false when CNG refuses the key.
bool SignDigest(const SigningKey& key, const uint8_t digest[32], uint8_t signature[64]);

// The key file's text, and back. ParseKeyFile is false for any other text.
std::string FormatKeyFile(const SigningKey& key);
bool ParseKeyFile(const std::string& text, SigningKey& key);

enum class KeyFileStatus { Ok, Exists, Missing, Malformed, IoError };

// Creates `path` holding `key`; never replaces an existing file (Exists).
KeyFileStatus WriteNewKeyFile(const std::string& path, const SigningKey& key);
KeyFileStatus ReadKeyFile(const std::string& path, SigningKey& key);

}  // namespace update_signer
