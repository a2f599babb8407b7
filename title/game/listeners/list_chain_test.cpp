#include "title/game/listeners/list_chain.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_listeners.h"

namespace list_chain_test {

constexpr uint32_t kNodes = 0x500000;  // node i at kNodes + 16 i, payload 0x600000 + i

uint32_t node(int i) { return kNodes + 16u * static_cast<uint32_t>(i); }
uint32_t payload(int i) { return 0x600000u + static_cast<uint32_t>(i); }

class ListChainTest : public GuestTest {
 protected:
  // Links nodes first..last (inclusive) into one chain, every node with its payload.
  void chain(int first, int last) {
    for (int i = first; i <= last; ++i) {
      put_words(node(i), {i == first ? 0u : node(i - 1), i == last ? 0u : node(i + 1), payload(i)});
    }
  }
  void lone(int i) { put_words(node(i), {0, 0, payload(i)}); }
  uint32_t std1(GuestFn fn, uint32_t arg) {
    EXPECT_EQ(call_std(fn, arg), 4);
    return c.g_eax;
  }
};

TEST_F(ListChainTest, InsertAfterLastMemberMakesItTheLast) {
  chain(0, 1);
  lone(5);
  EXPECT_EQ(call_this(ListNode_InsertAfterIfUnlinked, node(1), node(5)), 4);
  EXPECT_EQ(ld32(node(1) + 4), node(5));
  EXPECT_EQ(ld32(node(5)), node(1));
  EXPECT_EQ(ld32(node(5) + 4), 0u);
  EXPECT_EQ(ld32(node(5) + 8), payload(5));  // the payload is never written
}

TEST_F(ListChainTest, InsertAfterAndBeforeAMiddleMember) {
  chain(0, 2);
  lone(5);
  lone(6);
  EXPECT_EQ(call_this(ListNode_InsertAfterIfUnlinked, node(1), node(5)), 4);
  EXPECT_EQ(call_this(ListNode_InsertBeforeIfUnlinked, node(1), node(6)), 4);
  // 0 6 1 5 2, both directions.
  const int order[] = {0, 6, 1, 5, 2};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(ld32(node(order[k])), k == 0 ? 0u : node(order[k - 1])) << k;
    EXPECT_EQ(ld32(node(order[k]) + 4), k == 4 ? 0u : node(order[k + 1])) << k;
  }
}

TEST_F(ListChainTest, InsertBeforeFirstMakesItTheFirst) {
  chain(0, 1);
  lone(5);
  EXPECT_EQ(call_this(ListNode_InsertBeforeIfUnlinked, node(0), node(5)), 4);
  EXPECT_EQ(ld32(node(5)), 0u);
  EXPECT_EQ(ld32(node(5) + 4), node(0));
  EXPECT_EQ(ld32(node(0)), node(5));
  EXPECT_EQ(std1(ListNode_First, node(1)), node(5));
}

// A node with either link set is in a chain already: both chains stay as they were.
TEST_F(ListChainTest, InsertingALinkedNodeChangesNothing) {
  for (GuestFn insert : {ListNode_InsertAfterIfUnlinked, ListNode_InsertBeforeIfUnlinked}) {
    chain(0, 1);
    chain(3, 4);
    EXPECT_EQ(call_this(insert, node(0), node(3)), 4);   // node 3 has a next link only
    EXPECT_EQ(call_this(insert, node(0), node(4)), 4);   // node 4 has a previous link only
    EXPECT_EQ(ld32(node(0)), 0u);
    EXPECT_EQ(ld32(node(0) + 4), node(1));
    EXPECT_EQ(ld32(node(1)), node(0));
    EXPECT_EQ(ld32(node(3)), 0u);
    EXPECT_EQ(ld32(node(3) + 4), node(4));
    EXPECT_EQ(ld32(node(4)), node(3));
    EXPECT_EQ(ld32(node(4) + 4), 0u);
  }
}

TEST_F(ListChainTest, FirstAndPayloads) {
  chain(0, 3);
  EXPECT_EQ(std1(ListNode_First, node(3)), node(0));
  EXPECT_EQ(std1(ListNode_First, node(0)), node(0));
  EXPECT_EQ(std1(ListNode_FirstPayload, node(2)), payload(0));
  EXPECT_EQ(std1(ListNode_FirstPayload, node(0)), payload(0));
  EXPECT_EQ(std1(ListNode_NextPayload, node(1)), payload(2));
  EXPECT_EQ(std1(ListNode_NextPayload, node(3)), 0u);
  EXPECT_EQ(std1(ListNode_PrevPayload, node(1)), payload(0));
  EXPECT_EQ(std1(ListNode_PrevPayload, node(0)), 0u);
  st32(node(2) + 8, 0);  // a payload of 0 reads as the end of a walk
  EXPECT_EQ(std1(ListNode_NextPayload, node(1)), 0u);
}

TEST_F(ListChainTest, CountAfter) {
  chain(0, 4);
  EXPECT_EQ(std1(ListNode_CountAfter, node(0)), 4u);
  EXPECT_EQ(std1(ListNode_CountAfter, node(2)), 2u);
  EXPECT_EQ(std1(ListNode_CountAfter, node(4)), 0u);
  lone(7);
  EXPECT_EQ(std1(ListNode_CountAfter, node(7)), 0u);
}

}  // namespace list_chain_test
