/*
 * Walks the default process heap under its lock and reports whether an allocated entry starts
 * exactly at the given address.
 */
#include "tests/support/heap_probe.h"

#include <windows.h>

namespace testing_support {

bool InUse(const void* block) {
  bool found = false;
  HANDLE heap = GetProcessHeap();
  HeapLock(heap);
  PROCESS_HEAP_ENTRY entry = {};
  while (HeapWalk(heap, &entry)) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.lpData == block) found = true;
  }
  HeapUnlock(heap);
  return found;
}

}  // namespace testing_support
