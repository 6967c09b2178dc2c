#pragma once
// Finding writes into memory after its release: while a guard lives, blocks
// given back through operator delete are filled with a pattern and kept
// instead of freed, and the guard looks at them again when asked.
namespace toolkit_testing {

class FreedMemoryGuard {
 public:
  FreedMemoryGuard();
  ~FreedMemoryGuard();  // frees the kept blocks
  FreedMemoryGuard(const FreedMemoryGuard&) = delete;
  FreedMemoryGuard& operator=(const FreedMemoryGuard&) = delete;

  // How many blocks were released while the guard lived (as far as it keeps
  // count), and how many of them were written after their release.
  int Released() const;
  int WrittenAfterRelease() const;
};

}  // namespace toolkit_testing
