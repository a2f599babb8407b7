/*
 * Drives ThirteenModeObject_Mode3 one call at a time and checks the ring movement, the three steps
 * and the changes between them. The fixture sets the easing factor, radius and heights in guest
 * memory and replaces the helpers with fakes, of which the clamp, rotation and spot fakes write
 * guest memory that the routine or the checks read afterwards. Tests place the companion relative
 * to a character at or near the origin, call step(), and compare the point sent to the clamp, the
 * scene object's position and yaw, and the step and counter words.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace mode3_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharScene = 0x520000;
constexpr double kPi = std::numbers::pi;

// The character stands at the origin with yaw 0, so the place behind it is at angle pi. Its fourth
// position word is 5, which makes a copy of that word easy to recognise.
class Mode3Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The easing factor is 0.5, not a tenth, so one step covers half the remaining angle or
    // height.
    stf32(guest_data::FloatTenth, 0.5f);        // k
    stf32(guest_data::Float_30B7E0, 2.0f);      // R
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatOneAndHalf, 1.5f);   // h0
    stf32(guest_data::FloatOne, 1.0f);          // h2
    stf32(guest_data::FloatHundredth, 0.01f);   // e
    st32(kObj + 4, kScene);
    st32(kObj + 1188, 3);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {0.0f, 0.0f, 0.0f, 5.0f});
    stf32(kCharScene + 220, 0.0f);
    // Distinct values in the other three words reveal any that are lost or swapped when the yaw is
    // written.
    put_floats(kScene + 216, {0.25f, 0.0f, 0.75f, 0.125f});
    settle_ = &fake(guest_addr::ThirteenModeObject_SettleIdleAnimation, "settle").pops(4);
    set_pad_idle(true);
    // Brings the angle into -pi to pi and leaves both ends as they are, since the comparisons are
    // strict. The result stays a double.
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > kPi) a -= 2 * kPi;
      while (a < -kPi) a += 2 * kPi;
      g.fpush(a);
    });
    kind_ = &fake(guest_addr::ActiveCharacterKindValue, "kind").returns_st0(0.75);
    // Keeps the point as it was passed in, before raising the y at the output address.
    // clamp_point_ therefore shows the requested point, not the clamped one.
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").does(
        [this](GuestContext& g, const FakeCall& k) {
          clamp_point_ = {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3)};
          stf32(k.args[4] + 4, ldf32(k.args[4] + 4) + clamp_raise_);
          g.set_al(0);
        });
    // Stores the vector in the scene object, because the routine reads the yaw back from there
    // after the ring move.
    setrot_ = &fake(guest_addr::SceneObject_SetVector216, "setrot").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) st32(kScene + 216 + 4 * i, ld32(k.args[0] + 4 * i));
          st8(kScene + 126, 0);
        });
    // The spot lies at bearing pi/2 from the character. Its height of 9 must not show up in any
    // result, since only x and z are used. The address is also returned in eax, where the routine
    // looks for it.
    spot_ = &fake(guest_addr::ComputeSpotAroundActiveCharacter, "spot").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {2.0f, 9.0f, 0.0f, 1.0f});
          g.g_eax = k.args[0];
        });
  }
  void set_pad_idle(bool idle) {
    // Registers the fake again, so a later call replaces the answer given in SetUp.
    fake(guest_addr::ActivePadIsIdle, "pad").does(
        [idle](GuestContext& g, const FakeCall&) { g.set_al(idle ? 1 : 0); });
  }
  int step(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode3, kObj, arg); }
  FakeGuestFunction *settle_, *kind_, *clamp_, *setrot_, *spot_;
  std::vector<float> clamp_point_;
  float clamp_raise_ = 0.0f;
};

TEST_F(Mode3Test, EnterAndOtherArguments) {
  st32(kObj + 1208, 2);
  EXPECT_EQ(step(1), 4);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // Step 2 is put back so that an unknown argument resetting it to 0 would be noticed.
  st32(kObj + 1208, 2);
  EXPECT_EQ(step(2), 4);
  EXPECT_EQ(ld32(kObj + 1208), 2u);
  // Neither call reaches the idle animation or the pad check.
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Mode3Test, TrailStepMovesOnTheRingBehindTheCharacter) {
  put_floats(kScene + 200, {2.0f, 1.0f, 0.0f, 3.0f});  // A0 = pi/2
  st8(kScene + 126, 1);
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(settle_->call(0).args[0], 0u);
  // theta = pi/2 + 0.5 (pi - pi/2) = 0.75 pi; N = (2 sin, 0 + 1.5, 2 cos, 5).
  ASSERT_EQ(clamp_point_.size(), 4u);
  // About 1.414 for x and -1.414 for z: the point is halfway between the companion's side position
  // and the place behind the character.
  EXPECT_NEAR(clamp_point_[0], 2 * std::sin(0.75 * kPi), 1e-5);
  EXPECT_EQ(clamp_point_[1], 1.5f);
  EXPECT_NEAR(clamp_point_[2], 2 * std::cos(0.75 * kPi), 1e-5);
  EXPECT_EQ(clamp_point_[3], 5.0f);
  EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.5f);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 0.75f);
  // Facing eased half-way to theta; the other rotation words kept.
  auto rot = floats_at(kScene + 216, 4);
  EXPECT_EQ(rot[0], 0.25f);
  EXPECT_NEAR(rot[1], 0.375 * kPi, 1e-5);
  EXPECT_EQ(rot[2], 0.75f);
  EXPECT_EQ(rot[3], 0.125f);
  auto pos = floats_at(kScene + 200, 4);
  EXPECT_NEAR(pos[0], 2 * std::sin(0.75 * kPi), 1e-5);
  EXPECT_EQ(pos[1], 1.25f);  // 1 + 0.5 (1.5 - 1)
  EXPECT_NEAR(pos[2], 2 * std::cos(0.75 * kPi), 1e-5);
  // The companion's own fourth word was 3 and the point's is 5, yet the stored one is 0.
  EXPECT_EQ(pos[3], 0.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);  // not yet facing along the ring
}

// The ring angle takes the differences to the character as the x87 holds them; the angle itself
// is stored. Expected bits from a separate model (exact fractions rounded to float64 or float32
// per operation, float32 at each store; the wrap fake's own arithmetic).
TEST_F(Mode3Test, TrailStepIsBitExactAtBothPrecisions) {
  struct Row {
    uint32_t cw;
    uint32_t x, z, yaw;
  };
  // The x and yaw bits differ by one in the last place between the two precisions, while z agrees.
  for (Row r : {Row{0x037F, 0x3F934B0F, 0x3FC510E8, 0x3E7DA227}, Row{0x007F, 0x3F934B0E, 0x3FC510E8, 0x3E7DA226}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    put_floats(kCharScene + 200, {0.2f, 0.0f, -0.22f, 5.0f});
    // Adding pi to this yaw gives about 0.5, close to the companion's bearing of about 0.491, so
    // the turn is small and rounding in the differences shows.
    stf32(kCharScene + 220, 0.5f - std::numbers::pi_v<float>);
    // The step moves the companion and turns it, so position and rotation are set afresh for each
    // precision.
    put_floats(kScene + 200, {1.242f, 0.0f, 1.73f, 0.0f});
    put_floats(kScene + 216, {0.25f, 0.0f, 0.75f, 0.125f});
    st32(kObj + 1208, 0);
    step();
    ASSERT_EQ(clamp_point_.size(), 4u);
    EXPECT_EQ(bits(clamp_point_[0]), r.x);
    EXPECT_EQ(bits(clamp_point_[2]), r.z);
    EXPECT_EQ(ld32(kScene + 220), r.yaw);
  }
}

TEST_F(Mode3Test, TheClampedPointIsTakenForXAndZAtOnce) {
  put_floats(kScene + 200, {2.0f, 1.0f, 0.0f, 3.0f});
  clamp_raise_ = 1.0f;  // the clamp moves the point up by 1
  step();
  // The requested height 1.5 becomes 2.5 after the clamp, and the easing aims at the latter;
  // aiming at the requested height would give 1.25.
  EXPECT_EQ(ldf32(kScene + 204), 1.75f);  // 1 + 0.5 (2.5 - 1)
}

TEST_F(Mode3Test, FacingAlongTheRingStartsTheWait) {
  put_floats(kScene + 200, {0.0f, 1.0f, -2.0f, 3.0f});  // A0 = pi, theta = pi
  // Already facing along the ring, so the remaining difference is 0 and a single step is enough to
  // start the wait.
  stf32(kScene + 220, std::numbers::pi_v<float>);
  step();
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(ld32(kObj + 1204), 120u);
}

TEST_F(Mode3Test, WaitCountsDownToTheSpot) {
  put_floats(kScene + 200, {0.0f, 1.0f, -2.0f, 3.0f});
  struct Case { uint32_t counter; uint32_t after; uint32_t step; };
  // A count of 2 keeps waiting, 1 runs out and moves to step 2, and 0 neither wraps nor leaves the
  // wait.
  for (Case k : {Case{2, 1, 1}, Case{1, 0, 2}, Case{0, 0, 1}}) {
    st32(kObj + 1208, 1);
    st32(kObj + 1204, k.counter);
    step();
    EXPECT_EQ(ld32(kObj + 1204), k.after);
    EXPECT_EQ(ld32(kObj + 1208), k.step);
  }
  EXPECT_EQ(clamp_->count(), 0u);  // no move while waiting
}

TEST_F(Mode3Test, PadInUseHeadsForTheSpot) {
  set_pad_idle(false);
  put_floats(kScene + 200, {0.0f, 1.0f, -2.0f, 3.0f});  // A0 = pi
  // Starting in the middle of a wait shows that the pad overrides it, and the count of 50 stays
  // untouched.
  st32(kObj + 1208, 1);
  st32(kObj + 1204, 50);
  st32(kObj + 1200, 0x1D);
  step();
  EXPECT_EQ(ld32(kObj + 1208), 2u);
  EXPECT_EQ(ld32(kObj + 1204), 50u);
  ASSERT_EQ(spot_->count(), 1u);
  EXPECT_EQ(spot_->call(0).ecx, kObj);
  // The spot number is the low three bits of 0x1D, which is 5.
  EXPECT_EQ(spot_->call(0).args[1], 5u);
  // b = atan2(2, 0) = pi/2; theta = pi + 0.5 wrap(pi/2 - pi) = 0.75 pi; height h2 = 1.
  EXPECT_NEAR(clamp_point_[0], 2 * std::sin(0.75 * kPi), 1e-5);
  // The character's height 0 plus 1, unaffected by the spot's own height.
  EXPECT_EQ(clamp_point_[1], 1.0f);
  EXPECT_NEAR(clamp_point_[2], 2 * std::cos(0.75 * kPi), 1e-5);
}

}  // namespace mode3_test
