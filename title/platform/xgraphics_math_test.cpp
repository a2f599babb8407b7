#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace xgraphics_math_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kVec = 0x500100;
constexpr uint32_t kMatA = 0x500200;
constexpr uint32_t kMatB = 0x500300;
constexpr uint32_t kPcSingle = 0x007F;  // x87 control word with 24-bit precision control

using Mat = std::array<float, 16>;

class XgxMathTest : public GuestTest {
 protected:
  void put_matrix(uint32_t addr, const Mat& m) {
    for (uint32_t i = 0; i < 16; ++i) stf32(addr + 4 * i, m[i]);
  }
  Mat matrix_at(uint32_t addr) {
    Mat m{};
    for (uint32_t i = 0; i < 16; ++i) m[i] = ldf32(addr + 4 * i);
    return m;
  }
};

// Rows: v x M with an integer matrix whose four rows all count (the fourth row is translation).
TEST_F(XgxMathTest, VectorTransformIsRowVectorTimesMatrix) {
  put_matrix(kMatA, {1, 2, 3, 4,     //
                     5, 6, 7, 8,     //
                     9, 10, 11, 12,  //
                     13, 14, 15, 16});
  put_floats(kVec, {1, 10, 100, 1000});
  c.g_eax = 0;
  EXPECT_EQ(call_std(Xgx_VectorTransform, kOut, kVec, kMatA), 12);
  EXPECT_EQ(c.g_eax, kOut);
  // out[j] = 1 M0j + 10 M1j + 100 M2j + 1000 M3j
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{13951, 15062, 16173, 17284}));
}

TEST_F(XgxMathTest, VectorTransformOfAPointWithWOneAddsTheTranslation) {
  put_matrix(kMatA, {2, 0, 0, 0,  //
                     0, 3, 0, 0,  //
                     0, 0, 4, 0,  //
                     -1, -2, -3, 1});
  put_floats(kVec, {1.5f, 2, -0.5f, 1});
  call_std(Xgx_VectorTransform, kOut, kVec, kMatA);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2, 4, -5, 1}));
}

TEST_F(XgxMathTest, VectorTransformMayWriteOverItsInputs) {
  put_matrix(kMatA, {0, 1, 0, 0,  //
                     1, 0, 0, 0,  //
                     0, 0, 1, 0,  //
                     0, 0, 0, 1});
  put_floats(kVec, {1, 2, 3, 4});
  call_std(Xgx_VectorTransform, kVec, kVec, kMatA);
  EXPECT_EQ(floats_at(kVec, 4), (std::vector<float>{2, 1, 3, 4}));

  // Output over the matrix's first row: every component still comes from the old matrix.
  put_matrix(kMatA, {1, 2, 3, 4,  //
                     0, 1, 0, 0,  //
                     0, 0, 1, 0,  //
                     0, 0, 0, 1});
  put_floats(kVec, {1, 1, 1, 1});
  call_std(Xgx_VectorTransform, kMatA, kVec, kMatA);
  EXPECT_EQ(floats_at(kMatA, 4), (std::vector<float>{1, 3, 4, 5}));
}

// 1 + 2^-24 + 2^-24: exact in double (1 + 2^-23, a float), but with 24-bit precision control the
// first sum rounds to 1 (a tie to even) and so does the second.
TEST_F(XgxMathTest, VectorTransformSumsInIndexOrderUnderThePrecisionControl) {
  const float tiny = 0x1p-24f;
  put_matrix(kMatA, {1, 0, 0, 0,     //
                     tiny, 0, 0, 0,  //
                     tiny, 0, 0, 0,  //
                     0, 0, 0, 0});
  put_floats(kVec, {1, 1, 1, 0});
  call_std(Xgx_VectorTransform, kOut, kVec, kMatA);
  EXPECT_EQ(ldf32(kOut), 1.0f + 0x1p-23f);

  c.g_fpu_cw = kPcSingle;
  call_std(Xgx_VectorTransform, kOut, kVec, kMatA);
  EXPECT_EQ(ldf32(kOut), 1.0f);

  // The order matters too: with the small terms first they add up before meeting the 1.
  put_matrix(kMatA, {tiny, 0, 0, 0,  //
                     tiny, 0, 0, 0,  //
                     1, 0, 0, 0,     //
                     0, 0, 0, 0});
  call_std(Xgx_VectorTransform, kOut, kVec, kMatA);
  EXPECT_EQ(ldf32(kOut), 1.0f + 0x1p-23f);
}

TEST_F(XgxMathTest, VectorTransformLeavesTheX87StackAsItWas) {
  put_matrix(kMatA, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  put_floats(kVec, {1, 2, 3, 4});
  c.fpush(42.0);
  uint32_t top = c.g_fpu_top;
  call_std(Xgx_VectorTransform, kOut, kVec, kMatA);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(c.st(0), 42.0);
}

TEST_F(XgxMathTest, MatrixMultiplyAppliesTheFirstMatrixFirst) {
  // A: translate by (1, 2, 3); B: scale by 2. A x B moves a point, then scales it.
  put_matrix(kMatA, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  put_matrix(kMatB, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
  c.g_eax = 0;
  EXPECT_EQ(call_std(Xgx_MatrixMultiply, kOut, kMatA, kMatB), 12);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(matrix_at(kOut), (Mat{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}));

  call_std(Xgx_MatrixMultiply, kOut, kMatB, kMatA);
  EXPECT_EQ(matrix_at(kOut), (Mat{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
}

TEST_F(XgxMathTest, MatrixMultiplyOfGeneralMatrices) {
  Mat a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Mat b{1, 0, 2, 0, 0, 1, 0, 2, 3, 0, 1, 0, 0, 3, 0, 1};
  put_matrix(kMatA, a);
  put_matrix(kMatB, b);
  call_std(Xgx_MatrixMultiply, kOut, kMatA, kMatB);
  Mat want{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
      want[4 * i + j] = s;  // small integers: exact in any order
    }
  }
  EXPECT_EQ(matrix_at(kOut), want);
}

struct AliasCase {
  const char* name;
  uint32_t out;  // kMatA or kMatB
};

TEST_F(XgxMathTest, MatrixMultiplyIntoOneOfItsInputs) {
  const Mat a{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
  const Mat b{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};
  put_matrix(kMatA, a);
  put_matrix(kMatB, b);
  call_std(Xgx_MatrixMultiply, kOut, kMatA, kMatB);
  const Mat want = matrix_at(kOut);

  for (AliasCase k : {AliasCase{"out is a", kMatA}, AliasCase{"out is b", kMatB}}) {
    put_matrix(kMatA, a);
    put_matrix(kMatB, b);
    call_std(Xgx_MatrixMultiply, k.out, kMatA, kMatB);
    EXPECT_EQ(matrix_at(k.out), want) << k.name;
  }
  // Squaring in place.
  put_matrix(kMatA, a);
  call_std(Xgx_MatrixMultiply, kMatA, kMatA, kMatA);
  put_matrix(kMatB, a);
  call_std(Xgx_MatrixMultiply, kOut, kMatB, kMatB);
  EXPECT_EQ(matrix_at(kMatA), matrix_at(kOut));
}

TEST_F(XgxMathTest, MatrixMultiplyFollowsThePrecisionControl) {
  const float tiny = 0x1p-24f;
  put_matrix(kMatA, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_matrix(kMatB, {1, 0, 0, 0, tiny, 0, 0, 0, tiny, 0, 0, 0, 0, 0, 0, 0});
  call_std(Xgx_MatrixMultiply, kOut, kMatA, kMatB);
  EXPECT_EQ(ldf32(kOut), 1.0f + 0x1p-23f);
  c.g_fpu_cw = kPcSingle;
  call_std(Xgx_MatrixMultiply, kOut, kMatA, kMatB);
  EXPECT_EQ(ldf32(kOut), 1.0f);
}

// (1, 2, 3) times the upper 3 x 3 of a matrix whose translation row must not count; the fourth
// output word stays as it was.
TEST_F(XgxMathTest, Vec3TransformNormalUsesTheUpperThreeByThree) {
  put_matrix(kMatA, {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 10, 9, 100, 200, 300, 1});
  put_floats(kVec, {1, 2, 3, 5});
  stf32(kOut + 12, -7.0f);
  EXPECT_EQ(call_std(Xgx_Vec3TransformNormal, kOut, kVec, kMatA), 12);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(ldf32(kOut), 1.0f + 8.0f + 21.0f);
  EXPECT_EQ(ldf32(kOut + 4), 2.0f + 10.0f + 24.0f);
  EXPECT_EQ(ldf32(kOut + 8), 3.0f + 12.0f + 30.0f);
  EXPECT_EQ(ldf32(kOut + 12), -7.0f);
}

// Each component's products and sums stay on the x87 stack until it is stored. The rows (1.1,
// 0.7, -0.3), (0.45, -1.3, 0.9), (-0.8, 0.25, 1.7), worked out with exact fractions: v = (0.3,
// -1.7, 2.9) ends one float apart in z, (0.7, 1.3, -2.1) in y.
TEST_F(XgxMathTest, Vec3TransformNormalAtEachPrecision) {
  put_matrix(kMatA, {1.1f, 0.7f, -0.3f, 9, 0.45f, -1.3f, 0.9f, 9, -0.8f, 0.25f, 1.7f, 9, 100, 200,
                     300, 1});
  struct Case {
    uint32_t cw;
    std::vector<float> v;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {
      {0x037F, {0.3f, -1.7f, 2.9f}, {0xC03051EC, 0x404947AE, 0x4053D70B}},
      {0x007F, {0.3f, -1.7f, 2.9f}, {0xC03051EC, 0x404947AE, 0x4053D70C}},
      {0x037F, {0.7f, 1.3f, -2.1f}, {0x40423D70, 0xBFDCCCCC, 0xC0270A3E}},
      {0x007F, {0.7f, 1.3f, -2.1f}, {0x40423D70, 0xBFDCCCCB, 0xC0270A3E}},
  };
  for (const Case& k : cases) {
    put_floats(kVec, {k.v[0], k.v[1], k.v[2]});
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(Xgx_Vec3TransformNormal, kOut, kVec, kMatA), 12);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kOut), ld32(kOut + 4), ld32(kOut + 8)}), k.out)
        << std::hex << k.cw << " " << k.v[0];
  }
}

TEST_F(XgxMathTest, MatrixTransposeSwapsRowsAndColumnsEvenInPlace) {
  Mat m;
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  put_matrix(kMatA, m);
  EXPECT_EQ(call_std(Xgx_MatrixTranspose, kOut, kMatA), 8);
  EXPECT_EQ(c.g_eax, kOut);
  Mat t = matrix_at(kOut);
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(t[4 * r + col], m[4 * col + r]);
  call_std(Xgx_MatrixTranspose, kMatA, kMatA);
  EXPECT_EQ(matrix_at(kMatA), t);
}

// A quarter-turn field of view (cot 45 degrees = 1), aspect 2, near 1, far 3; an orthographic
// box 4 x 8 over the same depths.
TEST_F(XgxMathTest, ProjectionsMapTheDepthRangeOntoZeroToOne) {
  EXPECT_EQ(call_std(Xgx_MatrixPerspectiveFovLH, kOut, 1.5707963705062866f, 2.0f, 1.0f, 3.0f), 20);
  EXPECT_EQ(c.g_eax, kOut);
  Mat p = matrix_at(kOut);
  EXPECT_FLOAT_EQ(p[0], 0.5f);
  EXPECT_FLOAT_EQ(p[5], 1.0f);
  EXPECT_EQ(p[10], 1.5f);
  EXPECT_EQ(p[11], 1.0f);
  EXPECT_EQ(p[14], -1.5f);
  EXPECT_EQ(p[15], 0.0f);
  EXPECT_EQ(call_std(Xgx_MatrixOrthoLH, kOut, 4.0f, 8.0f, 1.0f, 3.0f), 20);
  EXPECT_EQ(matrix_at(kOut), (Mat{0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1}));
}

// Looking from (2, 0, 0) along +x with a long up vector: the view's z axis is world x, its x axis
// world -z (up x z), its y axis world y; the eye ends at the origin, so the translation row is
// (0, 0, -2). Worked out by hand.
TEST_F(XgxMathTest, LookAtBuildsTheViewAxesAndMovesTheEyeToTheOrigin) {
  constexpr uint32_t kEye = 0x540000, kAt = 0x540010, kUp = 0x540020;
  put_floats(kEye, {2, 0, 0});
  put_floats(kAt, {4, 0, 0});
  put_floats(kUp, {0, 5, 0});
  EXPECT_EQ(call_std(Xgx_MatrixLookAtLH, kOut, kEye, kAt, kUp), 16);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(matrix_at(kOut), (Mat{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -2, 1}));
}

}  // namespace xgraphics_math_test
