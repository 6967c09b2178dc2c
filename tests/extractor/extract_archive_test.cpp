// Extraction into a program directory: what lands on disk, and how the walk
// ends when the archive or an entry gets in the way.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/extractor/extractor.h"
#include "platform/base/handle.h"
#include "tests/extractor/extraction_fixture.h"
#include "tests/extractor/zip_fixture.h"
#include "tests/support/test_files.h"

namespace extractor_tests {
namespace {

TEST_F(ExtractionTest, InstallsFoldersAndFilesOverTheOldOnes) {
  MakeTarget();
  testing_support::WriteFileBytes(At("QuorvelVentis.exe"), "old program");
  SetFileAttributesA(At("QuorvelVentis.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  const std::string library = testing_support::PatternBytes(40000, 7);

  const std::string zip = MakeZip(
      {Directory("bin/"), File("bin/a.dll", library), File("QuorvelVentis.exe", "new program", 0)});
  testing_support::WriteFileBytes(archive, zip);
  const std::string withBackslash = target + "\\";
  ASSERT_EQ(1, platform::ExtractArchive(archive.c_str(), withBackslash.c_str(), &RecordProgress,
                                        nullptr));

  EXPECT_EQ((Names{"bin\\", "bin\\a.dll", "QuorvelVentis.exe"}), Listing(target));
  EXPECT_EQ(library, Read("bin\\a.dll"));
  EXPECT_EQ("new program", Read("QuorvelVentis.exe"));
  EXPECT_TRUE(Replaceable("QuorvelVentis.exe"));
}

TEST_F(ExtractionTest, NoFileEndsReadOnlyHiddenOrSystem) {
  // DOS bits read-only, hidden, system, archive; Unix modes 0644 and 0444.
  const uint32_t kinds[] = {0x01, 0x02, 0x04, 0x20, 0x27, 0x81A40000u, 0x81240000u};
  MakeTarget();
  const DWORD oldAttributes[] = {
      FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY};
  std::vector<Entry> entries;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const std::string name = "f" + std::to_string(i);
    if (i < std::size(oldAttributes)) {
      testing_support::WriteFileBytes(At(name), "old");
      ASSERT_TRUE(SetFileAttributesA(At(name).c_str(), oldAttributes[i]));
      ASSERT_FALSE(Replaceable(name)) << "the file system keeps no such attributes";
    }
    Entry entry = File(name, "new " + name);
    entry.externalAttributes = kinds[i];
    entries.push_back(entry);
  }
  ASSERT_EQ(1, Extract(MakeZip(entries)));
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const std::string name = "f" + std::to_string(i);
    SCOPED_TRACE(name);
    EXPECT_EQ("new " + name, Read(name));
    EXPECT_TRUE(Replaceable(name));
  }
}

// A zip tool on Unix records the file's mode in the upper half of the external
// attributes; a folder's (S_IFDIR, bit 30) marks a directory entry without the
// MS-DOS bit, with or without a final "/".
TEST_F(ExtractionTest, UnixDirectoryModeMakesADirectoryEntry) {
  constexpr uint32_t kUnixFolder = 0x41ED0000u;  // drwxr-xr-x
  constexpr uint32_t kUnixFile = 0x81A40000u;    // -rw-r--r--
  std::vector<Entry> entries = {File("logs", ""), File("logs/today.txt", "today"),
                                File("share/", "")};
  entries[0].externalAttributes = entries[2].externalAttributes = kUnixFolder;
  entries[1].externalAttributes = kUnixFile;
  std::string zip = MakeZip(entries);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    Put16(zip, CentralRecordAt(zip, i) + 4, 0x031E);  // made by Unix, version 3.0
  }

  ASSERT_EQ(1, Extract(zip));
  EXPECT_EQ((Names{"logs\\", "logs\\today.txt", "share\\"}), Listing(target));
  EXPECT_EQ("today", Read("logs\\today.txt"));
}

TEST_F(ExtractionTest, CreatesAMissingTargetAndItsParentsButNotThroughAFile) {
  // Neither the target nor "one" exists yet, so several levels have to be created in one call.
  const std::string deep = target + "\\one\\two";
  ASSERT_EQ(1, ExtractInto(MakeZip({File("x.txt", "x")}), deep));
  EXPECT_EQ("x", testing_support::ReadFileBytes(deep + "\\x.txt"));

  testing_support::WriteFileBytes(root.file("plain"), "a file, not a folder");
  // The first extraction has already reported progress, which would spoil the check that the
  // second reports none.
  progress.clear();
  EXPECT_EQ(0, ExtractInto(MakeZip({File("y.txt", "y")}), root.file("plain\\sub")));
  EXPECT_TRUE(progress.empty());
}

TEST_F(ExtractionTest, FileWhoseFolderIsMissingEndsTheWalk) {
  const std::string zip =
      MakeZip({File("first.txt", "1"), File("data/x.dat", "x"), File("last.txt", "3")});
  EXPECT_EQ(0, Extract(zip));
  EXPECT_EQ(Names{"first.txt"}, Listing(target));
}

TEST_F(ExtractionTest, ArchivesThatCannotBeReadAreRefusedWithoutWriting) {
  const std::string good =
      MakeZip({File("a.txt", testing_support::PatternBytes(3000, 1)), File("b.txt", "b")});
  std::string truncated = good;
  // A download that stopped early: reserved at full size, the tail still zero.
  std::fill(truncated.begin() + static_cast<std::ptrdiff_t>(good.size() / 2), truncated.end(),
            '\0');
  std::string unnamed = good;
  Put32(unnamed, 24, 0);  // the first entry's name length and the word before it
  std::string negative = good;
  Put16(negative, 26, 0x8001);  // the signed word at 24 goes below 1

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", truncated},
      {"not a ZIP", std::string(64, 'x')},
      {"shorter than a header", good.substr(0, 31)},
      {"empty", ""},
      {"first name length 0", unnamed},
      {"first word at 24 negative", negative},
      {"only an end record", MakeZip({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveTree(target);
    progress.clear();
    EXPECT_EQ(0, Extract(c.bytes));
    // Not even the missing target directory is made for an archive refused.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
    EXPECT_TRUE(progress.empty());
  }
}

// minizip counts every offset from where the central directory's own offset
// says the archive begins, and takes the directory's place from a ZIP64 end
// record when there is one.
TEST_F(ExtractionTest, ArchivesBehindOtherBytesOrWithAZip64EndRecordAreRead) {
  const std::string front = MakeZip({File("front.txt", "front")});
  const std::string zip =
      MakeZip({Directory("bin/"), File("bin/a.dll", testing_support::PatternBytes(40000, 9)),
               File("b.txt", "b")});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"behind another archive", front + zip},
      {"ZIP64 end record", WithZip64EndRecord(zip)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveTree(target);
    progress.clear();
    EXPECT_EQ(1, Extract(c.bytes));
    EXPECT_EQ((Names{"bin\\", "bin\\a.dll", "b.txt"}), Listing(target));
    EXPECT_TRUE(Read("bin\\a.dll") == testing_support::PatternBytes(40000, 9));
    EXPECT_EQ((std::vector<int32_t>{0, 33, 66, 100}), progress);
  }
}

// The archive is read through windows of a few hundred KiB to a MiB: a
// central directory larger than its window and entries whose data spans
// several windows are read whole, and a record or header that a window ends
// in the middle of is read on from the next.
TEST_F(ExtractionTest, DirectoriesAndEntriesLargerThanTheReadWindowsAreReadWhole) {
  const std::string large = testing_support::PatternBytes(2621440 + 3, 11);
  std::vector<Entry> entries = {File("large.bin", large, 0),
                                File("packed.bin", large.substr(0, 1500000))};
  for (int i = 0; i < 300; ++i) {
    Entry entry = File("f" + std::to_string(i) + ".txt",
                       testing_support::PatternBytes(static_cast<size_t>(100 + i * 7), i));
    entry.comment = std::string(1000, static_cast<char>('a' + i % 26));  // 300 KB of directory
    entries.push_back(entry);
  }
  ASSERT_EQ(1, Extract(MakeZip(entries)));
  EXPECT_TRUE(Read("large.bin") == large);
  EXPECT_TRUE(Read("packed.bin") == large.substr(0, 1500000));
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(Read("f" + std::to_string(i) + ".txt") ==
                testing_support::PatternBytes(static_cast<size_t>(100 + i * 7), i))
        << i;
  }
  EXPECT_EQ(303u, progress.size());
}

TEST_F(ExtractionTest, AbsentArgumentsOrNoArchiveGiveMinusOne) {
  testing_support::WriteFileBytes(archive, MakeZip({File("a.txt", "a")}));
  const std::string missing = store.file("absent.zip");
  const struct {
    const char* archivePath;
    const char* targetDirectory;
  } cases[] = {
      {nullptr, target.c_str()},         {"", target.c_str()},
      {archive.c_str(), nullptr},        {archive.c_str(), ""},
      {missing.c_str(), target.c_str()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(-1,
              platform::ExtractArchive(c.archivePath, c.targetDirectory, &RecordProgress, nullptr));
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));

  // Something is there, but it is a folder, not an archive.
  EXPECT_EQ(
      0, platform::ExtractArchive(store.path().c_str(), target.c_str(), &RecordProgress, nullptr));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
}

TEST_F(ExtractionTest, CorruptDataEndsTheWalkAndLeavesAReplaceableFile) {
  std::string zip =
      MakeZip({File("first.txt", "1"), File("broken.bin", testing_support::PatternBytes(50000, 3)),
               File("last.txt", "3")});
  const size_t header = LocalHeaderAt(zip, 1);
  const size_t data = header + 30 + Get16(zip, header + 26) + Get16(zip, header + 28);
  for (size_t i = data + 100; i < data + 400; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);

  EXPECT_EQ(0, Extract(zip));
  EXPECT_EQ("1", Read("first.txt"));
  EXPECT_FALSE(Exists("last.txt"));
  EXPECT_TRUE(Replaceable("broken.bin"));
}

// Data that runs out before the entry's declared size leaves a short file that
// must not pass as installed, though its CRC-32 matches what was read.
TEST_F(ExtractionTest, DataShorterThanItsDeclaredSizeEndsTheWalk) {
  // Adds `delta` to the compressed (local 18, central 20) or uncompressed
  // (local 22, central 24) size of entry 1 in both of its records.
  const auto grow = [](std::string zip, bool compressed, int32_t delta) {
    const size_t local = LocalHeaderAt(zip, 1) + (compressed ? 18 : 22);
    const size_t central = CentralRecordAt(zip, 1) + (compressed ? 20 : 24);
    Put32(zip, local, Get32(zip, local) + static_cast<uint32_t>(delta));
    Put32(zip, central, Get32(zip, central) + static_cast<uint32_t>(delta));
    return zip;
  };
  const std::string body = testing_support::PatternBytes(40000, 5);
  const std::string deflated =
      MakeZip({File("first.txt", "1"), File("short.bin", body), File("last.txt", "3")});
  const std::string stored =
      MakeZip({File("first.txt", "1"), File("short.bin", body, 0), File("last.txt", "3")});
  const struct {
    const char* what;
    std::string zip;
  } cases[] = {
      {"deflate stream ends before the declared size", grow(deflated, false, 1000)},
      {"stored, declared size beyond the data", grow(stored, false, 1)},
      {"stored, compressed size below the declared size", grow(stored, true, -1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveTree(target);
    EXPECT_EQ(0, Extract(c.zip));
    EXPECT_EQ("1", Read("first.txt"));
    EXPECT_FALSE(Exists("last.txt"));
    EXPECT_TRUE(Replaceable("short.bin"));
  }
}

// What the archive check saw of the handle it was given.
struct CheckSighting {
  bool startsWithSignature = false;
  DWORD writerError = 0;
  bool readerAdmitted = false;
};
// The check receives only a handle, so its findings, its answer and the archive's path pass
// through these globals.
CheckSighting sighting;
bool checkAnswer = true;
std::string checkedPath;

bool InspectArchive(HANDLE file) {
  char head[4] = {};
  DWORD read = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  sighting.startsWithSignature = ReadFile(file, head, 4, &read, nullptr) && read == 4 &&
                                 std::string(head, 4) == std::string("PK\x03\x04", 4);
  SetFilePointer(file, 0, nullptr,
                 FILE_END);  // the extraction must not depend on where we leave it
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const platform::UniqueFile writer(CreateFileA(checkedPath.c_str(), GENERIC_WRITE, shareAll,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
  sighting.writerError = writer ? 0 : GetLastError();
  const platform::UniqueFile reader(
      CreateFileA(checkedPath.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  sighting.readerAdmitted = static_cast<bool>(reader);
  return checkAnswer;
}

TEST_F(ExtractionTest, ArchiveCheckSeesTheOpenedArchiveAndMayRefuseIt) {
  const std::string zip = MakeZip({Directory("bin/"), File("bin/a.dll", "a")});
  checkedPath = archive;
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    sighting = {};
    checkAnswer = answer;
    EXPECT_EQ(answer ? 1 : 0, Extract(zip, &InspectArchive));
    EXPECT_TRUE(sighting.startsWithSignature);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), sighting.writerError);
    EXPECT_TRUE(sighting.readerAdmitted);
    EXPECT_EQ(answer ? (Names{"bin\\", "bin\\a.dll"}) : Names{}, Listing(target));
    EXPECT_EQ(answer, GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES);
  }
}

// What the check below did to the path of the archive it was handed.
struct PathSwap {
  std::string folder, movedFolder, otherZip;
  bool rewritten = false, folderMoved = false;
};
PathSwap swap;

// Tries to write another archive over the checked one, which must be refused
// while it is open; then makes the path lead to another archive anyway by
// moving the folder away (Wine, unlike Windows, lets the folder of an open
// file be renamed), so that reading by path again would get other bytes.
bool SwapArchiveBehindTheCheck(HANDLE) {
  const std::string path = swap.folder + "\\pakron.zip";
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const platform::UniqueFile writer(
      CreateFileA(path.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  const DWORD size = static_cast<DWORD>(swap.otherZip.size());
  DWORD written = 0;
  swap.rewritten = writer && WriteFile(writer.get(), swap.otherZip.data(), size, &written, nullptr);
  swap.folderMoved = MoveFileA(swap.folder.c_str(), swap.movedFolder.c_str()) != 0;
  if (swap.folderMoved) {
    CreateDirectoryA(swap.folder.c_str(), nullptr);
    testing_support::WriteFileBytes(path, swap.otherZip);
  }
  return true;
}

TEST_F(ExtractionTest, WhatIsExtractedIsTheCheckedFileNotWhatThePathLeadsToAfterwards) {
  swap = {};
  swap.folder = store.path();
  swap.movedFolder = store.path() + "-checked";
  swap.otherZip = MakeZip({File("other.txt", "not checked")});
  const int32_t result = Extract(MakeZip({Directory("bin/"), File("bin/a.dll", "checked")}),
                                 &SwapArchiveBehindTheCheck);
  if (swap.folderMoved) {  // the store goes back where its clean-up looks for it
    testing_support::RemoveTree(swap.folder);
    MoveFileA(swap.movedFolder.c_str(), swap.folder.c_str());
  }

  EXPECT_FALSE(swap.rewritten);
  ASSERT_TRUE(swap.folderMoved) << "the path could not be made to lead elsewhere";
  EXPECT_EQ(1, result);
  EXPECT_EQ((Names{"bin\\", "bin\\a.dll"}), Listing(target));
  EXPECT_EQ("checked", Read("bin\\a.dll"));
}

TEST_F(ExtractionTest, ProgressAfterEachEntryAndOnceAtTheEnd) {
  std::string unsupported =
      MakeZip({File("a", "a"), File("b", "b"), File("c", "c"), File("d", "d")});
  Put16(unsupported, LocalHeaderAt(unsupported, 2) + 8, 12);
  Put16(unsupported, CentralRecordAt(unsupported, 2) + 10, 12);
  const struct {
    const char* what;
    std::string zip;
    int stopAt;
    int32_t result;
    std::vector<int32_t> seen;
    Names written;
  } cases[] = {
      {"three entries",
       MakeZip({File("a", "a"), File("b", "b"), File("c", "c")}),
       -1,
       1,
       {0, 33, 66, 100},
       {"a", "b", "c"}},
      {"handler says stop",
       MakeZip({File("a", "a"), File("b", "b"), File("c", "c")}),
       0,
       1,
       {0},
       {"a"}},
      // Only the two readable entries ahead of the unsupported one are counted.
      {"unsupported third entry", unsupported, -1, 1, {0, 50, 100}, {"a", "b"}},
      {"failure at the second entry",
       MakeZip({File("a", "a"), File("../b", "b"), File("c", "c")}),
       -1,
       0,
       {0, 100},
       {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveTree(target);
    progress.clear();
    stopAtCall = c.stopAt;
    EXPECT_EQ(c.result, Extract(c.zip));
    EXPECT_EQ(c.seen, progress);
    EXPECT_EQ(c.written, Listing(target));
  }
}

}  // namespace
}  // namespace extractor_tests
