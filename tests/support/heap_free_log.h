#pragma once
// What the test program's own code hands to HeapFree on the calling thread
// while a log lives, each block with the text it held at that moment; the
// blocks are still freed. The log puts itself in front of the system's
// routine in the program's import table, through which that code calls it.
// One log logs at a time; make it and stop it on the same thread.
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class HeapFreeLog {
 public:
  struct Entry {
    const void* block;
    std::string text;  // the block's bytes up to its first NUL; empty off the heap
    bool marked;       // what the log's mark answered when the block was handed over
  };

  // `mark`, when given, is asked at every call, before the block is freed.
  // Throws when the program does not import HeapFree.
  explicit HeapFreeLog(std::function<bool()> mark = nullptr);
  ~HeapFreeLog();
  HeapFreeLog(const HeapFreeLog&) = delete;
  HeapFreeLog& operator=(const HeapFreeLog&) = delete;

  // Puts the system's routine back; the entries stay. The log's end does it
  // too, if not done before.
  void Stop();

  const std::vector<Entry>& entries() const { return entries_; }
  // How many times `block` was handed over.
  int Count(const void* block) const;
  // The entries whose block held `text`.
  std::vector<Entry> WithText(const std::string& text) const;

 private:
  friend struct HeapFreeLogAccess;
  std::function<bool()> mark_;
  std::vector<Entry> entries_;
  unsigned long thread_;
  bool logging_ = false;
};

}  // namespace testing_support
