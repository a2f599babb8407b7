#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace character_g_movement_step_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x541000;
constexpr uint32_t kPads = 0x550000;
constexpr uint32_t kEffect = 0x560000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class MovementStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(kScene + 316, kItem + 4);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(guest_data::PadManagerObject, kPads);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalfPi, 1.5f);
    stf32(guest_data::FloatMinusHalfPi, -1.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::Float_2FABC0, 0.25f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_31C9CC, -0.3f);
    stf32(guest_data::FloatSixTenths, 100.0f);
    stf32(guest_data::Float_315CB4, 2.0f);
    stf32(guest_data::Float_31EDB8, -2.0f);
    stf32(guest_data::Float_31EDBC, 1.0f);
    stf32(guest_data::Float_31749C, 0.5f);
    stf32(guest_data::Float_30C754, 100.0f);
    stf64(guest_data::MotionDampingBase, 0.5);
    stf32(kChar + 1816, 1.0f);
    held = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = (held_mask >> k.args[0]) & 1u;
    });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(as_float(k.args[0])));
    });
    turn = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(as_float(k.args[1])));  // straight to the target
    });
    fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      std::vector<float> v = floats_at(k.esp + 8, 4);  // the vector passed by value
      put_floats(k.args[0], {v[0], v[1], v[2], 0.0f});  // the identity rotation
    });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 0.0f});
      g.g_eax = k.args[0];
    });
    approach = &fake(guest_addr::ApproachAngle, "Approach").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(as_float(k.args[1])));  // straight to the target
    });
    accum = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { accum_vec = floats_at(k.args[0], 4); });
    step = &fake(guest_addr::CharacterG_Step1301F0, "Step1301F0").pops(12);
    set_state = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    find_target = &fake(guest_addr::Character_FindNearestKind99Object, "Target").pops(8).returns(0);
  }
  int run(uint32_t mode) { return call_this(CharacterG_LargeStep130FB0, kChar, mode); }
  uint32_t held_mask = 0;
  FakeGuestFunction* held;
  FakeGuestFunction* turn;
  FakeGuestFunction* approach;
  FakeGuestFunction* accum;
  FakeGuestFunction* step;
  FakeGuestFunction* set_state;
  FakeGuestFunction* find_target;
  std::vector<float> accum_vec;
};

TEST_F(MovementStepTest, SelfSteeringFormBlendsTheVelocity) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  stf32(kChar + 1772, 0.0f);
  stf32(guest_data::ProgressGauge, 5.0f);
  held_mask = 0x1F;
  EXPECT_EQ(run(1), 4);
  EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{4.0f, 10.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(guest_data::ProgressGauge), 5.0f) << "mode 1 never boosts";
  EXPECT_TRUE(find_target->calls().empty());
  EXPECT_TRUE(approach->calls().empty()) << "the level moves inline in mode 1";
  // Level: 0 + 0.5 x (1 - 0); V = (0, 0.5 x 0.3, 0); damp 0.5 = m; P = (1, 2, 3, 0).
  EXPECT_EQ(ldf32(kChar + 1772), 0.5f);
  // N.y = 0.15 x 0.5 + 0.5 x 2 + (2 x 0.5) x 0.5 = 1.575, limited to 1.5 x 0.3.
  std::vector<float> n = {0.5f, static_cast<float>(1.5 * static_cast<double>(0.3f)), 1.5f, 0.0f};
  EXPECT_EQ(accum_vec, n);
  EXPECT_EQ(floats_at(kChar + 2308, 4), n);
  const FakeCall& s = step->calls()[0];
  EXPECT_EQ(s.args[0], bits(1.0f)) << "throttle 1.0 in mode 1";
  EXPECT_EQ(s.args[1], 0x040000B7u);
  EXPECT_EQ(s.args[2], 0u);
  EXPECT_TRUE(set_state->calls().empty());
  EXPECT_EQ(held->calls().size(), 1u) << "action 0 held: the rest is not asked";
}

TEST_F(MovementStepTest, LengthLimitScalesTheUnitVector) {
  stf32(guest_data::FloatSixTenths, 1.0f);
  EXPECT_EQ(run(1), 4);
  double y = 1.5 * static_cast<double>(0.3f);
  double len = std::sqrt(0.25 + y * y + 2.25);
  ASSERT_EQ(accum_vec.size(), 4u);
  EXPECT_NEAR(accum_vec[0], 0.5 / len, 1e-6);
  EXPECT_NEAR(accum_vec[1], y / len, 1e-6);
  EXPECT_NEAR(accum_vec[2], 1.5 / len, 1e-6);
  EXPECT_EQ(accum_vec[3], 0.0f);
}

TEST_F(MovementStepTest, BoostDrainsTheMeterAndSwapsTheAnimation) {
  held_mask = 1u << 4;
  stf32(guest_data::ProgressGauge, 5.0f);
  stf32(guest_data::Float_2F0A98, 2.0f);
  auto& meter = fake(guest_addr::GameProgress_SetClampedFloat72, "Meter").pops(4).returns_st0(3.0);
  auto& masks = fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
  auto& react = fake(guest_addr::Character_QueryObjectsAndReact, "React");
  auto& anim = fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
  st32(kChar + 1960, 1);
  st32(kScene + 376, 0x09000025);
  st32(kOwner + 116, 0);
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(run(0), 4);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(meter.calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(meter.calls()[0].args[0], bits(3.0f));
  EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{4.0f, 6.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kOwner + 116), 8u);
  EXPECT_EQ(ldf32(kChar + 1844), 0.5f);
  EXPECT_EQ(masks.calls()[0].args[0], 4u);
  EXPECT_EQ(masks.calls()[0].args[1], 0x100u);
  EXPECT_EQ(react.calls().size(), 1u);
  EXPECT_EQ(anim.calls()[0].args[0], 0x09000122u);
  EXPECT_EQ(step->calls()[0].args[1], 0x040000F3u);
  EXPECT_EQ(step->calls()[0].args[0], bits(1.0f)) << "action 4 gives throttle";
  // The boost level target moves by the held rate.
  EXPECT_EQ(approach->calls()[0].args[2], bits(0.5f));
  // Boost speed factor: V.y = 1 x 0.6.
  EXPECT_EQ(ldf32(kChar + 1772), 1.0f);

  // Not boosting with the boost animation playing: back to the travel animation.
  clear_calls();
  held_mask = 0;
  st32(kScene + 376, 0x09000122);
  stf32(guest_data::ProgressGauge, 5.0f);
  EXPECT_EQ(run(0), 4);
  EXPECT_EQ(anim.calls()[0].args[0], 0x09000025u);
  EXPECT_TRUE(meter.calls().empty());
  EXPECT_EQ(approach->calls()[0].args[2], bits(0.25f)) << "the release rate";
  // Another animation, or bit 0 clear: nothing requested.
  clear_calls();
  st32(kScene + 376, 0x09000005);
  EXPECT_EQ(run(0), 4);
  st32(kScene + 376, 0x09000122);
  st32(kChar + 1960, 0);
  EXPECT_EQ(run(0), 4);
  EXPECT_TRUE(anim.calls().empty());
}

TEST_F(MovementStepTest, EmptyMeterPlaysTheSoundWhileTheBoostEffectIsHeld) {
  held_mask = 1u << 4;
  stf32(guest_data::ProgressGauge, 0.0f);
  st32(kChar + 1792, 0x4321);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kEffect);
  auto& type = fake(guest_addr::SpawnedObject_GetModelTypeId, "Type").returns(0x040000F3);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound").returns(1);
  EXPECT_EQ(run(0), 4);
  EXPECT_EQ(find.calls()[0].args[0], 0x4321u);
  EXPECT_EQ(type.calls()[0].ecx, kEffect);
  ASSERT_EQ(sound.calls().size(), 1u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF005AFu);
  EXPECT_EQ(sound.calls()[0].args[1], kScene);

  fake(guest_addr::SpawnedObject_GetModelTypeId, "Type").returns(0x040000B7);
  EXPECT_EQ(run(0), 4);
  EXPECT_EQ(sound.calls().size(), 1u);
  stf32(guest_data::ProgressGauge, std::nanf(""));
  EXPECT_EQ(run(0), 4);
  EXPECT_EQ(find.calls().size(), 2u) << "a NaN meter makes no test";
}

TEST_F(MovementStepTest, StickSteersHeadingPitchAndTilt) {
  put_floats(kPads + 132 + 64 * 2, {0.5f, -0.5f});
  st8(guest_data::ActivePadIndex, 2);
  st32(guest_data::SecondAxisInvertFlag, 1);
  stf32(kChar + 1772, 0.5f);
  put_floats(kScene + 216, {0.25f, 1.0f, 7.0f, 8.0f});
  put_floats(kItem + 216, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kChar + 1356, 0xFF);
  EXPECT_EQ(run(0), 4);
  // sx = 0.25, sy = +0.25 (inverted): heading 1 + 2 x 0.25; pitch 1 x 0.25 - 1.5 x 0.5 = -0.5.
  ASSERT_GE(turn->calls().size(), 3u);
  const FakeCall& h = turn->calls()[0];
  EXPECT_EQ(h.args[0], bits(1.0f));
  EXPECT_EQ(h.args[1], bits(1.5f));
  EXPECT_EQ(h.args[2], 0x3E19999Au);
  EXPECT_EQ(h.args[3], 0x3D2B92A6u);
  EXPECT_EQ(h.args[4], 0u);
  EXPECT_EQ(turn->calls()[1].args[0], bits(0.25f));
  EXPECT_EQ(turn->calls()[1].args[1], bits(-0.5f));
  // Bank = 1.5 x (0.5 x 0.25); the item turns towards its negation.
  EXPECT_EQ(turn->calls()[2].args[1], bits(-0.1875f));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{-0.5f, 1.5f, 7.0f, 8.0f}));
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{0.0f, -0.1875f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kChar + 1356), 0xFEu);
}

TEST_F(MovementStepTest, PitchTargetsAreLimited) {
  stf32(kChar + 1772, 0.0f);
  st32(kScene + 316, 0);
  for (float axis : {-1.0f, 1.0f}) {
    clear_calls();
    put_floats(kPads + 132, {0.0f, axis});
    stf32(guest_data::Float_31EDBC, 10.0f);
    EXPECT_EQ(run(0), 4);
    ASSERT_EQ(turn->calls().size(), 2u) << "no item: no tilt";
    EXPECT_EQ(turn->calls()[1].args[1], axis > 0 ? 0x3F20D97Cu : 0xC020D97Cu);
  }
}

TEST_F(MovementStepTest, SelfSteeringHeadsForTheOrigin) {
  put_floats(kScene + 200, {0.0f, 0.0f, 4.0f, 0.0f});  // the origin lies at -z
  put_floats(kScene + 216, {0.0f, 1.0f, 0.0f, 0.0f});
  stf32(kChar + 1772, 0.0f);
  EXPECT_EQ(run(1), 4);
  // h = atan2(-(-0), -(-4)) = 0; delta = 0 - 1 = -1 (inside the clamp); bank = 1.5 x 0.5 x -1.
  EXPECT_EQ(turn->calls()[0].args[1], bits(0.0f));
  EXPECT_EQ(turn->calls()[2].args[1], bits(0.75f));
}

TEST_F(MovementStepTest, TargetBelowScalesTheClimbAndLeavingTheRadiusEndsTheState) {
  put_floats(kScene + 200, {0.0f, 10.0f, 0.0f, 0.0f});
  fake(guest_addr::Character_FindNearestKind99Object, "Target").pops(8).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {3.0f, 0.0f, 4.0f, 0.0f});  // dy = -10, horizontal distance 5
    stf32(k.args[1] + 4, 20.0f);                      // lb = -20
    stf32(k.args[1] + 8, 4.0f);                       // radius 4: beyond
    g.g_eax = 1;
  });
  held_mask = 1;
  stf32(kChar + 1772, 0.0f);
  stf32(guest_data::FloatOneAndHalf, 100.0f);  // no climb limit
  EXPECT_EQ(run(0), 4);
  // Level 1 (throttle), V.y = 1 x 0.3; ratio = (-20 - -10) / -20 = 0.5 scales it in the blend;
  // the fall term is 0 at full level: N.y = (0.5 x 0.3) x 0.5 + 0.5 x 2.
  double y = (0.5 * static_cast<double>(0.3f)) * 0.5 + 0.5 * 2.0;
  ASSERT_EQ(accum_vec.size(), 4u);
  EXPECT_NEAR(accum_vec[1], y, 1e-6);
  EXPECT_EQ(call_log().back(), "SetState");
  EXPECT_EQ(set_state->calls()[0].args[0], 76u);
  EXPECT_EQ(step->calls().size(), 1u);
}

TEST_F(MovementStepTest, GravityAtRestAndTheFallLimit) {
  // Mode 0, nothing held, level 0: V = 0, L = 1 (no direction test), m = damp = 0.5, P.y = 2.
  stf32(guest_data::ProgressGauge, 1.0f);
  stf32(guest_data::FloatOneAndHalf, 100.0f);
  stf32(guest_data::Float_2F0A98, 2.0f);
  struct Case { float record128; float y; };
  const Case cases[] = {
      {0.25f, 1.5f},   // 0.5 x 2 + ((2 x 0.5) x 1 - 0.5 x 1)
      {10.0f, -0.4f},  // 1 + 1 - 20 falls below -0.3: -0.4
  };
  for (const Case& k : cases) {
    stf32(kRecord + 128, k.record128);
    stf32(kChar + 1772, 0.0f);
    EXPECT_EQ(run(0), 4);
    ASSERT_EQ(accum_vec.size(), 4u);
    EXPECT_EQ(accum_vec[1], k.y) << k.record128;
    EXPECT_EQ(accum_vec[0], 0.5f);
    EXPECT_EQ(accum_vec[2], 1.5f);
    EXPECT_EQ(step->calls().back().args[0], bits(0.0f)) << "throttle 0";
  }
}

// The pitch target and the bank input stay on the x87 stack until the turns are asked. Stick
// (0.7, 0) at level 0.7: the bank from the unrounded input is 0xBF03B645 as a target (rounding
// the input first gives 0xBF03B646). Stick (0, 1.5) at level 0x3E2AAAAA: the 53-bit pitch target
// lies just above the limit 2.0 that it rounds to, so the limited 0.6283185 is asked for; at 24
// bits the target is 2.0 itself. Worked out with exact fractions rounded to 53 or 24 bits.
TEST_F(MovementStepTest, PitchAndBankFromTheUnroundedTargets) {
  struct Case {
    uint16_t cw;
    uint32_t bank, pitch;
  };
  for (const Case& k : {Case{0x037F, 0xBF03B645u, 0x3F20D97Cu}, Case{0x007F, 0xBF03B646u, 0x40000000u}}) {
    c.g_fpu_cw = k.cw;
    clear_calls();
    put_floats(kPads + 132, {0.7f, 0.0f});
    stf32(kChar + 1772, 0.7f);
    EXPECT_EQ(run(0), 4);
    ASSERT_GE(turn->calls().size(), 3u);
    EXPECT_EQ(turn->calls()[2].args[1], k.bank) << k.cw;

    clear_calls();
    put_floats(kPads + 132, {0.0f, 1.5f});
    st32(kChar + 1772, 0x3E2AAAAAu);
    EXPECT_EQ(run(0), 4);
    ASSERT_GE(turn->calls().size(), 2u);
    EXPECT_EQ(turn->calls()[1].args[1], k.pitch) << k.cw;
  }
}

// In mode 1 the wrapped heading and the wrapped difference are kept as WrapAngle leaves them
// (here its answer carries 2^-25 more than the float it was given). Position (0.3, 0, 0.7), yaw
// 0.7: the bank asked for is 0x3E62A4A0; rounding either wrapped value gives 0x3E62A4A2.
TEST_F(MovementStepTest, SelfSteeringKeepsTheWrappedAngles) {
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(as_float(k.args[0])) + 0x1p-25);
  });
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    put_floats(kScene + 200, {0.3f, 0.0f, 0.7f, 0.0f});
    put_floats(kScene + 216, {0.0f, 0.7f, 0.0f, 0.0f});
    stf32(kChar + 1772, 0.0f);
    EXPECT_EQ(run(1), 4);
    ASSERT_GE(turn->calls().size(), 3u);
    EXPECT_EQ(turn->calls()[2].args[1], 0x3E62A4A0u) << cw;
  }
}

// The normalised direction u and the lift factor L stay on the x87 stack into the gravity term.
// The rotation turns (0, a, 0, 0) into (0.3a, -0.7a, 0.2a, 0); level 0.3, P = (0, 0.3, 0, 0),
// G = 1.3 x 0.3: N.y = 0xBE69130C (rounding u and L first gives 0xBE69130D at 53 bits). Worked out
// with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(MovementStepTest, LiftFactorFromTheUnroundedDirection) {
  fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
    float a = floats_at(k.esp + 8, 4)[1];
    put_floats(k.args[0], {0.3f * a, -0.7f * a, 0.2f * a, 0.0f});
  });
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0.0f, 0.3f, 0.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  stf32(guest_data::Float_2F0A98, 1.3f);
  stf32(kRecord + 128, 0.3f);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    stf32(kChar + 1772, 0.3f);
    EXPECT_EQ(run(1), 4);
    ASSERT_EQ(accum_vec.size(), 4u);
    EXPECT_EQ(bits(accum_vec[1]), 0xBE69130Cu) << cw;
  }
}

}  // namespace character_g_movement_step_test
