#pragma once
// What the rest of the toolkit needs from the window layer. Internal to the
// toolkit.
#include "platform/base/win32.h"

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

}  // namespace platform
