#include "tests/toolkit/freed_memory_guard.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace toolkit_testing {
namespace {

constexpr unsigned char kReleased = 0xDD;
// Fixed room, so that keeping a block allocates nothing (and so releases
// nothing); blocks beyond it are freed as usual.
constexpr int kMostKept = 4096;

std::mutex g_mutex;
bool g_guarding = false;
void* g_kept[kMostKept];
int g_keptCount = 0;

bool Untouched(const void* block) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0, n = _msize(const_cast<void*>(block)); i < n; ++i) {
    if (bytes[i] != kReleased) return false;
  }
  return true;
}

}  // namespace

FreedMemoryGuard::FreedMemoryGuard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_guarding = true;
  g_keptCount = 0;
}

FreedMemoryGuard::~FreedMemoryGuard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_guarding = false;
  for (int i = 0; i < g_keptCount; ++i) std::free(g_kept[i]);
  g_keptCount = 0;
}

int FreedMemoryGuard::Released() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_keptCount;
}

int FreedMemoryGuard::WrittenAfterRelease() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  int written = 0;
  for (int i = 0; i < g_keptCount; ++i) written += Untouched(g_kept[i]) ? 0 : 1;
  return written;
}

}  // namespace toolkit_testing

// Every other form of delete ends here.
void operator delete(void* block) noexcept {
  using namespace toolkit_testing;
  if (block == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_guarding && g_keptCount < kMostKept) {
      std::memset(block, kReleased, _msize(block));
      g_kept[g_keptCount++] = block;
      return;
    }
  }
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
