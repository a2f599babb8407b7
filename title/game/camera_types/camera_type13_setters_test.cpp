/*
 * Checks the two type-13 setters on a camera in guest memory: the goals are stored word for word,
 * and a shake start writes count, amplitude, phase, step and decay together or, for zero frames,
 * nothing.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/game_camera_types.h"

namespace camera_type13_setters_test {

constexpr uint32_t kCam = 0x500000;

class CameraType13SettersTest : public GuestTest {};

TEST_F(CameraType13SettersTest, FollowGoalStoresTheThreeWords) {
  guest_fill(kCam, 0x5A, CameraType13::kSize);
  EXPECT_EQ(call_this(CameraType13_SetFollowGoal, kCam, 2.0f, 70.0f, 0x7FC00001u), 12);
  EXPECT_EQ(floats_at(kCam + 1024, 2), (std::vector<float>{2.0f, 70.0f}));
  EXPECT_EQ(ld32(kCam + 1032), 0x7FC00001u);  // the word as given, NaN payload and all
  // The eased height at 1012 and the shake count at 1036 lie outside the three goal words and must
  // keep the fill.
  EXPECT_EQ(ld32(kCam + 1012), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kCam + 1036), 0x5A5A5A5Au);
}

TEST_F(CameraType13SettersTest, ShakeReplacesARunningOne) {
  // Order from 1040 on: amplitude, phase, phase step, decay.
  put_floats(kCam + 1040, {9.0f, 1.25f, 0.5f, 0.75f});
  st32(kCam + 1036, 3);
  EXPECT_EQ(call_this(CameraType13_StartShake, kCam, 0.6f, 0.3f, 4u), 12);
  EXPECT_EQ(ld32(kCam + 1036), 4u);
  // The old phase of 1.25 restarts at 0, and the decay is 0.6 / 4 = 0.15.
  EXPECT_EQ(floats_at(kCam + 1040, 4), (std::vector<float>{0.6f, 0.0f, 0.3f, 0.15f}));
}

TEST_F(CameraType13SettersTest, ShakeOfNoFramesLeavesARunningOne) {
  put_floats(kCam + 1040, {9.0f, 1.25f, 0.5f, 0.75f});
  st32(kCam + 1036, 3);
  EXPECT_EQ(call_this(CameraType13_StartShake, kCam, 0.6f, 0.3f, 0u), 12);
  EXPECT_EQ(ld32(kCam + 1036), 3u);
  EXPECT_EQ(floats_at(kCam + 1040, 4), (std::vector<float>{9.0f, 1.25f, 0.5f, 0.75f}));
}

TEST_F(CameraType13SettersTest, ShakeDecrementFollowsThePrecisionControl) {
  // 1 / 3: 0.33333334f either way once stored; a negative count divides as signed.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    call_this(CameraType13_StartShake, kCam, 1.0f, 0.0f, 3u);
    EXPECT_EQ(ldf32(kCam + 1052), 1.0f / 3.0f);
    // Minus four is not zero, so the shake is stored; read as unsigned, the divisor would be about
    // 4.29 billion and not give -0.5.
    call_this(CameraType13_StartShake, kCam, 2.0f, 0.0f, static_cast<uint32_t>(-4));
    EXPECT_EQ(ldf32(kCam + 1052), -0.5f);
    EXPECT_EQ(lds32(kCam + 1036), -4);
  }
}

}  // namespace camera_type13_setters_test
