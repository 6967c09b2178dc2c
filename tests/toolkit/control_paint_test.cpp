// What labels and hyperlinks paint, and how a hyperlink opens its address:
// through the shell, else through the command registered for ".htm" files.
#include "tests/support/temp_dir.h"
#include "tests/toolkit/freed_memory_guard.h"
#include "tests/toolkit/window_fixture.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace toolkit_testing {
namespace {

// The tests count pixels of exactly these values; the last three tell a link's states apart.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kNormal = RGB(0, 0, 255);
constexpr COLORREF kVisited = RGB(128, 0, 0);
constexpr COLORREF kHover = RGB(51, 153, 255);

constexpr ControlDescription kTall = MakeLabel("Tall", 8, 8, 416, 56, "正在连接服务器中", 19);
constexpr ControlDescription kSmall = MakeLabel("Small", 8, 72, 416, 32, "如果连接服务器失败", 14);
constexpr const ControlDescription* kLabelControls[] = {&kTall, &kSmall};
constexpr WindowDescription kLabels = MakeWindow("PaintLabels", "labels", 447, 160, kLabelControls);

// The address of each link is set by its test; the description only holds it.
std::string linkAddress;
// Not constexpr like the labels, because LoadLink changes the address at run time.
ControlDescription link = MakeLink("Link", 8, 8, 112, 32, "官网下载", "");
const ControlDescription* linkControls[] = {&link};
WindowDescription links = MakeWindow("PaintLinks", "links", 200, 100, linkControls);

class ToolkitControlPaint : public WindowTest {
 protected:
  HWND LoadLink(const std::string& address) {
    // The description keeps only a pointer, so the text lives in a namespace-scope string that
    // outlasts this call. It must be set before the window is loaded.
    linkAddress = address;
    link.address = linkAddress.c_str();
    Use({&links});
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // handle.
    EXPECT_TRUE(platform::LoadWindow(links, nullptr, false));
    return Handle(links, link);
  }
};

COLORREF Face() { return GetSysColor(COLOR_BTNFACE); }

int CALLBACK TakeFont(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM found) {
  if (record->iType == EMR_EXTCREATEFONTINDIRECTW) {
    *reinterpret_cast<LOGFONTW*>(found) =
        reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record)->elfw.elfLogFont;
  }
  return 1;
}

// The character height (the cell less its internal leading) of the last font
// that `control` makes while it paints, read from a recording of the paint;
// 0 when it makes none.
int CharacterHeightOfPaint(HWND control) {
  HDC screen = GetDC(nullptr);
  HDC recording = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(recording), PRF_CLIENT);
  HENHMETAFILE paint = CloseEnhMetaFile(recording);
  LOGFONTW made{};
  EnumEnhMetaFile(nullptr, paint, TakeFont, &made, nullptr);
  DeleteEnhMetaFile(paint);
  int height = 0;
  if (made.lfHeight != 0) {
    HFONT font = CreateFontIndirectW(&made);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    height = metrics.tmHeight - metrics.tmInternalLeading;
    SelectObject(screen, previous);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, screen);
  return height;
}

TEST_F(ToolkitControlPaint, LabelPaintsBlackLeftAlignedCentredOnOpaqueFace) {
  Use({&kLabels});
  ASSERT_TRUE(platform::LoadWindow(kLabels, nullptr, false));
  int inkHeights[2] = {};
  const ControlDescription* labels[] = {&kTall, &kSmall};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(labels[i]->name);
    Picture picture = PaintClient(Handle(kLabels, *labels[i]));
    ASSERT_EQ(picture.width, labels[i]->width);
    EXPECT_EQ(picture.Count(RGB(255, 0, 255)), 0) << "the background is painted everywhere";
    EXPECT_EQ(picture.At(picture.width - 1, 0), Face());
    EXPECT_GT(picture.Count(kBlack), 0);
    RECT ink = picture.InkBounds(Face());
    EXPECT_LE(ink.left, 2);
    EXPECT_LT(ink.right, picture.width / 2);  // one line, not wrapped or centred
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, picture.height / 2.0, 2.5);
    inkHeights[i] = ink.bottom - ink.top;
    EXPECT_LE(inkHeights[i], labels[i]->fontHeight + 1);
    // The described height is the characters' own, not the cell's.
    EXPECT_EQ(CharacterHeightOfPaint(Handle(kLabels, *labels[i])), labels[i]->fontHeight);
  }
  EXPECT_GT(inkHeights[0], inkHeights[1]) << "each label has the font height of its own";
}

TEST_F(ToolkitControlPaint, LinkIsCentredAndTurnsHoverColourUnderThePointer) {
  HWND hwnd = LoadLink("http://127.0.0.1:9/");
  ASSERT_NE(hwnd, nullptr);
  Picture normal = PaintClient(hwnd);
  EXPECT_EQ(normal.Count(RGB(255, 0, 255)), 0);
  EXPECT_GT(normal.Count(kNormal), 0);
  EXPECT_EQ(normal.Count(kHover) + normal.Count(kVisited), 0);
  RECT ink = normal.InkBounds(Face());
  // Compares the left margin with the right one, and the next line the top with the bottom, so
  // equal margins mean centred text.
  EXPECT_LE(std::abs(ink.left - (normal.width - ink.right)), 2);
  EXPECT_LE(std::abs(ink.top - (normal.height - ink.bottom)), 3);
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HCURSOR),
            reinterpret_cast<LONG_PTR>(LoadCursorA(nullptr, IDC_HAND)));

  // The middle of the 112 by 32 link. The real pointer is moved there too, so that its position
  // agrees with the message sent.
  POINT centre{56, 16};
  ClientToScreen(hwnd, &centre);
  SetCursorPos(centre.x, centre.y);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(56, 16));
  // With the capture the link also gets mouse moves outside its own area, which lets it notice the
  // pointer leaving.
  EXPECT_EQ(GetCapture(), hwnd);
  Picture hovered = PaintClient(hwnd);
  EXPECT_GT(hovered.Count(kHover), 0);
  EXPECT_EQ(hovered.Count(kNormal), 0);

  // The cast keeps -4 as the 16-bit pattern 0xFFFC in the low word, as a captured window receives
  // it. The point lies left of the link and, at y = 50, below its 32 rows.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-4), 50));
  EXPECT_NE(GetCapture(), hwnd);
  EXPECT_GT(PaintClient(hwnd).Count(kNormal), 0);
}

// A batch file that records its first argument, standing in for a browser.
class FakeBrowser {
 public:
  FakeBrowser() {
    testing_support::WriteFileBytes(script(),
                                    "@echo off\r\necho opened %1> \"" + marker() + "\"\r\n");
  }
  std::string script() const { return dir_.file("browser.bat"); }
  std::string marker() const { return dir_.file("opened.txt"); }
  bool Opened() const { return GetFileAttributesA(marker().c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::string Record() const { return testing_support::ReadFileBytes(marker()); }

 private:
  // Removes the script and the marker together with the object.
  testing_support::TempDir dir_{"links"};
};

// Presses the link like a user: pointer over it, press, pointer away.
void Press(HWND hwnd) {
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(56, 16));
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(56, 16));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(56, 16));
}
// The point is outside the 112 by 32 link. Without this step the hover colour would hide whether
// the link is normal or visited.
void Leave(HWND hwnd) { SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 60)); }

TEST_F(ToolkitControlPaint, LinkOpenedByTheShellTurnsVisited) {
  FakeBrowser browser;
  HWND hwnd = LoadLink(browser.script());
  Press(hwnd);
  // The batch file runs in another process, so the test polls for its marker while still handling
  // window messages.
  EXPECT_TRUE(PumpUntil([&] { return browser.Opened(); }, 10000));
  EXPECT_NE(GetFocus(), hwnd);
  Leave(hwnd);
  Picture picture = PaintClient(hwnd);
  EXPECT_GT(picture.Count(kVisited), 0);
  EXPECT_EQ(picture.Count(kNormal), 0);
}

TEST_F(ToolkitControlPaint, LinkFallsBackToTheHtmOpenCommand) {
  FakeBrowser browser;
  ClassesOverride classes("\"" + browser.script() + "\" \"%1\"");
  ASSERT_TRUE(classes.overridden());
  HWND hwnd = LoadLink("toolkit-no-such-scheme:page-1");
  Press(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return browser.Opened(); }, 10000));
  EXPECT_TRUE(
      PumpUntil([&] { return browser.Record().find("page-1") != std::string::npos; }, 5000));
  EXPECT_EQ(browser.Record().substr(0, 36), "opened toolkit-no-such-scheme:page-1");
  Leave(hwnd);
  EXPECT_GT(PaintClient(hwnd).Count(kVisited), 0);
}

TEST_F(ToolkitControlPaint, LinkThatCannotBeOpenedStaysUnvisited) {
  ClassesOverride classes("");  // no ".htm" class either
  ASSERT_TRUE(classes.overridden());
  HWND hwnd = LoadLink("toolkit-no-such-scheme:page-2");
  Press(hwnd);
  Leave(hwnd);
  // The normal colour has to be back after the press, since a failed opening must not count as a
  // visit.
  Picture picture = PaintClient(hwnd);
  EXPECT_GT(picture.Count(kNormal), 0);
  EXPECT_EQ(picture.Count(kVisited), 0);
}

// Starting the browser of the ".htm" command waits for it to take input, and
// messages that other threads send are handled meanwhile: one of them may
// close the window, and the link with it, while its press is being handled.
TEST_F(ToolkitControlPaint, LinkClosedWhileItOpensIsNotWrittenAfterwards) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string browser(self);
  browser.resize(browser.rfind('\\') + 1);
  browser += SLOW_BROWSER;
  ClassesOverride classes("\"" + browser + "\" 1500 \"%1\"");
  ASSERT_TRUE(classes.overridden());
  testing_support::TempDir dir{"links"};
  const std::string opened = dir.file("opened.txt");  // no such file: the shell fails
  HWND hwnd = LoadLink(opened);
  HWND window = Handle(links);

  FreedMemoryGuard guard;
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    Sleep(300);
    SendMessageW(window, WM_CLOSE, 0, 0);
    closed = true;
  });
  Press(hwnd);
  EXPECT_FALSE(IsWindow(window)) << "the window closed while the link opened";
  PumpUntil([&] { return closed.load(); }, 10000);
  closer.join();
  EXPECT_GT(guard.Released(), 0);
  EXPECT_EQ(guard.WrittenAfterRelease(), 0);
  EXPECT_TRUE(PumpUntil(
      [&] { return GetFileAttributesA(opened.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000))
      << "the browser was started";
}

}  // namespace
}  // namespace toolkit_testing
