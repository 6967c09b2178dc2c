// extract_benchmark ARCHIVE TARGET_DIR [verified]
// Extracts ARCHIVE into TARGET_DIR once through ExtractArchive, with no
// progress routine, and prints "result=R seconds=S". "verified" adds the signature
// check the updater runs first, so that the time matches the updater's own.
#include "benchmarks/update/clock.h"
#include "platform/extractor/extractor.h"
#include "platform/signature/signature.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: extract_benchmark ARCHIVE TARGET_DIR [verified]\n");
    return 2;
  }
  const bool verified = argc > 3 && std::strcmp(argv[3], "verified") == 0;
  const double start = Now();
  const int32_t result = platform::ExtractArchive(
      argv[1], argv[2], nullptr, nullptr, verified ? platform::VerifyUpdateSignature : nullptr);
  const double seconds = Now() - start;
  std::printf("result=%d seconds=%.6f\n", static_cast<int>(result), seconds);
  return result == 1 ? 0 : 1;
}
