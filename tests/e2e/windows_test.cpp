// What a user sees of the two windows, read from outside the program.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "tests/e2e/update_fixture.h"
#include "tests/support/window_checks.h"

using namespace testing_support;
using e2e::UpdaterRun;

namespace {

struct Expected {
  const char* text;
  RECT rect;  // left, top, right, bottom in the parent's client area
};

// The size includes frame and caption, and the window must be centred on the primary screen.
// Integer division drops the half pixel: on a 1024x768 screen a 447x222 window has its corner at
// (288, 273).
void ExpectOuterRect(HWND window, int width, int height) {
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

// Looks each control up by its text, so a wrong caption shows up as a missing child. The ASSERT
// leaves only this helper: later controls go unchecked, but the calling test continues.
void ExpectControls(HWND window, const std::vector<Expected>& controls) {
  for (const Expected& c : controls) {
    SCOPED_TRACE(c.text);
    HWND child = ChildWithText(window, Wide936(c.text));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(IsWindowVisible(child));
    RECT r = RectInParent(child);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
  }
}

}  // namespace

TEST(E2eWindows, BothWindowsAsTheUserSeesThem) {
  // The server announces the archive's length and sends half of it at once,
  // then holds the rest: the download's share is known before the first tick.
  e2e::UpdateScene scene;
  scene.server().Enqueue(
      ScriptedReply()
          .Send(ScriptedReply::Http("200 OK", {"Content-Length: 1000"}, std::string(500, 'x')))
          .Pause(60000));
  UpdaterRun& run = scene.run();
  run.Start();
  HWND start = run.WaitForStartWindow();
  ASSERT_NE(start, nullptr);
  ExpectOuterRect(start, 447, 222);
  ExpectFixedFrame(start);
  EXPECT_EQ(GetWindow(start, GW_OWNER), nullptr);
  ExpectControls(
      start, {
                 {"正在连接服务器中，请稍等……", {8, 16, 424, 72}},
                 {"如果连接服务器失败或自动更新失败，请点击以下的方式下载：", {8, 104, 424, 136}},
                 {"官网下载", {8, 152, 120, 184}},
                 {"百度软件", {140, 152, 252, 184}},
                 {"非凡软件站", {272, 152, 384, 184}},
             });

  HWND progress = run.WaitForProgressWindow();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(scene.BarPosition(progress), 0);  // as the window appears
  ExpectOuterRect(progress, 333, 64);
  ExpectFixedFrame(progress);
  EXPECT_EQ(GetWindow(progress, GW_OWNER), start);
  EXPECT_TRUE(IsWindowVisible(start));  // both stay open

  HWND bar = nullptr;
  for (HWND child : ChildWindows(progress)) {
    if (ClassName(child) == L"msctls_progress32") bar = child;
  }
  ASSERT_NE(bar, nullptr);
  RECT r = RectInParent(bar);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 24);
  EXPECT_TRUE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_STATICEDGE);
  EXPECT_FALSE(GetWindowLongW(bar, GWL_STYLE) & PBS_SMOOTH);
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);

  Sleep(300);  // let both windows paint before the picture
  e2e::SaveScreenshot("windows");

  // The held half shows once the progress timer has ticked.
  EXPECT_TRUE(WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) != 0; }, 10000));
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);

  // Closing the start window takes the owned progress window with it and ends
  // the program normally.
  PostMessageW(start, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(run.ExitCode(10000), 0u);
}

// DeleteFile refuses a read-only file and a directory, so those two cases expect the obstacle to
// remain while the update carries on. Only the plain file must be gone.
TEST(E2eWindows, StaleArchiveIsRemovedBeforeTheStartWindowShowsUnlessItCannotBe) {
  const struct {
    const char* name;
    bool readOnly;
    bool directory;
    bool remains;
  } cases[] = {
      {"plain file", false, false, false},
      {"read-only file", true, false, true},
      {"directory", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new run for each case brings a new directory, so an obstacle that remains cannot affect
    // the next case.
    UpdaterRun run;
    std::string stale = run.dir().file("pakron.zip");
    if (c.directory) {
      CreateDirectoryA(stale.c_str(), nullptr);
    } else {
      WriteFileBytes(stale, "old archive");
      // The attribute comes after the write, since a read-only file cannot be opened for writing.
      if (c.readOnly) SetFileAttributesA(stale.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    run.Start();
    HWND start = run.WaitForStartWindow();
    ASSERT_NE(start, nullptr);
    // Checked as soon as the start window is found, before waiting for the progress window, so a
    // removal that came much later would fail here.
    EXPECT_EQ(GetFileAttributesA(stale.c_str()) != INVALID_FILE_ATTRIBUTES, c.remains);
    // The update goes on all the same.
    EXPECT_NE(run.WaitForProgressWindow(), nullptr);
    PostMessageW(start, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.ExitCode(10000), 0u);
  }
}

TEST(E2eWindows, EscapeClosesTheActiveWindow) {
  UpdaterRun run;
  run.Start();
  HWND start = run.WaitForStartWindow();
  HWND progress = run.WaitForProgressWindow();
  ASSERT_NE(progress, nullptr);

  // Esc in the progress window closes it alone; the start window stays.
  PostMessageW(progress, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  // PostMessage returns before the window has handled the key, so the test polls until the handle
  // is no longer a window.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(progress); }, 5000));
  EXPECT_TRUE(IsWindow(start));
  EXPECT_TRUE(run.process().Running());

  // Esc in the start window, the last one, ends the program normally.
  PostMessageW(start, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_EQ(run.ExitCode(10000), 0u);
}
