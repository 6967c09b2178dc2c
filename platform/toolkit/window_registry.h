#pragma once
// The window layer's table of the program's window descriptions, with the
// state of each loaded window and control. Internal to the toolkit (and its
// tests).
//
// Threads: everything here is changed on the user-interface thread only, which
// may read it without the lock. The table's growth and every change of a
// handle take RegistryMutex(), so that other threads can read the table and
// the handles under it; the interval and the position belong to the
// user-interface thread alone.
#include "platform/base/win32.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

struct WindowDescription;
struct ControlDescription;

// Checks the program's window descriptions and keeps them; registers the
// window classes. False when a description does not hold together.
bool RegisterWindowDescriptions(const WindowDescription* const* windows, int count);

// Whether a window of the program (not the hidden hand-over window) exists.
bool AnyProgramWindowExists();

// Whether the window is loaded and the control's system window exists. Any
// thread.
bool ControlExists(const WindowDescription& window, const ControlDescription& control);

// Shuts the window layer down at the end of the program (icons, classes).
void ShutdownWindows();

namespace toolkit_detail {

// What a control of a loaded window holds at run time.
struct ControlState {
  const ControlDescription* description;
  HWND hwnd = nullptr;   // the control's system window, null while not built
  int32_t interval = 0;  // timers: the interval in force, in milliseconds
  int32_t position = 0;  // progress bars: the stored position, 0..32767
};

struct WindowState {
  const WindowDescription* description;
  HWND hwnd = nullptr;                 // null while the window is not loaded
  std::vector<ControlState> controls;  // one per described control, same order
};

// Guards the handles of every state against readers on other threads.
std::mutex& RegistryMutex();

// The state of a registered window, or null; other threads hold the lock. The
// states stay where they are for the life of the process.
WindowState* FindWindowState(const WindowDescription& window);

// The state of `control` in `state`, or null when the window does not describe
// it.
ControlState* FindControlState(WindowState& state, const ControlDescription& control);

// The state whose system window is `hwnd`, or null. User-interface thread.
WindowState* FindWindowStateByHandle(HWND hwnd);

// The system windows of every loaded window. Any thread.
std::vector<HWND> LoadedWindowHandles();

// Whether the window's system window exists. Call with RegistryMutex() held or
// on the user-interface thread.
bool IsLoaded(const WindowState& state);

// The window's and the control's system windows (null when not loaded), for
// tests and diagnostics. User-interface thread.
HWND WindowHandle(const WindowDescription& window);
HWND ControlHandle(const WindowDescription& window, const ControlDescription& control);

// The module's "DEFAULT_ICON" at the large and the small size; null when the
// module has none.
HICON LargeIcon();
HICON SmallIcon();

}  // namespace toolkit_detail
}  // namespace platform
