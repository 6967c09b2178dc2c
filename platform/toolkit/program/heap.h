#pragma once
// Blocks of the process heap for the program's texts and records.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// A new, uncleared block of `bytes` bytes. Failure is the fatal error
// "分配 %d 字节内存失败!"; it never returns null. Any thread.
void* AllocateBlock(uint32_t bytes);

// The fatal error "分配 %d 字节内存失败!" for `bytes`. Any thread. The program's
// C++ allocations (operator new) end here too when no memory is left.
[[noreturn]] void FailAllocation(size_t bytes);

// Returns `block` to the heap. Does nothing for null and for an address in the
// program's constant data (its string literals), so a text that refers to a
// constant can be released like any other. Any thread.
void ReleaseBlock(const void* block);

// A new block holding `a` followed by `b`; an absent text counts as empty. The
// caller releases it.
char* JoinText(const char* a, const char* b);

// A new block holding a copy of `text` (empty when absent).
char* CopyText(const char* text);

// The owner of a text block, which releases it when it goes; release() hands
// the block on to a holder that keeps a plain pointer (a task record's field).
struct BlockRelease {
  void operator()(const void* block) const { ReleaseBlock(block); }
};
using OwnedText = std::unique_ptr<char, BlockRelease>;

// JoinText and CopyText with an owner for the new block.
OwnedText JoinOwnedText(const char* a, const char* b);
OwnedText CopyOwnedText(const char* text);

// True when `address` lies in the program's constant data.
bool IsConstantData(const void* address);

// Reads the bounds of the program's constant data, once; IsConstantData does
// it on its first call. The toolkit's start-up calls it, so that no later
// release has to.
void RecordConstantDataBounds();

// Tests only: the `n`-th allocation from now on (1 = the next), of a block or
// through operator new, fails, and with `onward` every later one too; 0 turns
// the failure off.
void FailAllocationForTesting(uint32_t n, bool onward = false);

}  // namespace platform
