/*
 * Checks the piece group node against guest memory, with the engine calls it makes replaced by
 * fakes. The tests write fields by raw byte offset instead of through the named constants, so a
 * change of layout shows up as a failure. They cover construction and allocation, the working out
 * of radius and margin, and the viewer test by single point and by point list. The fixture's
 * constants must be in place first, since the node code reads its zero, its growth step and its
 * fallback viewer from guest memory.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace piece_group_node_test {

// The four blocks lie 0x10000 bytes apart, so the largest offset used, 1208 in the owner, cannot
// run into the next one.
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kCamera = 0x520000;
constexpr uint32_t kList = 0x530000;

class GroupNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTen, 10.0f);
    // This puts the viewer at the origin whenever no camera is found.
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
  }
};

TEST_F(GroupNodeTest, ConstructAndCreate) {
  auto& query = fake(guest_addr::ModelQuery_Construct, "ModelQuery_Construct");
  // The fake runs in the middle of the construction and pins its order: the base vtable and the
  // cleared word must be there before ResourceNode_Init, and the final vtable comes later.
  auto& init = fake(guest_addr::ResourceNode_Init, "ResourceNode_Init").does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.ecx), guest_data::ResourceNode_vtable);
    EXPECT_EQ(ld32(k.ecx + 144), 0u);
  });
  // Non-zero values go in first, so the zeros checked later prove that the constructor wrote them.
  st32(kNode + 144, 5);
  st32(kNode + 208, 5);
  EXPECT_EQ(call_this(PieceGroupNode_Construct, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(query.call(0).ecx, kNode + 28);
  EXPECT_EQ(init.calls().size(), 1u);
  EXPECT_EQ(ld32(kNode), guest_data::PieceGroupNode_vtable);
  EXPECT_EQ(ldf32(kNode + 200), 60.0f);
  EXPECT_EQ(ld32(kNode + 208), 0u);
  call_this(PieceGroupNode_IsIdle, kNode);
  EXPECT_EQ(c.g_eax, 1u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(PieceGroupNode_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 216u);
  // The count is still 1, so a failed allocation never reaches the constructor.
  EXPECT_EQ(init.calls().size(), 1u);
  alloc.returns(0x540000);
  call_std(PieceGroupNode_Create);
  EXPECT_EQ(c.g_eax, 0x540000u);
  EXPECT_EQ(ld32(0x540000), guest_data::PieceGroupNode_vtable);
}

TEST_F(GroupNodeTest, PrepareGrowsTheRadiusBelowTheMargin) {
  st32(kNode + 36, 0x04);
  st32(kNode + 52, 0x0B000123);
  stf32(kNode + 60, 100.0f);
  // 85 + 10 = 95 is below the margin of 100, so the grown radius is stored.
  stf32(kNode + 200, 85.0f);
  call_this(PieceGroupNode_Prepare, kNode);
  EXPECT_EQ(ldf32(kNode + 200), 95.0f);
  EXPECT_EQ(ldf32(kNode + 204), 100.0f);
  EXPECT_EQ(ld32(kNode + 208), 0x0B000123u);
  call_this(PieceGroupNode_Prepare, kNode);  // 105 would pass the margin: unchanged
  EXPECT_EQ(ldf32(kNode + 200), 95.0f);
  // The data radius first, then the growth.
  st32(kNode + 92, 0x02);
  stf32(kNode + 96, 30.0f);
  // The 95 left from before is replaced by 30, which grows to 40. Growing the old value instead
  // would give 105 and leave the radius alone.
  call_this(PieceGroupNode_Prepare, kNode);
  EXPECT_EQ(ldf32(kNode + 200), 40.0f);
  st32(kNode + 36, 0);
  call_this(PieceGroupNode_Prepare, kNode);
  // Without the margin flag the data radius is taken as it is, and the margin in use drops to 0
  // although the data still holds 100.
  EXPECT_EQ(ldf32(kNode + 200), 30.0f);
  EXPECT_EQ(ldf32(kNode + 204), 0.0f);
}

// The grown radius is compared before it is rounded: 0.1f + 10 is 10.100000001490116 at 0x037F,
// below the margin 0x4121999A (10.100000381f, the float it rounds to), so it is stored; at 0x007F
// the sum is that float and the radius stays. Worked out with exact fractions.
TEST_F(GroupNodeTest, PrepareTestsTheGrownRadiusUnrounded) {
  st32(kNode + 36, 0x04);
  st32(kNode + 60, 0x4121999Au);
  struct Case {
    uint16_t cw;
    uint32_t radius;
  } cases[] = {{0x037F, 0x4121999Au}, {0x007F, 0x3DCCCCCDu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The radius is set anew in each round because the 0x037F case overwrites it.
    stf32(kNode + 200, 0.1f);
    call_this(PieceGroupNode_Prepare, kNode);
    EXPECT_EQ(bits(ldf32(kNode + 200)), k.radius) << k.cw;
  }
}

TEST_F(GroupNodeTest, SinglePointTestIsStrict) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  // The view point (3, 4, 0) lies exactly 5 from the node's point at the origin, which makes the
  // strict comparison testable without rounding.
  put_floats(kCamera + 644, {3, 4, 0, 1});
  // A margin other than 0 selects the node's own point, so no list is looked up.
  stf32(kNode + 204, 1.0f);
  put_floats(kNode + 4, {0, 0, 0});
  stf32(kNode + 200, 5.0f);
  EXPECT_EQ(call_this(PieceGroupNode_IsViewerNear, kNode), 0);
  EXPECT_EQ(c.g_eax, 0u);  // exactly at the radius
  stf32(kNode + 200, 5.5f);
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 1u);
  // Without a camera the default point is the viewer.
  st32(kOwner + 1208, 0);
  // Distance 6 is outside the radius of 5.5 still in force, and 5 below is inside.
  put_floats(kNode + 4, {0, 0, 6});
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  put_floats(kNode + 4, {0, 0, 5});
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(GroupNodeTest, PointListTestUsesEverySecondPoint) {
  auto& lookup = fake(guest_addr::LookupIdOrNone, "Lookup").returns(kList);
  st32(kNode + 208, 0x0B000077);
  stf32(kNode + 204, 0.0f);
  stf32(kNode + 200, 2.0f);
  st32(kList + 72, 3);
  st32(kList + 76, 4);  // points from kList + 80
  // Entries are 40 bytes apart. Entries 0 and 2 are 10 away, outside the radius of 2; entry 1 is
  // only 1 away, so a false answer proves that it was skipped.
  put_floats(kList + 80, {10, 0, 0});
  put_floats(kList + 120, {1, 0, 0});  // entry 1: skipped
  put_floats(kList + 160, {10, 0, 0});
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(lookup.call(0).args[0], 0x0B000077u);
  put_floats(kList + 160, {0, 1, 0});
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 1u);
  // Entry 2 is still within reach, so only the count of 0 can make the answer false.
  st32(kList + 72, 0);
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kList + 72, 3);
  st32(kList + 76, 0);  // no array: false
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  lookup.returns(0);
  call_this(PieceGroupNode_IsViewerNear, kNode);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace piece_group_node_test
