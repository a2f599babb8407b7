/*
 * Checks the guest runtime's float-to-integer, power, array-construction and 64-bit shift routines
 * by calling them on an emulated register state. Each test loads the x87 stack, registers or
 * arguments, calls through call_std, then compares the results left in the guest context or
 * memory. The value call_std returns is checked against the argument bytes the routine removes: 16
 * for array construction, 0 for the others.
 */
#include <cmath>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_math_test {

class CrtMathTest : public GuestTest {};

struct FtolCase {
  double value;
  uint64_t result;
};

TEST_F(CrtMathTest, FtolTruncatesTowardZeroIntoEdxEaxAndPops) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Negative results fill both halves: -2147483649.0 is one below the 32-bit minimum, so EDX is
  // 0xFFFFFFFF and EAX 0x7FFFFFFF.
  const FtolCase cases[] = {
      {0.0, 0},
      {2.9, 2},
      {-2.9, 0xFFFFFFFFFFFFFFFEull},
      {-0.5, 0},
      {127.9, 127},
      {4294967296.5, 0x100000000ull},  // beyond 32 bits: EDX carries the upper half
      {-2147483649.0, 0xFFFFFFFF7FFFFFFFull},
      {nan, 0x8000000000000000ull},
      {INFINITY, 0x8000000000000000ull},
      {1e30, 0x8000000000000000ull},
  };
  for (const FtolCase& k : cases) {
    uint32_t top = c.g_fpu_top;
    c.fpush(k.value);
    EXPECT_EQ(call_std(Crt_ftol), 0) << k.value;
    EXPECT_EQ(c.edx_eax(), k.result) << k.value;
    EXPECT_EQ(c.g_fpu_top, top) << k.value;
  }
}

// Rounding to nearest would turn 2.75 into 3. The routine sets the chop bits only in the value it
// passes on, so the guest's control word must come back unchanged.
TEST_F(CrtMathTest, FtolTruncatesWhateverTheRoundingControl) {
  c.g_fpu_cw = 0x037F;  // round to nearest
  c.fpush(2.75);
  call_std(Crt_ftol);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_fpu_cw, 0x037Fu);
}

TEST_F(CrtMathTest, PowTakesBaseInSt1AndExponentInSt0) {
  const double cases[][3] = {
      {2.0, 10.0, 1024.0}, {0.5, 2.0, 0.25}, {9.0, 0.5, 3.0}, {0.25, 0.5, 0.5}, {7.0, 0.0, 1.0}};
  for (const auto& k : cases) {
    uint32_t top = c.g_fpu_top;
    // The base goes first, so pushing the exponent moves it to ST(1).
    c.fpush(k[0]);
    c.fpush(k[1]);
    EXPECT_EQ(call_std(Crt_pow), 0);
    // Two pushes and one pop leave the top one lower, modulo 8: from 0 it becomes 7.
    EXPECT_EQ(c.g_fpu_top, (top - 1) & 7) << "one register left";
    EXPECT_EQ(c.fpop(), k[2]) << k[0] << " ^ " << k[1];
  }
}

TEST_F(CrtMathTest, ArrayConstructRunsTheConstructorOnEveryElementInOrder) {
  constexpr uint32_t kArray = 0x500000;
  constexpr uint32_t kCtor = 0x120000;
  auto& ctor = fake(kCtor, "ctor").does([](GuestContext& g, const FakeCall& k) {
    st32(k.ecx, 0xC0DE);
    g.g_eax = k.ecx;
  });
  EXPECT_EQ(call_std(Crt_ArrayConstruct, kArray, 12u, 3u, kCtor), 16);
  ASSERT_EQ(ctor.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ctor.call(i).ecx, kArray + 12 * i);
    EXPECT_EQ(ctor.call(i).ret, guest_addr::Crt_ArrayConstruct + 1);
    EXPECT_EQ(ld32(kArray + 12 * i), 0xC0DEu);
  }
  // Offset 36 is 3 * 12, the first word past the array; a fourth constructor call would mark it.
  EXPECT_EQ(ld32(kArray + 36), 0u);
}

TEST_F(CrtMathTest, ArrayConstructOfNoElementsCallsNothing) {
  auto& ctor = fake(0x120000, "ctor");
  EXPECT_EQ(call_std(Crt_ArrayConstruct, 0x500000u, 8u, 0u, 0x120000u), 16);
  EXPECT_EQ(ctor.count(), 0u);
}

TEST_F(CrtMathTest, UnsignedShiftRightOf64Bits) {
  struct Case { uint64_t v; uint32_t n; uint64_t want; };
  const Case cases[] = {
      {0x0000000100000000ull, 10, 0x0000000000400000ull},   // a carry across the halves
      {0xFFFFFFFFFFFFFFFFull, 0, 0xFFFFFFFFFFFFFFFFull},
      {0x8000000000000000ull, 63, 1},                       // no sign spread
      {0x8000000000000000ull, 32, 0x80000000ull},
      {0x1234567890ABCDEFull, 64, 0},
  };
  for (const Case& k : cases) {
    c.set_edx_eax(k.v);
    c.g_ecx = 0xABCD0000u | k.n;  // only CL counts
    EXPECT_EQ(call_std(Crt_aullshr), 0);
    EXPECT_EQ(c.edx_eax(), k.want) << std::hex << k.v << " >> " << std::dec << k.n;
  }
}

}  // namespace crt_math_test
