// The updater's event routine, called as the engine calls it: the total size
// is stored as a signed size, the task's end starts the installation, and
// every other event changes nothing. The installation ends the process, and a
// routine that started it by mistake would end a test as if it had passed, so
// whatever may start it runs in a child, from a program directory of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>

#include "tests/support/child_scenario.h"
#include "tests/support/temp_dir.h"
#include "updater/download_events.h"
#include "updater/globals.h"

namespace {

using EventRoutine = int32_t (*)(int32_t, uint32_t, int32_t, int32_t, uint32_t);
// The engine calls the entry, which passes everything on to OnDownloadEvent.
constexpr EventRoutine kRoutines[] = {&DownloadEventEntry, &OnDownloadEvent};

constexpr uint32_t kConnection = 1;
constexpr uint32_t kTask = 0x00A5F0C8;

TEST(UpdaterEvents, TotalSizeIsStoredAsASignedSize) {
  const struct {
    int32_t value;
    double stored;
  } cases[] = {
      {0, 0.0},
      {5000, 5000.0},
      {INT32_MAX, 2147483647.0},
      // The top bit set: a size of 2^31 bytes or more reads negative.
      {INT32_MIN, -2147483648.0},
      {-1, -1.0},
  };
  for (EventRoutine routine : kRoutines) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.value);
      ArchiveSize.store(12345.0);
      EXPECT_EQ(routine(3, kConnection, c.value, 0, kTask), 0);
      EXPECT_EQ(ArchiveSize.load(), c.stored);
    }
  }
  ArchiveSize.store(0.0);
}

// The child's exit codes. Exit code 0 is the installation's own end.
constexpr UINT kNothingChanged = 10;
constexpr UINT kAnswerNotZero = 11;
constexpr UINT kSizeChanged = 12;
constexpr UINT kRoutineReturned = 13;

constexpr double kSizeBefore = 30000.0;

CHILD_SCENARIO(OtherEvents) {
  const int32_t events[] = {5, 6, 7, 8, 9, 16, 18};
  const int32_t values[] = {0, 1, 30000, -1, INT32_MIN};
  ArchiveSize.store(kSizeBefore);
  for (EventRoutine routine : kRoutines) {
    for (int32_t event : events) {
      for (int32_t value : values) {
        if (routine(event, kConnection, value, value, kTask) != 0) ExitProcess(kAnswerNotZero);
        if (ArchiveSize.load() != kSizeBefore) ExitProcess(kSizeChanged);
      }
    }
  }
  ExitProcess(kNothingChanged);
}

CHILD_SCENARIO(TaskEndedWithoutALength) {
  ArchiveName = "pakron.zip";  // as the download's start names it
  OnDownloadEvent(4, 0, -1, 0, kTask);
  ExitProcess(kRoutineReturned);
}

// A program directory with an archive and a "pakron.exe", which the
// installation deletes at its end.
class UpdaterEventsInChild : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFileBytes(dir_.file("pakron.zip"), "not an archive");
    testing_support::WriteFileBytes(dir_.file("pakron.exe"), "setup");
  }
  bool Present(const char* name) const {
    return GetFileAttributesA(dir_.file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  testing_support::TempDir dir_{"qvev"};
};

TEST_F(UpdaterEventsInChild, OtherEventsChangeNothingAndAreAnsweredZero) {
  testing_support::ChildOutcome outcome =
      testing_support::RunChildScenarioIn(dir_.path(), "OtherEvents");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, kNothingChanged)
      << "11: an answer not 0, 12: the size changed, 0: an installation ran";
  EXPECT_TRUE(Present("pakron.zip"));
  EXPECT_TRUE(Present("pakron.exe"));
}

TEST_F(UpdaterEventsInChild, TaskEndedWithoutALengthStartsTheInstallation) {
  testing_support::ChildOutcome outcome =
      testing_support::RunChildScenarioIn(dir_.path(), "TaskEndedWithoutALength");
  ASSERT_TRUE(outcome.ended);
  EXPECT_FALSE(outcome.boxShown);
  EXPECT_EQ(outcome.exitCode, 0u) << "13: the routine returned";
  EXPECT_FALSE(Present("pakron.zip"));
  EXPECT_FALSE(Present("pakron.exe"));
}

}  // namespace
