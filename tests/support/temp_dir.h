#pragma once
// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes.
#include <string>

namespace testing_support {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "qvtest");
  // The directory `name` (one level, spaces allowed) made inside `parent`.
  TempDir(const TempDir& parent, const std::string& name);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // ANSI path without a trailing backslash.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// A directory name with a Thai letter, which neither code page 936 nor 1252
// holds: no ANSI path can name what lies in it.
extern const wchar_t kNameOutsideTheCodePage[];

// Makes the directory `name` under `parent` with the wide API, for names that
// the ANSI API cannot carry, and returns its path; `parent` removes it with
// the rest.
std::wstring MakeWideDirectory(const TempDir& parent, const std::wstring& name);

// Whole-file helpers for fixtures (ANSI paths).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Removes a tree, clearing read-only attributes on the way. The tree's own
// names may lie outside the ANSI code page.
void RemoveTree(const std::string& path);

}  // namespace testing_support
