#pragma once
// What an end-to-end update needs around the program: archives made and signed
// as the maker would, the stand-in application, and the update server.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/updater_run.h"
#include "tests/support/scripted_http_server.h"

namespace e2e {

constexpr uint16_t kUpdatePort = 47180;

struct ArchiveEntry {
  std::string name;  // "/" separated; a trailing "/" makes a directory entry
  std::string content;
};

// The bytes of a ZIP archive holding `entries` in order (deflated files).
std::string MakeArchive(const std::vector<ArchiveEntry>& entries);
// The same archive signed with the test key by the maker's signing tool.
std::string MakeSignedArchive(const std::vector<ArchiveEntry>& entries);

// The stand-in application's executable, version 1 or 2.
std::string StandInBytes(int version);
// 1 or 2 when the file holds that stand-in, 0 otherwise.
int StandInVersionOf(const std::string& path);

// Lines of the stand-in's starts.log in `dir`: "<version> <path> <show> <cwd>".
std::vector<std::string> StandInStarts(const testing_support::TempDir& dir);

// A full 200 reply for `body`, sent in `pieces` parts spread over `spreadMs`.
testing_support::ScriptedReply PacedOk(const std::string& body, int pieces, int spreadMs);

// A program directory with the stand-in version 1 installed and running.
class UpdateScene {
 public:
  // `serverUp` false leaves the update server down until StartServer;
  // `programFolder` is the UpdaterRun's.
  explicit UpdateScene(bool serverUp = true, const std::string& programFolder = "");
  ~UpdateScene();
  void StartServer();
  UpdaterRun& run() { return run_; }
  const testing_support::TempDir& dir() const { return run_.dir(); }
  testing_support::ScriptedHttpServer& server() { return *server_; }
  // Starts the stand-in that the update must close.
  void StartApplication();
  bool ApplicationRunning() const;
  // The bar's position, or -1 without a progress window.
  int BarPosition(HWND progress) const;

 private:
  UpdaterRun run_;
  std::unique_ptr<testing_support::ScriptedHttpServer> server_;
  std::unique_ptr<testing_support::WatchedProcess> application_;
};

// The stand-in of version 2 is in the program directory and is what was
// started last.
void ExpectVersionTwoInPlace(const UpdateScene& scene);

}  // namespace e2e
