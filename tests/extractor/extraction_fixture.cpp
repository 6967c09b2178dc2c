#include "tests/extractor/extraction_fixture.h"

#include "platform/base/handle.h"
#include "tests/support/test_files.h"

namespace extractor_tests {

std::vector<int32_t> ExtractionTest::progress;
int ExtractionTest::stopAtCall = -1;

bool ExtractionTest::RecordProgress(void*, int32_t percent) {
  progress.push_back(percent);
  return static_cast<int>(progress.size()) - 1 != stopAtCall;
}

// Static members outlive the fixture object, which is made anew for each test; without the reset,
// one test's records and refusal would reach the next. A derived fixture that overrides SetUp has
// to call this one.
void ExtractionTest::SetUp() {
  progress.clear();
  stopAtCall = -1;
}

int32_t ExtractionTest::Extract(const std::string& zip, platform::ArchiveCheck check) {
  testing_support::WriteFileBytes(archive, zip);
  return platform::ExtractArchive(archive.c_str(), target.c_str(), &RecordProgress, nullptr, check);
}

int32_t ExtractionTest::ExtractInto(const std::string& zip, const std::string& targetDirectory) {
  testing_support::WriteFileBytes(archive, zip);
  return platform::ExtractArchive(archive.c_str(), targetDirectory.c_str(), &RecordProgress,
                                  nullptr);
}

std::string ExtractionTest::Read(const std::string& relative) const {
  return testing_support::ReadFileBytes(At(relative));
}

bool ExtractionTest::Exists(const std::string& relative) const {
  return testing_support::Exists(At(relative));
}

::testing::AssertionResult ExtractionTest::Replaceable(const std::string& relative) const {
  const DWORD attributes = GetFileAttributesA(At(relative).c_str());
  const DWORD binding = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_DIRECTORY;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & binding) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << relative << " has attributes 0x" << std::hex << attributes;
}

void ExtractionTest::MakeTarget() const { CreateDirectoryA(target.c_str(), nullptr); }

Names ExtractionTest::Listing(const std::string& directory) {
  Names found;
  WIN32_FIND_DATAA data;
  const platform::UniqueFind find(FindFirstFileA((directory + "\\*").c_str(), &data));
  if (!find) return found;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      found.insert(name + "\\");
      for (const std::string& inner : Listing(directory + "\\" + name))
        found.insert(name + "\\" + inner);
    } else {
      found.insert(name);
    }
  } while (FindNextFileA(find.get(), &data));
  return found;
}

}  // namespace extractor_tests
