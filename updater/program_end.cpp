#include <initializer_list>

#include "platform/download/download.h"
#include "platform/toolkit/program/heap.h"
#include "updater/globals.h"

using platform::ReleaseBlock;

void FreeGlobals() {
  platform::StopTask(DownloadObject);
  ReleaseBlock(DownloadObject);
  // A constant text owns no storage; releasing it frees nothing.
  if (ArchiveName) ReleaseBlock(ArchiveName);

  platform::TaskParam& p = *DownloadParams;
  for (char* text : {p.Url, p.LocalPath, p.FtpUser, p.FtpPassword, p.FtpRemoteName,
                     p.FtpBinaryExtensions, p.Proxy, p.Referer}) {
    if (text) ReleaseBlock(text);
  }
  ReleaseBlock(DownloadParams);
  // No global is left pointing at a released block.
  DownloadObject = nullptr;
  DownloadParams = nullptr;
}
