/*
 * Checks the rotation dispatch, the axis lengths and the look-at bases by placing inputs in guest
 * memory, calling the guest routine and comparing its popped byte count and what it stored. The
 * fixture supplies the title constants that the routines load from guest memory, and the rotation
 * tests add the jump table and fakes for the called routines. The basis results are checked in
 * three ways: small cases with exact expected rows, a host-side model of the same rounding steps
 * run at several x87 precisions, and fixed bit patterns that test the model and the routine alike.
 * Untouched matrix elements are recognised by sentinels written before the call.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/matrix_basis.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

namespace matrix_basis_test {

// The addresses leave 0x100 bytes between the 64-byte matrices, and the vectors below are 16 bytes
// apart, one four-float vector each. The point tests also use kDir as the target.
constexpr uint32_t kMat = 0x500000;
constexpr uint32_t kOut = 0x500100;
constexpr uint32_t kVecs = 0x500200;
constexpr uint32_t kDir = kVecs;
constexpr uint32_t kUp = kVecs + 16;
constexpr uint32_t kAlt = kVecs + 32;
constexpr uint32_t kPos = kVecs + 48;

class MatrixBasisTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Matrix_BasisFromDirection loads these four words at run time, so they must be set before a
    // basis test calls it. NormaliseMinLength is a strict lower limit on the length, and
    // Float_31D7D4 a strict limit on |up . d|; basis tests that need another limit overwrite the
    // latter before their call.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::Float_31D7D4, 0.99f);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // The title's table: mode k -> case entry.
  void put_rotation_table() {
    // The routine loads the word at table + 4 * mode, so the order here is the mode number: mode 3
    // loads the word at +12, kEulerXZY.
    put_words(guest_data::RotationToEuler_JumpTable,
              {RotationToEulerCase::kQuat, RotationToEulerCase::kAxisAngle,
               RotationToEulerCase::kEulerXYZ, RotationToEulerCase::kEulerXZY,
               RotationToEulerCase::kEulerYXZ, RotationToEulerCase::kEulerYZX,
               RotationToEulerCase::kEulerZXY, RotationToEulerCase::kEulerZYX});
  }
  // A destination whose every element is a sentinel, so untouched elements show.
  void fill_sentinel(uint32_t m) {
    // Element i becomes 100 + i, which a float holds exactly, so untouched elements can be
    // compared for equality: element 3 stays 103 and element 12 stays 112.
    for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, 100.0f + static_cast<float>(i));
  }
};

// ---------------------------------------------------------------------------------------------
// Rotation record from a matrix
// ---------------------------------------------------------------------------------------------

TEST_F(MatrixBasisTest, RotationToEulerDispatchesEachModeThroughTheTable) {
  put_rotation_table();
  struct Routine {
    uint32_t addr;
    const char* name;
  };
  // Listed in mode order, so for modes 0 to 7 the index is the mode itself. The names are labels
  // matched against the call log.
  const Routine routines[] = {
      {guest_addr::MatrixToQuat, "MatrixToQuat"},
      {guest_addr::AxisAngle_FromMatrix, "AxisAngle_FromMatrix"},
      {guest_addr::Matrix_ToEulerXYZ, "ZYX"},
      {guest_addr::Matrix_ToEulerXZY, "YZX"},
      {guest_addr::Matrix_ToEulerYXZ, "ZXY"},
      {guest_addr::Matrix_ToEulerYZX, "XZY"},
      {guest_addr::Matrix_ToEulerZXY, "YXZ"},
      {guest_addr::Matrix_ToEulerZYX, "XYZ"},
  };
  // Each routine takes one stack word besides its this pointer, hence 4 bytes popped;
  // RotationToEuler then removes its own two words, the 8 checked below.
  for (uint32_t i = 0; i < 8; ++i)
    fake(routines[i].addr, routines[i].name).pops(4).returns(0xE0 + i);
  struct Case {
    uint32_t mode_word;
    uint32_t routine;
  };
  // Just the low byte of the mode word counts. 8 and 255 are beyond the table and take the XYZ
  // routine, index 2; 0x1FF masks to 255 and goes there too, while 0x103 masks to 3 and takes
  // index 3.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},   {4, 4},     {5, 5},
                        {6, 6}, {7, 7}, {8, 2}, {255, 2}, {0x1FF, 2}, {0x103, 3}};
  for (const Case& k : cases) {
    // Emptied for each case, so that the size of 1 asserted below counts this call alone.
    clear_calls();
    EXPECT_EQ(call_this(RotationToEuler, kMat, kOut, k.mode_word), 8) << k.mode_word;
    ASSERT_EQ(call_log().size(), 1u) << k.mode_word;
    const Routine& r = routines[k.routine];
    EXPECT_EQ(call_log()[0], r.name) << k.mode_word;
  }
}

// The argument order differs by family: the quaternion routine takes the output as this and the
// matrix on the stack, the Euler routines the reverse. Swapping them would overwrite the source
// matrix, so one mode of each kind is checked, 0 for the quaternion and 6 for ZXY.
TEST_F(MatrixBasisTest, RotationToEulerPassesMatrixAndOutputTheRightWayRound) {
  put_rotation_table();
  auto& quat = fake(guest_addr::MatrixToQuat, "MatrixToQuat").pops(4);
  auto& euler = fake(guest_addr::Matrix_ToEulerZXY, "YXZ").pops(4);
  call_this(RotationToEuler, kMat, kOut, 0u);
  call_this(RotationToEuler, kMat, kOut, 6u);
  ASSERT_EQ(quat.count(), 1u);
  EXPECT_EQ(quat.call(0).ecx, kOut);
  EXPECT_EQ(quat.call(0).args[0], kMat);
  ASSERT_EQ(euler.count(), 1u);
  EXPECT_EQ(euler.call(0).ecx, kMat);
  EXPECT_EQ(euler.call(0).args[0], kOut);
}

TEST_F(MatrixBasisTest, RotationToEulerUnknownTableEntryGoesToThatAddress) {
  // This replaces the word of mode 0 with an address that matches none of the switch's case
  // entries, which leads to the default branch and its indirect jump.
  put_words(guest_data::RotationToEuler_JumpTable, {0x130000});
  // A jumped-to routine takes over the frame of RotationToEuler, so it must pop both argument
  // words itself: 8 bytes, not the 4 of the normal callees.
  auto& other = fake(0x130000, "other").pops(8);
  EXPECT_EQ(call_this(RotationToEuler, kMat, kOut, 0u), 8);
  EXPECT_EQ(other.count(), 1u);
  EXPECT_EQ(other.call(0).ret, kTestReturn) << "a jump: it returns to our caller";
  // Nothing at that address: the two argument words are still removed.
  map(0x130000, nullptr);
  EXPECT_EQ(call_this(RotationToEuler, kMat, kOut, 0u), 8);
}

// ---------------------------------------------------------------------------------------------
// Axis lengths
// ---------------------------------------------------------------------------------------------

TEST_F(MatrixBasisTest, AxisLengthsOfEachRowWithNaNAndZeroGivingPlusZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Row 0 gives sqrt(9 + 16 + 0) = 5, which holds only if the 99 in the fourth column is left out.
  // The NaN in row 2 makes the squared length NaN, the test s >= 0 fails and the initial +0 is
  // stored.
  put_floats(kMat, {3, 4, 0, 99,    //
                    0, 0, 0, 99,    //
                    1, nan, 1, 99,  //
                    7, 7, 7, 7});
  // Starting from -1 makes a stored zero distinguishable from an output that was never written.
  put_floats(kOut, {-1, -1, -1});
  EXPECT_EQ(call_this(Matrix_GetAxisLengths, kMat, kOut, kOut + 4, kOut + 8), 12);
  std::vector<float> got = floats_at(kOut, 3);
  EXPECT_EQ(got[0], 5.0f);
  EXPECT_EQ(got[1], 0.0f);
  // Negative zero compares equal to zero, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(got[1]));
  EXPECT_EQ(got[2], 0.0f);
  EXPECT_FALSE(std::signbit(got[2]));
}

TEST_F(MatrixBasisTest, AxisLengthIsStoredBeforeTheNextRowIsRead) {
  // The first output aliases row 1's x: row 1 is measured with the new value.
  put_floats(kMat, {0, 6, 8, 0, 1, 0, 0, 0, 0, 0, 2, 0});
  call_this(Matrix_GetAxisLengths, kMat, kMat + 16, kOut + 4, kOut + 8);
  // Row 0 is (0, 6, 8), length 10, and that 10 replaces the 1 at the start of row 1. Row 1 is then
  // (10, 0, 0) and measures 10; reading all rows first would give 1.
  EXPECT_EQ(ldf32(kOut + 4), 10.0f);
  EXPECT_EQ(ldf32(kOut + 8), 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Look-at bases
// ---------------------------------------------------------------------------------------------

struct BasisCase {
  const char* name;
  float dir[4];
  float up[4];
  float alt[4];
  // Written to Float_31D7D4 for the case; |up . d| must be strictly above it for the fallback up
  // to be taken.
  float parallel;
  float rows[9];  // elements 0-2, 4-6, 8-10
};

TEST_F(MatrixBasisTest, BasisFromDirectionCases) {
  // For "along x", d is (1, 0, 0), so up x d = (0, 0, -1) and d x right = (0, 1, 0). With |dot|
  // 0.5 and threshold 0.5 the strict comparison keeps up, which is parallel to d: the cross
  // product is zero, its length is not above the epsilon, and rows 0 and 1 stay zero instead of
  // being divided by zero. A zero direction likewise passes through unscaled. When the fallback is
  // parallel to d as well, there is no further choice and the two rows are zero again.
  const BasisCase cases[] = {
      {"along z", {0, 0, 2, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, 0.99f, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"along x", {5, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, 0.99f, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {"parallel to up takes the fallback",
       {0, 3, 0, 0},
       {0, 1, 0, 0},
       {1, 0, 0, 0},
       0.99f,
       {0, 0, 1, 1, 0, 0, 0, 1, 0}},
      {"|dot| equal to the threshold keeps up",
       {0, 1, 0, 0},
       {0, 0.5f, 0, 0},
       {1, 0, 0, 0},
       0.5f,
       {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"|dot| above the threshold",
       {0, 1, 0, 0},
       {0, 0.5f, 0, 0},
       {1, 0, 0, 0},
       0.4999f,
       {0, 0, 1, 1, 0, 0, 0, 1, 0}},
      {"zero direction",
       {0, 0, 0, 0},
       {0, 1, 0, 0},
       {1, 0, 0, 0},
       0.99f,
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"parallel to both",
       {0, 2, 0, 0},
       {0, 1, 0, 0},
       {0, -1, 0, 0},
       0.99f,
       {0, 0, 0, 0, 0, 0, 0, 1, 0}},
  };
  for (const BasisCase& k : cases) {
    stf32(guest_data::Float_31D7D4, k.parallel);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(kDir + 4 * i, k.dir[i]);
      stf32(kUp + 4 * i, k.up[i]);
      stf32(kAlt + 4 * i, k.alt[i]);
    }
    // Refilled for each case, so that neither the rows nor the sentinels can carry over from the
    // one before.
    fill_sentinel(kOut);
    EXPECT_EQ(call_this(Matrix_BasisFromDirection, kOut, kDir, kUp, kAlt), 12) << k.name;
    std::vector<float> m = floats_at(kOut, 16);
    std::vector<float> rows = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    // Compared as floats, so a zero of either sign matches; the bit tests further down tell them
    // apart.
    EXPECT_EQ(rows, std::vector<float>(k.rows, k.rows + 9)) << k.name;
    // The routine stores nine elements; the fourth column and row 3 must keep their sentinels.
    for (uint32_t i : {3u, 7u, 11u, 12u, 13u, 14u, 15u}) {
      EXPECT_EQ(m[i], 100.0f + static_cast<float>(i)) << k.name << " element " << i;
    }
  }
}

// The basis worked out step by step: single-precision products, sums and the reciprocal; the
// dot product with up and the square roots on the x87, rounded to float under 24-bit precision
// control (the roots stored as floats).
struct BasisConstants {
  float one, eps, parallel, zero_bound;
};

std::vector<uint32_t> basis_reference(uint32_t cw, const float dir[4], const float up[4],
                                      const float alt[4], const BasisConstants& k) {
  auto x87 = [cw](double v) { return x87_rounded(cw, v); };
  // The negated comparisons also leave v alone when q or n is NaN, as the routine does.
  auto normalise = [&](float v[4], float q, float bound) {
    if (!(q >= bound)) return;
    float n = static_cast<float>(x87(std::sqrt(static_cast<double>(q))));
    if (!(k.eps < n)) return;
    float r = k.one / n;
    for (int i = 0; i < 4; ++i) v[i] = r * v[i];
  };
  float d[4] = {dir[0], dir[1], dir[2], dir[3]};
  normalise(d, d[0] * d[0] + (d[1] * d[1] + (d[2] * d[2] + d[3] * d[3])), 0.0f);
  // The product of two floats is exact in a double (at most 48 significant bits), so the precision
  // control causes the one rounding here.
  auto p = [&](float a, float b) { return x87(static_cast<double>(a) * static_cast<double>(b)); };
  // Summed from w towards x. The grouping must match the routine's, since another order can round
  // differently and change the choice of up at the threshold.
  double dot = x87(p(up[0], d[0]) + x87(p(up[1], d[1]) + x87(p(up[2], d[2]) + p(up[3], d[3]))));
  const float* u = static_cast<double>(k.parallel) < std::fabs(dot) ? alt : up;
  float right[4] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2], u[0] * d[1] - d[0] * u[1],
                    0.0f};
  // The two squared lengths group their terms differently, x last in both but w first in the
  // second one; making them alike could change the last bit of a result.
  normalise(
      right,
      (right[1] * right[1] + (right[2] * right[2] + right[3] * right[3])) + right[0] * right[0],
      k.zero_bound);
  float second[4] = {right[2] * d[1] - right[1] * d[2], right[0] * d[2] - right[2] * d[0],
                     right[1] * d[0] - right[0] * d[1], 0.0f};
  normalise(second,
            (second[3] * second[3] + (second[1] * second[1] + second[2] * second[2])) +
                second[0] * second[0],
            k.zero_bound);
  // The bits are kept rather than the floats, so that -0 and +0 count as different. The order is
  // that of the elements read by basis_bits: right, second, direction.
  std::vector<uint32_t> out;
  for (float v :
       {right[0], right[1], right[2], second[0], second[1], second[2], d[0], d[1], d[2]}) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    out.push_back(b);
  }
  return out;
}

// Matrix_BasisFromDirection at control word cw with the parallel threshold; the bits of elements
// 0-2, 4-6 and 8-10 of the result.
class BasisBitsTest : public MatrixBasisTest {
 protected:
  std::vector<uint32_t> basis_bits(uint32_t cw, const std::array<float, 4>& dir,
                                   const std::array<float, 4>& up, const std::array<float, 4>& alt,
                                   float parallel) {
    // Set before the call because the dot product and the square roots round by the control word
    // in force while the routine runs.
    c.g_fpu_cw = cw;
    stf32(guest_data::Float_31D7D4, parallel);
    put_floats(kDir, {dir[0], dir[1], dir[2], dir[3]});
    put_floats(kUp, {up[0], up[1], up[2], up[3]});
    put_floats(kAlt, {alt[0], alt[1], alt[2], alt[3]});
    fill_sentinel(kOut);
    EXPECT_EQ(call_this(Matrix_BasisFromDirection, kOut, kDir, kUp, kAlt), 12);
    std::vector<uint32_t> got;
    for (uint32_t i : {0u, 1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u}) got.push_back(ld32(kOut + 4 * i));
    return got;
  }
};

TEST_F(BasisBitsTest, BasisFromDirectionBitForBitAtEachPrecision) {
  // (0.6, 0.8) keeps its length 1 in single precision; with up (0.3, 0.7) the dot product 0.74 is
  // just above its own float rounding, which is taken as the parallel threshold here: only at
  // double precision is |dot| above it, and the fallback up taken.
  const float edge = 0.3f * 0.6f + 0.7f * 0.8f;
  // Guards the premise of the first case: if the double sum were not above edge, both precisions
  // would choose the same up vector and the case would show nothing.
  ASSERT_GT(static_cast<double>(0.3f) * 0.6f + static_cast<double>(0.7f) * 0.8f,
            static_cast<double>(edge));
  struct Case {
    std::array<float, 4> dir, up, alt;
    float parallel;
    bool precision_matters;
  };
  const Case cases[] = {
      {{0.6f, 0.8f, 0, 0}, {0.3f, 0.7f, 0, 0}, {0, 0, 1, 0}, edge, true},
      {{1, 2, 3, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, 0.99f, false},
      {{0.3f, -1.7f, 2.9f, 0.5f}, {0.2f, 0.9f, -0.1f, 0}, {1, 0, 0, 0}, 0.99f, false},
      {{-4.5f, 0.25f, 0.1f, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, 0.99f, false},
  };
  // Precision control of 24, 53 and 64 bits in turn.
  for (uint32_t cw : {0x007Fu, 0x027Fu, 0x037Fu}) {
    for (const Case& k : cases) {
      std::vector<uint32_t> got = basis_bits(cw, k.dir, k.up, k.alt, k.parallel);
      EXPECT_EQ(got, basis_reference(cw, k.dir.data(), k.up.data(), k.alt.data(),
                                     {1.0f, 1e-6f, k.parallel, 0.0f}))
          << std::hex << cw << " " << k.dir[0] << " " << k.dir[1] << " " << k.dir[2];
    }
  }
  // Checks the model itself: its 24-bit and 53-bit results must differ for the edge case and agree
  // for the others, so the matches above really do cover a case that depends on the control word.
  for (const Case& k : cases) {
    BasisConstants consts = {1.0f, 1e-6f, k.parallel, 0.0f};
    EXPECT_EQ(basis_reference(0x007F, k.dir.data(), k.up.data(), k.alt.data(), consts) !=
                  basis_reference(0x027F, k.dir.data(), k.up.data(), k.alt.data(), consts),
              k.precision_matters)
        << k.dir[0];
  }
}

// Anchors for the reference above, worked out apart from it (a separate script following the
// basis steps with each single-precision step rounded through a 32-bit float and the x87 dot
// product rounded to single only under 24-bit control): the precision-sensitive case, where 24-bit
// control keeps the up vector and 53-bit control takes the fallback, and a general direction.
TEST_F(BasisBitsTest, BasisAnchorValuesWorkedOutApart) {
  const float edge = 0.3f * 0.6f + 0.7f * 0.8f;
  struct Anchor {
    std::array<float, 4> dir, up, alt;
    float parallel;
    uint32_t cw;
    std::vector<uint32_t> expect;  // elements 0-2, 4-6, 8-10
  };
  // In the first anchor up is kept: up x d points along -z, so right is (0, 0, -1) and second is
  // (-0.8, 0.6, 0). In the second the fallback (0, 0, 1) gives right = (-0.8, 0.6, 0) and second =
  // (0, -0, 1). Its y is -0.8 * 0 - 0 * 0.6, which is negative zero, hence the lone sign bit in
  // the expected words.
  const Anchor anchors[] = {
      {{0.6f, 0.8f, 0, 0},
       {0.3f, 0.7f, 0, 0},
       {0, 0, 1, 0},
       edge,
       0x007F,
       {0x00000000, 0x00000000, 0xBF800000, 0xBF4CCCCD, 0x3F19999A, 0x00000000, 0x3F19999A,
        0x3F4CCCCD, 0x00000000}},
      {{0.6f, 0.8f, 0, 0},
       {0.3f, 0.7f, 0, 0},
       {0, 0, 1, 0},
       edge,
       0x027F,
       {0xBF4CCCCD, 0x3F19999A, 0x00000000, 0x00000000, 0x80000000, 0x3F800000, 0x3F19999A,
        0x3F4CCCCD, 0x00000000}},
      {{0.3f, -1.7f, 2.9f, 0.5f},
       {0.2f, 0.9f, -0.1f, 0},
       {1, 0, 0, 0},
       0.99f,
       0x007F,
       {0x3F715BF0, 0xBE715BF0, 0xBE715BF0, 0x3EA47C7E, 0x3F54C26B, 0x3EE86D20, 0x3DB41576,
        0xBEFF1E67, 0x3F5999EF}},
  };
  for (const Anchor& k : anchors) {
    EXPECT_EQ(basis_bits(k.cw, k.dir, k.up, k.alt, k.parallel), k.expect)
        << std::hex << k.cw << " " << k.dir[0];
    // The model repeats the routine's steps, so a mistake common to both would pass a comparison
    // between them; matching each against fixed words shows it.
    EXPECT_EQ(basis_reference(k.cw, k.dir.data(), k.up.data(), k.alt.data(),
                              {1.0f, 1e-6f, k.parallel, 0.0f}),
              k.expect);
  }
}

TEST_F(MatrixBasisTest, DirectionWIsNormalisedWithTheRestButNotWritten) {
  put_floats(kDir, {0, 0, 3, 4});  // length 5 with w
  put_floats(kUp, {0, 1, 0, 0});
  put_floats(kAlt, {1, 0, 0, 0});
  call_this(Matrix_BasisFromDirection, kOut, kDir, kUp, kAlt);
  std::vector<float> m = floats_at(kOut, 16);
  EXPECT_EQ(m[8], 0.0f);
  EXPECT_EQ(m[9], 0.0f);
  // The factor is 1 / 5 in single precision, then times 3. The expected value takes the same
  // steps, so exact equality holds.
  EXPECT_EQ(m[10], 0.2f * 3.0f);
  EXPECT_NEAR(m[0], 1.0f, 1e-6f);  // right = up x d = (0.6, 0, 0), normalised
  // With w included in the length, the direction's xyz part is just 0.6 long, so second = d x
  // right starts as (0, 0.6, 0) and reaches 1 through its own normalisation. Row 2 as stored keeps
  // the shorter length.
  EXPECT_NEAR(m[5], 1.0f, 1e-6f);
}

TEST_F(MatrixBasisTest, BasisFromPointsUsesTheDifferenceAndSetsRow3) {
  // The w of both points is 1, so it cancels in target - position, giving (0, 0, 4, 0) and the
  // direction (0, 0, 1). A nonzero difference in w would shorten row 2. Row 3 receives the
  // position's w as well.
  put_floats(kPos, {1, 2, 3, 1});
  put_floats(kDir, {1, 2, 7, 1});  // the target
  put_floats(kUp, {0, 1, 0, 0});
  put_floats(kAlt, {1, 0, 0, 0});
  fill_sentinel(kOut);
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(Matrix_BasisFromPoints, kOut, kPos, kDir, kUp, kAlt), 16);
  // The routine holds the direction in a 16-byte guest stack local; it must be released before the
  // arguments are popped, or the stack pointer would end up elsewhere.
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(floats_at(kOut, 16),
            (std::vector<float>{1, 0, 0, 103, 0, 1, 0, 107, 0, 0, 1, 111, 1, 2, 3, 1}));
  // Position equal to target: a zero direction, and row 3 still the position.
  call_this(Matrix_BasisFromPoints, kOut, kPos, kPos, kUp, kAlt);
  // The matrix is not refilled before this call: the zeros replace the identity rows of the first
  // one, while 103, 107 and 111 have survived both.
  EXPECT_EQ(floats_at(kOut, 16),
            (std::vector<float>{0, 0, 0, 103, 0, 0, 0, 107, 0, 0, 0, 111, 1, 2, 3, 1}));
}

}  // namespace matrix_basis_test
