// Whole runs of the program against a local update server, checked on the
// screen, on disk and by the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/e2e/update_fixture.h"
#include "tests/support/test_files.h"

using namespace testing_support;
using namespace e2e;

namespace {

// The order matters: data.bin is last, so a test that holds it open stops the extraction after the
// other entries have been written.
std::vector<ArchiveEntry> UpdateEntries() {
  return {{"bin/", ""},
          {"bin/a.dll", "new library"},
          {"QuorvelVentis.exe", StandInBytes(2)},
          {"data.bin", "new data"}};
}

// The stand-in of version 2 was the last program started, from the program
// directory in a normal window.
void ExpectVersionTwoStartedLast(const TempDir& dir) {
  std::vector<std::string> starts = StandInStarts(dir);
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.back(), "2.0 " + dir.file("QuorvelVentis.exe") + " 1 " + dir.path());
}

// The update is in place: new files written, the stand-in of version 2
// started from the program directory in a normal window, leftovers gone.
void ExpectInstalled(UpdateScene& scene) {
  const TempDir& dir = scene.dir();
  EXPECT_EQ(ReadFileBytes(dir.file("bin\\a.dll")), "new library");
  EXPECT_EQ(ReadFileBytes(dir.file("data.bin")), "new data");
  EXPECT_FALSE(Exists(dir.file("pakron.zip")));
  EXPECT_FALSE(Exists(dir.file("pakron.exe")));
  ExpectVersionTwoInPlace(scene);
  ExpectVersionTwoStartedLast(dir);
}

// Nothing of the archive was written, yet the old application was closed and
// started again.
void ExpectRestartedUnchanged(UpdateScene& scene) {
  const TempDir& dir = scene.dir();
  EXPECT_EQ(StandInVersionOf(dir.file("QuorvelVentis.exe")), 1);
  EXPECT_FALSE(Exists(dir.file("bin")));
  EXPECT_EQ(ReadFileBytes(dir.file("data.bin")), "old data");
  // This is the process the test started. The restarted one is separate and shows only in the log.
  EXPECT_FALSE(scene.ApplicationRunning());
  std::vector<std::string> starts = StandInStarts(dir);
  // One line comes from the test's own start and one from the restart; a third would mean that the
  // application was started twice.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].substr(0, 4), "1.0 ");
  EXPECT_FALSE(Exists(dir.file("pakron.zip")));
}

}  // namespace

TEST(E2eUpdate, SignedUpdateIsInstalledWhileTheBarMovesToOneHundred) {
  UpdateScene scene;
  const TempDir& dir = scene.dir();
  WriteFileBytes(dir.file("data.bin"), "old data");
  // Put there so that its absence at the end proves a removal.
  WriteFileBytes(dir.file("pakron.exe"), "old setup");
  std::string archive = MakeSignedArchive(UpdateEntries());
  // Six parts over three seconds come about 500 ms apart, which gives the polling below time to
  // see the bar between 0 and 100.
  scene.server().Enqueue(PacedOk(archive, 6, 3000));
  scene.StartApplication();

  // Another program holds a target file for a while: the extraction waits for
  // it, and meanwhile the bar shows the finished download.
  HANDLE held = CreateFileA(dir.file("data.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  // The handle was opened with share mode 0, so data.bin can't be written until it is closed.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  scene.run().Start();
  HWND progress = scene.run().WaitForProgressWindow();
  ASSERT_NE(progress, nullptr);
  // Collects each position seen, including -1 when the window has gone, so the checks on it can
  // wait until the run is over.
  std::set<int> seen;
  bool middleShot = false;
  WaitUntil(
      [&] {
        int position = scene.BarPosition(progress);
        seen.insert(position);
        if (position > 0 && position < 100 && !middleShot) {
          SaveScreenshot("progress-middle");
          middleShot = true;
        }
        // A negative position ends the wait too: once the window is gone 100 can't appear any
        // more, and the check below fails without the full 20 seconds.
        return position == 100 || position < 0;
      },
      20000);
  // Has to come before the wait for the exit code, because the installation can't complete while
  // data.bin is held.
  CloseHandle(held);

  EXPECT_EQ(scene.run().ExitCode(30000), 0u);
  EXPECT_TRUE(seen.count(100));
  // A bar that jumped from 0 to 100 would satisfy the check for 100, so a value in between is
  // required as well.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }));
  ExpectInstalled(scene);
  EXPECT_FALSE(scene.ApplicationRunning());

  std::vector<std::string> requests = scene.server().Requests();
  // A single request shows that the slow reply was taken as one download, with no retry or resume.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /down/pakron.zip HTTP/1.1");
}

// Unquoted, the application's path in a directory with a space would start
// the first program that a prefix of it names: the decoy one level up.
TEST(E2eUpdate, ProgramDirectoryWithSpacesStartsItsOwnApplicationAgain) {
  UpdateScene scene(true, "QuorvelVentis files");
  const TempDir& root = scene.run().root();
  WriteFileBytes(root.file("QuorvelVentis.exe"), StandInBytes(1));
  WriteFileBytes(scene.dir().file("data.bin"), "old data");
  scene.server().Enqueue(
      ScriptedReply().Send(ScriptedReply::Ok(MakeSignedArchive(UpdateEntries()))));
  scene.StartApplication();
  scene.run().Start();
  EXPECT_EQ(scene.run().ExitCode(30000), 0u);
  ExpectInstalled(scene);
  EXPECT_FALSE(Exists(root.file("starts.log")));  // the decoy never ran
}

// The extraction stops at a file whose folder neither exists nor has an entry
// of its own; the rest of the installation runs all the same, and a running
// "pakron.exe" is closed so that its file can go too.
TEST(E2eUpdate, ArchiveMissingAFolderStopsThereYetTheApplicationRestartsAndTheLeftoversGo) {
  UpdateScene scene;
  const TempDir& dir = scene.dir();
  WriteFileBytes(dir.file("pakron.exe"), StandInBytes(1));
  const std::string setupCommand = "\"" + dir.file("pakron.exe") + "\"";
  WatchedProcess setup(std::wstring(setupCommand.begin(), setupCommand.end()),
                       std::wstring(dir.path().begin(), dir.path().end()));
  ASSERT_NE(WaitForWindow(setup.id(), L"QuorvelVentis 1.0", 15000), nullptr);
  scene.server().Enqueue(ScriptedReply().Send(ScriptedReply::Ok(MakeSignedArchive(
      {{"QuorvelVentis.exe", StandInBytes(2)}, {"data/x.dat", "new"}, {"later.txt", "later"}}))));
  scene.StartApplication();
  scene.run().Start();
  EXPECT_EQ(scene.run().ExitCode(30000), 0u);

  EXPECT_EQ(StandInVersionOf(dir.file("QuorvelVentis.exe")), 2);
  EXPECT_FALSE(Exists(dir.file("data")));
  EXPECT_FALSE(Exists(dir.file("later.txt")));
  EXPECT_FALSE(scene.ApplicationRunning());
  EXPECT_FALSE(setup.Running());
  EXPECT_FALSE(Exists(dir.file("pakron.zip")));
  EXPECT_FALSE(Exists(dir.file("pakron.exe")));
  ExpectVersionTwoStartedLast(dir);
}

TEST(E2eUpdate, RefusedOrMissingArchivesInstallNothingButRestartTheApplication) {
  std::string signedArchive = MakeSignedArchive(UpdateEntries());
  std::string tampered = signedArchive;
  // Flipping one bit always changes the byte but keeps the length, so the download itself
  // completes and only the content differs from the signed archive.
  tampered[tampered.size() / 3] ^= 0x01;
  std::string half = signedArchive.substr(0, signedArchive.size() / 2);

  // The replies are queued in this order, so in the last case the first request gets half of the
  // archive and the resumed one the 404.
  const struct {
    const char* name;
    std::vector<ScriptedReply> replies;
  } cases[] = {
      {"404", {ScriptedReply().Send(ScriptedReply::Http("404 Not Found", {"Content-Length: 0"}))}},
      {"unsigned", {ScriptedReply().Send(ScriptedReply::Ok(MakeArchive(UpdateEntries())))}},
      {"one byte changed", {ScriptedReply().Send(ScriptedReply::Ok(tampered))}},
      // Cut off half-way; the resumed request is refused, so the file keeps
      // its full size with zeros where the rest belonged.
      {"incomplete",
       {ScriptedReply().Send(ScriptedReply::Http(
            "200 OK", {"Content-Length: " + std::to_string(signedArchive.size())}, half)),
        ScriptedReply().Send(ScriptedReply::Http("404 Not Found", {"Content-Length: 0"}))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scene for each case: the destructor of the previous one has stopped the server,
    // which frees the fixed port, and has ended the restarted application.
    UpdateScene scene;
    WriteFileBytes(scene.dir().file("data.bin"), "old data");
    for (const ScriptedReply& reply : c.replies) scene.server().Enqueue(reply);
    scene.StartApplication();
    scene.run().Start();
    // The exit code is 0 even when nothing was installed, so the state on disk has to tell the
    // cases apart.
    EXPECT_EQ(scene.run().ExitCode(30000), 0u);
    ExpectRestartedUnchanged(scene);
  }
}

// Closing the progress window alone does not stop the update, however the
// user closes it.
TEST(E2eUpdate, ClosingTheProgressWindowStillInstalls) {
  // Alt+F4 as the system posts it: F4 down with Alt held (bit 29), scan code 0x3E.
  constexpr LPARAM kF4WithAlt = 0x203E0001;
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {"close request", WM_CLOSE, 0, 0},
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, kF4WithAlt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateScene scene;
    WriteFileBytes(scene.dir().file("data.bin"), "old data");
    scene.server().Enqueue(PacedOk(MakeSignedArchive(UpdateEntries()), 6, 3000));
    scene.StartApplication();
    scene.run().Start();
    HWND start = scene.run().WaitForStartWindow();
    HWND progress = scene.run().WaitForProgressWindow();
    ASSERT_NE(progress, nullptr);
    PostMessageW(progress, c.message, c.wParam, c.lParam);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(progress); }, 5000));
    // Gone while the download runs, not with the program at its end.
    EXPECT_TRUE(IsWindow(start));
    EXPECT_EQ(scene.run().ExitCode(30000), 0u);
    ExpectInstalled(scene);
  }
}

// Closed within the first 100 ms, before the start timer's tick, the program
// opens no progress window and starts no download.
TEST(E2eUpdate, ClosingTheStartWindowBeforeTheFirstTickStartsNothing) {
  // The tick is due 100 ms after the start window's created event, so a close
  // posted within that time of a moment before the window existed is taken
  // first: a posted message goes ahead of a timer's. It comes late in that
  // time, so that a tick due too early is seen; a test held up past it proves
  // nothing, and the run is made again.
  constexpr DWORD kCloseAfterMs = 60;
  constexpr DWORD kTickNotBeforeMs = 95;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    UpdateScene scene;  // a download that started would connect to it
    scene.run().Start();
    const DWORD id = scene.run().process().id();
    DWORD notYet = GetTickCount();
    HWND start = nullptr;
    for (DWORD began = notYet; start == nullptr && GetTickCount() - began < 15000; Sleep(5)) {
      const DWORD now = GetTickCount();
      start = WaitForWindow(id, StartTitle(), 0, false);
      if (start == nullptr) notYet = now;
    }
    ASSERT_NE(start, nullptr);
    ASSERT_NE(scene.run().WaitForStartWindow(), nullptr);
    while (GetTickCount() - notYet < kCloseAfterMs) Sleep(1);
    PostMessageW(start, WM_CLOSE, 0, 0);
    if (GetTickCount() - notYet >= kTickNotBeforeMs) continue;

    bool progressSeen = false;
    WaitUntil(
        [&] {
          progressSeen = progressSeen || WaitForWindow(id, ProgressTitle(), 0, false) != nullptr;
          return !scene.run().process().Running();
        },
        10000);
    EXPECT_EQ(scene.run().ExitCode(0), 0u);
    EXPECT_FALSE(progressSeen);
    EXPECT_EQ(scene.server().ConnectionCount(), 0u);
    return;
  }
  FAIL() << "the test was held up past the first 100 ms in every run";
}

TEST(E2eUpdate, ClosingTheWindowsDuringTheDownloadLeavesTheApplicationAlone) {
  UpdateScene scene;
  WriteFileBytes(scene.dir().file("data.bin"), "old data");
  // Ten parts over eight seconds, about 800 ms apart, keep the download going while the start
  // window is closed.
  scene.server().Enqueue(PacedOk(MakeSignedArchive(UpdateEntries()), 10, 8000));
  scene.StartApplication();
  scene.run().Start();
  HWND start = scene.run().WaitForStartWindow();
  ASSERT_NE(scene.run().WaitForProgressWindow(), nullptr);
  // Once the request has reached the server the download has begun, so the window is not closed
  // too early for this case.
  ASSERT_TRUE(scene.server().WaitForRequests(1, 10000));
  PostMessageW(start, WM_CLOSE, 0, 0);
  // Closing the start window at this stage ends the program with the normal exit code.
  EXPECT_EQ(scene.run().ExitCode(10000), 0u);
  Sleep(1000);  // time for a stray installation to show itself
  // The application is closed only when an installation begins, so finding it alive shows that
  // none did.
  EXPECT_TRUE(scene.ApplicationRunning());
  EXPECT_EQ(StandInVersionOf(scene.dir().file("QuorvelVentis.exe")), 1);
  // The single line is the test's own start, so the application was not restarted either.
  EXPECT_EQ(StandInStarts(scene.dir()).size(), 1u);
}
