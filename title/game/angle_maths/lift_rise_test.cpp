/*
 * Checks the lift platform and the rising object by calling their set-up and step methods on an
 * object laid out by hand, with the engine calls faked. Both classes use the same block of guest
 * memory and the height at +1028, so a test must write the fields its class reads. Messages to the
 * lift are stored first and acted on by later steps, which is why the tests alternate between
 * sending and stepping.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace lift_rise_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;

// Gives both classes a shared object and keeps two fakes at hand: one counts how often a step
// reaches its final move, the other decides whether the character holds the lift.
class LiftRiseTest : public GuestTest {
 protected:
  FakeGuestFunction *update_ = nullptr, *flags_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 40);
    st32(kVtable + 4 * 37, 0x5F0000);
    // Set-up passes two arguments to slot 37, hence 8 bytes to remove; the five arguments of the
    // model call below make 20.
    fake(0x5F0000, "slot37").pops(8);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    for (uint32_t a : {guest_addr::GameObject_SnapshotTransform, guest_addr::Object_ClearModelSlotA,
                       guest_addr::Object_ClearModelSlotB, guest_addr::Object_UpdateMotionRecordLoad}) {
      fake(a, "step");
    }
    update_ = &fake(guest_addr::TimedObject_MoveAndCarry, "Update");
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
    stf32(guest_data::FloatOne, 1.0f);
    // The climb step is 0.25 here because it is exact in binary, so repeated adding lands on the
    // target without rounding.
    stf32(guest_data::FloatHundredth, 0.25f);
  }
  float height() { return ldf32(kObject + 1028); }
  void step() { EXPECT_EQ(call_this(LiftPlatform_Step, kObject), 0); }
};

TEST_F(LiftRiseTest, LiftSetUpTakesTheResourceValues) {
  st32(kObject + 16, kRes);
  put_words(kRes + 36, {0x77});
  // The zero up speed must leave the field's 0.75 alone, while travel and down speed are replaced.
  // Top becomes the height, 10, and bottom 10 - 3 = 7.
  put_floats(kRes + 56, {3.0f, 0.0f, 0.5f});
  put_floats(kObject + 1180, {9.0f, 0.75f, 9.0f});
  stf32(kObject + 1028, 10.0f);
  EXPECT_EQ(call_this(LiftPlatform_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 952), 0x77u);
  EXPECT_EQ(floats_at(kObject + 1180, 5), (std::vector<float>{3.0f, 0.75f, 0.5f, 10.0f, 7.0f}));
  st32(kObject + 4, 0);
  EXPECT_EQ(call_this(LiftPlatform_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(LiftRiseTest, LiftMovesOnMessagesAndSnapsAtTheEnds) {
  // In field order: travel 3, up speed 1, down speed 2, top 10, bottom 7.
  put_floats(kObject + 1180, {3.0f, 1.0f, 2.0f, 10.0f, 7.0f});
  stf32(kObject + 1028, 10.0f);
  EXPECT_EQ(call_this(LiftPlatform_OnMessage, kObject, 0x1600002Cu, 5u), 8);
  step();
  EXPECT_EQ(height(), 8.0f);
  step();
  EXPECT_EQ(height(), 6.0f);  // overshoots by less than a step
  step();
  EXPECT_EQ(height(), 7.0f);  // snapped; the message cleared
  EXPECT_EQ(ld32(kObject + 1176), 0u);
  step();
  EXPECT_EQ(height(), 7.0f);
  call_this(LiftPlatform_OnMessage, kObject, 0x1600002Bu, 0u);
  step();
  EXPECT_EQ(height(), 8.0f);
  // The new message replaces the pending upward one, so the lift stops at 8, between its ends.
  call_this(LiftPlatform_OnMessage, kObject, 0x12345u, 0u);  // another message: stays
  step();
  EXPECT_EQ(height(), 8.0f);
  // Steps without movement still reach the final move, so all six count.
  EXPECT_EQ(update_->count(), 6u);
}

TEST_F(LiftRiseTest, LiftHoldsWhileTheCharacterFlagsAreSet) {
  st32(guest_data::ActiveCharacter, 0x530000);
  flags_->returns(2);
  put_floats(kObject + 1180, {3.0f, 1.0f, 2.0f, 10.0f, 7.0f});
  stf32(kObject + 1028, 10.0f);
  call_this(LiftPlatform_OnMessage, kObject, 0x1600002Cu, 0u);
  step();
  EXPECT_EQ(height(), 10.0f);
  // A held step returns before the final move and leaves the message pending.
  EXPECT_EQ(update_->count(), 0u);
  EXPECT_EQ(flags_->call(0).args[0], 3u);
}

TEST_F(LiftRiseTest, RisingObjectStartsLowAndClimbs) {
  // Plays the saving of the placed height, which set-up does before lowering the object by 1.0;
  // the other way round, the climb would aim at the lowered height.
  auto& save = fake(guest_addr::Object_SaveModelTransform, "Save").does([](GuestContext&, const FakeCall&) {
    stf32(kObject + 676, 5.0f);
  });
  stf32(kObject + 1028, 5.0f);
  st32(kObject + 956, 0x30);
  EXPECT_EQ(call_this(RisingObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 956), 2u);
  EXPECT_EQ(save.count(), 1u);
  EXPECT_EQ(height(), 4.0f);
  EXPECT_EQ(call_this(RisingObject_Step, kObject), 0);
  EXPECT_EQ(height(), 4.0f);  // not started
  // Started and low-start bits together: four steps of 0.25 climb from 4 to 5, and the fifth finds
  // the height no longer below the saved one and sets it to that.
  st32(kObject + 956, 3);
  for (int i = 0; i < 4; ++i) call_this(RisingObject_Step, kObject);
  EXPECT_EQ(height(), 5.0f);
  call_this(RisingObject_Step, kObject);
  EXPECT_EQ(height(), 5.0f);
  // Set up already started: no low start.
  stf32(kObject + 1028, 5.0f);
  st32(kObject + 956, 1);
  EXPECT_EQ(call_this(RisingObject_SetUp, kObject), 0);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  EXPECT_EQ(height(), 5.0f);
}

}  // namespace lift_rise_test
