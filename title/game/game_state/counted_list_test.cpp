/*
 * Runs the list insert and the two add-child functions on guest memory and checks the words they
 * leave behind. The fixture's insert returns the index, and its two walkers read the chain from
 * either end, so one expected order can prove both link directions. In the child test a fake takes
 * the place of the plain add and records its arguments, while the list insert runs for real.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"

namespace counted_list_test {

constexpr uint32_t kList = 0x500000;
constexpr uint32_t kLinks = 0x510000;  // link i at + 0x20 i

uint32_t link(uint32_t i) { return kLinks + 0x20 * i; }

class CountedListTest : public GuestTest {
 protected:
  // The 8 is the bytes popped by the callee: two four-byte stack arguments, with the list itself
  // in ECX.
  uint32_t insert(uint32_t l, uint32_t flags) {
    EXPECT_EQ(call_this(ListInsert, kList, l, flags), 8);
    return c.g_eax;
  }
  std::vector<uint32_t> forward() {
    std::vector<uint32_t> out;
    for (uint32_t l = ld32(kList); l != 0; l = ld32(l)) out.push_back(l);
    return out;
  }
  std::vector<uint32_t> backward() {
    std::vector<uint32_t> out;
    // Each link goes in at the front, so this walk from the last link yields the same order as
    // forward().
    for (uint32_t l = ld32(kList + 4); l != 0; l = ld32(l + 4)) out.insert(out.begin(), l);
    return out;
  }
};

TEST_F(CountedListTest, AppendAndHeadInsertKeepBothDirections) {
  EXPECT_EQ(insert(link(0), 0), 0u);
  EXPECT_EQ(ld32(kList), link(0));
  EXPECT_EQ(ld32(kList + 4), link(0));
  EXPECT_EQ(insert(link(1), 0x10), 1u);
  EXPECT_EQ(insert(link(2), 0x101), 0u);  // bit 0 of the low byte: at the head
  EXPECT_EQ(insert(link(3), 0x100), 3u);  // only the low byte counts
  std::vector<uint32_t> want = {link(2), link(0), link(1), link(3)};
  EXPECT_EQ(forward(), want);
  EXPECT_EQ(backward(), want);
  EXPECT_EQ(ld32(kList + 8), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(link(i) + 8), kList);
}

TEST_F(CountedListTest, HeadInsertIntoAnEmptyListSetsLast) {
  EXPECT_EQ(insert(link(0), 1), 0u);
  EXPECT_EQ(ld32(kList + 4), link(0));
  // The old first link is 0 here, so the insert must not write a previous pointer through it.
  EXPECT_EQ(ld32(link(0)), 0u);
  EXPECT_EQ(ld32(link(0) + 4), 0u);
  EXPECT_EQ(ld32(kList + 8), 1u);
}

TEST_F(CountedListTest, ChildAndListAddTheirFlag) {
  constexpr uint32_t kParent = 0x520000, kChild = 0x530000;
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  EXPECT_EQ(call_this(TaskNode_AddChildAndList, kParent, kChild, 0x1u), 8);
  ASSERT_EQ(add.count(), 1u);
  EXPECT_EQ(add.call(0).ecx, kParent);
  EXPECT_EQ(add.call(0).args[0], kChild);
  // The caller's 0x1 stays and 0x10 is added to it.
  EXPECT_EQ(add.call(0).args[1], 0x11u);
  EXPECT_EQ(ld32(kParent + 124), kChild + 140);  // at the head, as bit 0 asks
  EXPECT_EQ(ld32(kChild + 140 + 8), kParent + 124);
  EXPECT_EQ(call_this(TaskNode_AddChildNotifyingAndList, kParent, kChild + 0x1000, 0u), 8);
  EXPECT_EQ(add.call(1).args[1], 0x08u);
  // Bit 0 is clear in 0x08, so the second child goes to the end of the list.
  EXPECT_EQ(ld32(kParent + 124 + 4), kChild + 0x1000 + 140);
  EXPECT_EQ(ld32(kParent + 124 + 8), 2u);
}

}  // namespace counted_list_test
