/*
 * Drives the mode 1 and mode 2 handlers one call at a time on a small set of guest objects, with
 * every helper they call replaced by a fake. SetUp links object, scene object, camera owner and
 * camera, and gives each fake a default that lets an ordinary step run through. A test changes
 * only the fields or fixture members it needs, such as the queued random draws, the pad state or
 * the remaining distance. It then reads back the object's fields and the arguments the fakes
 * received.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/speed_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_c.h"

namespace modes_1_2_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x540000;

class Modes12Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_2FE094, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Deliberately not 0.25: with the test value at 1 and the floor at 0.25, a mix-up of the two
    // gives a different speed.
    stf32(guest_data::FloatQuarter, 1.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    // The chain a step follows: the object's word at 4 leads to the scene object with the position
    // at 200, and the owner's word at 1208 leads to the camera with its type at 988.
    st32(kObj + 4, kScene);
    st32(kObj + 1188, 1);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(kCamera + 988, 1);
    put_floats(kCamera + 644, {7.0f, 8.0f, 9.0f, 1.0f});
    draws_ = {};
    // Hands out the queued draws from the front and 0 once they run out, so a test must list them
    // in the order the handler asks for them.
    rand_ = &fake(guest_addr::Random_Int, "rand").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = draws_.empty() ? 0 : draws_.front();
      if (!draws_.empty()) draws_.erase(draws_.begin());
    });
    anim_ = &fake(guest_addr::ThirteenModeObject_RequestAnimation, "anim").pops(4);
    link_ = &fake(guest_addr::Character_HasLink908Or912, "link").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(linked_ ? 1 : 0); });
    pad_ = &fake(guest_addr::ActivePadIsIdle, "pad").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(idle_ ? 1 : 0); });
    view_spot_ = &fake(guest_addr::ComputeSpotInCameraView, "viewspot").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {5.0f, 5.0f, 5.0f, 0.0f});
          g.g_eax = k.args[0];
        });
    line_ = &fake(guest_addr::ClampToClearLine, "line").does(
        [this](GuestContext& g, const FakeCall& k) {
          // The margin is the tenth argument: 4 bytes skip the return address and 36 skip eight
          // floats and the output pointer.
          line_margin_ = ldf32(k.esp + 4 + 36);
          g.set_al(blocked_ ? 1 : 0);
        });
    fake(guest_addr::CameraOwner_GetCurrentCamera, "camera").returns(kCamera);
    fake(guest_addr::Camera_GetVector644, "a").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kCamera + 644 + 4 * i));
      g.g_eax = k.args[0];
    });
    moved_ = &fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(1.0);
    // Leaves a value on the x87 stack, as the handlers pop one after each call.
    turn_b_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, "turnB").pops(12).does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(remaining_); });
    // The dispatcher is faked too, so a mode change shows only in the mode word and no entry code
    // of the new mode runs.
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
    settle_ = &fake(guest_addr::ThirteenModeObject_SettleIdleAnimation, "settle").pops(4);
    spot_ = &fake(guest_addr::ComputeSpotAroundActiveCharacter, "spot").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {6.0f, 6.0f, 6.0f, 0.0f});
          g.g_eax = k.args[0];
        });
    fake(guest_addr::ActiveCharacterKindValue, "kind").returns_st0(0.75);
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").returns(0);
  }
  int mode1(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode1, kObj, arg); }
  int mode2(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode2, kObj, arg); }
  std::vector<uint32_t> draws_;
  bool linked_ = false, idle_ = true, blocked_ = false;
  double remaining_ = 3.0;
  float line_margin_ = 0.0f;
  FakeGuestFunction *rand_, *anim_, *link_, *pad_, *view_spot_, *line_, *moved_, *turn_b_, *enter_,
      *settle_, *spot_, *clamp_;
};

// The draw 0x1D is masked to slot 5, which adds 0x50 to the word. The draw 7 leaves 1 after
// division by 3, which gives 60 + 20 = 80 steps.
TEST_F(Modes12Test, Mode1EnterDrawsSlotAndHover) {
  st32(kObj + 1200, 0xFFFFFF8F);
  st32(kObj + 1208, 1);
  draws_ = {0x1D, 7};
  EXPECT_EQ(mode1(1), 4);
  EXPECT_EQ(ld32(kObj + 1200), 0xFFFFFFDFu);  // bits 4..6 = 5, the rest kept
  EXPECT_EQ(ld32(kObj + 1196), 80u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000007u);
}

TEST_F(Modes12Test, Mode1LeavesForMode4) {
  struct Case { bool character, linked, idle; int32_t camera_type; size_t link_calls; };
  // One case for each reason to leave: a link, a pad in use, a camera of another type. The second
  // also has the link flag set but no character, so the link function must not be called at all.
  for (Case k : {Case{true, true, true, 1, 1}, Case{false, true, false, 1, 0},
                 Case{true, false, true, 2, 1}}) {
    link_->clear();
    st32(guest_data::ActiveCharacter, k.character ? kChar : 0);
    linked_ = k.linked;
    idle_ = k.idle;
    st32(kCamera + 988, static_cast<uint32_t>(k.camera_type));
    st32(kObj + 1188, 1);
    // A non-zero waypoint count, so that its clearing on the way to mode 4 can be seen.
    st32(kObj + 3056, 9);
    mode1();
    EXPECT_EQ(link_->count(), k.link_calls);
    EXPECT_EQ(ld32(kObj + 1188), 4u);
    EXPECT_EQ(ld32(kObj + 3056), 0u);
  }
  EXPECT_EQ(turn_b_->count(), 0u);
}

TEST_F(Modes12Test, Mode1BlockedWayGoesToMode3) {
  blocked_ = true;
  // 0x30 carries slot 3 in bits 4 to 6, the number the spot function should receive.
  st32(kObj + 1200, 0x30);
  mode1();
  EXPECT_EQ(view_spot_->call(0).args[1], 3u);
  EXPECT_EQ(line_->call(0).arg_f32(4), 1.0f);  // the start is the object's position
  EXPECT_EQ(line_margin_, 0.01f);
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  EXPECT_EQ(turn_b_->count(), 0u);
}

TEST_F(Modes12Test, Mode1TurnsFirstThenMovesAndReachesTheSpot) {
  // Below the limit of 0.01, so this step counts as having arrived.
  remaining_ = 0.005;
  draws_ = {6};
  mode1();
  ASSERT_EQ(turn_b_->count(), 2u);
  EXPECT_EQ(turn_b_->call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(turn_b_->call(1).arg_f32(2), 2.0f);  // 1 x 2 > 0.5
  EXPECT_EQ(floats_at(turn_b_->call(1).args[1], 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(ld32(kObj + 1204), 4u);  // (6 & 3) + 2
}

TEST_F(Modes12Test, Mode1HoverEndsWithANewSpotOrMode4) {
  // Starts in the hovering state, where the remaining distance no longer matters.
  st32(kObj + 1208, 1);
  struct Case { uint32_t hover, spots; uint32_t hover_after, spots_after; int32_t mode; };
  // In order: a hover still running, one that ends with spots left, one that ends with no limit
  // set, one that ends on the last spot, and one whose count is already zero and stays there.
  for (Case k : {Case{2, 3, 1, 3, 1}, Case{1, 3, 120, 2, 1}, Case{1, 0, 120, 0, 1},
                 Case{1, 1, 0, 0, 4}, Case{0, 3, 0, 3, 1}}) {
    st32(kObj + 1188, 1);
    st32(kObj + 1196, k.hover);
    st32(kObj + 1204, k.spots);
    draws_ = {2, 4};  // slot 2, hover 4 mod 3 = 1: 120
    mode1();
    EXPECT_EQ(ld32(kObj + 1196), k.hover_after) << k.hover << " " << k.spots;
    EXPECT_EQ(ld32(kObj + 1204), k.spots_after) << k.hover << " " << k.spots;
    EXPECT_EQ(ld32(kObj + 1188), static_cast<uint32_t>(k.mode));
  }
}

TEST_F(Modes12Test, Mode2KeepsToTheSpotWhileIdle) {
  st32(kObj + 1188, 2);
  EXPECT_EQ(mode2(1), 4);
  EXPECT_EQ(ld32(kObj + 1204), 300u);
  // 0x1E has 6 in its low three bits; the bit above them belongs to neither mode's slot and must
  // not reach the spot function.
  st32(kObj + 1200, 0x1E);
  mode2();
  EXPECT_EQ(ld32(kObj + 1204), 299u);
  EXPECT_EQ(settle_->count(), 2u);
  EXPECT_EQ(spot_->call(0).args[1], 6u);
  EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.5f);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 0.75f);
  EXPECT_EQ(clamp_->call(0).args[7], 0u);
  // 1 x 2 = 2 is above the test value 1, so the product itself is the speed.
  EXPECT_EQ(turn_b_->call(0).arg_f32(2), 2.0f);
  EXPECT_EQ(floats_at(turn_b_->call(0).args[1], 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  moved_->returns_st0(0.25);  // v = 0.5, not above 1: 0.25
  mode2();
  EXPECT_EQ(turn_b_->call(1).arg_f32(2), 0.25f);
}

TEST_F(Modes12Test, Mode2EndsOnThePadOrTheLastStep) {
  st32(kObj + 1188, 2);
  // With one step left the count reaches zero and the mode ends before anything is moved.
  st32(kObj + 1204, 1);
  mode2();
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  EXPECT_EQ(turn_b_->count(), 0u);
  st32(kObj + 1188, 2);
  st32(kObj + 1204, 0);  // never times out
  mode2();
  EXPECT_EQ(ld32(kObj + 1188), 2u);
  EXPECT_EQ(ld32(kObj + 1204), 0u);
  idle_ = false;
  // The pad is checked before the count, so the 50 is still there afterwards.
  st32(kObj + 1204, 50);
  mode2();
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  EXPECT_EQ(ld32(kObj + 1204), 50u);
}

// The speed is compared as the x87 holds it and stored as the float argument after the choice:
// v = (0.5 + 2^-31) x 2 lies above the test value 1 at 53 bits and is the speed, 1.0 once stored;
// at 24 bits the product is 1.0 itself and the floor of mode 2 applies.
TEST_F(Modes12Test, Mode2SpeedJustAboveTheFloorAtEachPrecision) {
  st32(kObj + 1188, 2);
  // High enough that the count cannot end the mode before the speed is worked out.
  st32(kObj + 1204, 300);
  moved_->returns_st0(0x1.00000001p-1);
  // The pair holds the 53-bit result first and the 24-bit result second.
  EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *turn_b_, 2, [&] { mode2(); }),
            std::make_pair(1.0f, 0.25f));
}

}  // namespace modes_1_2_test
