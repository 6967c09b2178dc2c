#pragma once
// Shared ground for the window layer's tests: registering test descriptions,
// pumping messages as the program's loop would, and looking at what a control
// paints.
#include "platform/toolkit/window.h"
#include "platform/toolkit/window_registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace toolkit_testing {

using platform::ControlDescription;
using platform::ControlKind;
using platform::WindowDescription;

// Descriptions for tests: the program's own constructors, with the fixed
// places and sizes the tests do not care about filled in.
using platform::MakeLabel;
constexpr ControlDescription MakeLink(const char* name, int left, int top, int width, int height,
                                      const char* text, const char* address) {
  return platform::MakeHyperlink(name, left, top, width, height, text, address);
}
constexpr ControlDescription MakeTimer(const char* name, int32_t interval,
                                       platform::EventHandler onTick) {
  return platform::MakeTimer(name, 300, 8, 26, 26, interval, onTick);
}
constexpr ControlDescription MakeBar(const char* name, int left, int top, int width, int height) {
  return platform::MakeProgressBar(name, left, top, width, height);
}
constexpr ControlDescription MakeExtractor(const char* name) {
  return platform::MakeArchiveExtractor(name, 248, 16, 26, 26, nullptr);
}
template <size_t N>
constexpr WindowDescription MakeWindow(const char* name, const char* title, int width, int height,
                                       const ControlDescription* const (&controls)[N],
                                       platform::EventHandler onCreated = nullptr,
                                       bool visible = true) {
  return {name, title, width, height, visible, controls, static_cast<int>(N), onCreated};
}
constexpr WindowDescription MakeEmptyWindow(const char* name, const char* title, int width,
                                            int height, platform::EventHandler onCreated = nullptr,
                                            bool visible = true) {
  return {name, title, width, height, visible, nullptr, 0, onCreated};
}

// Registers the windows a test uses and closes whatever it left open, with
// the thread's queue drained (a stray quit message included).
class WindowTest : public ::testing::Test {
 protected:
  void Use(std::initializer_list<const WindowDescription*> windows);
  void TearDown() override;

 private:
  std::vector<const WindowDescription*> used_;
};

HWND Handle(const WindowDescription& window);
HWND Handle(const WindowDescription& window, const ControlDescription& control);

// Dispatches messages for `milliseconds`.
void PumpFor(DWORD milliseconds);
// Dispatches messages until `condition` holds, for at most `timeoutMs`.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= timeoutMs) return false;
    PumpFor(5);
  }
  return true;
}

// Runs the layer's message loop; a watchdog ends it with a quit message after
// `limitMs`. True when the loop ended by itself.
bool RunMessageLoopWithin(DWORD limitMs);

// Points HKEY_CLASSES_ROOT of this process at a key of its own, holding only a
// ".htm" class whose open command is `command` (nothing when it is empty), so
// that what the shell may start is the test's choice.
class ClassesOverride {
 public:
  explicit ClassesOverride(const std::string& command);
  ~ClassesOverride();
  ClassesOverride(const ClassesOverride&) = delete;
  ClassesOverride& operator=(const ClassesOverride&) = delete;
  bool overridden() const { return overridden_; }

 private:
  std::string path_;
  HKEY root_ = nullptr;
  bool overridden_ = false;
};

// The UTF-16 form of a code page 936 literal.
std::wstring Wide(const char* text);

// What a control paints into its client area, read back pixel by pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;

  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  int Count(COLORREF colour) const;
  // The smallest rectangle holding every pixel that differs from `background`;
  // empty when there is none.
  RECT InkBounds(COLORREF background) const;
};
// Sends WM_PRINTCLIENT into a memory bitmap first filled with `canvas`.
Picture PaintClient(HWND control, COLORREF canvas = RGB(255, 0, 255));

}  // namespace toolkit_testing
