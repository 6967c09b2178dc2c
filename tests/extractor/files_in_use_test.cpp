// A file that another program still holds open, as the application does for a
// moment after it was force-closed: waited for, within a bounded time.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "platform/base/handle.h"
#include "tests/extractor/extraction_fixture.h"
#include "tests/extractor/zip_fixture.h"

namespace extractor_tests {
namespace {

class FilesInUse : public ExtractionTest {
 protected:
  void SetUp() override {
    ExtractionTest::SetUp();
    MakeTarget();
    testing_support::WriteFileBytes(At("app.exe"), "old program");
    held.reset(
        CreateFileA(At("app.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
  }
  void TearDown() override {
    if (releaser.joinable()) releaser.join();
  }

  std::string Zip() const {
    return MakeZip({File("first.txt", "1"), File("app.exe", "new program"), File("last.txt", "3")});
  }

  platform::UniqueFile held;
  std::thread releaser;
};

TEST_F(FilesInUse, AFileReleasedSoonIsReplaced) {
  releaser = std::thread([this] {
    Sleep(1000);
    held.reset();
  });
  EXPECT_EQ(1, Extract(Zip()));
  EXPECT_EQ("new program", Read("app.exe"));
  EXPECT_EQ("3", Read("last.txt"));
}

TEST_F(FilesInUse, AFileThatStaysOpenEndsTheWalk) {
  EXPECT_EQ(0, Extract(Zip()));
  held.reset();
  EXPECT_EQ("old program", Read("app.exe"));
  EXPECT_EQ("1", Read("first.txt"));
  EXPECT_FALSE(Exists("last.txt"));
}

}  // namespace
}  // namespace extractor_tests
