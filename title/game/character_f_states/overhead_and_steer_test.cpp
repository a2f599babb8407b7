/*
 * Tests the overhead probe and the squared stick steering of character F by calling each guest
 * function with faked callees and hand-set constants. The probe fixture answers its ray queries
 * with chosen hit fractions and records each ray, so that both the geometry and the accept limits
 * can be checked. The steering fixture captures the arguments of the turn call and compares the
 * stick magnitudes left in the character. Constants are mostly short binary fractions, which keeps
 * the expected values easy to work out by hand.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/engine_core.h"

namespace overhead_and_steer_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using Vec = std::vector<float>;

constexpr uint32_t kOwner = 0x600000;
constexpr uint32_t kCamera = 0x601000;

class OverheadTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // The probe multiplies hit fractions by this 4 before it compares them with 0.5, 2.5 and 1
    // below.
    stf32(guest_data::Float_30EAB0, 4.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2FD954, 2.5f);
    stf32(guest_data::Float_31E0D0, 1.0f);
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 0.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -1.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
    rotate_ = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      rotate_in_ = {k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), k.arg_f32(4)};
      // Adding 1 to x makes the result differ from the input, so a probe that used the unrotated
      // offset would start its rays at the wrong x.
      stf32(k.args[0], k.arg_f32(1) + 1.0f);
      stf32(k.args[0] + 4, k.arg_f32(2));
      stf32(k.args[0] + 8, k.arg_f32(3));
      stf32(k.args[0] + 12, 0.0f);
    });
    // The start and vector are copied at once, because the probe reuses the vector's memory for
    // its second ray.
    fake(guest_addr::Segment_Set, "Segment").pops(24).does([this](GuestContext&, const FakeCall& k) {
      starts_.push_back(floats_at(k.args[0], 4));
      vectors_.push_back(floats_at(k.args[1], 4));
      stf32(k.ecx + 144, 1.0f);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(ld32(k.args[0] + 156), 0u);
          // The number of segments set so far tells the rays apart: one means the upward ray, two
          // the forward ray.
          stf32(k.args[0] + 144, starts_.size() == 1 ? up_ : forward_);
        });
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
    fake(guest_addr::EntryRef_GetU16At6, "Entry").does([this](GuestContext& g, const FakeCall&) { g.g_eax = flags_; });
  }
  // starts_ must be emptied for each case, or the package fake would take the next upward ray for
  // a forward one.
  void reset(float up, float forward, uint32_t flags) {
    clear_calls();
    starts_.clear();
    vectors_.clear();
    up_ = up;
    forward_ = forward;
    flags_ = flags;
    put_floats(kScene + 200, {10, 20, 30, 0});
    put_floats(kChar + 2084, {1, 2, 3, 4});
  }
  uint8_t probe(uint32_t fixed) {
    EXPECT_EQ(call_this(CharacterF_ProbeOverheadSurface, kChar, fixed), 4);
    return c.al();
  }
  float up_ = 0.5f, forward_ = 1.0f;
  uint32_t flags_ = 0x40;
  Vec rotate_in_;
  std::vector<Vec> starts_, vectors_;
  FakeGuestFunction* rotate_;
};

TEST_F(OverheadTest, FoundWithTheFixedOffset) {
  reset(0.5f, 0.5f, 0x40);
  EXPECT_EQ(probe(1), 1);
  // Objects appears once, after the first Package, since the forward ray skips that query.
  EXPECT_EQ(call_log(), (Log{"Axis", "Rotate", "Segment", "Package", "Objects", "Entry", "Segment", "Package"}));
  EXPECT_EQ(rotate_in_, (Vec{0, 0, -0.3f, 0}));
  // r = (1, 0, -0.3, 0): B = (11, 20 + 1, 29.7, 0).
  ASSERT_EQ(starts_.size(), 2u);
  // Written as a float subtraction because 29.7f need not have the same bits as the rounded sum.
  EXPECT_EQ(starts_[0], (Vec{11, 21, 30.0f - 0.3f, 0}));
  EXPECT_EQ(vectors_[0], (Vec{0, 2.75f, 0, 0}));
  EXPECT_EQ(starts_[1], starts_[0]);
  // The forward axis (0, 0, -1) is doubled to make the ray.
  EXPECT_EQ(vectors_[1], (Vec{0, 0, -2, 0}));
}

TEST_F(OverheadTest, OffsetFromTheCharacter) {
  reset(0.5f, 0.5f, 0x40);
  EXPECT_EQ(probe(0), 1);
  EXPECT_EQ(rotate_in_, (Vec{2, 4, 6, 8}));
}

TEST_F(OverheadTest, Rejections) {
  struct Case { const char* name; float up, forward; uint32_t flags; uint8_t found; };
  // t = 4 x fraction within 0.5..2.5; the forward ray needs 4 x fraction >= 1.
  const std::vector<Case> cases = {
      {"too close", 0.1f, 1.0f, 0x40, 0},
      {"at the lower bound", 0.125f, 1.0f, 0x40, 1},
      {"too high", 0.7f, 1.0f, 0x40, 0},
      {"no overhead flag", 0.5f, 1.0f, 0x08, 0},
      {"blocked ahead", 0.5f, 0.2f, 0x40, 0},
      {"just clear ahead", 0.5f, 0.25f, 0x40, 1},
  };
  for (const Case& k : cases) {
    reset(k.up, k.forward, k.flags);
    EXPECT_EQ(probe(1), k.found) << k.name;
  }
}

class SquaredSteerTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2EE920, 0.1f);
    // With this 0.5, the 2 and the 1 below, K is speed scale x 0.5 x speed, held within 0 to 1,
    // and P = 2 - K, so the turn rate halves from rest to full K.
    stf32(guest_data::Float_31B69C, 0.5f);
    stf32(guest_data::Float_31B9EC, 2.0f);
    stf32(guest_data::Float_31E0CC, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::Float_2F0AA0, 1.0f);
    stf32(guest_data::FloatFive, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.25f);   // limit 0.25, Q = 1 / 0.5 = 2
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(kCamera + 564, 1.0f);
    steer_ = &fake(guest_addr::Character_SteerTowardsStickHeading, "Steer").pops(12);
  }
  // The stack argument is not used by the function, but it still has to be passed, because 4 bytes
  // are popped.
  void run() { EXPECT_EQ(call_this(CharacterF_SteerWithSquaredStick, kChar, 0u), 4); }
  FakeGuestFunction* steer_;
};

TEST_F(SquaredSteerTest, SquaresAndTurnsTowardsTheStick) {
  stf32(kChar + 1708, 0.5f);
  stf32(kChar + 1704, 0.5f);
  stf32(kChar + 1712, 0.2f);
  stf32(kChar + 1816, 1.0f);
  put_floats(kChar + 2132, {0, 3, 4});   // speed 5: K = 2.5 -> 1
  st32(kChar + 1356, 0);
  run();
  // 0.5 squared is 0.25, which is above the threshold of 0.1, so the heading comes from the camera
  // and the stick.
  EXPECT_EQ(ldf32(kChar + 1708), 0.25f);
  const FakeCall& s = steer_->call(0);
  EXPECT_EQ(s.ecx, kChar);
  EXPECT_EQ(s.arg_f32(0), 1.5f);                 // camera 1 + stick 0.5
  // The bits of 0.15f, the fixed second argument of the turn call.
  EXPECT_EQ(s.args[1], 0x3E19999Au);
  // P = 2 - 1 x 1 = 1; R = 0.25 x 1 + 0.75 x (1 x 0.25) = 0.4375.
  EXPECT_FLOAT_EQ(s.arg_f32(2), 0.4375f);
  // d = (0.25 - 0.2) x 2 = 0.1, within 0.25.
  EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.3f);
}

// m = 0.3 x 0.3 is stored at +1708 but the turn rate R = 0.25 x P + 0.75 x (P x m) takes it from
// the x87 stack: with P = 1.3 the stored m would give 0x3ED353F7. Worked out with exact fractions
// rounded to 53 or 24 bits at each step.
TEST_F(SquaredSteerTest, TurnRateTakesTheUnstoredSquare) {
  stf32(guest_data::Float_31B9EC, 1.3f);
  // Both precisions must give the same stored square and the same rate word.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    stf32(kChar + 1708, 0.3f);
    stf32(kChar + 1816, 1.0f);
    put_floats(kChar + 2132, {0, 0, 0});   // speed 0: K = 0, P = 1.3
    st32(kChar + 1356, 0);
    run();
    EXPECT_EQ(ldf32(kChar + 1708), 0.3f * 0.3f) << cw;
    EXPECT_EQ(steer_->call(0).args[2], 0x3ED353F8u) << cw;
  }
}

TEST_F(SquaredSteerTest, BlockedInputKeepsTheYaw) {
  stf32(kChar + 1708, 0.9f);
  stf32(kChar + 1712, 0.6f);
  stf32(kChar + 1816, 1.0f);
  put_floats(kChar + 2132, {0, 0, 0});   // speed 0: K = 0, P = 2
  // One of the two bits in the blocking mask 0x90 is enough to zero the stick.
  st32(kChar + 1356, 0x10);
  stf32(kScene + 220, 0.7f);
  run();
  EXPECT_EQ(ldf32(kChar + 1708), 0.0f);
  const FakeCall& s = steer_->call(0);
  EXPECT_EQ(s.arg_f32(0), 0.7f);
  EXPECT_FLOAT_EQ(s.arg_f32(2), 0.5f);           // R = 0.25 x 2
  // The raw step is (0 - 0.6) x 2 = -1.2, cut to -0.25.
  EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.35f);   // moved towards 0 by the limit 0.25
}

TEST_F(SquaredSteerTest, HeadingThresholdAndSmoothing) {
  struct Case { float stick; float smooth; float heading; float smooth_after; };
  // m = stick^2: at or below 0.1 the heading is the current yaw.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A stick of 0.2 gives m = 0.04, so the yaw 0.7 is kept and the step 0.04 x 2 = 0.08 needs no
  // limit. A stick of 1 gives heading 1 + 0.25 and steps of 2 and -2, each cut to a quarter.
  for (const Case& k : std::vector<Case>{{0.2f, 0.0f, 0.7f, 0.08f}, {1.0f, 0.0f, 1.25f, 0.25f},
                                         {1.0f, 2.0f, 1.25f, 1.75f}}) {
    clear_calls();
    stf32(kChar + 1708, k.stick);
    stf32(kChar + 1704, 0.25f);
    stf32(kChar + 1712, k.smooth);
    stf32(kChar + 1816, 1.0f);
    put_floats(kChar + 2132, {0, 0, 0});
    st32(kChar + 1356, 0);
    stf32(kScene + 220, 0.7f);
    run();
    EXPECT_EQ(steer_->call(0).arg_f32(0), k.heading) << k.stick;
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), k.smooth_after) << k.stick;
  }
  // A NaN difference is added unclamped.
  clear_calls();
  stf32(kChar + 1708, 0.0f);
  // The NaN sits in the smoothed value, so the difference is NaN whatever the stick magnitude is.
  stf32(kChar + 1712, nan);
  run();
  EXPECT_TRUE(std::isnan(ldf32(kChar + 1712)));
}

}  // namespace overhead_and_steer_test
