#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/platform.h"

namespace bob_tilt_test {

constexpr uint32_t kRecord = 0x500000;
constexpr uint32_t kRecordScene = 0x510000;
constexpr uint32_t kMover = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kRider = 0x540000;
constexpr uint32_t kRiderScene = 0x550000;

class BobTiltTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kRecord + 4, kRecordScene);
    st32(kRecordScene + 324, kMover);
    st32(kMover + 4, kScene);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    put_floats(kRecord + 236, {1.0f, 0.1f});          // E, B: G = 100, H = 110
    put_floats(kRecord + 260, {1.0f, 1.0f, 1.0f});    // A, factor, D
    // WrapAngle as the identity; the inverse of the (identity) matrix as a copy.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      float a;
      uint32_t w = k.args[0];
      std::memcpy(&a, &w, 4);
      g.fpush(a);
    });
    fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 16; ++i) st32(k.args[0] + 4 * i, ld32(k.ecx + 4 * i));
    });
  }
};

TEST_F(BobTiltTest, ParameterCheckClearsTiltWithoutA) {
  st16(kRecord + 224, 0x0700);
  stf32(kRecord + 260, 0.0f);
  st16(kRecord + 224, 0x0600);
  auto& asin = fake(guest_addr::Crt_asin, "Asin");
  put_floats(kScene + 216, {0, 0, 0, 0});
  EXPECT_EQ(call_this(MotionRecordB_StepBobAndTilt, kRecord), 0);
  EXPECT_EQ(ld16(kRecord + 224), 0x0400u);  // bit 10 stays
  EXPECT_EQ(asin.count(), 1u);                // the one-axis tilt ran
  st16(kRecord + 224, 0x0000);
  clear_calls();
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  EXPECT_TRUE(call_log().empty());
  // A zero K makes G zero: bob and two-axis tilt off.
  stf32(guest_data::FloatHundred, 0.0f);
  stf32(kRecord + 260, 1.0f);
  st16(kRecord + 224, 0x0300);
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  EXPECT_EQ(ld16(kRecord + 224), 0x0000u);
}

TEST_F(BobTiltTest, RestingMoverGetsTheSmallUpwardImpulse) {
  st16(kRecord + 224, 0x0100);
  stf32(kMover + 1100, 0.0f);
  put_floats(kRecord + 244, {0, 0, 5, 5});
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  EXPECT_EQ(ld32(kRecord + 256), 0x3A83126Fu);
  EXPECT_EQ(ldf32(kRecord + 252), 0.0f);
  EXPECT_EQ(ldf32(kRecord + 248), 0.001f);
  EXPECT_EQ(ldf32(kMover + 1100), -0.001f);
}

// H = G + B x G and the net impulse +256 - +252 stay on the x87 stack: with E 0.27, B 0.38, the
// offset -1.74, the rest height -0.81 and the speed -0.89 the bob stores +252 = 0x3BA37BDC (it is
// 0x3BA37BDD with H rounded to a float) and the speed 0xBF64DC79 (0xBF64DC78 with the net
// rounded) at 0x037F. Worked out with exact fractions, each step rounded to 53 or 24 bits and the
// stores to float.
TEST_F(BobTiltTest, BobKeepsHAndTheNetImpulse) {
  const struct {
    uint16_t cw;
    uint32_t down, speed, offset;
  } cases[] = {{0x037F, 0x3BA37BDCu, 0xBF64DC79u, 0xBF58942Bu}, {0x007F, 0x3BA37BDCu, 0xBF64DC78u, 0xBF58942Cu}};
  st16(kRecord + 224, 0x0100);
  put_floats(kRecord + 236, {0.27f, 0.38f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kMover + 1100, -1.74f);
    put_floats(kRecord + 244, {-0.81f, -0.89f});
    call_this(MotionRecordB_StepBobAndTilt, kRecord);
    EXPECT_EQ(ld32(kRecord + 252), k.down) << std::hex << k.cw;
    EXPECT_EQ(ld32(kRecord + 248), k.speed) << std::hex << k.cw;
    EXPECT_EQ(ld32(kMover + 1100), k.offset) << std::hex << k.cw;
  }
}

TEST_F(BobTiltTest, BobImpulsesByDirection) {
  st16(kRecord + 224, 0x0100);
  // Rising (v > 0) above rest: up = d / H = 11 / 110.
  stf32(kMover + 1100, 10.0f);
  put_floats(kRecord + 244, {1.0f, 0.5f, 7, 7});
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  EXPECT_EQ(ldf32(kRecord + 252), 0.0f);
  EXPECT_EQ(ldf32(kRecord + 256), 0.1f);
  EXPECT_EQ(ldf32(kRecord + 248), 0.6f);
  EXPECT_EQ(ldf32(kMover + 1100), 9.4f);
  // Falling (v <= 0) above rest: down = -(d / G) = -0.5.
  stf32(kMover + 1100, 49.0f);
  put_floats(kRecord + 244, {1.0f, -1.0f});
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  EXPECT_EQ(ldf32(kRecord + 256), 0.0f);
  EXPECT_EQ(ldf32(kRecord + 252), -0.5f);
  EXPECT_EQ(ldf32(kRecord + 248), -0.5f);
  // Rising below rest: up = d / G + 0.001.
  stf32(kMover + 1100, -21.0f);
  put_floats(kRecord + 244, {1.0f, 1.0f});
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  EXPECT_EQ(ldf32(kRecord + 256), static_cast<float>(-0.2 + static_cast<double>(0.001f)));
}

TEST_F(BobTiltTest, TiltWithoutRidersTurnsTowardsLevel) {
  st16(kRecord + 224, 0x0200);
  put_floats(kScene + 216, {0.5f, 0.25f, -0.5f, 3.0f});
  fake(guest_addr::Crt_asin, "Asin").does([](GuestContext& g, const FakeCall&) { g.st(0) = std::asin(g.st(0)); });
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  double k = static_cast<double>(0.1f) * 100.0;
  EXPECT_EQ(ldf32(kScene + 216), static_cast<float>(0.5 + (-0.5 / k)));
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_EQ(ldf32(kScene + 224), static_cast<float>(-0.5 + (0.5 / k)));
  EXPECT_EQ(ldf32(kScene + 228), 3.0f);
}

TEST_F(BobTiltTest, HeavyRiderTiltsToExactlyAQuarterTurn) {
  st16(kRecord + 224, 0x0200);
  st32(kMover + 900, 0x560000);
  st32(0x560000 + 4, 0);
  st32(0x560000 + 8, kRider);
  st32(kRider + 4, kRiderScene);
  stf32(kRider + 564, 100.0f);
  put_floats(kRiderScene + 200, {0, 0, 1, 0});
  auto& asin = fake(guest_addr::Crt_asin, "Asin");
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  // Σz = 100 gives x1 = 50 > 1: a's target is +pi/2 without the arcsine; Σx = 0 gives x2 = 0.
  ASSERT_EQ(wrap.count(), 2u);
  EXPECT_EQ(wrap.call(0).args[0], 0x3FC90FDBu);
  EXPECT_EQ(asin.count(), 1u);
}


TEST_F(BobTiltTest, OneAxisTiltClampsBeforeTheArcsine) {
  st16(kRecord + 224, 0x0400);
  st32(kMover + 900, 0x560000);
  st32(0x560000 + 4, 0);
  st32(0x560000 + 8, kRider);
  st32(kRider + 4, kRiderScene);
  stf32(kRider + 564, 100.0f);
  put_floats(kRiderScene + 200, {0, 0, 1, 0});
  put_floats(kScene + 216, {0.5f, 0.25f, -0.5f, 3.0f});
  double seen = 0;
  fake(guest_addr::Crt_asin, "Asin").does([&](GuestContext& g, const FakeCall&) { seen = g.st(0); });
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
  call_this(MotionRecordB_StepBobAndTilt, kRecord);
  EXPECT_EQ(seen, 1.0);
  EXPECT_EQ(wrap.count(), 1u);
  // Only a moves (by a wrapped 0 here); b and c stay.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 0.25f, -0.5f, 3.0f}));
}

}  // namespace bob_tilt_test
