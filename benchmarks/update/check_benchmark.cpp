// check_benchmark ARCHIVE check|hash
// "check" runs the updater's signature check on ARCHIVE once, opened as the
// extractor opens it; "hash" is its yardstick: CNG SHA-256 of the whole file
// alone, read in 1 MiB pieces. Both time only the work on the open file (the
// provider and the hash object included) and print "result=R seconds=S", R 1
// when the archive is signed or the hash was made.
#include "benchmarks/update/clock.h"
#include "platform/signature/signature.h"
#include "platform/base/handle.h"

#include <bcrypt.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kPiece = 1024 * 1024;

bool HashFile(HANDLE file) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  std::vector<UCHAR> piece(kPiece);
  for (DWORD read = 0; ok && ReadFile(file, piece.data(), kPiece, &read, nullptr) && read > 0;) {
    ok = BCRYPT_SUCCESS(BCryptHashData(hash, piece.data(), read, 0));
  }
  UCHAR digest[32];
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[2], "check") == 0;
  if (argc != 3 || (!check && std::strcmp(argv[2], "hash") != 0)) {
    std::fprintf(stderr, "usage: check_benchmark ARCHIVE check|hash\n");
    return 2;
  }
  platform::UniqueFile file(CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    std::fprintf(stderr, "check_benchmark: cannot open %s\n", argv[1]);
    return 2;
  }
  const double start = Now();
  const bool result = check ? platform::VerifyUpdateSignature(file.get()) : HashFile(file.get());
  const double seconds = Now() - start;
  std::printf("result=%d seconds=%.6f\n", result ? 1 : 0, seconds);
  return result ? 0 : 1;
}
