#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace camera_timed_effect_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kLook = 0x510000;
constexpr uint32_t kEye = 0x510010;
constexpr uint32_t kUp = 0x510020;

class TimedEffectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwoPi, 2.0f * std::numbers::pi_v<float>);
    stf32(guest_data::Float_2F0790, 2.0f);
    stf32(guest_data::FloatTenThousandth, 1e-4f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::Float_2FE094, 0.5f);
    // P 1 (phase rate pi), A 2, D 4, phase pi/2: the first push is 2 x 1 x 0.75 = 1.5.
    put_floats(kCam + Camera::kEffectP1, {1.0f, 0.0f, 2.0f, 4.0f, std::numbers::pi_v<float> / 2});
    st32(kCam + Camera::kEffectState, 1);
    put_floats(kLook, {0.0f, 0.0f, 10.0f, 0.0f});
    put_floats(kEye, {0.0f, 0.0f, 0.0f, 0.0f});
    guest_fill(kUp, 0x77, 16);
  }
  void step() { EXPECT_EQ(call_this(Camera_ApplyTimedEffect, kCam, kLook, kEye, kUp), 12); }
};

TEST_F(TimedEffectTest, OtherModesLeaveEverything) {
  for (uint32_t mode : {0u, 2u}) {
    st32(kCam + Camera::kEffectState, mode);
    step();
    EXPECT_EQ(ldf32(kCam + Camera::kEffectElapsed), 0.0f);
    EXPECT_EQ(floats_at(kLook, 4), (std::vector<float>{0.0f, 0.0f, 10.0f, 0.0f}));
  }
}

TEST_F(TimedEffectTest, LevelViewSwingsTheEyeUpAndDown) {
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kEffectElapsed), 1.0f);
  // View (0, 0, 1); right (-1, 0, 0); up (0, 1, 0): the eye moves 1.5 up, the look-at to
  // old eye + view + half the swing.
  std::vector<float> eye = floats_at(kEye, 4), look = floats_at(kLook, 4);
  EXPECT_NEAR(eye[1], 1.5f, 1e-6);
  EXPECT_NEAR(eye[0], 0.0f, 1e-6);
  EXPECT_NEAR(eye[2], 0.0f, 1e-6);
  EXPECT_NEAR(look[1], 0.75f, 1e-6);
  EXPECT_NEAR(look[2], 1.0f, 1e-6);
  EXPECT_EQ(ld32(kUp), 0x77777777u);
}

TEST_F(TimedEffectTest, EndingCallLeavesTheVectors) {
  stf32(kCam + Camera::kEffectElapsed, 3.0f);
  step();
  EXPECT_EQ(ld32(kCam + Camera::kEffectState), 0u);
  EXPECT_EQ(ldf32(kCam + Camera::kEffectElapsed), 4.0f);
  EXPECT_EQ(floats_at(kEye, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kLook, 4), (std::vector<float>{0.0f, 0.0f, 10.0f, 0.0f}));
}

TEST_F(TimedEffectTest, ZeroDurationEndsAtOnce) {
  stf32(kCam + Camera::kEffectP3, 0.0f);
  step();
  EXPECT_EQ(ld32(kCam + Camera::kEffectState), 0u);
}

TEST_F(TimedEffectTest, CoincidentPointsPutTheLookAtOnTheEye) {
  put_floats(kLook, {1.0f, 2.0f, 3.0f, 0.0f});
  put_floats(kEye, {1.0f, 2.0f, 3.0f, 0.0f});
  step();
  EXPECT_EQ(floats_at(kLook, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(floats_at(kEye, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// The view direction, the two axes and the offset stay on the x87 stack until the eye and the
// look-at are stored. The phase 0.5, the amplitude 2 x sin 0.5 x 0.75; look-at and eye floats whose
// differences are not. Worked out with exact fractions, each x87 step rounded to 53 or 24 bits,
// the C library's sine and the stores to float (a sine one or two ulps off changes nothing).
// Vectors rounded to floats give the eye's y 0x409F6DDA and z 0xC135D424 and the look-at's z
// 0xC127FA6A at 0x037F.
TEST_F(TimedEffectTest, DirectionAxesAndOffsetStayUnrounded) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> eye, look;
  } cases[] = {
      {0x037F, {0xBFEDEC9Eu, 0x409F6DD9u, 0xC135D423u, 0}, {0xBFC911A5u, 0x408DFD32u, 0xC127FA6Bu, 0}},
      {0x007F, {0xBFEDEC9Eu, 0x409F6DDAu, 0xC135D423u, 0}, {0xBFC911A5u, 0x408DFD32u, 0xC127FA6Au, 0}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + Camera::kEffectP1, {1.0f, 0.0f, 2.0f, 4.0f, 0.5f});
    st32(kCam + Camera::kEffectState, 1);
    put_floats(kLook, {0x1.b0e6dep+0f, 0x1.06115p+1f, -0x1.624b0ap-1f, 0.0f});
    put_floats(kEye, {-0x1.e7032ap+0f, 0x1.11b0dap+2f, -0x1.6fda4ep+3f, 0.0f});
    step();
    EXPECT_EQ(words_at(kEye, 4), k.eye) << std::hex << k.cw;
    EXPECT_EQ(words_at(kLook, 4), k.look) << std::hex << k.cw;
  }
}

}  // namespace camera_timed_effect_test
