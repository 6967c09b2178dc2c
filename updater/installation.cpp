#include "updater/installation.h"

#include "platform/download/download.h"
#include "platform/signature/signature.h"
#include "platform/toolkit/controls/extractor_control.h"
#include "platform/toolkit/program/files.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/lifecycle.h"
#include "platform/toolkit/program/process.h"
#include "updater/globals.h"
#include "updater/program_path.h"
#include "updater/progress_window.h"

using namespace platform;

namespace {

// taskkill returns once the processes are told to end; waiting for it keeps
// the extraction from racing the application's own exit.
constexpr uint32_t kTaskkillWaitMs = 5000;

// The archive that this run's download wrote, which is not "pakron.zip" when a
// stale one was in the way; absent when the download wrote none, so that an
// old archive is never taken for the update.
OwnedText DownloadedArchivePath() {
  char path[MAX_PATH];
  return GetTaskLocalFile(DownloadObject, path, sizeof path) ? CopyOwnedText(path) : nullptr;
}

// Starts the application by its full path, between quotes.
void RestartApplication() {
  const OwnedText application = ProgramPath("QuorvelVentis.exe");
  const OwnedText quoted = JoinOwnedText("\"", application.get());
  const OwnedText commandLine = JoinOwnedText(quoted.get(), "\"");
  RunCommandLine(commandLine.get(), false);
}

// Extracts the archive over the program directory, starts the application
// again and removes the archive.
void InstallArchive() {
  OwnedText archive = DownloadedArchivePath();
  ExtractArchive(ProgressWindow, ArchiveExtractor, archive.get(), ProgramPath("").get(),
                 VerifyUpdateSignature);
  RestartApplication();
  if (!archive) archive = ProgramPath(ArchiveName);
  DeleteFileCommand(archive.get());
}

}  // namespace

void InstallUpdate() {
  RunCommandLine("Taskkill /f /im QuorvelVentis.exe", true, kWindowHidden, kTaskkillWaitMs);
  RunCommandLine("Taskkill /f /im pakron.exe", true, kWindowHidden, kTaskkillWaitMs);
  // Each step releases its own texts: EndProgram does not come back to do it.
  InstallArchive();
  DeleteFileCommand(ProgramPath("pakron.exe").get());
  EndProgram(0);
}
