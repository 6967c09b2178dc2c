#pragma once
// Checks on the program's top-level windows shared by the toolkit's tests and
// the end-to-end runs.
#include <windows.h>

namespace testing_support {

// A fixed dialog-like frame: caption and system menu, no sizing border, no
// minimise or maximise box, neither on the taskbar by itself nor topmost.
void ExpectFixedFrame(HWND window);

}  // namespace testing_support
