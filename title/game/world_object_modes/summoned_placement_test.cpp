#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f.h"

namespace summoned_placement_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kPos = 0x560000;
constexpr uint32_t kRot = 0x560100;

class SummonedPlacementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::Float_315090, 2.0f);     // Kt
    stf32(guest_data::FloatHundredth, 3.0f);   // Kr
    stf32(guest_data::FloatQuarterPi, 0.25f);  // Ks
    stf32(guest_data::Float_3090CC, 0.5f);     // Ko
    stf32(guest_data::Float_31508C, 4.0f);     // Kp
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kCamera + 660, {0.0f, 5.0f, 1.0f, 0.0f});  // looking along +z: atan2(0, 1) = 0
    st32(kObj + 4, kScene);
    st32(kChar + 4, kCharScene);
    st32(kChar + 1352, 1);
    put_floats(kCharScene + 200, {10.0f, 1.0f, 20.0f, 7.0f});
    put_floats(kScene + 200, {11.0f, 5.0f, 21.0f, 9.0f});
    st32(guest_data::ActiveCharacter, kChar);
    // MoveFloatTowards answers the target; the wrap answers its argument.
    move_ = &fake(guest_addr::MoveFloatTowards, "move").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(1));
    });
    wrap_ = &fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(0));
    });
    asin_ = &fake(guest_addr::ClampedArcSin, "asin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
  }
  FakeGuestFunction *move_, *wrap_, *asin_;
};

// X, Z and the character's raised height stay on the x87 stack until they are added: at 53 bits the
// direction back to the character keeps the rounding of Q.y as a small height, at 24 bits it is
// level. Expected bits from a separate model (exact fractions rounded to float64 or float32 per
// operation, float32 at each store; the fakes' own values).
TEST_F(SummonedPlacementTest, PlacementIsBitExactAtBothPrecisions) {
  stf32(guest_data::Float_3090CC, 0.3f);
  put_floats(kCamera + 660, {0.38f, 5.0f, 1.1f, 0.0f});
  put_floats(kCharScene + 200, {-1.26f, 1.37f, 11.02f, 7.0f});
  struct Row {
    uint32_t cw;
    std::vector<uint32_t> pos, rot;
  };
  for (const Row& r : {Row{0x037F, {0xBE545266, 0x4057AE14, 0x41416AEF, 0x40E00000}, {0x332AAAA9, 0x3F14C1BC, 0, 0}},
                       Row{0x007F, {0xBE545268, 0x4057AE14, 0x41416AEE, 0x40E00000}, {0, 0x3F14C1C6, 0, 0}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    stf32(kObj + 1232, 0.62f);
    stf32(kObj + 1240, 0.0f);
    call_this(SummonedObject_ComputePlacement, kObj, kPos, kRot, 1u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ld32(kPos + 4 * i), r.pos[i]) << "position lane " << i;
      EXPECT_EQ(ld32(kRot + 4 * i), r.rot[i]) << "rotation lane " << i;
    }
  }
}

// The camera's axis d = B - A is not stored before its arc tangent. With A.x = -3 x 2^-25, B.x = 1
// and d.z = 1 + 2^-23, d.x = 1 + 3 x 2^-25 is no float: kept, the heading is one float step below
// pi/4; rounded, d.x equals d.z and the heading is pi/4 itself. Beyond the float range (d.x =
// 3 x 2^127, d.z = 2^127) the heading is atan 3 kept and pi/2 rounded. With zero sway and offset
// and the radius 1.5 about the character at the origin, Q.x = 1.5 sin h and Q.z = 1.5 cos h; the
// expected bits from a separate model (exact fractions, each x87 step rounded to 53 or 24 bits,
// the host's sine and cosine, each well away from a float rounding midpoint).
TEST_F(SummonedPlacementTest, TheCameraAxisIsKeptForTheHeading) {
  stf32(guest_data::Float_3090CC, 0.0f);
  put_floats(kCharScene + 200, {0.0f, 1.0f, 0.0f, 7.0f});
  struct Row {
    uint16_t cw;
    float ax, bx, bz;
    std::vector<uint32_t> pos;
  };
  const Row rows[] = {
      {0x037F, -0x3p-25f, 1.0f, 1.0f + 0x1p-23f, {0x3F87C3B6, 0x40400000, 0x3F87C3B7, 0x40E00000}},
      {0x007F, -0x3p-25f, 1.0f, 1.0f + 0x1p-23f, {0x3F87C3B7, 0x40400000, 0x3F87C3B6, 0x40E00000}},
      {0x037F, -0x3p126f, 0x3p126f, 0x1p127f, {0x3FB625AE, 0x40400000, 0x3EF2DCEB, 0x40E00000}},
      {0x007F, -0x3p126f, 0x3p126f, 0x1p127f, {0x3FB625AE, 0x40400000, 0x3EF2DCEB, 0x40E00000}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.cw << " " << r.bz);
    c.g_fpu_cw = r.cw;
    stf32(kObj + 1232, 0.0f);
    stf32(kObj + 1240, 0.0f);
    put_floats(kCamera + 644, {r.ax, 0.0f, 0.0f, 0.0f});
    put_floats(kCamera + 660, {r.bx, 0.0f, r.bz, 0.0f});
    call_this(SummonedObject_ComputePlacement, kObj, kPos, kRot, 1u);
    EXPECT_EQ(words_at(kPos, 4), r.pos);
  }
}

TEST_F(SummonedPlacementTest, PlacesOnTheCircleFacingTheCharacter) {
  EXPECT_EQ(call_this(SummonedObject_ComputePlacement, kObj, kPos, kRot, 1u), 12);
  EXPECT_EQ(c.al(), 1u);
  // h' = 0 + 0.25 sin 0 + 0.5 = 0.5; r = 1.5 (the radius target), height 2.
  double x = 1.5 * std::sin(0.5), z = 1.5 * std::cos(0.5);
  auto p = floats_at(kPos, 4);
  EXPECT_NEAR(p[0], 10.0 + x, 1e-5);
  EXPECT_EQ(p[1], 3.0f);
  EXPECT_NEAR(p[2], 20.0 + z, 1e-5);
  EXPECT_EQ(p[3], 7.0f);
  auto r = floats_at(kRot, 4);
  EXPECT_EQ(r[0], 0.0f);  // the direction is level: half of asin(0)
  // u = (-x, 0, -z) of length 1.5: x is scaled to -sin 0.5, z keeps -1.5 cos 0.5.
  EXPECT_NEAR(r[1], std::numbers::pi + std::atan2(-std::sin(0.5), -z), 1e-5);
  EXPECT_EQ(r[2], 0.0f);
  EXPECT_EQ(r[3], 0.0f);
  // The easing values: towards 0 and 1.5 at dt Kt = 1 and dt Kr = 1.5; the phase by dt Kp = 2.
  ASSERT_EQ(move_->count(), 2u);
  EXPECT_EQ(move_->call(0).args[0], kObj + 1240);
  EXPECT_EQ(move_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(move_->call(1).args[0], kObj + 1244);
  EXPECT_EQ(move_->call(1).arg_f32(1), 1.5f);
  EXPECT_EQ(move_->call(1).arg_f32(2), 1.5f);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1232), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1244), 1.5f);
}

TEST_F(SummonedPlacementTest, CameraType3TurnsAndWidens) {
  st32(kCamera + 988, 3);
  st32(kChar + 1352, 2);  // the tall character: 3.5 above it
  call_this(SummonedObject_ComputePlacement, kObj, kPos, kRot, 1u);
  EXPECT_EQ(move_->call(0).arg_f32(1), 3.1415927f);
  EXPECT_EQ(move_->call(1).arg_f32(1), 2.5f);
  EXPECT_EQ(ldf32(kObj + 1240), 3.1415927f);
  EXPECT_EQ(ldf32(kObj + 1244), 2.5f);
  EXPECT_EQ(ldf32(kPos + 4), 4.5f);
  // The heading uses the offset before it moved (0), the sway the phase before it moved.
  EXPECT_NEAR(ldf32(kPos), 10.0 + 2.5 * std::sin(0.5), 1e-5);
}

TEST_F(SummonedPlacementTest, Mode0KeepsThePositionButAdvancesTheFields) {
  stf32(kObj + 1232, 1.0f);
  call_this(SummonedObject_ComputePlacement, kObj, kPos, kRot, 0x100u);  // only the byte counts
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{11.0f, 5.0f, 21.0f, 7.0f}));
  EXPECT_EQ(ldf32(kObj + 1232), 3.0f);
  EXPECT_EQ(move_->count(), 2u);
  // u = (-1, 3 - 5, -1): length sqrt 6; pitch = 0.5 asin(-2 / sqrt 6).
  EXPECT_NEAR(ldf32(kRot), 0.5 * std::asin(-2.0 / std::sqrt(6.0)), 1e-5);
}

TEST_F(SummonedPlacementTest, NoCharacterWritesNothing) {
  st32(guest_data::ActiveCharacter, 0);
  put_floats(kPos, {9.0f, 9.0f, 9.0f, 9.0f});
  stf32(kObj + 1232, 1.0f);
  EXPECT_EQ(call_this(SummonedObject_ComputePlacement, kObj, kPos, kRot, 1u), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(ldf32(kObj + 1232), 1.0f);
}

}  // namespace summoned_placement_test
