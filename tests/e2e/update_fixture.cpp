#include "tests/e2e/update_fixture.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <zip.h>

#include <cstdlib>
#include <sstream>

using namespace testing_support;

namespace e2e {

std::string MakeArchive(const std::vector<ArchiveEntry>& entries) {
  TempDir dir("qvzip");
  std::string path = dir.file("a.zip");
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) throw std::runtime_error("cannot make an archive");
  for (const ArchiveEntry& e : entries) {
    // A trailing slash alone decides this: "data/" becomes a stored directory entry, "data/x.dat"
    // a deflated file.
    bool directory = !e.name.empty() && e.name.back() == '/';
    zip_fileinfo info = {};
    info.dosDate = 0x5A8E6000;  // a fixed date keeps the bytes repeatable
    info.external_fa = directory ? 0x10 : 0x20;
    zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                        directory ? 0 : Z_DEFLATED, directory ? 0 : Z_DEFAULT_COMPRESSION);
    // An entry without content is still opened and closed, so it appears in the archive with
    // length zero.
    if (!e.content.empty())
      zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size()));
    zipCloseFileInZip(zip);
  }
  // Closing writes the central directory, without which the file is not a usable ZIP, so it has to
  // come before the bytes are read back.
  zipClose(zip, nullptr);
  return ReadFileBytes(path);
}

std::string MakeSignedArchive(const std::vector<ArchiveEntry>& entries) {
  const char* signer = std::getenv("UPDATE_SIGNER");
  const char* key = std::getenv("UPDATE_SIGNING_KEY");
  // Missing settings stop the test with an exception, so a run without signing can't pass for a
  // successful one.
  if (!signer || !key) throw std::runtime_error("UPDATE_SIGNER and UPDATE_SIGNING_KEY must be set");
  TempDir dir("qvsign");
  std::string path = dir.file("pakron.zip");
  WriteFileBytes(path, MakeArchive(entries));
  // Each path is quoted because it may contain spaces. The tool signs the file in place, and the
  // same path is read again below.
  std::string cmd = "\"" + HostPath(signer) + "\" sign \"" + HostPath(key) + "\" \"" + path + "\"";
  WatchedProcess tool(std::wstring(cmd.begin(), cmd.end()));
  // Starts as a failure, so only an exit code of 0 from the tool counts as signed.
  DWORD code = 1;
  if (!tool.WaitForExit(30000, &code) || code != 0) throw std::runtime_error("signing failed");
  return ReadFileBytes(path);
}

std::string StandInBytes(int version) {
  return ReadFileBytes(HostPath(version == 1 ? STANDIN_V1_EXE : STANDIN_V2_EXE));
}

int StandInVersionOf(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  // The whole file must match, so a partly written executable gives 0 and not the version it was
  // going to be.
  for (int version : {1, 2}) {
    if (bytes == StandInBytes(version)) return version;
  }
  return 0;
}

std::vector<std::string> StandInStarts(const TempDir& dir) {
  std::istringstream in(ReadFileBytes(dir.file("starts.log")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline removes only the line feed, so the carriage return of a Windows line end is cut
    // here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

ScriptedReply PacedOk(const std::string& body, int pieces, int spreadMs) {
  ScriptedReply reply;
  reply.Send(ScriptedReply::Http("200 OK", {"Content-Length: " + std::to_string(body.size())}));
  // Rounded up so that no extra part is left over: 1001 bytes in 6 parts give 167 each, with a
  // shorter last one, while 166 would need a seventh. The value of pieces must be above zero.
  size_t piece = (body.size() + static_cast<size_t>(pieces) - 1) / static_cast<size_t>(pieces);
  reply.SendPaced(body, piece, spreadMs / pieces);
  return reply;
}

UpdateScene::UpdateScene(bool serverUp, const std::string& programFolder) : run_(programFolder) {
  if (serverUp) StartServer();
  WriteFileBytes(dir().file("QuorvelVentis.exe"), StandInBytes(1));
}

void UpdateScene::StartServer() {
  // The port is fixed by the build; a run that just ended may hold it briefly.
  for (int attempt = 0;; ++attempt) {
    try {
      server_ = std::make_unique<ScriptedHttpServer>(kUpdatePort);
      return;
    } catch (const std::runtime_error&) {
      // Gives up after 100 waits of 200 ms, about 20 seconds, and passes on the last error.
      if (attempt >= 100) throw;
      Sleep(200);
    }
  }
}

UpdateScene::~UpdateScene() {
  // The server is absent when a test never started it.
  if (server_) server_->Stop();
  // Whatever the update started is this test's to end.
  std::string cmd = "taskkill /f /im QuorvelVentis.exe";
  // Ends processes by image name because application_ knows only the one started here, not the one
  // the updater launched. This happens before the members, and with them the run's directory, are
  // destroyed.
  WatchedProcess kill(std::wstring(cmd.begin(), cmd.end()));
  kill.WaitForExit(10000);
}

void UpdateScene::StartApplication() {
  std::string cmd = "\"" + dir().file("QuorvelVentis.exe") + "\"";
  application_ = std::make_unique<WatchedProcess>(
      std::wstring(cmd.begin(), cmd.end()), std::wstring(dir().path().begin(), dir().path().end()));
  ASSERT_NE(WaitForWindow(application_->id(), L"QuorvelVentis 1.0", 15000), nullptr);
}

// Speaks only of the process started by StartApplication; a version restarted by the updater does
// not count.
bool UpdateScene::ApplicationRunning() const { return application_ && application_->Running(); }

int UpdateScene::BarPosition(HWND progress) const {
  // The window may close between two polls; -1 keeps that apart from a bar that stands at 0.
  if (!IsWindow(progress)) return -1;
  for (HWND child : ChildWindows(progress)) {
    if (ClassName(child) == L"msctls_progress32")
      return static_cast<int>(SendMessageW(child, PBM_GETPOS, 0, 0));
  }
  return -1;
}

void ExpectVersionTwoInPlace(const UpdateScene& scene) {
  EXPECT_EQ(StandInVersionOf(scene.dir().file("QuorvelVentis.exe")), 2);
  std::vector<std::string> starts = StandInStarts(scene.dir());
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.back().substr(0, 4), "2.0 ");
}

}  // namespace e2e
