/*
 * Checks the ModelItem traversals, which call one virtual slot on the objects held in an item's
 * records. The fixture lays out an item in guest memory, gives its objects a vtable whose entries
 * lead to recording fakes, and replaces the local transform with a fake that leaves a visible mark
 * in the flags. A test scripts the slot it needs, calls the traversal on the item, then compares
 * the receivers in call order, the arguments, the answer or the bytes popped.
 */
#include <map>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace model_item_traversal_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRecords = 0x501000;
constexpr uint32_t kObjects = 0x510000;  // object k at kObjects + 0x400 k
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlots = 0x530000;    // slot n's fake at kSlots + 0x100 n
constexpr uint32_t kLocalWorld = 0x540000;
constexpr uint32_t kQuery = 0x550000;

constexpr uint32_t obj(int k) { return kObjects + 0x400u * static_cast<uint32_t>(k); }
constexpr uint32_t rec(uint32_t i) { return kRecords + 32 * i; }

class TraversalTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> table;
    for (uint32_t n = 0; n < 24; ++n) {
      table.push_back(kSlots + 0x100 * n);
      slots_[n] = &fake(kSlots + 0x100 * n, "slot" + std::to_string(n));
    }
    for (uint32_t n = 0; n < 24; ++n) st32(kVtable + 4 * n, table[n]);
    st32(kItem + ModelItem::kRecords, kRecords);
    // The count leaves out record 4, which has both an object and its bound bit; a walk that ran
    // past the count would show obj(4) among the receivers.
    st8(kItem + ModelItem::kRecordCount, 4);
    // Records 0 and 2 bound; record 3 has an object without its bit; the master (4) too.
    for (int k : {0, 2, 3, 4}) {
      st32(obj(k), kVtable);
      st32(rec(static_cast<uint32_t>(k)) + ModelRecord::kObject, obj(k));
    }
    // Bits 0, 2 and 4 are set. Record 1 has neither bit nor object, and record 3 has the object
    // alone, which separates the two kinds of walk.
    st32(kItem + ModelItem::kBoundBits, 0b10101);
    // The second argument is the address of a flags word. ORing 0x100 into it lets a test tell
    // flags read after the transform from the caller's own.
    apply_ = &fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocal")
                  .pops(8)
                  .returns(kLocalWorld)
                  .does([](GuestContext&, const FakeCall& k) { st32(k.args[1], ld32(k.args[1]) | 0x100); });
  }
  // ECX carries the object a method is called on, so the result lists the objects reached, in call
  // order and with repeats kept.
  std::vector<uint32_t> receivers(uint32_t slot) {
    std::vector<uint32_t> out;
    for (const FakeCall& k : slots_[slot]->calls()) out.push_back(k.ecx);
    return out;
  }
  std::map<uint32_t, FakeGuestFunction*> slots_;
  FakeGuestFunction* apply_ = nullptr;
};

TEST_F(TraversalTest, ForwardersReachBoundRecordsOrEveryRecordWithAnObject) {
  auto& show = fake(guest_addr::SceneNode_SetEnabledForId, "ShowIfModel").pops(8);
  auto& visit = fake(guest_addr::SceneNode_VisitTree, "VisitWithCallback").pops(8);
  struct Case {
    GuestFn fn;
    uint32_t slot;
    // Argument bytes removed on return: 4 for one argument word, 8 for two. The slot's fake and
    // the forwarder under test share this number.
    int pops;
    std::vector<uint32_t> reached;
  };
  const std::vector<uint32_t> bound = {obj(0), obj(2)};
  const std::vector<uint32_t> every = {obj(0), obj(2), obj(3)};
  const Case cases[] = {
      {ModelItem_ForwardSlot10, 10, 4, bound},
      {ModelItem_ForwardSlot20, 20, 4, every},
      {ModelItem_ForwardSlot21, 21, 4, every},
      {ModelItem_ShowIfModel, 19, 8, every},
      {ModelItem_VisitWithCallback, 22, 8, every},
  };
  for (const Case& k : cases) {
    slots_[k.slot]->pops(static_cast<uint32_t>(k.pops));
    EXPECT_EQ(call_this(k.fn, kItem, 0xA1u, 0xB2u), k.pops) << k.slot;
    EXPECT_EQ(receivers(k.slot), k.reached) << k.slot;
    EXPECT_EQ(slots_[k.slot]->call(0).args[0], 0xA1u);
    if (k.pops == 8) {
      EXPECT_EQ(slots_[k.slot]->call(0).args[1], 0xB2u);
    }
  }
  EXPECT_EQ(show.call(0).ecx, kItem);
  EXPECT_EQ(show.call(0).args[0], 0xA1u);
  EXPECT_EQ(visit.call(0).args[1], 0xB2u);
  // The item's own visit comes after the slot 22 calls on its objects, since the last case leaves
  // it at the end of the log.
  EXPECT_EQ(call_log().back(), "VisitWithCallback");
  EXPECT_EQ(apply_->count(), 0u);
}

TEST_F(TraversalTest, OrTraversalsPassTheLocalWorldMatrixAndTheUpdatedFlags) {
  for (uint32_t slot : {15u, 14u}) {
    slots_[slot]->pops(12);
    int n = 0;
    slots_[slot]->does([&n](GuestContext& g, const FakeCall&) {
      // The answers differ in the low byte, 0x00 then 0x02, so AL = 2 needs the second object's
      // answer ORed in; the 0x0F above it plays no part in the check.
      g.g_eax = ++n == 1 ? 0x0F00u : 0x0F02u;
    });
    // A leftover AL of 0x77 would survive an OR with 2, so the expected 2 proves that the result
    // does not start from the caller's AL.
    c.g_eax = 0xABCDEF77;
    GuestFn fn = slot == 15 ? ModelItem_TraverseSlot15 : ModelItem_TraverseSlot14;
    EXPECT_EQ(call_this(fn, kItem, 0x600000u, 0x77u, 0x1u), 12);
    EXPECT_EQ(c.al(), 2u);
    EXPECT_EQ(receivers(slot), (std::vector<uint32_t>{obj(0), obj(2)}));
    const FakeCall& k = slots_[slot]->call(0);
    EXPECT_EQ(k.args[0], kLocalWorld);
    EXPECT_EQ(k.args[1], 0x77u);
    EXPECT_EQ(k.args[2], 0x101u);  // as the transform left it
  }
  EXPECT_EQ(apply_->call(0).args[0], 0x600000u);
  // No records: no calls, AL = 0.
  st8(kItem + ModelItem::kRecordCount, 0);
  apply_->clear();
  call_this(ModelItem_TraverseSlot15, kItem, 0x600000u, 0x77u, 0x1u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(apply_->count(), 0u);
}

TEST_F(TraversalTest, BoundWalkUsesTheBitsAsTheyWereAtTheStart) {
  // The first object unbinds record 2 (object 0, bit cleared) and binds record 1.
  slots_[10]->pops(4).does([this](GuestContext&, const FakeCall&) {
    // Object pointers are read during the walk: record 2 was bound at the start, but is skipped
    // once its object is 0.
    st32(rec(2) + ModelRecord::kObject, 0);
    // Bit 1 is set too late to count: the walk goes by the starting 0b10101, so record 1 is not
    // reached even though it now has an object.
    st32(kItem + ModelItem::kBoundBits, 0b00011);
    st32(obj(1), kVtable);
    st32(rec(1) + ModelRecord::kObject, obj(1));
  });
  call_this(ModelItem_ForwardSlot10, kItem, 0u);
  EXPECT_EQ(receivers(10), (std::vector<uint32_t>{obj(0)}));
}

TEST_F(TraversalTest, Slot23HasAZeroFlagWordAndSlot18TheCallers) {
  slots_[23]->pops(12);
  slots_[18]->pops(12);
  st8(kItem + ModelItem::kRecordCount, 4);
  call_this(ModelItem_TraverseSlot23, kItem, 0x600000u, 0x77u, 0x99u);
  EXPECT_EQ(receivers(23), (std::vector<uint32_t>{obj(0), obj(2), obj(3)}));
  // Neither the caller's 0x99 nor the transform's 0x100 reaches the objects here, while slot 18
  // below gets 0x2 | 0x100 = 0x102.
  EXPECT_EQ(slots_[23]->call(0).args[2], 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
  call_this(ModelItem_TraverseSlot18, kItem, 0x600000u, 0x77u, 0x2u);
  EXPECT_EQ(receivers(18), (std::vector<uint32_t>{obj(0), obj(2)}));
  EXPECT_EQ(slots_[18]->call(0).args[2], 0x102u);
  // Both transform even without records.
  st8(kItem + ModelItem::kRecordCount, 0);
  call_this(ModelItem_TraverseSlot23, kItem, 0x600000u, 0x77u, 0x99u);
  call_this(ModelItem_TraverseSlot18, kItem, 0x600000u, 0x77u, 0x2u);
  // Two runs with records and two without make 4, whereas ModelItem_TraverseSlot15 skips the
  // transform when the count is 0.
  EXPECT_EQ(apply_->count(), 4u);
}

TEST_F(TraversalTest, QueryStopsAtAHitOnlyWhenAskedForTheFirst) {
  // The fake object reports a hit by writing 1 at query + 192; the byte at query + 193 decides
  // whether the walk ends there.
  slots_[16]->pops(12).does([](GuestContext&, const FakeCall& k) { st8(k.args[1] + 192, 1); });
  st8(kQuery + 193, 0);
  call_this(ModelItem_QuerySlot16, kItem, 0x600000u, kQuery, 0u);
  EXPECT_EQ(receivers(16).size(), 2u);
  slots_[16]->clear();
  st8(kQuery + 192, 0);
  st8(kQuery + 193, 1);
  call_this(ModelItem_QuerySlot16, kItem, 0x600000u, kQuery, 0u);
  EXPECT_EQ(receivers(16), (std::vector<uint32_t>{obj(0)}));
  EXPECT_EQ(slots_[16]->call(0).args[1], kQuery);
}

TEST_F(TraversalTest, VisitDrawsVisibleRootObjectsAndTheChildrenWithCombinedParameters) {
  auto& combine = fake(guest_addr::RenderParams_Combine, "Combine");
  auto& cast = fake(guest_addr::ItemList_BroadcastSlot5Any, "Broadcast").returns(0x10);
  slots_[5]->pops(12);
  // Root nodes: object 0 (visible, answers 1) and object 2 (hidden).
  st8(obj(0) + 16, 1);
  st8(obj(2) + 16, 0);
  // Links hold the address of the node 4 bytes into an object, not the object's start, and 0 ends
  // the chain.
  put_words(obj(0) + 4, {0, obj(2) + 4});
  put_words(obj(2) + 4, {obj(0) + 4, 0});
  put_words(kItem + ModelItem::kRootNodes, {obj(0) + 4, obj(2) + 4});
  slots_[5]->returns(1);
  st32(guest_data::VisitMode, 3);
  EXPECT_EQ(call_this(ModelItem_Visit, kItem, 0x600000u, 0x610000u, 0x2u), 12);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(receivers(5), (std::vector<uint32_t>{obj(0)}));
  const FakeCall& k = slots_[5]->call(0);
  EXPECT_EQ(k.args[0], kItem + 136);
  EXPECT_EQ(k.args[2], 0x142u);  // the transform's bit and 0x40
  uint32_t local = k.args[1];
  EXPECT_EQ(combine.call(0).args[0], local);
  EXPECT_EQ(combine.call(0).args[1], kItem + 76);
  EXPECT_EQ(combine.call(0).args[2], 0x610000u);
  EXPECT_EQ(cast.count(), 0u);
  // With children too: their broadcast answer ORs in; no transform without VisitMode bit 0.
  st32(kItem + ModelItem::kChildren, 0x620004);
  st32(guest_data::VisitMode, 2);
  call_this(ModelItem_Visit, kItem, 0x600000u, 0x610000u, 0x2u);
  EXPECT_EQ(c.g_eax, 0x11u);
  EXPECT_EQ(cast.call(0).args[0], kItem + 136);
  EXPECT_EQ(cast.call(0).args[2], 0x42u);
  // The kChildren word points at a node 4 bytes into the child, so 0x620004 goes out as 0x620000.
  EXPECT_EQ(cast.call(0).args[3], 0x620000u);
  EXPECT_EQ(apply_->count(), 1u);
  // Nothing under the item: 0, nothing combined.
  put_words(kItem + ModelItem::kRootNodes, {0, 0});
  st32(kItem + ModelItem::kChildren, 0);
  call_this(ModelItem_Visit, kItem, 0x600000u, 0x610000u, 0x2u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(combine.count(), 2u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(TraversalTest, AttachmentQueryRebasesTheAnsweredNodeUnlessAskedNotTo) {
  auto& local = fake(guest_addr::SceneNode_BuildLocalMatrix, "BuildLocalMatrix").pops(4);
  auto& rebase = fake(guest_addr::TransformRecord_ApplyMatrix, "SetFromMatrix").pops(4);
  slots_[12]->pops(16);
  int n = 0;
  // With n starting at 0 the first object answers 0 and the second 0x55, so the walk must go on
  // past an empty answer. Setting n before a later call picks which object answers.
  slots_[12]->does([&n](GuestContext& g, const FakeCall&) { g.g_eax = ++n >= 2 ? 0x55u : 0u; });
  EXPECT_EQ(call_this(ModelItem_QueryAttachments, kItem, 1u, 0x630000u, 0u, 0x640000u), 16);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(receivers(12), (std::vector<uint32_t>{obj(0), obj(2)}));
  EXPECT_EQ(slots_[12]->call(0).args[3], 0x640000u);
  EXPECT_EQ(local.call(0).ecx, kItem);
  EXPECT_EQ(rebase.call(0).ecx, 0x630000u);
  EXPECT_EQ(rebase.call(0).args[0], local.call(0).args[0]);
  n = 1;
  call_this(ModelItem_QueryAttachments, kItem, 1u, 0x630000u, 4u, 0x640000u);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(rebase.count(), 1u);
  // The two calls now count to -9 and -8, below 2, so no object answers and the record is not
  // rebased.
  n = -10;
  call_this(ModelItem_QueryAttachments, kItem, 1u, 0x630000u, 0u, 0x640000u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(rebase.count(), 1u);
}

TEST_F(TraversalTest, CollectRebasesOnlyTheEntriesTheObjectsAdded) {
  auto& local = fake(guest_addr::SceneNode_BuildLocalMatrix, "BuildLocalMatrix").pops(4);
  auto& rebase = fake(guest_addr::TransformRecord_ApplyMatrix, "SetFromMatrix").pops(4);
  constexpr uint32_t kList = 0x650000;
  constexpr uint32_t kData = 0x660000;
  put_words(kList + 8, {1, kData});
  // Each object just raises the count at list + 8, from 1 to 3 over the two calls. Entry 0 was
  // there before, so the rebased records are 1 and 2, at 48-byte steps: kData + 48 and kData + 96.
  slots_[11]->pops(12).does([](GuestContext&, const FakeCall& k) {
    st32(k.args[1] + 8, ld32(k.args[1] + 8) + 1);
  });
  EXPECT_EQ(call_this(ModelItem_CollectSlot11, kItem, 7u, kList, 0u), 12);
  EXPECT_EQ(receivers(11), (std::vector<uint32_t>{obj(0), obj(2)}));
  EXPECT_EQ(local.count(), 1u);
  ASSERT_EQ(rebase.count(), 2u);
  EXPECT_EQ(rebase.call(0).ecx, kData + 48);
  EXPECT_EQ(rebase.call(1).ecx, kData + 96);
  call_this(ModelItem_CollectSlot11, kItem, 7u, kList, 4u);
  EXPECT_EQ(rebase.count(), 2u);
  slots_[11]->does([](GuestContext&, const FakeCall&) {});
  call_this(ModelItem_CollectSlot11, kItem, 7u, kList, 0u);
  // Still 1: the matrix is built neither when flags bit 2 is set nor when no entry was added.
  EXPECT_EQ(local.count(), 1u);
}

}  // namespace model_item_traversal_test
