/*
 * Checks the x87, SSE, MMX, flag and guest-memory helpers against fixed tables and against
 * reference results worked out here by other means. Doubles mostly go through SameDouble, which
 * compares bit patterns, so a wrong sign of zero or a last-bit error fails; only the trigonometry
 * tests on large operands and near pi allow a tolerance. The rounding tables are shared between
 * the x87 and SSE tests, and two integer-only routines supply the expected values for 24-bit
 * rounding. Tests that need a GuestContext build their own and set the control or status words
 * before the call. Memory tests point the global guest_base at a fixture buffer and put the old
 * pointer back afterwards.
 */
#include "runtime/core/guest_helpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The kit header defines the remaining inline members of GuestContext (push, pop, ...), which the
// context header only declares.
#include "runtime/core/guest.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The tests take x * kK as the angle by which x87 trigonometry shifts an operand x. At x = 1e15
// that is about 1.29e-6, while near x = 1 it is far below the spacing of doubles.
constexpr double kK = 1.2874146789751208e-21;
constexpr double kPi = 3.141592653589793;
constexpr double kPiOver4 = 0.7853981633974483;

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Same value including the sign of zero; any NaN matches any NaN.
::testing::AssertionResult SameDouble(double actual, double expected) {
  // NaNs are settled first because their sign and payload may differ between hosts, so the bit
  // comparison below would reject results that count as equal here.
  if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
  if (Bits(actual) == Bits(expected)) return ::testing::AssertionSuccess();
  // The bit patterns are printed because default stream precision shows only six digits, which
  // would make two values one step apart look the same.
  return ::testing::AssertionFailure() << "got " << actual << " (0x" << std::hex << Bits(actual)
                                       << "), want " << expected << " (0x" << Bits(expected) << ")";
}

// True when d has at most 24 significant bits (the low 29 bits of a normal double's fraction
// are clear).
bool HasSingleSignificand(double d) { return (Bits(d) & ((uint64_t{1} << 29) - 1)) == 0; }

// frexp scales the significand into [0.5, 1), so 1.0 yields 1, not 0. The tests only compare two
// such results, so the offset cancels. For infinity or NaN the exponent is unspecified, hence the
// isfinite checks before it is used on values that might have overflowed.
int Exponent(double d) {
  int e = 0;
  std::frexp(d, &e);
  return e;
}

// x87 control words with 64-bit precision and each rounding control.
constexpr uint32_t kCwNearest = 0x037F;
// The rounding control sits in bits 10 and 11 of the x87 control word: 00 nearest, 01 down
// (0x0400), 10 up (0x0800), 11 truncate (0x0C00). The other bits are the same in these four
// constants.
constexpr uint32_t kCwDown = 0x077F;
constexpr uint32_t kCwUp = 0x0B7F;
constexpr uint32_t kCwTrunc = 0x0F7F;
// MXCSR with each rounding control.
constexpr uint32_t kMxNearest = 0x1F80;
// MXCSR keeps the same two-bit code in bits 13 and 14, so down adds 0x2000, up 0x4000 and truncate
// 0x6000. An x87 control word passed where MXCSR is expected would therefore pick the wrong mode.
constexpr uint32_t kMxDown = 0x3F80;
constexpr uint32_t kMxUp = 0x5F80;
constexpr uint32_t kMxTrunc = 0x7F80;

// ---------------------------------------------------------------------------------------------
// x87_round_to_single
// ---------------------------------------------------------------------------------------------

TEST(X87RoundToSingle, InsideSingleRangeIsPlainConversion) {
  // Both limits of the normal single range are included, since the ends themselves must still
  // behave like a float conversion and not fall into the out-of-range path.
  const double cases[] = {
      0.1,           -0.1,   1.0 / 3.0, 123456.789, kX87SingleMinNormal, -kX87SingleMinNormal,
      kX87SingleMax, 3.0e38, 1.5e-38};
  for (double x : cases) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(SameDouble(x87_round_to_single(x), static_cast<double>(static_cast<float>(x))));
  }
}

TEST(X87RoundToSingle, TiesGoToEvenInsideAndOutsideSingleRange) {
  // 1 + 2^-24 lies halfway between 1 and 1 + 2^-23 (odd): rounds down to 1.
  // 1 + 3*2^-24 lies halfway between 1 + 2^-23 (odd) and 1 + 2^-22 (even): rounds up.
  struct Case {
    // The third row is not a tie: 3 * 2^-25 is three quarters of the step 2^-23, so it simply
    // rounds to the nearer neighbour above. It guards against code that handles ties but gets
    // ordinary rounding wrong.
    double significand, expected;
  } cases[] = {{1.0 + std::ldexp(1.0, -24), 1.0},
               {1.0 + 3 * std::ldexp(1.0, -24), 1.0 + std::ldexp(1.0, -22)},
               {1.0 + 3 * std::ldexp(1.0, -25), 1.0 + std::ldexp(1.0, -23)}};
  // Scaling by a power of two must not change which way a tie goes. Exponent 0 lies inside the
  // single range, 130 and 900 above it, -140 and -1000 below its normal part. The scaled values
  // are still normal doubles, so ldexp is exact and adds no rounding of its own.
  for (int e : {0, 130, -140, 900, -1000}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "significand " << c.significand << " e " << e);
      EXPECT_TRUE(
          SameDouble(x87_round_to_single(std::ldexp(c.significand, e)), std::ldexp(c.expected, e)));
      // Round-to-nearest-even is symmetric about zero, so negating the operand must only negate
      // the result.
      EXPECT_TRUE(SameDouble(x87_round_to_single(-std::ldexp(c.significand, e)),
                             -std::ldexp(c.expected, e)));
    }
  }
}

TEST(X87RoundToSingle, AboveSingleRangeKeepsExponent) {
  // The largest float is about 3.4e38, so converting this value to float could not keep it finite.
  const double x = 1e39;
  double r = x87_round_to_single(x);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_EQ(Exponent(r), Exponent(x));
  EXPECT_TRUE(HasSingleSignificand(r));
  // Rounding to the nearest 24-bit significand moves a value by at most half a unit in its last
  // place, which is a relative error of no more than 2^-24.
  EXPECT_LE(std::fabs(r - x), x * std::ldexp(1.0, -24));
  EXPECT_NE(r, x);  // 1e39 needs more than 24 bits
  EXPECT_TRUE(SameDouble(x87_round_to_single(-x), -r));
}

TEST(X87RoundToSingle, BelowNormalSingleRangeIsNotDenormalised) {
  // Float denormals are spaced 2^-149 apart, about 1.4e-45, so near 1e-40 a float has only about
  // 17 significant bits. The helper must keep 24.
  const double x = 1e-40;  // a denormal as a float
  double r = x87_round_to_single(x);
  EXPECT_NE(r, 0.0);
  EXPECT_EQ(Exponent(r), Exponent(x));
  EXPECT_TRUE(HasSingleSignificand(r));
  EXPECT_LE(std::fabs(r - x), x * std::ldexp(1.0, -24));
  // A float denormal would have lost far more precision than that.
  EXPECT_GT(std::fabs(static_cast<double>(static_cast<float>(x)) - x), x * std::ldexp(1.0, -20));
}

TEST(X87RoundToSingle, SpecialValuesPassThrough) {
  // Zeros and infinities have no significand to round, and the sign of zero has to survive, which
  // SameDouble checks through the bits.
  EXPECT_TRUE(SameDouble(x87_round_to_single(0.0), 0.0));
  EXPECT_TRUE(SameDouble(x87_round_to_single(-0.0), -0.0));
  EXPECT_TRUE(SameDouble(x87_round_to_single(kInf), kInf));
  EXPECT_TRUE(SameDouble(x87_round_to_single(-kInf), -kInf));
  EXPECT_TRUE(std::isnan(x87_round_to_single(kNaN)));
}

// ---------------------------------------------------------------------------------------------
// Trigonometry
// ---------------------------------------------------------------------------------------------

TEST(X87TrigRangeCheck, SetsC2OnlyForFiniteOperandsFrom2To63) {
  // The largest double below 2^63 is 2^63 - 1024, which nextafter supplies below. The limit itself
  // is already out of range, so the two rows on either side pin down the comparison exactly.
  const double two63 = std::ldexp(1.0, 63);
  struct Case {
    double x;
    int result;
  } cases[] = {{two63, 0},
               {-two63, 0},
               {1e300, 0},
               {std::nextafter(two63, 0.0), 1},
               {-std::nextafter(two63, 0.0), 1},
               {1.0, 1},
               {kInf, 1},
               {-kInf, 1},
               {kNaN, 1}};
  for (const Case& c : cases) {
    // 0x4100 has C2 (0x0400) clear and 0x4500 has it set. Running both shows that the bit is
    // really written in each direction: an out-of-range operand turns 0x4100 into 0x4500, and an
    // accepted one turns 0x4500 into 0x4100.
    for (uint32_t sw : {0x4100u, 0x4500u}) {
      SCOPED_TRACE(testing::Message() << "x " << c.x << " sw " << sw);
      // A fresh context per pass keeps the status word of one case from leaking into the next.
      GuestContext ctx;
      ctx.g_fpu_sw = sw;
      EXPECT_EQ(x87_trig_range_check(ctx, c.x), c.result);
      // Only C2 changes.
      EXPECT_EQ(ctx.g_fpu_sw, c.result == 0 ? (sw | 0x400u) : (sw & ~0x400u));
    }
  }
}

TEST(X87NeedsPiCorrection, FiniteAndAbovePiOver4) {
  EXPECT_FALSE(x87_needs_pi_correction(kPiOver4));
  EXPECT_FALSE(x87_needs_pi_correction(-kPiOver4));
  // The comparison is strict: pi/4 itself needs no correction, but the next double above it does.
  EXPECT_TRUE(x87_needs_pi_correction(std::nextafter(kPiOver4, 1.0)));
  EXPECT_TRUE(x87_needs_pi_correction(-1.0));
  EXPECT_FALSE(x87_needs_pi_correction(0.0));
  EXPECT_FALSE(x87_needs_pi_correction(kInf));
  EXPECT_FALSE(x87_needs_pi_correction(-kInf));
  EXPECT_FALSE(x87_needs_pi_correction(kNaN));
}

TEST(X87Trig, SmallAndNonFiniteOperandsUseHostFunctions) {
  // These magnitudes are at most pi/4, where x87_needs_pi_correction is false, so the results must
  // equal the host's bit for bit. The signed zeros check that a negative zero keeps its sign
  // through sine and tangent.
  const double cases[] = {0.5, -0.3, 0.0, -0.0, kPiOver4, -kPiOver4, 1e-300};
  for (double x : cases) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(SameDouble(x87_fsin(x), std::sin(x)));
    EXPECT_TRUE(SameDouble(x87_fcos(x), std::cos(x)));
    EXPECT_TRUE(SameDouble(x87_fsin_via_sincos(x), std::sin(x)));
    EXPECT_TRUE(SameDouble(x87_fcos_via_sincos(x), std::cos(x)));
    // For small operands the tangent must match std::tan exactly. LargeOperandsFollowTheAngleSum
    // instead expects the quotient of the two corrected results, and the two can differ in the
    // last bit, so the paths are not interchangeable.
    EXPECT_TRUE(SameDouble(x87_fptan_via_sincos(x), std::tan(x)));
  }
  // Infinity and NaN do not count as needing the pi correction either, so they take the same host
  // path and must come out as NaN.
  for (double x : {kInf, -kInf, kNaN}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(std::isnan(x87_fsin(x)));
    EXPECT_TRUE(std::isnan(x87_fcos(x)));
    EXPECT_TRUE(std::isnan(x87_fsin_via_sincos(x)));
    EXPECT_TRUE(std::isnan(x87_fcos_via_sincos(x)));
    EXPECT_TRUE(std::isnan(x87_fptan_via_sincos(x)));
  }
}

TEST(X87Trig, SineOfPiIsOffByPiTimesK) {
  // sin(pi (1 + K)) = sin(pi) + pi K cos(pi): the correction is -pi K from the exact sine of the
  // double pi, 1.2246467991473532e-16, on every host (also where the host's own sine is the
  // x87's and the correction is already in it).
  double d = x87_fsin(kPi) - 1.2246467991473532e-16;
  // The expected difference is about -4.04e-21 and the tolerance a thousandth of that. Doubles
  // near 1.2e-16 are spaced about 2.5e-32 apart, so the subtraction leaves enough digits for such
  // a tight bound.
  EXPECT_NEAR(d, -kPi * kK, kPi * kK * 1e-3);
  // The same reasoning at pi/2: the slope of the cosine there is -1, so a shift of pi/2 * K lowers
  // the result by that amount, about 2.02e-21.
  EXPECT_NEAR(x87_fcos(kPi / 2) - 6.123233995736766e-17, -kPi / 2 * kK, kPi * kK * 1e-3);
  double s = 0, c = 0;
  x87_fsincos(kPi, &s, &c);
  EXPECT_TRUE(SameDouble(s, x87_fsin(kPi)));
  EXPECT_TRUE(SameDouble(c, x87_fcos(kPi)));
}

// Against sin(x + b) and cos(x + b) expanded in long double from the host's sin x and cos x, with
// cos b and sin b taken directly. Covers both the first-order (|b| < 2^-26) and full branches.
TEST(X87Trig, LargeOperandsFollowTheAngleSum) {
  // 1.1574e13 and 1.1576e13 sit on either side of the branch switch, because 2^-26 / K is about
  // 1.15745e13. The largest magnitude, 9.2e18, stays just below 2^63 (about 9.223e18), the limit
  // that x87_trig_range_check applies.
  const double cases[] = {2.0,  -100.0, 1e12, -5e12,  1.1574e13, 1.1576e13,
                          1e15, -3e17,  1e18, 9.2e18, -9.2e18};
  for (double x : cases) {
    SCOPED_TRACE(x);
    const double b = x * kK;
    const long double s = x87_host_sin(x), c = x87_host_cos(x);
    // Evaluating sin b and cos b directly, not by a series, keeps the reference independent of
    // whichever branch the helper takes.
    const long double sb = std::sin(static_cast<long double>(b));
    const long double cb = std::cos(static_cast<long double>(b));
    // A host whose sine and cosine reduce by the x87's pi already gives the x87's results.
    const bool x87_host = x87_host_trig_reduces_like_x87();
    // On a host that already reduces by the x87's pi, applying the angle sum would count the shift
    // twice, so the plain host result is the reference there.
    const double want_sin = x87_host ? x87_host_sin(x) : static_cast<double>(s * cb + c * sb);
    const double want_cos = x87_host ? x87_host_cos(x) : static_cast<double>(c * cb - s * sb);
    // The bound is a few units in the last place of a double near 1. It leaves room for the helper
    // and the long double reference to round differently, but not for a missing shift at the
    // larger operands: at 1e18 that is about 1.3e-3.
    EXPECT_NEAR(x87_fsin(x), want_sin, 1e-15);
    EXPECT_NEAR(x87_fcos(x), want_cos, 1e-15);
    double fs = 0, fc = 0;
    x87_fsincos(x, &fs, &fc);
    // The combined and single forms must agree bit for bit, not just within the tolerance above,
    // so guest code sees the same value whichever form it uses.
    EXPECT_TRUE(SameDouble(fs, x87_fsin(x)));
    EXPECT_TRUE(SameDouble(fc, x87_fcos(x)));
    EXPECT_TRUE(SameDouble(x87_fsin_via_sincos(x), x87_fsin(x)));
    EXPECT_TRUE(SameDouble(x87_fcos_via_sincos(x), x87_fcos(x)));
    EXPECT_TRUE(SameDouble(x87_fptan_via_sincos(x), fs / fc));
  }
}

TEST(X87Trig, CorrectionIsVisibleForLargeOperands) {
  // At 1e15 the shift b = x K is about 1.3e-6, far above the rounding of sin and cos. A host
  // whose own sine reduces by the x87's pi has that shift in its sine already.
  const double x = 1e15;
  // Adding both differences avoids depending on the angle: near a peak of the sine the shift
  // hardly moves it, but then it moves the cosine by almost the full amount. The sum is thus about
  // 1.3e-6 or more, well over the 1e-7 limit.
  const double shift = std::fabs(x87_fsin(x) - x87_host_sin(x)) +
                       std::fabs(x87_fcos(x) - x87_host_cos(x));
  if (x87_host_trig_reduces_like_x87()) {
    // Exact equality means that no correction at all was applied on such a host, not merely a
    // small one.
    EXPECT_EQ(shift, 0.0);
  } else {
    EXPECT_GT(shift, 1e-7);
  }
}

// ---------------------------------------------------------------------------------------------
// x87_frndint, sse_cvt_*
// ---------------------------------------------------------------------------------------------

struct RoundCase {
  double x;
  // Expected results for the four rounding controls. Zeros carry their sign on purpose: -0.4
  // rounds to -0.0, and the x87_frndint test would reject +0.0.
  double nearest, down, up, trunc;
};

// The rows mix ties, near-ties and values that are already integral. 2.5 and 3.5 go to the even
// neighbours 2 and 4, while one step either side of 2.5 goes to 3 or 2. For 2^52 + 1, adding a
// half would round up to 2^52 + 2, so integral values must pass unchanged. Just below 2^52 doubles
// are 0.5 apart, which makes 4503599627370495.5 the last kind of tie that exists.
const RoundCase kRoundCases[] = {
    {2.5, 2, 2, 3, 2},
    {3.5, 4, 3, 4, 3},
    {-2.5, -2, -3, -2, -2},
    {-3.5, -4, -4, -3, -3},
    {0.5, 0.0, 0.0, 1, 0.0},
    {-0.5, -0.0, -1, -0.0, -0.0},
    {-0.4, -0.0, -1, -0.0, -0.0},
    {0.4, 0.0, 0.0, 1, 0.0},
    {1.7, 2, 1, 2, 1},
    {-1.7, -2, -2, -1, -1},
    {2.5000000000000004, 3, 2, 3, 2},
    {2.4999999999999996, 2, 2, 3, 2},
    {0.0, 0.0, 0.0, 0.0, 0.0},
    {-0.0, -0.0, -0.0, -0.0, -0.0},
    {4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0,
     4503599627370497.0},  // 2^52 + 1, odd and already integral
    {4503599627370495.5, 4503599627370496.0, 4503599627370495.0, 4503599627370496.0,
     4503599627370495.0},
    {-1e300, -1e300, -1e300, -1e300, -1e300},
};

TEST(X87Frndint, AllRoundingControls) {
  for (const RoundCase& c : kRoundCases) {
    SCOPED_TRACE(c.x);
    // Comparing through SameDouble and not == is what checks the signed zeros in the table.
    EXPECT_TRUE(SameDouble(x87_frndint(c.x, kCwNearest), c.nearest));
    EXPECT_TRUE(SameDouble(x87_frndint(c.x, kCwDown), c.down));
    EXPECT_TRUE(SameDouble(x87_frndint(c.x, kCwUp), c.up));
    EXPECT_TRUE(SameDouble(x87_frndint(c.x, kCwTrunc), c.trunc));
  }
}

TEST(X87Frndint, OnlyRoundingBitsMatterAndNonFinitePassesThrough) {
  // Precision control and the exception masks do not change the rounding.
  EXPECT_TRUE(SameDouble(x87_frndint(2.5, 0x0000), 2.0));
  // 0xF3FF sets every low sixteen-bit position except bits 10 and 11, so it still means nearest
  // and 2.5 gives 2. The next line sets bit 11 alone, which means up and gives 3.
  EXPECT_TRUE(SameDouble(x87_frndint(2.5, 0xF3FF), 2.0));
  EXPECT_TRUE(SameDouble(x87_frndint(2.5, 0x0800), 3.0));
  for (uint32_t cw : {kCwNearest, kCwDown, kCwUp, kCwTrunc}) {
    EXPECT_TRUE(SameDouble(x87_frndint(kInf, cw), kInf));
    EXPECT_TRUE(SameDouble(x87_frndint(-kInf, cw), -kInf));
    EXPECT_TRUE(std::isnan(x87_frndint(kNaN, cw)));
  }
}

TEST(SseCvtToInt32, RoundingControlsFromMxcsr) {
  for (const RoundCase& c : kRoundCases) {
    // Rows too large for int32_t are skipped because casting their expected value would be
    // undefined. RangeEdgesAndIndefinite covers such operands with explicit results.
    if (std::fabs(c.x) > 2e9) continue;
    SCOPED_TRACE(c.x);
    const struct {
      uint32_t mxcsr;
      double want;
    } modes[] = {{kMxNearest, c.nearest}, {kMxDown, c.down}, {kMxUp, c.up}, {kMxTrunc, c.trunc}};
    for (const auto& m : modes) {
      SCOPED_TRACE(m.mxcsr);
      // The sign of zero disappears in the cast, so -0.5 to nearest simply expects 0. Both
      // conversion functions are held to the same answers throughout.
      EXPECT_EQ(sse_cvt_to_int32(c.x, m.mxcsr, false), static_cast<int32_t>(m.want));
      EXPECT_EQ(sse_cvt_round_to_int32(c.x, m.mxcsr, false), static_cast<int32_t>(m.want));
      // The truncating form ignores the rounding control.
      EXPECT_EQ(sse_cvt_to_int32(c.x, m.mxcsr, true), static_cast<int32_t>(c.trunc));
      EXPECT_EQ(sse_cvt_round_to_int32(c.x, m.mxcsr, true), static_cast<int32_t>(c.trunc));
    }
  }
}

TEST(SseCvtToInt32, RangeEdgesAndIndefinite) {
  // INT32_MIN is both the indefinite result and the correct conversion of -2^31, so the return
  // value alone cannot tell a caller which one happened.
  const int32_t kIndef = INT32_MIN;
  // The range test applies to the rounded value, not the operand. 2147483647.9 truncates to
  // INT32_MAX and is valid, while 2147483647.2 rounded up reaches 2^31 and is not. Likewise
  // -2147483648.9 fits when truncated, but becomes -2147483649 under nearest and turns indefinite.
  struct Case {
    double x;
    uint32_t mxcsr;
    bool truncate;
    int32_t want;
  } cases[] = {
      {2147483648.0, kMxNearest, true, kIndef},
      {2147483648.0, kMxNearest, false, kIndef},
      {-2147483648.0, kMxNearest, false, INT32_MIN},
      {-2147483648.0, kMxNearest, true, INT32_MIN},
      {2147483647.0, kMxNearest, false, INT32_MAX},
      {2147483647.4, kMxNearest, false, INT32_MAX},
      {2147483647.5, kMxNearest, false, kIndef},  // rounds to 2^31
      {2147483647.9, kMxNearest, true, INT32_MAX},
      {2147483647.2, kMxUp, false, kIndef},
      {-2147483648.5, kMxNearest, false, INT32_MIN},  // tie to even
      {-2147483648.5, kMxDown, false, kIndef},
      {-2147483648.9, kMxNearest, true, INT32_MIN},
      {-2147483648.9, kMxNearest, false, kIndef},
      {1e300, kMxNearest, false, kIndef},
      {-1e300, kMxTrunc, true, kIndef},
      {kInf, kMxNearest, false, kIndef},
      {-kInf, kMxNearest, true, kIndef},
      {kNaN, kMxNearest, false, kIndef},
      {kNaN, kMxNearest, true, kIndef},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " mxcsr " << c.mxcsr << " truncate " << c.truncate);
    EXPECT_EQ(sse_cvt_to_int32(c.x, c.mxcsr, c.truncate), c.want);
    EXPECT_EQ(sse_cvt_round_to_int32(c.x, c.mxcsr, c.truncate), c.want);
  }
}

TEST(SseCvtToInt, WidthsRangesAndIndefinite) {
  struct Case {
    double x;
    // This function takes an x87 control word, unlike the int32 conversions above, which take
    // MXCSR. The rounding bits are in different places: 0x077F means down here, but has bits 13
    // and 14 clear and would mean nearest as an MXCSR value.
    uint32_t cw;
    int width;
    // The indefinite value is the most negative number of the chosen width, sign-extended to 64
    // bits: -32768 for 16 and -2147483648 for 32. Ranges are signed, so 65535.0 does not fit in 16
    // bits even though its bit pattern would.
    int64_t want;
  } cases[] = {
      {2.5, kCwNearest, 16, 2},
      {-2.5, kCwDown, 16, -3},
      {32767.4, kCwNearest, 16, 32767},
      {32767.5, kCwNearest, 16, -32768},  // rounds to 32768: indefinite
      {32767.5, kCwTrunc, 16, 32767},
      {-32768.0, kCwNearest, 16, -32768},
      {-32768.2, kCwUp, 16, -32768},
      {40000.0, kCwNearest, 16, -32768},
      {65535.0, kCwNearest, 16, -32768},
      {kNaN, kCwNearest, 16, -32768},
      {2147483647.0, kCwNearest, 32, 2147483647},
      {2147483647.2, kCwUp, 32, INT64_C(-2147483648)},
      {-2147483648.0, kCwNearest, 32, INT64_C(-2147483648)},
      {3e9, kCwNearest, 32, INT64_C(-2147483648)},
      {-kInf, kCwNearest, 32, INT64_C(-2147483648)},
      {3e9, kCwNearest, 64, INT64_C(3000000000)},
      {-1.5, kCwNearest, 64, -2},
      {9223372036854774784.0, kCwNearest, 64, INT64_C(9223372036854774784)},  // 2^63 - 1024
      {9223372036854775808.0, kCwNearest, 64, INT64_MIN},                     // 2^63
      {-9223372036854775808.0, kCwNearest, 64, INT64_MIN},
      {-1e19, kCwNearest, 64, INT64_MIN},
      {kInf, kCwNearest, 64, INT64_MIN},
      {kNaN, kCwNearest, 64, INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " cw " << c.cw << " width " << c.width);
    EXPECT_EQ(sse_cvt_to_int(c.x, c.cw, c.width), c.want);
  }
}

// ---------------------------------------------------------------------------------------------
// x87_fscale, x87_load_extended
// ---------------------------------------------------------------------------------------------

TEST(X87Fscale, Cases) {
  struct Case {
    // The result is a * 2^b with b cut towards zero first: 2.9 becomes 2, so 3 gives 12, and -0.9
    // becomes 0, so 5 stays 5. In the 0.75 row the expected value multiplies by 2^1023 and then by
    // 2, because 2^1024 would overflow on its own. Zero scaled by +infinity and infinity scaled by
    // -infinity have no defined value and give NaN.
    double a, b, want;
  } cases[] = {
      {1, 5000, kInf},  // count clamped to 4096, still beyond the double range
      {-1, 5000, -kInf},
      {1, -2.7, 0.25},  // count truncated towards zero
      {3, 2.9, 12},
      {-3, 2, -12},
      {0.75, 1024, 0.75 * 0x1p1023 * 2},  // finite although 2^1024 alone is not
      {1, -1074, std::ldexp(1.0, -1074)},
      {1, -5000, 0.0},
      {-1, -5000, -0.0},
      {1, 1e300, kInf},
      {1, -1e300, 0.0},
      {5, -0.9, 5},
      {kInf, 3, kInf},
      {-0.0, 7, -0.0},
      {0.0, kInf, kNaN},
      {-2, kInf, -kInf},
      {kInf, kInf, kInf},
      {kInf, -kInf, kNaN},
      {-2, -kInf, -0.0},
      {0.0, -kInf, 0.0},
      {kNaN, 1, kNaN},
      {1, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " scaled by " << c.b);
    EXPECT_TRUE(SameDouble(x87_fscale(c.a, c.b), c.want));
  }
}

TEST(X87LoadExtended, Cases) {
  // Extended format stores the leading 1 of the significand explicitly, in bit 63, unlike a
  // double, where it is implied.
  const uint64_t kTop = uint64_t{1} << 63;
  struct Case {
    uint64_t mantissa;
    // Bit 15 is the sign and the low 15 bits are the exponent, biased by 0x3FFF. The top two
    // mantissa bits mean 1.5, so with exponent 0x4000 the value is 1.5 * 2 = 3. At exponent 0x7FFF
    // the lower 63 mantissa bits decide: zero means infinity, even with the top bit clear, and
    // anything else means NaN.
    uint16_t sign_exponent;
    double want;
  } cases[] = {
      {kTop, 0x3FFF, 1.0},
      {kTop, 0xBFFF, -1.0},
      {kTop | (kTop >> 1), 0x4000, 3.0},
      {0xC90FDAA22168C235ull, 0x4000, kPi},
      {~uint64_t{0}, 0x3FFF, 2.0},  // rounds up to the next power of two
      {kTop, 0x3FFF - 1074, std::ldexp(1.0, -1074)},
      {kTop, 0x3FFF + 1023, std::ldexp(1.0, 1023)},
      {kTop, 0x3FFF + 1024, kInf},  // beyond the double range
      {kTop, 0x0001, 0.0},
      {0, 0x0000, 0.0},
      {0, 0x8000, -0.0},
      {kTop, 0x7FFF, kInf},
      {kTop, 0xFFFF, -kInf},
      {0, 0x7FFF, kInf},
      {kTop | (kTop >> 1), 0x7FFF, kNaN},
      {1, 0x7FFF, kNaN},
      {kTop | 1, 0xFFFF, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mantissa << " " << c.sign_exponent);
    EXPECT_TRUE(SameDouble(x87_load_extended(c.mantissa, c.sign_exponent), c.want));
  }
}

// ---------------------------------------------------------------------------------------------
// GuestContext::fprec and fcom
// ---------------------------------------------------------------------------------------------

TEST(GuestContextFprec, RoundsOnlyUnderPrecisionControl24) {
  GuestContext ctx;
  // The sum is formed in double, where 6e38 is an ordinary value. Under 24-bit precision only the
  // significand may shrink, so it must stay finite.
  const double big = 3e38 + 3e38;  // beyond the single range
  struct Case {
    uint32_t cw;
    // Precision control is bits 8 and 9, and only 00 selects 24 bits. 0x0C7F also asks for
    // truncation, yet the expected value is still the nearest rounding of x87_round_to_single. The
    // 01 pattern in 0x017F leaves the value unrounded, as 10 and 11 do.
    bool rounds;
  } cases[] = {{0x007F, true}, {0x0C7F, true}, {0x027F, false}, {0x037F, false}, {0x017F, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cw);
    // One context is reused with new control words, so fprec must read g_fpu_cw on each call and
    // not rely on an earlier setting.
    ctx.g_fpu_cw = c.cw;
    for (double x : {0.1, big, -1e-40}) {
      EXPECT_TRUE(SameDouble(ctx.fprec(x), c.rounds ? x87_round_to_single(x) : x));
    }
  }
  // The loop ends with 0x017F in the control word, so 24-bit precision has to be selected again
  // before these checks.
  ctx.g_fpu_cw = 0x007F;
  double r = ctx.fprec(big);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_EQ(Exponent(r), Exponent(big));
  EXPECT_NE(ctx.fprec(0.1), 0.1);
}

// ---------------------------------------------------------------------------------------------
// One rounding at 24-bit precision: x87_single_add/sub/mul/div/sqrt and the fprec_* members
// ---------------------------------------------------------------------------------------------

using U128 = unsigned __int128;

// Zero has length 0 and 5 has length 3. ExactRound24 uses the difference of two lengths to
// estimate the size of a quotient.
int BitLength(U128 v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

// num / den (both positive) rounded once to 24 significant bits, nearest, ties to even, worked
// out in integers.
double ExactRound24(U128 num, U128 den) {
  // The first guess for s makes num * 2^s exactly 23 bits longer than den, so the quotient has 23
  // or 24 bits and the loop needs at most one correction. For 1/3 it starts at s = 24 with q =
  // 5592405, which is below 2^23, then moves to s = 25 with q = 11184810.
  int s = 23 - (BitLength(num) - BitLength(den));
  U128 q = 0;
  U128 r = 0;
  U128 d = den;
  for (;;) {
    // Both values restart from the originals on each pass, otherwise the shifts of successive
    // tries would pile up.
    U128 n = num;
    d = den;
    // A negative s widens the denominator and does not shorten the numerator, so no bits are
    // dropped and the remainder stays exact.
    if (s >= 0) {
      n <<= s;
    } else {
      d <<= -s;
    }
    q = n / d;
    r = n % d;
    if (q >= (U128{1} << 24)) {
      --s;
    } else if (q < (U128{1} << 23)) {
      ++s;
    } else {
      break;
    }
  }
  // The remainder is compared with half of the scaled denominator, so d must still be the value
  // from the last pass. For 1/3 the remainder is 2 and 2 * 2 > 3, so q becomes 11184811. An exact
  // half rounds up only when q is odd.
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
  // q is at most 2^24 even after the increment, so both the conversion and the scaling are exact.
  // A carry to 2^24 needs no special case, as it is simply the next power of two.
  return std::ldexp(static_cast<double>(static_cast<uint64_t>(q)), -s);
}

// sqrt(n) rounded once to 24 significant bits (n positive, below 2^62).
double ExactSqrtRound24(uint64_t n) {
  int s = 0;  // q = floor(sqrt(n * 4^s))
  for (;;) {
    // Scaling by 4^s moves the root by 2^s. For negative s the shift discards low bits, which
    // cannot change the integer part of the root; the midpoint test further down goes back to the
    // full n for that reason.
    U128 m = s >= 0 ? U128{n} << (2 * s) : U128{n} >> (-2 * s);
    // The floating-point root is only an estimate and may be off by a little once m has more bits
    // than a double holds. The two loops after it settle q on the exact integer floor.
    uint64_t q = static_cast<uint64_t>(std::sqrt(static_cast<double>(m)));
    while (U128{q} * q > m) --q;
    while (U128{q + 1} * (q + 1) <= m) ++q;
    if (q >= (uint64_t{1} << 24)) {
      // The target range spans one factor of two and a step of s doubles or halves the root, so
      // the search moves in one direction and cannot swing back and forth.
      --s;
      continue;
    }
    if (q < (uint64_t{1} << 23)) {
      ++s;
      continue;
    }
    // Above the midpoint (q + 1/2) * 2^-s when 4n * 4^s > (2q + 1)^2, compared without the bits
    // the shift above dropped (never equal: one side is even).
    U128 mid = U128{2 * q + 1} * (2 * q + 1);
    // For n = 2 the search stops at s = 23 with q = 11863283, the root being about 11863283.2.
    // That is below the midpoint, so q stays and the result is about 1.41421354. When s is
    // negative, mid is scaled up and n is left whole, so the bits dropped earlier count again
    // here.
    bool above = s >= 0 ? (U128{n} << (2 * s + 2)) > mid : (U128{n} << 2) > (mid << (-2 * s));
    if (above) ++q;
    return std::ldexp(static_cast<double>(q), -s);
  }
}

// Operands chosen so that the exact result lies just off a midpoint between two floats and the
// double lands on it: rounding the double again goes to the even neighbour, the x87 does not.
TEST(X87SingleStep, RoundsOnceWhereTheDoubleLandsOnAMidpoint) {
  struct Case {
    const char* what;
    double (*op)(double, double);
    double a, b;
  } cases[] = {
      {"div", x87_single_div, 12084842.0, 1546859315.0},
      {"mul", x87_single_mul, 8902869292095164.0, 259.0},
      {"add", x87_single_add, 0x1p61 + 0x1p37, 1.0},
      {"sub", x87_single_sub, 0x1p61 + 0x1p37, -1.0},
  };
  // In the add row, floats near 2^61 are 2^38 apart, so 2^61 + 2^37 is a midpoint. Doubles there
  // are 512 apart and lose the extra 1, so a second rounding sees a tie and falls back to 2^61.
  // The exact sum lies just above the midpoint and goes to 2^61 + 2^38. Subtracting -1 gives the
  // same exact value, hence the equal last two entries.
  const double want[] = {
      ExactRound24(12084842, 1546859315),
      ExactRound24(U128{8902869292095164u} * 259u, 1),
      ExactRound24((U128{1} << 61) + (U128{1} << 37) + 1, 1),
      ExactRound24((U128{1} << 61) + (U128{1} << 37) + 1, 1),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameDouble(c.op(c.a, c.b), want[i]));
    // Both signs: a quotient or product of -a and b, a sum or difference of -a and -b.
    EXPECT_TRUE(SameDouble(c.op(-c.a, i < 2 ? c.b : -c.b), -want[i]));
    // The two roundings disagree here: the case shows the fault.
    double twice = 0.0;
    switch (i) {
      case 0: twice = c.a / c.b; break;
      case 1: twice = c.a * c.b; break;
      case 2: twice = c.a + c.b; break;
      default: twice = c.a - c.b; break;
    }
    // A row whose double result missed the midpoint would satisfy the checks above with either way
    // of rounding, so this keeps the operands meaningful if someone changes them.
    EXPECT_FALSE(SameDouble(x87_round_to_single(twice), want[i]));
  }
  // The exact quotient is about (1 + 2.5000000003 * 2^-23) / 128. One rounding goes up to 3 units,
  // the low bits of 0x3C000003; rounding to double first lands on 2.5 and then on the even 2. The
  // result already has 24 bits, so the cast to float changes nothing.
  float quotient = static_cast<float>(x87_single_div(12084842.0, 1546859315.0));
  uint32_t bits = 0;
  std::memcpy(&bits, &quotient, sizeof bits);
  EXPECT_EQ(bits, 0x3C000003u);

  // The root is a hair above 67108868, midway between the 24-bit neighbours 67108864 and 67108872.
  // The excess, about 7.45e-9, is just under half the spacing of doubles there, so std::sqrt
  // returns the midpoint itself and the second rounding picks the lower, even neighbour.
  const uint64_t n = 4503600164241425u;  // (8 * (2^23 + 1/2))^2 + 1
  EXPECT_TRUE(SameDouble(x87_single_sqrt(static_cast<double>(n)), ExactSqrtRound24(n)));
  EXPECT_TRUE(SameDouble(x87_single_sqrt(static_cast<double>(n)), 67108872.0));
  EXPECT_FALSE(SameDouble(x87_round_to_single(std::sqrt(static_cast<double>(n))), 67108872.0));
}

// Wide integer operands over many magnitudes agree with the exact rounding.
TEST(X87SingleStep, WideIntegerOperandsMatchTheExactRounding) {
  // The seed is fixed, so a failing iteration comes back with the same operands on the next run.
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state](int bits) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The high bits of the state are taken because the low bits of such a generator have short
    // periods. bits must be from 1 to 64, as a shift by 64 would be undefined. Zero is replaced by
    // 1 since the exact routines require positive operands.
    uint64_t v = state >> (64 - bits);
    return v == 0 ? uint64_t{1} : v;
  };
  for (int i = 0; i < 20000; ++i) {
    int wa = 1 + static_cast<int>(next(5) % 40);
    int wb = 1 + static_cast<int>(next(5) % 40);
    uint64_t a = next(wa);
    uint64_t b = next(wb);
    SCOPED_TRACE(testing::Message() << a << " " << b);
    // The operands are narrower than 53 bits, so these conversions are exact and the helpers
    // receive the same numbers as the integer routines.
    double da = static_cast<double>(a);
    double db = static_cast<double>(b);
    // ASSERT stops at the first mismatch, so a broken helper does not print thousands of failures.
    ASSERT_TRUE(SameDouble(x87_single_div(da, db), ExactRound24(a, b)));
    ASSERT_TRUE(SameDouble(x87_single_mul(da, db), ExactRound24(U128{a} * b, 1)));
    ASSERT_TRUE(SameDouble(x87_single_add(da, db), ExactRound24(U128{a} + b, 1)));
    // Equal operands are left out because ExactRound24 would search for a scale that a zero
    // numerator can never reach. The larger value comes first so the unsigned subtraction cannot
    // wrap, and the sign is put back afterwards.
    if (a != b) {
      double diff = a > b ? ExactRound24(a - b, 1) : -ExactRound24(b - a, 1);
      ASSERT_TRUE(SameDouble(x87_single_sub(da, db), diff));
    }
    ASSERT_TRUE(SameDouble(x87_single_sqrt(da), ExactSqrtRound24(a)));
  }
}

// With float operands the double is wide enough for the two roundings to agree: the single step
// and x87_round_to_single(a op b) give the same bits.
TEST(X87SingleStep, FloatOperandsAgreeWithRoundingTheDouble) {
  uint32_t state = 12345u;
  auto next_float = [&state]() {
    state = state * 1664525u + 1013904223u;
    // The mask keeps the sign and the 23 fraction bits, and the exponent field is set to between
    // 96 and 159, so magnitudes run from 2^-31 to just under 2^33. That excludes zeros, denormals,
    // infinities and NaNs, and keeps products and quotients well inside the single range.
    uint32_t bits = (state & 0x807FFFFFu) | ((96u + (state >> 24) % 64u) << 23);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return static_cast<double>(f);
  };
  for (int i = 0; i < 20000; ++i) {
    double a = next_float();
    double b = next_float();
    SCOPED_TRACE(testing::Message() << a << " " << b);
    ASSERT_TRUE(SameDouble(x87_single_add(a, b), x87_round_to_single(a + b)));
    ASSERT_TRUE(SameDouble(x87_single_sub(a, b), x87_round_to_single(a - b)));
    ASSERT_TRUE(SameDouble(x87_single_mul(a, b), x87_round_to_single(a * b)));
    ASSERT_TRUE(SameDouble(x87_single_div(a, b), x87_round_to_single(a / b)));
    // The sign is removed because a negative operand would give NaN on both sides and test
    // nothing.
    ASSERT_TRUE(SameDouble(x87_single_sqrt(std::fabs(a)), x87_round_to_single(std::sqrt(std::fabs(a)))));
  }
}

TEST(X87SingleStep, SpecialOperandsAndTheWideExponentRange) {
  struct Case {
    // The helpers run while the table is being built, before the loop starts, so a failure is
    // identified only by its row index.
    double got, want;
  } cases[] = {
      {x87_single_div(1.0, 0.0), kInf},
      {x87_single_div(-1.0, 0.0), -kInf},
      {x87_single_div(0.0, 0.0), kNaN},
      {x87_single_div(0.0, -3.0), -0.0},
      {x87_single_mul(kInf, 0.0), kNaN},
      {x87_single_mul(-0.0, 5.0), -0.0},
      {x87_single_add(kInf, -kInf), kNaN},
      {x87_single_add(kInf, 1.0), kInf},
      {x87_single_add(1.0, -1.0), 0.0},
      {x87_single_sqrt(-1.0), kNaN},
      {x87_single_sqrt(-0.0), -0.0},
      {x87_single_sqrt(kInf), kInf},
      // Beyond the single range the x87 keeps its exponent and rounds only the significand.
      {x87_single_mul(1e30, 1e30), x87_round_to_single(1e60)},
      {x87_single_div(1e-30, 1e30), x87_round_to_single(1e-60)},
      {x87_single_add(1e300, 1e300), x87_round_to_single(2e300)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameDouble(cases[i].got, cases[i].want));
  }
}

TEST(GuestContextFprec, SingleStepsFollowThePrecisionControl) {
  GuestContext ctx;
  // This is the division pair whose double quotient falls on a midpoint, so an fprec_div that
  // divided in double and then called x87_round_to_single would fail here.
  const double a = 12084842.0;
  const double b = 1546859315.0;
  for (uint32_t cw : {0x007Fu, 0x0C7Fu}) {
    ctx.g_fpu_cw = cw;
    EXPECT_TRUE(SameDouble(ctx.fprec_div(a, b), x87_single_div(a, b)));
    EXPECT_TRUE(SameDouble(ctx.fprec_mul(a, b), x87_single_mul(a, b)));
    EXPECT_TRUE(SameDouble(ctx.fprec_add(a, 0.1), x87_single_add(a, 0.1)));
    EXPECT_TRUE(SameDouble(ctx.fprec_sub(a, 0.1), x87_single_sub(a, 0.1)));
    EXPECT_TRUE(SameDouble(ctx.fprec_sqrt(b), x87_single_sqrt(b)));
  }
  for (uint32_t cw : {0x027Fu, 0x037Fu}) {
    // With wider precision the members are expected to match plain double arithmetic. That
    // includes 0x037F, where the control word asks for 64 bits but values are still held as
    // doubles.
    ctx.g_fpu_cw = cw;
    EXPECT_TRUE(SameDouble(ctx.fprec_div(a, b), a / b));
    EXPECT_TRUE(SameDouble(ctx.fprec_mul(a, b), a * b));
    EXPECT_TRUE(SameDouble(ctx.fprec_add(a, 0.1), a + 0.1));
    EXPECT_TRUE(SameDouble(ctx.fprec_sub(a, 0.1), a - 0.1));
    EXPECT_TRUE(SameDouble(ctx.fprec_sqrt(b), std::sqrt(b)));
  }
}

TEST(GuestContextFcom, SetsCompareResultAndExactStatusWord) {
  struct Case {
    double a, b;
    // The code is -1 for less, 0 for equal, 1 for greater and 2 for unordered. In the status word
    // less sets C0 (0x0100), equal sets C3 (0x4000), greater sets none, and unordered sets C0, C2
    // and C3 together, 0x4500.
    int32_t cmp;
    uint32_t sw;
  } cases[] = {
      {1, 2, -1, 0x0100},     {2, 2, 0, 0x4000},         {3, 2, 1, 0x0000},
      {0.0, -0.0, 0, 0x4000}, {-kInf, kInf, -1, 0x0100}, {kNaN, 1, 2, 0x4500},
      {1, kNaN, 2, 0x4500},   {kNaN, kNaN, 2, 0x4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    GuestContext ctx;
    ctx.g_fpu_sw = 0x4700;  // stale bits, C1 included, must all be replaced
    // 7 is not one of the four possible results, so a compare that forgets to write the field is
    // noticed.
    ctx.g_fpu_cmp = 7;
    ctx.fcom(c.a, c.b);
    EXPECT_EQ(ctx.g_fpu_cmp, c.cmp);
    EXPECT_EQ(ctx.g_fpu_sw, c.sw);
  }
}

TEST(GuestContextFcom, FnstswAfterUnorderedCompareCarriesTop) {
  GuestContext ctx;
  ctx.g_fpu_top = 5;
  ctx.g_eax = 0xABCD1234;
  ctx.fcom(kNaN, 0.0);
  ctx.fnstsw_ax();
  // Only the low 16 bits of eax may change. They combine 0x4500 from the compare with the stack
  // top 5 in bits 11 to 13 (0x2800), giving 0xABCD6D00. The top is held in its own field, so
  // fnstsw_ax has to merge it in.
  EXPECT_EQ(ctx.g_eax, 0xABCD0000u | 0x4500u | (5u << 11));
}

// ---------------------------------------------------------------------------------------------
// Flags and integers
// ---------------------------------------------------------------------------------------------

TEST(X86Parity, LowByteOnly) {
  struct Case {
    uint32_t v;
    // The result is 1 when the low byte has an even number of set bits. 0x100 counts as zero bits
    // and gives 1; 0xFFFFFF01 counts as one bit and gives 0.
    int want;
  } cases[] = {{0x00, 1}, {0x01, 0},  {0x03, 1},       {0x07, 0},       {0x80, 0}, {0xFF, 1},
               {0x7F, 0}, {0x100, 1}, {0xFFFFFF01, 0}, {0x12345696, 1}, {0xA5, 1}, {0xFE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(x86_parity(c.v), c.want);
  }
}

TEST(X86Rol8, CountModulo8) {
  struct Case {
    // Only the low byte of v rotates and the count is taken modulo 8. 0xFFFFFFFF therefore means
    // 7, which turns 0xAB into 0xD5, and with count 0 the value 0x181 still loses its upper bit
    // and gives 0x81.
    uint32_t v, count;
    uint8_t want;
  } cases[] = {{0x81, 1, 0x03},  {0x81, 0, 0x81}, {0x181, 0, 0x81},      {0x181, 8, 0x81},
               {0x12, 4, 0x21},  {0x80, 7, 0x40}, {0x01, 9, 0x02},       {0xAB, 0xFFFFFFFF, 0xD5},
               {0xF00, 3, 0x00}, {0x96, 5, 0xD2}, {0xFFFFFF01, 31, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.v << " by " << c.count);
    EXPECT_EQ(x86_rol8(c.v, c.count), c.want);
  }
}

// ---------------------------------------------------------------------------------------------
// Guest memory
// ---------------------------------------------------------------------------------------------

class GuestMemoryHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Guest address n now refers to buf_[n], and as byte n holds the value n, the expected result
    // of a load can be read off its address.
    saved_ = guest_base;
    for (int i = 0; i < kSize; ++i) buf_[i] = static_cast<uint8_t>(i);
    guest_base = buf_;
  }
  // The buffer dies with the fixture, so leaving guest_base on it would hand a dangling pointer to
  // whatever runs next.
  void TearDown() override { guest_base = saved_; }
  // Bytes outside [from, from + n) still hold their index.
  void ExpectUntouchedOutside(int from, int n) {
    // This relies on the fill pattern from SetUp, so a test that stores twice has to refill the
    // buffer before the second check.
    for (int i = 0; i < kSize; ++i) {
      if (i >= from && i < from + n) continue;
      EXPECT_EQ(buf_[i], static_cast<uint8_t>(i)) << "byte " << i;
    }
  }

  static constexpr int kSize = 64;
  // With the buffer aligned to 16, addresses such as 3 and 5 in the tests are certain to be
  // unaligned in host memory too.
  alignas(16) uint8_t buf_[kSize];
  uint8_t* saved_ = nullptr;
};

TEST_F(GuestMemoryHelpers, X87LoadF32QuietsSignallingNaNsAndKeepsEverythingElse) {
  struct Case {
    uint32_t bits, stored_back;  // the word, and the word an FSTP of the load writes
  } cases[] = {
      {0x3F800000u, 0x3F800000u},  // 1.0
      {0x80000001u, 0x80000001u},  // the smallest negative denormal, exact
      {0x7F800000u, 0x7F800000u},  // infinity
      {0x7F800001u, 0x7FC00001u},  // a signalling NaN comes out quiet, payload kept
      {0xFFA00000u, 0xFFE00000u},
      {0x7FC12345u, 0x7FC12345u},  // a quiet NaN is unchanged
  };
  for (const Case& k : cases) {
    st32(0, k.bits);
    // The word goes from memory to a wider register value and back to single. Widening a
    // signalling NaN sets its quiet bit, 0x00400000, so 0x7F800001 returns as 0x7FC00001. The
    // outcome is read with ld32 because comparing floats would say nothing about NaN bits.
    stf32(4, static_cast<float>(x87_load_f32(0)));
    EXPECT_EQ(ld32(4), k.stored_back) << std::hex << k.bits;
  }
}

TEST_F(GuestMemoryHelpers, Load128TakesFourDwordsFromLowToHigh) {
  // Lane 0 takes bytes 3 to 6, whose values are 03 04 05 06, and lowest address first makes that
  // 0x06050403.
  Xmm v = guest_load128(3);  // unaligned
  EXPECT_EQ(v.u32[0], 0x06050403u);
  EXPECT_EQ(v.u32[1], 0x0A090807u);
  EXPECT_EQ(v.u32[2], 0x0E0D0C0Bu);
  EXPECT_EQ(v.u32[3], 0x1211100Fu);
}

TEST_F(GuestMemoryHelpers, Store128WritesExactlySixteenBytes) {
  Xmm v;
  v.u32[0] = 0x11223344;
  v.u32[1] = 0x55667788;
  v.u32[2] = 0x99AABBCC;
  v.u32[3] = 0xDDEEFF00;
  guest_store128(5, v);
  const uint8_t want[16] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
                            0xCC, 0xBB, 0xAA, 0x99, 0x00, 0xFF, 0xEE, 0xDD};
  EXPECT_EQ(std::memcmp(buf_ + 5, want, 16), 0);
  // Comparing the sixteen bytes alone would miss a store that ran past either end.
  ExpectUntouchedOutside(5, 16);
  Xmm back = guest_load128(5);
  EXPECT_EQ(std::memcmp(&back, &v, 16), 0);
}

TEST_F(GuestMemoryHelpers, Load64AndStore64AreLittleEndian) {
  EXPECT_EQ(guest_load64(9), 0x100F0E0D0C0B0A09ull);
  guest_store64(21, 0x0123456789ABCDEFull);
  const uint8_t want[8] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  EXPECT_EQ(std::memcmp(buf_ + 21, want, 8), 0);
  ExpectUntouchedOutside(21, 8);
  EXPECT_EQ(guest_load64(21), 0x0123456789ABCDEFull);
}

TEST_F(GuestMemoryHelpers, Store64LaneWritesLowOrHighHalf) {
  Xmm v;
  v.u32[0] = 0xA3A2A1A0;
  v.u32[1] = 0xB3B2B1B0;
  v.u32[2] = 0xC3C2C1C0;
  v.u32[3] = 0xD3D2D1D0;
  // Lane 0 selects u32[0] and u32[1], and lane 1 selects u32[2] and u32[3]; the chosen half lands
  // at the given address in both cases.
  guest_store64_lane(6, v, 0);
  const uint8_t want_lo[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3};
  EXPECT_EQ(std::memcmp(buf_ + 6, want_lo, 8), 0);
  ExpectUntouchedOutside(6, 8);

  // The first store left eight changed bytes at address 6, which would fail the second untouched
  // check without this refill.
  for (int i = 0; i < kSize; ++i) buf_[i] = static_cast<uint8_t>(i);
  guest_store64_lane(33, v, 1);
  const uint8_t want_hi[8] = {0xC0, 0xC1, 0xC2, 0xC3, 0xD0, 0xD1, 0xD2, 0xD3};
  EXPECT_EQ(std::memcmp(buf_ + 33, want_hi, 8), 0);
  ExpectUntouchedOutside(33, 8);
}

// ---------------------------------------------------------------------------------------------
// XMM
// ---------------------------------------------------------------------------------------------

Xmm Lanes(uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3) {
  // Arguments run from the lowest lane upwards, the reverse of how a 128-bit value is usually
  // written out.
  Xmm v;
  v.u32[0] = l0;
  v.u32[1] = l1;
  v.u32[2] = l2;
  v.u32[3] = l3;
  return v;
}

Xmm Floats(float f0, float f1, float f2, float f3) {
  Xmm v;
  v.f32[0] = f0;
  v.f32[1] = f1;
  v.f32[2] = f2;
  v.f32[3] = f3;
  return v;
}

void ExpectLanes(const Xmm& v, uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3) {
  // Lanes are compared as integers, because a float comparison would reject a NaN lane even when
  // its bits are right.
  EXPECT_EQ(v.u32[0], l0);
  EXPECT_EQ(v.u32[1], l1);
  EXPECT_EQ(v.u32[2], l2);
  EXPECT_EQ(v.u32[3], l3);
}

TEST(Xmm, ZeroCopyAndScalarLoad) {
  ExpectLanes(xmm_zero(), 0, 0, 0, 0);
  // The second and fourth lanes are NaN patterns when viewed as floats, so a copy that altered NaN
  // bits would show up.
  Xmm a = Lanes(1, 0x7FC01234, 3, 0xFFFFFFFF);
  ExpectLanes(xmm_copy(a), 1, 0x7FC01234, 3, 0xFFFFFFFF);
  Xmm s = xmm_load_scalar_float(-1.5f);
  EXPECT_EQ(s.f32[0], -1.5f);
  EXPECT_EQ(s.u32[1], 0u);
  EXPECT_EQ(s.u32[2], 0u);
  EXPECT_EQ(s.u32[3], 0u);
}

TEST(Xmm, AddpsAndMulpsAreLaneWiseSinglePrecision) {
  // The last lane overflows because 3e38 + 3e38 exceeds the largest float, about 3.4e38, though
  // the sum would be finite in double. The third lane would give 16777217 if it were kept in
  // double.
  Xmm a = Floats(1.5f, -2.0f, 16777216.0f, 3.0e38f);
  Xmm b = Floats(0.25f, 8.0f, 1.0f, 3.0e38f);
  Xmm s = xmm_addps(a, b);
  EXPECT_EQ(s.f32[0], 1.75f);
  EXPECT_EQ(s.f32[1], 6.0f);
  EXPECT_EQ(s.f32[2], 16777216.0f);   // 2^24 + 1 rounds back in single precision
  EXPECT_TRUE(std::isinf(s.f32[3]));  // overflows single precision
  Xmm p = xmm_mulps(a, b);
  EXPECT_EQ(p.f32[0], 0.375f);
  EXPECT_EQ(p.f32[1], -16.0f);
  EXPECT_EQ(p.f32[2], 16777216.0f);
  EXPECT_TRUE(std::isinf(p.f32[3]));
}

TEST(Xmm, ShufpsImmediates) {
  const Xmm a = Lanes(1, 2, 3, 4);
  const Xmm b = Lanes(10, 20, 30, 40);
  struct Case {
    // Two bits of the immediate choose each result lane: the lower four bits pick lanes 0 and 1
    // from a, the upper four pick lanes 2 and 3 from b. For 0x1B the selectors are 3, 2, 1, 0 from
    // the low end, giving 4, 3 from a and 20, 10 from b.
    uint8_t imm;
    uint32_t l0, l1, l2, l3;
  } cases[] = {{0xE4, 1, 2, 30, 40}, {0x1B, 4, 3, 20, 10}, {0x00, 1, 1, 10, 10},
               {0xFF, 4, 4, 40, 40}, {0x4E, 3, 4, 10, 20}, {0xB1, 2, 1, 40, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.imm));
    ExpectLanes(xmm_shufps(a, b, c.imm), c.l0, c.l1, c.l2, c.l3);
  }
  // Lanes move as bits: a signalling NaN keeps its payload.
  Xmm n = Lanes(0x7F800001, 0, 0, 0);
  ExpectLanes(xmm_shufps(n, n, 0x00), 0x7F800001, 0x7F800001, 0x7F800001, 0x7F800001);
}

TEST(Xmm, UnpcklpsInterleavesLowLanes) {
  ExpectLanes(xmm_unpcklps(Lanes(1, 2, 3, 4), Lanes(10, 20, 30, 40)), 1, 10, 2, 20);
}

// ---------------------------------------------------------------------------------------------
// MMX
// ---------------------------------------------------------------------------------------------

TEST(Mmx, LoadsZeroExtendAndReadUnaligned) {
  EXPECT_EQ(mmx_movd_load(0xFFFFFFFF), 0x00000000FFFFFFFFull);
  // With the top bit of the dword set, a sign-extending load would fill the upper half with ones.
  EXPECT_EQ(mmx_movd_load(0x80000000), 0x0000000080000000ull);
  // Reading from the second byte makes the address odd relative to the array, and the leading 0xAA
  // must not appear in the result.
  const uint8_t bytes[9] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(mmx_load64(bytes + 1), 0x8807060504030201ull);
}

using MmxBinary = uint64_t (*)(uint64_t, uint64_t);

struct MmxCase {
  const char* name;
  MmxBinary fn;
  // a is the first operand and b the second, which for shifts is the count. The whole 64 bits of b
  // count, so 0x100000001 clears the lanes and does not shift by 1; psrad instead fills them with
  // the sign. Pack rows put a in the low half of the result and saturate: in packuswb -1 becomes
  // 00 and 256 becomes FF. Unpack rows place the element from a below its partner from b.
  uint64_t a, b, want;
};

// Hand-worked values; lanes are read from the low end.
const MmxCase kMmxCases[] = {
    // Words a: FFFF 0001 7FFF 8000, b: 0001 FFFF 0001 0001 (low to high); carries stay in a lane.
    {"paddw", mmx_paddw, 0x80007FFF0001FFFFull, 0x00010001FFFF0001ull, 0x8001800000000000ull},
    {"psubw", mmx_psubw, 0x80007FFF0001FFFFull, 0x00010001FFFF0001ull, 0x7FFF7FFE0002FFFEull},
    {"paddd", mmx_paddd, 0x80007FFF0001FFFFull, 0x00010001FFFF0001ull, 0x8001800000010000ull},
    {"paddd wraps", mmx_paddd, 0xFFFFFFFF80000000ull, 0x0000000180000000ull, 0x0000000000000000ull},
    {"psubd", mmx_psubd, 0x80007FFF0001FFFFull, 0x00010001FFFF0001ull, 0x7FFF7FFE0002FFFEull},
    {"psubd borrows stay", mmx_psubd, 0x0000000100000000ull, 0x0000000000000001ull,
     0x00000001FFFFFFFFull},
    // FFFF*FFFF -> 0001, 0123*0100 -> 2300, 7FFF*7FFF -> 0001, 8000*8000 -> 0000.
    {"pmullw", mmx_pmullw, 0x80007FFF0123FFFFull, 0x80007FFF0100FFFFull, 0x0000000123000001ull},
    // (-32768)(-32768) * 2 wraps to 0x80000000; 2*1000 + (-3)*7 = 1979.
    {"pmaddwd", mmx_pmaddwd, 0xFFFD000280008000ull, 0x000703E880008000ull, 0x000007BB80000000ull},
    // 3*(-2) + (-1)*2 = -8.
    {"pmaddwd negative", mmx_pmaddwd, 0x00000000FFFF0003ull, 0x000000000002FFFEull,
     0x00000000FFFFFFF8ull},
    {"pand", mmx_pand, 0xF0F0FF0012345678ull, 0x0FF0F0F0FFFF0000ull, 0x00F0F00012340000ull},
    {"por", mmx_por, 0xF0F0FF0012345678ull, 0x0FF0F0F0FFFF0000ull, 0xFFF0FFF0FFFF5678ull},
    {"pxor", mmx_pxor, 0xF0F0FF0012345678ull, 0x0FF0F0F0FFFF0000ull, 0xFF000FF0EDCB5678ull},
    {"pcmpeqb", mmx_pcmpeqb, 0x0011223344556677ull, 0x0011FF3344006677ull, 0xFFFF00FFFF00FFFFull},
    // Shifts of 8001 4002 2004 1008 (words high to low).
    {"psllw 1", mmx_psllw, 0x8001400220041008ull, 1, 0x0002800440082010ull},
    {"psllw 15", mmx_psllw, 0x8001400220041009ull, 15, 0x8000000000008000ull},
    {"psllw 16", mmx_psllw, 0x8001400220041008ull, 16, 0},
    {"psllw huge", mmx_psllw, 0x8001400220041008ull, 0x100000001ull, 0},
    {"pslld 4", mmx_pslld, 0x8001400220041008ull, 4, 0x0014002000410080ull},
    {"pslld 31", mmx_pslld, 0x0000000300000001ull, 31, 0x8000000080000000ull},
    {"pslld 32", mmx_pslld, 0x8001400220041008ull, 32, 0},
    {"psllq 4", mmx_psllq, 0x8001400220041008ull, 4, 0x0014002200410080ull},
    {"psllq 63", mmx_psllq, 0x0000000000000001ull, 63, 0x8000000000000000ull},
    {"psllq 64", mmx_psllq, 0xFFFFFFFFFFFFFFFFull, 64, 0},
    {"psllq huge", mmx_psllq, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull, 0},
    {"psrlw 1", mmx_psrlw, 0x8001400220041008ull, 1, 0x4000200110020804ull},
    {"psrlw 15", mmx_psrlw, 0x8001400220041008ull, 15, 0x0001000000000000ull},
    {"psrlw 16", mmx_psrlw, 0x8001400220041008ull, 16, 0},
    {"psrld 4", mmx_psrld, 0x8001400220041008ull, 4, 0x0800140002004100ull},
    {"psrld 31", mmx_psrld, 0x80000000FFFFFFFFull, 31, 0x0000000100000001ull},
    {"psrld 32", mmx_psrld, 0x8001400220041008ull, 32, 0},
    {"psrlq 4", mmx_psrlq, 0x8001400220041008ull, 4, 0x0800140022004100ull},
    {"psrlq 64", mmx_psrlq, 0xFFFFFFFFFFFFFFFFull, 64, 0},
    // Dwords: 7FFFFFF0 (positive, low), 80014002 (negative, high).
    {"psrad 0", mmx_psrad, 0x800140027FFFFFF0ull, 0, 0x800140027FFFFFF0ull},
    {"psrad 4", mmx_psrad, 0x800140027FFFFFF0ull, 4, 0xF800140007FFFFFFull},
    {"psrad 31", mmx_psrad, 0x800140027FFFFFF0ull, 31, 0xFFFFFFFF00000000ull},
    {"psrad 40", mmx_psrad, 0x800140027FFFFFF0ull, 40, 0xFFFFFFFF00000000ull},
    {"psrad 40 both negative", mmx_psrad, 0x8000000080000001ull, 40, 0xFFFFFFFFFFFFFFFFull},
    {"psrad huge", mmx_psrad, 0x800140027FFFFFF0ull, 0x100000001ull, 0xFFFFFFFF00000000ull},
    // a: 32768, -32769; b: 32767, -32768 -> 7FFF 8000 7FFF 8000.
    {"packssdw edges", mmx_packssdw, 0xFFFF7FFF00008000ull, 0xFFFF800000007FFFull,
     0x80007FFF80007FFFull},
    // a: 0x12345678, -1; b: INT32_MIN, 5.
    {"packssdw", mmx_packssdw, 0xFFFFFFFF12345678ull, 0x0000000580000000ull, 0x00058000FFFF7FFFull},
    // a words: -1, 256, 255, -32768; b words: 0, 32767, 128, 1.
    {"packuswb", mmx_packuswb, 0x800000FF0100FFFFull, 0x000100807FFF0000ull, 0x0180FF0000FFFF00ull},
    {"punpcklbw", mmx_punpcklbw, 0xA7A6A5A4A3A2A1A0ull, 0xB7B6B5B4B3B2B1B0ull,
     0xB3A3B2A2B1A1B0A0ull},
    {"punpckhbw", mmx_punpckhbw, 0xA7A6A5A4A3A2A1A0ull, 0xB7B6B5B4B3B2B1B0ull,
     0xB7A7B6A6B5A5B4A4ull},
    {"punpcklwd", mmx_punpcklwd, 0xA7A6A5A4A3A2A1A0ull, 0xB7B6B5B4B3B2B1B0ull,
     0xB3B2A3A2B1B0A1A0ull},
    {"punpckhwd", mmx_punpckhwd, 0xA7A6A5A4A3A2A1A0ull, 0xB7B6B5B4B3B2B1B0ull,
     0xB7B6A7A6B5B4A5A4ull},
    {"punpckldq", mmx_punpckldq, 0xA7A6A5A4A3A2A1A0ull, 0xB7B6B5B4B3B2B1B0ull,
     0xB3B2B1B0A3A2A1A0ull},
    {"punpckhdq", mmx_punpckhdq, 0xA7A6A5A4A3A2A1A0ull, 0xB7B6B5B4B3B2B1B0ull,
     0xB7B6B5B4A7A6A5A4ull},
};

TEST(Mmx, LaneOperations) {
  for (const MmxCase& c : kMmxCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fn(c.a, c.b), c.want)
        << std::hex << "got 0x" << c.fn(c.a, c.b) << " want 0x" << c.want;
  }
}

TEST(Mmx, PshufwImmediates) {
  const uint64_t a = 0x3333222211110000ull;  // lane i holds iiii
  struct Case {
    // Bits 2i and 2i + 1 of the immediate name the source word for result lane i. 0x93 holds the
    // selectors 3, 0, 1, 2 from the low end, which rotates the words up by one lane and brings
    // 3333 to the bottom.
    uint8_t imm;
    uint64_t want;
  } cases[] = {{0xE4, 0x3333222211110000ull}, {0x1B, 0x0000111122223333ull},
               {0x00, 0x0000000000000000ull}, {0xFF, 0x3333333333333333ull},
               {0x4E, 0x1111000033332222ull}, {0x93, 0x2222111100003333ull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.imm));
    EXPECT_EQ(mmx_pshufw(a, c.imm), c.want);
  }
}

}  // namespace
