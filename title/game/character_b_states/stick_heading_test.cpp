/*
 * Runs the stick heading step against hand-built guest memory and checks the yaw, the squared
 * magnitude and the smoothed value it leaves. The fixture links a character, its scene object, a
 * camera owner and a camera, and loads round constants so that results can be worked out by hand.
 * Each test sets one input state through run() and then reads memory back or looks at the argument
 * the fake WrapAngle received.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace stick_heading_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x530000;

class StickHeadingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The links and fields are written at literal offsets, so a changed layout constant in the
    // step shows up here as a failure.
    st32(kChar + 4, kScene);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(guest_data::FloatEighth, 0.125f);      // dead zone
    stf32(guest_data::Float_2F0AA4, 0.5f);       // turn gain
    stf32(guest_data::Float_318244, 0.25f);      // largest turn
    stf32(guest_data::Float_31BA0C, -0.2f);      // the turn used for a large negative one
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F0AA0, 2.0f);       // limit per frame time
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);  // limit 1.0, rate 1 / 2.5 = 0.4
    // The fake returns its argument unchanged on the x87 stack, where the step expects the result.
    // The turn is therefore the plain difference times the gain, without wrapping.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)));
    });
  }
  void run(uint32_t flags, float camera, float angle, float magnitude, float yaw, float smoothed) {
    st32(kChar + 1356, flags);
    stf32(kCamera + 564, camera);
    stf32(kChar + 1704, angle);
    stf32(kChar + 1708, magnitude);
    stf32(kScene + 220, yaw);
    stf32(kChar + 1712, smoothed);
    // Set beforehand so that the check after the call proves the step clears this byte, even when
    // the yaw does not move.
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(CharacterB_StickHeadingStep, kChar, 0u), 4);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
  FakeGuestFunction* wrap_;
};

TEST_F(StickHeadingTest, TurnsTowardsTheCameraRelativeHeading) {
  // Precision-control bits 00 in the x87 control word select single precision.
  c.g_fpu_cw = 0x007F;
  run(0, 0.75f, 0.5f, 0.5f, 1.125f, 0.0f);
  EXPECT_FLOAT_EQ(wrap_->calls()[0].arg_f32(0), 0.125f);   // 1.25 - 1.125
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 1.1875f);            // turn 0.0625
  EXPECT_FLOAT_EQ(ldf32(kChar + 1708), 0.25f);              // squared
  EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.1f);               // 0.25 x 0.4
}

TEST_F(StickHeadingTest, StickAtRestOrBlockedHoldsTheYaw) {
  struct Case { uint32_t flags; float magnitude; };
  // The first two cases block a stick that is well past the dead zone; the third sits exactly on
  // the threshold, which still counts as rest.
  for (const Case& k : std::vector<Case>{{0x10, 0.9f}, {0x80, 0.9f}, {0, 0.125f}, {0, 0.0f}}) {
    wrap_->clear();
    run(k.flags, 3.0f, 1.0f, k.magnitude, 0.5f, 0.5f);
    // Camera 3.0 plus stick 1.0 would give a target of 4.0; a difference of 0 shows that neither
    // was used.
    EXPECT_EQ(wrap_->calls()[0].arg_f32(0), 0.0f) << k.magnitude;
    EXPECT_EQ(ldf32(kScene + 220), 0.5f);
    EXPECT_EQ(ldf32(kChar + 1708), 0.0f);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.3f);   // eases towards 0 by 0.5 x 0.4
  }
}

TEST_F(StickHeadingTest, TurnIsBounded) {
  struct Case { float angle; float want; };
  const std::vector<Case> cases = {
      {2.0f, 0.25f},    // turn 1.0: the bound
      {-2.0f, -0.2f},   // turn -1.0: the title's replacement
      {0.5f, 0.25f},    // exactly the bound: kept
      {-0.5f, -0.25f},  // exactly minus the bound: kept
  };
  for (const Case& k : cases) {
    // With camera and yaw at 0 the difference is the stick angle itself, and the gain halves it:
    // 2.0 gives 1.0, then the bound 0.25.
    run(0, 0.0f, k.angle, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(ldf32(kScene + 220), k.want) << k.angle;
  }
}

TEST_F(StickHeadingTest, EasingIsLimitedByTheFrameTime) {
  run(0, 0.0f, 0.0f, 1.0f, 0.0f, -5.0f);
  EXPECT_EQ(ldf32(kChar + 1712), -4.0f);   // d = 2.4, limit 1
  run(0, 0.0f, 0.0f, 1.0f, 0.0f, 5.0f);
  EXPECT_EQ(ldf32(kChar + 1712), 4.0f);    // d = -1.6, limit -1
  // (1 - 3.5) x 0.4 lands on the limit itself, so the result is 2.5 whether or not the clamp
  // applies.
  run(0, 0.0f, 0.0f, 1.0f, 0.0f, 3.5f);
  EXPECT_EQ(ldf32(kChar + 1712), 2.5f);    // d = -1.0 (about the limit)
}

TEST_F(StickHeadingTest, NoCameraTakesAngleZero) {
  st32(kOwner + 1208, 0);
  // run() still stores 9.0 in the camera's memory, but with the owner's camera slot empty it must
  // not reach the target.
  run(0, 9.0f, 0.25f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), 0.25f);
  st32(guest_data::CameraOwnerPtr, 0);
  wrap_->clear();
  run(0, 9.0f, 0.25f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), 0.25f);
}

}  // namespace stick_heading_test
