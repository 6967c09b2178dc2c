#include "updater/start_window.h"

#include "platform/toolkit/program/files.h"
#include "program_settings.h"
#include "updater/globals.h"
#include "updater/program_path.h"
#include "updater/progress_window.h"

using namespace platform;

const ControlDescription ConnectingLabel =
    MakeLabel("ConnectingLabel", 8, 16, 416, 56, "正在连接服务器中，请稍等……", 19);
const ControlDescription FallbackHintLabel =
    MakeLabel("FallbackHintLabel", 8, 104, 416, 32,
              "如果连接服务器失败或自动更新失败，请点击以下的方式下载：", 14);
const ControlDescription OfficialSiteLink =
    MakeHyperlink("OfficialSiteLink", 8, 152, 112, 32, "官网下载", kOfficialSiteUrl);
const ControlDescription MirrorSiteLink1 =
    MakeHyperlink("MirrorSiteLink1", 140, 152, 112, 32, "百度软件", kMirrorSiteUrl1);
const ControlDescription MirrorSiteLink2 =
    MakeHyperlink("MirrorSiteLink2", 272, 152, 112, 32, "非凡软件站", kMirrorSiteUrl2);
const ControlDescription StartTimer = MakeTimer("StartTimer", 360, 24, 64, 40, 0, OnStartTimerTick);

namespace {
const ControlDescription* const kControls[] = {&ConnectingLabel,  &FallbackHintLabel,
                                               &OfficialSiteLink, &MirrorSiteLink1,
                                               &MirrorSiteLink2,  &StartTimer};
}

const WindowDescription StartWindow = {"StartWindow",
                                       "《QuorvelVentis》升级程序",
                                       447,
                                       222,
                                       true,
                                       kControls,
                                       static_cast<int>(sizeof kControls / sizeof kControls[0]),
                                       OnStartWindowCreated};

void OnStartWindowCreated() {
  const bool stale = FileExists(ProgramPath(kArchiveFileName).get());
  if (stale) {
    // The same path built again on purpose, from the directory fetched anew.
    // One that cannot go stays; the update goes on.
    DeleteFileCommand(ProgramPath(kArchiveFileName).get());
  }

  WriteProperty(StartWindow, StartTimer, Property::Interval, 100);
}

void OnStartTimerTick() {
  WriteProperty(StartWindow, StartTimer, Property::Interval, 0);
  OpenProgressWindow();
}
