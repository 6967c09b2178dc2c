#include "updater/globals.h"

#include <new>

#include "platform/toolkit/program/heap.h"

using platform::AllocateBlock;
using platform::CopyText;

platform::Download* DownloadObject = nullptr;
platform::TaskParam* DownloadParams = nullptr;
const char* ArchiveName = nullptr;
std::atomic<double> ArchiveSize{0.0};

static_assert(std::atomic<double>::is_always_lock_free,
              "ArchiveSize must be one indivisible value");

void InitGlobals() {
  // The blocks arrive uncleared, so every field is written explicitly.
  DownloadObject = new (AllocateBlock(sizeof(platform::Download))) platform::Download;
  DownloadObject->Task.store(nullptr);

  // The empty braces value-initialize the record, which covers fields not assigned below, such as
  // Proxy and Referer; FreeGlobals tests those for null.
  DownloadParams = new (AllocateBlock(sizeof(platform::TaskParam))) platform::TaskParam{};
  platform::TaskParam& p = *DownloadParams;
  p.Options = platform::kDefaultOptions;
  // Text fields get copies of their own, because ReplaceText and FreeGlobals release them as owned
  // blocks.
  p.Url = CopyText("");
  p.LocalPath = CopyText("");
  p.FtpUser = CopyText(platform::kDefaultFtpUser);
  p.FtpPassword = CopyText(platform::kDefaultFtpPassword);
  p.Connections = platform::kDefaultConnections;
  p.SpeedLimit = 0;
  p.ConnectTimeout = platform::kDefaultTimeout;
  p.SendTimeout = platform::kDefaultTimeout;
  p.ReceiveTimeout = platform::kDefaultTimeout;
  p.StopGrace = platform::kDefaultStopGrace;
  p.ReceiveSize = platform::kDefaultReceiveSize;
  p.SendSize = platform::kDefaultSendSize;
  p.FtpRemoteName = CopyText("");
  p.FtpTransferType = platform::kDefaultFtpTransferType;
  p.FtpBinaryExtensions = CopyText(platform::kDefaultFtpBinaryExtensions);
}
