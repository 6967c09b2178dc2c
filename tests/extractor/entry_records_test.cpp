// Entries whose records cannot be trusted or whose method is not supported:
// the walk ends there with what came before installed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
      {"local method stored, central deflated",
       [](std::string& z, size_t l, size_t) { Put16(z, l + 8, 0); }, false},
      {"local signature", [](std::string& z, size_t l, size_t) { Put32(z, l, 0x04034B51); }, false},
      {"local CRC-32",
       [](std::string& z, size_t l, size_t) { Put32(z, l + 14, Get32(z, l + 14) ^ 1); }, false},
      {"local compressed size",
       [](std::string& z, size_t l, size_t) { Put32(z, l + 18, Get32(z, l + 18) + 1); }, false},
      {"local uncompressed size",
       [](std::string& z, size_t l, size_t) { Put32(z, l + 22, Get32(z, l + 22) + 1); }, false},
      {"local name length",
       [](std::string& z, size_t l, size_t) { Put16(z, l + 26, Get16(z, l + 26) - 1); }, false},
      {"encrypted",
       [](std::string& z, size_t l, size_t c) {
         Put16(z, l + 6, Get16(z, l + 6) | 1);
         Put16(z, c + 8, Get16(z, c + 8) | 1);
       },
       false},
      {"central offset past the end",
       [](std::string& z, size_t, size_t c) { Put32(z, c + 42, 0x7FFFFFF0); }, false},
      // A data descriptor leaves the local CRC-32 and sizes at zero.
      {"local CRC and sizes deferred",
       [](std::string& z, size_t l, size_t) {
         Put16(z, l + 6, Get16(z, l + 6) | 8);
         for (size_t field : {14, 18, 22}) Put32(z, l + field, 0);
       },
       true},
  };
  const std::string clean =
      MakeZip({File("first.txt", "first"), File("second.txt", "second second second"),
               File("third.txt", "third")});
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

// A central record whose extra field or comment claims bytes past the end of
// the central directory (into the end record or past the end of the file) is
// unreadable: the walk ends there with 1, and neither it nor any entry after
// it is written.
TEST_F(ExtractionTest, RecordsRunningPastTheCentralDirectoryEndTheWalk) {
  constexpr size_t kExtraLength = 30, kCommentLength = 32;
  const struct {
    const char* what;
    int index;
    size_t field;
    uint32_t length;
    Names written;
    std::vector<int32_t> seen;  // the progress: only the entries before it are counted
  } cases[] = {
      {"last comment runs into the end record",
       2,
       kCommentLength,
       10,
       {"first.txt", "second.txt"},
       {0, 50, 100}},
      {"last extra field runs into the end record",
       2,
       kExtraLength,
       10,
       {"first.txt", "second.txt"},
       {0, 50, 100}},
      {"last extra field runs past the end of the file",
       2,
       kExtraLength,
       0xFFFF,
       {"first.txt", "second.txt"},
       {0, 50, 100}},
      {"middle comment runs past the end of the file",
       1,
       kCommentLength,
       0xFFFF,
       {"first.txt"},
       {0, 100}},
  };
  const std::string clean = MakeZip(
      {File("first.txt", "first"), File("second.txt", "second"), File("third.txt", "third")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveTree(target);
    progress.clear();
    std::string zip = clean;
    Put16(zip, CentralRecordAt(clean, c.index) + c.field, c.length);
    EXPECT_EQ(1, Extract(zip));
    EXPECT_EQ(c.written, Listing(target));
    EXPECT_EQ(c.seen, progress);
  }
}

// 0xFFFFFFFF in a local size says "see the ZIP64 field"; it agrees with the
// central record only through sizes found there. minizip takes the marker on
// trust (the disagreements of the test above it refuses by itself), so these
// rows are what holds the extractor's own comparison of the local header.
TEST_F(ExtractionTest, LocalSizeMarkersAgreeOnlyThroughMatchingZip64Sizes) {
  constexpr uint32_t kMarker = 0xFFFFFFFFu;
  constexpr uint32_t kUnknownTag = 0xCAFE;
  struct Zip64Case {
    const char* what;
    bool compressedMarker, uncompressedMarker;
    // Edits the local extra field of the second entry (at `extra`, 20 bytes:
    // tag, size, uncompressed and compressed sizes, filled from the central record).
    std::function<void(std::string& zip, size_t extra)> edit;
    bool installable;
  };
  const auto none = [](std::string&, size_t) {};
  const Zip64Case cases[] = {
      {"markers, no ZIP64 field", true, true,
       [](std::string& z, size_t e) { Put16(z, e, kUnknownTag); }, false},
      {"markers, ZIP64 uncompressed size differs", true, true,
       [](std::string& z, size_t e) { Put32(z, e + 4, Get32(z, e + 4) + 1); }, false},
      {"compressed marker, ZIP64 compressed size differs", true, false,
       [](std::string& z, size_t e) { Put32(z, e + 16, 1); }, false},
      {"markers, ZIP64 field too short for both sizes", true, true,
       [](std::string& z, size_t e) {
         Put16(z, e + 2, 8);  // the last 8 bytes become a block of their own
         Put16(z, e + 12, kUnknownTag);
         Put16(z, e + 14, 4);
       },
       false},
      {"markers, matching ZIP64 sizes", true, true, none, true},
      {"uncompressed marker only, matching ZIP64 sizes", false, true, none, true},
      {"no markers, ZIP64 field of zeros", false, false,
       [](std::string& z, size_t e) {
         for (size_t at = e + 4; at < e + 20; at += 4) Put32(z, at, 0);
       },
       true},
  };
  Entry second = File("second.txt", "second second second");
  second.localExtra = std::string(20, '\0');
  Put16(second.localExtra, 0, 0x0001);
  Put16(second.localExtra, 2, 16);
  const std::string clean =
      MakeZip({File("first.txt", "first"), second, File("third.txt", "third")});
  for (const Zip64Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveTree(target);
    std::string zip = clean;
    const size_t local = LocalHeaderAt(zip, 1);
    const size_t central = CentralRecordAt(zip, 1);
    const size_t extra = local + 30 + Get16(zip, local + 26);
    Put32(zip, extra + 4, Get32(zip, central + 24));   // uncompressed, low half
    Put32(zip, extra + 12, Get32(zip, central + 20));  // compressed, low half
    if (c.compressedMarker) Put32(zip, local + 18, kMarker);
    if (c.uncompressedMarker) Put32(zip, local + 22, kMarker);
    c.edit(zip, extra);
    EXPECT_EQ(1, Extract(zip));
    EXPECT_EQ(c.installable ? (Names{"first.txt", "second.txt", "third.txt"}) : Names{"first.txt"},
              Listing(target));
    if (c.installable) {
      EXPECT_EQ("second second second", Read("second.txt"));
    }
  }
}

}  // namespace
}  // namespace extractor_tests
