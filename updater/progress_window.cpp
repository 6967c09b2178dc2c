#include "updater/progress_window.h"

#include "updater/download_start.h"
#include "updater/progress_display.h"
#include "updater/start_window.h"

using namespace platform;

const ControlDescription UpdateProgressBar = MakeProgressBar("UpdateProgressBar", 8, 8, 312, 16);
const ControlDescription ProgressTimer =
    MakeTimer("ProgressTimer", 288, 16, 26, 26, 1000, OnProgressTimerTick);
// No progress handler: nothing shows or cancels the extraction.
const ControlDescription ArchiveExtractor =
    MakeArchiveExtractor("ArchiveExtractor", 248, 16, 26, 26, nullptr);

namespace {
const ControlDescription* const kControls[] = {&UpdateProgressBar, &ProgressTimer,
                                               &ArchiveExtractor};
}

const WindowDescription ProgressWindow = {"ProgressWindow",
                                          "《QuorvelVentis》正在更新中....",
                                          333,
                                          64,
                                          true,
                                          kControls,
                                          static_cast<int>(sizeof kControls / sizeof kControls[0]),
                                          StartDownload};

void OpenProgressWindow() { LoadWindow(ProgressWindow, &StartWindow, false); }
