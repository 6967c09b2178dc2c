#pragma once
// A program directory to extract into, an archive store beside it, and a
// progress routine that records what it is told.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/extractor/extractor.h"
#include "tests/support/temp_dir.h"

namespace extractor_tests {

using Names = std::set<std::string>;

class ExtractionTest : public ::testing::Test {
 public:
  // What the progress routine was told, and the call (0-based) at which it
  // answers false; -1 never.
  static std::vector<int32_t> progress;
  static int stopAtCall;
  // The routine that records into `progress`; it takes no context.
  static bool RecordProgress(void* context, int32_t percent);

 protected:
  void SetUp() override;

  // Writes `zip` as the archive and extracts it into the target directory,
  // with RecordProgress hearing the progress.
  int32_t Extract(const std::string& zip, platform::ArchiveCheck check = nullptr);
  int32_t ExtractInto(const std::string& zip, const std::string& targetDirectory);

  std::string At(const std::string& relative) const { return target + "\\" + relative; }
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Everything under `directory`, relative, folders with a trailing "\".
  static Names Listing(const std::string& directory);
  void MakeTarget() const;
  // Whether the file at `relative` is free of read-only, hidden and system
  // attributes, as a file we may replace later must be. (Wine keeps the
  // archive bit on every file, so "normal" is not seen exactly.)
  ::testing::AssertionResult Replaceable(const std::string& relative) const;

  testing_support::TempDir store{"qvzip"};
  testing_support::TempDir root{"qvextract"};
  std::string archive = store.file("pakron.zip");
  std::string target = root.file("app");  // not created unless a test does
};

}  // namespace extractor_tests
