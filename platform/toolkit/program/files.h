#pragma once
// File services in the system's ANSI code page. Any thread.

namespace platform {

// True when a directory search for `path` finds an entry (wildcards match, a
// directory counts); false otherwise, a rejected path included.
bool FileExists(const char* path);

// Deletes the one file at `path`; false when it is absent, read-only, in use
// or a directory.
bool DeleteFileCommand(const char* path);

}  // namespace platform
