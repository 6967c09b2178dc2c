#include "tests/toolkit/window_fixture.h"

#include "platform/base/handle.h"
#include "platform/toolkit/message_loop.h"
#include "platform/toolkit/text.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace toolkit_testing {

void WindowTest::Use(std::initializer_list<const WindowDescription*> windows) {
  std::vector<const WindowDescription*> list(windows);
  // On failure ASSERT_TRUE leaves only this helper, so the test body goes on, and nothing is added
  // to used_.
  ASSERT_TRUE(platform::RegisterWindowDescriptions(list.data(), static_cast<int>(list.size())));
  used_.insert(used_.end(), list.begin(), list.end());
}

void WindowTest::TearDown() {
  for (const WindowDescription* window : used_) {
    // The handle is looked up afresh on each pass because destroying an owner also destroys its
    // owned windows.
    if (HWND hwnd = Handle(*window)) DestroyWindow(hwnd);
  }
  BYTE keys[256] = {};
  SetKeyboardState(keys);
  MSG message;
  // Dispatching matters even here: a WM_PAINT stays pending until its window has handled it, so
  // merely removing messages could loop for ever.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) DispatchMessageW(&message);
  }
}

HWND Handle(const WindowDescription& window) {
  return platform::toolkit_detail::WindowHandle(window);
}

HWND Handle(const WindowDescription& window, const ControlDescription& control) {
  return platform::toolkit_detail::ControlHandle(window, control);
}

void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Retrieving WM_QUIT clears it, so it is posted again with its exit code for the loop that
        // should see it.
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Waits up to 1 ms for input instead of spinning. The unsigned difference below also holds
    // when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

bool RunMessageLoopWithin(DWORD limitMs) {
  platform::UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  DWORD loopThread = GetCurrentThreadId();
  std::atomic<bool> fired{false};  // written by the watchdog, read after the join
  std::thread watchdog([&] {
    if (WaitForSingleObject(done.get(), limitMs) == WAIT_TIMEOUT) {
      fired = true;
      // PostQuitMessage would reach only the watchdog's own thread.
      PostThreadMessageW(loopThread, WM_QUIT, 0, 0);
    }
  });
  platform::RunMessageLoop();
  // Wakes the watchdog, or the join would last for the rest of the limit.
  SetEvent(done.get());
  watchdog.join();
  return !fired;
}

ClassesOverride::ClassesOverride(const std::string& command)
    : path_("Software\\ToolkitTests\\Classes" + std::to_string(GetCurrentProcessId())) {
  RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_,
                  nullptr);
  if (!command.empty()) {
    const std::string htmClass = "ToolkitTestPage";
    // The sizes include the closing null, as REG_SZ data must: 15 characters make 16 bytes.
    RegSetKeyValueA(root_, ".htm", nullptr, REG_SZ, htmClass.c_str(),
                    static_cast<DWORD>(htmClass.size() + 1));
    RegSetKeyValueA(root_, "ToolkitTestPage\\shell\\open\\command", nullptr, REG_SZ,
                    command.c_str(), static_cast<DWORD>(command.size() + 1));
  }
  overridden_ = RegOverridePredefKey(HKEY_CLASSES_ROOT, root_) == ERROR_SUCCESS;
}

ClassesOverride::~ClassesOverride() {
  RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  RegCloseKey(root_);
  RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
}

std::wstring Wide(const char* text) { return platform::WideFromCodePage936(text); }

int Picture::Count(COLORREF colour) const {
  int count = 0;
  for (COLORREF pixel : pixels) count += pixel == colour ? 1 : 0;
  return count;
}

RECT Picture::InkBounds(COLORREF background) const {
  // Starts inside out, so the first differing pixel sets all four sides. Right and bottom are
  // exclusive: a single pixel at (3, 5) gives 3, 5, 4, 6, and right stays 0 only when nothing
  // differs.
  RECT bounds{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (At(x, y) == background) continue;
      bounds.left = std::min<LONG>(bounds.left, x);
      bounds.top = std::min<LONG>(bounds.top, y);
      bounds.right = std::max<LONG>(bounds.right, x + 1);
      bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
    }
  }
  if (bounds.right == 0) return RECT{0, 0, 0, 0};
  return bounds;
}

Picture PaintClient(HWND control, COLORREF canvas) {
  Picture picture;
  RECT client;
  GetClientRect(control, &client);
  picture.width = client.right;
  picture.height = client.bottom;
  if (picture.width <= 0 || picture.height <= 0) return picture;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(canvas);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  // GDI may batch drawing calls; the bits are complete only after the flush.
  GdiFlush();
  const auto* data = static_cast<const BYTE*>(bits);
  picture.pixels.resize(static_cast<size_t>(picture.width * picture.height));
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    // Each pixel is stored as blue, green, red and an unused byte, and 32-bit rows need no
    // padding, so i * 4 finds it directly.
    picture.pixels[i] = RGB(data[i * 4 + 2], data[i * 4 + 1], data[i * 4]);
  }
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return picture;
}

}  // namespace toolkit_testing
