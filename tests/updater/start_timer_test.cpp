// The start window's timer: its first tick opens the progress window, once,
// and no second tick follows. A test program of its own, since the global
// state it starts is process-wide.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/base/callback_gate.h"
#include "platform/download/download.h"
#include "tests/support/process_watch.h"
#include "tests/toolkit/window_fixture.h"
#include "updater/globals.h"
#include "updater/progress_window.h"
#include "updater/start_window.h"

namespace {

using toolkit_testing::Handle;
using toolkit_testing::PumpFor;
using toolkit_testing::PumpUntil;

// The download that the progress window starts goes to the update port, where
// another test's server may answer: none of its events reaches the updater.
bool NoCallback() { return false; }
const platform::CallbackGate kShut = {NoCallback, nullptr};

int ProgressWindowsShown() {
  const std::wstring title = testing_support::Wide936(ProgressWindow.title);
  int shown = 0;
  for (HWND window : testing_support::TopLevelWindowsOf(GetCurrentProcessId())) {
    if (testing_support::WindowText(window) == title && IsWindowVisible(window)) ++shown;
  }
  return shown;
}

TEST(StartTimer, FirstTickOpensTheProgressWindowOnceAndNoSecondTickFollows) {
  const platform::WindowDescription* windows[] = {&StartWindow, &ProgressWindow};
  ASSERT_TRUE(platform::RegisterWindowDescriptions(windows, 2));
  platform::ConnectDownloadEngine(&kShut);
  InitGlobals();
  ASSERT_TRUE(platform::LoadStartWindow(StartWindow));
  EXPECT_FALSE(platform::IsWindowLoaded(ProgressWindow));

  ASSERT_TRUE(PumpUntil([] { return platform::IsWindowLoaded(ProgressWindow); }, 10000));
  EXPECT_EQ(platform::ReadProperty(StartWindow, StartTimer, platform::Property::Interval), 0);
  EXPECT_EQ(ProgressWindowsShown(), 1);
  EXPECT_NE(DownloadObject->Task.load(), nullptr) << "the progress window started the download";

  // Closed by the user: a second tick would open it again. Ten periods pass.
  DestroyWindow(Handle(ProgressWindow));
  PumpFor(1000);
  EXPECT_FALSE(platform::IsWindowLoaded(ProgressWindow)) << "a second tick opened it again";
  EXPECT_EQ(ProgressWindowsShown(), 0);

  DestroyWindow(Handle(StartWindow));
  FreeGlobals();
}

}  // namespace
