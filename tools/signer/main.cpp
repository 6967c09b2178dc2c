// UpdateSigner: the maker's tool to make a signing key, sign an update archive
// and check a signed one. See docs/signing.md.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/signer/archive_signer.h"
#include "tools/signer/archive_verifier.h"
#include "tools/signer/hex.h"
#include "tools/signer/signing_key.h"

namespace {

using namespace update_signer;

// Exit codes of the process: a script can tell a failed operation (1) from a wrong command line
// (2).
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Returns the exit code so that main can print the help and leave in one statement.
int Usage() {
  std::fputs(
      "usage: UpdateSigner keygen PRIVATE_KEY_FILE   make a key pair, print the public key\n"
      "       UpdateSigner pubkey PRIVATE_KEY_FILE   print the public key of a key file\n"
      "       UpdateSigner sign PRIVATE_KEY_FILE ARCHIVE   sign a ZIP archive in place\n"
      "       UpdateSigner verify PUBLIC_KEY ARCHIVE   check a signed ZIP archive\n",
      stderr);
  return kUsage;
}

// Messages go to stderr, which keeps stdout for results such as the public key that a script may
// capture.
int Fail(const std::string& message) {
  std::fprintf(stderr, "UpdateSigner: %s\n", message.c_str());
  return kFailed;
}

void PrintPublicKey(const SigningKey& key) {
  std::printf("%s\n", ToHex(key.publicKey, sizeof(key.publicKey)).c_str());
}

// Turns each way of failing to read the file into a message that begins with its path. `key` may
// be used only when this returns true, and `problem` is set only when it returns false.
bool LoadKey(const std::string& path, SigningKey& key, std::string& problem) {
  switch (ReadKeyFile(path, key)) {
    case KeyFileStatus::Ok:
      return true;
    case KeyFileStatus::Missing:
      problem = path + ": no such key file";
      return false;
    case KeyFileStatus::Malformed:
      problem = path + ": not a signing key file";
      return false;
    default:
      problem = path + ": cannot read the key file";
      return false;
  }
}

// The public key is printed only after the key file has been written, so a key whose secret was
// not stored is never shown.
int Keygen(const std::string& keyPath) {
  SigningKey key;
  if (!GenerateSigningKey(key)) return Fail("the system cannot make a P-256 key pair");
  switch (WriteNewKeyFile(keyPath, key)) {
    case KeyFileStatus::Ok:
      PrintPublicKey(key);
      return kOk;
    case KeyFileStatus::Exists:
      return Fail(keyPath + ": exists already; an existing key is never overwritten");
    default:
      return Fail(keyPath + ": cannot create the key file");
  }
}

// Prints the public half as the file stores it; it is not computed again from the secret.
int Pubkey(const std::string& keyPath) {
  SigningKey key;
  std::string problem;
  if (!LoadKey(keyPath, key, problem)) return Fail(problem);
  PrintPublicKey(key);
  return kOk;
}

// `stop` carries details for WouldNotInstall alone, so only that message adds DescribeStop. Signed
// and Resigned both count as success; every other status ends with exit code 1.
int Sign(const std::string& keyPath, const std::string& archive) {
  SigningKey key;
  std::string problem;
  if (!LoadKey(keyPath, key, problem)) return Fail(problem);
  InstallationStop stop;
  const SignStatus status = SignArchive(archive, key, &stop);
  if (status == SignStatus::WouldNotInstall) {
    return Fail(archive + ": " + DescribeSignStatus(status) + ": " + DescribeStop(stop));
  }
  if (status != SignStatus::Signed && status != SignStatus::Resigned) {
    return Fail(archive + ": " + DescribeSignStatus(status));
  }
  std::printf("%s: %s\n", archive.c_str(), DescribeSignStatus(status));
  return kOk;
}

// Takes the public key as text on the command line, so checking an archive needs no private key
// file. The 64 bytes correspond to 128 hex digits, and ParseHex refuses any other length.
int Verify(const std::string& publicKeyHex, const std::string& archive) {
  uint8_t publicKey[64];
  if (!ParseHex(publicKeyHex, publicKey, sizeof(publicKey))) {
    return Fail("the public key must be 128 hex digits (X then Y)");
  }
  InstallationStop stop;
  const VerifyStatus status = VerifyArchive(archive, publicKey, &stop);
  if (status == VerifyStatus::WouldNotInstall) {
    return Fail(archive + ": " + DescribeVerifyStatus(status) + ": " + DescribeStop(stop));
  }
  if (status != VerifyStatus::Valid) return Fail(archive + ": " + DescribeVerifyStatus(status));
  std::printf("%s: %s\n", archive.c_str(), DescribeVerifyStatus(status));
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Plain line ends, so that scripts reading the public key get no CR.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  // argc counts the program's own name, so "sign KEY ARCHIVE" arrives as 4. A known command with
  // the wrong number of arguments falls through to the usage text, just as an unknown command
  // does.
  if (command == "keygen" && argc == 3) return Keygen(argv[2]);
  if (command == "pubkey" && argc == 3) return Pubkey(argv[2]);
  if (command == "sign" && argc == 4) return Sign(argv[2], argv[3]);
  if (command == "verify" && argc == 4) return Verify(argv[2], argv[3]);
  return Usage();
}
