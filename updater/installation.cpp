#include "updater/installation.h"

#include "platform/download/download.h"
#include "platform/extractor/extractor.h"
#include "platform/signature/signature.h"
#include "platform/toolkit/program/files.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/lifecycle.h"
#include "platform/toolkit/program/process.h"
#include "platform/toolkit/program/program_directory.h"
#include "updater/globals.h"
#include "updater/progress_window.h"

using namespace platform;

namespace {

constexpr int32_t kHidden = 1;
// taskkill returns once the processes are told to end; waiting for it keeps
// the extraction from racing the application's own exit.
constexpr uint32_t kTaskkillWaitMs = 5000;

// The program directory joined with `tail`, as a new text.
char* ProgramPath(const char* tail) {
  char* directory = GetProgramDirectory();
  char* path = JoinText(directory, tail);
  ReleaseBlock(directory);
  return path;
}

// The archive that this run's download wrote, which is not "pakron.zip" when a
// stale one was in the way; absent when the download wrote none, so that an
// old archive is never taken for the update.
char* DownloadedArchivePath() {
  char path[MAX_PATH];
  return GetTaskLocalFile(DownloadObject, path, sizeof path) ? CopyText(path) : nullptr;
}

}  // namespace

void InstallUpdate() {
  RunCommandLine("Taskkill /f /im QuorvelVentis.exe", true, kHidden, kTaskkillWaitMs);
  RunCommandLine("Taskkill /f /im pakron.exe", true, kHidden, kTaskkillWaitMs);

  char* archive = DownloadedArchivePath();
  char* target = ProgramPath("\\");
  ExtractArchive(ProgressWindow, ArchiveExtractor, archive, target, VerifyUpdateSignature);
  ReleaseBlock(target);

  char* application = ProgramPath("\\QuorvelVentis.exe");
  char* quoted = JoinText("\"", application);
  ReleaseBlock(application);
  char* commandLine = JoinText(quoted, "\"");
  ReleaseBlock(quoted);
  RunCommandLine(commandLine, false);
  ReleaseBlock(commandLine);

  if (!archive) {
    char* name = JoinText("\\", ArchiveName);
    archive = ProgramPath(name);
    ReleaseBlock(name);
  }
  DeleteFileCommand(archive);
  ReleaseBlock(archive);

  char* setup = ProgramPath("\\pakron.exe");
  DeleteFileCommand(setup);
  ReleaseBlock(setup);

  EndProgram(0);
}
