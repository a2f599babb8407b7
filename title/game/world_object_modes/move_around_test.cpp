/*
 * Drives ThirteenModeObject_MoveAroundCharacter over hand-written guest memory and checks the
 * distance it returns on the x87 stack and what it leaves in memory. The fixture lays out an
 * object, its scene, a character and two points, then replaces the routines the move calls with
 * fakes. The position and rotation fakes write through to the scene, so a later step of the same
 * move starts from the updated values. Each test changes a few inputs, runs move(), and reads back
 * the target, the scene vectors and the fakes' call counts.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f_states.h"

namespace move_around_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
// The move takes this point by address and overwrites it with the intermediate point of the arc,
// so a test that runs it repeatedly has to write the target again.
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kAim = 0x540100;
constexpr double kPi = std::numbers::pi;

class MoveAroundTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    // These stored values need not match the symbols' names. The expected numbers follow from what
    // is stored here: a turn fraction of 0.5 and a radius band from 1 to 5.
    stf32(guest_data::FloatTenth, 0.5f);       // F
    stf32(guest_data::FloatThousandth, 1.0f);  // Rin
    stf32(guest_data::FloatHundred, 5.0f);     // Rout
    stf32(guest_data::FloatHalf, 0.5f);        // V and Hx
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_3150C4, 10.0f);    // L
    stf32(guest_data::FloatHundredth, 0.01f);  // K1
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 2.0f, 0.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 7.0f, 8.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 1352, 1);
    // The height of -0.5 and the 0.5 in FloatHalf cancel, which puts Q at the origin, so radii in
    // the tests are plain lengths of the positions.
    put_floats(kCharScene + 200, {0.0f, -0.5f, 0.0f, 1.0f});  // Q = (0, 0, 0, 1)
    put_floats(kTarget, {2.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kAim, {0.0f, 0.0f, 10.0f, 0.0f});
    // No arc in these tests moves 42 units, so a result of 42 identifies the plain move.
    turn_b_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, "turnB").pops(12).returns_st0(42.0);
    // carried_ is read at call time, so a test may switch it after SetUp.
    state_ = &fake(guest_addr::ActiveCharacter_IsInState17Or18Or49, "state").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(carried_ ? 1 : 0); });
    fake(guest_addr::ClampedArcSin, "asin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    // An angle of 3 pi / 2 comes back as -pi / 2; exactly pi or -pi stays as it is.
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > kPi) a -= 2 * kPi;
      while (a < -kPi) a += 2 * kPi;
      g.fpush(a);
    });
    // Without this copy the turn would aim from the old position and the position checks would
    // read the starting point.
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "setpos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          for (int i = 0; i < 4; ++i) st32(kScene + 200 + 4 * i, ld32(k.args[0] + 4 * i));
        });
    setrot_ = &fake(guest_addr::SceneObject_SetVector216, "setrot").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          for (int i = 0; i < 4; ++i) st32(kScene + 216 + 4 * i, ld32(k.args[0] + 4 * i));
        });
  }
  // The 12 popped bytes are the three stack arguments. The result has to be popped after each
  // call, or tests that loop would pile values up on the x87 stack.
  double move(float speed) {
    EXPECT_EQ(call_this(ThirteenModeObject_MoveAroundCharacter, kObj, kTarget, kAim, speed), 12);
    return c.fpop();
  }
  bool carried_ = false;
  FakeGuestFunction *turn_b_, *state_, *setpos_, *setrot_;
};

TEST_F(MoveAroundTest, NoCharacterIsThePlainMove) {
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(move(0.5f), 42.0);
  // The log holds one entry, so without a character not even the state query runs.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"turnB"}));
  EXPECT_EQ(turn_b_->call(0).args[0], kTarget);
  EXPECT_EQ(turn_b_->call(0).args[1], kAim);
  EXPECT_EQ(turn_b_->call(0).arg_f32(2), 0.5f);
}

// The object starts at (0, 0, 2), heading 0, and the target (2, 0, 0) has heading pi/2, both at
// radius 2 around Q.
TEST_F(MoveAroundTest, AroundTheCharacterOnAnArc) {
  double m = move(0.5f);
  EXPECT_EQ(m, 0.5);
  // Heading half-way from 0 to pi/2 at radius 2, level.
  double s = std::sqrt(2.0);
  auto t = floats_at(kTarget, 4);
  EXPECT_NEAR(t[0], s, 1e-5);
  EXPECT_NEAR(t[1], 0.0, 1e-6);
  EXPECT_NEAR(t[2], s, 1e-5);
  EXPECT_EQ(t[3], 1.0f);
  // The object keeps the position it had before the step.
  EXPECT_EQ(floats_at(kObj + 3112, 4), (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));
  // From (0, 0, 2) to the intermediate point is (1.414, -0.586), length 1.531. A step of 0.5 along
  // it ends near (0.462, 1.809).
  double gx = s, gz = s - 2.0, len = std::sqrt(gx * gx + gz * gz);
  auto p = floats_at(kScene + 200, 4);
  EXPECT_NEAR(p[0], 0.5 * gx / len, 1e-5);
  EXPECT_NEAR(p[2], 2.0 + 0.5 * gz / len, 1e-5);
  EXPECT_EQ(p[3], 0.0f);
  EXPECT_EQ(turn_b_->count(), 0u);
  // Turned half-way towards the aim from the new position: yaw' = 0.5 wrap(pi + atan2(h.x, h.z)).
  auto rot = floats_at(kScene + 216, 4);
  // With that position atan2 gives about -0.056, so the bearing is 3.085 and the yaw 1.543; the
  // wrap below is not reached for these numbers.
  double bearing = kPi + std::atan2(0.0 - p[0], 10.0 - p[2]);
  if (bearing > kPi) bearing -= 2 * kPi;
  EXPECT_NEAR(rot[1], 0.5 * bearing, 1e-5);
  EXPECT_EQ(rot[2], 7.0f);
  EXPECT_EQ(rot[3], 8.0f);
}

// Every local of the arc move is a float and only the expressions between them stay on the x87
// stack. Expected bits from a separate model of the routine (exact fractions rounded to float64
// or float32 per operation, float32 at each local; the fakes' own arithmetic).
TEST_F(MoveAroundTest, ArcMoveIsBitExactAtBothPrecisions) {
  struct Row {
    // The x87 control word: 0x007F selects 24-bit precision. Between the two rows the first three
    // target lanes differ by one unit in the last place, while position and rotation agree.
    uint32_t cw;
    std::vector<uint32_t> target, pos;
    uint32_t pitch, yaw;
  };
  const std::vector<Row> rows = {
      {0x037F, {0x3FB57591, 0x3E671824, 0x3FBD5055, 0x3F800000}, {0x3F53320A, 0x3E736F9F, 0x4000CC8A, 0},
       0xBB188CAF, 0x3FC4E9D1},
      {0x007F, {0x3FB57592, 0x3E671825, 0x3FBD5056, 0x3F800000}, {0x3F53320A, 0x3E736F9F, 0x4000CC8A, 0},
       0xBB188CAF, 0x3FC4E9D1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    // Every input is written again for each row, because the previous move changed the target, the
    // position and the rotation.
    put_floats(kScene + 200, {0.55f, 0.24f, 2.26f, 0.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 7.0f, 8.0f});
    put_floats(kCharScene + 200, {0.07f, -0.41f, 0.13f, 1.0f});
    put_floats(kTarget, {1.66f, 0.21f, 0.49f, 0.0f});
    put_floats(kAim, {0.3f, 0.2f, 10.1f, 0.0f});
    // The full step comes back as the float 0.37f widened to double, which is not the double 0.37.
    EXPECT_EQ(move(0.37f), static_cast<double>(0.37f));
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ld32(kTarget + 4 * i), r.target[i]) << "target lane " << i;
      EXPECT_EQ(ld32(kScene + 200 + 4 * i), r.pos[i]) << "position lane " << i;
    }
    EXPECT_EQ(ld32(kScene + 216), r.pitch);
    EXPECT_EQ(ld32(kScene + 220), r.yaw);
  }
}

TEST_F(MoveAroundTest, ALongStepIsTheRemainingLength) {
  // A speed of 100 exceeds the 1.531 left to the intermediate point, so the move stops there and
  // returns that length.
  double m = move(100.0f);
  double s = std::sqrt(2.0);
  double len = std::sqrt(2.0 + (s - 2.0) * (s - 2.0));
  EXPECT_NEAR(m, len, 1e-5);
  auto p = floats_at(kScene + 200, 4);
  EXPECT_NEAR(p[0], s, 1e-5);
}

TEST_F(MoveAroundTest, TheLeashPullsBack) {
  // The step alone would end about 1.867 from Q, beyond a leash of 1.5. The position is therefore
  // set twice, once for the step and once for the pull back.
  stf32(guest_data::Float_3150C4, 1.5f);
  move(0.5f);
  auto p = floats_at(kScene + 200, 4);
  EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.5, 1e-5);
  EXPECT_EQ(p[3], 1.0f);  // Q.w + L x j.w with j.w = 0
  EXPECT_EQ(setpos_->count(), 2u);
}

TEST_F(MoveAroundTest, OutsideTheBandFallsBack) {
  struct Case { float obj_z; float target_x; bool fallback; };
  // Both ends of the band are inclusive: radii 1 and 5 still take the arc, 0.99 and 5.01 do not.
  // The target is held to the inner limit too, and a target on Q itself also falls back.
  for (Case k : {Case{1.0f, 2.0f, false}, Case{5.0f, 2.0f, false}, Case{0.99f, 2.0f, true},
                 Case{5.01f, 2.0f, true}, Case{2.0f, 0.5f, true}, Case{2.0f, 0.0f, true}}) {
    turn_b_->clear();
    put_floats(kScene + 200, {0.0f, 0.0f, k.obj_z, 0.0f});
    put_floats(kTarget, {k.target_x, 0.0f, 0.0f, 0.0f});
    double r = move(0.5f);
    EXPECT_EQ(turn_b_->count(), k.fallback ? 1u : 0u) << k.obj_z << " " << k.target_x;
    if (k.fallback) {
      EXPECT_EQ(r, 42.0);
      // A fallback leaves the target as the caller wrote it.
      EXPECT_EQ(ldf32(kTarget), k.target_x);
    }
  }
}

TEST_F(MoveAroundTest, TheCharacterCarriesTheObjectEvenOnAFallback) {
  carried_ = true;
  // Radius 9 lies outside the band, so this run has to both carry the object and hand over to the
  // plain move.
  put_floats(kScene + 200, {0.0f, 0.0f, 9.0f, 0.0f});
  auto& offset = fake(guest_addr::Character_GetOffsetPosition, "offset").pops(4).does(
      [this](GuestContext& g, const FakeCall& k) {
        put_floats(k.args[0], {1.0f, 0.0f, 0.0f, 0.0f});
        g.g_eax = k.args[0];
      });
  auto& translate = fake(guest_addr::SceneObject_Translate, "translate").pops(4).does(
      [this](GuestContext&, const FakeCall& k) {
        EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
      });
  move(0.5f);
  EXPECT_EQ(offset.call(0).ecx, kChar);
  EXPECT_EQ(translate.call(0).ecx, kScene);
  EXPECT_EQ(turn_b_->count(), 1u);
}

}  // namespace move_around_test
