#include "updater/download_events.h"

#include "platform/download/download.h"
#include "updater/globals.h"
#include "updater/installation.h"

using platform::DownloadEvent;

int32_t DownloadEventEntry(int32_t event, uint32_t connection, int32_t value, int32_t secondValue,
                           uint32_t task) {
  return OnDownloadEvent(event, connection, value, secondValue, task);
}

int32_t OnDownloadEvent(int32_t event, uint32_t, int32_t value, int32_t, uint32_t) {
  const auto kind = static_cast<DownloadEvent>(event);
  if (kind == DownloadEvent::TotalSize) {
    ArchiveSize.store(static_cast<double>(value));
  } else if (kind == DownloadEvent::TaskEnded) {
    InstallUpdate();
  }
  return 0;
}
