#pragma once
// The file names that Windows takes for devices wherever they stand in a path.
#include <string>
#include <string_view>

namespace platform {

// Whether Windows opens a device for the path part `name`: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9, and COM and LPT with a superscript
// 1, 2 or 3, in any case, whatever extension follows and with spaces before
// it. Any thread.
bool IsDeviceName(std::wstring_view name);

// The same for a name in the ANSI code page, as the system's A functions
// would read it.
bool IsAnsiDeviceName(std::string_view name);

}  // namespace platform
