/*
 * Hands out and takes back process-heap blocks and builds texts in them. Releasing first compares
 * the address with the image's read-only ranges, which are recorded once on first use, so literals
 * never reach HeapFree. A failed allocation ends the program, so callers need not test for null.
 */
#include "platform/toolkit/heap.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/toolkit/lifecycle.h"
#include "platform/toolkit/win32.h"

namespace platform {
namespace {

struct AddressRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
};

// The read-only sections of the program's image, where its literals live.
constexpr int kMaxRanges = 8;
AddressRange g_constant[kMaxRanges];
int g_constantCount = 0;
std::once_flag g_constantOnce;

// Counts down to an allocation that is made to fail; 0 means none.
std::atomic<uint32_t> g_failCountdown{0};

// Reads the section table from the image's own headers in memory. Each section without the write
// flag counts, code included, until the table is full. With a base of 0x400000, an offset of
// 0x2000 and a size of 0x300, the range is 0x402000 up to but excluding 0x402300.
void RecordConstantData() {
  auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections && g_constantCount < kMaxRanges; ++i) {
    const IMAGE_SECTION_HEADER& s = section[i];
    if (s.Characteristics & IMAGE_SCN_MEM_WRITE) continue;
    uintptr_t begin = reinterpret_cast<uintptr_t>(base) + s.VirtualAddress;
    g_constant[g_constantCount++] = {begin, begin + s.Misc.VirtualSize};
  }
}

// A failed exchange reloads n, so each call takes one step and only the one moving 1 to 0 reports
// failure. After a start value of 3, two allocations pass and the third fails.
bool TakeFailure() {
  uint32_t n = g_failCountdown.load();
  while (n != 0) {
    if (g_failCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

}  // namespace

bool IsConstantData(const void* address) {
  std::call_once(g_constantOnce, RecordConstantData);
  auto a = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < g_constantCount; ++i) {
    if (a >= g_constant[i].begin && a < g_constant[i].end) return true;
  }
  return false;
}

void* AllocateBlock(uint32_t bytes) {
  void* block = TakeFailure() ? nullptr : HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1);
  if (!block) {
    // The message is built on the stack, since the heap has just refused a block.
    char message[64];
    std::snprintf(message, sizeof message, "分配 %d 字节内存失败!", static_cast<int>(bytes));
    FatalError(message);
  }
  return block;
}

void ReleaseBlock(const void* block) {
  if (!block || IsConstantData(block)) return;
  HeapFree(GetProcessHeap(), 0, const_cast<void*>(block));
}

char* JoinText(const char* a, const char* b) {
  size_t la = a ? std::strlen(a) : 0;
  size_t lb = b ? std::strlen(b) : 0;
  // "ab" and "cde" need 2 + 3 + 1 = 6 bytes, with the terminator at index 5.
  auto* text = static_cast<char*>(AllocateBlock(static_cast<uint32_t>(la + lb + 1)));
  if (la) std::memcpy(text, a, la);
  if (lb) std::memcpy(text + la, b, lb);
  text[la + lb] = '\0';
  return text;
}

char* CopyText(const char* text) { return JoinText(text, nullptr); }

void FailAllocationForTesting(uint32_t n) { g_failCountdown.store(n); }

}  // namespace platform
