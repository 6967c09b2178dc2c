#pragma once
// The program's code page 936 texts for the wide API.
#include <string>

namespace platform {

std::wstring WideFromCodePage936(const std::string& text);
std::wstring WideFromCodePage936(const char* text);  // absent counts as empty

}  // namespace platform
