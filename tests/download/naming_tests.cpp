// The local file's naming rules: the next free name after an existing file,
// and the cleaning of a name that a server offers.
#include "platform/download/local_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using platform::download_detail::NextFreeName;
using platform::download_detail::SanitizeFileName;

TEST(DownloadNaming, NextFreeNameFollowsTheNumberingRule) {
  struct Case {
    std::vector<std::string> existing;  // relative to the case's directory
    std::string taken;
    std::string expected;  // empty: no free name
  };
  // The plain name and all numbers from 1 to 99 exist, so the search has to give up instead of
  // going on to 100.
  std::vector<std::string> all99 = {"pakron.zip"};
  for (int i = 1; i <= 99; ++i) all99.push_back("pakron(" + std::to_string(i) + ").zip");
  // A number of one or two digits in brackets at the end of the stem is counted up, so (5) becomes
  // (6). Three digits are taken as part of the name: x(123).zip becomes x(123)(1).zip. The
  // extension starts at the first dot of the name, so a.tar.gz becomes a(1).tar.gz.
  const std::vector<Case> cases = {
      {{"pakron.zip"}, "pakron.zip", "pakron(1).zip"},
      {{"pakron.zip", "pakron(1).zip", "pakron(2).zip"}, "pakron.zip", "pakron(3).zip"},
      {{"pakron(5).zip"}, "pakron(5).zip", "pakron(6).zip"},
      {{"pakron(41).zip"}, "pakron(41).zip", "pakron(42).zip"},
      {{"a.tar.gz"}, "a.tar.gz", "a(1).tar.gz"},
      {{"noext"}, "noext", "noext(1)"},
      {{"x(123).zip"}, "x(123).zip", "x(123)(1).zip"},
      {{"v1.2\\pakron"}, "v1.2\\pakron", "v1.2\\pakron(1)"},  // a directory's dot is not the name's
      {{"x(99).zip"}, "x(99).zip", ""},
      {all99, "pakron.zip", ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // A new directory for each case keeps the files of one from taking names in the next.
    testing_support::TempDir dir("qvname");
    for (const std::string& name : c.existing) {
      // A name such as v1.2\pakron needs its directory before the file can be written.
      size_t slash = name.find('\\');
      if (slash != std::string::npos)
        CreateDirectoryA(dir.file(name.substr(0, slash)).c_str(), nullptr);
      testing_support::WriteFileBytes(dir.file(name), "x");
    }
    std::string found;
    bool ok = NextFreeName(dir.file(c.taken), &found);
    EXPECT_EQ(ok, !c.expected.empty()) << "case " << i;
    if (ok) {
      EXPECT_EQ(found, dir.file(c.expected)) << "case " << i;
    }
  }
}

TEST(DownloadNaming, NextFreeNameNeverExceedsTheBuffer) {
  testing_support::TempDir dir("qvname");
  // Exactly 259 characters: the name with "(1)" would need 262.
  std::string name(259 - dir.path().size() - 1 - 4, 'n');
  // The subtraction leaves room for the separator and ".zip". With a directory of 40 characters
  // the stem has 214, and 40 + 1 + 214 + 4 = 259.
  std::string path = dir.file(name + ".zip");
  ASSERT_EQ(path.size(), 259u);
  testing_support::WriteFileBytes(path, "x");
  std::string found;
  EXPECT_FALSE(NextFreeName(path, &found));
}

TEST(DownloadNaming, OfferedNamesLoseDirectoriesAndForbiddenCharacters) {
  // C:\Windows\win.ini is cut after its last separator, while C:evil.zip has none and only loses
  // the colon. Windows reserves device names even with an extension, so nul.txt gets an
  // underscore, but console.zip merely begins like one and stays. An empty result means that
  // nothing usable was left.
  const struct {
    const char* offered;
    const char* expected;
  } cases[] = {
      {"pakron.zip", "pakron.zip"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"../../../Windows/system32/x.dll", "x.dll"},
      {"C:\\Windows\\win.ini", "win.ini"},
      {"C:evil.zip", "Cevil.zip"},
      {"a<b>c\"d|e?f*g.zip", "abcdefg.zip"},
      {"tab\there\x01.zip", "tabhere.zip"},
      {"name. . ", "name"},
      {"..", ""},
      {"", ""},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"com1.zip", "_com1.zip"},
      {"console.zip", "console.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeFileName(c.offered), c.expected) << c.offered;
}

}  // namespace
