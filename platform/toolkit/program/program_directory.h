#pragma once
// The directory of the program's executable, in the system's ANSI code page.
#include <string>

namespace platform {

// The directory of the program's executable without a trailing backslash, as
// a new text the caller releases. Fixed at start-up, and never absent: a
// directory from which the program's ANSI paths cannot be built is the fatal
// error "程序所在目录的路径过长或含有系统代码页以外的字符!" there. Any thread.
char* GetProgramDirectory();

// Internal to the toolkit (and its tests) from here on.

// Records the directory of the program's executable and makes it the current
// directory. Called once, by InitializeToolkit; a directory that the program's
// paths cannot be built from is a fatal error.
void RecordProgramDirectory();

// The directory of the executable at the full path `executable`, as ANSI text
// without a trailing backslash; empty when the program's ANSI paths cannot be
// built from it: a character of it has no exact form in the ANSI code page, or
// the executable's path does not fit the system's path limit there, so that
// the directory joined with a file name would not either.
std::string ProgramDirectoryOf(const std::wstring& executable);

}  // namespace platform
