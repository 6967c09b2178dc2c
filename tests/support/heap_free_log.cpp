#include "tests/support/heap_free_log.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace testing_support {
namespace {

using HeapFreeRoutine = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);

// Read by every thread that frees through the program's imports.
std::atomic<HeapFreeLog*> g_log{nullptr};
HeapFreeRoutine g_system = nullptr;

// The import-table slots of this program that hold `routine`.
std::vector<void**> SlotsHolding(void* routine) {
  std::vector<void**> slots;
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return slots;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    for (auto* slot = reinterpret_cast<void**>(base + module->FirstThunk); *slot != nullptr;
         ++slot) {
      if (*slot == routine) slots.push_back(slot);
    }
  }
  return slots;
}

void Redirect(void* from, void* to) {
  for (void** slot : SlotsHolding(from)) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = to;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
  }
}

std::string TextOf(HANDLE heap, const void* block) {
  if (block == nullptr) return {};
  const SIZE_T size = HeapSize(heap, 0, block);
  if (size == static_cast<SIZE_T>(-1)) return {};
  const char* bytes = static_cast<const char*>(block);
  const void* end = std::memchr(bytes, '\0', size);
  return std::string(bytes, end != nullptr ? static_cast<const char*>(end) : bytes + size);
}

}  // namespace

struct HeapFreeLogAccess {
  static BOOL WINAPI LoggedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    HeapFreeLog* log = g_log.load();
    if (log != nullptr && GetCurrentThreadId() == log->thread_) {
      const bool marked = log->mark_ ? log->mark_() : false;
      log->entries_.push_back({block, TextOf(heap, block), marked});
    }
    return g_system(heap, flags, block);
  }
};

HeapFreeLog::HeapFreeLog(std::function<bool()> mark)
    : mark_(std::move(mark)), thread_(GetCurrentThreadId()) {
  if (g_log.load() != nullptr) throw std::logic_error("one heap-free log at a time");
  g_system = reinterpret_cast<HeapFreeRoutine>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "HeapFree")));
  if (g_system == nullptr || SlotsHolding(reinterpret_cast<void*>(g_system)).empty()) {
    throw std::runtime_error("HeapFree is not among this program's imports");
  }
  g_log.store(this);
  logging_ = true;
  Redirect(reinterpret_cast<void*>(g_system),
           reinterpret_cast<void*>(&HeapFreeLogAccess::LoggedHeapFree));
}

HeapFreeLog::~HeapFreeLog() { Stop(); }

void HeapFreeLog::Stop() {
  if (!logging_) return;
  Redirect(reinterpret_cast<void*>(&HeapFreeLogAccess::LoggedHeapFree),
           reinterpret_cast<void*>(g_system));
  g_log.store(nullptr);
  logging_ = false;
}

int HeapFreeLog::Count(const void* block) const {
  int count = 0;
  for (const Entry& entry : entries_) count += entry.block == block ? 1 : 0;
  return count;
}

std::vector<HeapFreeLog::Entry> HeapFreeLog::WithText(const std::string& text) const {
  std::vector<Entry> found;
  for (const Entry& entry : entries_) {
    if (entry.text == text) found.push_back(entry);
  }
  return found;
}

}  // namespace testing_support
