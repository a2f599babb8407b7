/*
 * Runs the task-node routines on records laid out in emulated guest memory and checks the result,
 * the stack clean-up and the words left behind. A node is laid out by hand, finished by the real
 * field initialiser and linked by helper code that stands apart from the routines under test. The
 * virtual slots and outside routines are fakes that log their calls, so a test can compare call
 * order as a list of names. The number that call_this and call_std yield is the count of argument
 * bytes the routine removed, while its result is read from c.g_eax.
 */
#include "title/game/game_state/task_node.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace task_node_test {

// The 0x100 spacing leaves room for the 120-byte record (0x78), so neighbouring nodes never
// overlap. Node 3, for example, sits at 0x500300.
constexpr uint32_t kNodes = 0x500000;   // node i at + 0x100 i
constexpr uint32_t kVtable = 0x600000;
constexpr uint32_t kSlotFns = 0x610000;  // slot n's fake at + 0x10 n
// Must stay above the highest slot number a test reaches, which is 28, because it sizes both the
// fake vtable and the slot_ array.
constexpr uint32_t kSlots = 30;
constexpr uint32_t kRampAddr = 0x620000;
constexpr uint32_t kHandler = 0x630000;
constexpr uint32_t kHandlerVt = 0x631000;
constexpr uint32_t kHandlerFn = 0x632000;
constexpr uint32_t kAssets = 0x640000;
constexpr uint32_t kOwnerList = 0x650000;

uint32_t node(uint32_t i) { return kNodes + 0x100 * i; }
uint32_t link0(uint32_t n) { return n + TaskNodeRec::kLink0; }
uint32_t list0(uint32_t n) { return n + TaskNodeRec::kChildren; }

// Fixture that gives the nodes one shared vtable of logging fakes, so a test tells nodes apart by
// the recorded ecx and not by the function called.
class TaskNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> slots;
    for (uint32_t s = 0; s < kSlots; ++s) {
      uint32_t addr = kSlotFns + 0x10 * s;
      slots.push_back(addr);
      // A fake has to remove the same argument bytes as the slot it replaces, or the caller's
      // stack would be off after the call. Slots 4, 23 and 28 take one 4-byte argument here; the
      // others take none, and the slot 7 test sets its own 8 bytes.
      uint32_t pops = (s == 4 || s == 23 || s == 28) ? 4 : 0;
      slot_[s] = &fake(addr, "slot" + std::to_string(s)).pops(pops).returns(0);
    }
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * i, slots[i]);
    st32(kHandler, kHandlerVt);
    // Offset 8 is slot 2 of the handler's vtable (4 * 2), the slot that receives node messages.
    // Its fake removes 12 bytes for three arguments: the first value, the node and the last value.
    st32(kHandlerVt + 8, kHandlerFn);
    handler_ = &fake(kHandlerFn, "handler").pops(12).returns(0x77);
    // The title's two jump tables of the update, entry hooks and state handlers.
    put_words(guest_data::TaskNode_Update22950_EnterJumpTable,
              {guest_addr::TaskNode_Update22950_Entry22A0A, guest_addr::TaskNode_Update22950_Entry22A13,
               guest_addr::TaskNode_Update22950_Entry22A1C, guest_addr::TaskNode_Update22950_Entry22A25,
               guest_addr::TaskNode_Update22950_Entry22A2E});
    // Eight words, one for each state. States 5, 6 and 7 share the last entry, so a change to one
    // of those handlers' addresses has to be made in three places.
    put_words(guest_data::TaskNode_Update22950_JumpTable,
              {guest_addr::TaskNode_Update22950_Entry22A87, guest_addr::TaskNode_Update22950_Entry22A92,
               guest_addr::TaskNode_Update22950_Entry22A9D, guest_addr::TaskNode_Update22950_Entry22AA8,
               guest_addr::TaskNode_Update22950_Entry22AD7, guest_addr::TaskNode_Update22950_Entry22B02,
               guest_addr::TaskNode_Update22950_Entry22B02, guest_addr::TaskNode_Update22950_Entry22B02});
    // The list primitives of the attachment code, as that code behaves.
    fake(guest_addr::TaskList_PushBack, "PushBack").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      push(g.g_ecx, k.args[0], false);
    });
    fake(guest_addr::TaskList_PushFront, "PushFront").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      push(g.g_ecx, k.args[0], true);
    });
  }

  // Links at the front or back and raises the count. The link must not be in a list already, since
  // nothing here unlinks it first. On an empty list the missing neighbour is 0, so the other end
  // word is set as well: the first push leaves kFirst and kLast both on the new link and the count
  // at 1.
  void push(uint32_t list, uint32_t link, bool front) {
    uint32_t first = ld32(list + TaskList::kFirst), last = ld32(list + TaskList::kLast);
    if (front) {
      st32(link + TaskLink::kNext, first);
      st32(link + TaskLink::kPrev, 0);
      if (first) st32(first + TaskLink::kPrev, link); else st32(list + TaskList::kLast, link);
      st32(list + TaskList::kFirst, link);
    } else {
      st32(link + TaskLink::kPrev, last);
      st32(link + TaskLink::kNext, 0);
      if (last) st32(last + TaskLink::kNext, link); else st32(list + TaskList::kFirst, link);
      st32(list + TaskList::kLast, link);
    }
    st32(link + TaskLink::kList, list);
    st32(list + TaskList::kCount, ld32(list + TaskList::kCount) + 1);
  }

  // A node as the constructor leaves it.
  uint32_t make(uint32_t i) {
    // Zeroing the record first also drops the links of an earlier case that used the same index.
    // The old neighbours are not told, so a loop that rebuilds a child has to rebuild its parent
    // too.
    uint32_t n = node(i);
    guest_fill(n, 0, TaskNodeRec::kSize);
    st32(n, kVtable);
    st32(n + TaskNodeRec::kSelf, n);
    st32(n + TaskNodeRec::kLink0 + TaskLink::kOwner, n);
    st32(n + TaskNodeRec::kLink1 + TaskLink::kOwner, n);
    // The list refers to its owner through the address of the node's self word (n + 8), not
    // through the node address, so reaching the owner takes one more read.
    st32(n + TaskNodeRec::kChildren + TaskList::kOwnerRef, n + TaskNodeRec::kSelf);
    EXPECT_EQ(call_this(TaskNode_InitFields, n), 0);
    return n;
  }
  // Sets up a parent and child without TaskNode_AddChild, so no slot is called and nothing enters
  // the log. The parent word is written separately because push touches only the link and the
  // list.
  void adopt(uint32_t parent, uint32_t child) {
    push(list0(parent), link0(child), false);
    st32(child + TaskNodeRec::kParent, parent);
  }
  std::vector<uint32_t> children(uint32_t parent) {
    std::vector<uint32_t> out;
    for (uint32_t l = ld32(list0(parent)); l != 0; l = ld32(l + TaskLink::kNext)) out.push_back(ld32(l + TaskLink::kOwner));
    return out;
  }
  // Follows the kPrev words from the tail and inserts at the front, so the result is in
  // head-to-tail order and can be compared with children(). A forward walk alone would miss a
  // wrong back link.
  std::vector<uint32_t> children_backwards(uint32_t parent) {
    std::vector<uint32_t> out;
    for (uint32_t l = ld32(list0(parent) + TaskList::kLast); l != 0; l = ld32(l + TaskLink::kPrev)) {
      out.insert(out.begin(), ld32(l + TaskLink::kOwner));
    }
    return out;
  }
  // Which nodes the fake of a slot was called on, in order.
  std::vector<uint32_t> on(uint32_t slot) {
    // The recorded ecx is the object the slot was called on, which makes the result a list of node
    // addresses in call order.
    std::vector<uint32_t> out;
    for (const FakeCall& k : slot_[slot]->calls()) out.push_back(k.ecx);
    return out;
  }
  // A fresh fake for slot s that answers only from its action.
  FakeGuestFunction& reslot(uint32_t s) {
    // The argument bytes are repeated from SetUp because the new fake starts without them. Storing
    // the new pointer in slot_ matters too, as on() and the tests read calls through that array.
    uint32_t pops = (s == 4 || s == 23 || s == 28) ? 4 : 0;
    slot_[s] = &fake(kSlotFns + 0x10 * s, "slot" + std::to_string(s)).pops(pops);
    return *slot_[s];
  }
  uint32_t update(uint32_t n) {
    EXPECT_EQ(call_this(TaskNode_Update22950, n), 0);
    return c.g_eax;
  }
  // Replaces the whole word, so the starting bits 0x06 are lost unless the caller passes them
  // again. Passing 0 therefore also turns off the managed and sweep bits.
  void set_flags(uint32_t n, uint32_t f) { st32(n + TaskNodeRec::kFlags, f); }
  uint32_t flags(uint32_t n) { return ld32(n + TaskNodeRec::kFlags); }

  FakeGuestFunction* slot_[kSlots] = {};
  FakeGuestFunction* handler_ = nullptr;
};

TEST_F(TaskNodeTest, InitFieldsSetsTheStartingStateAndTakesASerial) {
  // The node takes the counter's old value and the counter then moves on: 41 goes into the first
  // node and 42 is stored back, which the second node receives.
  st32(guest_data::TaskNodeSerialCounter, 41);
  uint32_t n = node(0);
  for (uint32_t off = 60; off < 120; off += 4) st32(n + off, 0xDDDDDDDDu);
  st32(n + TaskNodeRec::kParent, 0xDDDDDDDDu);
  make(0);
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 4u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kRequested), 4u);
  EXPECT_EQ(flags(n), 6u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kSerial), 41u);
  EXPECT_EQ(ld32(guest_data::TaskNodeSerialCounter), 42u);
  for (uint32_t off : {4u, 64u, 68u, 76u, 80u, 84u, 96u, 100u, 104u, 108u, 112u, 116u}) EXPECT_EQ(ld32(n + off), 0u) << off;
  make(1);
  EXPECT_EQ(ld32(node(1) + TaskNodeRec::kSerial), 42u);
}

TEST_F(TaskNodeTest, CreateRunsTheConstructorOnlyOnABlock) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x700000);
  auto& ctor = fake(guest_addr::TaskNode_ctor, "ctor").returns(0x700000);
  EXPECT_EQ(call_std(TaskNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0x700000u);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 120u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  ASSERT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ctor.call(0).ecx, 0x700000u);
  // With no block the constructor must not run, since it would write through address 0. The
  // constructor count stays at 1 from the first call and the caller gets 0.
  alloc.returns(0);
  EXPECT_EQ(call_std(TaskNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);
}

TEST_F(TaskNodeTest, InsertBeforeAndAfterKeepTheListWalkableBothWays) {
  uint32_t p = make(0), a = make(1), b = make(2), x = make(3), y = make(4), z = make(5);
  adopt(p, a);
  adopt(p, b);
  // Starting from a, b the three inserts give a x b, then a x b y, then z a x b y. Inserting at an
  // end is the case where the list's own first or last word has to move, not just a neighbour's
  // link.
  EXPECT_EQ(call_this(TaskList_InsertBefore, link0(b), link0(x)), 4);  // in the middle
  EXPECT_EQ(call_this(TaskList_InsertAfter, link0(b), link0(y)), 4);   // at the end
  EXPECT_EQ(call_this(TaskList_InsertBefore, link0(a), link0(z)), 4);  // at the head
  std::vector<uint32_t> want = {z, a, x, b, y};
  EXPECT_EQ(children(p), want);
  EXPECT_EQ(children_backwards(p), want);
  EXPECT_EQ(ld32(list0(p) + TaskList::kCount), 5u);
  EXPECT_EQ(ld32(link0(y) + TaskLink::kList), list0(p));
  // An anchor in no list links the pair but counts nothing.
  uint32_t f1 = make(6), f2 = make(7);
  // The new link copies the anchor's list word, which is 0 here, so there is no list whose count
  // or end words could be updated.
  call_this(TaskList_InsertAfter, link0(f1), link0(f2));
  EXPECT_EQ(ld32(link0(f1) + TaskLink::kNext), link0(f2));
  EXPECT_EQ(ld32(link0(f2) + TaskLink::kPrev), link0(f1));
  EXPECT_EQ(ld32(link0(f2) + TaskLink::kList), 0u);
}

TEST_F(TaskNodeTest, AddChildLinksByItsFlags) {
  // Each row names the flag byte and what should follow. Row 0x18 shows that notifying wins over
  // the start request: 0x08 and 0x10 are both set, slot 24 is called and the requested state stays
  // 4. Row 0x68 (0x40 + 0x20 + 0x08) shows that an unlinked child is still notified and started.
  struct Case {
    uint32_t flags;
    const char* push;    // the list primitive used, or ""
    bool under_parent;   // linked into the parent of this node
    uint32_t requested;  // the child's requested state afterwards
    bool notified, started;
  } cases[] = {
      {0x00, "PushBack", false, 4, false, false},  {0x01, "PushFront", false, 4, false, false},
      {0x10, "PushBack", false, 0, false, false},  {0x11, "PushFront", false, 0, false, false},
      {0x04, "PushBack", true, 4, false, false},   {0x08, "PushBack", false, 4, true, false},
      {0x18, "PushBack", false, 4, true, false},   {0x40, "PushBack", false, 4, false, true},
      {0x30, "", false, 0, false, false},          {0x68, "", false, 4, true, true},
      {0x110, "PushBack", false, 0, false, false},  // only the low byte counts
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    uint32_t top = make(0), self = make(1), child = make(2);
    // The node under test needs a parent of its own, because flag 0x04 sends the child to that
    // parent's list.
    adopt(top, self);
    st32(self + TaskNodeRec::kState, 3);  // running: no reset
    st32(self + TaskNodeRec::kRequested, 3);
    clear_calls();
    for (auto* f : slot_) f->clear();
    EXPECT_EQ(call_this(TaskNode_AddChild, self, child, k.flags), 8);
    std::vector<std::string> log;
    if (*k.push) log.push_back(k.push);
    if (k.notified) log.push_back("slot24");
    if (k.started) log.push_back("slot27");
    EXPECT_EQ(call_log(), log);
    uint32_t receiver = k.under_parent ? top : self;
    if (*k.push) {
      EXPECT_EQ(ld32(child + TaskNodeRec::kParent), receiver);
      EXPECT_EQ(ld32(link0(child) + TaskLink::kList), list0(receiver));
    } else {
      EXPECT_EQ(ld32(child + TaskNodeRec::kParent), 0u);
      EXPECT_EQ(ld32(link0(child) + TaskLink::kList), 0u);
    }
    EXPECT_EQ(ld32(child + TaskNodeRec::kRequested), k.requested);
    if (k.notified) { EXPECT_EQ(slot_[24]->call(0).ecx, child); }
    if (k.started) { EXPECT_EQ(slot_[27]->call(0).ecx, child); }
  }
}

TEST_F(TaskNodeTest, AddChildBesideThisNodeLeavesTheParentWord) {
  uint32_t top = make(0), a = make(1), b = make(2), x = make(3), y = make(4);
  adopt(top, a);
  adopt(top, b);
  st32(a + TaskNodeRec::kRequested, 0);  // state 4 staying there: no reset
  // 0x02 puts the child next to this node and 0x01 turns that into before it, so the list goes a
  // b, a x b, y a x b. The insert routines do the linking here, which is why neither push fake
  // shows up in the log.
  EXPECT_EQ(call_this(TaskNode_AddChild, a, x, 0x02u), 8);  // after a
  EXPECT_EQ(call_this(TaskNode_AddChild, a, y, 0x03u), 8);  // before a
  EXPECT_EQ(children(top), (std::vector<uint32_t>{y, a, x, b}));
  EXPECT_EQ(children_backwards(top), (std::vector<uint32_t>{y, a, x, b}));
  // Placing a child beside a node does not write the child's parent word, unlike the push paths,
  // so it keeps the 0 from initialisation even though the child now sits in top's list.
  EXPECT_EQ(ld32(x + TaskNodeRec::kParent), 0u);
  EXPECT_EQ(ld32(list0(top) + TaskList::kCount), 4u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TaskNodeTest, AddChildToAClosingOrStartingNodeResetsChildThenSelf) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    uint32_t self = make(0), child = make(1);
    if (variant == 0) set_flags(self, 6 | TaskNodeRec::kFlagClosing);
    if (variant == 1) st32(self + TaskNodeRec::kRequested, 2);  // state 4, leaving it
    if (variant == 2) st32(self + TaskNodeRec::kRequested, 0);  // state 4, staying: no reset
    slot_[0]->clear();
    clear_calls();
    // Flag 0x20 skips the linking, which leaves the resets as the only calls that could appear.
    // The child is reset before the node it was added to.
    call_this(TaskNode_AddChild, self, child, 0x20u);
    if (variant < 2) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"slot0", "slot0"}));
      EXPECT_EQ(on(0), (std::vector<uint32_t>{child, self}));
    } else {
      EXPECT_TRUE(call_log().empty());
    }
  }
}

TEST_F(TaskNodeTest, AddChildNotifyingAndResettingAddTheirFlag) {
  uint32_t self = make(0), a = make(1), b = make(2);
  // Requested state 0 keeps the node in the case that needs no reset, so the log below holds just
  // the push and notify calls.
  st32(self + TaskNodeRec::kRequested, 0);
  // The wrapper adds 0x08 to the caller's flags: 1 becomes 0x09, a push at the head plus slot 24.
  // The other wrapper adds 0x10, so 0 becomes a push at the tail with requested state 0, and slot
  // 0 is not called.
  EXPECT_EQ(call_this(TaskNode_AddChildNotifying, self, a, 1u), 8);
  EXPECT_EQ(call_this(TaskNode_AddChildResetting, self, b, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"PushFront", "slot24", "PushBack"}));
  EXPECT_EQ(ld32(a + TaskNodeRec::kRequested), 4u);
  EXPECT_EQ(ld32(b + TaskNodeRec::kRequested), 0u);
  EXPECT_EQ(children(self), (std::vector<uint32_t>{a, b}));
}

TEST_F(TaskNodeTest, AttachAndDetachFromOwner) {
  auto& attach = fake(guest_addr::TaskList_AttachToOwner, "Attach").pops(4);
  uint32_t n = make(0);
  // A zero owner is accepted and attaches nothing, but the argument is still removed from the
  // stack.
  EXPECT_EQ(call_this(TaskNode_AttachToOwner, n, 0u), 4);
  EXPECT_EQ(attach.count(), 0u);
  EXPECT_EQ(call_this(TaskNode_AttachToOwner, n, 0x660000u), 4);
  ASSERT_EQ(attach.count(), 1u);
  EXPECT_EQ(attach.call(0).ecx, 0x660000u);
  EXPECT_EQ(attach.call(0).args[0], n);
  EXPECT_EQ(attach.call(0).ret, kTestReturn);  // a tail jump
  // Detach takes link 1 out of the owner's list.
  uint32_t m = make(1);
  // The node is put first with another behind it, so detaching has to move the list's first word
  // and clear the follower's back link as well as lower the count from 2 to 1.
  push(kOwnerList, n + TaskNodeRec::kLink1, false);
  push(kOwnerList, m + TaskNodeRec::kLink1, false);
  EXPECT_EQ(call_this(TaskNode_DetachFromOwner, n), 0);
  EXPECT_EQ(ld32(kOwnerList + TaskList::kFirst), m + TaskNodeRec::kLink1);
  EXPECT_EQ(ld32(kOwnerList + TaskList::kCount), 1u);
  EXPECT_EQ(ld32(m + TaskNodeRec::kLink1 + TaskLink::kPrev), 0u);
  for (uint32_t off : {TaskLink::kNext, TaskLink::kPrev, TaskLink::kList}) EXPECT_EQ(ld32(n + TaskNodeRec::kLink1 + off), 0u);
}

TEST_F(TaskNodeTest, FindChildLinkAndFindFirst) {
  uint32_t p = make(0), a = make(1), b = make(2), stranger = make(3);
  adopt(p, a);
  adopt(p, b);
  EXPECT_EQ(call_this(TaskNode_FindChildLink, p, b), 4);
  EXPECT_EQ(c.g_eax, link0(b));
  call_this(TaskNode_FindChildLink, p, stranger);
  EXPECT_EQ(c.g_eax, 0u);
  // The predicate must answer exactly 1.
  std::vector<uint32_t> answers = {2, 1};
  auto& pred = fake(0x670000, "pred").does([&](GuestContext& g, const FakeCall& k) {
    // The predicate gets the link and the caller's extra value, not the node. The link of a
    // answers 2, which is nonzero yet not a match, so the search goes on to b, which answers 1.
    g.g_eax = answers[k.args[0] == link0(a) ? 0 : 1];
  });
  EXPECT_EQ(call_this(TaskList_FindFirst, list0(p), 0x670000u, 9u), 8);
  EXPECT_EQ(c.g_eax, link0(b));
  ASSERT_EQ(pred.count(), 2u);
  EXPECT_EQ(pred.call(0).args[1], 9u);
  answers = {0, 0};
  call_this(TaskList_FindFirst, list0(p), 0x670000u, 9u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TaskNodeTest, DestroyTreeTearsDownChildrenFirst) {
  uint32_t p = make(0), a = make(1), b = make(2), a1 = make(3);
  adopt(p, a);
  adopt(p, b);
  adopt(a, a1);
  // Gives b a second membership, in an owner's attachment list. Destroying it must take that link
  // out too, or the owner would keep pointing at a destroyed node.
  push(kOwnerList, b + TaskNodeRec::kLink1, false);
  set_flags(a1, 6 | TaskNodeRec::kFlagDispose);
  set_flags(b, 6 | TaskNodeRec::kFlagDispose);
  EXPECT_EQ(call_this(TaskNode_DestroyChildren, p), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The order is depth first: a1 gets slot 5 and slot 28, then a gets slot 5 alone because it
  // lacks the dispose flag, then b gets both. The root p gets neither, since DestroyChildren stops
  // below it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot5", "slot28", "slot5", "slot5", "slot28"}));
  EXPECT_EQ(on(5), (std::vector<uint32_t>{a1, a, b}));
  EXPECT_EQ(on(28), (std::vector<uint32_t>{a1, b}));
  EXPECT_EQ(slot_[28]->call(0).args[0], 1u);
  EXPECT_TRUE(children(p).empty());
  EXPECT_EQ(ld32(list0(p) + TaskList::kCount), 0u);
  EXPECT_EQ(ld32(list0(p) + TaskList::kLast), 0u);
  EXPECT_EQ(ld32(kOwnerList + TaskList::kCount), 0u);
  EXPECT_EQ(ld32(b + TaskNodeRec::kLink1 + TaskLink::kList), 0u);
  // The whole tree, root included, through the cdecl entry.
  uint32_t r = make(4), r1 = make(5);
  adopt(r, r1);
  for (auto* f : slot_) f->clear();
  // This entry includes the root, and still after its child. It removes no argument bytes, so its
  // caller has to.
  EXPECT_EQ(call_std(TaskNode_DestroyTree, r), 0);
  EXPECT_EQ(on(5), (std::vector<uint32_t>{r1, r}));
}

TEST_F(TaskNodeTest, UpdateWithSkipFramesOnlyCountsDownAndSweeps) {
  uint32_t n = make(0), a = make(1);
  adopt(n, a);
  // A nonzero skip count is lowered by one, 3 to 2, and the update answers 1 without counting a
  // frame or moving to the requested state 0. The sweep still asks the child's slot 21, so
  // finished children go away even while their parent skips frames.
  st32(n + TaskNodeRec::kSkipFrames, 3);
  st32(n + TaskNodeRec::kRequested, 0);
  st32(n + TaskNodeRec::kFrames, 7);
  EXPECT_EQ(update(n), 1u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kSkipFrames), 2u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kFrames), 7u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 4u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot21"}));  // the sweep only
}

TEST_F(TaskNodeTest, UpdateEntersTheRequestedStateAndRunsItsHandler) {
  // The slot numbers follow no formula, so the table spells them out. One update both enters the
  // state and runs its handler, and the frame counter carries on from 5 to 6 across the change of
  // state.
  struct Case {
    uint32_t requested, enter_slot, run_slot;
  } cases[] = {{0, 6, 8}, {1, 9, 11}, {2, 12, 13}, {3, 15, 16}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.requested);
    uint32_t n = make(0);
    st32(n + TaskNodeRec::kRequested, k.requested);
    st32(n + TaskNodeRec::kFrames, 5);
    clear_calls();
    EXPECT_EQ(update(n), 0u);
    EXPECT_EQ(ld32(n + TaskNodeRec::kState), k.requested);
    EXPECT_EQ(ld32(n + TaskNodeRec::kFrames), 6u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"slot" + std::to_string(k.enter_slot),
                                                    "slot" + std::to_string(k.run_slot)}));
  }
}

TEST_F(TaskNodeTest, UpdateRunsTheLoopAgainWhileTheHandlerAsksAndCountsDepth) {
  uint32_t n = make(0);
  st32(n + TaskNodeRec::kRequested, 0);
  set_flags(n, 0);
  // Slot 8 asks for another pass twice, moving to state 1 on the second; slot 11 stops.
  int calls = 0;
  reslot(8).does([&](GuestContext& g, const FakeCall&) {
    ++calls;
    // Pass one enters state 0 and runs slot 8. Pass two runs slot 8 again without the entry hook,
    // because the state has not changed. The request for state 1 then makes the next pass call
    // slots 9 and 11, where an answer of 0 ends the loop.
    if (calls == 2) st32(n + TaskNodeRec::kRequested, 1);
    g.g_eax = 1;
  });
  slot_[8]->returns(1);
  // The depth goes from 2 to 3 during the update and is back at 2 afterwards, so the maximum rises
  // to 3. With the maximum preset to 9 the second update leaves it alone.
  st32(guest_data::TaskUpdateDepth, 2);
  st32(guest_data::TaskUpdateMaxDepth, 2);
  EXPECT_EQ(update(n), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot6", "slot8", "slot8", "slot9", "slot11"}));
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 1u);
  EXPECT_EQ(ld32(guest_data::TaskUpdateDepth), 2u);
  EXPECT_EQ(ld32(guest_data::TaskUpdateMaxDepth), 3u);
  st32(guest_data::TaskUpdateMaxDepth, 9);
  update(n);
  EXPECT_EQ(ld32(guest_data::TaskUpdateMaxDepth), 9u);
}

TEST_F(TaskNodeTest, UpdateCallsSlotZeroOnEveryPassAfterTheThousandth) {
  uint32_t n = make(0);
  st32(n + TaskNodeRec::kRequested, 0);
  int passes = 0;
  // The handler asks for more on passes 1 to 1002 and stops on 1003. Reaching the limit of 1000
  // does not end the loop; it adds a slot 0 call to passes 1001, 1002 and 1003, hence the count of
  // 3.
  reslot(8).does([&](GuestContext& g, const FakeCall&) { g.g_eax = ++passes < 1003 ? 1u : 0u; });
  update(n);
  EXPECT_EQ(passes, 1003);
  EXPECT_EQ(slot_[0]->count(), 3u);
}

TEST_F(TaskNodeTest, HeldStateWaitsInStateSevenUntilGranted) {
  uint32_t n = make(0);
  set_flags(n, 0);
  // Held, pending and granted are bit masks indexed by state, so state 3 is 1 << 3 = 8. A held
  // state is not entered on request: the node parks in state 7 with the bit pending until the same
  // bit is granted.
  call_this(TaskNode_StartHeld, n);  // held bit 3, requested 0
  EXPECT_EQ(c.g_eax, 0u);
  update(n);  // enters 0
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 0u);
  st32(n + TaskNodeRec::kRequested, 3);
  clear_calls();
  update(n);
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 7u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kPending), 8u);
  call_this(TaskNode_IsState3Pending, n);
  EXPECT_EQ(c.g_eax, 1u);
  call_this(TaskNode_HasHeldStates, n);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(call_log().empty());  // state 7 leaves the loop
  update(n);
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 7u);
  EXPECT_EQ(call_this(TaskNode_GrantState3, n), 0);
  EXPECT_EQ(ld32(n + TaskNodeRec::kGranted), 8u);
  // Once granted, the next update enters state 3 and clears the bit in all three words, so a later
  // request for state 3 would not wait again unless it is held anew.
  clear_calls();
  update(n);
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 3u);
  for (uint32_t off : {TaskNodeRec::kGranted, TaskNodeRec::kPending, TaskNodeRec::kHeld}) EXPECT_EQ(ld32(n + off), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot15", "slot16"}));
  // A closing node enters a held state at once.
  uint32_t m = make(1);
  set_flags(m, TaskNodeRec::kFlagClosing);
  // Waiting for a grant could keep a closing node alive, so the closing flag makes it skip state 7
  // and drop the held bit, here 1 << 2.
  st32(m + TaskNodeRec::kHeld, 1u << 2);
  st32(m + TaskNodeRec::kRequested, 2);
  update(m);
  EXPECT_EQ(ld32(m + TaskNodeRec::kState), 2u);
  EXPECT_EQ(ld32(m + TaskNodeRec::kHeld), 0u);
}

TEST_F(TaskNodeTest, StateThreeHandlerPicksPausedAndClosingSlots) {
  struct Case {
    uint32_t flags, pause;
    std::vector<std::string> log;
  } cases[] = {
      {0, 0, {"slot16"}},
      {TaskNodeRec::kFlagPaused, 0, {"slot17"}},
      {0, 2, {"slot17"}},
      {TaskNodeRec::kFlagClosing, 0, {"slot16", "slot20"}},
  };
  for (const Case& k : cases) {
    uint32_t n = make(0);
    // State and requested state are equal, so no entry hook runs and the log shows just the
    // handler's choice. Either the paused flag or a nonzero pause count is enough to pick slot 17
    // instead of 16.
    st32(n + TaskNodeRec::kState, 3);
    st32(n + TaskNodeRec::kRequested, 3);
    set_flags(n, k.flags);
    st32(n + TaskNodeRec::kPauseCount, k.pause);
    clear_calls();
    update(n);
    EXPECT_EQ(call_log(), k.log) << k.flags << " " << k.pause;
  }
  // Slot 20's answer decides the next pass.
  uint32_t n = make(1);
  st32(n + TaskNodeRec::kState, 3);
  st32(n + TaskNodeRec::kRequested, 3);
  set_flags(n, TaskNodeRec::kFlagClosing);
  // Slot 16 answers 0, yet a second pass follows because slot 20 answers 1 the first time. While
  // the node is closing, the answer of slot 20 replaces that of slot 16.
  slot_[16]->returns(0);
  int closing = 0;
  reslot(20).does([&](GuestContext& g, const FakeCall&) { g.g_eax = ++closing == 1 ? 1u : 0u; });
  clear_calls();
  update(n);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot16", "slot20", "slot16", "slot20"}));
}

TEST_F(TaskNodeTest, EnteringStateFourClearsClosingAndStartRequestGoesToZero) {
  uint32_t n = make(0);
  st32(n + TaskNodeRec::kState, 3);
  set_flags(n, TaskNodeRec::kFlagClosing | TaskNodeRec::kFlagStartRequest);
  uint32_t child = make(1);
  adopt(n, child);  // no flag 0x02: children may stay
  // The closing counter goes from 5 to 6 at the start, while flag 0x01 is still set. The update
  // then clears that flag on entering state 4, so the next update finds the node not closing and
  // sets the counter to 0.
  st32(n + TaskNodeRec::kClosingFrames, 5);
  clear_calls();
  // 4 is entered (slot 18), flag 0x01 goes; the start request sends the node to 0 in the same
  // update; slot 8 answers 0.
  EXPECT_EQ(update(n), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot18", "slot6", "slot8"}));
  EXPECT_EQ(ld32(n + TaskNodeRec::kState), 0u);
  EXPECT_EQ(flags(n), 0u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kClosingFrames), 6u);  // counted before the loop
  clear_calls();
  update(n);
  EXPECT_EQ(ld32(n + TaskNodeRec::kClosingFrames), 0u);
}

TEST_F(TaskNodeTest, RunOutCloseRampSendsTheCloseRequest) {
  fake(guest_addr::Ramp_IsAbove, "IsAbove").returns(1);
  uint32_t n = make(0);
  st32(n + TaskNodeRec::kRamp, kRampAddr);
  set_flags(n, TaskNodeRec::kFlagRampRunning);
  update(n);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsAbove", "slot4"}));
  EXPECT_EQ(slot_[4]->call(0).args[0], 0u);
  // A normal call from inside the update, so the fake sees a return address in that routine. The
  // tail jumps in other tests show kTestReturn instead.
  EXPECT_EQ(slot_[4]->call(0).ret, guest_addr::TaskNode_Update22950 + 4);
}

TEST_F(TaskNodeTest, SweepStopsAfterAChildWithoutFlagFourAndDisposesRemoved) {
  uint32_t p = make(0), a = make(1), b = make(2), d = make(3);
  adopt(p, a);
  adopt(p, b);
  adopt(p, d);
  set_flags(a, 6 | TaskNodeRec::kFlagDispose);
  set_flags(b, 2);  // no 0x04: the walk ends here
  // Both a and b agree to be removed. Only a has the dispose flag, so slot 28 is called for it
  // alone. A child's 0x04 bit is looked at after its slot 21 has been asked, which is why b is
  // still removed and d is never reached.
  reslot(21).does([&](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == a || k.ecx == b ? 1u : 0u; });
  EXPECT_EQ(call_this(TaskNode_SweepChildren, p, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(on(21), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(on(28), (std::vector<uint32_t>{a}));
  EXPECT_EQ(children(p), (std::vector<uint32_t>{d}));
  EXPECT_EQ(ld32(b + TaskNodeRec::kParent), p);  // removed, alive, parent kept
  EXPECT_EQ(ld32(link0(b) + TaskLink::kList), 0u);
  slot_[21]->clear();
  call_this(TaskNode_SweepChildren, p, 0u);
  EXPECT_EQ(c.g_eax, 1u);  // d asked and kept: slot 21 answers 0 for it
  EXPECT_EQ(on(21), (std::vector<uint32_t>{d}));
  uint32_t q = make(4), e = make(5);
  adopt(q, e);
  reslot(21).does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(TaskNode_SweepChildren, q, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  set_flags(q, 0);  // unmanaged: nothing
  slot_[21]->clear();
  call_this(TaskNode_SweepChildren, q, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(slot_[21]->count(), 0u);
}

TEST_F(TaskNodeTest, UpdateChildrenDrawsOnlyTheDrawnUnheldChildren) {
  uint32_t p = make(0), a = make(1), b = make(2), d = make(3), e = make(4);
  for (uint32_t n : {a, b, d, e}) adopt(p, n);
  set_flags(a, TaskNodeRec::kFlagDrawn);
  set_flags(b, TaskNodeRec::kFlagDrawn | TaskNodeRec::kFlagNotDrawn);
  set_flags(d, TaskNodeRec::kFlagDrawn);
  // A hold count of 1 keeps d from being drawn, as flag 0x40 does for b. Child e comes after both
  // to show that a skipped child does not end the walk.
  st32(d + TaskNodeRec::kHoldCount, 1);
  set_flags(e, TaskNodeRec::kFlagDrawn);
  EXPECT_EQ(call_this(TaskNode_UpdateChildren, p, 0xABCu), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(on(23), (std::vector<uint32_t>{a, e}));
  EXPECT_EQ(slot_[23]->call(1).args[0], 0xABCu);
}

TEST_F(TaskNodeTest, StartAndPrepareChildren) {
  uint32_t p = make(0), a = make(1), b = make(2), d = make(3);
  for (uint32_t n : {a, b, d}) adopt(p, n);
  set_flags(d, TaskNodeRec::kFlagNoStartSlot);
  // Slot 25 picks the children: b answers 0 and gets neither slot 26 nor 27. Child d is prepared
  // through slot 26 but its flag 0x1000 holds back slot 27.
  reslot(25).does([&](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx != b ? 1u : 0u; });
  slot_[26]->returns(1);
  EXPECT_EQ(call_this(TaskNode_StartChildren, p, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(on(26), (std::vector<uint32_t>{a, d}));
  EXPECT_EQ(on(27), (std::vector<uint32_t>{a}));
  EXPECT_EQ(call_this(TaskNode_CanPrepareChildren, p, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // One child whose slot 26 answers 0 is enough to turn the combined answer to 0.
  reslot(26).does([&](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == d ? 0u : 1u; });
  call_this(TaskNode_CanPrepareChildren, p, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // State 3 for all.
  EXPECT_EQ(call_this(TaskNode_AllChildrenInState3, make(4), 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);  // empty list
  for (uint32_t n : {a, b, d}) st32(n + TaskNodeRec::kState, 3);
  call_this(TaskNode_AllChildrenInState3, p, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  st32(b + TaskNodeRec::kState, 2);
  call_this(TaskNode_AllChildrenInState3, p, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TaskNodeTest, RequestCloseRunsTheRampFirst) {
  auto& above = fake(guest_addr::Ramp_IsAbove, "IsAbove").returns(0);
  auto& set = fake(guest_addr::Ramp_Set, "RampSet").pops(4);
  uint32_t p = make(0), a = make(1);
  adopt(p, a);
  st32(p + TaskNodeRec::kRamp, kRampAddr);
  set_flags(p, TaskNodeRec::kFlagRampOnClose);
  // With the ramp not yet run, the request only starts it and sets flag 0x100; the closing flag
  // stays off and no child hears of it. The close goes through when it is requested again after
  // Ramp_IsAbove answers 1.
  EXPECT_EQ(call_this(TaskNode_RequestClose, p, 1u), 4);
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set.call(0).ecx, kRampAddr);
  EXPECT_EQ(set.call(0).args[0], 0x3D4CCCCDu);  // 0.05f
  EXPECT_EQ(flags(p), TaskNodeRec::kFlagRampOnClose | TaskNodeRec::kFlagRampRunning);
  EXPECT_EQ(slot_[4]->count(), 0u);
  above.returns(1);  // the ramp has run: close
  EXPECT_EQ(call_this(TaskNode_RequestClose, p, 1u), 4);
  EXPECT_EQ(flags(p) & TaskNodeRec::kFlagClosing, TaskNodeRec::kFlagClosing);
  EXPECT_EQ(on(4), (std::vector<uint32_t>{a}));
  uint32_t q = make(2), b = make(3);
  adopt(q, b);
  slot_[4]->clear();
  // The argument decides about the children: 1 passes the close on through their slot 4, 0 leaves
  // them alone. The node itself is marked closing either way, 6 | 1 = 7.
  call_this(TaskNode_RequestClose, q, 0u);  // no ramp, children left alone
  EXPECT_EQ(flags(q), 7u);
  EXPECT_EQ(slot_[4]->count(), 0u);
}

TEST_F(TaskNodeTest, BroadcastSlot4RequestsStateFourOnceEmpty) {
  uint32_t p = make(0), a = make(1), b = make(2);
  adopt(p, a);
  adopt(p, b);
  set_flags(a, 6);
  reslot(21).does([&](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == a ? 1u : 0u; });
  st32(p + TaskNodeRec::kRequested, 0);
  // Both children get slot 4, then the sweep removes a while b stays. As the list is not empty the
  // answer is 0 and the requested state is untouched; state 4 is asked for once b has gone too.
  EXPECT_EQ(call_this(TaskNode_BroadcastSlot4, p), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(on(4), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(ld32(p + TaskNodeRec::kRequested), 0u);
  reslot(21).does([](GuestContext& g, const FakeCall&) { g.g_eax = 1; });
  call_this(TaskNode_BroadcastSlot4, p);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(p + TaskNodeRec::kRequested), 4u);
  call_this(TaskNode_HasNoChildren, p);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(TaskNodeTest, CloseNowPassesUntilStateFour) {
  uint32_t n = make(0);
  st32(n + TaskNodeRec::kState, 3);
  int passes = 0;
  reslot(21).does([&](GuestContext&, const FakeCall&) {
    // The loop ends on the state word, not on what slot 21 answers, so the fake has to write state
    // 4 itself. Slot 4 is sent once, and slots 0 and 21 then repeat in pairs until the third pass.
    if (++passes == 3) st32(n + TaskNodeRec::kState, 4);
  });
  EXPECT_EQ(call_this(TaskNode_CloseNow, n), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot4", "slot0", "slot21", "slot0", "slot21", "slot0", "slot21"}));
}

TEST_F(TaskNodeTest, HoldCountersRecurseAndStopAtZero) {
  uint32_t p = make(0), a = make(1), a1 = make(2);
  adopt(p, a);
  adopt(a, a1);
  EXPECT_EQ(call_this(TaskNode_AddHoldRecursive, p, 1u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(a1 + TaskNodeRec::kHoldCount), 1u);
  // Argument 0 limits the change to the node itself: p goes to 2 while a stays at 1. The result is
  // the node's own new count.
  call_this(TaskNode_AddHoldRecursive, p, 0u);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(a + TaskNodeRec::kHoldCount), 1u);
  // Puts a out of step on purpose. The release lowers p from 2 to 1, leaves a at 0 and still goes
  // on to a1, so a branch is not cut off at a node whose count is already 0.
  st32(a + TaskNodeRec::kHoldCount, 0);
  EXPECT_EQ(call_this(TaskNode_ReleaseHoldRecursive, p, 1u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(a + TaskNodeRec::kHoldCount), 0u);   // stays at 0
  EXPECT_EQ(ld32(a1 + TaskNodeRec::kHoldCount), 0u);  // still reached
  call_this(TaskNode_AddHoldToDescendants, p);
  EXPECT_EQ(ld32(p + TaskNodeRec::kHoldCount), 1u);
  EXPECT_EQ(ld32(a + TaskNodeRec::kHoldCount), 1u);
  EXPECT_EQ(ld32(a1 + TaskNodeRec::kHoldCount), 1u);
  // The pause count at +64.
  EXPECT_EQ(call_this(TaskNode_AddHold64Recursive, p, 1u), 4);
  EXPECT_EQ(ld32(a1 + TaskNodeRec::kPauseCount), 1u);
  EXPECT_EQ(ld32(p + TaskNodeRec::kHoldCount), 1u);
  // The count is compared as a signed number. Read as unsigned, 0xFFFFFFFF would look like a large
  // count and be lowered; as -1 it is left alone.
  st32(p + TaskNodeRec::kPauseCount, 0xFFFFFFFFu);  // negative: not lowered
  EXPECT_EQ(call_this(TaskNode_ReleaseHold64Recursive, p, 1u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(a1 + TaskNodeRec::kPauseCount), 0u);
}

TEST_F(TaskNodeTest, SetChildFlagsSetsThenClears) {
  uint32_t p = make(0), a = make(1), b = make(2);
  adopt(p, a);
  adopt(p, b);
  set_flags(a, 0x100);
  // Setting comes before clearing, so a bit in both masks ends up clear. For a, 0x100 | 0x30 =
  // 0x130 and without 0x120 that is 0x10; for b, 0x06 | 0x30 = 0x36 becomes 0x16.
  EXPECT_EQ(call_this(TaskNode_SetChildFlags, p, 0x30u, 0x120u), 8);
  EXPECT_EQ(flags(a), 0x10u);
  EXPECT_EQ(flags(b), 0x16u);
  EXPECT_EQ(flags(p), 6u);
}

TEST_F(TaskNodeTest, RampSettersAndBeginOpen) {
  uint32_t n = make(0);
  EXPECT_EQ(call_this(TaskNode_SetRamp, n, kRampAddr, 1u, 0u), 12);
  EXPECT_EQ(ld32(n + TaskNodeRec::kRamp), kRampAddr);
  EXPECT_EQ(flags(n), 6u | TaskNodeRec::kFlagRampOnOpen);
  // Zero arguments mean no change, not clear: the ramp pointer and the open flag from the first
  // call survive, and the close flag is added to them.
  call_this(TaskNode_SetRamp, n, 0u, 0u, 1u);  // keeps the ramp
  EXPECT_EQ(ld32(n + TaskNodeRec::kRamp), kRampAddr);
  EXPECT_EQ(flags(n), 6u | TaskNodeRec::kFlagRampOnOpen | TaskNodeRec::kFlagRampOnClose);
  // The ramp is reported only while flag 0x100 is set, so a stored ramp that has not been started
  // reads as 0.
  call_this(TaskNode_GetActiveRamp, n);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(SetField80AndFlag100, n, 0x621000u), 4);
  EXPECT_EQ(c.g_eax, 0x621000u);
  call_this(TaskNode_GetActiveRamp, n);
  EXPECT_EQ(c.g_eax, 0x621000u);

  auto& directed = fake(guest_addr::Ramp_SetDirected, "SetDirected").pops(4);
  // Opening with a ramp needs three things at once: flag 0x200, a nonzero ramp and no flag 0x2000.
  // Each later row breaks one of them, and the children are still asked through slot 25 in every
  // row.
  struct Case {
    uint32_t flags, ramp;
    bool ramped;
  } cases[] = {{TaskNodeRec::kFlagRampOnOpen, kRampAddr, true},
               {TaskNodeRec::kFlagRampOnOpen, 0, false},
               {TaskNodeRec::kFlagRampOnOpen | TaskNodeRec::kFlagNoOpenRamp, kRampAddr, false},
               {0, kRampAddr, false}};
  for (const Case& k : cases) {
    uint32_t m = make(1), child = make(2);
    adopt(m, child);
    set_flags(m, k.flags);
    st32(m + TaskNodeRec::kRamp, k.ramp);
    directed.clear();
    slot_[25]->clear();
    EXPECT_EQ(call_this(TaskNode_BeginOpen, m), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(directed.count(), k.ramped ? 1u : 0u) << k.flags;
    if (k.ramped) { EXPECT_EQ(directed.call(0).args[0], 0x3D4CCCCDu); }
    EXPECT_EQ(on(25), (std::vector<uint32_t>{child}));  // the children are started
  }
}

TEST_F(TaskNodeTest, AcquireAndReleaseAssetsRunTheHookUnderTheirBit) {
  auto& request = fake(guest_addr::AssetRefManager_Request, "Request").pops(8).returns(1);
  uint32_t n = make(0);
  uint32_t seen = 0;
  // The request bit exists only while the hook runs, so the flags are sampled inside slot 1; after
  // the return the word is back to 6.
  reslot(1).does([&](GuestContext& g, const FakeCall&) { seen = ld32(g.g_ecx + TaskNodeRec::kFlags); });
  EXPECT_EQ(call_this(TaskNode_AcquireAssets, n), 0);
  EXPECT_EQ(request.count(), 0u);  // no list
  EXPECT_EQ(seen, 6u | TaskNodeRec::kFlagAcquiring);
  EXPECT_EQ(flags(n), 6u);
  EXPECT_EQ(call_this(SetField76, n, kAssets), 4);
  EXPECT_EQ(c.g_eax, kAssets);
  clear_calls();
  call_this(TaskNode_AcquireAssets, n);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "slot1"}));
  EXPECT_EQ(request.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(request.call(0).args[0], kAssets);
  EXPECT_EQ(request.call(0).args[1], 1u);

  // Releasing also drops the ramp pointer and the flags 0x100 and 0x2000, so the node does not
  // keep using a ramp that belonged to its assets' lifetime.
  set_flags(n, 6 | TaskNodeRec::kFlagNoOpenRamp | TaskNodeRec::kFlagRampRunning);
  st32(n + TaskNodeRec::kRamp, kRampAddr);
  clear_calls();
  EXPECT_EQ(call_this(TaskNode_ReleaseAsset, n), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "slot1"}));
  EXPECT_EQ(request.call(0).args[1], 2u);
  EXPECT_EQ(seen & TaskNodeRec::kAssetFlagsMask, TaskNodeRec::kFlagReleasing);
  EXPECT_EQ(flags(n), 6u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kRamp), 0u);
}

TEST_F(TaskNodeTest, AssetsReadyAnswersZeroOrSlotTen) {
  auto& query = fake(guest_addr::AssetRefManager_Query, "Query").pops(4).returns(1);
  slot_[10]->returns(0x55);
  // The checks run in order and stop at the first failure: slot 1, then the query, then slot 10,
  // whose answer is handed back as it is. Without an asset list the query is skipped and counts as
  // passed.
  struct Case {
    bool missing;
    uint32_t list, query;
    uint32_t result;
    std::vector<std::string> log;
  } cases[] = {
      {true, kAssets, 1, 0, {"slot1"}},
      {false, kAssets, 0, 0, {"slot1", "Query"}},
      {false, kAssets, 1, 0x55, {"slot1", "Query", "slot10"}},
      {false, 0, 0, 0x55, {"slot1", "slot10"}},
  };
  for (const Case& k : cases) {
    uint32_t n = make(0);
    st32(n + TaskNodeRec::kAssetList, k.list);
    query.returns(k.query);
    reslot(1).does([&](GuestContext& g, const FakeCall&) {
      EXPECT_EQ(ld32(g.g_ecx + TaskNodeRec::kFlags), 6u | TaskNodeRec::kFlagPolling);
      // Does what TaskNode_AssetStep does for an asset that is not loaded. The missing flag is
      // gone again when the routine returns, so an old failure cannot spoil the next poll.
      if (k.missing) st32(g.g_ecx + TaskNodeRec::kFlags, ld32(g.g_ecx + TaskNodeRec::kFlags) | TaskNodeRec::kFlagAssetMissing);
    });
    clear_calls();
    EXPECT_EQ(call_this(TaskNode_AssetsReady, n), 0);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(flags(n), 6u);
  }
}

TEST_F(TaskNodeTest, AssetStepFollowsTheRequestBit) {
  auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4).returns(0x99);
  auto& loaded = fake(guest_addr::AssetRefManager_IsLoaded, "IsLoaded").pops(4).returns(1);
  auto& release = fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
  uint32_t n = make(0);
  set_flags(n, TaskNodeRec::kFlagAcquiring);
  EXPECT_EQ(call_this(TaskNode_AssetStep, n, 0x01000028u), 4);
  ASSERT_EQ(acquire.count(), 1u);
  EXPECT_EQ(acquire.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(acquire.call(0).args[0], 0x01000028u);
  EXPECT_EQ(acquire.call(0).ret, kTestReturn);
  set_flags(n, TaskNodeRec::kFlagPolling);
  EXPECT_EQ(call_this(TaskNode_AssetStep, n, 0x01000028u), 4);
  EXPECT_EQ(loaded.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(flags(n), TaskNodeRec::kFlagPolling);
  // Polling reports by flag: a loaded asset leaves the word alone and a missing one sets 0x80000.
  // A hook can thus step through several assets and one missing among them is enough to be
  // noticed.
  loaded.returns(0);
  call_this(TaskNode_AssetStep, n, 0x01000028u);
  EXPECT_EQ(flags(n), TaskNodeRec::kFlagPolling | TaskNodeRec::kFlagAssetMissing);
  set_flags(n, TaskNodeRec::kFlagReleasing);
  EXPECT_EQ(call_this(TaskNode_AssetStep, n, 0x01000029u), 4);
  EXPECT_EQ(release.call(0).args[0], 0x01000029u);
}

TEST_F(TaskNodeTest, MessagesReachTheHandler) {
  uint32_t n = make(0);
  EXPECT_EQ(call_this(TaskNode_NotifyHandler, n, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  st32(n + TaskNodeRec::kHandler, kHandler);
  call_this(TaskNode_NotifyHandler, n, 1u, 2u);
  EXPECT_EQ(c.g_eax, 0x77u);
  ASSERT_EQ(handler_->count(), 1u);
  EXPECT_EQ(handler_->call(0).ecx, kHandler);
  EXPECT_EQ(handler_->call(0).args[0], 1u);
  // The node inserts its own address between the two arguments, so the handler is told who is
  // sending.
  EXPECT_EQ(handler_->call(0).args[1], n);
  EXPECT_EQ(handler_->call(0).args[2], 2u);
  constexpr uint32_t kMessage = 0x680000;
  // 0x03 has bit 0 set, so slot 4 is called before the message goes to the handler. 0x02 further
  // down has it clear and no close is sent.
  st8(kMessage + 10, 0x03);
  clear_calls();
  EXPECT_EQ(call_this(TaskNode_HandleMessage, n, kMessage, 5u, 6u), 12);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot4", "handler"}));
  EXPECT_EQ(handler_->call(0).args[0], kMessage);
  EXPECT_EQ(handler_->call(0).args[2], 6u);
  st8(kMessage + 10, 0x02);
  st32(n + TaskNodeRec::kHandler, 0);
  clear_calls();
  call_this(TaskNode_HandleMessage, n, kMessage, 5u, 6u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TaskNodeTest, ForwardSlot7KeepsTheCallersStack) {
  // The forwarder jumps to slot 7 without pushing anything, so the slot finds the two arguments
  // where the caller put them and removes the 8 bytes itself.
  slot_[7]->pops(8).returns(0x31);
  uint32_t n = make(0);
  EXPECT_EQ(call_this(TaskNode_ForwardSlot7, n, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0x31u);
  EXPECT_EQ(slot_[7]->call(0).args[1], 2u);
  EXPECT_EQ(slot_[7]->call(0).ret, kTestReturn);
}

TEST_F(TaskNodeTest, SmallQueries) {
  uint32_t n = make(0), a = make(1), a1 = make(2);
  EXPECT_EQ(call_this(TaskNode_RequestState1, n), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kRequested), 1u);
  st32(n + TaskNodeRec::kFrames, 9);
  call_this(ClearField112, n);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(n + TaskNodeRec::kFrames), 0u);
  call_this(TaskNode_HasNoChildren, n);
  EXPECT_EQ(c.g_eax, 1u);
  adopt(n, a);
  adopt(a, a1);
  call_this(TaskNode_HasNoChildren, n);
  EXPECT_EQ(c.g_eax, 0u);
  // Busy: flagged, unsettled, or (deep) any descendant busy.
  EXPECT_EQ(call_this(TaskNode_IsBusy, n, 1u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  st32(a1 + TaskNodeRec::kState, 2);
  call_this(TaskNode_IsBusy, n, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(TaskNode_IsBusy, n, 1u);
  EXPECT_EQ(c.g_eax, 1u);
  st32(a1 + TaskNodeRec::kState, 3);
  set_flags(a1, TaskNodeRec::kFlagBusy);
  call_this(TaskNode_IsBusy, n, 1u);
  EXPECT_EQ(c.g_eax, 1u);
  st32(n + TaskNodeRec::kState, 0);
  call_this(TaskNode_IsBusy, n, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  // These callbacks take a link and an extra value, the form that TaskList_FindFirst passes to its
  // predicate, and get from the link to its node. They leave the arguments for the caller to
  // remove.
  EXPECT_EQ(call_std(TaskNode_IsBusyLinkCallback, link0(a1), 0u), 0);
  EXPECT_EQ(c.g_eax, 1u);
  st32(a + TaskNodeRec::kState, 5);
  EXPECT_EQ(call_std(TaskNode_IsInStateCallback, link0(a), 5u), 0);
  EXPECT_EQ(c.g_eax, 1u);
  call_std(TaskNode_IsInStateCallback, link0(a), 4u);
  EXPECT_EQ(c.g_eax, 0u);
}

// The owner's list and the reference manager's routines not there: each tail jump still removes
// the argument.
TEST_F(TaskNodeTest, UnresolvedTailJumpsStillRemoveTheArgument) {
  for (uint32_t target : {guest_addr::TaskList_AttachToOwner, guest_addr::AssetRefManager_AcquirePackage,
                          guest_addr::AssetRefManager_ReleasePackage}) {
    // Takes the fake away so the jump finds no function. The argument must still come off the
    // stack, otherwise the caller would carry on with its stack 4 bytes out of place.
    map(target, nullptr);
  }
  uint32_t n = make(0);
  EXPECT_EQ(call_this(TaskNode_AttachToOwner, n, 0x660000u), 4);
  set_flags(n, TaskNodeRec::kFlagAcquiring);
  EXPECT_EQ(call_this(TaskNode_AssetStep, n, 0x01000028u), 4);
  set_flags(n, TaskNodeRec::kFlagReleasing);
  EXPECT_EQ(call_this(TaskNode_AssetStep, n, 0x01000028u), 4);
}

}  // namespace task_node_test
