#include <bit>
#include <cmath>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_trig_test {

constexpr double kPi = 3.141592653589793;

class CrtTrigTest : public GuestTest {};

struct FmodCase {
  double dividend;
  double divisor;
  double remainder;
};

TEST_F(CrtTrigTest, FmodPopsBothOperandsAndPushesTheRemainder) {
  const double two_pi = 6.283185307179586;
  const FmodCase cases[] = {
      {7.0, 2.0, 1.0},
      {-7.0, 2.0, -1.0},          // sign of the dividend
      {7.0, -2.0, 1.0},           // the divisor's sign does not count
      {1.5, 2.0, 1.5},            // already below the divisor
      {-0.0, 2.0, -0.0},
      {2.0 * two_pi, two_pi, 0.0},
      {-3.5, two_pi, -3.5},
  };
  for (const FmodCase& k : cases) {
    c.g_fpu_top = 0;
    c.fpush(123.0);  // something below the operands stays
    c.fpush(k.dividend);
    c.fpush(k.divisor);
    EXPECT_EQ(icall_std(guest_addr::Crt_fmod), 0);
    EXPECT_EQ(c.g_fpu_top, 6u) << k.dividend;  // one value left above the 123
    EXPECT_EQ(c.st(0), k.remainder) << k.dividend << " % " << k.divisor;
    EXPECT_EQ(std::signbit(c.st(0)), std::signbit(k.remainder)) << k.dividend;
    EXPECT_EQ(c.st(1), 123.0);
  }
  c.fpush(std::numeric_limits<double>::infinity());
  c.fpush(2.0);
  icall_std(guest_addr::Crt_fmod);
  EXPECT_TRUE(std::isnan(c.st(0)));
}

TEST_F(CrtTrigTest, ArcsineAndArcCosineReplaceSt0) {
  struct Case {
    double x;
    double asin;
    double acos;
  };
  const Case cases[] = {
      {0.0, 0.0, kPi / 2},
      {0.5, kPi / 6, kPi / 3},
      {-0.5, -kPi / 6, 2 * kPi / 3},
      {1.0, kPi / 2, 0.0},
      {-1.0, -kPi / 2, kPi},
  };
  for (const Case& k : cases) {
    c.g_fpu_top = 0;
    c.fpush(k.x);
    EXPECT_EQ(icall_std(guest_addr::Crt_asin), 0);
    EXPECT_EQ(c.g_fpu_top, 7u);
    EXPECT_NEAR(c.st(0), k.asin, 1e-15) << k.x;
    c.st(0) = k.x;
    EXPECT_EQ(icall_std(guest_addr::Crt_acos), 0);
    EXPECT_EQ(c.g_fpu_top, 7u);
    EXPECT_NEAR(c.st(0), k.acos, 1e-15) << k.x;
  }
  // Outside [-1, 1] both give NaN.
  c.st(0) = 1.5;
  icall_std(guest_addr::Crt_asin);
  EXPECT_TRUE(std::isnan(c.st(0)));
  c.st(0) = 1.5;
  icall_std(guest_addr::Crt_acos);
  EXPECT_TRUE(std::isnan(c.st(0)));
}

// The arc cosine's sums, product and square root follow the precision control: at 24 bits the
// root is a float (anchors worked out in exact arithmetic, the angle to 200 bits). The angle is
// compared to a few units in the last place of the double, far below the 2^-25 that a double
// root would move it.
TEST_F(CrtTrigTest, AcosStepsFollowThePrecisionControl) {
  struct Case {
    uint32_t x;
    uint16_t cw;
    double angle;
  };
  const Case cases[] = {
      {0x3F39EAF1u, 0x007F, 0x1.8413169ed39f0p-1}, {0x3F39EAF1u, 0x037F, 0x1.84131748fadf2p-1},
      {0x3F7FFFF0u, 0x007F, 0x1.6a09e78adf959p-10}, {0x3F7FFFF0u, 0x037F, 0x1.6a09e84aaba18p-10},
      {0xBE99999Au, 0x007F, 0x1.e0200beff7bc1p+0}, {0xBE99999Au, 0x037F, 0x1.e0200bf242c1cp+0},
      {0x3DCCCCCDu, 0x007F, 0x1.787b22c40c955p+0}, {0x3DCCCCCDu, 0x037F, 0x1.787b22c7d0b19p+0},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    c.g_fpu_top = 0;
    c.fpush(static_cast<double>(std::bit_cast<float>(k.x)));
    icall_std(guest_addr::Crt_acos);
    EXPECT_EQ(c.g_fpu_top, 7u);
    EXPECT_NEAR(c.st(0), k.angle, std::fabs(k.angle) * 0x1p-50) << std::hex << k.x << " " << k.cw;
  }
}

}  // namespace crt_trig_test
