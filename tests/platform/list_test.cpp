/*
 * Checks the tagged pointer list and the counted memory blocks through their C interface. One list
 * holds entries of several tags in a single order, and the tagged calls see just the entries of
 * their own tag, while the untagged pop takes whatever is in front. Lists are reached by handle,
 * so the tests also cover handle 0 and a handle used after its release. The memory tests compare
 * the allocation count with its value at their start, as other live blocks may already be counted.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/list.h"
#include "platform/memory.h"

namespace {

// Only the addresses of these serve as entries; their values are never read.
int a, b, c, d;

class ListTest : public ::testing::Test {
 protected:
  // Runs before each test, so no entries carry over from one test to the next.
  void SetUp() override { list = KuvListCreate(); }
  void TearDown() override { KuvListRelease(list); }
  KuvHandle list = 0;
};

TEST_F(ListTest, PushGoesToTheFrontAndPushLastToTheBack) {
  ASSERT_NE(list, 0u);
  EXPECT_EQ(KuvListPush(list, &a, 2), 1);
  EXPECT_EQ(KuvListPush(list, &b, 2), 1);
  EXPECT_EQ(KuvListPushLast(list, &c, 2), 1);
  EXPECT_EQ(KuvListGetDataCount(list, 2), 3);
  EXPECT_EQ(KuvListGetData(list, 2, 0), &b);
  EXPECT_EQ(KuvListGetData(list, 2, 1), &a);
  EXPECT_EQ(KuvListGetData(list, 2, 2), &c);
  // With three entries the valid indexes are 0 to 2; one past either end gives null.
  EXPECT_EQ(KuvListGetData(list, 2, 3), nullptr);
  EXPECT_EQ(KuvListGetData(list, 2, -1), nullptr);
}

TEST_F(ListTest, PopTakesTheFirstEntryOfItsTagOnly) {
  KuvListPushLast(list, &a, 1);
  KuvListPushLast(list, &b, 2);
  KuvListPushLast(list, &c, 1);
  KuvListPush(list, &d, 3);
  EXPECT_EQ(KuvListGetDataCount(list, 1), 2);
  EXPECT_EQ(KuvListPop(list, 1), &a);
  EXPECT_EQ(KuvListPop(list, 1), &c);
  EXPECT_EQ(KuvListPop(list, 1), nullptr);
  EXPECT_EQ(KuvListGetDataCount(list, 2), 1);
  // The untagged pop ignores tags: d was pushed to the front, and b is what the two pops of tag 1
  // left behind.
  EXPECT_EQ(KuvListPopFirst(list), &d);
  EXPECT_EQ(KuvListPopFirst(list), &b);
  EXPECT_EQ(KuvListPopFirst(list), nullptr);
}

TEST_F(ListTest, TaggedIndexCountsOnlyThatTag) {
  KuvListPushLast(list, &a, 1);
  KuvListPushLast(list, &b, 2);
  KuvListPushLast(list, &c, 1);
  // Index 1 within tag 1 skips b, which sits between a and c.
  EXPECT_EQ(KuvListGetData(list, 1, 1), &c);
  EXPECT_EQ(KuvListGetData(list, 2, 0), &b);
  EXPECT_EQ(KuvListGetData(list, 4, 0), nullptr);
}

TEST_F(ListTest, RemoveTakesOutOneGivenEntry) {
  KuvListPushLast(list, &a, 1);
  KuvListPushLast(list, &b, 1);
  KuvListPushLast(list, &a, 2);
  EXPECT_EQ(KuvListRemove(list, &a), 1);  // the first node holding it
  EXPECT_EQ(KuvListGetData(list, 1, 0), &b);
  EXPECT_EQ(KuvListGetDataCount(list, 2), 1);
  EXPECT_EQ(KuvListRemove(list, &c), 0);
  // The remaining node with this pointer has tag 2; removal matches the pointer whatever the tag.
  EXPECT_EQ(KuvListRemove(list, &a), 1);
  EXPECT_EQ(KuvListRemove(list, &a), 0);
}

TEST(ListHandles, ZeroAndStaleHandlesDoNothing) {
  EXPECT_EQ(KuvListPush(0, &a, 1), 0);
  EXPECT_EQ(KuvListPop(0, 1), nullptr);
  EXPECT_EQ(KuvListGetDataCount(0, 1), 0);
  const KuvHandle old = KuvListCreate();
  KuvListPush(old, &a, 1);
  KuvListRelease(old);
  const KuvHandle fresh = KuvListCreate();  // may reuse the slot, never the handle
  EXPECT_NE(fresh, old);
  EXPECT_EQ(KuvListPush(old, &b, 1), 0);
  EXPECT_EQ(KuvListPop(old, 1), nullptr);
  // Still empty, so the push through the old handle did not land in the new list.
  EXPECT_EQ(KuvListGetDataCount(fresh, 1), 0);
  KuvListRelease(old);  // twice: nothing happens
  KuvListRelease(fresh);
}

TEST(Memory, ZeroFillFlagAndAllocCount) {
  const int before = KuvGetAllocCount();
  auto* block = static_cast<unsigned char*>(KuvMemoryAlloc(64, 1));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0) << i;
  // A block of size zero is still a real one: non-null, counted and to be freed.
  void* empty = KuvMemoryAlloc(0, 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(KuvGetAllocCount(), before + 2);
  KuvMemoryFree(block);
  KuvMemoryFree(empty);
  KuvMemoryFree(nullptr);
  EXPECT_EQ(KuvGetAllocCount(), before);
}

TEST(Memory, ABlockAboveTheLimitIsRefusedWithALine) {
  const int before = KuvGetAllocCount();
  // One byte over the limit, then sizes near the top of 32 bits, where adding even a small amount
  // to the last would wrap round.
  for (uint32_t size : {KUV_MEMORY_MAX_BLOCK + 1, uint32_t{0x80000000u}, uint32_t{0xFFFFFFFFu}}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KuvMemoryAlloc(size, 1), nullptr) << size;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("refused"), std::string::npos) << size;
  }
  EXPECT_EQ(KuvGetAllocCount(), before);
}

}  // namespace
