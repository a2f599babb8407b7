#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/game/character_d/character_d.h"
#include "title/game/character_d_step/follow_path.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_character_d_step.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_4.h"

namespace follow_path_test {

constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kFollower = 0x540000;
constexpr uint32_t kSub = 0x550000;
constexpr uint32_t kPad = 0x560000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class FollowPathTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::NormaliseMinLength, {0.000001f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {0.000001f});
    put_floats(guest_data::Float_31D7D4, {0.99f});
    put_floats(guest_data::Float_2F7758, {0.5f});
    put_floats(guest_data::FloatTwo, {2.0f});
    st32(guest_data::PadManagerObject, kPad);
    st32(kModel + 496, kFollower);
    put_floats(kModel + 136, {0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kModel + 168, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kModel + 488, {-0.25f});
    put_floats(kFollower + 8, {0.0f, 0.0f, 0.0f, 0.0f});
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.ecx + 8 + 4 * i, ldf32(k.ecx + 8 + 4 * i) + step_[i]);
        });
    continue_ = &fake(guest_addr::CharacterDModelRecord_TakeConnectedPath, "Continue").pops(8).returns(0);
    fake(guest_addr::VectorGeometryQueryA, "Towards").does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[2] + 4 * i));  // straight to the target
      g.g_eax = k.args[0];
    });
    align_ = &fake(guest_addr::CharacterDModelRecord_AlignToSurface, "Align");
    fake(guest_addr::QuatToMatrixB, "QuatToMatrix").pops(4);
    basis_ = &fake(guest_addr::Matrix_BasisFromPoints, "Basis").pops(16);
    to_quat_ = &fake(guest_addr::MatrixToQuat, "MatrixToQuat").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.ecx, {look_[0], look_[1], look_[2], look_[3]}); });
    euler_ = &fake(guest_addr::RotationToEuler, "ToEuler").pops(8).does([this](GuestContext&, const FakeCall& k) {
      roll_seen_ = as_float(ld32(k.ecx + 4 * 6));  // R[1][2] = sin g
      put_floats(k.args[0], {0.0f, 0.0f, 0.0f, 0.0f});
    });
    fake(guest_addr::QuatFromEuler, "FromEuler").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.ecx, {0.0f, 0.0f, 0.0f, 1.0f}); });
    fake(guest_addr::Quat_Inverse, "Inverse").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {-ldf32(k.ecx), -ldf32(k.ecx + 4), -ldf32(k.ecx + 8), ldf32(k.ecx + 12)});
      g.g_eax = k.args[0];
    });
    jump_ = &fake(guest_addr::CharacterDModelRecord_StartJump, "StartJump").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          st32(kModel + 484, k.args[0]);
          st32(kModel + 480, 0);
          st8(kModel + 612, 0);
        });
    side_ = &fake(guest_addr::CharacterDModelRecord_SwitchToSidePath, "SideSwitch").pops(8).returns(0);
    landing_ = &fake(guest_addr::CharacterDModelRecord_ImpactFeedback, "Landing").pops(12);
    sound_ = &fake(guest_addr::Sound_StartAtPoint, "StopSound");
  }
  uint32_t follow(float speed, uint32_t roll = 1, float steer = 0.0f) {
    EXPECT_EQ(call_this(CharacterDModelRecord_FollowPath, kModel, speed, roll, steer), 12);
    return c.al();
  }
  float step_[4] = {0.0f, 0.0f, 0.5f, 0.0f};
  float look_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float roll_seen_ = 0.0f;
  FakeGuestFunction* advance_ = nullptr;
  FakeGuestFunction* continue_ = nullptr;
  FakeGuestFunction* align_ = nullptr;
  FakeGuestFunction* basis_ = nullptr;
  FakeGuestFunction* to_quat_ = nullptr;
  FakeGuestFunction* euler_ = nullptr;
  FakeGuestFunction* jump_ = nullptr;
  FakeGuestFunction* side_ = nullptr;
  FakeGuestFunction* landing_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(FollowPathTest, TimeBelowAStepRunsNothing) {
  put_floats(kModel + 332, {0.5f, 0.25f});
  put_floats(kFollower + 8, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(follow(0.5f), 1u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kModel + 332), 0.75f);
  EXPECT_EQ(floats_at(kModel + 528, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(FollowPathTest, ExactlyOneStepAndSeveral) {
  put_floats(kModel + 332, {0.75f, 0.25f});
  EXPECT_EQ(follow(0.5f), 1u);
  EXPECT_EQ(advance_->calls().size(), 1u);
  EXPECT_EQ(ldf32(kModel + 332), 0.0f);
  EXPECT_EQ(as_float(advance_->call(0).args[0]), 0.5f);
  EXPECT_EQ(advance_->call(0).args[1], 0u);
  EXPECT_EQ(as_float(continue_->call(0).args[0]), 0.0f);
  EXPECT_EQ(as_float(continue_->call(0).args[1]), 0.5f);
  put_floats(kModel + 332, {0.5f, 3.0f});
  EXPECT_EQ(follow(0.5f), 1u);
  EXPECT_EQ(advance_->calls().size(), 4u);
  EXPECT_EQ(ldf32(kModel + 332), 0.5f);
  // Each sub-step moved the record by 0.5 along z: the velocity is the last one's.
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(floats_at(kModel + 88, 4), (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));
  EXPECT_EQ(floats_at(kModel + 544, 4), (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));
  EXPECT_EQ(floats_at(kModel + 104, 4), (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));
}

TEST_F(FollowPathTest, NoFollowerOnlyConsumesTime) {
  st32(kModel + 496, 0);
  put_floats(kModel + 332, {0.5f, 2.0f});
  EXPECT_EQ(follow(0.5f), 1u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kModel + 332), 0.5f);
}

TEST_F(FollowPathTest, OrientationOnlyWhenTheFollowerMoved) {
  put_floats(kModel + 336, {1.0f});
  step_[2] = 0.0009f;
  follow(0.5f);
  EXPECT_EQ(align_->calls().size(), 0u);
  step_[2] = -0.001f;
  follow(0.5f);
  EXPECT_EQ(align_->calls().size(), 1u);
  EXPECT_EQ(basis_->calls().size(), 1u);
}

TEST_F(FollowPathTest, ContinuedPathKeepsTheVelocity) {
  put_floats(kModel + 336, {1.0f});
  put_floats(kModel + 120, {7.0f, 7.0f, 7.0f, 7.0f});
  st8(kModel + 346, 1);  // already on the ground: no landing writes the velocity
  continue_->returns(1);
  follow(0.5f);
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{7.0f, 7.0f, 7.0f, 7.0f}));
}

TEST_F(FollowPathTest, StopExitOnTheGround) {
  put_floats(kModel + 336, {2.0f});
  st8(kModel + 504, 1);
  st8(kModel + 476, 1);
  step_[2] = 0.0f;  // standing on the path point: on the ground at once
  put_floats(kModel + 492, {0.0f});
  std::vector<float> published;
  sound_->does([&](GuestContext&, const FakeCall& k) { published = floats_at(k.args[1], 4); });
  EXPECT_EQ(follow(0.5f), 0u);
  EXPECT_EQ(advance_->calls().size(), 1u);
  EXPECT_EQ(ldf32(kModel + 332), 1.0f);  // the rest of the time stays
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF000F7u);
  EXPECT_EQ(sound_->call(0).args[1], kModel + 104);
  EXPECT_EQ(ld8(kModel + 504), 0u);
  EXPECT_EQ(ld8(kModel + 476), 0u);
  EXPECT_EQ(landing_->calls().size(), 0u);  // no landing effect with a stop pending
}

TEST_F(FollowPathTest, OrientationRollsByTheTravelledDistance) {
  put_floats(kModel + 336, {1.0f});
  put_floats(guest_data::CharacterDRollAngle, {0.0f});
  step_[2] = 0.5f;
  look_[0] = 0.0f;
  look_[3] = 2.0f;  // the look frame's quaternion, normalised afterwards
  follow(0.5f, 0x101);  // only the low byte counts
  // Moving forwards: the roll is minus the travelled length.
  EXPECT_EQ(ldf32(guest_data::CharacterDRollAngle), -0.5f);
  EXPECT_EQ(roll_seen_, static_cast<float>(std::sin(-0.5)));
  EXPECT_EQ(floats_at(kModel + 168, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kModel + 184, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kModel + 596, 4), (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f}));
  // Backwards with the roll off: the angle stays, the facing is the reversed movement.
  follow(-0.5f, 0x100);
  EXPECT_EQ(ldf32(guest_data::CharacterDRollAngle), -0.5f);
  EXPECT_EQ(floats_at(kModel + 596, 4), (std::vector<float>{-0.0f, -0.0f, -0.5f, -0.0f}));
}

TEST_F(FollowPathTest, TurnIsTheNewOrientationTimesTheOldInverse) {
  put_floats(kModel + 336, {1.0f});
  // Old orientation: a quarter turn about y; new one: the identity.
  const float h = static_cast<float>(std::sqrt(0.5));
  put_floats(kModel + 168, {0.0f, h, 0.0f, h});
  follow(0.5f, 0);
  std::vector<float> turn = floats_at(kModel + 184, 4);
  EXPECT_FLOAT_EQ(turn[1], -h);
  EXPECT_FLOAT_EQ(turn[3], h);
  // Every product is with 0 or 1, so the turn is exact: (0, -h, 0, h).
  EXPECT_EQ(floats_at(kModel + 184, 4), (std::vector<float>{0.0f, -h, 0.0f, h}));
}

TEST_F(FollowPathTest, TheOrientationKeepsItsScalarSteps) {
  // A slanted movement and unrounded quaternions: the vectors are stored as floats, every
  // squared length, root and factor of the normalisations, the travelled length added to the roll
  // angle, and the products and partial sums of both quaternion products stay on the x87 stack.
  // Rounding any one of those changes the bits at 53 bits. Expected bits from a python model of the
  // steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store; the
  // sine from the C library, the angle below pi/4).
  put_floats(kModel + 336, {1.0f});
  step_[0] = -0.049f;
  step_[1] = 0.011f;
  step_[2] = 0.012f;
  step_[3] = 0.0f;
  look_[0] = 0.63f;
  look_[1] = -0.51f;
  look_[2] = 0.56f;
  look_[3] = 0.66f;
  fake(guest_addr::QuatFromEuler, "FromEuler").pops(8).does(
      [this](GuestContext&, const FakeCall& k) { put_floats(k.ecx, {0.17f, -0.13f, -0.29f, 0.99f}); });
  std::vector<float> target;
  basis_->does([&](GuestContext&, const FakeCall& k) { target = floats_at(k.args[0], 4); });
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> target;
    uint32_t roll, sine;
    std::vector<uint32_t> orientation, turn;
  };
  const Case cases[] = {
      {0x037F, {0xBEC6A7EA, 0xBF0415F1, 0x3FC83E80, 0}, 0xBD1B5FFC, 0xBD1B5672,
       {0x3F440361, 0xBE803074, 0x3E96BA9C, 0x3F03A1B7}, {0xBE52F6FC, 0x3E393729, 0x3F39F8D4, 0xBDA2A218}},
      {0x007F, {0xBEC6A7E8, 0xBF0415F1, 0x3FC83E80, 0}, 0xBD1B5FFC, 0xBD1B5672,
       {0x3F440360, 0xBE803073, 0x3E96BA9C, 0x3F03A1B6}, {0xBE52F6FC, 0x3E393727, 0x3F39F8D2, 0xBDA2A219}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kFollower + 8, {0.61f, -0.74f, 1.32f, 0.0f});
    put_floats(kModel + 168, {-0.19f, -0.69f, -0.31f, -0.03f});
    put_floats(kModel + 596, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(guest_data::CharacterDRollAngle, {0.0137f});
    follow(0.5f);
    EXPECT_EQ(float_words(target), k.target);
    EXPECT_EQ(ld32(guest_data::CharacterDRollAngle), k.roll);
    EXPECT_EQ(bits(roll_seen_), k.sine);
    EXPECT_EQ(words_at(kModel + 168, 4), k.orientation);
    EXPECT_EQ(words_at(kModel + 184, 4), k.turn);
  }
}

class HeightTest : public FollowPathTest {
 protected:
  void point(float y) { put_floats(kSub + 48, {0.0f, y, 0.0f, 0.0f}); }
  void height() { EXPECT_EQ(call_this(CharacterDModelRecord_UpdateHeight, kModel, kSub), 4); }
};

TEST_F(HeightTest, DropOffFallAndUphill) {
  put_floats(kModel + 576, {0.0f, 5.0f, 0.0f, 0.0f});
  point(2.0f);
  height();
  // Fall speed -0.25: the record drops from 5 to 4.75, above the path point.
  EXPECT_EQ(ldf32(kModel + 492), -0.25f);
  EXPECT_EQ(ldf32(kModel + 580), 4.75f);
  EXPECT_EQ(ldf32(kModel + 92), 4.75f);
  EXPECT_EQ(ldf32(kSub + 52), 4.75f);
  // Uphill: no fall, the fall speed clears (no gravity here, so the arc leaves it alone).
  put_floats(kModel + 488, {0.0f});
  point(6.0f);
  height();
  EXPECT_EQ(ldf32(kModel + 492), 0.0f);
  EXPECT_EQ(ldf32(kModel + 580), 6.0f);
  EXPECT_EQ(ldf32(kModel + 92), 6.0f);
}

TEST_F(HeightTest, SteepUpVectorSnapsToThePath) {
  put_floats(kModel + 136, {0.0f, 0.5f, 0.0f, 0.0f});
  put_floats(kModel + 576, {0.0f, 5.0f, 0.0f, 0.0f});
  put_floats(kModel + 492, {-1.0f});
  put_floats(kModel + 488, {0.0f});
  point(2.0f);
  height();
  EXPECT_EQ(ldf32(kModel + 92), 2.0f);
  EXPECT_EQ(ldf32(kModel + 492), 0.0f);
}

TEST_F(HeightTest, JumpOnTheGroundAndItsArc) {
  st8(kModel + 346, 1);
  st32(kPad + 68, 0x2000);
  point(0.0f);
  height();
  ASSERT_EQ(jump_->calls().size(), 1u);
  EXPECT_EQ(as_float(jump_->call(0).args[0]), 0.35f);
  // The first arc step in the same sub-step: speed 0.35 - 0.25, height 0.1.
  EXPECT_FLOAT_EQ(ldf32(kModel + 484), 0.1f);
  EXPECT_FLOAT_EQ(ldf32(kModel + 480), 0.1f);
  // 0.35f - 0.25f is exact (0x3DCCCCCC, one unit below 0.1f), and so is the height 0 + that.
  EXPECT_EQ(ld32(kModel + 484), 0x3DCCCCCCu);
  EXPECT_EQ(ld32(kModel + 480), 0x3DCCCCCCu);
  EXPECT_EQ(side_->calls().size(), 1u);  // rising: a side switch is tried
}

TEST_F(HeightTest, EarlyPressIsRememberedAndExpires) {
  st32(kPad + 68, 0x2000);
  put_floats(kModel + 480, {0.5f});
  put_floats(kModel + 484, {-0.1f});
  point(0.0f);
  height();
  EXPECT_EQ(jump_->calls().size(), 0u);
  EXPECT_EQ(ld8(kModel + 612), 1u);
  // Rising: nothing remembered.
  st8(kModel + 612, 0);
  put_floats(kModel + 480, {0.5f});
  put_floats(kModel + 484, {0.3f});
  height();
  EXPECT_EQ(ld8(kModel + 612), 0u);
  // Back on the ground without a press: the remembered press jumps.
  st32(kPad + 68, 0);
  st8(kModel + 612, 1);
  st8(kModel + 346, 1);
  put_floats(kModel + 480, {0.0f, 0.0f});
  height();
  EXPECT_EQ(jump_->calls().size(), 1u);
  // Too high above the path: the remembered press expires.
  st8(kModel + 346, 0);
  st8(kModel + 612, 1);
  put_floats(kModel + 480, {2.5f, -0.1f});
  height();
  EXPECT_EQ(ld8(kModel + 612), 0u);
}

TEST_F(HeightTest, LandingMovesTheSpeedIntoTheFall) {
  put_floats(kModel + 480, {0.1f, -0.2f});
  point(0.0f);
  height();
  EXPECT_EQ(ld32(kModel + 480), 0u);
  EXPECT_EQ(ld32(kModel + 484), 0u);
  EXPECT_FLOAT_EQ(ldf32(kModel + 492), -0.45f);
  // -0.25 + -0.2f lies halfway between two floats: the tie goes to the even one, 0xBEE66666.
  EXPECT_EQ(ld32(kModel + 492), 0xBEE66666u);
  // With a fall running the fall speed stays.
  put_floats(kModel + 480, {0.1f, -0.2f});
  put_floats(kModel + 492, {-1.0f});
  put_floats(kModel + 576, {0.0f, 0.0f, 0.0f, 0.0f});
  height();
  EXPECT_EQ(ld32(kModel + 484), 0u);
}

TEST_F(HeightTest, SideSwitchWhileRisingTakesTheNewPoint) {
  put_floats(kModel + 480, {1.0f, 0.5f});
  put_floats(kFollower + 8, {3.0f, 4.0f, 5.0f, 6.0f});
  side_->returns(1);
  point(0.0f);
  put_floats(kSub + 8, {0.7f});
  put_floats(kSub + 0, {0.5f});
  height();
  EXPECT_EQ(as_float(side_->call(0).args[0]), 0.7f);
  EXPECT_EQ(as_float(side_->call(0).args[1]), 0.5f);
  EXPECT_EQ(floats_at(kModel + 88, 4), (std::vector<float>{3.0f, 4.0f, 5.0f, 6.0f}));
}

TEST_F(FollowPathTest, SettleAddsTheOffsetsAndLands) {
  put_floats(kModel + 336, {1.0f});
  step_[2] = 0.0f;
  put_floats(kModel + 560, {0.25f, 0.0f, 0.0f, 0.0f});
  put_floats(kModel + 492, {-0.5f});
  put_floats(kModel + 576, {0.0f, 0.0f, 0.0f, 0.0f});
  st32(kModel + 444, 0x1AF00444);
  follow(0.5f);
  // The offset decays straight to 0 in this fixture; the record lands on its path point.
  EXPECT_EQ(floats_at(kModel + 104, 4), (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kModel + 560, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  ASSERT_EQ(landing_->calls().size(), 1u);
  EXPECT_EQ(landing_->call(0).args[0], 0x1AF00444u);
  EXPECT_EQ(landing_->call(0).args[1], 50u);
  EXPECT_EQ(landing_->call(0).args[2], 100u);
  EXPECT_EQ(ld8(kModel + 346), 1u);
  follow(0.5f);
  EXPECT_EQ(landing_->calls().size(), 1u);  // staying on the ground
  // A height offset keeps it off the ground.
  put_floats(kModel + 564, {0.5f});
  follow(0.5f);
  EXPECT_EQ(ld8(kModel + 346), 0u);
}

}  // namespace follow_path_test
