#pragma once
// Small helpers for tests that look at files and make file contents.
#include <cstddef>
#include <string>

namespace testing_support {

// Whether anything (file or directory) exists at the ANSI path `path`.
bool Exists(const std::string& path);

// `size` pseudo-random bytes, the same for the same seed. They span several
// 16 KiB chunks when large and do not compress to nothing.
std::string PatternBytes(size_t size, unsigned seed = 7);

}  // namespace testing_support
