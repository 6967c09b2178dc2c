#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "platform/toolkit/program/heap.h"
#include "tests/support/heap_free_log.h"
#include "tests/support/heap_probe.h"

using namespace platform;

using testing_support::HeapFreeLog;
using testing_support::InUse;

TEST(Heap, JoinedTextsAreNewBlocksOfExactSize) {
  char* joined = JoinText("abc", "de");
  EXPECT_STREQ(joined, "abcde");
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, joined), 6u);
  // Two absent texts still give a block of their own, holding just the terminator.
  char* fromAbsent = JoinText(nullptr, nullptr);
  EXPECT_STREQ(fromAbsent, "");
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, fromAbsent), 1u);
  ReleaseBlock(joined);
  ReleaseBlock(fromAbsent);
}

TEST(Heap, ReleasingFreesHeapBlocksAndLeavesConstantsAndAbsentTextsAlone) {
  static const char kConstant[] = "pakron.zip";
  char* block = CopyText("text");
  ASSERT_TRUE(InUse(block));
  HeapFreeLog log;
  ReleaseBlock(block);
  EXPECT_FALSE(InUse(block));
  EXPECT_EQ(log.Count(block), 1);

  EXPECT_TRUE(IsConstantData(kConstant));
  EXPECT_TRUE(IsConstantData("a literal"));
  EXPECT_FALSE(IsConstantData(&block));  // the stack
  ReleaseBlock(kConstant);
  ReleaseBlock("a literal");
  ReleaseBlock(nullptr);
  // The heap refuses a constant quietly, so only the calls show that none
  // was handed to it.
  EXPECT_EQ(log.entries().size(), 1u);
  EXPECT_STREQ(kConstant, "pakron.zip");
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

TEST(Heap, AnOwnedTextGoesBackWithItsOwnerUnlessHandedOn) {
  const void* dropped = nullptr;
  {
    OwnedText joined = JoinOwnedText("abc", "de");
    EXPECT_STREQ(joined.get(), "abcde");
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, joined.get()), 6u);
    dropped = joined.get();
    ASSERT_TRUE(InUse(dropped));
  }
  EXPECT_FALSE(InUse(dropped));

  char* handedOn = CopyOwnedText("text").release();
  EXPECT_TRUE(InUse(handedOn));
  EXPECT_STREQ(handedOn, "text");
  ReleaseBlock(handedOn);
}
