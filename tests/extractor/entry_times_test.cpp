// The times an extracted file is given: DOS date and time as they are, and the
// Unix times of a local "UT" block in their place where present.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/base/handle.h"
#include "tests/extractor/extraction_fixture.h"
#include "tests/extractor/zip_fixture.h"

namespace extractor_tests {
namespace {

constexpr int32_t kWrite = 1600000000;   // 2020-09-13 12:26:40 UTC
constexpr int32_t kAccess = 1500000000;  // 2017-07-14
constexpr int32_t kCreate = 1400000000;  // 2014-05-13

uint64_t Units(const FILETIME& time) {
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

uint64_t FromUnix(int32_t seconds) {
  return (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
}

uint64_t FromDosStamp() {
  // The DOS stamp of the fixtures, read as UTC with no time-zone shift.
  SYSTEMTIME wall{};
  wall.wYear = 2021;
  wall.wMonth = 3;
  wall.wDay = 4;
  wall.wHour = 5;
  wall.wMinute = 6;
  wall.wSecond = 8;
  FILETIME time;
  SystemTimeToFileTime(&wall, &time);
  return Units(time);
}

// Whether this file system keeps a creation time apart from the last write
// (Wine on Linux reports the last write time in its place).
bool KeepsCreationTimes(const std::string& path) {
  platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  FILETIME creation{10000000, 30000000}, write{20000000, 30000000};
  FILETIME seenCreation{}, seenWrite{};
  const bool kept = SetFileTime(file.get(), &creation, nullptr, &write) &&
                    GetFileTime(file.get(), &seenCreation, nullptr, &seenWrite) &&
                    Units(seenCreation) == Units(creation);
  file.reset();
  DeleteFileA(path.c_str());
  return kept;
}

struct Times {
  uint64_t write, access, creation;
};

TEST_F(ExtractionTest, TimesComeFromTheDosStampAndTheLocalTimestampBlock) {
  // A run in another time zone names the zone's bias, so that a zone that did
  // not take fails rather than passing as UTC would.
  if (const char* bias = std::getenv("EXTRACTOR_TESTS_ZONE_BIAS")) {
    TIME_ZONE_INFORMATION zone;
    ASSERT_NE(TIME_ZONE_ID_INVALID, GetTimeZoneInformation(&zone));
    ASSERT_EQ(std::atol(bias), zone.Bias);
  }
  const uint64_t dos = FromDosStamp();
  std::string other(8, '\0');
  Put16(other, 0, 0xCAFE);
  Put16(other, 2, 4);
  const struct {
    const char* what;
    std::string extra;
    Times expected;
  } cases[] = {
      {"DOS only", "", {dos, dos, dos}},
      {"write time", TimestampBlock(1, {kWrite}), {FromUnix(kWrite), dos, dos}},
      {"all three in order",
       TimestampBlock(7, {kWrite, kAccess, kCreate}),
       {FromUnix(kWrite), FromUnix(kAccess), FromUnix(kCreate)}},
      {"access and creation",
       TimestampBlock(6, {kAccess, kCreate}),
       {dos, FromUnix(kAccess), FromUnix(kCreate)}},
      {"after another block", other + TimestampBlock(1, {kWrite}), {FromUnix(kWrite), dos, dos}},
      {"flags promise more than the block holds",
       TimestampBlock(3, {kWrite}),
       {FromUnix(kWrite), dos, dos}},
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < std::size(cases); ++i) {
    Entry entry = File("t" + std::to_string(i), "data");
    entry.localExtra = cases[i].extra;
    entries.push_back(entry);
  }
  ASSERT_EQ(1, Extract(MakeZip(entries)));
  const bool creationKept = KeepsCreationTimes(root.file("probe"));

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const platform::UniqueFile file(
        CreateFileA(At("t" + std::to_string(i)).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    FILETIME creation, access, write;
    ASSERT_TRUE(GetFileTime(file.get(), &creation, &access, &write));
    EXPECT_EQ(cases[i].expected.write, Units(write));
    EXPECT_EQ(cases[i].expected.access, Units(access));
    if (creationKept) {
      EXPECT_EQ(cases[i].expected.creation, Units(creation));
    }
  }
}

}  // namespace
}  // namespace extractor_tests
