/*
 * Runs the stick steering function on a small hand-built guest memory and checks what it passes on
 * and what it stores. The fixture links a character to a scene object and a camera owner to a
 * camera, then loads round constants so that results can be worked out by hand. Tests set the
 * stick, movement and smoothing fields by raw offset, call the function through run, and read the
 * fake callee's recorded arguments and the two magnitude fields. A change to the character layout
 * has to be repeated in these offsets.
 */
#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/stick_rate_cases.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace steer_with_stick_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x521000;

class CharacterFSteerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The yaw 2.5 differs from the camera heading 1.0 + 0.25 = 1.25, so the recorded heading shows
    // which branch ran.
    stf32(kScene + 220, 2.5f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(kCamera + 564, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatEighth, 0.125f);
    stf32(guest_data::Float_31B69C, 0.5f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    // With the frame value 0.5 set below, the smoothed magnitude may move by at most 2.0 x 0.5 =
    // 1.0 per call.
    stf32(guest_data::Float_2F0AA0, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(kChar + 1816, 1.0f);
  }
  // Heading, a fixed float and the rate make three 4-byte arguments, which the callee releases
  // itself.
  FakeGuestFunction& steer() { return fake(guest_addr::Character_SteerTowardsStickHeading, "Steer").pops(12); }
  // The result is compared with 12, the bytes the function releases for its own three floats.
  uint32_t run(float smooth, float moving, float standing) {
    return call_this(CharacterF_SteerWithStick, kChar, smooth, moving, standing);
  }
};

TEST_F(CharacterFSteerTest, StickHeadingAndFullSpeedRate) {
  auto& s = steer();
  stf32(kChar + 1704, 0.25f);
  stf32(kChar + 1708, 0.5f);
  put_floats(kChar + 2132, {3.0f, 0.0f, 4.0f});  // speed 5: factor 5 x 0.5 cut to 1
  EXPECT_EQ(run(0.25f, 0.2f, 0.4f), 12);
  ASSERT_EQ(s.calls().size(), 1u);
  EXPECT_EQ(s.calls()[0].ecx, kChar);
  EXPECT_EQ(s.calls()[0].args[0], bits(1.25f));  // camera 1.0 + stick 0.25
  EXPECT_EQ(s.calls()[0].args[1], bits(0.15f));
  // P = the moving rate 0.2; R = 0.2 x 0.25 + 0.2 x 0.5 x 0.75 = 0.125.
  EXPECT_EQ(s.calls()[0].args[2], bits(0.125f));
  // Gain 2 x 0.25 / 0.5 = 1: the smoothed magnitude moves 0 -> 0.5 (limit 0.5 x 2 = 1).
  EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
  EXPECT_EQ(ldf32(kChar + 1708), 0.5f);
}

TEST_F(CharacterFSteerTest, TheRateAndTheSmoothedMagnitudeKeepTheirX87Steps) {
  // The cases of the stick steering step that characters A and F share (stick_rate_cases.h).
  stf32(guest_data::Float_31B69C, 0.37f);
  stf32(guest_data::Float_2F0AA0, 1.3f);
  // These three constants have no exact binary form, so a changed rounding step can show up in the
  // result bits.
  stf32(guest_data::BaseOverFrameRate, 0.1f);
  for (const stick_rate_cases::Case& k : stick_rate_cases::kCases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const stick_rate_cases::Input& in = stick_rate_cases::kInputs[k.input];
    // The control word has to be in place before the call, because the intermediate rounding
    // depends on it.
    c.g_fpu_cw = k.cw;
    auto& s = steer();
    stick_rate_cases::put_character(kChar, in);
    EXPECT_EQ(run(in.smooth, in.moving, in.standing), 12);
    EXPECT_EQ(s.calls()[0].args[0], k.heading);
    EXPECT_EQ(s.calls()[0].args[2], k.rate);
    // Compared as raw bits, so a difference in the last place fails.
    EXPECT_EQ(ld32(kChar + 1712), k.smoothed);
  }
}

TEST_F(CharacterFSteerTest, BlockedInputUsesTheYawAndTheStandingRate) {
  // Bits 0x10 and 0x80 each block on their own; 0x190 has both, plus a bit outside the one byte
  // the function reads.
  for (uint32_t flags : {0x10u, 0x80u, 0x190u}) {
    auto& s = steer();
    st32(kChar + 1356, flags);
    stf32(kChar + 1708, 0.9f);
    stf32(kChar + 1712, 3.0f);
    put_floats(kChar + 2132, {0.0f, 0.0f, 0.0f});
    run(0.25f, 0.2f, 0.4f);
    EXPECT_EQ(ldf32(kChar + 1708), 0.0f);
    EXPECT_EQ(s.calls()[0].args[0], bits(2.5f));
    // No speed leaves the standing rate 0.4, and a zeroed stick removes the second term of the
    // rate.
    EXPECT_EQ(s.calls()[0].args[2], bits(0.4f * 0.25f));
    EXPECT_EQ(ldf32(kChar + 1712), 2.0f);  // towards 0 by at most the limit 1.0
  }
}

TEST_F(CharacterFSteerTest, AMagnitudeAtTheDeadZoneCountsAsReleased) {
  auto& s = steer();
  // The function tests for strictly greater than 0.125, so equality takes the released branch.
  stf32(kChar + 1708, 0.125f);
  stf32(kChar + 1704, 0.25f);
  put_floats(kChar + 2132, {0.0f, 0.0f, 0.0f});
  run(0.25f, 0.2f, 0.4f);
  EXPECT_EQ(ldf32(kChar + 1708), 0.0f);
  EXPECT_EQ(s.calls()[0].args[0], bits(2.5f));
  // A NaN fails the greater-than test too, so it is cleared like a released stick.
  stf32(kChar + 1708, std::nanf(""));
  run(0.25f, 0.2f, 0.4f);
  EXPECT_EQ(ldf32(kChar + 1708), 0.0f);
}

TEST_F(CharacterFSteerTest, TheSpeedFactorIsClampedToTheBlend) {
  struct Case { float vx, scale; float rate; };
  // Standing 0.4, moving 0.2, stick 0.5: R = P x 0.25 + P x 0.5 x 0.75 = P x 0.625.
  const Case cases[] = {
      {1.0f, 1.0f, 0.3f * 0.625f},   // K = 0.5: P = 0.4 - 0.5 x 0.2 = 0.3
      {4.0f, 1.0f, 0.2f * 0.625f},   // K = 2 cut to 1
      {4.0f, -1.0f, 0.4f * 0.625f},  // K = -2 raised to 0
  };
  for (const Case& k : cases) {
    auto& s = steer();
    stf32(kChar + 1708, 0.5f);
    // Equal to the stick magnitude, so smoothing adds nothing here.
    stf32(kChar + 1712, 0.5f);
    stf32(kChar + 1816, k.scale);
    put_floats(kChar + 2132, {k.vx, 0.0f, 0.0f});
    run(0.25f, 0.2f, 0.4f);
    float got = std::bit_cast<float>(s.calls()[0].args[2]);
    EXPECT_NEAR(got, k.rate, 1e-6f) << k.vx << " " << k.scale;
  }
}

TEST_F(CharacterFSteerTest, ANanDifferenceIsAddedUnclamped) {
  steer();
  stf32(kChar + 1708, 0.5f);
  // The NaN difference fails the limit comparison, so it is stored as it is.
  stf32(kChar + 1712, std::nanf(""));
  run(0.25f, 0.2f, 0.4f);
  EXPECT_TRUE(std::isnan(ldf32(kChar + 1712)));
  // A large step up is cut to the limit.
  steer();
  stf32(kChar + 1708, 0.5f);
  stf32(kChar + 1712, 0.0f);
  run(5.0f, 0.2f, 0.4f);  // gain 20: d = 10, cut to 1
  EXPECT_EQ(ldf32(kChar + 1712), 1.0f);
}

}  // namespace steer_with_stick_test
