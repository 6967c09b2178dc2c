#include "platform/extractor/entry_path.h"

#include <vector>

#include "platform/base/device_name.h"
#include "platform/base/win32.h"

namespace platform {
namespace extractor_detail {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAcceptablePart(const std::wstring& part) {
  if (part == L".") return true;
  if (part.empty() || part == L"..") return false;
  // "x." and ".. " lose their dots and spaces when Windows opens them; ".. "
  // would become the parent.
  if (part.back() == L'.' || part.back() == L' ') return false;
  for (wchar_t c : part) {
    if (c < 0x20 || c == L':' || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' ||
        c == L'*') {
      return false;
    }
  }
  return !IsDeviceName(part);
}

// Calls `visit` with the position of each path separator in ANSI text,
// skipping the second bytes of double-byte characters, which may have the
// value of "\".
template <typename Visit>
void ForEachSeparator(const std::string& text, Visit visit) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < text.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      visit(i);
    }
  }
}

std::vector<size_t> SeparatorPositions(const std::string& text) {
  std::vector<size_t> positions;
  ForEachSeparator(text, [&positions](size_t at) { positions.push_back(at); });
  return positions;
}

bool EndsWithSeparator(const std::string& text) {
  bool ends = false;
  ForEachSeparator(text, [&](size_t at) { ends = at == text.size() - 1; });
  return ends;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool IsContainedEntryName(const std::string& name) {
  if (name.empty()) return false;
  // Checked as Windows will see the name: converted from the ANSI code page.
  const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(),
                                         static_cast<int>(name.size()), nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                      &wide[0], length);

  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < wide.size() && !IsSeparator(wide[end])) ++end;
    const bool last = end == wide.size();
    const std::wstring part = wide.substr(start, end - start);
    // A final separator marks a directory entry; everywhere else an empty
    // part means a root ("/x", "\\server") or a doubled separator.
    if (!(part.empty() && last && start > 0) && !IsAcceptablePart(part)) return false;
    if (last) return true;
    start = end + 1;
  }
}

std::string EntryPath(const std::string& targetDirectory, const std::string& name) {
  // Built without a temporary: this runs for every entry.
  std::string path;
  path.reserve(targetDirectory.size() + 1 + name.size());
  path = targetDirectory;
  if (!EndsWithSeparator(path)) path += '\\';
  const size_t nameAt = path.size();
  path += name;
  ForEachSeparator(name, [&](size_t at) { path[nameAt + at] = '\\'; });
  return path;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryTree(const std::string& path) {
  std::string full = path;
  if (!EndsWithSeparator(full)) full += '\\';
  // Mostly only the last folder is missing; each look at a prefix is a call
  // into the system.
  if (CreateDirectoryA(full.substr(0, full.size() - 1).c_str(), nullptr)) return true;
  const std::vector<size_t> separators = SeparatorPositions(full);
  // "\\server\share\" and "\\?\C:\" are roots that cannot be created; skip
  // the prefixes up to their fourth separator.
  const bool rooted =
      full.size() > 1 && separators.size() > 1 && separators[0] == 0 && separators[1] == 1;
  for (size_t k = rooted ? 4 : 0; k < separators.size(); ++k) {
    const std::string prefix = full.substr(0, separators[k]);
    if (prefix.empty() || Exists(prefix)) continue;
    if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return DirectoryExists(full);
}

}  // namespace extractor_detail
}  // namespace platform
