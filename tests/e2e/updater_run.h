#pragma once
// A run of the real program in a fresh program directory of its own.
#include <windows.h>

#include <memory>
#include <string>

#include "tests/support/process_watch.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// The two windows' titles as the program shows them.
std::wstring StartTitle();
std::wstring ProgressTitle();

// A Windows path for a path of the build machine.
std::string HostPath(const std::string& unixPath);

class UpdaterRun {
 public:
  // The program directory is a fresh temporary directory, or the folder
  // `programFolder` (spaces allowed) inside it.
  explicit UpdaterRun(const std::string& programFolder = "");
  // Starts the program; call after the program directory is set up.
  void Start();

  // The program directory, and the temporary directory that holds it.
  const testing_support::TempDir& dir() const { return folder_ ? *folder_ : root_; }
  const testing_support::TempDir& root() const { return root_; }
  testing_support::WatchedProcess& process() { return *process_; }
  HWND WaitForStartWindow(DWORD timeoutMs = 15000);
  HWND WaitForProgressWindow(DWORD timeoutMs = 15000);
  // The exit code, failing the test if the program does not end in time.
  DWORD ExitCode(DWORD timeoutMs);

 private:
  testing_support::TempDir root_{"qvrun"};
  std::unique_ptr<testing_support::TempDir> folder_;
  std::unique_ptr<testing_support::WatchedProcess> process_;
};

// Saves the whole screen as a BMP under the artefacts folder (UPDATER_ARTIFACTS),
// if one is set.
void SaveScreenshot(const std::string& name);

}  // namespace e2e
