// A hostile or unreliable network, and users who close windows at awkward
// moments: each run is checked on disk and by its exit code.
#include <gtest/gtest.h>

#include "tests/e2e/update_fixture.h"
#include "tests/support/test_files.h"

using namespace testing_support;
using namespace e2e;

namespace {

// The order matters: the executable comes before data/x.dat, so a test that blocks the data file
// can still expect the new version to be in place.
std::vector<ArchiveEntry> Entries() {
  return {{"QuorvelVentis.exe", StandInBytes(2)}, {"data/", ""}, {"data/x.dat", "new"}};
}

// A request of the program byte for byte; `extraLine` is a cookie or range line.
std::string ExpectedRequest(const std::string& path, const std::string& host,
                            const std::string& referer, const std::string& extraLine) {
  return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\nReferer: " + referer +
         "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n" + extraLine +
         "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

void ExpectUpdated(UpdateScene& scene) {
  EXPECT_EQ(ReadFileBytes(scene.dir().file("data\\x.dat")), "new");
  ExpectVersionTwoInPlace(scene);
}

}  // namespace

TEST(E2eFaults, ServerDownAtFirstIsReachedOnALaterAttempt) {
  // No server listens yet, so the updater's first connection finds the port closed.
  UpdateScene scene(false);
  scene.StartApplication();
  scene.run().Start();
  ASSERT_NE(scene.run().WaitForProgressWindow(), nullptr);
  Sleep(1500);  // the first connection is refused
  scene.StartServer();
  scene.server().Enqueue(ScriptedReply().Send(ScriptedReply::Ok(MakeSignedArchive(Entries()))));
  EXPECT_EQ(scene.run().ExitCode(30000), 0u);
  ExpectUpdated(scene);
}

TEST(E2eFaults, ConnectionDroppedMidBodyIsResumedWithARangeRequest) {
  UpdateScene scene;
  std::string archive = MakeSignedArchive(Entries());
  // Integer division can leave the second part one byte longer: 1001 bytes give 500 and 501. Both
  // lengths and the range offset are derived from this value, so they always fit together.
  size_t half = archive.size() / 2;
  // The full length is announced with half of the bytes, which makes the end of the connection
  // look like a lost one.
  scene.server().Enqueue(ScriptedReply().Send(ScriptedReply::Http(
      "200 OK", {"Content-Length: " + std::to_string(archive.size())}, archive.substr(0, half))));
  scene.server().Enqueue(ScriptedReply().Send(ScriptedReply::Http(
      "206 Partial Content", {"Content-Length: " + std::to_string(archive.size() - half)},
      archive.substr(half))));
  scene.StartApplication();
  scene.run().Start();
  EXPECT_EQ(scene.run().ExitCode(30000), 0u);
  ExpectUpdated(scene);
  std::vector<std::string> requests = scene.server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The line breaks on both sides tie the match to a whole header line, so an offset with further
  // digits would not pass.
  EXPECT_NE(requests[1].find("\r\nRange: bytes=" + std::to_string(half) + "-\r\n"),
            std::string::npos);
}

// What only the real program shows: the request for its own built-in address,
// with the Referer the engine derives from it, and after the redirect the
// mirror's address as Host and Referer with the cookie sent back.
TEST(E2eFaults, RedirectToAnotherPortCarriesTheCookie) {
  ASSERT_STREQ(UPDATE_BASE_URL_FOR_TESTS, "http://127.0.0.1:47180/down/");
  UpdateScene scene;
  ScriptedHttpServer mirror;
  const std::string mirrorHost = "127.0.0.1:" + std::to_string(mirror.port());
  scene.server().Enqueue(ScriptedReply().Send(ScriptedReply::Http(
      "302 Found", {"Location: http://" + mirrorHost + "/mirror/pakron.zip",
                    "Set-Cookie: session=abc123; path=/", "Content-Length: 0"})));
  mirror.Enqueue(ScriptedReply().Send(ScriptedReply::Ok(MakeSignedArchive(Entries()))));
  scene.StartApplication();
  scene.run().Start();
  EXPECT_EQ(scene.run().ExitCode(30000), 0u);
  ExpectUpdated(scene);
  EXPECT_EQ(scene.server().Requests(),
            std::vector<std::string>{ExpectedRequest("/down/pakron.zip", "127.0.0.1:47180",
                                                     "http://127.0.0.1:47180/down", "")});
  EXPECT_EQ(mirror.Requests(),
            std::vector<std::string>{ExpectedRequest("/mirror/pakron.zip", mirrorHost,
                                                     "http://" + mirrorHost + "/mirror",
                                                     "Cookie: session=abc123\r\n")});
}

TEST(E2eFaults, StaleReadOnlyArchiveStaysAndTheFreshDownloadIsInstalled) {
  UpdateScene scene;
  std::string stale = scene.dir().file("pakron.zip");
  WriteFileBytes(stale, "stale");
  // The attribute keeps the old archive from being overwritten, so the download has to use another
  // name, pakron(1).zip.
  SetFileAttributesA(stale.c_str(), FILE_ATTRIBUTE_READONLY);
  scene.server().Enqueue(ScriptedReply().Send(ScriptedReply::Ok(MakeSignedArchive(Entries()))));
  scene.StartApplication();
  scene.run().Start();
  EXPECT_EQ(scene.run().ExitCode(30000), 0u);
  ExpectUpdated(scene);
  // The old file must be neither replaced nor installed nor removed by the clean-up.
  EXPECT_EQ(ReadFileBytes(stale), "stale");
  EXPECT_FALSE(Exists(scene.dir().file("pakron(1).zip")));  // installed, then removed
}

TEST(E2eFaults, ClosingTheWindowsDuringTheInstallationStillEndsNormally) {
  UpdateScene scene;
  scene.server().Enqueue(ScriptedReply().Send(ScriptedReply::Ok(MakeSignedArchive(Entries()))));
  // The archive would create this directory itself, but the blocked file has to exist before the
  // update starts.
  CreateDirectoryA(scene.dir().file("data").c_str(), nullptr);
  WriteFileBytes(scene.dir().file("data\\x.dat"), "old");
  // Held open, the file keeps the extraction waiting.
  HANDLE held = CreateFileA(scene.dir().file("data\\x.dat").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // Share mode 0 refuses every other open of the file while the handle lives, so the extraction
  // can't write this entry.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  scene.StartApplication();
  scene.run().Start();
  HWND start = scene.run().WaitForStartWindow();
  // The installation has begun once the application has been force-closed.
  EXPECT_TRUE(WaitUntil([&] { return !scene.ApplicationRunning(); }, 20000));
  // Posting returns at once, whereas sending would wait for the window's thread to handle the
  // message.
  PostMessageW(start, WM_CLOSE, 0, 0);
  DWORD code = 0;
  // The handle stays open until the program has ended, which shows that it gives up on the blocked
  // entry and does not wait for it for ever.
  EXPECT_TRUE(scene.run().process().WaitForExit(30000, &code));
  CloseHandle(held);
  EXPECT_EQ(code, 0u);
  // The entries before the held file are in place and the new version runs.
  EXPECT_EQ(StandInVersionOf(scene.dir().file("QuorvelVentis.exe")), 2);
  // The blocked entry keeps its old content although the exit code is 0, so that code alone does
  // not prove a full installation.
  EXPECT_EQ(ReadFileBytes(scene.dir().file("data\\x.dat")), "old");
  EXPECT_TRUE(WaitUntil(
      [&] {
        // The new version writes its line some time after it is launched, so the log is read again
        // on each poll. Two lines are expected: the test's own start of 1.0 and the restart as
        // 2.0.
        std::vector<std::string> starts = StandInStarts(scene.dir());
        return starts.size() == 2 && starts.back().substr(0, 4) == "2.0 ";
      },
      10000));
}

// Run from a directory that its ANSI paths cannot name, the program stops at
// start-up with its error box, before anything is deleted, downloaded or
// closed: the application keeps running and a "pakron.zip" at the drive's
// root, where paths without the directory would begin, stays.
TEST(E2eFaults, ProgramDirectoryOutsideTheAnsiCodePageStopsTheStartUp) {
  const std::string rootArchive = "C:\\pakron.zip";
  UpdateScene scene;
  scene.StartApplication();
  std::wstring exe =
      MakeWideDirectory(scene.dir(), kNameOutsideTheCodePage) + L"\\QuorvelUpdater.exe";
  std::string from = HostPath(UPDATER_EXE);
  ASSERT_TRUE(CopyFileW(std::wstring(from.begin(), from.end()).c_str(), exe.c_str(), FALSE));
  WriteFileBytes(rootArchive, "not the program's");
  WatchedProcess run(L"\"" + exe + L"\"", L"C:\\");
  ErrorBox box = DismissErrorBox(run.id(), 15000);
  DWORD code = 0;
  bool ended = run.WaitForExit(15000, &code);
  std::string left = ReadFileBytes(rootArchive);
  DeleteFileA(rootArchive.c_str());

  ASSERT_TRUE(box.shown);
  EXPECT_NE(box.text.find(Wide936("错误信息：程序所在目录的路径过长或含有系统代码页以外的字符!")),
            std::wstring::npos);
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 0xFFFFFFFFu);
  EXPECT_EQ(left, "not the program's");
  EXPECT_TRUE(scene.server().Requests().empty());
  EXPECT_TRUE(scene.ApplicationRunning());
}
