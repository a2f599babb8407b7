#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace angle_maths_test {

constexpr double kPiD = 3.14159265358979323846;
constexpr float kPiF = 3.14159265358979323846f;          // 3.1415927410125732
constexpr float kTwoPiF = 6.28318530717958647692f;       // 6.2831854820251465 = 2 x kPiF
constexpr double kTwoPiD = 6.28318530717958647692;
constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kCharacter = 0x510000;
constexpr uint32_t kPoint = 0x520000;
constexpr uint16_t kSinglePrecision = 0x007F;

uint64_t dbits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

class AngleMathsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatPi, kPiF);
    stf64(guest_data::DoubleTwoPi, kTwoPiD);
    stf32(guest_data::FloatTwoPi, kTwoPiF);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::LargeDistanceSentinel, 1.0e9f);
  }
  double wrap(float a) {
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(WrapAngle, a), 0);
    EXPECT_EQ(c.g_fpu_top, (top - 1) & 7);  // one result pushed
    return c.fpop();
  }
};

// Angles inside the open half turn come back as they were, bit for bit, and the remainder is not
// asked for.
TEST_F(AngleMathsTest, WrapAngleKeepsAnglesInsideTheHalfTurn) {
  auto& fmod = fake(guest_addr::Crt_fmod, "fmod");
  for (float a : {0.0f, -0.0f, 1.0f, -3.14159f, 3.1415925f, 1e-30f}) {
    double r = wrap(a);
    EXPECT_EQ(dbits(r), dbits(static_cast<double>(a))) << a;
  }
  EXPECT_EQ(fmod.count(), 0u);
}

struct WrapCase {
  float angle;
  double expected;  // worked out by hand from the folding rule (64-bit precision control)
};

TEST_F(AngleMathsTest, WrapAngleFoldsOutsideAngles) {
  const double pi_f = static_cast<double>(kPiF), two_pi_f = static_cast<double>(kTwoPiF);
  const WrapCase cases[] = {
      {kPiF, -pi_f},                         // +half turn -> -half turn
      {-kPiF, pi_f},                         // -half turn -> +half turn
      {4.0f, 4.0 - two_pi_f},                // below the full turn: minus the float full turn
      {-4.0f, -4.0 + two_pi_f},
      {7.0f, 7.0 - kTwoPiD},                 // remainder inside the half turn: the remainder
      {-7.0f, -7.0 + kTwoPiD},
      {10.0f, (10.0 - kTwoPiD) - two_pi_f},  // remainder outside: minus the float full turn
      {-10.0f, (-10.0 + kTwoPiD) + two_pi_f},
      {20.0f, 20.0 - 3 * kTwoPiD},           // 1.150444078461241
  };
  for (const auto& k : cases) {
    EXPECT_NEAR(wrap(k.angle), k.expected, 1e-14) << k.angle;
  }
  // The anchors by hand.
  EXPECT_NEAR(wrap(4.0f), -2.2831854820251465, 1e-15);
  EXPECT_NEAR(wrap(10.0f), -2.5663707892047325, 1e-12);
  EXPECT_NEAR(wrap(20.0f), 1.150444078461241, 1e-12);
}

// Only the final add or subtract follows the precision control; the remainder stays exact.
TEST_F(AngleMathsTest, WrapAngleRoundsTheLastStepUnderSinglePrecision) {
  c.g_fpu_cw = kSinglePrecision;
  double r = wrap(10.0f);
  double exact = (std::fmod(10.0, kTwoPiD)) - static_cast<double>(kTwoPiF);
  EXPECT_EQ(r, static_cast<double>(static_cast<float>(exact)));
  EXPECT_NE(r, exact);
  double kept = wrap(7.0f);
  EXPECT_EQ(kept, std::fmod(7.0, kTwoPiD));  // not rounded
  EXPECT_NE(kept, static_cast<double>(static_cast<float>(kept)));
}

// The folded angles bit for bit: the remainder is exact and the float full turn comes off it in
// one rounding, to 53 or 24 bits. Worked out with exact fractions (the remainder as a - trunc(a /
// 2pi) x 2pi with the double 2pi).
TEST_F(AngleMathsTest, WrapAngleFoldsBitExact) {
  struct Case {
    uint16_t cw;
    float angle;
    uint64_t expected;
  };
  const Case cases[] = {
      {0x037F, 10.0f, 0xC00487ED68885A30u},   {0x007F, 10.0f, 0xC00487ED60000000u},
      {0x037F, -10.0f, 0x400487ED68885A30u},  {0x007F, -10.0f, 0x400487ED60000000u},
      {0x037F, 100.0f, 0xBFE0FDAA7FF52340u},  {0x007F, 100.0f, 0xBFE0FDAA80000000u},
      {0x037F, 1000.0f, 0x3FEF27354D3FF0C0u}, {0x007F, 1000.0f, 0x3FEF27354D3FF0C0u},  // the remainder
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(dbits(wrap(k.angle)), k.expected) << k.cw << " " << k.angle;
  }
}

TEST_F(AngleMathsTest, WrapAngleGivesNaNForNaNAndInfinities) {
  for (float a : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    EXPECT_TRUE(std::isnan(wrap(a))) << a;
  }
}

// The remainder is the runtime library's, called with the angle and the double full turn on the
// x87 stack; the sign test after it looks at the argument, not the remainder.
TEST_F(AngleMathsTest, WrapAngleCallsTheRemainderWithTheDoubleFullTurn) {
  double seen_divisor = 0, seen_dividend = 0;
  auto& fmod = fake(guest_addr::Crt_fmod, "fmod").does([&](GuestContext& g, const FakeCall&) {
    seen_divisor = g.fpop();
    seen_dividend = g.fpop();
    g.fpush(-4.0);  // a remainder of the opposite sign, outside the half turn
  });
  double r = wrap(5.0f);
  ASSERT_EQ(fmod.count(), 1u);
  EXPECT_EQ(fmod.call(0).ret, guest_addr::WrapAngle + 1);
  EXPECT_EQ(seen_divisor, kTwoPiD);
  EXPECT_EQ(seen_dividend, 5.0);
  EXPECT_EQ(r, -4.0 - static_cast<double>(kTwoPiF));  // the argument was positive
}

// RotateVectorAboutX(out, x, y, z, w, angle): cdecl, EAX = out.
struct RotateResult {
  float x, y, z;
  uint32_t w;
  uint32_t eax;
};

class RotateTest : public AngleMathsTest {
 protected:
  RotateResult rotate(float x, float y, float z, uint32_t w, float angle) {
    guest_fill32(kOut, 0xDEADBEEFu, 4);
    uint32_t xb, yb, zb, ab;
    std::memcpy(&xb, &x, 4);
    std::memcpy(&yb, &y, 4);
    std::memcpy(&zb, &z, 4);
    std::memcpy(&ab, &angle, 4);
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(RotateVectorAboutX, kOut, xb, yb, zb, w, ab), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return {ldf32(kOut), ldf32(kOut + 4), ldf32(kOut + 8), ld32(kOut + 12), c.g_eax};
  }
};

TEST_F(RotateTest, ZeroAngleCopiesTheVector) {
  RotateResult r = rotate(1.5f, -2.25f, 3.0f, 0x7FA00001u, 0.0f);  // w a signalling NaN
  EXPECT_EQ(r.eax, kOut);
  EXPECT_EQ(r.x, 1.5f);
  EXPECT_EQ(r.y, -2.25f);
  EXPECT_EQ(r.z, 3.0f);
  EXPECT_EQ(r.w, 0x7FA00001u);  // copied as a word
}

TEST_F(RotateTest, QuarterTurnTakesYIntoZ) {
  // sin(pi/2) = 1; cos(pi/2) as a float is -4.37e-8: y' = y*c - z*1, z' = z*c + y*1.
  float half_pi = static_cast<float>(kPiD / 2);
  float cs = static_cast<float>(std::cos(static_cast<double>(half_pi)));
  float sn = static_cast<float>(std::sin(static_cast<double>(half_pi)));
  ASSERT_EQ(sn, 1.0f);
  RotateResult r = rotate(5.0f, 2.0f, 3.0f, 0x3F800000u, half_pi);
  EXPECT_EQ(r.x, 5.0f);
  EXPECT_EQ(r.y, static_cast<float>(2.0 * cs - 3.0));
  EXPECT_EQ(r.z, static_cast<float>(3.0 * cs + 2.0));
  EXPECT_NEAR(r.y, -3.0f, 1e-6f);
  EXPECT_NEAR(r.z, 2.0f, 1e-6f);
  EXPECT_EQ(r.w, 0x3F800000u);
}

// The products use the sine and cosine rounded to float; under single precision each product and
// the sum are rounded too.
TEST_F(RotateTest, ProductsUseFloatSineAndCosine) {
  const float angle = 0.7f;
  const double s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const double k = static_cast<float>(std::cos(static_cast<double>(angle)));
  const double y = 1.1f, z = -2.3f;
  for (uint16_t cw : {uint16_t{0x037F}, kSinglePrecision}) {
    c.g_fpu_cw = cw;
    RotateResult r = rotate(0.0f, 1.1f, -2.3f, 0, angle);
    double yn = x87_rounded(cw, x87_rounded(cw, y * k) - x87_rounded(cw, z * s));
    double zn = x87_rounded(cw, x87_rounded(cw, z * k) + x87_rounded(cw, y * s));
    EXPECT_EQ(r.y, static_cast<float>(yn)) << cw;
    EXPECT_EQ(r.z, static_cast<float>(zn)) << cw;
  }
  // The same by exact fractions (the products and the sum rounded to 53 or 24 bits): z' shows
  // where the products round.
  struct Case {
    uint16_t cw;
    uint32_t y, z;
  } cases[] = {{0x037F, 0x4014AC7Au, 0xBF8676B5u}, {0x007F, 0x4014AC7Au, 0xBF8676B4u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    RotateResult r = rotate(0.0f, 1.1f, -2.3f, 0, angle);
    EXPECT_EQ(bits(r.y), k.y) << k.cw;
    EXPECT_EQ(bits(r.z), k.z) << k.cw;
  }
  c.g_fpu_cw = 0x037F;
  // By hand: sin 0.7 = 0.644217687, cos 0.7 = 0.764842187.
  RotateResult r = rotate(0.0f, 1.0f, 0.0f, 0, angle);
  EXPECT_NEAR(r.y, 0.764842187f, 1e-6f);
  EXPECT_NEAR(r.z, 0.644217687f, 1e-6f);
}

// The cosine is stored into the angle's argument slot (the caller's slot).
TEST_F(RotateTest, CosineLandsInTheAngleSlot) {
  float angle = 0.0f;
  uint32_t ab;
  std::memcpy(&ab, &angle, 4);
  uint32_t esp0 = c.g_esp;
  c.call_cdecl(kTestReturn, RotateVectorAboutX, kOut, 0u, 0u, 0u, 0u, ab);
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(ldf32(esp0 - 4), 1.0f);  // argument 5, left where the caller pushed it
}

// A huge angle is not reduced by the x87: sine and cosine both stay the angle itself.
TEST_F(RotateTest, HugeAngleIsNotReduced) {
  float angle = 1.0e19f;  // above 2^63
  RotateResult r = rotate(0.0f, 2.0f, 1.0f, 0, angle);
  double a = angle;
  EXPECT_EQ(r.y, static_cast<float>(2.0 * a - 1.0 * a));
  EXPECT_EQ(r.z, static_cast<float>(1.0 * a + 2.0 * a));
}

class GroundDistanceTest : public AngleMathsTest {
 protected:
  double distance(float x, float y, float z) {
    put_floats(kPoint, {x, y, z, 1.0f});
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(GroundDistanceSqFromActiveCharacter, kPoint), 0);
    EXPECT_EQ(c.g_fpu_top, (top - 1) & 7);  // one result pushed
    return c.fpop();
  }
};

TEST_F(GroundDistanceTest, NoActiveCharacterAnswersTheConstant) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(distance(1.0f, 2.0f, 3.0f), 1.0e9f);
  EXPECT_EQ(distance(-100.0f, 0.0f, 0.0f), 1.0e9f);
}

TEST_F(GroundDistanceTest, MeasuresInTheGroundPlane) {
  st32(guest_data::ActiveCharacterSceneObject, kCharacter);
  put_floats(kCharacter + 200, {1.0f, 50.0f, -2.0f, 1.0f});
  EXPECT_EQ(distance(4.0f, 7.0f, 2.0f), 25.0);   // 3^2 + 4^2, y ignored
  EXPECT_EQ(distance(1.0f, -9.0f, -2.0f), 0.0);  // differs only in y
  EXPECT_EQ(distance(0.5f, 0.0f, -2.5f), 0.5);
}

TEST_F(GroundDistanceTest, RoundsEachStepUnderSinglePrecision) {
  st32(guest_data::ActiveCharacterSceneObject, kCharacter);
  put_floats(kCharacter + 200, {0.1f, 0.0f, 0.3f, 1.0f});
  for (uint16_t cw : {uint16_t{0x037F}, kSinglePrecision}) {
    c.g_fpu_cw = cw;
    double dx = x87_rounded(cw, static_cast<double>(1.7f) - static_cast<double>(0.1f));
    double dz = x87_rounded(cw, static_cast<double>(-0.9f) - static_cast<double>(0.3f));
    double want = x87_rounded(cw, x87_rounded(cw, dz * dz) + x87_rounded(cw, dx * dx));
    EXPECT_EQ(distance(1.7f, 0.0f, -0.9f), want) << cw;
  }
  // By exact fractions: 1.6^2 + 1.2^2 from the float coordinates is 4 + 2^-23 + 2^-49 at 53 bits
  // and 4 at 24.
  for (auto [cw, want] : {std::pair<uint16_t, uint64_t>{0x037F, 0x4010000008000002u}, {0x007F, 0x4010000000000000u}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(dbits(distance(1.7f, 0.0f, -0.9f)), want) << cw;
  }
  c.g_fpu_cw = kSinglePrecision;
  EXPECT_NEAR(distance(1.7f, 0.0f, -0.9f), 1.6 * 1.6 + 1.2 * 1.2, 1e-6);
}

}  // namespace angle_maths_test
