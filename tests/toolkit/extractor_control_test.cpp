// The extraction through an extractor control: its progress handler hears
// the extraction while the control exists, and the archive is installed
// whether it does or not.
#include "tests/toolkit/window_fixture.h"

#include <string>
#include <vector>

#include "platform/toolkit/controls/extractor_control.h"
#include "tests/extractor/zip_fixture.h"
#include "tests/support/temp_dir.h"

namespace toolkit_testing {
namespace {

std::vector<int32_t> heard;
bool Hear(int32_t percent) {
  heard.push_back(percent);
  return true;
}

constexpr ControlDescription kUnpacker =
    platform::MakeArchiveExtractor("Unpacker", 248, 16, 26, 26, &Hear);
constexpr const ControlDescription* kUnpackerControls[] = {&kUnpacker};
constexpr WindowDescription kUnpacking =
    MakeWindow("ExtractorUnpacking", "unpacking", 300, 200, kUnpackerControls, nullptr, false);
constexpr ControlDescription kOtherUnpacker =
    platform::MakeArchiveExtractor("OtherUnpacker", 248, 16, 26, 26, &Hear);
constexpr const ControlDescription* kOtherControls[] = {&kOtherUnpacker};
constexpr WindowDescription kOther =
    MakeWindow("ExtractorOther", "other", 300, 200, kOtherControls, nullptr, false);

using ExtractorControl = WindowTest;

TEST_F(ExtractorControl, AControlThatIsGoneHearsNothingButTheArchiveIsInstalled) {
  Use({&kUnpacking, &kOther});
  const testing_support::TempDir store{"qvzip"};
  const testing_support::TempDir root{"qvextract"};
  const std::string archive = store.file("pakron.zip");
  const std::string target = root.file("app");
  testing_support::WriteFileBytes(
      archive,
      extractor_tests::MakeZip({extractor_tests::File("a", "a"), extractor_tests::File("b", "b")}));
  ASSERT_TRUE(platform::LoadWindow(kUnpacking, nullptr, false));

  const auto extract = [&](const WindowDescription& window, const ControlDescription& control) {
    testing_support::RemoveTree(target);
    heard.clear();
    EXPECT_EQ(1, platform::ExtractArchive(window, control, archive.c_str(), target.c_str()));
    EXPECT_EQ("a", testing_support::ReadFileBytes(target + "\\a"));
    EXPECT_EQ("b", testing_support::ReadFileBytes(target + "\\b"));
    return heard;
  };
  const std::vector<int32_t> all = {0, 50, 100};
  const std::vector<int32_t> nothing;
  EXPECT_EQ(all, extract(kUnpacking, kUnpacker));
  // Only the control of that window counts, and only in a loaded window.
  EXPECT_EQ(nothing, extract(kUnpacking, kOtherUnpacker));
  EXPECT_EQ(nothing, extract(kOther, kOtherUnpacker));
  DestroyWindow(Handle(kUnpacking));
  EXPECT_EQ(nothing, extract(kUnpacking, kUnpacker));
}

}  // namespace
}  // namespace toolkit_testing
