// Entry names that would leave the program directory, reach a device or a
// stream, and names that merely look unusual.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/base/handle.h"
#include "tests/extractor/extraction_fixture.h"
#include "tests/extractor/zip_fixture.h"

namespace extractor_tests {
namespace {

Entry Named(const std::string& name, bool directory) {
  Entry entry = directory ? Directory(name) : File(name, "payload");
  return entry;
}

// Each pass replaces the first "@" left, so the marker must not hold one itself or the loop would
// not end. With "qvesc42", "../@.dll" becomes "../qvesc42.dll".
std::string Replace(std::string text, const std::string& marker) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, marker);
  return text;
}

// Whether a file or folder whose name holds `marker` exists in `directory`.
bool HoldsMarker(const std::string& directory, const std::string& marker) {
  WIN32_FIND_DATAA data;
  // Looks at the direct children only, not into subfolders. The added backslash turns "C:" into
  // the root of the drive instead of its current directory.
  const platform::UniqueFind find(
      FindFirstFileA((directory + "\\*" + marker + "*").c_str(), &data));
  return static_cast<bool>(find);
}

struct RefusedName {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* label;
  const char* name;  // "@" stands for a marker unique to the run
  bool directory;
};

void PrintTo(const RefusedName& refused, std::ostream* out) { *out << refused.label; }

class RefusedNames : public ExtractionTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(RefusedNames, EndTheWalkWithNothingWrittenForThem) {
  const std::string marker = "qvesc" + std::to_string(GetCurrentProcessId());
  const std::string name = Replace(GetParam().name, marker);
  MakeTarget();
  // Exists beforehand, so that names going through "sub" are not stopped merely by a missing
  // folder.
  CreateDirectoryA(At("sub").c_str(), nullptr);
  const std::string zip =
      MakeZip({File("first.txt", "1"), Named(name, GetParam().directory), File("last.txt", "3")});

  // A refused name gives 0, and the missing last.txt shows that the walk stopped there. Listing
  // the root rather than the target also catches a file written beside "app" by a name such as
  // "../@.dll".
  EXPECT_EQ(0, Extract(zip));
  EXPECT_EQ((Names{"app\\", "app\\first.txt", "app\\sub\\"}), Listing(root.path()));
  EXPECT_FALSE(HoldsMarker("C:", marker));
  // A drive-relative name such as "C:@.dll" resolves against a current directory, not the drive's
  // root, so that place is searched too.
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  EXPECT_FALSE(HoldsMarker(current, marker));
}

// A ".." component is refused even where the path would end inside the target, as in
// "sub/../@.dll". Names without "@", such as "CON", have no marker to search for; for them the
// return value and the listing decide.
INSTANTIATE_TEST_SUITE_P(
    Extraction, RefusedNames,
    ::testing::Values(
        RefusedName{"ParentFirst", "../@.dll", false},
        RefusedName{"ParentBackslash", "..\\@.dll", false},
        RefusedName{"ParentAfterFolder", "sub/../../@.dll", false},
        RefusedName{"ParentStayingInside", "sub/../@.dll", false},
        RefusedName{"ParentFolderEntry", "../@/", true}, RefusedName{"DotDotFolder", "..", true},
        RefusedName{"ParentWithSpace", ".. /@.dll", false},
        RefusedName{"ParentWithSpaceInside", "sub/.. /@.dll", false},
        RefusedName{"TrailingDot", "sub./@.dll", false},
        RefusedName{"TrailingSpace", "@.dll ", false}, RefusedName{"Slash", "/@.dll", false},
        RefusedName{"Backslash", "\\@.dll", false},
        RefusedName{"ServerShare", "\\\\server\\share\\@.dll", false},
        RefusedName{"ServerShareSlashes", "//server/share/@.dll", false},
        RefusedName{"DriveRelative", "C:@.dll", false},
        RefusedName{"DriveRoot", "C:\\@.dll", false},
        RefusedName{"DriveRootSlash", "C:/@.dll", false},
        RefusedName{"Stream", "sub/@.txt:stream", false},
        RefusedName{"DoubledSeparator", "sub//@.dll", false}, RefusedName{"Empty", "", false},
        RefusedName{"Con", "CON", false}, RefusedName{"ConWithExtension", "con.txt", false},
        RefusedName{"AuxInFolder", "sub/Aux.dll", false},
        RefusedName{"NulWithSpace", "nul .txt", false}, RefusedName{"NulFolder", "NUL/", true},
        RefusedName{"Com1", "COM1.log", false}, RefusedName{"Lpt9", "lpt9", false},
        RefusedName{"PrnTwoExtensions", "PRN.tar.gz", false},
        RefusedName{"ConsoleIn", "CONIN$", false}, RefusedName{"ConsoleOut", "conout$.x", false},
        RefusedName{"Wildcard", "sub/@?.dll", false}),
    [](const ::testing::TestParamInfo<RefusedName>& param) {
      return std::string(param.param.label);
    });

// A name is its stored length of bytes; one that holds a 0 byte, which no file
// name can, is refused, not cut there to what comes before it.
TEST_F(ExtractionTest, NamesHoldingANulAreRefusedNotCut) {
  const std::string marker = "qvnul" + std::to_string(GetCurrentProcessId());
  for (const char* name : {"@.exe#.txt", "@.txt#"}) {
    SCOPED_TRACE(name);
    testing_support::RemoveTree(target);
    const std::string stored = Replace(name, marker);
    std::string zip =
        MakeZip({File("first.txt", "1"), File(stored, "payload"), File("last.txt", "3")});
    // The writer takes names as C strings; the 0 byte goes in afterwards, in
    // the central record and the local header alike.
    const size_t nul = stored.find('#');
    // The name follows the 46 fixed bytes of the central record and the 30 of the local header.
    // With marker "qvnul42", the "#" of "qvnul42.exe#.txt" is at 11, so the zero goes to offsets
    // 57 and 41. Overwriting one byte keeps the lengths and later offsets valid.
    zip[CentralRecordAt(zip, 1) + 46 + nul] = '\0';
    zip[LocalHeaderAt(zip, 1) + 30 + nul] = '\0';

    EXPECT_EQ(0, Extract(zip));
    EXPECT_EQ(Names{"first.txt"}, Listing(target));
  }
}

TEST_F(ExtractionTest, NamesThatOnlyLookUnusualAreExtracted) {
  // Near misses of the refused names: "COM10.txt" has one digit too many, "lpt" has none,
  // "a..b.txt" has dots inside a component, and "./" is a single dot.
  const char* names[] = {"CONFIG.SYS",  "console.txt", "COM10.txt", "lpt",
                         "nul_x",       "a..b.txt",    ".hidden",   "./dot.txt",
                         "sub/./x.txt", "sub\\y.txt",  "auxiliary"};
  std::vector<Entry> entries = {Directory("sub/")};
  // Each file holds its own name, so reading it back shows that the right entry landed at the
  // right path.
  for (const char* name : names) entries.push_back(File(name, name));
  ASSERT_EQ(1, Extract(MakeZip(entries)));
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, Read(name));
  }
}

}  // namespace
}  // namespace extractor_tests
