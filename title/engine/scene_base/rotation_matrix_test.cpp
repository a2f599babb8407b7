#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/rotation_matrix.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace rotation_matrix_test {

constexpr uint32_t kDst = 0x500000;
constexpr uint32_t kRec = 0x500100;
constexpr double kPi = 3.14159265358979323846;

using M3 = std::array<std::array<double, 3>, 3>;

M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    }
  }
  return r;
}
M3 rx(double a) { return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
M3 ry(double b) { return {{{std::cos(b), 0, -std::sin(b)}, {0, 1, 0}, {std::sin(b), 0, std::cos(b)}}}; }
M3 rz(double c) { return {{{std::cos(c), std::sin(c), 0}, {-std::sin(c), std::cos(c), 0}, {0, 0, 1}}}; }

class RotationMatrixTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_words(guest_data::BuildRotationMatrix_JumpTable,
              {BuildRotationMatrixCase::kAxisAngle, BuildRotationMatrixCase::kZYX,
               BuildRotationMatrixCase::kYZX, BuildRotationMatrixCase::kZXY,
               BuildRotationMatrixCase::kXZY, BuildRotationMatrixCase::kYXZ,
               BuildRotationMatrixCase::kXYZ});
  }
  std::vector<float> build(uint32_t mode) {
    EXPECT_EQ(call_this(BuildRotationMatrix, kDst, kRec, mode), 8);
    return floats_at(kDst, 16);
  }
  void expect_near(const std::vector<float>& got, const M3& want, const std::string& what) {
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) {
        EXPECT_NEAR(got[4 * r + col], want[r][col], 2e-6) << what << " m" << r << col;
      }
      EXPECT_EQ(got[4 * r + 3], 0.0f) << what;
    }
    EXPECT_EQ(got[12], 0.0f);
    EXPECT_EQ(got[13], 0.0f);
    EXPECT_EQ(got[14], 0.0f);
    EXPECT_EQ(got[15], 1.0f);
  }
};

// The quaternion (0, 0, s, s) with s = 0.70710677f, the single nearest to the root of 1/2:
// 2 s s rounds to 1 - 2^-24, so the diagonal keeps 2^-24 and the turn is just short of 1.
const std::vector<float> kQuarterTurnZ = {0x1p-24f, 0.99999994f, 0, 0, -0.99999994f, 0x1p-24f, 0, 0,
                                          0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(RotationMatrixTest, QuaternionOfAQuarterTurnAboutZ) {
  const float s = 0.70710677f;
  put_floats(kRec, {0, 0, s, s});
  EXPECT_EQ(call_this(QuatToMatrix, kDst, kRec), 4);
  EXPECT_EQ(floats_at(kDst, 16), kQuarterTurnZ);
}

TEST_F(RotationMatrixTest, QuaternionIsNotNormalisedAndReadsItsConstants) {
  struct Case {
    std::vector<float> q;
    float two;
    std::vector<float> expected;
  };
  for (const Case& k : std::vector<Case>{
           {{0, 0, 0, 5}, 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
           {{2, 0, 0, 0}, 2, {1, 0, 0, 0, 0, -7, 0, 0, 0, 0, -7, 0, 0, 0, 0, 1}},
           {{1, 0, 0, 0}, 3, {1, 0, 0, 0, 0, -2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1}}}) {
    put_floats(guest_data::FloatTwo, {k.two});
    put_floats(kRec, {k.q[0], k.q[1], k.q[2], k.q[3]});
    call_this(QuatToMatrix, kDst, kRec);
    EXPECT_EQ(floats_at(kDst, 16), k.expected) << k.q[0] << " " << k.two;
  }
}

TEST_F(RotationMatrixTest, QuaternionInsideTheDestinationIsReadFirst) {
  const float s = 0.70710677f;
  put_floats(kDst + 16, {0, 0, s, s});
  call_this(QuatToMatrix, kDst, kDst + 16);
  EXPECT_EQ(floats_at(kDst, 16), kQuarterTurnZ);
}

TEST_F(RotationMatrixTest, AxisAngle) {
  struct Case {
    std::vector<float> rec;
    M3 want;
  };
  const float pi = static_cast<float>(kPi);
  for (const Case& k : std::vector<Case>{
           {{0, 0, 1, 0}, rz(0)},
           {{0, 0, 0, 1.5f}, rz(0)},
           {{0, 0, 1, pi / 2}, rz(kPi / 2)},
           {{1, 0, 0, 0.3f}, rx(0.3)},
           {{0, 1, 0, -1.1f}, ry(-1.1)},
           // A non-unit axis: the matrix of the quaternion (0, 0, 2, ~0), not a rotation.
           {{0, 0, 2, pi}, {{{-7, 0, 0}, {0, -7, 0}, {0, 0, 1}}}}}) {
    put_floats(kRec, {k.rec[0], k.rec[1], k.rec[2], k.rec[3]});
    EXPECT_EQ(call_this(Matrix4_FromAxisAngle, kDst, kRec), 4);
    expect_near(floats_at(kDst, 16), k.want, "axis-angle " + std::to_string(k.rec[3]));
    // Mode 1 is the same routine.
    expect_near(build(1), k.want, "mode 1");
  }
  // Angle 0: exactly the identity.
  put_floats(kRec, {0, 0, 1, 0});
  call_this(Matrix4_FromAxisAngle, kDst, kRec);
  EXPECT_EQ(floats_at(kDst, 16), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(RotationMatrixTest, AxisAngleKeepsTheSineIntoEachProduct) {
  // qx = single(ax sin(h)) from the unrounded sine, rounded once from the exact product: at 24 bits
  // the product lies just above a midpoint that its 53-bit rounding reaches, so rounding twice
  // gives the even neighbour below. The matrix of (qx, 0, 0, cos h) from the quaternion formulas
  // in single precision. Expected bits from exact fractions, each x87 step rounded to 53 or 24
  // bits, sine and cosine of the C library (h below pi/4), the single-precision element sums.
  put_floats(kRec, {0x1.c7f664p-1f, 0, 0, 0x1.cccde8p-1f});
  struct Case {
    uint16_t cw;
    uint32_t e5, e6;
  };
  for (const Case& k : {Case{0x037F, 0x3F332CAB, 0x3F3295C4}, Case{0x007F, 0x3F332CAA, 0x3F3295C5}}) {
    c.g_fpu_cw = k.cw;
    std::vector<uint32_t> want{bits(1.0f), 0, 0, 0, 0, k.e5, k.e6, 0, 0, k.e6 ^ 0x80000000u, k.e5, 0, 0, 0, 0, bits(1.0f)};
    EXPECT_EQ(call_this(Matrix4_FromAxisAngle, kDst, kRec), 4);
    EXPECT_EQ(words_at(kDst, 16), want) << std::hex << k.cw;
    build(1);
    EXPECT_EQ(words_at(kDst, 16), want) << "mode 1 " << std::hex << k.cw;
  }
}

TEST_F(RotationMatrixTest, QuaternionModesReadTheRecordAsAQuaternion) {
  const float s = 0.70710677f;
  put_floats(kRec, {0, 0, s, s});
  for (uint32_t mode : {0u, 8u, 0x80u, 0xFFu, 0x300u}) {
    EXPECT_EQ(build(mode), kQuarterTurnZ) << mode;
  }
}

TEST_F(RotationMatrixTest, AngleModesBuildTheirProducts) {
  const double a = 0.3, b = -0.7, cz = 1.2;
  struct Case {
    uint32_t mode;
    M3 want;
  };
  for (const Case& k : std::vector<Case>{{2, mul(mul(rz(cz), ry(b)), rx(a))},
                                         {3, mul(mul(ry(b), rz(cz)), rx(a))},
                                         {4, mul(mul(rz(cz), rx(a)), ry(b))},
                                         {0x104, mul(mul(rz(cz), rx(a)), ry(b))},
                                         {5, mul(mul(rx(a), rz(cz)), ry(b))},
                                         {6, mul(mul(ry(b), rx(a)), rz(cz))},
                                         {7, mul(mul(rx(a), ry(b)), rz(cz))}}) {
    put_floats(kRec, {static_cast<float>(a), static_cast<float>(b), static_cast<float>(cz), 9.0f});
    expect_near(build(k.mode), k.want, "mode " + std::to_string(k.mode));
  }
}

TEST_F(RotationMatrixTest, FirstElementTakesTheUnroundedCosine) {
  // m00 = x87(cB CC) in modes 2, 3, 5 and 7: the stored cosine of b times the cosine of c before
  // its store, rounded once from the exact product. At 24 bits the product lies just above a
  // midpoint that its 53-bit rounding reaches, so rounding twice gives the even neighbour below;
  // with the stored cosine of c the 53-bit result is one step up. Expected bits from exact
  // fractions, the cosines of the C library (angles below pi/4), the product rounded to 53 bits
  // and stored, or rounded to 24 bits.
  put_floats(kRec, {0.3f, 0x1.6fbea6p-1f, 0x1.33335cp-2f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t m00;
  };
  for (const Case& k : {Case{0x037F, 0x3F3825DC}, Case{0x007F, 0x3F3825DD}}) {
    c.g_fpu_cw = k.cw;
    for (uint32_t mode : {2u, 3u, 5u, 7u}) {
      build(mode);
      EXPECT_EQ(ld32(kDst), k.m00) << "mode " << mode << " " << std::hex << k.cw;
    }
  }
}

TEST_F(RotationMatrixTest, OneAngleIsTheSameTurnInEveryAngleMode) {
  for (uint32_t mode = 2; mode <= 7; ++mode) {
    put_floats(kRec, {0, 0, 0.5f, 0});
    expect_near(build(mode), rz(0.5), "about z, mode " + std::to_string(mode));
    put_floats(kRec, {0.5f, 0, 0, 0});
    expect_near(build(mode), rx(0.5), "about x, mode " + std::to_string(mode));
  }
}

TEST_F(RotationMatrixTest, ZeroAnglesGiveSignedZerosWhereTheSignIsChanged) {
  put_floats(guest_data::FloatOne, {4.0f});  // element 15 only
  put_floats(kRec, {0, 0, 0, 7});
  struct Case {
    uint32_t mode;
    std::vector<int> negative;  // elements that are -0
  };
  for (const Case& k : std::vector<Case>{{2, {4}}, {3, {4}}, {4, {}}, {5, {2}}, {6, {4}}, {7, {2}}}) {
    build(k.mode);
    for (int e = 0; e < 16; ++e) {
      uint32_t want = 0;
      if (e == 0 || e == 5 || e == 10) want = bits(1.0f);
      if (e == 15) want = bits(4.0f);
      for (int n : k.negative) {
        if (n == e) want = 0x80000000u;
      }
      EXPECT_EQ(ld32(kDst + 4 * e), want) << "mode " << k.mode << " element " << e;
    }
  }
}

TEST_F(RotationMatrixTest, AnUnknownTableWordContinuesThere) {
  constexpr uint32_t kElsewhere = 0x120100;
  auto& other = fake(kElsewhere, "elsewhere").pops(8);
  st32(guest_data::BuildRotationMatrix_JumpTable + 8, kElsewhere);  // mode 3
  EXPECT_EQ(call_this(BuildRotationMatrix, kDst, kRec, 3u), 8);
  ASSERT_EQ(other.count(), 1u);
  EXPECT_EQ(other.call(0).ecx, kDst);
  EXPECT_EQ(other.call(0).ret, kTestReturn) << "on the routine's entry stack";
  EXPECT_EQ(other.call(0).args[0], kRec);
  // A word that nothing answers for: the caller's stack balanced.
  st32(guest_data::BuildRotationMatrix_JumpTable + 8, 0x120200);
  EXPECT_EQ(call_this(BuildRotationMatrix, kDst, kRec, 3u), 8);
  EXPECT_EQ(c.g_esp, kStackTop);
}

}  // namespace rotation_matrix_test
