#pragma once
// The window class of the program's top-level windows. Internal to the
// toolkit. User-interface thread only.
#include "platform/base/win32.h"

namespace platform {
namespace toolkit_detail {

extern const wchar_t kWindowClassName[];

// Registers (and unregisters) the class. Its windows take their WindowState as
// the creation parameter, keep the described outer size even where it exceeds
// the screen, and forget their handles when they end; the end of the last one
// may end the message loop (NoteProgramWindowDestroyed).
bool RegisterWindowClass(HINSTANCE instance);
void UnregisterWindowClass(HINSTANCE instance);

}  // namespace toolkit_detail
}  // namespace platform
