/*
 * Runs the stick orientation step on a character, scene, motion record and pad laid out in guest
 * memory, with the maths and engine routines it calls replaced by fakes. The fakes return simple
 * functions of their arguments, so the expected angles can be worked out by hand and the call log
 * shows which branch ran. A shared run helper checks what must hold in every mode: the bytes
 * popped, a balanced x87 stack and a cleared transform flag. One test swaps in less even constants
 * and compares exact float bits to pin down the rounding.
 */
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_c.h"

namespace stick_orientation_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace SO = StickOrientation;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kPads = 0x520000;
// Has to equal the routine's own pitch limit, as the steered cases compare it exactly.
constexpr float kLimit = 1.1780972f;

class StickOrientationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    st32(guest_data::PadManagerObject, kPads);
    // Must match the two strides that stick() skips; otherwise the routine would read a record the
    // tests never fill.
    st8(guest_data::ActivePadIndex, 2);
    stick(0.5f, 0.75f);
    // These constants are small powers of two or their like, whatever their names say, so the
    // products are exact and the tests can compare floats for equality.
    stf32(guest_data::Float_315CB4, 0.5f);
    stf32(guest_data::FloatHalfPi, 2.0f);
    stf32(guest_data::Float_31C164, 1.0f);
    stf32(guest_data::Float_31C160, -1.0f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::Float_2F0A98, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundredth, 0.25f);
    stf32(guest_data::Float_2F0790, 0.5f);
    stf32(guest_data::Float_2F3018, 0.5f);
    stf32(guest_data::FloatTenth, 0.25f);
    stf32(kChar + CA::kForwardSpeed, 2.0f);
    // The order is pitch, yaw, roll and a fourth component; the different values make a mixed-up
    // component visible.
    put_floats(kScene + CS::kOrientation, {0.5f, 1.0f, -1.0f, 3.0f});
    // Mode 0 levels, 1 steers, 2 decays, 3 follows the speed: the title's table decides.
    uint32_t e = guest_addr::CharacterA_StickOrientationStep;
    put_words(guest_data::CharacterA_StickOrientationStep_JumpTable, {e + 0x395, e + 0x107, e + 0x2D4, e + 0x193});
    // Wrapping returns its argument unchanged, so the sum handed to it can be followed straight
    // into the next call.
    fakes_["Wrap"] = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // Pops 20 bytes, four for each of the five arguments, as the callee clears the stack here.
    fakes_["Turn"] = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(1)); });  // reaches the target
    // Halving tells an eased angle apart from both the old value and the target of 0.
    fakes_["Approach"] = &fake(guest_addr::ApproachAngle, "Approach").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0) * 0.5); });
    fakes_["AboutY"] = &fake(guest_addr::RotateVectorAboutY, "AboutY").does([this](GuestContext& g, const FakeCall& k) {
      // A recognisable vector, so a test can see that the same contents reach the accumulator.
      put_floats(k.args[0], {1, 2, 3, 0});
      g.g_eax = k.args[0];
    });
    // The vector is copied out during the call because it lives in a guest local that is released
    // once the push is done.
    fakes_["Accum"] = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pushed_ = floats_at(k.args[0], 4); });
    fakes_["Vector216"] = &fake(guest_addr::SceneObject_SetVector216, "Vector216").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          set216_ = floats_at(k.args[0], 4);
          // Writes the orientation as well, since the routine reads the roll back from the scene
          // after this call.
          for (uint32_t i = 0; i < 4; ++i) st32(kScene + CS::kOrientation + 4 * i, ld32(k.args[0] + 4 * i));
        });
    fakes_["Rotate"] = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext& g, const FakeCall& k) {
      // The mode is the tenth argument: 4 bytes skip the return address and 36 skip the nine
      // arguments before it.
      rotate_mode_ = ld32(k.esp + 4 + 36);
      put_floats(k.args[0], {0.125f, 0.875f, 0.25f, 0});
      g.g_eax = k.args[0];
    });
  }
  void stick(float sx, float sy) {
    uint32_t rec = kPads + PadManagerBase::kAnalog + 2 * PadManagerBase::kAnalogStride;
    stf32(rec + PadAnalogRecord::kLeftX, sx);
    stf32(rec + PadAnalogRecord::kLeftY, sy);
  }
  void run(uint32_t mode) {
    clear_calls();
    // The top of the x87 stack must be the same afterwards, so a fake's result left unpopped fails
    // every test that uses run.
    uint32_t top = c.g_fpu_top;
    // Set beforehand, so that finding 0 afterwards proves the routine cleared it.
    st8(kScene + CS::kTransformCurrent, 1);
    EXPECT_EQ(call_this(CharacterA_StickOrientationStep, kChar, mode), 4);
    EXPECT_EQ(c.g_fpu_top, top);
    EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0);
  }
  // Gives current angle, target, the two rates and the final integer argument, which is turned
  // into a float so that one comparison covers all five.
  Floats turn_args(size_t i) {
    const FakeCall& k = fakes_["Turn"]->call(i);
    return {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), static_cast<float>(k.args[4])};
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  Floats pushed_, set216_;
  uint32_t rotate_mode_ = 0;
};

TEST_F(StickOrientationTest, OtherModesOnlyTurnTheYawAndRefreshTheUpAxis) {
  // Mode 7 lies past the four table entries, so only the shared steps before and after the switch
  // run.
  run(7);
  EXPECT_EQ(call_log(), (Log{"Wrap", "Turn", "Wrap", "Rotate"}));
  EXPECT_EQ(fakes_["Wrap"]->call(0).arg_f32(0), 1.25f);  // 1 + 0.5 x 0.5
  EXPECT_EQ(turn_args(0), (Floats{1.0f, 1.25f, 0.15f, 0.031415928f, 0}));
  EXPECT_EQ(fakes_["Wrap"]->call(1).arg_f32(0), 1.25f);
  EXPECT_EQ(floats_at(kScene + CS::kOrientation, 4), (Floats{0.5f, 1.25f, -1.0f, 3.0f}));
  // Argument 0 is the output address, so the vector to rotate starts at argument 1 and the
  // orientation at argument 5.
  const FakeCall& r = fakes_["Rotate"]->call(0);
  EXPECT_EQ((Floats{r.arg_f32(1), r.arg_f32(2), r.arg_f32(3), r.arg_f32(4)}), (Floats{0, 1, 0, 0}));
  EXPECT_EQ((Floats{r.arg_f32(5), r.arg_f32(6), r.arg_f32(7)}), (Floats{0.5f, 1.25f, -1.0f}));
  EXPECT_EQ(rotate_mode_, 4u);
  EXPECT_EQ(floats_at(kChar + SO::kUpAxis, 4), (Floats{0.125f, 0.875f, 0.25f, 0}));
  EXPECT_EQ(floats_at(kChar + SO::kUpAxisCopy, 4), (Floats{0.125f, 0.875f, 0.25f, 0}));
}

TEST_F(StickOrientationTest, BlockedInputClearsTheStickMagnitude) {
  // Either of the bits 0x10 and 0x80 clears the magnitude. 0x6F sets every other bit of the low
  // byte and 0x100 lies outside it, so neither may have an effect.
  for (auto [flags, cleared] : {std::pair{0x10u, true}, {0x80u, true}, {0x100u, false}, {0x6Fu, false}}) {
    stf32(kChar + CA::kStickMagnitude, 0.5f);
    st32(kChar + CA::kInputFlags, flags);
    run(7);
    EXPECT_EQ(ldf32(kChar + CA::kStickMagnitude), cleared ? 0.0f : 0.5f) << flags;
  }
}

TEST_F(StickOrientationTest, SteeredPitchAndRoll) {
  // With the factor of 2, a y of 0.75 gives 1.5, which is over the limit of 1 and becomes kLimit;
  // -0.75 mirrors it, and 0.375 gives 0.75 and passes unclamped. A y of 0.25 only equals the
  // dead-zone threshold, so the pitch goes to 0 at the lower rates while the roll is still
  // steered.
  struct Case {
    float sx, sy, speed;
    Floats pitch_turn, roll_turn;
  } cases[] = {
      {0.5f, 0.75f, 2.0f, {0.5f, kLimit, 0.15f, 0.031415928f, 0}, {-1.0f, 1.0f, 0.15f, 0.031415928f, 0}},
      {0.5f, -0.75f, 4.0f, {0.5f, -kLimit, 0.15f, 0.031415928f, 0}, {-1.0f, 2.0f, 0.15f, 0.031415928f, 0}},
      {0.5f, 0.375f, 2.0f, {0.5f, 0.75f, 0.15f, 0.031415928f, 0}, {-1.0f, 1.0f, 0.15f, 0.031415928f, 0}},
      {-0.5f, 0.25f, 2.0f, {0.5f, 0.0f, 0.1f, 0.010471975f, 0}, {-1.0f, -1.0f, 0.15f, 0.031415928f, 0}},
  };
  for (const Case& k : cases) {
    // The turn fake jumps straight to its target, so each case has to start again from the same
    // angles.
    put_floats(kScene + CS::kOrientation, {0.5f, 1.0f, -1.0f, 3.0f});
    stick(k.sx, k.sy);
    stf32(kChar + CA::kForwardSpeed, k.speed);
    run(1);
    EXPECT_EQ(call_log(), (Log{"Wrap", "Turn", "Wrap", "Turn", "Turn", "Rotate"}));
    EXPECT_EQ(turn_args(1), k.pitch_turn) << k.sy;
    EXPECT_EQ(turn_args(2), k.roll_turn) << k.sy;
    EXPECT_EQ(ldf32(kScene + CS::kAngleX), k.pitch_turn[1]);
    EXPECT_EQ(ldf32(kScene + CS::kRotationZ), k.roll_turn[1]);
  }
}

TEST_F(StickOrientationTest, TheTargetsAndTheEasesKeepTheirProducts) {
  // Each product stays on the x87 stack into the sum after it: the yaw target yaw + sx x k (the
  // wrap's float argument), the roll target (sx x speed) x k, the damped vertical speed
  // (sy x k1 + k) x k2 and the levelling pitch + wrap(-pitch) x k. Rounding one of those products or
  // sums changes the bits at 53 bits. Expected bits from a python model of the steps (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  stf32(guest_data::Float_315CB4, 0.37f);
  stf32(guest_data::Float_31C164, 1.13f);
  stf32(guest_data::Float_2F0A98, 0.61f);
  stf32(guest_data::FloatHundredth, 0.01f);
  stf32(guest_data::Float_2F0790, 0.83f);
  stf32(guest_data::FloatTenth, 0.1f);
  struct Case {
    // The control word sets the x87 precision; the other fields are the expected float bits under
    // it.
    uint32_t cw;
    uint32_t yaw_target, roll_target, speed, level;
  };
  // The two rows differ by one unit in the last place in each result, so a rounding step added or
  // dropped in the routine can show up here. The second control word selects 24-bit precision.
  for (const Case& k : {Case{0x037F, 0x3EACF41F, 0x3FF35F0B, 0x3FD5E49B, 0x3F1A5E35},
                        Case{0x007F, 0x3EACF420, 0x3FF35F0A, 0x3FD5E49A, 0x3F1A5E36}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kScene + CS::kOrientation, {0.5f, -0.01f, -1.0f, 3.0f});
    stick(0.94f, 0.75f);
    stf32(kChar + CA::kForwardSpeed, 1.79f);
    run(1);
    EXPECT_EQ(bits(fakes_["Wrap"]->call(0).arg_f32(0)), k.yaw_target);
    EXPECT_EQ(bits(fakes_["Turn"]->call(2).arg_f32(1)), k.roll_target);
    // A negative y together with a positive vertical speed is needed to reach the damping formula
    // in mode 3.
    stick(0.5f, -0.58f);
    stf32(kModel + MR::kVerticalSpeed, 3.31f);
    run(3);
    EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), k.speed);
    // Mode 3 has overwritten the pitch, so it is set afresh before levelling is measured.
    put_floats(kScene + CS::kOrientation, {0.67f, 1.0f, -1.0f, 3.0f});
    run(0);
    EXPECT_EQ(ld32(kScene + CS::kAngleX), k.level);
  }
}

TEST_F(StickOrientationTest, PitchFromSpeedWithPush) {
  stf32(kModel + MR::kVerticalSpeed, 4.0f);  // k = 2
  stf32(kChar + SO::kPushSpeed, 2.0f);
  run(3);
  EXPECT_EQ(call_log(), (Log{"Wrap", "Turn", "Wrap", "AboutY", "Accum", "Vector216", "Approach", "Rotate"}));
  const FakeCall& y = fakes_["AboutY"]->call(0);
  // The push speed of 2 goes in negated as z, and the angle is the yaw already turned to 1.25, not
  // the starting 1.
  EXPECT_EQ((Floats{y.arg_f32(1), y.arg_f32(2), y.arg_f32(3), y.arg_f32(4), y.arg_f32(5)}),
            (Floats{0, 0, -2.0f, 0, 1.25f}));
  EXPECT_NE(fakes_["Accum"]->call(0).args[0], y.args[0]);  // a copy is passed
  EXPECT_EQ(pushed_, (Floats{1, 2, 3, 0}));
  // The pitch is the arctangent of k over the push speed, 2 over 2, hence pi/4. The roll is still
  // -1 here because it is eased only after this call.
  EXPECT_EQ(set216_, (Floats{static_cast<float>(std::numbers::pi / 4), 1.25f, -1.0f, 3.0f}));
  const FakeCall& a = fakes_["Approach"]->call(0);
  EXPECT_EQ((Floats{a.arg_f32(0), a.arg_f32(1), a.arg_f32(2), a.arg_f32(3)}), (Floats{-1.0f, 0, 0.1f, 0.06283186f}));
  EXPECT_EQ(ldf32(kScene + CS::kRotationZ), -0.5f);
  EXPECT_EQ(ldf32(kModel + MR::kVerticalSpeed), 4.0f);  // the stick's y is not below 0
}

TEST_F(StickOrientationTest, VerticalSpeedDampedWhileRisingWithStickDown) {
  // Each row breaks at most one of the two conditions for damping, so both are shown to be needed.
  struct Case {
    float speed, sy, after;
  } cases[] = {
      {4.0f, -0.5f, 0.9375f},  // (-0.5 x 0.25 + 2) x 0.5
      {-4.0f, -0.5f, -4.0f},   // not rising
      {4.0f, 0.0f, 4.0f},      // the stick's y not below 0
  };
  for (const Case& k : cases) {
    stf32(kModel + MR::kVerticalSpeed, k.speed);
    stick(0.5f, k.sy);
    run(3);
    EXPECT_EQ(ldf32(kModel + MR::kVerticalSpeed), k.after) << k.speed << " " << k.sy;
  }
}

TEST_F(StickOrientationTest, DecayingPushLevelsPitchAndRoll) {
  stf32(kChar + SO::kPushSpeed, 2.0f);
  // The push speed of 2 is halved to 1 before it is used.
  run(2);
  EXPECT_EQ(call_log(), (Log{"Wrap", "Turn", "Wrap", "AboutY", "Accum", "Approach", "Approach", "Rotate"}));
  EXPECT_EQ(ldf32(kChar + SO::kPushSpeed), 1.0f);
  EXPECT_EQ(fakes_["AboutY"]->call(0).arg_f32(3), -1.0f);  // the push with the new speed
  // The pitch is eased first and the roll second; each ends at half its old value through the
  // fake.
  EXPECT_EQ(fakes_["Approach"]->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(fakes_["Approach"]->call(1).arg_f32(0), -1.0f);
  EXPECT_EQ(ldf32(kScene + CS::kAngleX), 0.25f);
  EXPECT_EQ(ldf32(kScene + CS::kRotationZ), -0.5f);
}

TEST_F(StickOrientationTest, EasingToLevel) {
  run(0);
  EXPECT_EQ(call_log(), (Log{"Wrap", "Turn", "Wrap", "Wrap", "Wrap", "Rotate"}));
  // Calls 0 and 1 belong to the yaw; 2 and 3 receive the negated pitch and roll.
  EXPECT_EQ(fakes_["Wrap"]->call(2).arg_f32(0), -0.5f);
  EXPECT_EQ(fakes_["Wrap"]->call(3).arg_f32(0), 1.0f);
  EXPECT_EQ(ldf32(kScene + CS::kAngleX), 0.375f);     // 0.5 - 0.5 x 0.25
  EXPECT_EQ(ldf32(kScene + CS::kRotationZ), -0.75f);  // -1 + 1 x 0.25
  const FakeCall& r = fakes_["Rotate"]->call(0);
  // The up axis is computed from the eased angles, so they must be stored before the rotation.
  EXPECT_EQ((Floats{r.arg_f32(5), r.arg_f32(6), r.arg_f32(7)}), (Floats{0.375f, 1.25f, -0.75f}));
}

}  // namespace stick_orientation_test
