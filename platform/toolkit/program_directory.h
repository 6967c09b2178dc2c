#pragma once
// Internal to the toolkit: fixing the program directory at start-up.
#include <string>

namespace platform {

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
