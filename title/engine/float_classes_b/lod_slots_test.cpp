/*
 * Runs the refresh, select and activate routines of the level-of-detail slots on an instance laid
 * out by hand, with the engine calls around them faked and logged. Slot 1 starts as the current
 * slot with equal wanted and loaded references, so a test changes just the state it is about.
 * Select and activate both end in a refresh, so their tests also see its calls. The resolving fake
 * gives a fixed answer whatever the reference holds, while the assign and init fakes really write
 * memory, because later comparisons depend on it.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"

namespace lod_slots_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kRecord = 0x510000;  // slot 1's ModelLodSlot
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x521000;
constexpr uint32_t kEntry = 0x530000;
// This is the record the chain selection answers, kept apart from kEntry, which is what resolving
// a reference answers.
constexpr uint32_t kLodRecord = 0x531000;
constexpr uint32_t kPoint = 0x540000;
constexpr uint32_t kWorld = 0x550000;
// The chain starts begin at offset 84 with 16 bytes for each slot, which puts slot 1 at offset
// 100.
constexpr uint32_t kStart1 = kSelf + 84 + 16;

using Log = std::vector<std::string>;

class LodSlotsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(kSelf + 148 + 4, kRecord);
    // With slot 1 current, the routines test and clear bit 0x02 in the reload and finish bytes.
    st32(kSelf + 76, 1);
    st32(kPackage + 36, kRoot);
    // The wanted reference lies at offset 44 and the loaded one at 60. Equal package and ID in
    // both mean that nothing has to be reloaded.
    put_words(kRecord + 44, {kPackage, 0x0C000001u, 0, 0, kPackage, 0x0C000001u, 0, 0});
    // Activation refuses an entry whose data word is 0, so it has to be non-null here.
    st32(kEntry + 12, 0x560000);
    // The ID differs from the loaded one, so selecting this record changes the wanted entry and
    // causes a reload.
    put_words(kLodRecord, {0x0C000002u});
    st32(kLodRecord + 12, 0x570000);
    // The counter must differ from the stamp in the slot record, or the first selection would
    // count as already made in this frame.
    st32(guest_data::ModelFrameCounter, 100);
    st32(guest_data::ActiveAssetManager, kWorld);
    clear_ = &fake(guest_addr::Array104Ext_Clear, "ShapeStateArray_Release");
    // Copies package, ID and generation. Without the copy the two references would still differ
    // after a reload, and the next refresh would reload again.
    assign_ = &fake(guest_addr::PackageRef_Assign, "PackageRef_Assign").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 3; ++i) st32(k.ecx + 4 * i, ld32(k.args[0] + 4 * i));
    });
    init_ = &fake(guest_addr::PackageRef_Init, "PackageRef_Init").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx, ld32(k.args[0]));
      st32(k.ecx + 4, ld32(k.args[0] + 4));
      st32(k.ecx + 8, 0xFFFFFFFFu);
    });
    get_ = &fake(guest_addr::PackageRef_Get116, "PackageRef_Get116").returns(kEntry);
    remap_ = &fake(guest_addr::ModelRig_MapLayerNodes, "BuildSlotRemap").pops(8);
    shapes_ = &fake(guest_addr::ModelRig_SizePartRecords, "BuildShapeStates").pops(8);
    finish_ = &fake(guest_addr::ModelRig_UpdateLayerMask, "FinishSlotLoad");
    // The distance comes back on the floating-point stack. 12.5 is exact as a float, so it can be
    // compared for equality after the conversion.
    distance_ = &fake(guest_addr::PointList_NearestDistance, "NearestDistance").pops(4).returns_st0(12.5);
    chain_ = &fake(guest_addr::RecordChain_SelectByValue, "RecordChain_SelectByValue").returns(kLodRecord);
    select_ = &fake(guest_addr::ModelRig_SelectLayer, "SelectSlot").pops(8);
    rebuild_ = &fake(guest_addr::ModelInstance_RebuildMatrices, "RebuildMatrices");
    prepare_ = &fake(guest_addr::RenderModel_SkinParts, "PrepareRender").pops(4);
  }
  uint32_t refresh() {
    EXPECT_EQ(call_this(ModelInstance_RefreshLodSlot, kSelf, 1u), 4);
    return c.al();
  }
  FakeGuestFunction *clear_, *assign_, *init_, *get_, *remap_, *shapes_, *finish_, *distance_, *chain_, *select_,
      *rebuild_, *prepare_;
};

TEST_F(LodSlotsTest, RefreshDoesNothingWhenTheEntriesAgree) {
  EXPECT_EQ(refresh(), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(LodSlotsTest, RefreshReloadsAChangedEntry) {
  // A block from the fake heap lets the test see that the old remap table is really freed.
  uint32_t remap = heap_.alloc(16);
  st32(kRecord + 76, remap);
  st32(kRecord + 48, 0x0C000009u);  // a new wanted ID
  // Reloads are requested for slots 0 and 1. Only bit 0x02 of the current slot may go, which
  // leaves 0x01.
  st8(kSelf + 12, 0x03);
  st8(kSelf + 13, 0x02);
  EXPECT_EQ(refresh(), 1u);
  // The order matters: the wanted reference is copied before resolving, because it is the loaded
  // one that gets resolved, and the layer mask is updated after both tables are built.
  EXPECT_EQ(call_log(), (Log{"MemFree", "ShapeStateArray_Release", "PackageRef_Assign", "PackageRef_Get116",
                             "BuildSlotRemap", "BuildShapeStates", "FinishSlotLoad"}));
  EXPECT_FALSE(heap_.live(remap));
  EXPECT_EQ(ld32(kRecord + 76), 0u);
  EXPECT_EQ(clear_->call(0).ecx, kRecord + 32);
  EXPECT_EQ(assign_->call(0).ecx, kRecord + 60);
  EXPECT_EQ(assign_->call(0).args[0], kRecord + 44);
  EXPECT_EQ(ld32(kRecord + 64), 0x0C000009u);
  EXPECT_EQ(get_->call(0).ecx, kRecord + 60);
  EXPECT_EQ(remap_->call(0).args[0], kRoot);
  EXPECT_EQ(remap_->call(0).args[1], kEntry);
  EXPECT_EQ(shapes_->call(0).ecx, kSelf);
  EXPECT_EQ(ld8(kSelf + 12), 0x01u);  // the current slot's bit only
  EXPECT_EQ(ld8(kSelf + 13), 0x00u);
}

TEST_F(LodSlotsTest, RefreshRequestsAndUnresolvedEntries) {
  // A finish request alone updates the layer mask but loads nothing, so the answer stays 0.
  st8(kSelf + 13, 0x02);  // finishing only
  EXPECT_EQ(refresh(), 0u);
  EXPECT_EQ(call_log(), (Log{"FinishSlotLoad"}));
  EXPECT_EQ(ld8(kSelf + 13), 0u);
  clear_calls();
  st8(kSelf + 12, 0x02);  // a reload whose entry does not resolve keeps its request
  get_->returns(0);
  EXPECT_EQ(refresh(), 0u);
  // The remap pointer is 0 here, so nothing is freed. After the failed resolve neither the
  // builders nor the layer mask update run.
  EXPECT_EQ(call_log(), (Log{"ShapeStateArray_Release", "PackageRef_Assign", "PackageRef_Get116"}));
  EXPECT_EQ(ld8(kSelf + 12), 0x02u);
}

TEST_F(LodSlotsTest, SelectOncePerFrame) {
  // A stamp equal to the frame counter means the slot has been chosen in this frame, so the wanted
  // entry at offset 44 is resolved and no distance is measured.
  st32(kRecord + 80, 100);
  get_->returns(0x580000);
  EXPECT_EQ(call_this(ModelInstance_SelectLod, kSelf, 1u, kPoint), 8);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(get_->call(0).ecx, kRecord + 44);
  EXPECT_EQ(distance_->count(), 0u);
}

TEST_F(LodSlotsTest, SelectByDistance) {
  st32(kStart1, kPackage);
  // The lowest and highest step are bytes of the instance and reach the chain selection widened to
  // full arguments.
  st8(kSelf + 18, 1);
  st8(kSelf + 19, 6);
  EXPECT_EQ(call_this(ModelInstance_SelectLod, kSelf, 1u, kPoint), 8);
  EXPECT_EQ(c.g_eax, kLodRecord);
  EXPECT_EQ(distance_->call(0).ecx, kWorld);
  EXPECT_EQ(distance_->call(0).args[0], kPoint);
  const FakeCall& k = chain_->call(0);
  EXPECT_EQ(k.args[0], kRoot);
  EXPECT_EQ(k.args[1], kStart1);
  EXPECT_EQ(k.args[2], kRecord + 84);
  EXPECT_EQ(k.args[3], 1u);
  EXPECT_EQ(k.args[4], 6u);
  EXPECT_EQ(k.arg_f32(5), 12.5f);
  EXPECT_EQ(ld32(kRecord + 80), 100u);
  ASSERT_EQ(init_->count(), 1u);
  EXPECT_EQ(init_->call(0).ecx, kRecord + 44);
  EXPECT_EQ(ld32(kRecord + 48), 0x0C000002u);
  EXPECT_EQ(select_->call(0).args[0], 1u);
  EXPECT_EQ(select_->call(0).args[1], 0u);
  EXPECT_EQ(remap_->count(), 1u);  // the new entry is loaded
  // The same record next frame: the wanted reference stays.
  st32(guest_data::ModelFrameCounter, 101);
  call_this(ModelInstance_SelectLod, kSelf, 1u, kPoint);
  EXPECT_EQ(init_->count(), 1u);
  EXPECT_EQ(remap_->count(), 1u);
}

TEST_F(LodSlotsTest, SelectWithoutRootOrUsableRecord) {
  call_this(ModelInstance_SelectLod, kSelf, 1u, kPoint);  // the chain start names no package
  EXPECT_EQ(c.g_eax, 0u);
  st32(kStart1, kPackage);
  // A record without data is refused before the stamp is written, so the stamp stays 0 and a later
  // call in the same frame tries again.
  st32(kLodRecord + 12, 0);
  call_this(ModelInstance_SelectLod, kSelf, 1u, kPoint);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRecord + 80), 0u);
  call_this(ModelInstance_SelectLod, kSelf, 2u, kPoint);  // no record for slot 2
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(LodSlotsTest, ActivateCreatesTheRecordAndLoadsTheEntry) {
  auto& ctor = fake(guest_addr::RigLayer_ctor, "ModelLodSlot_ctor").does([](GuestContext& g, const FakeCall& k) {
    // Activation goes on to refresh the new record, which reads its remap pointer; it has to be 0
    // there, or the refresh would pass a stray value to MemFree.
    for (uint32_t i = 0; i < 88; i += 4) st32(k.ecx + i, 0);  // the record's defaults, as far as used here
    g.g_eax = k.ecx;
  });
  st32(kSelf + 84 + 32, kPackage);  // slot 2's chain start
  // The first word of the entry is its ID. The wanted reference takes this ID, together with the
  // package of the chain start.
  put_words(kEntry, {0x0C000005u});
  EXPECT_EQ(call_this(ModelInstance_ActivateLodSlot, kSelf, 2u), 4);
  EXPECT_EQ(c.al(), 1u);
  uint32_t r = ld32(kSelf + 148 + 8);
  ASSERT_NE(r, 0u);
  EXPECT_EQ(heap_.size(r), 88u);
  EXPECT_EQ(ctor.call(0).ecx, r);
  EXPECT_EQ(ld32(kSelf + 76), 2u);
  EXPECT_EQ(ld32(kSelf + 80), r);
  EXPECT_EQ(ld32(r + 44), kPackage);
  EXPECT_EQ(ld32(r + 48), 0x0C000005u);
  EXPECT_EQ(ld32(r + 52), 0xFFFFFFFFu);
  EXPECT_EQ(rebuild_->count(), 1u);
  EXPECT_EQ(prepare_->call(0).args[0], 1u);
  // The fake rebuild does not set the flag, and activation itself only turns a nonzero value into
  // 1, so 0 stays 0.
  EXPECT_EQ(ld8(kSelf + 16), 0u);
  // With valid matrices: the renderer's state word instead of a rebuild.
  st8(kSelf + 16, 5);
  call_this(ModelInstance_ActivateLodSlot, kSelf, 2u);
  EXPECT_EQ(ld32(guest_data::VisitMode), 2u);
  EXPECT_EQ(ld8(kSelf + 16), 1u);
  EXPECT_EQ(rebuild_->count(), 1u);
  // The second activation finds the record made by the first and constructs no other.
  EXPECT_EQ(ctor.count(), 1u);
}

TEST_F(LodSlotsTest, ActivateFailures) {
  get_->returns(0);  // no package at the chain start
  EXPECT_EQ(call_this(ModelInstance_ActivateLodSlot, kSelf, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  // The slot is made current before its entry is resolved, so it stays current although the
  // activation fails.
  EXPECT_EQ(ld32(kSelf + 80), kRecord);
  // Slot 3 has no record, so one must be allocated. When that fails the index has already moved to
  // 3 and the current record is null.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(ModelInstance_ActivateLodSlot, kSelf, 3u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kSelf + 76), 3u);
  EXPECT_EQ(ld32(kSelf + 80), 0u);
}

}  // namespace lod_slots_test
