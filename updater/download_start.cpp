#include "updater/download_start.h"

#include "platform/download/download.h"
#include "platform/toolkit/program/heap.h"
#include "program_settings.h"
#include "updater/download_events.h"
#include "updater/globals.h"
#include "updater/program_path.h"

using namespace platform;

namespace {

// Hands `text` on to a text field of the record, releasing what it held.
void ReplaceText(char*& field, OwnedText text) {
  const OwnedText old(field);
  field = text.release();
}

}  // namespace

void StartDownload() {
  ReleaseBlock(ArchiveName);
  ArchiveName = kArchiveFileName;
  const OwnedText url = JoinOwnedText(kUpdateBaseUrl, ArchiveName);

  TaskParam& p = *DownloadParams;
  p.Options = 0x1000;
  ReplaceText(p.Url, CopyOwnedText(url.get()));
  p.StopGrace = 1000;
  p.Connections = 1;
  ReplaceText(p.LocalPath, ProgramPath(ArchiveName));
  p.ConnectTimeout = 5000;
  p.SendTimeout = 5000;
  p.ReceiveTimeout = 10000;
  p.ReceiveSize = 10240;
  p.EventCallback = DownloadEventEntry;

  StartTask(DownloadObject, DownloadParams);
}
