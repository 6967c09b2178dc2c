#include "platform/toolkit/text.h"

#include "platform/base/win32.h"

namespace platform {

constexpr UINT kCodePage = 936;

std::wstring WideFromCodePage936(const std::string& text) {
  // MultiByteToWideChar treats a length of zero as an error.
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::wstring WideFromCodePage936(const char* text) {
  return WideFromCodePage936(std::string(text ? text : ""));
}

}  // namespace platform
