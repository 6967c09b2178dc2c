// Entries whose records cannot be trusted or whose method is not supported:
// the walk ends there with what came before installed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/extractor/extraction_fixture.h"
#include "tests/extractor/zip_fixture.h"

namespace extractor_tests {
namespace {

struct RecordCase {
  const char* what;
  // Edits the second entry, given the archive and its local and central offsets.
  std::function<void(std::string& zip, size_t local, size_t central)> edit;
  bool installable;  // whether the entry and those after it are still written
};

void SetMethod(std::string& zip, size_t local, size_t central, uint32_t method) {
  Put16(zip, local + 8, method);
  Put16(zip, central + 10, method);
}

TEST_F(ExtractionTest, EntriesThatDisagreeOrAreUnsupportedEndTheWalk) {
  const RecordCase cases[] = {
      {"method 12", [](std::string& z, size_t l, size_t c) { SetMethod(z, l, c, 12); }, false},
      {"method 99", [](std::string& z, size_t l, size_t c) { SetMethod(z, l, c, 99); }, false},
      {"local method stored, central deflated", [](std::string& z, size_t l, size_t) { Put16(z, l + 8, 0); },
       false},
      {"local signature", [](std::string& z, size_t l, size_t) { Put32(z, l, 0x04034B51); }, false},
      {"local CRC-32", [](std::string& z, size_t l, size_t) { Put32(z, l + 14, Get32(z, l + 14) ^ 1); },
       false},
      {"local compressed size",
       [](std::string& z, size_t l, size_t) { Put32(z, l + 18, Get32(z, l + 18) + 1); }, false},
      {"local uncompressed size",
       [](std::string& z, size_t l, size_t) { Put32(z, l + 22, Get32(z, l + 22) + 1); }, false},
      {"local name length", [](std::string& z, size_t l, size_t) { Put16(z, l + 26, Get16(z, l + 26) - 1); },
       false},
      {"encrypted",
       [](std::string& z, size_t l, size_t c) {
         Put16(z, l + 6, Get16(z, l + 6) | 1);
         Put16(z, c + 8, Get16(z, c + 8) | 1);
       },
       false},
      {"central offset past the end", [](std::string& z, size_t, size_t c) { Put32(z, c + 42, 0x7FFFFFF0); },
       false},
      // A data descriptor leaves the local CRC-32 and sizes at zero.
      {"local CRC and sizes deferred",
       [](std::string& z, size_t l, size_t) {
         Put16(z, l + 6, Get16(z, l + 6) | 8);
         for (size_t field : {14, 18, 22}) Put32(z, l + field, 0);
       },
       true},
  };
  const std::string clean = MakeZip(
      {File("first.txt", "first"), File("second.txt", "second second second"), File("third.txt", "third")});
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveTree(target);
    std::string zip = clean;
    c.edit(zip, LocalHeaderAt(clean, 1), CentralRecordAt(clean, 1));
    EXPECT_EQ(1, Extract(zip));
    EXPECT_EQ(c.installable ? (Names{"first.txt", "second.txt", "third.txt"}) : Names{"first.txt"},
              Listing(target));
    EXPECT_EQ("first", Read("first.txt"));
  }
}

}  // namespace
}  // namespace extractor_tests
