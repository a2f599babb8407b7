/*
 * Runs the guest functions of the renderer base class on a hand-laid guest memory image and checks
 * what they leave behind. A test links items into the list of a renderer at a fixed address,
 * replaces the routines that renderer calls with fakes that record their calls, runs a function
 * and compares registers, memory and call order. The list fakes really move nodes, so a result can
 * be read back as an order of items, while many others just answer a set value. Derived fixtures
 * add a record pool, a projection matrix or a settings table in SetUp. The call helpers return the
 * number of argument bytes the function popped, which is what the expected 0, 4, 8 and 16 mean.
 */
#include "title/engine/core/renderer_base.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace renderer_base_test {

// Tests that link nothing rely on the words here reading 0 at the start: an empty list, no cached
// items and no pool.
constexpr uint32_t kR = 0x500000;  // a renderer
constexpr uint32_t kList = kR + RendererBase::kList;
// The spacing has to stay above the highest item offset used, the debug data word at 0xDC, or
// neighbouring items would overwrite each other.
constexpr uint32_t kItems = 0x510000;  // render items, 0x200 bytes apart
constexpr uint32_t kItemVtable = 0x5F0000;

// Virtual slots of the test items.
constexpr uint32_t kSlot0Addr = 0x5E0000;
// The slot addresses hold no code. A fake is registered at each one a test expects to be called,
// and the item vtable points to them.
constexpr uint32_t kSlot10Addr = 0x5E0010;
constexpr uint32_t kSlot14Addr = 0x5E0020;

// The list operations, as the list code does them, for the fakes.
void unlink(uint32_t n) {
  // Both neighbours are read before anything is written, because the node's own links are cleared
  // on the way. The head and tail of the list are not touched here: a caller has to move them
  // first, while the node still knows its neighbours.
  uint32_t p = ld32(n + ListNode::kPrevious);
  uint32_t x = ld32(n + ListNode::kNext);
  if (p != 0) {
    st32(p + ListNode::kNext, x);
    st32(n + ListNode::kPrevious, 0);
  }
  // A side without a neighbour already holds 0, so clearing inside the two branches is enough to
  // leave the node with null links on both sides.
  if (x != 0) {
    st32(x + ListNode::kPrevious, p);
    st32(n + ListNode::kNext, 0);
  }
}

// Shared fixture: builds items, links them into the renderer at kR, reads the order back, and
// supplies working fakes for the list routines. Tests pass item addresses around, while the list
// itself stores node addresses, 4 bytes further on.
class RendererBaseTest : public GuestTest {
 protected:
  // item(2) is 0x510000 + 0x400 = 0x510400, and its node is 0x510404.
  static uint32_t item(int i) { return kItems + 0x200 * static_cast<uint32_t>(i); }
  static uint32_t node(uint32_t it) { return it + RenderItem::kNode; }

  // An item with the test vtable and the given flags.
  void make_item(uint32_t it, uint32_t flags) {
    put_object(it, kItemVtable);
    st32(it + RenderItem::kFlags, flags);
    // Items are reused from case to case, so links left by an earlier case must go. An item that a
    // test then leaves out of the list has null links, which lets the List_Remove fake run on it
    // without changing anything.
    st32(node(it) + ListNode::kPrevious, 0);
    st32(node(it) + ListNode::kNext, 0);
  }
  // Links the items head to tail.
  static void link(const std::vector<uint32_t>& items) {
    // Head and tail hold node addresses, not item addresses. An empty vector gives the empty list,
    // with 0 in both words.
    st32(kR + RendererBase::kListHead, items.empty() ? 0 : node(items.front()));
    st32(kR + RendererBase::kListTail, items.empty() ? 0 : node(items.back()));
    for (size_t i = 0; i < items.size(); ++i) {
      // The first node gets a null previous link and the last a null next link; the walks in both
      // directions end on these.
      st32(node(items[i]) + ListNode::kPrevious, i == 0 ? 0 : node(items[i - 1]));
      st32(node(items[i]) + ListNode::kNext, i + 1 == items.size() ? 0 : node(items[i + 1]));
    }
  }
  // The items head to tail; checks the back links and the tail on the way.
  static std::vector<uint32_t> order() {
    std::vector<uint32_t> out;
    // prev trails the walk by one node, so each back link is compared with the node that was
    // really visited before it.
    uint32_t prev = 0;
    for (uint32_t n = ld32(kR + RendererBase::kListHead); n != 0; n = ld32(n + ListNode::kNext)) {
      EXPECT_EQ(ld32(n + ListNode::kPrevious), prev);
      out.push_back(n - RenderItem::kNode);
      prev = n;
      // Stops a list that was linked into a ring, so that a broken relink fails a check instead of
      // hanging the test.
      if (out.size() > 64) break;
    }
    // After the walk prev is the last node reached, or 0 for an empty list, and the tail word must
    // agree. This catches an insertion at the end that forgot to move the tail.
    EXPECT_EQ(ld32(kR + RendererBase::kListTail), prev);
    return out;
  }

  void fake_lists() {
    // ECX is the list, with the head at +0 and the tail at +4, and the argument is the node. The
    // ends are moved before unlink, which clears the links they are taken from. Removing the sole
    // node sets both ends to 0.
    fake(guest_addr::List_Remove, "List_Remove").pops(4).does([](GuestContext&, const FakeCall& k) {
      uint32_t l = k.ecx, n = k.args[0];
      if (ld32(l) == n) st32(l, ld32(n + ListNode::kNext));
      if (ld32(l + 4) == n) st32(l + 4, ld32(n + ListNode::kPrevious));
      unlink(n);
    });
    // The old tail is read first and linked forward to the new node. In an empty list there is no
    // old tail, and the node becomes the head as well.
    fake(guest_addr::List_Append, "List_Append").pops(4).does([](GuestContext&, const FakeCall& k) {
      uint32_t l = k.ecx, n = k.args[0], t = ld32(l + 4);
      st32(n + ListNode::kNext, 0);
      st32(n + ListNode::kPrevious, t);
      if (t != 0) st32(t + ListNode::kNext, n);
      st32(l + 4, n);
      if (ld32(l) == 0) st32(l, n);
    });
    // The mirror image of the append: the old head gets its back link, and an empty list takes the
    // node as its tail too.
    fake(guest_addr::List_PushFront, "List_PushFront")
        .pops(4)
        .does([](GuestContext&, const FakeCall& k) {
          uint32_t l = k.ecx, n = k.args[0], h = ld32(l);
          st32(n + ListNode::kPrevious, 0);
          st32(n + ListNode::kNext, h);
          if (h != 0) st32(h + ListNode::kPrevious, n);
          st32(l, n);
          if (ld32(l + 4) == 0) st32(l + 4, n);
        });
    // ECX is a node here, not the list, so the tail word cannot be updated. That is why
    // RendererBase_RelinkItem has to use List_Append when the place it found is the tail; with
    // this call instead, the tail check in order() would fail.
    fake(guest_addr::ListNode_InsertAfter, "ListNode_InsertAfter")
        .pops(4)
        .does([](GuestContext&, const FakeCall& k) {
          uint32_t x = k.ecx, n = k.args[0], old = ld32(x + ListNode::kNext);
          st32(n + ListNode::kPrevious, x);
          st32(n + ListNode::kNext, old);
          if (old != 0) st32(old + ListNode::kPrevious, n);
          st32(x + ListNode::kNext, n);
        });
    // Takes no argument, so nothing is popped. The node is answered in EAX, 0 for an empty list,
    // although the destructor reads the tail itself before the call and does not use the answer.
    fake(guest_addr::List_PopBack, "List_PopBack").does([](GuestContext& g, const FakeCall& k) {
      uint32_t l = k.ecx, t = ld32(l + 4);
      g.g_eax = t;
      if (t == 0) return;
      if (ld32(l) == t) st32(l, ld32(t + ListNode::kNext));
      st32(l + 4, ld32(t + ListNode::kPrevious));
      unlink(t);
    });
  }
  // List_ForEach from the first node in ECX, calling the callback by address for each node.
  void fake_for_each() {
    // ECX is the first node, not the list, followed by the callback and its context. The callback
    // is reached through its guest address, so RendererBase_FrameItemCallback itself runs inside
    // the walk unless a test fakes it.
    for_each_ = &fake(guest_addr::List_ForEach, "List_ForEach")
                     .pops(8)
                     .does([](GuestContext& g, const FakeCall& k) {
                       for (uint32_t n = k.ecx; n != 0;) {
                         // Read before the callback, which may unlink its node and so clear this
                         // link.
                         uint32_t next = ld32(n + ListNode::kNext);
                         g.icall_cdecl(guest_addr::List_ForEach + 23, k.args[0], n, k.args[1]);
                         // A callback answer of 0 in AL ends the walk and stays in AL as the
                         // result; a walk that reaches the end answers 1.
                         if (g.al() == 0) return;
                         n = next;
                       }
                       g.set_al(1);
                     });
  }

  FakeGuestFunction* for_each_ = nullptr;
};

// --- relinking ----------------------------------------------------------------------------------

struct RelinkCase {
  // One relink: the list before, the item handed to the function, and the list expected after. The
  // item need not be in the list before, which covers the insertion of a loose item.
  const char* name;
  std::vector<std::string> before;
  std::string item;
  std::vector<std::string> after;
};

// Covers the ways through the placement. For M1 in M1 P1 M2 L1, the removal leaves P1 M2 L1, the
// walk back passes L1 and stops at M2, and M1 goes behind it. In M2 P1 M1 the walk for M2 stops at
// once on the tail, so it is appended. A walk that runs off the head, as for P1 in front of M1 L1,
// pushes to the front.
TEST_F(RendererBaseTest, RelinkPutsAnItemBackIntoItsClass) {
  // L2 carries both class bits and must still count as a last item, because that bit is tested
  // first. P2 and M2 carry bits that play no part in the order.
  const std::map<std::string, uint32_t> flags = {
      {"P1", 0},
      {"P2", 0x20},  // other bits do not matter
      {"M1", RenderItem::kMiddle},
      {"M2", RenderItem::kMiddle | 0x4000},
      {"L1", RenderItem::kLast},
      {"L2", RenderItem::kLast | RenderItem::kMiddle},
  };
  // The last case leaves a plain item behind a last item: an item that is already the tail returns
  // early, before its class is looked at.
  const RelinkCase cases[] = {
      {"plain into middle and last items", {"M1", "L1"}, "P1", {"P1", "M1", "L1"}},
      {"middle into last items", {"L1", "L2"}, "M1", {"M1", "L1", "L2"}},
      {"plain behind the last plain", {"P2", "P1", "M1", "L1"}, "P2", {"P1", "P2", "M1", "L1"}},
      {"middle behind a plain", {"P1", "L1"}, "M1", {"P1", "M1", "L1"}},
      {"middle behind a middle", {"M1", "P1", "M2", "L1"}, "M1", {"P1", "M2", "M1", "L1"}},
      {"middle to the tail", {"M2", "P1", "M1"}, "M2", {"P1", "M1", "M2"}},
      {"last to the tail", {"L1", "P1", "M1"}, "L1", {"P1", "M1", "L1"}},
      {"last with middle bit to the tail", {"L2", "L1"}, "L2", {"L1", "L2"}},
      {"plain among middles only", {"M1", "M2"}, "P1", {"P1", "M1", "M2"}},
      {"into an empty list", {}, "P1", {"P1"}},
      {"plain at the tail stays", {"L1", "P1"}, "P1", {"L1", "P1"}},
  };
  fake_lists();
  std::map<std::string, uint32_t> items;
  int i = 0;
  // The map iterates in name order, so L1 is item 0 and P2 is item 5. The cases use names alone
  // and do not depend on these numbers.
  for (const auto& [name, f] : flags) items[name] = item(i++);
  std::map<uint32_t, std::string> names;
  for (const auto& [name, it] : items) names[it] = name;
  for (const RelinkCase& k : cases) {
    std::vector<uint32_t> linked;
    // All six items are rebuilt for each case, including those not linked, so that no link or
    // order carries over from the case before.
    for (const auto& [name, it] : items) make_item(it, flags.at(name));
    for (const std::string& name : k.before) linked.push_back(items.at(name));
    link(linked);
    EXPECT_EQ(call_this(RendererBase_RelinkItem, kR, items.at(k.item)), 4) << k.name;
    std::vector<std::string> got;
    for (uint32_t it : order()) got.push_back(names.at(it));
    EXPECT_EQ(got, k.after) << k.name;
  }
}

// Either the flag kKeepsPlace or a word other than 0 at +12 must hold an item in place. The two
// last-class items would otherwise move behind the middle item.
TEST_F(RendererBaseTest, RelinkLeavesPinnedItemsAlone) {
  fake_lists();
  struct Case {
    const char* name;
    uint32_t flags;
    uint32_t pinned;
  };
  const Case cases[] = {
      {"keeps its place", RenderItem::kLast | RenderItem::kKeepsPlace, 0},
      {"plain keeps its place", RenderItem::kKeepsPlace, 0},
      {"word +12 set", RenderItem::kLast, 1},
  };
  for (const Case& k : cases) {
    make_item(item(0), 0);
    make_item(item(1), k.flags);
    make_item(item(2), RenderItem::kMiddle);
    st32(item(1) + RenderItem::kPinned, k.pinned);
    link({item(0), item(1), item(2)});
    call_this(RendererBase_RelinkItem, kR, item(1));
    EXPECT_EQ(order(), (std::vector<uint32_t>{item(0), item(1), item(2)})) << k.name;
  }
  // The order alone cannot prove the second case: a plain item between a plain and a middle one
  // would be removed and put back in the same spot. The empty log shows that the list was not
  // touched.
  EXPECT_TRUE(call_log().empty()) << "no list operation at all";
}

// --- removing and searching ---------------------------------------------------------------------

TEST_F(RendererBaseTest, RemoveUnlinksAndForgetsTheCachedItem) {
  // This fake leaves the links alone, since what matters here is the node it receives and the two
  // cached item words.
  auto& remove = fake(guest_addr::List_Remove, "List_Remove").pops(4);
  st32(kR + RendererBase::kCachedItemA, item(1));
  st32(kR + RendererBase::kCachedItemB, item(2));
  EXPECT_EQ(call_this(RendererBase_RemoveItem, kR, item(1)), 4);
  ASSERT_EQ(remove.count(), 1u);
  EXPECT_EQ(remove.call(0).ecx, kList);
  EXPECT_EQ(remove.call(0).args[0], node(item(1)));
  EXPECT_EQ(ld32(kR + RendererBase::kCachedItemA), 0u);
  EXPECT_EQ(ld32(kR + RendererBase::kCachedItemB), item(2));

  // Cache B still holds item 2 from above, so now both words name the removed item and both have
  // to be cleared, not just the first match.
  st32(kR + RendererBase::kCachedItemA, item(2));
  call_this(RendererBase_RemoveItem, kR, item(2));
  EXPECT_EQ(ld32(kR + RendererBase::kCachedItemA), 0u);
  EXPECT_EQ(ld32(kR + RendererBase::kCachedItemB), 0u);

  // A null item is passed on as a null node.
  call_this(RendererBase_RemoveItem, kR, 0u);
  // The null item must not become address 4, which is what adding the node offset to 0 would give.
  EXPECT_EQ(remove.call(2).args[0], 0u);
}

// The walk compares nodes first and asks for a relation second, so the number of questions asked
// shows where it stopped.
TEST_F(RendererBaseTest, IsItemReachedWalksFromTheHead) {
  std::map<std::pair<uint32_t, uint32_t>, bool> related;
  auto& is_related = fake(guest_addr::Window_IsAncestorOf, "RenderItem_IsRelated")
                         .pops(4)
                         .does([&related](GuestContext& g, const FakeCall& k) {
                           // A pair that is not in the map reads as false, so just the relation
                           // set by the case answers true.
                           g.set_al(related[{k.ecx, k.args[0]}] ? 1 : 0);
                         });
  for (int i = 0; i < 4; ++i) make_item(item(i), 0);
  link({item(0), item(1), item(2)});
  struct Case {
    const char* name;
    uint32_t target;
    std::pair<uint32_t, uint32_t> relation;  // (visited, target) answering true
    bool reached;
    size_t asked;  // calls of RenderItem_IsRelated
  };
  // The relation {0, 0} matches no visited item and so means none. Looking for item 1 asks about
  // item 0 and then meets the node itself, which makes one question; the head is met with none.
  // Item 3 is not linked, so it is reached through its relation to item 1, after two questions, or
  // not at all after three.
  const Case cases[] = {
      {"its own node", item(1), {0, 0}, true, 1},
      {"the head", item(0), {0, 0}, true, 0},
      {"a related item", item(3), {item(1), item(3)}, true, 2},
      {"not in the list", item(3), {0, 0}, false, 3},
  };
  for (const Case& k : cases) {
    related.clear();
    related[k.relation] = true;
    size_t before = is_related.count();
    // Sets the upper bytes of EAX, as the answer is defined in AL alone.
    c.g_eax = 0xABCDEF00;
    EXPECT_EQ(call_this(RendererBase_IsItemReached, kR, k.target), 4) << k.name;
    EXPECT_EQ(c.al(), k.reached ? 1 : 0) << k.name;
    EXPECT_EQ(is_related.count() - before, k.asked) << k.name;
    for (size_t i = before; i < is_related.count(); ++i) {
      // The calls of this case start at index before, so the difference gives the position from
      // the head; an item left out or visited out of turn would show here.
      EXPECT_EQ(is_related.call(i).ecx, item(static_cast<int>(i - before))) << k.name;
      EXPECT_EQ(is_related.call(i).args[0], k.target) << k.name;
    }
  }
  link({});
  call_this(RendererBase_IsItemReached, kR, item(0));
  EXPECT_EQ(c.al(), 0);
}

struct FindCase {
  // Item numbers stand for addresses here. Since 0 is a valid number, -1 means no item in after,
  // related and want, and is turned into address 0 for the call.
  const char* name;
  std::vector<int> claims;  // items whose hit test claims the point
  std::vector<int> hidden;
  int after;    // -1: from the top
  int related;  // an item related to after, or -1
  int want;     // -1: none
};

// The search runs from item 3 down to item 0. With a start given, items are passed over until the
// start, or an item related to it, has been met, and testing begins with the next one.
TEST_F(RendererBaseTest, FindItemAtSearchesFromTheTopBelowTheStart) {
  std::vector<uint32_t> claimed;
  uint32_t related_item = 0;
  uint32_t after_item = 0;
  auto& hit = fake(guest_addr::Window_HitTest, "RenderItem_HitTest")
                  .pops(4)
                  .does([&claimed](GuestContext& g, const FakeCall& k) {
                    // Answers the address of the item itself when it is on the claim list, so the
                    // result in EAX tells which item was hit.
                    g.g_eax = 0;
                    for (uint32_t it : claimed) {
                      if (it == k.ecx) g.g_eax = it;
                    }
                  });
  auto& is_related = fake(guest_addr::Window_IsAncestorOf, "RenderItem_IsRelated")
                         .pops(4)
                         .does([&related_item, &after_item](GuestContext& g, const FakeCall& k) {
                           // Just one pair is related. When a case sets no relation, related_item
                           // is 0 and matches no visited item.
                           g.set_al(k.ecx == related_item && k.args[0] == after_item ? 1 : 0);
                         });
  // Items 0 to 3 head to tail (3 is the topmost); item 4 is not in the list.
  const FindCase cases[] = {
      {"topmost claimer", {1, 3}, {}, -1, -1, 3},
      {"hidden items are skipped", {1, 3}, {3}, -1, -1, 1},
      {"below the start", {1, 3}, {}, 3, -1, 1},
      {"the start itself is not tested", {2}, {}, 2, -1, -1},
      {"claimers above the start are not returned", {3}, {}, 1, -1, -1},
      {"a related item passes the start", {0, 3}, {}, 4, 2, 0},
      {"a hidden start is never passed", {0}, {2}, 2, -1, -1},
      {"nobody claims", {}, {}, -1, -1, -1},
  };
  uint32_t point = 0x540000;
  put_words(point, {100, 200});
  st32(guest_data::ScreenOffsetX, 5);
  st32(guest_data::ScreenOffsetY, static_cast<uint32_t>(-3));
  for (const FindCase& k : cases) {
    for (int i = 0; i < 5; ++i) make_item(item(i), 0);
    // Replaces the flags word made just above, so a hidden item here has no class bit; the list
    // order is fixed by link alone.
    for (int i : k.hidden) st32(item(i) + RenderItem::kFlags, RenderItem::kHidden);
    link({item(0), item(1), item(2), item(3)});
    claimed.clear();
    for (int i : k.claims) claimed.push_back(item(i));
    after_item = k.after < 0 ? 0 : item(k.after);
    related_item = k.related < 0 ? 0 : item(k.related);
    // The fake counts over all cases, so the count before the call marks where the hit tests of
    // this case begin.
    size_t hits = hit.count();
    EXPECT_EQ(call_this(RendererBase_FindItemAt, kR, point, after_item), 8) << k.name;
    EXPECT_EQ(c.g_eax, k.want < 0 ? 0u : item(k.want)) << k.name;
    for (size_t i = hits; i < hit.count(); ++i) {
      uint32_t it = hit.call(i).ecx;
      EXPECT_EQ(ld32(it + RenderItem::kFlags) & RenderItem::kHidden, 0u) << k.name;
      // The item the caller starts from is not offered the point again. From the top, after_item
      // is 0 and the check holds for any item.
      EXPECT_NE(it, after_item) << k.name;
    }
  }
  for (size_t i = 0; i < is_related.count(); ++i) {
    EXPECT_EQ(ld32(is_related.call(i).ecx + RenderItem::kFlags) & RenderItem::kHidden, 0u);
  }
}

TEST_F(RendererBaseTest, FindItemAtTestsThePointMovedByTheScreenOffset) {
  std::vector<std::pair<int32_t, int32_t>> seen;
  fake(guest_addr::Window_HitTest, "RenderItem_HitTest")
      .pops(4)
      .does([&seen](GuestContext& g, const FakeCall& k) {
        // The point has to be read inside the fake: it is a local on the guest stack, gone once
        // the search returns.
        seen.push_back({lds32(k.args[0]), lds32(k.args[0] + 4)});
        g.g_eax = 0x12345;  // what the item answers (a child of it, say) is the result
      });
  make_item(item(0), 0);
  link({item(0)});
  put_words(0x540000, {100, 200});
  st32(guest_data::ScreenOffsetX, 5);
  // The offset is signed and added as a 32-bit word that wraps: 200 + 0xFFFFFFFD gives 197, as 200
  // - 3 does.
  st32(guest_data::ScreenOffsetY, static_cast<uint32_t>(-3));
  uint32_t esp = c.g_esp;
  call_this(RendererBase_FindItemAt, kR, 0x540000u, 0u);
  // The moved point is taken from the guest stack for the length of the search, so the stack
  // pointer has to be back at its old value.
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_eax, 0x12345u);
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{105, 197}}));
  EXPECT_EQ(ld32(0x540000), 100u) << "the caller's point is not changed";
}

// --- per-frame passes ---------------------------------------------------------------------------

TEST_F(RendererBaseTest, FrameItemsRunsBothPassesOverAListThatIsNotEmpty) {
  // Answers without walking, so the test sees just the two calls and their arguments; the walk
  // itself is tested further down.
  auto& for_each = fake(guest_addr::List_ForEach, "List_ForEach").pops(8).returns(1);
  EXPECT_EQ(call_this(RendererBase_FrameItems, kR), 0);
  EXPECT_EQ(for_each.count(), 0u) << "empty list";

  make_item(item(0), 0);
  make_item(item(1), 0);
  link({item(0), item(1)});
  call_this(RendererBase_FrameItems, kR);
  ASSERT_EQ(for_each.count(), 2u);
  // A walk takes the address of a node, the item plus 4, and neither the list nor the item.
  EXPECT_EQ(for_each.call(0).ecx, node(item(0))) << "the walk starts at the head node";
  EXPECT_EQ(for_each.call(0).args[0], guest_addr::RenderItem_FrameCallback);
  EXPECT_EQ(for_each.call(0).args[1], 0u);
  EXPECT_EQ(for_each.call(1).ecx, node(item(0)));
  EXPECT_EQ(for_each.call(1).args[0], guest_addr::RendererBase_FrameItemCallback);
  EXPECT_EQ(for_each.call(1).args[1], 0u);
}

TEST_F(RendererBaseTest, FrameItemsSkipsTheSecondPassWhenTheFirstEmptiedTheList) {
  auto& for_each = fake(guest_addr::List_ForEach, "List_ForEach")
                       .pops(8)
                       .does([](GuestContext& g, const FakeCall&) {
                         // Stands for a first pass whose callbacks removed all items. The head
                         // must be read again for the second pass; a head kept from before would
                         // start it on a node no longer in the list.
                         st32(kR + RendererBase::kListHead, 0);
                         st32(kR + RendererBase::kListTail, 0);
                         g.set_al(1);
                       });
  make_item(item(0), 0);
  link({item(0)});
  call_this(RendererBase_FrameItems, kR);
  EXPECT_EQ(for_each.count(), 1u);
}

TEST_F(RendererBaseTest, FrameItemCallbackRunsSlots10And14) {
  // Entries 10 and 14 are filled because the callback calls through those two positions; the empty
  // entries between them keep the numbering right.
  put_vtable(kItemVtable,
             {kSlot0Addr, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSlot10Addr, 0, 0, 0, kSlot14Addr});
  auto& slot10 = fake(kSlot10Addr, "slot 10").returns(0);
  uint32_t answer = 0;
  auto& slot14 = fake(kSlot14Addr, "slot 14").does([&answer](GuestContext& g, const FakeCall&) {
    g.g_eax = answer;
  });
  make_item(item(0), 0);
  // 0x100 has AL = 0 and 0x101 has AL = 1, so a callback that judged or normalised the whole
  // register would give itself away.
  for (uint32_t a : {0x100u, 0x101u}) {  // only AL counts
    answer = a;
    // The callback leaves its two arguments on the stack, as List_ForEach calls it with the caller
    // popping.
    EXPECT_EQ(call_std(RendererBase_FrameItemCallback, node(item(0)), 0u), 0) << "caller pops";
    EXPECT_EQ(c.al(), a & 0xFF);
  }
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot 10", "slot 14", "slot 10", "slot 14"}));
  EXPECT_EQ(slot10.call(0).ecx, item(0));
  EXPECT_EQ(slot14.call(0).ecx, item(0));

  // The last-class bit is set too, to show that the hidden bit counts whatever else is in the
  // word. EAX starts at 0, so the 1 has to come from the callback: a hidden item must not end the
  // walk for the items behind it.
  st32(item(0) + RenderItem::kFlags, RenderItem::kHidden | RenderItem::kLast);
  c.g_eax = 0;
  call_std(RendererBase_FrameItemCallback, node(item(0)), 0u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(slot10.count(), 2u) << "hidden items are passed over";
}

TEST_F(RendererBaseTest, FrameItemsWalksEveryItemThroughTheCallback) {
  // The real callback runs inside the faked walk here, which joins the two functions tested apart
  // above.
  fake_for_each();
  put_vtable(kItemVtable,
             {kSlot0Addr, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSlot10Addr, 0, 0, 0, kSlot14Addr});
  // The first pass must answer true and finish; the counts below then belong to the second pass.
  fake(guest_addr::RenderItem_FrameCallback, "RenderItem_FrameCallback").returns(1);
  auto& slot10 = fake(kSlot10Addr, "slot 10");
  fake(kSlot14Addr, "slot 14").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx == item(2) ? 0 : 1;  // item 2 stops the walk
  });
  for (int i = 0; i < 4; ++i) make_item(item(i), 0);
  st32(item(1) + RenderItem::kFlags, RenderItem::kHidden);
  link({item(0), item(1), item(2), item(3)});
  call_this(RendererBase_FrameItems, kR);
  // Item 0 runs, item 1 is hidden and passed over, item 2 runs slot 10 and then stops the walk
  // through slot 14, so item 3 is not reached.
  ASSERT_EQ(slot10.count(), 2u);
  EXPECT_EQ(slot10.call(0).ecx, item(0));
  EXPECT_EQ(slot10.call(1).ecx, item(2));
}

TEST_F(RendererBaseTest, ForEachItemPassesVisitEveryItem) {
  fake_for_each();
  // An answer of 0 would end a List_ForEach walk after the first item. These passes go on
  // regardless, which the three calls below prove.
  auto& pass_a = fake(guest_addr::TextConsole_Reset, "RenderItem_PassA").returns(0);
  auto& pass_b = fake(guest_addr::TextConsole_ResetAll, "RenderItem_PassB").returns(0);
  EXPECT_EQ(call_this(RendererBase_ForEachItemA, kR), 0);
  EXPECT_EQ(pass_a.count(), 0u) << "empty list";

  for (int i = 0; i < 3; ++i) make_item(item(i), i == 1 ? RenderItem::kHidden : 0);
  link({item(0), item(1), item(2)});
  EXPECT_EQ(call_this(RendererBase_ForEachItemA, kR), 0);
  EXPECT_EQ(call_this(RendererBase_ForEachItemB, kR), 0);
  EXPECT_EQ(for_each_->count(), 0u) << "the walk is the function's own";
  ASSERT_EQ(pass_a.count(), 3u) << "answers are ignored, hidden items included";
  ASSERT_EQ(pass_b.count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pass_a.call(i).ecx, item(static_cast<int>(i)));
    EXPECT_EQ(pass_b.call(i).ecx, item(static_cast<int>(i)));
    // The return address is the function's own guest address plus 1, its site(1). The two
    // functions share one walking helper, so each has to hand its own site to it.
    EXPECT_EQ(pass_a.call(i).ret, guest_addr::RendererBase_ForEachItemA + 1);
    EXPECT_EQ(pass_b.call(i).ret, guest_addr::RendererBase_ForEachItemB + 1);
  }
}

// As with List_ForEach, the successor is read before the pass runs: a pass that unlinks its own
// item does not end the walk.
TEST_F(RendererBaseTest, ForEachItemPassMayUnlinkItsItem) {
  for (int i = 0; i < 3; ++i) make_item(item(i), 0);
  link({item(0), item(1), item(2)});
  auto& pass_a = fake(guest_addr::TextConsole_Reset, "RenderItem_PassA")
                     .does([this](GuestContext&, const FakeCall& k) {
                       // The neighbours are kept in locals, then the item is taken out and its
                       // links are cleared. A walk that read the successor after this call would
                       // find 0 and stop at item 0.
                       uint32_t n = node(k.ecx);
                       uint32_t prev = ld32(n + ListNode::kPrevious);
                       uint32_t next = ld32(n + ListNode::kNext);
                       if (prev != 0) st32(prev + ListNode::kNext, next);
                       if (next != 0) st32(next + ListNode::kPrevious, prev);
                       if (ld32(kList) == n) st32(kList, next);
                       if (ld32(kList + 4) == n) st32(kList + 4, prev);
                       st32(n + ListNode::kPrevious, 0);
                       st32(n + ListNode::kNext, 0);
                     });
  EXPECT_EQ(call_this(RendererBase_ForEachItemA, kR), 0);
  ASSERT_EQ(pass_a.count(), 3u);
  EXPECT_EQ(pass_a.call(2).ecx, item(2));
  // The three items removed themselves from the front one by one, so the list ends empty.
  EXPECT_EQ(ld32(kList), 0u);
}

// --- safe area ----------------------------------------------------------------------------------

struct SafeCase {
  // The screen size is unsigned 16-bit, but the expected rectangle is signed, because margins
  // wider than the screen give a negative size.
  uint8_t mode;
  uint16_t width, height;
  int32_t left, top, w, h;
};

// Margins are the larger of the chosen sets, side by side. Mode 2 gives 640 - 50 - 50 = 540 by 480
// - 35 - 37 = 408, and mode 3 the same, since each large margin exceeds 16. Mode 8 is not 0, so no
// default applies, and with no known bit the full screen remains. On an 80 by 60 screen mode 2
// gives -20 by -12, stored without clamping.
TEST_F(RendererBaseTest, SafeAreaFollowsTheModeBits) {
  const SafeCase cases[] = {
      {0, 640, 480, 50, 35, 540, 408},  // as mode 2
      {1, 640, 480, 16, 16, 608, 448},  {2, 640, 480, 50, 35, 540, 408},
      {3, 640, 480, 50, 35, 540, 408},  {4, 640, 480, 16, 16, 608, 448},
      {5, 640, 480, 16, 16, 608, 448},  {6, 640, 480, 50, 35, 540, 408},
      {7, 640, 480, 50, 35, 540, 408},  {8, 640, 480, 0, 0, 640, 480},
      {0x80, 640, 480, 0, 0, 640, 480}, {1, 720, 576, 16, 16, 688, 544},
      {2, 80, 60, 50, 35, -20, -12},
  };
  for (const SafeCase& k : cases) {
    // Four values that match no expected result, so each field has to be written on each call.
    put_words(kR + RendererBase::kSafeLeft, {0x11, 0x22, 0x33, 0x44});
    st8(kR + RendererBase::kSafeMode, k.mode);
    st16(kR + RendererBase::kWidth, k.width);
    st16(kR + RendererBase::kHeight, k.height);
    EXPECT_EQ(call_this(RendererBase_UpdateSafeArea, kR), 0);
    EXPECT_EQ(lds32(kR + RendererBase::kSafeLeft), k.left) << int{k.mode};
    EXPECT_EQ(lds32(kR + RendererBase::kSafeTop), k.top) << int{k.mode};
    EXPECT_EQ(lds32(kR + RendererBase::kSafeWidth), k.w) << int{k.mode};
    EXPECT_EQ(lds32(kR + RendererBase::kSafeHeight), k.h) << int{k.mode};
    // Mode 0 is replaced by the default in a local copy alone; the stored byte goes on saying that
    // no mode was chosen.
    EXPECT_EQ(ld8(kR + RendererBase::kSafeMode), k.mode) << "the mode byte is not rewritten";
  }
}

// --- pooled records -----------------------------------------------------------------------------

class RendererRecordTest : public RendererBaseTest {
 protected:
  // A chunk takes 64 records of 80 bytes, 0x1400 in all, so the two chunks 0x2000 apart do not
  // overlap.
  static constexpr uint32_t kPool = 0x560000;
  static constexpr uint32_t kChunkTable = 0x561000;
  static constexpr uint32_t kChunk0 = 0x562000;
  static constexpr uint32_t kChunk1 = 0x564000;
  static constexpr uint32_t kObjectVtable = 0x566000;
  static constexpr uint32_t kAcquireSlot = 0x5E1000;
  static constexpr uint32_t kReleaseSlot = 0x5E1010;

  void SetUp() override {
    RendererBaseTest::SetUp();
    st32(kR + RendererBase::kPool, kPool);
    st32(kPool + RecordPool::kChunks, kChunkTable);
    // Two chunks cover the indices 0 to 127. The table word after them stays 0, and the test of a
    // null record relies on that.
    put_words(kChunkTable, {kChunk0, kChunk1});
    // The embedded object is asked to accept through slot 5 and told to let go through slot 6,
    // hence the five empty entries in front.
    put_vtable(kObjectVtable, {0, 0, 0, 0, 0, kAcquireSlot, kReleaseSlot});
    for (uint32_t i = 0; i < 64; ++i) {
      put_object(kChunk0 + RecordPool::kRecordSize * i + RecordPool::kRecordObject, kObjectVtable);
      put_object(kChunk1 + RecordPool::kRecordSize * i + RecordPool::kRecordObject, kObjectVtable);
    }
    // Starts above 0 so that a step up, a step down and no change can be told apart: 5, 3 and 4.
    st32(kR + RendererBase::kLentCount, 4);
  }
};

TEST_F(RendererRecordTest, AcquireLendsTheRecordItsObjectAccepts) {
  // 70 lies beyond the first chunk, so both the division and the remainder by 64 are put to use.
  auto& alloc = fake(guest_addr::AssetRecordPool_Allocate, "RecordPool_Alloc").returns(70);
  // Just AL counts as the answer, and here it is 1. The upper bytes are set so that the record
  // address, not this value, must end up in EAX.
  auto& accept = fake(kAcquireSlot, "accept").pops(12).returns(0xFFFFFF01);
  auto& pool_free = fake(guest_addr::AssetRecordPool_Free, "RecordPool_Free").pops(4);
  EXPECT_EQ(call_this(RendererBase_AcquireRecord, kR, 640u, 480u, 32u, 0u), 16);
  uint32_t record = kChunk1 + RecordPool::kRecordSize * 6;  // index 70: chunk 1, entry 6
  EXPECT_EQ(c.g_eax, record);
  EXPECT_EQ(alloc.call(0).ecx, kPool);
  ASSERT_EQ(accept.count(), 1u);
  EXPECT_EQ(accept.call(0).ecx, record + RecordPool::kRecordObject);
  // The object gets the last three arguments; the leading 640 is dropped, so the ones behind it
  // move up by one.
  EXPECT_EQ(accept.call(0).args[0], 480u);
  EXPECT_EQ(accept.call(0).args[1], 32u);
  EXPECT_EQ(accept.call(0).args[2], 0u);
  EXPECT_EQ(pool_free.count(), 0u);
  EXPECT_EQ(ld32(kR + RendererBase::kLentCount), 5u);
}

TEST_F(RendererRecordTest, AcquireGivesTheIndexBackWhenTheObjectRefuses) {
  fake(guest_addr::AssetRecordPool_Allocate, "RecordPool_Alloc").returns(3);
  // A value other than 0 whose AL is 0: a test of the whole register would take this refusal for a
  // yes.
  fake(kAcquireSlot, "accept").pops(12).returns(0x100);  // AL = 0
  auto& pool_free = fake(guest_addr::AssetRecordPool_Free, "RecordPool_Free").pops(4);
  call_this(RendererBase_AcquireRecord, kR, 0u, 1u, 2u, 3u);
  EXPECT_EQ(c.g_eax, 0u);
  // A refused record goes back under the index it was allocated with, and the count of lent
  // records stays as it was, because it is raised after acceptance alone.
  ASSERT_EQ(pool_free.count(), 1u);
  EXPECT_EQ(pool_free.call(0).ecx, kPool);
  EXPECT_EQ(pool_free.call(0).args[0], 3u);
  EXPECT_EQ(ld32(kR + RendererBase::kLentCount), 4u);
}

TEST_F(RendererRecordTest, AcquireAnswersZeroWithoutARecord) {
  auto& alloc = fake(guest_addr::AssetRecordPool_Allocate, "RecordPool_Alloc");
  auto& accept = fake(kAcquireSlot, "accept").pops(12).returns(1);
  auto& pool_free = fake(guest_addr::AssetRecordPool_Free, "RecordPool_Free").pops(4);
  struct Case {
    const char* why;
    uint32_t pool;
    uint32_t index;
  };
  // Without a pool the function returns at once. Indices are judged as signed, so 0x80000000
  // counts as none, just like 0xFFFFFFFF. Index 128 is entry 0 of chunk 2, whose table word is 0,
  // which makes the record address 0 + 80 x 0 = 0.
  const Case cases[] = {
      {"no pool", 0, 0},
      {"the pool is exhausted", kPool, 0xFFFFFFFF},
      {"a negative index", kPool, 0x80000000},
      {"a record address of 0", kPool, 128},  // chunk 2 is null
  };
  for (const Case& k : cases) {
    st32(kR + RendererBase::kPool, k.pool);
    alloc.returns(k.index);
    // A leftover value in EAX, so that the 0 has to be set by the function on each of its early
    // returns.
    c.g_eax = 0x5555;
    EXPECT_EQ(call_this(RendererBase_AcquireRecord, kR, 0u, 1u, 2u, 3u), 16) << k.why;
    EXPECT_EQ(c.g_eax, 0u) << k.why;
  }
  // Three of the four cases get as far as the allocation; the one without a pool must not call it
  // on a null object.
  EXPECT_EQ(alloc.count(), 3u);
  EXPECT_EQ(accept.count(), 0u);
  EXPECT_EQ(pool_free.count(), 0u);
  EXPECT_EQ(ld32(kR + RendererBase::kLentCount), 4u);
}

TEST_F(RendererRecordTest, ReleaseHandsTheRecordBack) {
  uint32_t record = kChunk0 + RecordPool::kRecordSize * 9;
  auto& index_of =
      fake(guest_addr::AssetRecordPool_IndexOf, "RecordPool_IndexOf").pops(4).returns(9);
  auto& release = fake(kReleaseSlot, "release");
  auto& pool_free = fake(guest_addr::AssetRecordPool_Free, "RecordPool_Free").pops(4);
  EXPECT_EQ(call_this(RendererBase_ReleaseRecord, kR, record), 4);
  // The index is worked out first and kept, then the object lets go, and last the slot is freed.
  // Freed any earlier, the record could be handed out again while its object is still in use.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"RecordPool_IndexOf", "release", "RecordPool_Free"}));
  EXPECT_EQ(index_of.call(0).ecx, kPool);
  EXPECT_EQ(index_of.call(0).args[0], record);
  EXPECT_EQ(release.call(0).ecx, record + RecordPool::kRecordObject);
  EXPECT_EQ(pool_free.call(0).ecx, kPool);
  EXPECT_EQ(pool_free.call(0).args[0], 9u);
  EXPECT_EQ(ld32(kR + RendererBase::kLentCount), 3u);
}

// --- projection ---------------------------------------------------------------------------------

class RendererProjectTest : public RendererBaseTest {
 protected:
  // The input has room for four floats, since the transform reads one more than the three of a
  // point.
  static constexpr uint32_t kIn = 0x570000;
  static constexpr uint32_t kOut = 0x570100;
  void SetUp() override {
    RendererBaseTest::SetUp();
    // Scale x by 2 and y by 3, move by (10, 20); W = z / 4 + w.
    put_floats(guest_data::ViewAuxB, {2, 0, 0, 0,      //
                                              0, 3, 0, 0,      //
                                              0, 0, 1, 0.25f,  //
                                              10, 20, 0, 1});
    // The projection subtracts the offset, where the hit test adds it: x loses 5 and y gains 3.
    st32(guest_data::ScreenOffsetX, 5);
    st32(guest_data::ScreenOffsetY, static_cast<uint32_t>(-3));
    // Marks the output, so that zeros found there were written by the function.
    put_floats(kOut, {99, 99});
  }
};

// The library's own transform runs here.
TEST_F(RendererProjectTest, ProjectsThroughTheMatrixAndTheScreenOffset) {
  // W is 4 / 4 + 1 = 2, so the point divides to (6, 13), and taking off the offset gives (1, 16).
  put_floats(kIn, {1, 2, 4, 1});
  EXPECT_EQ(call_std(RendererBase_ProjectPoint, kOut, kIn), 0) << "caller pops";
  // X = 12, Y = 26, W = 2.
  EXPECT_EQ(floats_at(kOut, 2), (std::vector<float>{6 - 5, 13 + 3}));
}

TEST_F(RendererProjectTest, WOfZeroGivesTheOrigin) {
  put_floats(kIn, {1, 2, -4, 1});  // W = -1 + 1
  call_std(RendererBase_ProjectPoint, kOut, kIn);
  // The origin is written as it is, without the screen offset; subtracting that would give (-5,
  // 3).
  EXPECT_EQ(floats_at(kOut, 2), (std::vector<float>{0, 0}));
}

TEST_F(RendererProjectTest, TheFloatAfterThePointIsTheFourthComponent) {
  put_floats(kIn, {1, 2, 4, 3});  // W = 1 + 3: the caller's memory after its three floats
  call_std(RendererBase_ProjectPoint, kOut, kIn);
  // X = 2 + 30, Y = 6 + 60, W = 4.
  EXPECT_EQ(floats_at(kOut, 2), (std::vector<float>{8 - 5, 16.5f + 3}));
}

TEST_F(RendererProjectTest, DividesByMultiplyingWithTheReciprocal) {
  // X = 1, W = 3: X x (1 / 3) is not X / 3 in single precision for every X; this one differs.
  put_floats(guest_data::ViewAuxB, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3});
  // Without an offset no subtraction follows the product, so the last bit of the result can be
  // compared exactly.
  st32(guest_data::ScreenOffsetX, 0);
  st32(guest_data::ScreenOffsetY, 0);
  float x = 0;
  // Looks for the first whole number whose product with the rounded reciprocal differs from the
  // direct quotient; for the others both ways agree and the test would say nothing.
  for (float candidate = 1.0f; candidate < 100.0f; candidate += 1.0f) {
    if (candidate * (1.0f / 3.0f) != candidate / 3.0f) {
      x = candidate;
      break;
    }
  }
  // If no such number exists the comparison below proves nothing, so the test stops here.
  ASSERT_NE(x, 0.0f);
  put_floats(kIn, {x, 0, 0, 1});
  call_std(RendererBase_ProjectPoint, kOut, kIn);
  EXPECT_EQ(ldf32(kOut), x * (1.0f / 3.0f));
}

TEST_F(RendererProjectTest, HandsTheTransformACopyOfTheMatrix) {
  // The arguments are the result, the point and the matrix, in that order.
  auto& transform = fake(guest_addr::Xgx_VectorTransform, "Xgx_VectorTransform")
                        .pops(12)
                        .does([this](GuestContext&, const FakeCall& k) {
                          for (uint32_t i = 0; i < 64; i += 4)
                            EXPECT_EQ(ld32(k.args[2] + i), ld32(guest_data::ViewAuxB + i))
                                << i;
                          // The fake has to fill the result, as the function reads it next. With W
                          // = 0 it then takes the branch that writes the origin.
                          put_words(k.args[0], {0, 0, 0, 0});
                        });
  uint32_t esp = c.g_esp;
  call_std(RendererBase_ProjectPoint, kOut, kIn);
  EXPECT_EQ(c.g_esp, esp);
  ASSERT_EQ(transform.count(), 1u);
  // The point is passed by its own address, unlike the matrix, which is copied first.
  EXPECT_EQ(transform.call(0).args[1], kIn);
  EXPECT_NE(transform.call(0).args[2], guest_data::ViewAuxB);
  // The guest stack grows downwards, so an address below the stack pointer on entry belongs to the
  // function's own frame.
  EXPECT_LT(transform.call(0).args[0], esp) << "the result is a stack local";
  EXPECT_LT(transform.call(0).args[2], esp);
}

// --- construction and destruction ---------------------------------------------------------------

class RendererCtorTest : public RendererBaseTest {
 protected:
  static constexpr uint32_t kTable = 0x580000;
  static constexpr uint32_t kRecords = 0x581000;
  static constexpr uint32_t kPool = 0x582000;

  void SetUp() override {
    RendererBaseTest::SetUp();
    // The constructor takes the 1.0 for the matrix diagonals from guest memory, so it must be
    // there beforehand.
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::NamedTableObject, kTable);
    st32(kTable + NamedTable::kRecords, kRecords);
    // Fresh heap memory is not zero. The pattern makes sure that a 0 found later was written by
    // the constructor, and a byte still 0xAB was left alone.
    for (uint32_t i = 0; i < 0x300; ++i) st8(kR + i, 0xAB);
    for (uint32_t a = guest_data::RendererMatrices; a < guest_data::CurrentConsole + 4; a += 4)
      st32(a, 0xABABABAB);
    // Eight bytes are marked although six are cleared, so a loop that runs too far is seen.
    for (uint32_t i = 0; i < 8; ++i) st8(guest_data::RendererStateBytes + i, 0xAB);
    for (uint32_t i = 0; i < 20; ++i) st8(kPool + i, 0xAB);
    assign_ = &fake(guest_addr::RefString_AssignCStr, "RefString_AssignCStr")
                   .pops(4)
                   .does([this](GuestContext& g, const FakeCall& k) {
                     // Catches the name word at the moment of the call; afterwards it could no
                     // longer be told what the assignment found there.
                     name_at_assign_ = ld32(k.ecx);
                     g.g_eax = k.ecx;
                   });
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kPool);
    // The faked table calls answer different numbers: 3 and 4 for lookups, 10 and 11 for added
    // groups, 20 and 21 for settings. An argument seen later thus tells which call it came from.
    find_ = &fake(guest_addr::NamedTable_Find, "NamedTable_Find")
                 .pops(8)
                 .does([](GuestContext& g, const FakeCall& k) {
                   g.g_eax = k.args[0] == guest_data::TextSettingsRootGroup ? 3 : 4;
                 });
    build_ = &fake(guest_addr::NamedTable_AddGroup, "NamedTable_BuildPath")
                  .pops(8)
                  .does([](GuestContext& g, const FakeCall& k) {
                    g.g_eax = k.args[0] == guest_data::TextToolsMenu ? 10 : 11;
                  });
    register_ = &fake(guest_addr::NamedTable_Register, "NamedTable_Register")
                     .pops(16)
                     .does([](GuestContext& g, const FakeCall& k) {
                       g.g_eax = k.args[0] == guest_data::TextRendererSettingA ? 20 : 21;
                     });
    reset_ = &fake(guest_addr::NamedTable_ResetEntry, "NamedTable_ResetEntry").pops(8);
  }

  FakeGuestFunction* assign_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  FakeGuestFunction* register_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
  // Starts at a value other than 0, so the 0 the test expects must have been recorded by the fake.
  uint32_t name_at_assign_ = 0xFFFFFFFF;
};

TEST_F(RendererCtorTest, ConstructorClearsTheObject) {
  // The constructor answers this in EAX, and the cleared register rules out a value that just
  // happened to be there.
  c.g_eax = 0;
  EXPECT_EQ(call_this(RendererBase_ctor, kR), 0);
  EXPECT_EQ(c.g_eax, kR);
  EXPECT_EQ(ld32(kR), guest_data::RendererBase_vtable);
  // Goes byte by byte up to the pool pointer at 0x48. The flags end at 0x36, so from 0x37 on, the
  // safe rectangle included, the pattern must survive: its values are not valid until
  // RendererBase_UpdateSafeArea has run. The name word reads 0 because the faked assignment stores
  // nothing.
  for (uint32_t off = 4; off < 0x48; ++off) {
    if (off == RendererBase::kVblankSync) {
      EXPECT_EQ(ld8(kR + off), 1);
    } else if (off >= RendererBase::kFlags + RendererBase::kFlagBytes) {
      EXPECT_EQ(ld8(kR + off), 0xAB) << "the safe rectangle is not written: " << off;
    } else {
      EXPECT_EQ(ld8(kR + off), 0) << off;
    }
  }
  EXPECT_EQ(ld32(kR + RendererBase::kPool), kPool);
  EXPECT_EQ(ld32(kR + RendererBase::kLentCount), 0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld8(kPool + i), 0) << i;
  EXPECT_EQ(ld32(kPool + 16), 0xABABABABu) << "only 16 bytes of the pool are cleared";
}

TEST_F(RendererCtorTest, ConstructorSetsTheNameToTheEmptyText) {
  call_this(RendererBase_ctor, kR);
  ASSERT_EQ(assign_->count(), 1u);
  EXPECT_EQ(assign_->call(0).ecx, kR + RendererBase::kName);
  EXPECT_EQ(assign_->call(0).args[0], guest_data::TextEmpty);
  // Whatever the fresh block held there, the assignment sees an empty string.
  EXPECT_EQ(name_at_assign_, 0u);
}

TEST_F(RendererCtorTest, ConstructorResetsTheRendererGlobals) {
  call_this(RendererBase_ctor, kR);
  // Of the 16 words of a matrix, those at 0, 5, 10 and 15 get the 1.0, the indices that 5 divides.
  for (uint32_t m = 0; m < RendererBase::kMatrixCount; ++m) {
    std::vector<float> got =
        floats_at(guest_data::RendererMatrices + RendererBase::kMatrixSize * m, 16);
    EXPECT_EQ(got, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})) << m;
  }
  for (uint32_t i = 0; i < RendererBase::kStateByteCount; ++i)
    EXPECT_EQ(ld8(guest_data::RendererStateBytes + i), 0) << i;
  EXPECT_EQ(ld8(guest_data::RendererStateBytes + 6), 0xAB) << "six bytes only";
  EXPECT_EQ(floats_at(guest_data::RendererScales, 3), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(ld32(guest_data::CurrentConsole), 0u);
}

TEST_F(RendererCtorTest, ConstructorRegistersTheTwoDebugSettings) {
  // The word at +8 covers two 16-bit fields. The upper one, at +10, must become 1 while the lower
  // keeps its pattern.
  put_words(kRecords + 48 * 10 + 8, {0xABABABAB});
  put_words(kRecords + 48 * 11 + 8, {0xABABABAB});
  call_this(RendererBase_ctor, kR);
  EXPECT_EQ(ld16(kRecords + 48 * 10 + 10), 1u);
  EXPECT_EQ(ld16(kRecords + 48 * 11 + 10), 1u);
  EXPECT_EQ(ld16(kRecords + 48 * 10 + 8), 0xABABu) << "only the 16-bit word +10";

  ASSERT_EQ(find_->count(), 3u);
  EXPECT_EQ(find_->call(0).args[0], guest_data::TextSettingsRootGroup);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(find_->call(1).args[0], guest_data::TextToolsMenu);
  EXPECT_EQ(find_->call(1).args[1], 1u);
  EXPECT_EQ(find_->call(2).args[0], guest_data::TextSettingsRootGroup);
  EXPECT_EQ(find_->call(2).args[1], 0u);
  ASSERT_EQ(build_->count(), 2u);
  EXPECT_EQ(build_->call(0).args[0], guest_data::TextToolsMenu);
  // Both groups are added under the root, whose number 3 came from the lookup.
  EXPECT_EQ(build_->call(0).args[1], 3u);
  EXPECT_EQ(build_->call(1).args[0], guest_data::TextRendererGroup);
  EXPECT_EQ(build_->call(1).args[1], 3u);
  ASSERT_EQ(register_->count(), 2u);
  EXPECT_EQ(register_->call(0).args[0], guest_data::TextRendererSettingA);
  // The two settings get their groups in different ways. The first uses the second lookup, which
  // answered 4, and not the 10 from adding the group; the second uses the 11 from adding directly.
  EXPECT_EQ(register_->call(0).args[1], 4u);  // the group found by name
  EXPECT_EQ(register_->call(0).args[2], 8u);
  // The setting is bound to the address of a byte inside the renderer, so the table refers into
  // the object itself.
  EXPECT_EQ(register_->call(0).args[3], kR + 53);
  EXPECT_EQ(register_->call(1).args[0], guest_data::TextRendererSettingB);
  EXPECT_EQ(register_->call(1).args[1], 11u);  // the group just built
  EXPECT_EQ(register_->call(1).args[2], 8u);
  EXPECT_EQ(register_->call(1).args[3], kR + 49);
  ASSERT_EQ(reset_->count(), 2u);
  // The number comes from the registration just before: 20 is passed with the value 1, and 21 with
  // 0.
  EXPECT_EQ(reset_->call(0).args[0], 20u);
  EXPECT_EQ(reset_->call(0).args[1], 1u);
  EXPECT_EQ(reset_->call(1).args[0], 21u);
  EXPECT_EQ(reset_->call(1).args[1], 0u);
  for (const FakeGuestFunction* f : {find_, build_, register_, reset_}) {
    for (const FakeCall& k : f->calls()) EXPECT_EQ(k.ecx, kTable) << f->name();
  }
  EXPECT_EQ(alloc_->call(0).args[0], 20u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
}

TEST_F(RendererCtorTest, ConstructorWithoutAPool) {
  // A failed allocation is tolerated: nothing is cleared at address 0 and construction goes on.
  // RendererBase_AcquireRecord then answers 0 and the destructor skips the pool.
  alloc_->returns(0);
  call_this(RendererBase_ctor, kR);
  EXPECT_EQ(ld32(kR + RendererBase::kPool), 0u);
  EXPECT_EQ(ld32(kR + RendererBase::kLentCount), 0u);
}

TEST_F(RendererBaseTest, DestructorDeletesEveryItemFromTheTail) {
  fake_lists();
  put_vtable(kItemVtable, {kSlot0Addr});
  auto& del = fake(kSlot0Addr, "delete").pops(4);
  auto& debug = fake(guest_addr::NamedList_ClosePanel, "ItemDebugData_Release");
  auto& pool_dtor = fake(guest_addr::AssetRecordPool_Destroy, "RecordPool_dtor");
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  auto& release = fake(guest_addr::RefString_Release, "RefString_Release");
  for (int i = 0; i < 3; ++i) make_item(item(i), 0);
  // Item 1 has no debug data, so two releases are expected for three items.
  st32(item(0) + RenderItem::kDebugData, 0x600);
  st32(item(2) + RenderItem::kDebugData, 0x602);
  link({item(0), item(1), item(2)});
  st32(kR + RendererBase::kPool, 0x590000);
  // A foreign vtable word, as a derived class would leave it; the destructor must put its own
  // back.
  st32(kR, 0x1234);
  EXPECT_EQ(call_this(RendererBase_dtor, kR), 0);
  EXPECT_EQ(ld32(kR), guest_data::RendererBase_vtable);
  // Debug data goes first for the whole list, and then the items go one at a time. Each is popped
  // before it is deleted, because its node lies inside the item and its links must still be
  // readable. The pool is torn down before its memory is freed, and the name comes last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{
                            "ItemDebugData_Release", "ItemDebugData_Release", "List_PopBack",
                            "delete", "List_PopBack", "delete", "List_PopBack", "delete",
                            "RecordPool_dtor", "MemFree", "RefString_Release"}));
  EXPECT_EQ(debug.call(0).ecx, 0x602u);
  EXPECT_EQ(debug.call(1).ecx, 0x600u);
  ASSERT_EQ(del.count(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The tail is item 2, so the deletions run 2, 1, 0.
    EXPECT_EQ(del.call(static_cast<size_t>(i)).ecx, item(2 - i));
    EXPECT_EQ(del.call(static_cast<size_t>(i)).args[0], 1u);
  }
  EXPECT_EQ(pool_dtor.call(0).ecx, 0x590000u);
  EXPECT_EQ(mem_free.call(0).args[0], 0x590000u);
  EXPECT_EQ(release.call(0).ecx, kR + RendererBase::kName);
  EXPECT_EQ(ld32(kR + RendererBase::kListHead), 0u);
}

TEST_F(RendererBaseTest, DestructorOfAnEmptyRendererWithoutPool) {
  auto& release = fake(guest_addr::RefString_Release, "RefString_Release");
  fake(guest_addr::AssetRecordPool_Destroy, "RecordPool_dtor");
  call_this(RendererBase_dtor, kR);
  // With an empty list and no pool, both loops and the pool branch do nothing, and the name is
  // released all the same.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RefString_Release"}));
  EXPECT_EQ(release.count(), 1u);
}

TEST_F(RendererBaseTest, DeletingDestructorFreesOnlyWithBit0) {
  auto& release = fake(guest_addr::RefString_Release, "RefString_Release");
  auto place = [&] {
    c.g_eax = 0;
    // Clears the vtable word on each placement, so finding RendererBase_vtable there afterwards
    // shows that the destructor body ran on this object.
    st32(kR, 0);
    return kR;
  };
  expect_deleting_dtor(RendererBase_DeletingDtor, guest_addr::MemFree, place, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::RendererBase_vtable);
    ASSERT_EQ(release.count(), 1u);
    EXPECT_EQ(release.call(0).ecx, self + RendererBase::kName);
  });
}

}  // namespace renderer_base_test
