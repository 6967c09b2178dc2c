#pragma once
// Windows built from stored descriptions, and the properties the program may
// write. Every function here runs on the user-interface thread unless its
// comment says otherwise.
#include <cstdint>

namespace platform {

// A handler bound to an event in a description. Runs on the user-interface
// thread, except an extractor's progress handler (see ExtractArchive in
// controls/extractor_control.h).
using EventHandler = void (*)();
using ProgressHandler = bool (*)(int32_t percent);  // false ends the walk

// A new kind of control touches: this list and a Make* constructor below
// (with the description fields it reads); a header and a source of its own in
// controls/ (its window class and its Create* call) and its class in the list
// in controls.cpp; CreateControl in window.cpp; ControlHoldsTogether in
// window_registry.cpp; WriteProperty and ReadProperty when it has a property;
// the description helpers of the toolkit's tests. CreateControl and
// ControlHoldsTogether switch on the kind without a default, so the compiler
// names either one left out.
enum class ControlKind { Label, Hyperlink, Timer, ProgressBar, ArchiveExtractor };

// One control of a window. Texts are code page 936 and are shown through the
// wide-character API. Fields that do not apply to a kind stay zero.
struct ControlDescription {
  const char* name;
  ControlKind kind;
  int left, top, width, height;  // client coordinates of the owning window
  bool visible;
  const char* text;            // caption; also the window text of the control
  int fontHeight;              // labels: character height in pixels
  const char* address;         // hyperlinks: what the shell opens
  int32_t interval;            // timers: milliseconds, 0 = stopped
  EventHandler onTick;         // timers
  ProgressHandler onProgress;  // archive extractors
};

// A top-level window. width and height are the outer size, frame included.
struct WindowDescription {
  const char* name;
  const char* title;
  int width, height;
  bool visible;  // shown and activated once loaded
  const ControlDescription* const* controls;
  int controlCount;
  EventHandler onCreated;  // runs after the controls exist, before showing
};

// Readable constructors for the descriptions.
constexpr ControlDescription MakeLabel(const char* name, int left, int top, int width, int height,
                                       const char* text, int fontHeight) {
  return {name, ControlKind::Label, left,    top, width,   height, true,
          text, fontHeight,         nullptr, 0,   nullptr, nullptr};
}
constexpr ControlDescription MakeHyperlink(const char* name, int left, int top, int width,
                                           int height, const char* text, const char* address) {
  return {
      name,   ControlKind::Hyperlink, left, top, width, height, true, text, 0, address, 0, nullptr,
      nullptr};
}
constexpr ControlDescription MakeTimer(const char* name, int left, int top, int width, int height,
                                       int32_t interval, EventHandler onTick) {
  return {name,    ControlKind::Timer, left,   top,    width, height, false, nullptr, 0,
          nullptr, interval,           onTick, nullptr};
}
constexpr ControlDescription MakeProgressBar(const char* name, int left, int top, int width,
                                             int height) {
  return {name,   ControlKind::ProgressBar,
          left,   top,
          width,  height,
          true,   nullptr,
          0,      nullptr,
          0,      nullptr,
          nullptr};
}
constexpr ControlDescription MakeArchiveExtractor(const char* name, int left, int top, int width,
                                                  int height, ProgressHandler onProgress) {
  return {name,      ControlKind::ArchiveExtractor,
          left,      top,
          width,     height,
          false,     nullptr,
          0,         nullptr,
          0,         nullptr,
          onProgress};
}

// Creates `window` without owner and shows it; its created handler runs inside
// the call. A description that cannot be built is the fatal error
// "载入启动窗口失败". The result is always true when it returns.
bool LoadStartWindow(const WindowDescription& window);

// Builds and shows `window`, owned by `owner` when one is given. True when the
// window is loaded (built now or before); false when the owner is not loaded or
// the window cannot be built. The created handler runs inside the call, before
// the window is shown; events raised while the window is built are dropped.
bool LoadWindow(const WindowDescription& window, const WindowDescription* owner, bool modal);

// Whether `window` is loaded and its system window still exists. Any thread.
// For tests: the program never asks.
bool IsWindowLoaded(const WindowDescription& window);

enum class Property { Interval, Position };

// Sets a property of a control of a loaded window:
// - Interval (timers): negative counts as 0; an equal value changes nothing;
//   otherwise the timer restarts with the new interval, or stops at 0.
// - Position (progress bars): kept within 0..32767, sent to the control
//   limited to its range on every write.
// A window that is not loaded is the fatal error "未载入欲访问窗口组件所在的窗口";
// a loaded window whose control no longer exists is
// "修改组件属性时发现指定窗口尚未载入".
void WriteProperty(const WindowDescription& window, const ControlDescription& control,
                   Property property, int32_t value);

// Reads back what WriteProperty stored, with its fatal errors for a window not
// loaded or a control gone. For tests: the program only writes properties.
int32_t ReadProperty(const WindowDescription& window, const ControlDescription& control,
                     Property property);

}  // namespace platform
