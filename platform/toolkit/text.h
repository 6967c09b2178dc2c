#pragma once
// Conversions between the program's code page 936 texts and the wide API.
#include <string>

namespace platform {

std::wstring WideFromCodePage936(const std::string& text);
std::wstring WideFromCodePage936(const char* text);  // absent counts as empty
std::string CodePage936FromWide(const std::wstring& text);

}  // namespace platform
