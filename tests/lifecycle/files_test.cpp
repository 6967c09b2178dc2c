/*
 * The path helpers are run against real files in a temporary directory, and the program directory
 * is compared with the path Windows reports for this executable.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/toolkit/files.h"
#include "platform/toolkit/heap.h"
#include "tests/support/temp_dir.h"

using namespace platform;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

TEST(Files, ExistsAndDeleteOverTheKindsOfPath) {
  TempDir dir;
  WriteFileBytes(dir.file("plain.zip"), "x");
  WriteFileBytes(dir.file("locked.zip"), "x");
  SetFileAttributesA(dir.file("locked.zip").c_str(), FILE_ATTRIBUTE_READONLY);
  CreateDirectoryA(dir.file("folder.zip").c_str(), nullptr);

  const struct {
    std::string name;
    bool exists;
    bool deleted;
  } cases[] = {
      {"missing.zip", false, false},
      {"plain.zip", true, true},
      {"locked.zip", true, false},  // read-only stays
      {"folder.zip", true, false},  // a directory is found but not deleted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    // The order matters: the check after the deletion shows whether the answer was true. For
    // locked.zip the three results are true, false, true.
    EXPECT_EQ(FileExists(path.c_str()), c.exists);
    EXPECT_EQ(DeleteFileCommand(path.c_str()), c.deleted);
    EXPECT_EQ(FileExists(path.c_str()), c.exists && !c.deleted);
  }
  // A wildcard in the last component matches.
  EXPECT_TRUE(FileExists(dir.file("lock*").c_str()));
  EXPECT_FALSE(FileExists(dir.file("nothing*").c_str()));
  // 400 characters exceed both the 255 allowed for one component and MAX_PATH, so no such file can
  // exist.
  EXPECT_FALSE(FileExists((dir.path() + "\\" + std::string(400, 'a')).c_str()));
}

TEST(Files, ProgramDirectoryIsTheExecutablesFolderWithoutTrailingBackslash) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string expected(self);
  // Cutting at the last backslash removes it too: C:\t\x.exe becomes C:\t.
  expected.resize(expected.rfind('\\'));
  char* directory = GetProgramDirectory();
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(std::string(directory), expected);
  char* again = GetProgramDirectory();
  EXPECT_NE(again, directory);  // a new text each time
  // Both blocks are kept until here, since a block freed before the second call could have its
  // address handed out again.
  ReleaseBlock(directory);
  ReleaseBlock(again);
}
