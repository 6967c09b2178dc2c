#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/toolkit/program/files.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/program_directory.h"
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

// The program's paths are ANSI paths within the system's path limit, built
// from the directory: an executable's path that cannot be written exactly in
// the ANSI code page, or not within the limit, gives no directory at all.
TEST(Files, ProgramDirectoryOnlyFromAPathThatTheAnsiPathsCanCarry) {
  const std::wstring folder = L"C:\\" + std::wstring(240, L'd');
  const std::wstring atLimit =
      folder + L"\\" + std::wstring(MAX_PATH - 1 - folder.size() - 1, L'e');
  const struct {
    const char* what;
    std::wstring executable;
    std::string directory;
  } cases[] = {
      {"plain", L"C:\\prog\\updater.exe", "C:\\prog"},
      {"at the drive's root", L"C:\\updater.exe", "C:"},
      {"a path of 259 characters", atLimit, std::string(folder.begin(), folder.end())},
      {"a path of 260 characters", atLimit + L"e", ""},
      {"a path beyond the old buffer", folder + L"\\" + std::wstring(300, L'e'), ""},
      {"a letter outside the code page", L"C:\\program \u0E01\\updater.exe", ""},
      {"a letter with a look-alike only", L"C:\\\u0100\\updater.exe", ""},
      {"no folder", L"updater.exe", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProgramDirectoryOf(c.executable), c.directory);
  }
}
