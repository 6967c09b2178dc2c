#include "platform/toolkit/program/heap.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/win32.h"
#include "platform/toolkit/program/lifecycle.h"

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

// Counts down to an allocation that is made to fail; 0 means none. With
// g_failOnward, that one and every later allocation fail.
std::atomic<uint32_t> g_failCountdown{0};
std::atomic<bool> g_failOnward{false};
std::atomic<bool> g_failing{false};

void ReadConstantSections() {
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

bool TakeFailure() {
  if (g_failing.load()) return true;
  uint32_t n = g_failCountdown.load();
  while (n != 0) {
    if (!g_failCountdown.compare_exchange_weak(n, n - 1)) continue;
    if (n != 1) return false;
    if (g_failOnward.load()) g_failing.store(true);
    return true;
  }
  return false;
}

}  // namespace

void RecordConstantDataBounds() { std::call_once(g_constantOnce, ReadConstantSections); }

bool IsConstantData(const void* address) {
  RecordConstantDataBounds();
  auto a = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < g_constantCount; ++i) {
    if (a >= g_constant[i].begin && a < g_constant[i].end) return true;
  }
  return false;
}

void FailAllocation(size_t bytes) {
  char message[64];
  std::snprintf(message, sizeof message, "分配 %u 字节内存失败!", static_cast<unsigned>(bytes));
  FatalError(message);
}

void* AllocateBlock(uint32_t bytes) {
  void* block = TakeFailure() ? nullptr : HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1);
  if (!block) FailAllocation(bytes);
  return block;
}

void ReleaseBlock(const void* block) {
  if (!block || IsConstantData(block)) return;
  HeapFree(GetProcessHeap(), 0, const_cast<void*>(block));
}

char* JoinText(const char* a, const char* b) {
  size_t la = a ? std::strlen(a) : 0;
  size_t lb = b ? std::strlen(b) : 0;
  auto* text = static_cast<char*>(AllocateBlock(static_cast<uint32_t>(la + lb + 1)));
  if (la) std::memcpy(text, a, la);
  if (lb) std::memcpy(text + la, b, lb);
  text[la + lb] = '\0';
  return text;
}

char* CopyText(const char* text) { return JoinText(text, nullptr); }

OwnedText JoinOwnedText(const char* a, const char* b) { return OwnedText(JoinText(a, b)); }

OwnedText CopyOwnedText(const char* text) { return OwnedText(CopyText(text)); }

void FailAllocationForTesting(uint32_t n, bool onward) {
  g_failing.store(false);
  g_failOnward.store(onward);
  g_failCountdown.store(n);
}

}  // namespace platform

// Every C++ allocation of the program (a string, a vector, a thread's state)
// comes here: the C runtime's heap as usual, and no memory is the same fatal
// error as for a block, not an exception that nothing catches. The other
// forms of new come through this one.
void* operator new(std::size_t bytes) {
  void* block = platform::TakeFailure() ? nullptr : std::malloc(bytes != 0 ? bytes : 1);
  if (block == nullptr) platform::FailAllocation(bytes);
  return block;
}
