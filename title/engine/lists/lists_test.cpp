/*
 * Drives the list routines over short chains of numbered nodes in guest memory and checks the
 * links, the list record, the owner words and the registers left behind. build writes a chain by
 * hand, a routine runs through call_this, and order_of turns the result back into node numbers
 * while testing both link directions. dirty fills a node with junk beforehand, so a link the
 * routine failed to write shows up. build does not touch owner words, so a test that depends on
 * one has to set it separately. call_this answers the bytes the routine popped, which pins its
 * argument count.
 */
#include "title/engine/lists/lists.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_lists.h"

namespace lists_test {

constexpr uint32_t kList = 0x500000;      // a List record
constexpr uint32_t kOtherList = 0x500010;
constexpr uint32_t kNodes = 0x501000;     // node i at kNodes + 0x20 * i (owner word included)
constexpr uint32_t kItem = 0x502000;      // an object a node stands for
constexpr uint32_t kCallback = 0x610000;  // a guest function pointer (a fake)
constexpr uint32_t kContext = 0x620000;

constexpr uint32_t node(int i) { return kNodes + 0x20u * static_cast<uint32_t>(i); }

// Order vectors name nodes by number. Number 0 is a real node at kNodes, not a null link.
class ListsTest : public GuestTest {
 protected:
  // Links the nodes in order onto kList (or leaves it empty).
  void build(const std::vector<int>& order, uint32_t list = kList) {
    // Each node takes its links from its neighbours in the vector, with 0 at both ends. A number
    // must not appear twice, or its second pass would overwrite the links of the first.
    for (size_t k = 0; k < order.size(); ++k) {
      uint32_t n = node(order[k]);
      st32(n + ListNode::kPrevious, k == 0 ? 0 : node(order[k - 1]));
      st32(n + ListNode::kNext, k + 1 == order.size() ? 0 : node(order[k + 1]));
    }
    st32(list + List::kHead, order.empty() ? 0 : node(order.front()));
    st32(list + List::kTail, order.empty() ? 0 : node(order.back()));
  }

  // Walks the list both ways and checks every invariant; returns the node numbers in order.
  std::vector<int> order_of(uint32_t list = kList) {
    std::vector<int> out;
    uint32_t head = ld32(list + List::kHead);
    uint32_t tail = ld32(list + List::kTail);
    if (head == 0) {
      EXPECT_EQ(tail, 0u) << "an empty list has tail 0";
      return out;
    }
    EXPECT_EQ(ld32(head + ListNode::kPrevious), 0u);
    uint32_t prev = 0;
    for (uint32_t n = head; n != 0; n = ld32(n + ListNode::kNext)) {
      EXPECT_EQ(ld32(n + ListNode::kPrevious), prev);
      out.push_back(static_cast<int>((n - kNodes) / 0x20));
      prev = n;
      // The tests use far fewer than 64 nodes, so going past that means the next links form a
      // ring; the walk stops instead of hanging.
      if (out.size() > 64) {
        ADD_FAILURE() << "cycle";
        break;
      }
    }
    EXPECT_EQ(tail, prev) << "the tail is the last node";
    return out;
  }

  // Tests the links only. The owner word follows other rules: List_Remove keeps it and
  // ListNode_Detach clears it.
  void expect_unlinked(int i) {
    EXPECT_EQ(ld32(node(i) + ListNode::kPrevious), 0u) << i;
    EXPECT_EQ(ld32(node(i) + ListNode::kNext), 0u) << i;
  }

  // Fills node i's three words with junk, as a node fresh from an allocation.
  void dirty(int i) { put_words(node(i), {0xBAD0, 0xBAD4, 0xBAD8}); }
};

using V = std::vector<int>;

// --- pushes and appends ------------------------------------------------------------------------

TEST_F(ListsTest, PushesOntoEmptyAndFilledListsKeepTheChainWhole) {
  // The routines in the table build the same kind of chain. They differ in the end they push at
  // and in the stack bytes they pop: 4 for a node, 8 for a node and an item.
  struct Case {
    const char* name;
    GuestFn fn;
    bool front;
    uint32_t pops;
  };
  const Case cases[] = {
      {"PushFront", List_PushFront, true, 4},
      {"Append", List_Append, false, 4},
      {"PushFrontOwned", List_PushFrontOwned, true, 4},
      {"PushFrontItem", List_PushFrontItem, true, 8},
      {"PushBackItem", List_PushBackItem, false, 8},
  };
  for (const Case& k : cases) {
    build({});
    dirty(1);
    EXPECT_EQ(call_this(k.fn, kList, node(1), kItem), static_cast<int>(k.pops)) << k.name;
    EXPECT_EQ(c.g_eax, node(1)) << k.name;
    EXPECT_EQ(order_of(), V{1}) << k.name;
    expect_unlinked(1);

    dirty(2);
    call_this(k.fn, kList, node(2), kItem);
    EXPECT_EQ(c.g_eax, node(2)) << k.name;
    EXPECT_EQ(order_of(), k.front ? V({2, 1}) : V({1, 2})) << k.name;
  }
}

TEST_F(ListsTest, OwnerWordsOfThePushes) {
  struct Case {
    const char* name;
    GuestFn fn;
    uint32_t item;
    uint32_t owner;  // expected; kBad = not written
  };
  // The third word that dirty writes, so finding it afterwards means the owner word was not
  // touched.
  constexpr uint32_t kBad = 0xBAD8;
  const Case cases[] = {
      {"PushFront", List_PushFront, kItem, kBad},
      {"Append", List_Append, kItem, kBad},
      {"PushFrontOwned", List_PushFrontOwned, kItem, kList},
      {"PushFrontItem", List_PushFrontItem, kItem, kItem},
      {"PushBackItem", List_PushBackItem, kItem, kItem},
      {"PushFrontItem of 0", List_PushFrontItem, 0, node(1)},
      {"PushBackItem of 0", List_PushBackItem, 0, node(1)},
  };
  for (const Case& k : cases) {
    build({0});
    dirty(1);
    call_this(k.fn, kList, node(1), k.item);
    EXPECT_EQ(ld32(node(1) + ListNode::kOwner), k.owner) << k.name;
  }
}

// The emptiness test reads the old tail when pushing at the front and the old head when
// appending: a record whose head and tail disagree shows which word each one reads.
TEST_F(ListsTest, EmptinessTestReadsTailForPushFrontAndHeadForAppend) {
  build({});
  // The push reads the tail, finds node 5 and leaves it there; a test of the head would have
  // replaced it with node 1.
  st32(kList + List::kTail, node(5));  // head 0, tail set
  dirty(1);
  call_this(List_PushFront, kList, node(1));
  EXPECT_EQ(ld32(kList + List::kHead), node(1));
  EXPECT_EQ(ld32(kList + List::kTail), node(5));

  build({});
  // The append sees tail 0, so node 1 gets prev 0, but the head is set and is therefore kept.
  // Testing the tail for emptiness would have moved the head to node 1.
  st32(kList + List::kHead, node(5));  // head set, tail 0
  st32(node(5) + ListNode::kPrevious, 0);
  dirty(1);
  call_this(List_Append, kList, node(1));
  EXPECT_EQ(ld32(kList + List::kTail), node(1));
  EXPECT_EQ(ld32(kList + List::kHead), node(5));
  EXPECT_EQ(ld32(node(1) + ListNode::kPrevious), 0u);
}

// --- node-level inserts ------------------------------------------------------------------------

TEST_F(ListsTest, NodeInsertsLinkBesideTheNodeAndLeaveTheListRecord) {
  struct Case {
    const char* name;
    GuestFn fn;
    int at;
    uint32_t pops;
    V expected;
    // Head and tail expected in the record after the call. Both stay as build wrote them, even
    // when node 9 lands outside them, because these routines receive a node and not the list.
    uint32_t head;
    uint32_t tail;
  };
  const Case cases[] = {
      // After the tail: linked, but the list's tail still names the old tail.
      {"InsertAfter tail", ListNode_InsertAfter, 3, 4, {1, 2, 3, 9}, node(1), node(3)},
      {"InsertAfter middle", ListNode_InsertAfter, 1, 4, {1, 9, 2, 3}, node(1), node(3)},
      {"InsertBefore head", ListNode_InsertBefore, 1, 4, {9, 1, 2, 3}, node(1), node(3)},
      {"InsertBefore middle", ListNode_InsertBefore, 3, 4, {1, 2, 9, 3}, node(1), node(3)},
      {"InsertAfterItem middle", ListNode_InsertAfterItem, 2, 8, {1, 2, 9, 3}, node(1), node(3)},
      {"InsertBeforeItem middle", ListNode_InsertBeforeItem, 2, 8, {1, 9, 2, 3}, node(1), node(3)},
  };
  for (const Case& k : cases) {
    build({1, 2, 3});
    dirty(9);
    EXPECT_EQ(call_this(k.fn, node(k.at), node(9), kItem), static_cast<int>(k.pops)) << k.name;
    EXPECT_EQ(c.g_eax, node(9)) << k.name;
    EXPECT_EQ(ld32(kList + List::kHead), k.head) << k.name;
    EXPECT_EQ(ld32(kList + List::kTail), k.tail) << k.name;
    // Walk the chain from its real first node.
    uint32_t first = node(k.expected.front());
    V got;
    // The walk starts at the expected first node, since the record still names node 1 when node 9
    // is in front of it. Eight steps bound it in case the links form a ring.
    for (uint32_t n = first; n != 0 && got.size() < 8; n = ld32(n + ListNode::kNext)) {
      uint32_t p = ld32(n + ListNode::kPrevious);
      EXPECT_EQ(p, got.empty() ? 0u : node(got.back())) << k.name;
      got.push_back(static_cast<int>((n - kNodes) / 0x20));
    }
    EXPECT_EQ(got, k.expected) << k.name;
    uint32_t owner = ld32(node(9) + ListNode::kOwner);
    // Popping 8 bytes marks the Item routines, which store kItem as the owner; the others leave
    // the junk word.
    bool item = k.pops == 8;
    EXPECT_EQ(owner, item ? kItem : 0xBAD8u) << k.name;
  }
}

TEST_F(ListsTest, NodeItemInsertsWithItemZeroOwnTheirNode) {
  for (GuestFn fn : {ListNode_InsertAfterItem, ListNode_InsertBeforeItem}) {
    build({1});
    dirty(9);
    call_this(fn, node(1), node(9), 0u);
    EXPECT_EQ(ld32(node(9) + ListNode::kOwner), node(9));
  }
}

// --- removals ----------------------------------------------------------------------------------

TEST_F(ListsTest, UnlinkReturnsBothNeighboursAndLeavesTheListRecord) {
  build({1, 2, 3});
  EXPECT_EQ(call_this(ListNode_Unlink, node(2)), 0);
  EXPECT_EQ(c.g_eax, node(1));
  EXPECT_EQ(c.g_edx, node(3));
  expect_unlinked(2);
  EXPECT_EQ(order_of(), V({1, 3}));

  // The head unlinked: the record still names it.
  build({1, 2, 3});
  call_this(ListNode_Unlink, node(1));
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(c.g_edx, node(2));
  expect_unlinked(1);
  // The routine is given no list, so the head word goes stale here, whereas List_Remove corrects
  // both ends.
  EXPECT_EQ(ld32(kList + List::kHead), node(1));
  EXPECT_EQ(ld32(node(2) + ListNode::kPrevious), 0u);
}

TEST_F(ListsTest, RemovalsFixHeadAndTailAndKeepTheOwnerWord) {
  struct Case {
    const char* name;
    GuestFn fn;
    int arg;  // the node passed to List_Remove; -1 for the pops
    V before;
    V after;
    int removed;
  };
  const Case cases[] = {
      {"Remove head", List_Remove, 1, {1, 2, 3}, {2, 3}, 1},
      {"Remove middle", List_Remove, 2, {1, 2, 3}, {1, 3}, 2},
      {"Remove tail", List_Remove, 3, {1, 2, 3}, {1, 2}, 3},
      {"Remove only", List_Remove, 1, {1}, {}, 1},
      {"PopFront", List_PopFront, -1, {1, 2, 3}, {2, 3}, 1},
      {"PopFront only", List_PopFront, -1, {1}, {}, 1},
      {"PopBack", List_PopBack, -1, {1, 2, 3}, {1, 2}, 3},
      {"PopBack only", List_PopBack, -1, {1}, {}, 1},
  };
  for (const Case& k : cases) {
    build(k.before);
    for (int i : k.before) st32(node(i) + ListNode::kOwner, kItem + static_cast<uint32_t>(i));
    int pops = k.arg < 0 ? call_this(k.fn, kList) : call_this(k.fn, kList, node(k.arg));
    EXPECT_EQ(pops, k.arg < 0 ? 0 : 4) << k.name;
    EXPECT_EQ(c.g_eax, node(k.removed)) << k.name;
    // When the list had one node, head and tail both name it and both must become 0. The routines
    // read the new ends from the node's links before clearing those links.
    EXPECT_EQ(order_of(), k.after) << k.name;
    expect_unlinked(k.removed);
    EXPECT_EQ(ld32(node(k.removed) + ListNode::kOwner), kItem + static_cast<uint32_t>(k.removed))
        << k.name;
  }
}

TEST_F(ListsTest, PopsOfAnEmptyListReturnZeroAndWriteNothing) {
  for (GuestFn fn : {List_PopFront, List_PopBack}) {
    build({});
    // Junk in EAX shows that the 0 is written by the routine and not left over from an earlier
    // call.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_this(fn, kList), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kList + List::kHead), 0u);
    EXPECT_EQ(ld32(kList + List::kTail), 0u);
  }
}

TEST_F(ListsTest, RemoveOfAnUnlinkedNodeChangesNothing) {
  build({1, 2});
  // List_Remove does not test membership. With both links 0 and neither end naming node 7 it finds
  // no neighbour to change; a node linked into another chain would be unlinked from that one.
  put_words(node(7), {0, 0, kItem});
  EXPECT_EQ(call_this(List_Remove, kList, node(7)), 4);
  EXPECT_EQ(c.g_eax, node(7));
  EXPECT_EQ(order_of(), V({1, 2}));
  expect_unlinked(7);
  EXPECT_EQ(ld32(node(7) + ListNode::kOwner), kItem);
}

TEST_F(ListsTest, DetachUsesTheOwnerWordAndClearsIt) {
  build({1, 2, 3});
  call_this(List_PushFrontOwned, kList, node(4));  // 4, 1, 2, 3; owner of 4 = kList
  EXPECT_EQ(call_this(ListNode_Detach, node(4)), 0);
  EXPECT_EQ(order_of(), V({1, 2, 3}));
  expect_unlinked(4);
  EXPECT_EQ(ld32(node(4) + ListNode::kOwner), 0u);

  // A second detach changes nothing and answers 0.
  build({1, 2, 3});
  // The owner word is 0 after the first detach, so the routine skips the links and the record. The
  // rebuild above does not write node 4.
  call_this(ListNode_Detach, node(4));
  EXPECT_EQ(order_of(), V({1, 2, 3}));

  // A tail owned by the list.
  st32(node(3) + ListNode::kOwner, kList);
  // The new tail is read from node 3's prev before the unlink clears it, so the tail becomes node
  // 2 and the head stays at node 1.
  call_this(ListNode_Detach, node(3));
  EXPECT_EQ(order_of(), V({1, 2}));
  EXPECT_EQ(ld32(node(3) + ListNode::kOwner), 0u);

  // The only node.
  build({5});
  st32(node(5) + ListNode::kOwner, kList);
  call_this(ListNode_Detach, node(5));
  EXPECT_EQ(order_of(), V{});
}

// --- List_InsertBefore -------------------------------------------------------------------------

TEST_F(ListsTest, InsertBeforeLinksAndNeverMovesTheTail) {
  build({1, 2, 3});
  dirty(9);
  EXPECT_EQ(call_this(List_InsertBefore, kList, node(1), node(9)), 8);
  EXPECT_EQ(order_of(), V({9, 1, 2, 3}));

  build({1, 2, 3});
  // Node 9 still carries links from the first insert. Both are overwritten, so it need not be
  // cleared before it is used again.
  call_this(List_InsertBefore, kList, node(3), node(9));
  EXPECT_EQ(order_of(), V({1, 2, 9, 3}));
  EXPECT_EQ(ld32(node(9) + ListNode::kOwner), 0xBAD8u);
}

TEST_F(ListsTest, InsertBeforeOnAnEmptyListIgnoresBefore) {
  build({});
  dirty(9);
  // "before" points at a word the routine must not read or write: far outside guest RAM.
  EXPECT_EQ(call_this(List_InsertBefore, kList, 0xFFFFFFF0u, node(9)), 8);
  EXPECT_EQ(order_of(), V{9});
  expect_unlinked(9);
}

// --- walks -------------------------------------------------------------------------------------

TEST_F(ListsTest, CountAndContainsWalkFromTheHead) {
  build({});
  EXPECT_EQ(call_this(List_Count, kList), 0);
  EXPECT_EQ(c.g_eax, 0u);
  build({4, 2, 7});
  call_this(List_Count, kList);
  EXPECT_EQ(c.g_eax, 3u);

  // Node 6 is properly linked, but on the other list, so looking at its links alone would not show
  // that it is missing from kList.
  build({6}, kOtherList);
  struct Case {
    uint32_t wanted;
    uint8_t al;
  };
  // Node 4 is the head and node 7 the tail, so a walk that missed either end would fail. A wanted
  // address of 0 must not match the 0 that ends the chain.
  const Case cases[] = {
      {node(4), 1}, {node(7), 1},
      {node(6), 0},  // on another list
      {0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(List_Contains, kList, k.wanted), 4);
    EXPECT_EQ(c.al(), k.al) << std::hex << k.wanted;
  }
  build({});
  call_this(List_Contains, kList, node(1));
  EXPECT_EQ(c.al(), 0);
}

TEST_F(ListsTest, ForEachCallsEachNodeWithContextAtTheFixedReturnAddress) {
  build({1, 2, 3});
  auto& cb = fake(kCallback, "callback").returns(0x77000001);
  c.g_ebx = 0xB0;
  c.g_esi = 0x51;
  c.g_edi = 0xD1;
  EXPECT_EQ(call_this(List_ForEach, node(1), kCallback, kContext), 8);
  ASSERT_EQ(cb.count(), 3u);
  for (int i = 0; i < 3; ++i) {
    const FakeCall& k = cb.call(static_cast<size_t>(i));
    // 0x17 is the value of List::kForEachCallReturn, written out so that a change to the constant
    // fails here.
    EXPECT_EQ(k.ret, guest_addr::List_ForEach + 0x17);
    EXPECT_EQ(k.args[0], node(i + 1));
    EXPECT_EQ(k.args[1], kContext);
    // callback in EBX, context in EDI, the successor in ESI.
    EXPECT_EQ(k.ebx, kCallback);
    EXPECT_EQ(k.edi, kContext);
    EXPECT_EQ(k.esi, i == 2 ? 0u : node(i + 2));
    // Three saved registers below the arguments: the same ESP at every call.
    EXPECT_EQ(k.esp, cb.call(0).esp);
  }
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(c.g_ebx, 0xB0u);
  EXPECT_EQ(c.g_esi, 0x51u);
  EXPECT_EQ(c.g_edi, 0xD1u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(ListsTest, ForEachStopsAtTheFirstZeroAl) {
  build({1, 2, 3});
  int n = 0;
  // Both answers have nonzero upper bits, so the walk stops at the second call only if it tests AL
  // and not the whole of EAX.
  auto& cb = fake(kCallback, "callback").does([&n](GuestContext& g, const FakeCall&) {
    g.g_eax = ++n == 2 ? 0xABCDEF00u : 0xABCDEF01u;  // the second call answers AL = 0
  });
  call_this(List_ForEach, node(1), kCallback, kContext);
  EXPECT_EQ(cb.count(), 2u);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(ListsTest, ForEachOfNoNodeMakesNoCallAndAnswersTrue) {
  // The fake would answer 0, so AL = 1 at the end has to come from the walk itself.
  auto& cb = fake(kCallback, "callback").returns(0);
  EXPECT_EQ(call_this(List_ForEach, 0u, kCallback, kContext), 8);
  EXPECT_EQ(cb.count(), 0u);
  EXPECT_EQ(c.al(), 1);
}

// The successor is read before the call, so the callback may unlink (and reuse) its node.
TEST_F(ListsTest, ForEachSurvivesACallbackThatUnlinksItsNode) {
  build({1, 2, 3});
  std::vector<uint32_t> seen;
  fake(kCallback, "callback").does([&seen](GuestContext& g, const FakeCall& k) {
    seen.push_back(k.args[0]);
    uint32_t n = k.args[0];
    // Unlink it from kList and scribble its links.
    uint32_t p = ld32(n + ListNode::kPrevious);
    uint32_t x = ld32(n + ListNode::kNext);
    if (p != 0) st32(p + ListNode::kNext, x); else st32(kList + List::kHead, x);
    if (x != 0) st32(x + ListNode::kPrevious, p); else st32(kList + List::kTail, p);
    // If the walk read next after the call, it would follow this junk as a node address.
    st32(n + ListNode::kNext, 0xDEAD0000u);
    g.g_eax = 1;
  });
  call_this(List_ForEach, node(1), kCallback, kContext);
  EXPECT_EQ(seen, (std::vector<uint32_t>{node(1), node(2), node(3)}));
  EXPECT_EQ(order_of(), V{});
}

// A pointer that no translated function answers comes back with EAX = 0: the walk ends there.
TEST_F(ListsTest, ForEachEndsAtAnUndispatchableCallback) {
  build({1, 2});
  // All bits are set beforehand, so AL = 0 afterwards shows that the failed dispatch cleared EAX;
  // a stale value would have let the walk go on.
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_this(List_ForEach, node(1), 0u, kContext), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

}  // namespace lists_test
