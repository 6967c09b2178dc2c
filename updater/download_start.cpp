#include "updater/download_start.h"

#include "platform/download/download.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/program_directory.h"
#include "program_settings.h"
#include "updater/download_events.h"
#include "updater/globals.h"

using namespace platform;

namespace {

// Puts `text` into a text field of the record, releasing what it held.
void ReplaceText(char*& field, char* text) {
  char* old = field;
  field = text;
  ReleaseBlock(old);
}

}  // namespace

void StartDownload() {
  ReleaseBlock(ArchiveName);
  ArchiveName = "pakron.zip";
  char* url = JoinText(kUpdateBaseUrl, ArchiveName);

  TaskParam& p = *DownloadParams;
  p.Options = 0x1000;
  ReplaceText(p.Url, CopyText(url));
  p.StopGrace = 1000;
  p.Connections = 1;
  char* directory = GetProgramDirectory();
  char* directoryWithSlash = JoinText(directory, "\\");
  ReleaseBlock(directory);
  ReplaceText(p.LocalPath, JoinText(directoryWithSlash, ArchiveName));
  ReleaseBlock(directoryWithSlash);
  p.ConnectTimeout = 5000;
  p.SendTimeout = 5000;
  p.ReceiveTimeout = 10000;
  p.ReceiveSize = 10240;
  p.EventCallback = DownloadEventEntry;

  StartTask(DownloadObject, DownloadParams);
  ReleaseBlock(url);
}
