#pragma once
// Whether a block of the process heap is still allocated, found by walking the
// heap rather than trusting the code under test.
namespace testing_support {
bool InUse(const void* block);
}
