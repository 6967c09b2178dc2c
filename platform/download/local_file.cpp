#include "platform/download/local_file.h"

#include <cstring>

#include "platform/base/device_name.h"

namespace platform::download_detail {

// On false *size is left as it was, so a caller must not read it then.
bool PathExists(const std::string& path, int64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool NextFreeName(const std::string& taken, std::string* freeName) {
  size_t nameStart = taken.find_last_of('\\');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  // The search starts after the last backslash, so a dot in a directory name is not taken for the
  // extension. "C:\a.b\x.tar.gz" splits into "C:\a.b\x" and ".tar.gz".
  size_t dot = taken.find('.', nameStart);
  if (dot == std::string::npos) dot = taken.size();
  std::string stem = taken.substr(0, dot);
  const std::string extension = taken.substr(dot);

  int number = 1;
  // "(n)" or "(nn)" at the end of the part before the first "."
  size_t open = stem.rfind('(');
  // The test against nameStart keeps a "(" in a directory name from counting as part of a number.
  if (open != std::string::npos && open >= nameStart && stem.back() == ')') {
    std::string digits = stem.substr(open + 1, stem.size() - open - 2);
    bool numeric = !digits.empty() && digits.size() <= 2 &&
                   digits.find_first_not_of("0123456789") == std::string::npos;
    if (numeric) {
      // "file(7).zip" has the digits "7", loses "(7)" and is tried next as "file(8).zip". From
      // "(99)" the number becomes 100, the loop does not run and the result is false.
      number = std::stoi(digits) + 1;
      stem.erase(open);
    }
  }
  for (; number <= 99; ++number) {
    std::string candidate = stem + "(" + std::to_string(number) + ")" + extension;
    if (candidate.size() > kMaxLocalPath) return false;
    int64_t ignored;
    // The name is only seen to be free at this moment. Create uses CREATE_NEW, so it fails rather
    // than overwrite a file that appears in between.
    if (!PathExists(candidate, &ignored)) {
      *freeName = candidate;
      return true;
    }
  }
  return false;
}

std::string SanitizeFileName(const std::string& offered) {
  size_t lastSeparator = offered.find_last_of("/\\");
  std::string name =
      lastSeparator == std::string::npos ? offered : offered.substr(lastSeparator + 1);
  std::string clean;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || std::strchr("<>:\"/\\|?*", c) != nullptr) continue;
    clean += c;
  }
  while (!clean.empty() && (clean.back() == '.' || clean.back() == ' ')) clean.pop_back();
  size_t first = clean.find_first_not_of(' ');
  clean = first == std::string::npos ? std::string() : clean.substr(first);
  if (clean.empty()) return clean;

  if (IsAnsiDeviceName(clean)) clean = "_" + clean;
  return clean;
}

bool LocalFile::Create(const std::string& path, uint32_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || file_) return false;
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  if (size > 0) {
    LARGE_INTEGER end;
    end.QuadPart = size;
    UniqueHandle mapping;
    UniqueMappedView view;
    bool ok = SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
    if (ok)
      mapping.reset(CreateFileMappingA(file.get(), nullptr, PAGE_READWRITE, 0, size, nullptr));
    if (mapping) view.reset(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, size));
    if (!view) {
      // The file was made here and holds nothing: leave no trace of it.
      file.reset();
      DeleteFileA(path.c_str());
      return false;
    }
    mapping_ = std::move(mapping);
    view_ = std::move(view);
  }
  file_ = std::move(file);
  size_ = size;
  return true;
}

bool LocalFile::Write(uint32_t offset, const char* data, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  if (size == 0) return true;
  // Subtracting after the offset check avoids the overflow that offset + size could have. With
  // size_ 100 and offset 90, 10 bytes fit and 11 do not. A file of 0 bytes has no view and takes
  // only empty writes.
  if (!view_ || offset > size_ || size > size_ - offset) return false;
  std::memcpy(static_cast<char*>(view_.get()) + offset, data, size);
  return true;
}

void LocalFile::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set under the lock, so a worker still running afterwards gets false from Write instead of
  // touching an unmapped view. A second Close finds nothing left to release.
  closed_ = true;
  if (view_) FlushViewOfFile(view_.get(), 0);
  view_.reset();
  mapping_.reset();
  file_.reset();
}

}  // namespace platform::download_detail
