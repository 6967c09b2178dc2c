#pragma once
// A program directory to extract into, an archive store beside it, and an
// extractor control whose progress handler records what it is told.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/extractor/extractor.h"
#include "platform/toolkit/window.h"
#include "tests/support/temp_dir.h"

namespace extractor_tests {

extern const platform::ControlDescription kExtractorControl;
extern const platform::WindowDescription kExtractorWindow;

using Names = std::set<std::string>;

class ExtractionTest : public ::testing::Test {
 public:
  // What the progress handler was told, and the call (0-based) at which it
  // answers false; -1 never.
  static std::vector<int32_t> progress;
  static int stopAtCall;

 protected:
  void SetUp() override;

  // Writes `zip` as the archive and extracts it into the target directory.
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
