/*
 * Exercises the scene-node functions on emulated guest memory: a test lays out nodes by hand or
 * through SceneNode_New, calls one function, then checks the registers, the bytes left behind and
 * the calls made. Callees such as the child's virtual slots, List_Remove and ListNode_Unlink are
 * replaced by recording fakes, so a fake changes no links unless a test gives it behaviour with
 * does(). The number returned by call_this or call_std is how many argument bytes the function
 * popped. Allocation goes through a fake heap whose live blocks show what a destructor freed.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace scene_node_test {

constexpr uint32_t kChildVtable = 0x5F0000;
constexpr uint32_t kChildDelete = 0x120100;  // slot 0 of the test's children
constexpr uint32_t kChildUpdate = 0x120110;  // slot 4
constexpr uint32_t kParent = 0x500000;
constexpr float kUnit = 1.0f;

class SceneNodeTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    put_floats(guest_data::FloatOne, {kUnit});
    // Only slots 0 and 4 lead anywhere; slots 1 to 3 are zero because the walks under test should
    // not call them.
    put_vtable(kChildVtable, {kChildDelete, 0, 0, 0, kChildUpdate});
    // pops(4) makes the fake remove its one stack argument, as the callee does in this calling
    // convention; ListNode_Unlink below takes only ECX and pops nothing.
    delete_ = &fake(kChildDelete, "child delete").pops(4);
    update_ = &fake(kChildUpdate, "child update");
    remove_ = &fake(guest_addr::List_Remove, "List_Remove").pops(4);
    unlink_ = &fake(guest_addr::ListNode_Unlink, "ListNode_Unlink");
  }
  // Child i of the test at 0x510000 + 0x100 i, linked after the previous one.
  static uint32_t child(int i) { return 0x510000 + 0x100 * static_cast<uint32_t>(i); }
  // Links children 0..n-1 under kParent, each with the given flags.
  void link_children(int n, uint16_t flags) {
    // Links hold list-node addresses, not node addresses. With n = 3, child 1 at 0x510100 gets
    // previous 0x510004 and next 0x510204, while the outer ends get 0.
    for (int i = 0; i < n; ++i) {
      uint32_t c = child(i);
      put_object(c, kChildVtable);
      st32(c + TreeNode::kPrev, i == 0 ? 0 : child(i - 1) + 4);
      st32(c + TreeNode::kNext, i + 1 == n ? 0 : child(i + 1) + 4);
      st32(c + TreeNode::kOwner, kParent);
      st16(c + TreeNode::kFlags, flags);
    }
    st32(kParent + TreeNode::kChildHead, n == 0 ? 0 : child(0) + 4);
    st32(kParent + TreeNode::kChildTail, n == 0 ? 0 : child(n - 1) + 4);
  }
  FakeGuestFunction* delete_ = nullptr;
  FakeGuestFunction* update_ = nullptr;
  FakeGuestFunction* remove_ = nullptr;
  FakeGuestFunction* unlink_ = nullptr;
};

TEST_F(SceneNodeTest, NewBuildsEveryFieldOverAFreshBlock) {
  EXPECT_EQ(call_std(SceneNode_New), 0);
  uint32_t n = c.g_eax;
  ASSERT_NE(n, 0u);
  EXPECT_EQ(alloc_->call(0).args[0], 248u);
  EXPECT_EQ(heap_.size(n), 248u);
  // The bit pattern of 1.0 as a 32-bit float, since the table compares raw words.
  const uint32_t one = 0x3F800000u;
  // Words are little-endian, so one entry can cover several fields. At +124 the low byte 0x10 is
  // the transform flags, the ownership and world-valid bytes are 0, and the top byte is 0x51 &
  // 0xF8 = 0x50: the state byte loses its low three bits and keeps the rest of the fill.
  struct Word {
    uint32_t off;
    uint32_t value;
  };
  // The fresh block holds 0x51 everywhere: what is not written keeps it.
  for (const Word& w : std::vector<Word>{
           {0, guest_data::SceneNode_vtable}, {4, 0}, {8, 0}, {12, 0}, {20, 0}, {24, 0},
           {28, 0}, {32, 0}, {36, 0xFFFFFFFFu}, {40, 0}, {44, 0}, {56, 0}, {60, 0}, {72, 0},
           {76, one}, {80, one}, {84, one}, {88, one}, {92, 0}, {96, 0},
           {100, 0x00000000u},                      // render flags, priority, byte +103
           {104, 0x51517FFFu},                      // +104 = 0x7FFF, +106 not written
           {108, 0}, {112, 0}, {116, 0x51510000u},  // +118..+123 not written
           {120, 0x51515151u}, {124, 0x00000010u | (0x50u << 24)},  // +127 = 0x51 AND 0xF8
           {128, 0x51515104u}, {132, 0},
           {136, one}, {140, 0}, {156, one}, {176, one}, {196, one}, {192, 0},
           {200, 0}, {212, 0}, {216, 0}, {228, 0}, {232, one}, {236, one}, {240, one},
           {244, one}}) {
    EXPECT_EQ(ld32(n + w.off), w.value) << "+" << w.off;
  }
  // 11 is kInitialFlags, 0x0B. The word at +16 is checked in halves because only its low half is
  // written.
  EXPECT_EQ(ld16(n + 16), 11u);
  EXPECT_EQ(ld16(n + 18), 0x5151u) << "not written";
}

// With the allocation answering 0, New must return 0 and reach no other recorded call.
TEST_F(SceneNodeTest, NewAnswersZeroWhenTheHeapIsFull) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_std(SceneNode_New);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
}

// No node is built at kParent first, so the answers must not depend on the object's fields.
TEST_F(SceneNodeTest, ClassQueries) {
  call_this(SceneNode_GetClass, kParent);
  EXPECT_EQ(c.g_eax, guest_data::SceneNode_ClassDescriptor);
  call_this(SceneNode_GetTypeRecord, kParent);
  EXPECT_EQ(c.g_eax, guest_data::SceneNode_TypeRecord);
  call_this(SceneNode_GetSize, kParent);
  EXPECT_EQ(c.g_eax, 248u);
}

TEST_F(SceneNodeTest, GetRootFollowsTheOwnersAndClearsEcx) {
  EXPECT_EQ(call_this(SceneNode_GetRoot, kParent), 0);
  EXPECT_EQ(c.g_eax, kParent) << "no owner: the node itself";
  EXPECT_EQ(c.g_ecx, 0u);
  link_children(1, 0);
  // The chain is now 0x510000, 0x500000, 0x508000; the walk ends there because that last node's
  // owner word is 0.
  st32(kParent + TreeNode::kOwner, 0x508000);
  call_this(SceneNode_GetRoot, child(0));
  EXPECT_EQ(c.g_eax, 0x508000u);
  EXPECT_EQ(c.g_ecx, 0u);
}

TEST_F(SceneNodeTest, InvalidateOnFlagLooksAtBit7OfTheLowByte) {
  struct Case {
    uint32_t flags;
    uint8_t valid_after;
  };
  // 0x100 and 0x17F show that bits above the low byte are ignored: 0x17F has low byte 0x7F, whose
  // bit 7 is clear, so the matrix stays valid.
  for (const Case& k : std::vector<Case>{{0x7F, 1}, {0x80, 0}, {0xFF, 0}, {0x100, 1}, {0x17F, 1}}) {
    st8(kParent + SceneNode::kWorldValid, 1);
    EXPECT_EQ(call_this(SceneNode_InvalidateOnFlag, kParent, k.flags), 4);
    EXPECT_EQ(c.al(), k.flags & 0xFF) << k.flags;
    EXPECT_EQ(ld8(kParent + SceneNode::kWorldValid), k.valid_after) << k.flags;
  }
}

TEST_F(SceneNodeTest, UpdateChildrenUpdatesClearsNewAndDeletesMarkedChildren) {
  struct Case {
    uint16_t flags;
    bool sets_kept;  // slot 4 sets the child's own bit 7
    int updates;
    bool deleted;
    uint16_t flags_after;
  };
  // 0x10 shows that a marked child is deleted even without an update, and 0x08 that the new bit
  // survives when no update runs. In the last case slot 4 turns 0x1A into 0x9A, and clearing the
  // new bit leaves 0x92. The child lives, so the deletion test must read the flags after the
  // update, not a copy taken before it.
  for (const Case& k : std::vector<Case>{{0x12, false, 1, true, 0x12},
                                         {0x92, false, 1, false, 0x92},
                                         {0x10, false, 0, true, 0x10},
                                         {0x0A, false, 1, false, 0x02},
                                         {0x08, false, 0, false, 0x08},
                                         {0x1A, true, 1, false, 0x92}}) {
    link_children(1, k.flags);
    delete_->clear();
    update_->clear();
    remove_->clear();
    update_->does([&](GuestContext& g, const FakeCall&) {
      if (k.sets_kept) st16(g.g_ecx + TreeNode::kFlags, ld16(g.g_ecx + TreeNode::kFlags) | 0x80);
    });
    EXPECT_EQ(call_this(SceneNode_UpdateChildren, kParent, child(0)), 4);
    EXPECT_EQ(update_->count(), static_cast<size_t>(k.updates)) << k.flags;
    // Readable even for a deleted child, because the fake delete frees nothing.
    EXPECT_EQ(ld16(child(0) + TreeNode::kFlags), k.flags_after) << k.flags;
    ASSERT_EQ(delete_->count(), k.deleted ? 1u : 0u) << k.flags;
    ASSERT_EQ(remove_->count(), k.deleted ? 1u : 0u) << k.flags;
    if (k.deleted) {
      // List_Remove takes the list, which starts at the child head word (+20), and the child's
      // list node; the deleting destructor takes the child itself.
      EXPECT_EQ(remove_->call(0).ecx, kParent + 20);
      EXPECT_EQ(remove_->call(0).args[0], child(0) + 4);
      EXPECT_EQ(delete_->call(0).ecx, child(0));
      EXPECT_EQ(delete_->call(0).args[0], 1u);
      // The recorded return address is the function's address plus the call-site number, so this
      // pins the removal to site 2 and the delete to site 3.
      EXPECT_EQ(remove_->call(0).ret, guest_addr::SceneNode_UpdateChildren + 2);
      EXPECT_EQ(delete_->call(0).ret, guest_addr::SceneNode_UpdateChildren + 3);
    }
  }
}

TEST_F(SceneNodeTest, UpdateChildrenTakesTheNextChildBeforeDeletingOne) {
  link_children(3, 0x02);
  // Replaces the updated bit as well, so child 1 is deleted without an update and only children 0
  // and 2 are updated.
  st16(child(1) + TreeNode::kFlags, 0x10);
  // The deleted child's links are gone by the time it is deleted; the walk still reaches child 2.
  delete_->does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx + TreeNode::kNext, 0);
  });
  call_this(SceneNode_UpdateChildren, kParent, child(0));
  ASSERT_EQ(update_->count(), 2u);
  EXPECT_EQ(update_->call(0).ecx, child(0));
  EXPECT_EQ(update_->call(1).ecx, child(2));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"child update", "List_Remove", "child delete",
                                                  "child update"}));
}

TEST_F(SceneNodeTest, TreeNodeDestructorDeletesEveryChildThenUnlinksItself) {
  link_children(3, 0);
  // Each child's destructor unlinks it (as theirs do); the walk must already hold the next one.
  delete_->does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + TreeNode::kNext, 0); });
  // A non-zero owner marks the node as attached; its own previous and next words stay 0.
  st32(kParent + TreeNode::kOwner, 0x508000);
  EXPECT_EQ(call_this(TreeNode_dtor, kParent), 0);
  EXPECT_EQ(ld32(kParent), guest_data::TreeNode_vtable);
  ASSERT_EQ(delete_->count(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(delete_->call(i).ecx, child(i));
    EXPECT_EQ(delete_->call(i).args[0], 1u);
  }
  ASSERT_EQ(unlink_->count(), 1u);
  EXPECT_EQ(unlink_->call(0).ecx, kParent + 4);
  EXPECT_EQ(call_log().back(), "ListNode_Unlink");
}

TEST_F(SceneNodeTest, TreeNodeDestructorOfAnUnattachedLeafCallsNothing) {
  // 0 and 4 both mean an empty list: 4 is a null child pointer plus the list-node offset. The
  // owner word is 0 too, so no unlink is due either.
  for (uint32_t head : {0u, 4u}) {
    put_words(kParent, {0, 0, 0, 0, 0, head, head});
    call_this(TreeNode_dtor, kParent);
    EXPECT_TRUE(call_log().empty()) << head;
  }
}

TEST_F(SceneNodeTest, DestructorFreesOnlyTheOwnedParts) {
  auto& free_data = fake(guest_addr::KeyedArray16_FreeData, "KeyedArray16_FreeData");
  struct Case {
    uint8_t owned;
    std::vector<std::string> calls;
  };
  // Bit 0 frees the block at +92. Bit 1 frees the sub-object's data and then the sub-object, an
  // order that matters because the data is reached through it. With both bits set the block goes
  // first.
  for (const Case& k : std::vector<Case>{
           {0, {}},
           {1, {"MemFree"}},
           {2, {"KeyedArray16_FreeData", "MemFree"}},
           {3, {"MemFree", "KeyedArray16_FreeData", "MemFree"}}}) {
    clear_calls();
    call_std(SceneNode_New);
    uint32_t n = c.g_eax;
    uint32_t block = heap_.alloc(16);
    uint32_t sub = heap_.alloc(20);
    st32(n + SceneNode::kOwnedBlock, block);
    st32(n + SceneNode::kSubObject, sub);
    st8(n + SceneNode::kOwnership, k.owned);
    // Drops the calls made by SceneNode_New, so that the log holds the destructor's calls alone.
    clear_calls();
    free_data.clear();
    EXPECT_EQ(call_this(SceneNode_dtor, n), 0);
    EXPECT_EQ(call_log(), k.calls) << int{k.owned};
    EXPECT_EQ(ld32(n), guest_data::TreeNode_vtable) << "continued in the TreeNode part";
    EXPECT_EQ(heap_.live(block), (k.owned & 1) == 0);
    EXPECT_EQ(heap_.live(sub), (k.owned & 2) == 0);
    if ((k.owned & 2) != 0) {
      EXPECT_EQ(free_data.call(0).ecx, sub);
    }
    // The plain destructor leaves unowned parts and the node's own memory alone, so the test
    // releases them here.
    if ((k.owned & 1) == 0) heap_.free(block);
    if ((k.owned & 2) == 0) heap_.free(sub);
    heap_.free(n);
  }
}

TEST_F(SceneNodeTest, DeletingDestructorFreesTheNodeWhenAsked) {
  auto place = [&] {
    call_std(SceneNode_New);
    uint32_t n = c.g_eax;
    // Not a heap block, and New leaves the ownership byte 0, so the destructor has to go by that
    // bit and not by the pointer being non-zero.
    st32(n + SceneNode::kOwnedBlock, 0x1234);  // not owned: never freed
    return n;
  };
  expect_deleting_dtor(SceneNode_DeletingDtor, guest_addr::MemFree, place,
                       [&](uint32_t n, uint32_t flags) {
                         // Bit 0 of the flags argument asks for the memory to be freed; without it
                         // the node is destroyed in place and the test frees it.
                         EXPECT_EQ(heap_.live(n), (flags & 1) == 0);
                         if ((flags & 1) == 0) heap_.free(n);
                       });
}

TEST_F(SceneNodeTest, SubObjectIsMadeOnceAndOwned) {
  auto& ctor = fake(guest_addr::KeyedArray16_ctor, "KeyedArray16_ctor")
                   .does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  // Bits 0 and 8 are set beforehand to show that adding 0x80 keeps the others: 0x0101 becomes
  // 0x0181.
  st16(kParent + SceneNode::kRenderFlags, 0x0101);
  EXPECT_EQ(call_this(SceneObject_EnsureSubObject96, kParent), 0);
  uint32_t sub = c.g_eax;
  ASSERT_NE(sub, 0u);
  EXPECT_EQ(heap_.size(sub), 20u);
  EXPECT_EQ(ctor.call(0).ecx, sub);
  EXPECT_EQ(ld32(kParent + SceneNode::kSubObject), sub);
  EXPECT_EQ(ld16(kParent + SceneNode::kRenderFlags), 0x0181u);
  EXPECT_EQ(ld8(kParent + SceneNode::kOwnership), 2u);
  // The second call must return the stored pointer without allocating or constructing again.
  call_this(SceneObject_EnsureSubObject96, kParent);
  EXPECT_EQ(c.g_eax, sub);
  EXPECT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(ctor.count(), 1u);
  heap_.free(sub);
}

TEST_F(SceneNodeTest, SubObjectFailureStoresZeroAndTriesAgainNextTime) {
  auto& ctor = fake(guest_addr::KeyedArray16_ctor, "KeyedArray16_ctor")
                   .does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // Bit 7 starts set although +96 is 0, and an allocation is still attempted, so the flag alone
  // does not count as having a sub-object. The failure then clears just that bit: 0x00FF becomes
  // 0x007F.
  st16(kParent + SceneNode::kRenderFlags, 0x00FF);
  call_this(SceneObject_EnsureSubObject96, kParent);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld16(kParent + SceneNode::kRenderFlags), 0x007Fu);
  // The ownership bit is set even when the allocation fails.
  EXPECT_EQ(ld8(kParent + SceneNode::kOwnership), 2u);
  EXPECT_EQ(ctor.count(), 0u);
  // The stored 0 leaves the next call free to try again, hence two allocations in total.
  call_this(SceneObject_EnsureSubObject96, kParent);
  EXPECT_EQ(alloc_->count(), 2u);
}

}  // namespace scene_node_test
