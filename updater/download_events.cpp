/*
 * Handles the download engine's events: a known size is stored in ArchiveSize, and the end of the
 * task starts InstallUpdate.
 */
#include "updater/download_events.h"

#include "updater/globals.h"
#include "updater/installation.h"

namespace {
constexpr int32_t kSizeKnown = 3;
constexpr int32_t kTaskEnded = 4;
}  // namespace

int32_t DownloadEventEntry(int32_t event, uint32_t connection, int32_t value,
                           int32_t secondValue, uint32_t task) {
  return OnDownloadEvent(event, connection, value, secondValue, task);
}

// Other events are ignored, and the result is 0 for every event.
int32_t OnDownloadEvent(int32_t event, uint32_t, int32_t value, int32_t, uint32_t) {
  if (event == kSizeKnown) {
    ArchiveSize.store(static_cast<double>(value));
  } else if (event == kTaskEnded) {
    InstallUpdate();
  }
  return 0;
}
