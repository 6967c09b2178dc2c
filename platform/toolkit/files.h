#pragma once
// File services in the system's ANSI code page. Any thread.

namespace platform {

// The directory of the program's executable without a trailing backslash, as
// a new text the caller releases. Fixed at start-up, and never absent: a
// directory from which the program's ANSI paths cannot be built is the fatal
// error "程序所在目录的路径过长或含有系统代码页以外的字符!" there.
char* GetProgramDirectory();

// True when a directory search for `path` finds an entry (wildcards match, a
// directory counts); false otherwise, a rejected path included.
bool FileExists(const char* path);

// Deletes the one file at `path`; false when it is absent, read-only, in use
// or a directory.
bool DeleteFileCommand(const char* path);

}  // namespace platform
