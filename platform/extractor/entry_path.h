#pragma once
// Where an entry goes: its path under the target directory, the check that
// keeps it there, and the creation of folders. ANSI text; any thread.
#include <string>

namespace platform {
namespace extractor_detail {

// Whether a stored entry name names a place inside the target directory and
// nothing else: no absolute or drive-relative name, no ":" (drives, streams),
// no ".." part, no part that Windows would trim (trailing dots or spaces),
// no device name (IsDeviceName), no empty part except a final one, no
// character that a file name cannot hold. "." parts are allowed; they stay where they are.
bool IsContainedEntryName(const std::string& name);

// The target directory, "\" unless it ends with one, and the name with every
// "/" turned into "\".
std::string EntryPath(const std::string& targetDirectory, const std::string& name);

// Whether something exists at `path` and is a directory.
bool DirectoryExists(const std::string& path);

// Creates `path` and each missing parent, from the left. True when all exist
// afterwards; false as soon as a creation fails.
bool CreateDirectoryTree(const std::string& path);

}  // namespace extractor_detail
}  // namespace platform
