/*
 * Runs mode 8 one call at a time on guest memory that the fixture fills by raw offsets, with the
 * guest functions it calls replaced by fakes. Each test sets the step word and events, calls the
 * mode, then checks the changed fields and the recorded arguments. The jump table and the
 * character's scene pointer must be in place before a step, since the mode reads both. The move
 * and turn fakes copy the vectors they receive into shared members, and the approach result is set
 * through another member.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace mode8_test {

// Made-up guest addresses, spaced 0x10000 apart so that the field offsets used here cannot
// overlap.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharScene = 0x520000;

class Mode8Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The arrival limit that the approach block compares with.
    stf32(guest_data::FloatHundredth, 0.01f);
    // A table as the writers of the step word imply: 3 approach, 1 reaction, 0 idle start,
    // 2 facing.
    const uint32_t offsets[4] = {0x1CE, 0x180, 0x21D, 0xEC};
    // Turns each offset into a full guest address, as the mode expects: step 3 gets 0xEC, the
    // approach block.
    for (uint32_t k = 0; k < 4; ++k) {
      st32(guest_data::ThirteenModeObject_Mode8_JumpTable + 4 * k,
           guest_addr::ThirteenModeObject_Mode8 + offsets[k]);
    }
    // Offsets used on the object: 4 scene object, 588 item event, 1188 mode, 1204 counter, 1208
    // step, 1224 pending events.
    st32(kObj + 4, kScene);
    st32(kObj + 1188, 8);
    put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    // The yaw, which should reach the rotate call unchanged as its last argument.
    stf32(kCharScene + 220, 0.5f);
    // Writes a fixed vector whatever the input, so the aim is always (10, 1, 20, 0) + (1, 2, 3, 4)
    // = (11, 3, 23, 4).
    rotate_ = &fake(guest_addr::RotateVectorAboutY, "rotate").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {10.0f, 1.0f, 20.0f, 0.0f});
      g.g_eax = k.args[0];
    });
    spot_ = &fake(guest_addr::ComputeSpotAroundActiveCharacter, "spot").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {9.0f, 9.0f, 9.0f, 9.0f});
          g.g_eax = k.args[0];
        });
    fake(guest_addr::ActiveCharacterKindValue, "kind").returns_st0(0.75);
    // Overwrites the target with eights, while the spot fake writes nines, so a test can tell
    // which point reached the move call.
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[4], {8.0f, 8.0f, 8.0f, 8.0f});
          g.set_al(1);
        });
    // The vectors are copied during the call because they live in locals that the mode releases
    // before it returns.
    move_ = &fake(guest_addr::ThirteenModeObject_MoveAroundCharacter, "move").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          target_ = floats_at(k.args[0], 4);
          aim_ = floats_at(k.args[1], 4);
          g.fpush(remaining_);
        });
    anim_ = &fake(guest_addr::ThirteenModeObject_RequestAnimation, "anim").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
    turn_b_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, "turnB").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          target_ = floats_at(k.args[0], 4);
          aim_ = floats_at(k.args[1], 4);
          g.fpush(1.0);
        });
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
  }
  // Returns the number of bytes the mode pops, which is 4 for its single argument; the default
  // argument 0 runs one step.
  int step(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode8, kObj, arg); }
  double remaining_ = 1.0;
  std::vector<float> target_, aim_;
  FakeGuestFunction *rotate_, *spot_, *clamp_, *move_, *anim_, *entry_, *turn_b_, *enter_;
};

TEST_F(Mode8Test, EnterAndOtherArguments) {
  EXPECT_EQ(step(1), 4);
  EXPECT_EQ(ld32(kObj + 1208), 3u);
  // An argument that is neither enter nor step returns before the aim is computed, hence the empty
  // call log.
  EXPECT_EQ(step(2), 4);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Mode8Test, StepsOutsideTheTableOnlyComputeTheAim) {
  // The second value would be -1 if read as signed, so it also checks that the bound is unsigned.
  for (uint32_t s : {7u, 0xFFFFFFFFu}) {
    clear_calls();
    st32(kObj + 1208, s);
    step();
    EXPECT_EQ(call_log(), (std::vector<std::string>{"rotate"}));
    EXPECT_EQ(ld32(kObj + 1208), s);
  }
}

TEST_F(Mode8Test, ApproachGoesAroundTheCharacterToSpot7) {
  st32(kObj + 1208, 3);
  // A bit set beforehand shows that arriving adds its code by OR and does not replace the word.
  st32(kObj + 1224, 0x10);
  step();
  EXPECT_EQ(rotate_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(rotate_->call(0).arg_f32(3), -10.0f);
  EXPECT_EQ(rotate_->call(0).arg_f32(5), 0.5f);
  EXPECT_EQ(spot_->call(0).args[1], 7u);
  EXPECT_EQ(clamp_->call(0).arg_f32(0), 9.0f);
  EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.5f);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 0.75f);
  EXPECT_EQ(target_, (std::vector<float>{8.0f, 8.0f, 8.0f, 8.0f}));
  EXPECT_EQ(aim_, (std::vector<float>{11.0f, 3.0f, 23.0f, 4.0f}));  // R + the character's position
  EXPECT_EQ(move_->call(0).arg_f32(2), 0.05f);
  EXPECT_EQ(ld32(kObj + 1208), 3u);
  remaining_ = 0.01;  // equal: not arrived
  step();
  EXPECT_EQ(ld32(kObj + 1208), 3u);
  remaining_ = 0.005;
  step();
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(ld32(kObj + 1224), 0x08000012u);
}

TEST_F(Mode8Test, ReactionTakesBit4First) {
  st32(kObj + 1208, 1);
  st32(kObj + 1224, 0x2);
  step();
  EXPECT_EQ(anim_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  // Both reaction bits are set, along with 0x2, which belongs to neither and must survive.
  st32(kObj + 1224, 0x16);
  step();
  EXPECT_EQ(anim_->call(0).args[0], 0x0900007Bu);
  EXPECT_EQ(ld32(kObj + 1224), 0x12u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // The first reaction moved the step on to 0, so it is put back to 1 to let the remaining 0x10 be
  // taken.
  st32(kObj + 1208, 1);
  step();
  EXPECT_EQ(anim_->call(1).args[0], 0x09000140u);
  EXPECT_EQ(ld32(kObj + 1224), 0x2u);
}

TEST_F(Mode8Test, IdleStartWaitsForTheItemEvent) {
  st32(kObj + 1208, 0);
  step();
  EXPECT_EQ(anim_->count(), 0u);
  // The event word stays set after this, as the mode reads it without clearing it.
  st32(kObj + 588, 0x16000004);
  step();
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(entry_->call(0).args[0], guest_data::MoveSpeedLevel);
  EXPECT_EQ(entry_->call(0).args[1], 0u);
  EXPECT_EQ(ldf32(guest_data::MoveSpeedLevel), 1.0f);
  EXPECT_EQ(ld32(kObj + 1208), 2u);
  EXPECT_EQ(ld32(kObj + 1204), 3u);
}

TEST_F(Mode8Test, FacingHandsOverAtTheFourthEvent) {
  st32(kObj + 1208, 2);
  st32(kObj + 1204, 3);
  step();  // no event: only the turn
  EXPECT_EQ(target_, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(turn_b_->call(0).arg_f32(2), 0.1f);
  EXPECT_EQ(ld32(kObj + 1204), 3u);
  st32(kObj + 588, 0x16000004);
  // These three events take the counter from 3 to 0 without a handover; the following step makes
  // it.
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(ld32(kObj + 1204), 0u);
  EXPECT_EQ(enter_->count(), 0u);
  step();
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  EXPECT_EQ(enter_->count(), 1u);
  // The event is still set and the counter still 0, so it is the mode check that stops a second
  // enter call.
  step();  // already in mode 4: nothing
  EXPECT_EQ(enter_->count(), 1u);
}

}  // namespace mode8_test
