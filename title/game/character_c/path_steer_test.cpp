/*
 * Runs CharacterC_PathSteerStep on a character, scene object, attached object, camera and pad
 * record laid out in guest memory. The fakes do simple arithmetic: angles pass through unwrapped,
 * turns reach their target at once and the rotation leaves its vector along z, so expected values
 * can be worked out by hand. The step writes angles and the speed factor back, so a test that
 * calls it repeatedly resets the fields its next case depends on. Checks cover the recorded turn
 * arguments, the guest fields and the velocity handed to the accumulator.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_object_modes.h"

namespace path_steer_test {

// Separate guest blocks, one per object. kFn is the address the query's table leads to, where a
// fake stands for the virtual call.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCam = 0x540000;
constexpr uint32_t kPads = 0x550000;
constexpr uint32_t kQueryVtable = 0x560000;
constexpr uint32_t kFn = 0x600000;
// Built from bits so that the expected yaw targets use the exact float and not a rounded decimal.
const float kYawLimit = std::bit_cast<float>(0x3FA0D97Cu);

// Sets up a character at the origin beside a straight path, with the stick centred and action 8
// not held.
class PathSteerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    // The path runs along z, where the arctangent is 0, so this value alone becomes the path
    // heading: 1.
    stf32(guest_data::FloatPi, 1.0f);
    // The nearest point is 2 away, so the pull is 0.5 x (4 - 1) = 1.5, held at one: full pull by
    // default.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::FloatHundredth, 0.1f);
    stf32(guest_data::Float_315CB4, 1.0f);
    stf32(guest_data::Float_3003A0, 1.0f);
    stf32(guest_data::Float_31CAEC, -1.0f);
    stf32(guest_data::FloatHalfPi, 2.0f);
    stf64(guest_data::MotionDampingBase, 0.5);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::Float_2FABC0, 0.25f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::Float_31C0C8, 2.0f);
    stf32(guest_data::Float_31CAE8, 1.0f);
    stf32(guest_data::Float_31CAE4, 1.0f);
    // Far above the squared length of the velocities here, so the limit does nothing until a test
    // lowers it.
    stf32(guest_data::FloatSixTenths, 100.0f);

    st32(kChar + 4, kScene);
    // The first word of the query object is its function table, and the slot used by the step is
    // the table's first entry.
    st32(kChar + 4884, kQueryVtable);
    st32(kQueryVtable, kFn);
    put_floats(kScene + 200, {0, 0, 0, 1});
    put_floats(kScene + 216, {0.2f, 0.3f, 0.4f, 0.5f});
    // Points 4 bytes into the item, at its list node; the step has to subtract that offset to find
    // the angles at 216.
    st32(kScene + 316, kItem + 4);
    put_floats(kItem + 216, {5, 6, 0.7f, 8});
    stf32(kChar + 1772, 0.5f);
    stf32(kChar + 1816, 2.0f);
    // All low bits are set, so clearing bit 0 shows up as 0xFE and a change to another of them
    // would too.
    st32(kChar + 1356, 0xFF);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    st32(guest_data::PadManagerObject, kPads);
    // Index 2 rather than 0, so the step has to use the record size: set_stick writes 128 bytes
    // on, two records of 64.
    st8(guest_data::ActivePadIndex, 2);
    set_stick(0, 0);

    // The query's first stack argument is the position and the second receives the nearest point.
    // Seven argument words make the 28 bytes popped.
    nearest_ = &fake(guest_addr::PointListQuery_FindNearest, "Nearest").pops(28).does(
        [](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[1], {2, 0, 0, 1});
          g.g_eax = 1;
        });
    // Five units along z from the nearest point, so the direction is (0, 0, 5) before normalising.
    along_ = &fake(kFn, "Along").pops(12).does([](GuestContext&, const FakeCall& k) {
      put_floats(k.args[1], {2, 0, 5, 1});
    });
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // Returns the target itself, so the angles stored after a step equal the targets. The gain and
    // rate limit can only be checked through the recorded arguments.
    turn_ = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(1)); });
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0);
    // The ones are multiplied by the frame rate factor of 2, which makes the recent motion (2, 2,
    // 2, 2).
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {1, 1, 1, 1});
      g.g_eax = k.args[0];
    });
    // Ignores the orientation and returns the z argument as z, which makes the forward push 2 x
    // the new speed factor.
    fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {0, 0, k.arg_f32(3), 0});
      g.g_eax = k.args[0];
    });
    // Copies the vector during the call, while the step's guest local still exists.
    accum_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pushed_ = floats_at(k.args[0], 4); });
  }
  static void put_floats(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  void set_stick(float x, float y) {
    stf32(kPads + 132 + 128, x);
    stf32(kPads + 136 + 128, y);
  }
  FakeGuestFunction* nearest_;
  FakeGuestFunction* along_;
  FakeGuestFunction* turn_;
  FakeGuestFunction* held_;
  FakeGuestFunction* accum_;
  std::vector<float> pushed_;
};

TEST_F(PathSteerTest, WithoutANearestPointOnlyTheCameraChanges) {
  nearest_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0x100; });  // low byte 0
  // A bit set beforehand shows that the camera flag is added to the others and does not replace
  // them.
  st32(kCam + 904, 1);
  put_floats(kChar + 2324, {9, 9, 9, 9});
  EXPECT_EQ(call_this(CharacterC_PathSteerStep, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest"}));
  EXPECT_EQ(ld32(kCam + 904), 0x20001u);
  EXPECT_EQ(floats_at(kCam + 756, 4), (std::vector<float>{4, 10, 0, 0}));
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(ld32(kChar + 1356), 0xFFu);
}

TEST_F(PathSteerTest, ProductsOfTwoFloatsStayOnTheStack) {
  // K x SteerX in the heading from the stick, K x DriftSpeed in the roll target and K x PullWeight
  // in the velocity are products of two floats that the x87 keeps whole at 53 bits; rounding them
  // gives 0x3EE9506E, 0x3E5574EA and 0x3F95758A. Nearest point (2, 0, 1, 1), stick (sx, 0).
  // Expected bits from a python model of the steps (fractions).
  nearest_->does([](GuestContext& g, const FakeCall& k) {
    // One unit along z changes the squared distance to 5 while the path direction stays (0, 0, 1).
    put_floats(k.args[1], {2, 0, 1, 1});
    g.g_eax = 1;
  });
  FakeGuestFunction& wrap =
      fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  stf32(guest_data::Float_315CB4, 0x1.20eb1ep-1f);
  stf32(guest_data::FloatHalfPi, 0x1.3dbf44p+0f);
  // About 0.116 x (5 - 1) = 0.46, so the pull weight stays below one. Held at one, it would leave
  // K x PullWeight as K itself, with nothing to round.
  stf32(guest_data::FloatTenth, 0x1.d94024p-4f);
  stf32(guest_data::Float_31CAE4, 0x1.9f4ddcp-1f);
  struct Case {
    uint32_t cw, yaw, roll, vx;
  };
  for (Case k : {Case{0x037F, 0x3EE9506D, 0x3E5574EB, 0x3F95758B}, Case{0x007F, 0x3EE9506E, 0x3E5574EA, 0x3F95758A}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clear_calls();
    // The previous pass wrote new angles and a new speed factor, so both are put back, or the
    // second control word would start from other inputs.
    put_floats(kScene + 216, {0.2f, 0.3f, 0.4f, 0.5f});
    stf32(kChar + 1772, 0x1.37a86p-1f);
    set_stick(0x1.0cefccp-1f, 0);
    call_this(CharacterC_PathSteerStep, kChar, 0u);
    EXPECT_EQ(wrap.call(0).args[0], k.yaw);
    // The squared stick is about 0.28, outside the dead zone of 0.1, so there is no easing turn
    // and index 2 is the bank. Call 0 of the wrap is the heading from the stick.
    ASSERT_EQ(turn_->count(), 3u);
    EXPECT_EQ(turn_->call(2).args[1], k.roll);
    ASSERT_EQ(pushed_.size(), 4u);
    EXPECT_EQ(bits(pushed_[0]), k.vx);
    EXPECT_EQ(bits(pushed_[1]), 0x3F800000u);
    EXPECT_EQ(bits(pushed_[2]), 0x4002952Cu);
  }
}

TEST_F(PathSteerTest, FollowsThePathWithTheStickCentred) {
  EXPECT_EQ(call_this(CharacterC_PathSteerStep, kChar, 0u), 4);
  const FakeCall& q = nearest_->calls()[0];
  EXPECT_EQ(q.ecx, kChar + 4884);
  EXPECT_EQ(q.args[4], 0u);
  EXPECT_EQ(q.args[6], 1u);
  const FakeCall& a = along_->calls()[0];
  EXPECT_EQ(a.ecx, kChar + 4884);
  EXPECT_EQ(a.arg_f32(0), 35.0f);
  EXPECT_EQ(a.args[1], kChar + 2324);
  EXPECT_EQ(a.args[2], kChar + 2324);
  // Path direction (0, 0, 5) normalised; the path heading is atan2(0, 1) + 1.
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{0, 0, 1, 0}));
  ASSERT_EQ(turn_->calls().size(), 4u);
  struct Turn {
    float current, target;
    uint32_t gain;
  };
  const Turn turns[] = {{0.3f, 1.0f, 0x3D4CCCCDu},   // dead zone: the heading eases towards the path
                        {0.3f, 1.0f, 0x3E800000u},   // the heading
                        {0.2f, 0.0f, 0x3D4CCCCDu},   // the pitch, level
                        {0.7f, 0.0f, 0x3E19999Au}};  // the bank of the attached object
  for (int i = 0; i < 4; ++i) {
    const FakeCall& k = turn_->calls()[i];
    EXPECT_EQ(k.arg_f32(0), turns[i].current) << i;
    EXPECT_EQ(k.arg_f32(1), turns[i].target) << i;
    EXPECT_EQ(k.args[2], turns[i].gain) << i;
    EXPECT_EQ(k.args[3], 0x3D2B92A6u);
    EXPECT_EQ(k.args[4], 0u);
  }
  // Pitch and yaw take their targets, 0 and 1, while the third and fourth components keep their
  // starting values.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0, 1, 0.4f, 0.5f}));
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kChar + 1356), 0xFEu);
  // Speed factor 0.5 towards 0 by 0.25 x wrap(-0.5) = -0.125.
  EXPECT_EQ(ldf32(kChar + 1772), 0.375f);
  // blend = (0, 0, 2 x 0.375) + (0, 0, 1) + 1 x (1, 0, 0, 0); velocity = 0.5 blend + 0.5 (2, 2, 2, 2).
  EXPECT_EQ(pushed_, (std::vector<float>{1.5f, 1.0f, 1.875f, 1.0f}));
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{1.5f, 1.0f, 1.875f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + 756, 4), (std::vector<float>{4, 10, 0, 0}));
}

TEST_F(PathSteerTest, AFastVelocityIsLimitedToTheLimitLength) {
  // 2.25 + 1 + 3.515625 = 6.765625. The comparison is strict, so equality leaves the velocity and
  // its w alone.
  stf32(guest_data::FloatSixTenths, 6.765625f);  // exactly the squared length: unchanged
  call_this(CharacterC_PathSteerStep, kChar, 0u);
  EXPECT_EQ(pushed_, (std::vector<float>{1.5f, 1.0f, 1.875f, 1.0f}));

  stf32(guest_data::FloatSixTenths, 4.0f);
  // The first call lowered the speed factor to 0.375; it is put back so that the same velocity
  // comes out before limiting.
  stf32(kChar + 1772, 0.5f);
  call_this(CharacterC_PathSteerStep, kChar, 0u);
  double len = std::sqrt(1.5 * 1.5 + 1.0 + 1.875 * 1.875);
  EXPECT_NEAR(pushed_[0], 1.5 / len * 4, 1e-5);
  EXPECT_NEAR(pushed_[1], 1.0 / len * 4, 1e-5);
  EXPECT_NEAR(pushed_[2], 1.875 / len * 4, 1e-5);
  EXPECT_EQ(pushed_[3], 0.0f);  // the zero constant, scaled
}

TEST_F(PathSteerTest, Action8RaisesTheSpeedFactorByAtMostItsRate) {
  held_->returns(1);
  stf32(kChar + 1772, 0.0f);
  stf32(guest_data::BaseOverFrameRate, 0.5f);
  call_this(CharacterC_PathSteerStep, kChar, 0u);
  EXPECT_EQ(ldf32(kChar + 1772), 0.25f);  // 0.5 x 1 limited to 0.5 x 0.5
  // Now the limit is 0.5 x 1, and 0.5 x the gap of 0.5 is 0.25, so the step is not cut: 0.5 + 0.25
  // = 0.75.
  stf32(guest_data::BaseOverFrameRate, 1.0f);
  stf32(kChar + 1772, 0.5f);
  call_this(CharacterC_PathSteerStep, kChar, 0u);
  EXPECT_EQ(ldf32(kChar + 1772), 0.75f);
}

TEST_F(PathSteerTest, TheStickSteersWithinTheLimitsAroundThePath) {
  struct Case {
    float x, y;
    bool invert;
    float heading;
    float yaw_target, pitch_target;
    uint32_t pitch_gain;
  };
  // In the first case the stick adds 1 to heading 0.25, which is 0.25 past the path heading of 1.
  // In the second the offset is 3 + 1 - 1 = 3, beyond the bound of 1, and the pitch input of 4 is
  // cut to 1. The third mirrors the yaw and inverts y to -0.25. The last shapes 0.2 to 0.04, which
  // slows the pitch turn but stays its target.
  const Case cases[] = {
      {1.0f, 0.5f, false, 0.25f, 1.25f, 0.25f, 0x3E800000u},      // offsets within the limits
      {1.0f, 2.0f, false, 3.0f, 1.0f + kYawLimit, 1.0f, 0x3E800000u},  // both limited
      {-1.0f, 0.5f, true, -0.5f, 1.0f - kYawLimit, -0.25f, 0x3E800000u},
      {1.0f, 0.2f, false, 0.25f, 1.25f, 0.04f, 0x3D4CCCCDu},      // pitch stick in the dead zone
  };
  for (const Case& k : cases) {
    turn_->clear();
    set_stick(k.x, k.y);
    st32(guest_data::StickInvertFlag, k.invert ? 1 : 0);
    // Written anew for each case because the step before replaced the scene object's yaw with its
    // own target.
    stf32(kScene + 220, k.heading);
    call_this(CharacterC_PathSteerStep, kChar, 0u);
    ASSERT_EQ(turn_->calls().size(), 3u);  // no easing turn outside the dead zone
    EXPECT_FLOAT_EQ(turn_->calls()[0].arg_f32(1), k.yaw_target) << k.heading;
    EXPECT_FLOAT_EQ(turn_->calls()[1].arg_f32(1), k.pitch_target) << k.y;
    EXPECT_EQ(turn_->calls()[1].args[2], k.pitch_gain) << k.y;
    // The bank's target: 2 x speed factor x steer x.
    EXPECT_FLOAT_EQ(turn_->calls()[2].arg_f32(1), 2.0f * 0.5f * k.x * std::fabs(k.x));
    // The step moves the factor towards 0 as action 8 is not held, and the next case's bank target
    // counts on 0.5.
    stf32(kChar + 1772, 0.5f);
  }
}

// The three turns are the dead zone easing, the yaw and the pitch; the bank is skipped without an
// attached object. A velocity of four floats shows that the step ran on to the accumulator.
TEST_F(PathSteerTest, WithoutACameraOrAnAttachedObjectTheStepStillRuns) {
  st32(guest_data::CameraOwnerPtr, 0);
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterC_PathSteerStep, kChar, 0u), 4);
  EXPECT_EQ(turn_->calls().size(), 3u);
  EXPECT_EQ(pushed_.size(), 4u);
}

}  // namespace path_steer_test
