/*
 * Runs the two set-ups and the rating on guest memory laid out by hand, with the guest routines
 * they call replaced by fakes that return chosen values. The fixture builds an object that passes
 * the set-up checks; a test then alters fields or fake results and calls again. Later expectations
 * in a test therefore rest on what its earlier calls left in memory. Field offsets are written as
 * plain numbers, so a changed constant in the header shows up as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace area_objects_test {

// The blocks lie 0x10000 apart, far more than the largest offset used, 1232, so writes to one do
// not reach the next.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kItem = 0x530000;

class AreaObjectsTest : public GuestTest {
 protected:
  // Kept as pointers so that tests can read the recorded arguments or change the returned value.
  FakeGuestFunction *attach_ = nullptr, *region_ = nullptr, *state_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObject + 4, kScene);
    st32(kObject + 16, kRes);
    put_words(kObject + 852, {0x02000011u, 0x01000022u});
    stf32(guest_data::FloatZero, 0.0f);
    // The pops count is four bytes for each stack argument, with the object itself in ecx: four
    // arguments make 16.
    attach_ = &fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(kItem);
    st32(kItem + 400, 0x540000);
    fake(guest_addr::Object_InitIdSlots, "IdSlots").pops(4);
    fake(guest_addr::GameObject_SetControllerParams, "Params").pops(16);
    fake(guest_addr::GameObject_SetControllerValue120, "Value120").pops(4);
    region_ = &fake(guest_addr::AssetRefB_Create, "Region").pops(8).returns(0x550000);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    state_ = &fake(guest_addr::BehaviourObject_EnterState9, "State9").pops(8);
    fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
    fake(guest_addr::SceneObject_SetScale, "Scale").pops(4);
  }
};

TEST_F(AreaObjectsTest, GuardSetUpWithDefaults) {
  // Region id, then zeros for the spawn value and the delay, which must turn into the defaults 100
  // and 2.
  put_words(kRes + 52, {0x0B000005u, 0, 0});
  EXPECT_EQ(call_this(AreaGuard_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).args[0], 0x02000011u);
  EXPECT_EQ(attach_->call(0).args[2], 1u);
  EXPECT_EQ(region_->call(0).args[0], 0x0B000005u);
  EXPECT_EQ(region_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObject + 1224), 0x550000u);
  EXPECT_EQ(ldf32(kObject + 1228), 100.0f);
  EXPECT_EQ(ldf32(kObject + 1232), 2.0f);
  EXPECT_EQ(ld32(kObject + 1220) & 0x1000u, 0x1000u);
  EXPECT_EQ(state_->call(0).args[0], 0x7F7FFFFFu);
  // Overwrites offsets 56 and 60 and leaves the region id at 52, so the same set-up now has to
  // keep 7 and 3.
  put_floats(kRes + 56, {7.0f, 3.0f});
  EXPECT_EQ(call_this(AreaGuard_SetUp, kObject), 0);
  EXPECT_EQ(ldf32(kObject + 1228), 7.0f);
  EXPECT_EQ(ldf32(kObject + 1232), 3.0f);
  region_->returns(0);
  EXPECT_EQ(call_this(AreaGuard_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObject + 16, 0);
  EXPECT_EQ(call_this(AreaGuard_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(AreaObjectsTest, ShooterSetUpRefusesBothFlags) {
  put_words(kRes + 36, {0x80});
  put_words(kRes + 52, {0x0B000005u, 0x0B000006u});
  st32(kObject + 952, 0);
  EXPECT_EQ(call_this(AreaShooter_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);  // bit 0x80 alone
  EXPECT_EQ(region_->call(0).args[1], 0x0B000006u);
  EXPECT_EQ(ld32(kObject + 1220) & 4u, 4u);
  // The first call stored 0x80 here. This replaces it with the other flag, and the record supplies
  // 0x80 again, so the union holds both.
  st32(kObject + 952, 0x20000);
  EXPECT_EQ(call_this(AreaShooter_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Without a resource record the region stays 0 and the set-up goes on.
  st32(kObject + 16, 0);
  // Cleared by hand, because the set-up does not touch the region field when there is no record.
  st32(kObject + 1224, 0);
  EXPECT_EQ(call_this(AreaShooter_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 1224), 0u);
}

TEST_F(AreaObjectsTest, ShooterRating) {
  const uint32_t kChar = 0x560000;
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::FloatTwo, 2.0f);
  stf32(guest_data::Float_2F5624, 25.0f);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  auto& in_region = fake(guest_addr::TestActiveCharacterAgainstRecord, "InRegion").returns(1);
  auto& in_circle = fake(guest_addr::PathAsset_InAnyCircle, "InCircle").pops(4).returns(0);
  st32(kObject + 1224, 0x550000);
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  // Offsets of 3 and 4 in x and z give exactly 25. The height of 9 would push the sum to 106 if it
  // were counted.
  put_floats(kChar + 200, {3.0f, 9.0f, 4.0f, 1.0f});
  EXPECT_EQ(call_this(AreaShooter_RateCharacter, kObject), 0);
  EXPECT_EQ(c.fpop(), 1.0);
  EXPECT_EQ(in_circle.call(0).args[0], kChar + 200);
  in_circle.returns(1);  // inside a circle: by distance; 25 is not below 25
  EXPECT_EQ(call_this(AreaShooter_RateCharacter, kObject), 0);
  EXPECT_EQ(c.fpop(), 0.0);
  stf32(kChar + 200, 2.0f);  // 4 + 16 = 20 < 25
  EXPECT_EQ(call_this(AreaShooter_RateCharacter, kObject), 0);
  EXPECT_EQ(c.fpop(), 2.0);
  // Outside the region and without a character, the rating must come out as zero.
  in_region.returns(0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(call_this(AreaShooter_RateCharacter, kObject), 0);
  EXPECT_EQ(c.fpop(), 0.0);
}

// The squared distance is compared unrounded: the floats 0.28 and 0.96 give 0.28^2 + 0.96^2 just
// below 1 at 53 bits (1 - 4.05e-8, near enough: a rating) and exactly 1 at 24 bits (not below
// the bound 1: zero). Worked out with exact fractions.
TEST_F(AreaObjectsTest, ShooterRatingComparesTheUnroundedDistance) {
  const uint32_t kChar = 0x560000;
  stf32(guest_data::FloatTwo, 2.0f);
  stf32(guest_data::Float_2F5624, 1.0f);
  st32(kObject + 1224, 0);  // no region: by distance
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  put_floats(kScene + 200, {0.28f, 5.0f, 0.96f, 1.0f});
  put_floats(kChar + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  struct Case {
    uint16_t cw;
    // Bits 8 and 9 of the x87 control word select the precision: 3 in 0x037F for the widest, 0 in
    // 0x007F for 24 bits.
    double rating;
  } cases[] = {{0x037F, 2.0}, {0x007F, 0.0}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(AreaShooter_RateCharacter, kObject), 0);
    EXPECT_EQ(c.fpop(), k.rating) << k.cw;
  }
}

}  // namespace area_objects_test
