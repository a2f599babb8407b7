#include "runtime/core/guest_x87_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "runtime/core/guest.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kTwo63 = 9223372036854775808.0;

constexpr uint32_t kCw24 = 0x007F;
constexpr uint32_t kCw53 = 0x027F;
constexpr uint32_t kCw64 = 0x037F;

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Same value including the sign of zero; any NaN matches any NaN.
::testing::AssertionResult Same(double actual, double expected) {
  if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
  if (Bits(actual) == Bits(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << actual << " (0x" << std::hex << Bits(actual)
                                       << "), want " << expected << " (0x" << Bits(expected) << ")";
}

// Within rel of expected (relative), for values that come from the host's maths library.
::testing::AssertionResult Near(double actual, double expected, double rel = 1e-15) {
  if (std::fabs(actual - expected) <= rel * std::fabs(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << actual << ", want " << expected;
}

// True when d needs more than the 24 significant bits of a float.
bool WiderThanSingle(double d) { return (Bits(d) & ((uint64_t{1} << 29) - 1)) != 0; }

// A context with the given control word and ST0 = st0 over ST1 = st1, TOP at 3.
GuestContext Ctx(uint32_t cw, double st0, double st1 = 0.0) {
  GuestContext c;
  c.g_fpu_cw = cw;
  c.g_fpu_top = 5;
  c.fpush(st1);
  c.fpush(st0);
  c.g_fpu_sw = 0;
  return c;
}

// --- FSIN, FCOS -------------------------------------------------------------------------------

struct TrigCase {
  double x;
  double want;  // expected result; NaN for a NaN
  double rel;   // 0: bit exact
};

TEST(X87OpTrig, SineWorkedValues) {
  const TrigCase cases[] = {
      {0.5, 0.479425538604203, 1e-15},
      {-0.5, -0.479425538604203, 1e-15},
      {0.0, 0.0, 0},
      {-0.0, -0.0, 0},
      // The x87 reduces by its own pi: FSIN(pi) is 1.2246063538223773e-16, not the
      // 1.2246467991473532e-16 of the exact sine of the double pi.
      {kPi, 1.2246063538223773e-16, 1e-12},
      {kInf, kNaN, 0},
      {kNaN, kNaN, 0},
  };
  for (uint32_t cw : {kCw24, kCw53, kCw64}) {
    for (const TrigCase& t : cases) {
      SCOPED_TRACE(testing::Message() << "cw " << std::hex << cw << " x " << t.x);
      GuestContext c = Ctx(cw, t.x, 7.0);
      c.g_fpu_sw = kFpuC2 | kFpuC0;
      x87_op_fsin(c);
      EXPECT_TRUE(t.rel == 0 ? Same(c.st(0), t.want) : Near(c.st(0), t.want, t.rel));
      EXPECT_EQ(c.g_fpu_top, 3u);
      EXPECT_EQ(c.st(1), 7.0);
      EXPECT_EQ(c.g_fpu_sw, kFpuC0) << "C2 cleared, the other bits kept";
    }
  }
}

TEST(X87OpTrig, CosineWorkedValues) {
  const TrigCase cases[] = {
      {0.5, 0.8775825618903728, 1e-15},
      {0.0, 1.0, 0},
      // cos of the double pi/2 with the x87's pi: 6.123031769111886e-17 (exactly 6.1232e-17
      // with the double's own pi).
      {kPi / 2, 6.123031769111886e-17, 1e-12},
      {-kInf, kNaN, 0},
  };
  for (uint32_t cw : {kCw24, kCw64}) {
    for (const TrigCase& t : cases) {
      SCOPED_TRACE(testing::Message() << "cw " << std::hex << cw << " x " << t.x);
      GuestContext c = Ctx(cw, t.x);
      x87_op_fcos(c);
      EXPECT_TRUE(t.rel == 0 ? Same(c.st(0), t.want) : Near(c.st(0), t.want, t.rel));
      EXPECT_EQ(c.g_fpu_top, 3u);
    }
  }
}

TEST(X87OpTrig, ResultsAreNotRoundedBySinglePrecisionControl) {
  GuestContext c = Ctx(kCw24, 0.5);
  x87_op_fsin(c);
  EXPECT_TRUE(WiderThanSingle(c.st(0)));
  GuestContext d = Ctx(kCw24, 0.5);
  x87_op_fcos(d);
  EXPECT_TRUE(WiderThanSingle(d.st(0)));
}

// Every instruction with a range check: a finite operand of magnitude 2^63 or more sets C2 and
// leaves the stack as it was (nothing pushed); just below 2^63 the instruction runs.
TEST(X87OpTrig, RangeCheckLeavesOperandAndStack) {
  using Op = void (*)(GuestContext&);
  const struct {
    const char* name;
    Op op;
    uint32_t top_after;  // TOP after an in-range operand
  } ops[] = {{"fsin", x87_op_fsin, 3},
             {"fcos", x87_op_fcos, 3},
             {"fsincos", x87_op_fsincos, 2},
             {"fptan", x87_op_fptan, 2}};
  const double below = std::nextafter(kTwo63, 0.0);
  for (const auto& o : ops) {
    for (double x : {kTwo63, -kTwo63, 1e300, -std::numeric_limits<double>::max()}) {
      SCOPED_TRACE(testing::Message() << o.name << " " << x);
      GuestContext c = Ctx(kCw64, x, 5.0);
      c.g_fpu_sw = kFpuC3;
      o.op(c);
      EXPECT_EQ(c.g_fpu_sw, kFpuC3 | kFpuC2);
      EXPECT_EQ(c.g_fpu_top, 3u);
      EXPECT_TRUE(Same(c.st(0), x));
      EXPECT_EQ(c.st(1), 5.0);
    }
    SCOPED_TRACE(o.name);
    GuestContext c = Ctx(kCw64, below, 5.0);
    c.g_fpu_sw = kFpuC2;
    o.op(c);
    EXPECT_EQ(c.g_fpu_sw, 0u);
    EXPECT_EQ(c.g_fpu_top, o.top_after);
  }
}

// --- FSINCOS, FPTAN ----------------------------------------------------------------------------

TEST(X87OpTrig, SinCosPushesCosineOverSine) {
  for (double x : {0.5, 2.0, -3.0}) {
    SCOPED_TRACE(x);
    GuestContext c = Ctx(kCw24, x, 9.0);
    x87_op_fsincos(c);
    EXPECT_EQ(c.g_fpu_top, 2u);
    GuestContext s = Ctx(kCw24, x);
    x87_op_fsin(s);
    GuestContext k = Ctx(kCw24, x);
    x87_op_fcos(k);
    // The pair agrees with the single instructions, above pi/4 (with the correction) too.
    EXPECT_TRUE(Same(c.st(0), k.st(0)));
    EXPECT_TRUE(Same(c.st(1), s.st(0)));
    EXPECT_EQ(c.st(2), 9.0);
  }
  GuestContext c = Ctx(kCw64, 0.5);
  x87_op_fsincos(c);
  EXPECT_TRUE(Near(c.st(0), 0.8775825618903728));
  EXPECT_TRUE(Near(c.st(1), 0.479425538604203));
}

TEST(X87OpTrig, TangentPushesOne) {
  GuestContext c = Ctx(kCw24, 1.0, 9.0);
  x87_op_fptan(c);
  EXPECT_EQ(c.g_fpu_top, 2u);
  EXPECT_EQ(c.st(0), 1.0);
  EXPECT_TRUE(Near(c.st(1), 1.5574077246549023));
  EXPECT_TRUE(WiderThanSingle(c.st(1)));
  EXPECT_EQ(c.st(2), 9.0);

  // Above pi/4 the x87's pi shows: tan of the double pi is -1.2246063538223773e-16.
  GuestContext p = Ctx(kCw64, kPi);
  x87_op_fptan(p);
  EXPECT_TRUE(Near(p.st(1), -1.2246063538223773e-16, 1e-12));
}

// --- FPATAN ------------------------------------------------------------------------------------

TEST(X87OpPatan, AngleOfThePointAndOnePop) {
  const struct {
    double y, x, want;
  } cases[] = {
      {1.0, 1.0, 0.7853981633974483},   {1.0, -1.0, 2.356194490192345},
      {-1.0, -1.0, -2.356194490192345}, {0.0, -0.0, kPi},
      {-0.0, 0.0, -0.0},                {-0.0, -0.0, -kPi},
      {kInf, kInf, 0.7853981633974483}, {1.0, 0.0, kPi / 2},
      {kNaN, 1.0, kNaN},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "y " << t.y << " x " << t.x);
    GuestContext c = Ctx(kCw64, t.x, t.y);
    c.g_fpu_sw = kFpuC1 | kFpuC2;
    x87_op_fpatan(c);
    EXPECT_EQ(c.g_fpu_top, 4u);
    if (std::isnan(t.want)) {
      EXPECT_TRUE(std::isnan(c.st(0)));
    } else {
      EXPECT_TRUE(Near(c.st(0), t.want));
      EXPECT_EQ(std::signbit(c.st(0)), std::signbit(t.want));
    }
    EXPECT_EQ(c.g_fpu_sw, kFpuC1 | kFpuC2) << "the status word is not touched";
  }
}

TEST(X87OpPatan, NotRoundedBySinglePrecisionControl) {
  GuestContext c = Ctx(kCw24, 3.0, 1.0);
  x87_op_fpatan(c);
  EXPECT_TRUE(Near(c.st(0), 0.3217505543966422));
  EXPECT_TRUE(WiderThanSingle(c.st(0)));
}

// --- FSQRT -------------------------------------------------------------------------------------

TEST(X87OpSqrt, PrecisionControlRoundsTheRoot) {
  const struct {
    uint32_t cw;
    double x, want;
  } cases[] = {
      {kCw64, 2.0, 1.4142135623730951},
      {kCw53, 2.0, 1.4142135623730951},
      {kCw24, 2.0, 1.41421353816986083984375},  // the float nearest sqrt 2
      {kCw24, 0.01, static_cast<double>(0.1f)},
      // Beyond the float range 24-bit precision keeps the exponent: no infinity.
      {kCw24, 1e300, x87_round_to_single(1e150)},
      {kCw64, 1e300, 1e150},
      {kCw24, 4.0, 2.0},
      {kCw24, -0.0, -0.0},
      {kCw64, kInf, kInf},
      {kCw64, -1.0, kNaN},
      {kCw24, -kInf, kNaN},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "cw " << std::hex << t.cw << " x " << t.x);
    GuestContext c = Ctx(t.cw, t.x, 6.0);
    x87_op_fsqrt(c);
    EXPECT_TRUE(Same(c.st(0), t.want));
    EXPECT_EQ(c.g_fpu_top, 3u);
    EXPECT_EQ(c.st(1), 6.0);
  }
  EXPECT_FALSE(std::isinf(x87_round_to_single(1e150)));
}

// --- F2XM1 -------------------------------------------------------------------------------------

TEST(X87OpF2xm1, WorkedValues) {
  const TrigCase cases[] = {
      {1.0, 1.0, 0},
      {-1.0, -0.5, 0},
      {0.0, 0.0, 0},
      {-0.0, -0.0, 0},
      // Within an ulp: 2^x - 1 formed in doubles would be two ulps off at 0.5.
      {0.5, 0.41421356237309504880, 1.5e-16},
      {-0.5, -0.29289321881345247560, 1.5e-16},
      {0.25, 0.18920711500272106672, 1.5e-16},
      // Near zero the small result keeps its digits (2^x - 1 in doubles would give 0 here).
      {1e-20, 1e-20 * 0.69314718055994530942, 1.5e-16},
  };
  for (uint32_t cw : {kCw24, kCw64}) {
    for (const TrigCase& t : cases) {
      SCOPED_TRACE(testing::Message() << "cw " << std::hex << cw << " x " << t.x);
      GuestContext c = Ctx(cw, t.x, 6.0);
      x87_op_f2xm1(c);
      EXPECT_TRUE(t.rel == 0 ? Same(c.st(0), t.want) : Near(c.st(0), t.want, t.rel));
      EXPECT_EQ(c.g_fpu_top, 3u);
      EXPECT_EQ(c.st(1), 6.0);
    }
  }
  GuestContext c = Ctx(kCw24, 0.25);
  x87_op_f2xm1(c);
  EXPECT_TRUE(WiderThanSingle(c.st(0)));
}

// --- FYL2X -------------------------------------------------------------------------------------

TEST(X87OpFyl2x, ProductWithLogarithmAndOnePop) {
  const struct {
    double x, y, want;
  } cases[] = {
      {8.0, 3.0, 9.0},   {0.5, 1.0, -1.0},     {1.0, 5.0, 0.0},      {0.0, 2.0, -kInf},
      {-0.0, -2.0, kInf}, {0.0, 0.0, kNaN},    {-1.0, 1.0, kNaN},    {kInf, 1.0, kInf},
      {1.0, kInf, kNaN},  {0.5, -kInf, kInf},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "x " << t.x << " y " << t.y);
    GuestContext c = Ctx(kCw64, t.x, t.y);
    x87_op_fyl2x(c);
    EXPECT_EQ(c.g_fpu_top, 4u);
    EXPECT_TRUE(Same(c.st(0), t.want));
  }
  GuestContext c = Ctx(kCw24, 10.0, 1.0);
  x87_op_fyl2x(c);
  EXPECT_TRUE(Near(c.st(0), 3.321928094887362));
  EXPECT_TRUE(WiderThanSingle(c.st(0)));
}

// --- FLDLG2 ------------------------------------------------------------------------------------

TEST(X87OpFldlg2, PushesLog10Of2AndGivesBase10LogarithmsWithFyl2x) {
  GuestContext c = Ctx(kCw64, 7.0);
  x87_op_fldlg2(c);
  EXPECT_EQ(c.g_fpu_top, 2u);
  EXPECT_EQ(c.st(0), 0.30102999566398120);
  EXPECT_EQ(c.st(1), 7.0);
  c.fpush(1000.0);
  x87_op_fyl2x(c);  // log10(2) x log2(1000)
  EXPECT_TRUE(Near(c.st(0), 3.0));
  EXPECT_EQ(c.st(1), 7.0);
}

// --- FSCALE ------------------------------------------------------------------------------------

TEST(X87OpFscale, ScalesByTruncatedCountAndKeepsStack) {
  const struct {
    double a, b, want;
  } cases[] = {
      {3.0, 2.9, 12.0}, {3.0, -1.5, 1.5},   {1.0, 5000.0, kInf}, {1.0, -2.7, 0.25},
      {0.0, kInf, kNaN}, {-2.0, kInf, -kInf}, {kNaN, 1.0, kNaN},  {-0.0, 3.0, -0.0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "a " << t.a << " b " << t.b);
    GuestContext c = Ctx(kCw64, t.a, t.b);
    x87_op_fscale(c);
    EXPECT_EQ(c.g_fpu_top, 3u);
    EXPECT_TRUE(Same(c.st(0), t.want));
    EXPECT_TRUE(Same(c.st(1), t.b));
  }
  // 1/3 doubled keeps its 53 bits under 24-bit precision control.
  GuestContext c = Ctx(kCw24, 1.0 / 3.0, 1.0);
  x87_op_fscale(c);
  EXPECT_TRUE(Same(c.st(0), 2.0 / 3.0));
}

// The helpers work on the stack through TOP, so they run the same at every TOP (wrapping at 8).
TEST(X87OpStack, WrapsAroundTheRegisterFile) {
  GuestContext c;
  c.g_fpu_top = 0;
  c.fpush(1.0);  // ST1, register 7
  c.fpush(1.0);  // ST0, register 6
  x87_op_fpatan(c);
  EXPECT_EQ(c.g_fpu_top, 7u);
  EXPECT_TRUE(Near(c.g_st[7], 0.7853981633974483));
  x87_op_fsincos(c);
  EXPECT_EQ(c.g_fpu_top, 6u);
  EXPECT_TRUE(Near(c.g_st[6], std::cos(0.7853981633974483)));
}

}  // namespace
