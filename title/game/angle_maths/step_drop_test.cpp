/*
 * Checks an object that falls in drops: set-up attaches two items and takes the start height, a
 * drop notification lowers the rest height, and repeated steps speed the fall up until the scene
 * object's height at +204 meets it. The object's own fields carry the state between calls: +744
 * rest height, +752 speed, +956 whether the first step has run, +968 drops left. Most cases write
 * these fields directly, so they start in mid-fall without running set-up.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/angle_maths/fall_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace step_drop_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItemA = 0x520000, kItemB = 0x521000;

class StepDropTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 40);
    st32(kVtable + 4 * 37, 0x5F0000);
    fake(0x5F0000, "slot37").pops(8);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    // This is the speed gained per step. At 0.5 the sums in DropsFallAndRest are exact in binary
    // floating point, so they can be compared for equality.
    stf32(guest_data::FloatHundredth, 0.5f);
    stf32(guest_data::Float_2F5620, 1.0f);
    stf32(guest_data::Float_2F561C, 2.0f);
    stf32(guest_data::FloatZero, 0.0f);
  }
  uint32_t step() {
    EXPECT_EQ(call_this(StepDrop_Step, kObject), 0);
    return c.g_eax;
  }
};

TEST_F(StepDropTest, SetUpAttachesTwoItems) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x530000);
  // The fake answers by the type in its second argument, so the two items stay distinguishable and
  // their attach order can be checked.
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 0x0200009Au ? kItemA : kItemB;
  });
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  st32(kObject + 16, 0x540000);
  st32(0x540000 + 52, 3);
  stf32(kScene + 204, 6.0f);
  EXPECT_EQ(call_this(StepDrop_SetUp, kObject, 9u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.call(0).args[0], 0x0100006Bu);
  EXPECT_EQ(create.count(), 2u);
  EXPECT_EQ(attach.call(0).args[0], kItemA);
  EXPECT_EQ(attach.call(1).args[0], kItemB);
  EXPECT_EQ(ld8(kItemA + 124), 19u);
  EXPECT_EQ(ld8(kItemB + 124), 19u);
  EXPECT_EQ(ld32(kObject + 968), 3u);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(ldf32(kObject + 744), 6.0f);
  // No item created, or no record found, ends set-up with -1; its one argument is still popped.
  create.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(StepDrop_SetUp, kObject, 9u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  find.returns(0);
  EXPECT_EQ(call_this(StepDrop_SetUp, kObject, 9u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(StepDropTest, FirstStepPlacesTheTurnedItem) {
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(kItemB);
  put_floats(guest_data::DefaultOrientation, {1.0f, 0.0f, 0.0f, 1.0f});
  stf32(kItemB + 216, 0.0f);  // angle 0: the vector unchanged
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(floats_at(kItemB + 200, 4), (std::vector<float>{1.0f, 1.0f, -2.0f, 1.0f}));
  EXPECT_EQ(ld32(kObject + 956), 1u);
}

TEST_F(StepDropTest, DropsFallAndRest) {
  st32(kObject + 956, 1);
  stf32(kScene + 204, 10.0f);
  stf32(kObject + 744, 10.0f);
  st32(kObject + 968, 1);
  const uint32_t kDrop = 0x550000, kStep = 0x551000;
  st32(kDrop + 24, kStep);
  // A drop of 2.0 with starting speed 0.25: the rest height goes from 10.0 to 8.0 and the one
  // remaining drop is used up.
  put_floats(kStep + 4, {2.0f, 0.0f, 0.25f});
  EXPECT_EQ(call_this(StepDrop_OnDrop, kObject, 0u, kDrop), 8);
  EXPECT_EQ(ldf32(kObject + 744), 8.0f);
  EXPECT_EQ(ldf32(kObject + 752), 0.25f);
  EXPECT_EQ(ld32(kObject + 968), 0u);
  EXPECT_EQ(step(), 2u);  // speed 0.75: 9.25
  EXPECT_EQ(ldf32(kScene + 204), 9.25f);
  EXPECT_EQ(step(), 2u);  // speed 1.25: 8.0
  EXPECT_EQ(ldf32(kScene + 204), 8.0f);
  // The fall landed exactly on 8.0, which is not below the rest height, so the speed is kept.
  EXPECT_EQ(ldf32(kObject + 752), 1.25f);
  // Resting with no steps left: the child's flag cleared and the end asked for.
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0x560000);
  st8(0x560000 + 201, 0xFF);
  EXPECT_EQ(step(), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(0x560000 + 201), 0x7Fu);
  EXPECT_EQ(child.call(0).args[0], 0u);
  child.returns(0);
  EXPECT_EQ(step(), 2u);
  // A null drop record changes nothing.
  EXPECT_EQ(call_this(StepDrop_OnDrop, kObject, 0u, 0u), 8);
  EXPECT_EQ(ld32(kObject + 968), 0u);
}

TEST_F(StepDropTest, OvershootSnapsToTheRestHeight) {
  st32(kObject + 956, 1);
  stf32(kScene + 204, 8.2f);
  stf32(kObject + 744, 8.0f);
  stf32(kObject + 752, 1.0f);
  // Speed 1.0 + 0.5 = 1.5 would take 8.2 to 6.7, below the rest height, so the height becomes 8.0
  // and the speed zero. The landing step still returns 2.
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(ldf32(kScene + 204), 8.0f);
  EXPECT_EQ(ld32(kObject + 752), 0u);
}

// The new height is tested before it is rounded (fall_test_support).
TEST_F(StepDropTest, NewHeightIsTestedBeforeItIsRounded) {
  using namespace fall_test_support;
  for (const FallCase& k : kFallCases) {
    c.g_fpu_cw = k.cw;
    st32(kObject + 956, 1);
    st32(kScene + 204, kHeightAboveRest);
    stf32(kObject + 744, kRestHeight);
    // From zero speed, the new speed is the speed step itself. The final height is the same for
    // every control word, so the speed is what shows how the unrounded height compared with the
    // rest height.
    stf32(kObject + 752, 0.0f);
    st32(guest_data::FloatHundredth, kSpeedStep);
    EXPECT_EQ(step(), 2u);
    EXPECT_EQ(ldf32(kScene + 204), kRestHeight) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObject + 752), k.speed) << std::hex << k.cw;
  }
}

}  // namespace step_drop_test
