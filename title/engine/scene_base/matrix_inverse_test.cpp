#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace matrix_inverse_test {

constexpr uint32_t kSrc = 0x500000;
constexpr uint32_t kDst = 0x500100;

class MatrixInverseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::Inverse3x3Tolerance, {0.01f});
  }
  // Calls fn on kSrc into dst and checks the convention: pops 4, EAX = destination, ECX = 0.
  std::vector<float> run(GuestFn fn, uint32_t dst = kDst) {
    c.g_ecx = 0x1234;
    EXPECT_EQ(call_this(fn, kSrc, dst), 4);
    EXPECT_EQ(c.g_eax, dst);
    EXPECT_EQ(c.g_ecx, 0u);
    return floats_at(dst, 16);
  }
};

TEST_F(MatrixInverseTest, TransposeCopiesBitsAndMayWriteItsSource) {
  for (uint32_t k = 0; k < 16; ++k) st32(kSrc + 4 * k, 0x7FA00000u + k);  // signalling NaNs
  run(Matrix4_Transpose);
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t col = 0; col < 4; ++col) {
      EXPECT_EQ(ld32(kDst + 16 * r + 4 * col), 0x7FA00000u + 4 * col + r);
    }
  }
  run(Matrix4_Transpose, kSrc);
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(ld32(kSrc + 4 * k), ld32(kDst + 4 * k));
}

TEST_F(MatrixInverseTest, InverseOfKnownMatrices) {
  struct Case {
    const char* what;
    std::vector<float> m, expected;
  };
  for (const Case& k : std::vector<Case>{
           {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
            {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
           {"scale and translation", {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1},
            {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}},
           {"quarter turn about z, translated", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
            {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -2, 1, -3, 1}}}) {
    std::memcpy(guest_ptr(kSrc), k.m.data(), 64);
    EXPECT_EQ(run(Matrix4_Inverse), k.expected) << k.what;
    EXPECT_EQ(run(Matrix4_Inverse, kSrc), k.expected) << k.what << ", in place";
  }
  // The identity's off-diagonal zeros are +0.
  put_floats(kSrc, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  run(Matrix4_Inverse);
  EXPECT_EQ(ld32(kDst + 4), 0u);
  EXPECT_EQ(ld32(kDst + 48), 0u);
}

// A matrix whose products all round: every cofactor, the determinant c1 m4 + (c2 m8 + (c3 m12 +
// c0 m0)), its reciprocal and each scaled cofactor are single-precision steps, the same at both
// control words. The words were worked out apart in single precision with that grouping (the
// product of the source and the result is the identity to five places); summing the
// determinant's terms in another order, or keeping it unrounded, changes some of them.
TEST_F(MatrixInverseTest, InverseRoundsEachStepInTheTitlesGrouping) {
  const std::vector<uint32_t> src = {
      0x40711D9Du, 0x401B58C1u, 0xBFC88E2Du, 0x40450D0Au,
      0xC0141DCAu, 0xBF58868Au, 0x403570E4u, 0x3F913D5Eu,
      0xC04CA12Fu, 0x407A85C1u, 0xC012D1C4u, 0xBFF78616u,
      0x400B9DFCu, 0xBFAF264Fu, 0xBFD0903Eu, 0xC05A6B81u};
  const std::vector<uint32_t> want = {
      0x3EB06727u, 0x3EF7DFF8u, 0x3D3F11D9u, 0x3EE40649u,
      0x3EF2BB41u, 0x3F51A710u, 0x3EA3BC4Bu, 0x3F04CF05u,
      0x3F01F42Du, 0x3F9E3617u, 0x3E5AD72Eu, 0x3F3F7181u,
      0xBE594E2Au, 0xBF1BE8A6u, 0xBE4D3F58u, 0xBF12C8D9u};
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    for (uint32_t k = 0; k < 16; ++k) st32(kSrc + 4 * k, src[k]);
    run(Matrix4_Inverse);
    EXPECT_EQ(words_at(kDst, 16), want);
  }
}

TEST_F(MatrixInverseTest, InverseIsScaledByTheUnitConstant) {
  put_floats(guest_data::FloatOne, {3.0f});
  put_floats(kSrc, {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1});
  EXPECT_EQ(run(Matrix4_Inverse),
            (std::vector<float>{1.5f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 0.375f, 0, 0, 0, 0, 3}));
}

TEST_F(MatrixInverseTest, InverseOfASingularMatrixIsAllInfinitiesOrNaNs) {
  put_floats(kSrc, {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3});
  for (float v : run(Matrix4_Inverse)) EXPECT_FALSE(std::isfinite(v)) << v;
}

TEST_F(MatrixInverseTest, Inverse3x3OfARotationIsItsTransposeWithTheFourthRowKept) {
  // Within the tolerance of K1 (|det| = 1.005, tolerance 0.01): the transpose, not the inverse.
  put_floats(kSrc, {0, 1.005f, 0, 7, -1, 0, 0, 8, 0, 0, 1, 9, 4, 5, 6, 2});
  std::vector<float> expected = {0, -1, 0, 0, 1.005f, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 2};
  EXPECT_EQ(run(Matrix4_Inverse3x3), expected);
  EXPECT_EQ(run(Matrix4_Inverse3x3, kSrc), expected);
}

TEST_F(MatrixInverseTest, Inverse3x3OfAScaledRotationUsesTheCofactors) {
  // 2 x a quarter turn about z: det 8, the inverse is the transpose halved.
  put_floats(kSrc, {0, 2, 0, 7, -2, 0, 0, 8, 0, 0, 2, 9, 4, 5, 6, 2});
  std::vector<float> got = run(Matrix4_Inverse3x3);
  EXPECT_EQ(got, (std::vector<float>{0, -0.5f, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 4, 5, 6, 2}));
  // Elements 3, 7 and 11 are K0 x r: a NaN when the determinant is 0 (0 x infinity).
  put_floats(guest_data::FloatZero, {0.0f});
  put_floats(kSrc, {0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 4, 5, 6, 2});
  got = run(Matrix4_Inverse3x3);
  for (int k : {3, 7, 11}) EXPECT_TRUE(std::isnan(got[k])) << k;
  EXPECT_EQ(got[12], 4.0f);
  // K0 is read from the image.
  put_floats(guest_data::FloatZero, {1.0f});
  put_floats(kSrc, {0, 2, 0, 7, -2, 0, 0, 8, 0, 0, 2, 9, 4, 5, 6, 2});
  got = run(Matrix4_Inverse3x3);
  EXPECT_EQ(got[3], 0.125f);
}

TEST_F(MatrixInverseTest, Inverse3x3OfANaNDeterminantTakesTheCofactorBranch) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  put_floats(kSrc, {nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 2});
  std::vector<float> got = run(Matrix4_Inverse3x3);
  EXPECT_TRUE(std::isnan(got[5])) << "the transpose would give 1";
}

TEST_F(MatrixInverseTest, Inverse3x3ToleranceIsInclusive) {
  // diag(2, 0.5, 1) has determinant exactly 1: with a tolerance of 0 it is still a rotation (the
  // transpose keeps 2), at both precisions of the x87.
  put_floats(guest_data::Inverse3x3Tolerance, {0.0f});
  put_floats(kSrc, {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(Matrix4_Inverse3x3)[0], 2.0f) << cw;
  }
  // Just outside: the cofactor inverse.
  put_floats(kSrc, {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.25f, 0, 0, 0, 0, 1});
  EXPECT_EQ(run(Matrix4_Inverse3x3)[0], 0.5f);
}

TEST_F(MatrixInverseTest, InverseRigidBackRotatesTheTranslation) {
  put_floats(kSrc, {0, 1, 0, 7, -1, 0, 0, 8, 0, 0, 1, 9, 1, 2, 3, 5});
  std::vector<float> expected = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -2, 1, -3, 1};
  EXPECT_EQ(run(Matrix4_InverseRigid), expected);
  EXPECT_EQ(run(Matrix4_InverseRigid, kSrc), expected);
  // No translation: +0 from the zero register, never -0.
  put_floats(kSrc, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  run(Matrix4_InverseRigid);
  for (uint32_t k : {12u, 13u, 14u}) EXPECT_EQ(ld32(kDst + 4 * k), bits(0.0f)) << k;
}

}  // namespace matrix_inverse_test
