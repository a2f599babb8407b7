// The rotation conversions against values worked out apart from the code: every float step as
// the exact result rounded to single precision, the x87 products rounded as the precision
// control says, the arc cosine as atan2(sqrt((1 - x)(1 + x)), x).
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/rotation_matrix.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace rotation_conversions_test {

constexpr uint32_t kIn = 0x500000;
constexpr uint32_t kOut = 0x500100;
constexpr uint32_t kMat = 0x500200;
constexpr uint32_t kAngles = 0x500300;
constexpr uint32_t kNaNBits = 0x7FC00000u;
constexpr float kAxisEps = 0x1p-20f;  // the test's value of the smallest squared axis length

// x87 control words: 24-bit precision control, and the default (64-bit, held as doubles).
constexpr uint32_t kControlWords[] = {0x007F, 0x037F};

using Words4 = std::array<uint32_t, 4>;
using Words16 = std::array<uint32_t, 16>;

float fl(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

Words4 words4(uint32_t addr) {
  return {ld32(addr), ld32(addr + 4), ld32(addr + 8), ld32(addr + 12)};
}

void put4(uint32_t addr, const Words4& w) {
  for (uint32_t i = 0; i < 4; ++i) st32(addr + 4 * i, w[i]);
}

// A matrix from its 3x3 rotation (row after row); the rest zero but m33 = 1 and a translation
// that none of the conversions may read into the rotation.
void put_rotation(uint32_t m, const std::array<uint32_t, 9>& r) {
  for (uint32_t i = 0; i < 16; ++i) st32(m + 4 * i, 0);
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t col = 0; col < 3; ++col) st32(m + 16 * row + 4 * col, r[3 * row + col]);
  stf32(m + 48, 5.0f);
  stf32(m + 52, 6.0f);
  stf32(m + 56, 7.0f);
  stf32(m + 60, 1.0f);
}

class RotationConversionsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::AxisEps, kAxisEps);
  }
};

// ---------------------------------------------------------------------------------------------
// QuatFromAxisAngleB
// ---------------------------------------------------------------------------------------------

struct FromAxisAngleCase {
  Words4 in;   // axis x, y, z, angle
  Words4 out;  // the same under both precision settings
};

const FromAxisAngleCase kFromAxisAngle[] = {
    // axis (0.6, 0.8, 0), angle 1: sin 0.5 x axis, cos 0.5
    {{0x3F19999Au, 0x3F4CCCCDu, 0x00000000u, 0x3F800000u},
     {0x3E93478Fu, 0x3EC45F69u, 0x00000000u, 0x3F60A940u}},
    // axis z, angle 0.5
    {{0x00000000u, 0x00000000u, 0x3F800000u, 0x3F000000u},
     {0x00000000u, 0x00000000u, 0x3E7D5777u, 0x3F780AA5u}},
    // axis (0.267, -0.535, 0.802), angle -1.4
    {{0x3E88B439u, 0xBF08F5C3u, 0x3F4D4FDFu, 0xBFB33333u},
     {0xBE30225Fu, 0x3EB076D0u, 0xBF044400u, 0x3F43CCB3u}},
};

TEST_F(RotationConversionsTest, QuatFromAxisAngleHalvesTheAngle) {
  for (uint32_t cw : kControlWords) {
    for (const auto& k : kFromAxisAngle) {
      c.g_fpu_cw = cw;
      put4(kIn, k.in);
      EXPECT_EQ(call_this(QuatFromAxisAngleB, kOut, kIn), 4);
      EXPECT_EQ(words4(kOut), k.out) << "cw " << cw;
      // In place: the input is read whole before the first store.
      put4(kIn, k.in);
      call_this(QuatFromAxisAngleB, kIn, kIn);
      EXPECT_EQ(words4(kIn), k.out) << "in place, cw " << cw;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// MatrixToQuat
// ---------------------------------------------------------------------------------------------

struct MatrixCase {
  const char* name;
  std::array<uint32_t, 9> rot;
  Words4 q;
};

const MatrixCase kMatrixCases[] = {
    // trace branch: T = 3, u = 4, r = 0.5 / 2
    {"identity", {0x3F800000u, 0, 0, 0, 0x3F800000u, 0, 0, 0, 0x3F800000u}, {0, 0, 0, 0x3F800000u}},
    // trace branch, a turn of 0.3 about z
    {"turn_z",
     {0x3F7490EFu, 0x3E974E6Du, 0, 0xBE974E6Du, 0x3F7490EFu, 0, 0, 0, 0x3F800000u},
     {0, 0, 0x3E190650u, 0x3F7D201Bu}},
    // half turns: T = -1, i = 0, 1, 2 (m00 = m11 = -1 < m22 picks 2)
    {"half_x", {0x3F800000u, 0, 0, 0, 0xBF800000u, 0, 0, 0, 0xBF800000u}, {0x3F800000u, 0, 0, 0}},
    {"half_y", {0xBF800000u, 0, 0, 0, 0x3F800000u, 0, 0, 0, 0xBF800000u}, {0, 0x3F800000u, 0, 0}},
    {"half_z", {0xBF800000u, 0, 0, 0, 0xBF800000u, 0, 0, 0, 0x3F800000u}, {0, 0, 0x3F800000u, 0}},
    // three equal diagonal elements: i = 0, u = 2
    {"equal_diagonal",
     {0xBF800000u, 0x3E800000u, 0x3F000000u, 0x3E000000u, 0xBF800000u, 0x3F400000u, 0x3EC00000u,
      0x3F200000u, 0xBF800000u},
     {0x3F3504F3u, 0x3E07C3B6u, 0x3E9E6455u, 0x3D3504F3u}},
    // m11 = m22 > m00: i = 1; w = m20 - m02 < 0 negates all four
    {"m11_ties_m22",
     {0xBF800000u, 0x3E800000u, 0x3F000000u, 0x3E000000u, 0, 0x3F400000u, 0x3EC00000u, 0x3F200000u,
      0},
     {0xBE07C3B6u, 0xBF3504F3u, 0xBEF8E6CEu, 0x3D3504F3u}},
    // i = 0 with w = m12 - m21 < 0: the sign flips
    {"negative_w",
     {0x3F000000u, 0x3E4CCCCDu, 0x3E99999Au, 0x3ECCCCCDu, 0xBF19999Au, 0x3DCCCCCDu, 0x3F333333u,
      0x3E99999Au, 0xBF333333u},
     {0xBF562F59u, 0xBE37964Du, 0xBE98FD40u, 0x3D74C868u}},
    // i = 2 with w = m01 - m10 < 0
    {"largest_m22",
     {0xBF4CCCCDu, 0x3E4CCCCDu, 0x3E99999Au, 0x3ECCCCCDu, 0xBF19999Au, 0x3F666666u, 0x3F333333u,
      0x3E99999Au, 0x3F000000u},
     {0xBE965410u, 0xBEB464E0u, 0xBF59F9E4u, 0x3D708680u}},
    // T = 0 takes the diagonal branch: i = 0, u = 1, r = 0.5
    {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x3F000000u, 0, 0, 0}},
};

TEST_F(RotationConversionsTest, MatrixToQuatBranches) {
  for (const auto& k : kMatrixCases) {
    put_rotation(kMat, k.rot);
    put4(kOut, {1, 2, 3, 4});
    c.g_ecx = kOut;
    EXPECT_EQ(call_this(MatrixToQuat, kOut, kMat), 4) << k.name;
    EXPECT_EQ(words4(kOut), k.q) << k.name;
    EXPECT_EQ(c.g_ecx, kOut) << k.name;
  }
}

// Not-a-number elements: T is NaN and takes the diagonal branch; an unordered first compare
// counts as m11 > m00, an unordered m11 >= m22 gives 2; u is NaN so r = 0.
TEST_F(RotationConversionsTest, MatrixToQuatNotANumber) {
  // m11 NaN: i = 2, q = (0, 0, NaN, 0)
  put_rotation(kMat, {0x3E4CCCCDu, 0x3E99999Au, 0x3ECCCCCDu, 0xBF000000u, kNaNBits, 0x3F19999Au,
                      0x3F333333u, 0x3F4CCCCDu, 0x3DCCCCCDu});
  call_this(MatrixToQuat, kOut, kMat);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(ld32(kOut + 4), 0u);
  EXPECT_TRUE(std::isnan(ldf32(kOut + 8)));
  EXPECT_EQ(ld32(kOut + 12), 0u);
  // m00 NaN: i = 1, q = (-0, NaN, 0, 0); m10 + m01 < 0 times r = +0 gives -0
  put_rotation(kMat, {kNaNBits, 0x3E99999Au, 0x3ECCCCCDu, 0xBF000000u, 0x3E4CCCCDu, 0x3F19999Au,
                      0x3F333333u, 0x3F4CCCCDu, 0x3DCCCCCDu});
  call_this(MatrixToQuat, kOut, kMat);
  EXPECT_EQ(ld32(kOut), 0x80000000u);
  EXPECT_TRUE(std::isnan(ldf32(kOut + 4)));
  EXPECT_EQ(ld32(kOut + 8), 0u);
  EXPECT_EQ(ld32(kOut + 12), 0u);
}

// The whole rotation is read before the first store: the output may lie over the matrix.
TEST_F(RotationConversionsTest, MatrixToQuatOverItsOwnMatrix) {
  const MatrixCase& k = kMatrixCases[7];  // negative_w: reads m01, m02 and m12 after m00
  put_rotation(kMat, k.rot);
  call_this(MatrixToQuat, kMat, kMat);
  EXPECT_EQ(words4(kMat), k.q);
}

// ---------------------------------------------------------------------------------------------
// Quat_Inverse
// ---------------------------------------------------------------------------------------------

TEST_F(RotationConversionsTest, QuatInverseScalesTheConjugate) {
  struct Case {
    Words4 p, q;
  };
  const Case cases[] = {
      // (1, 2, 3, 4): n = 30
      {{0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u},
       {0xBD088889u, 0xBD888889u, 0xBDCCCCCEu, 0x3E088889u}},
      {{0x3E99999Au, 0xBDCCCCCDu, 0x3E4CCCCDu, 0x3F666666u},
       {0xBEA1AF29u, 0x3DD79437u, 0xBE579437u, 0x3F7286BDu}},
      // n = 0 and n NaN: the identity
      {{0, 0, 0, 0}, {0, 0, 0, 0x3F800000u}},
      {{0x3F800000u, kNaNBits, 0, 0}, {0, 0, 0, 0x3F800000u}},
  };
  for (const auto& k : cases) {
    put4(kIn, k.p);
    c.g_eax = 0;
    EXPECT_EQ(call_this(Quat_Inverse, kIn, kOut), 4);
    EXPECT_EQ(words4(kOut), k.q);
    EXPECT_EQ(c.g_eax, kOut);
    put4(kIn, k.p);
    call_this(Quat_Inverse, kIn, kIn);  // in place
    EXPECT_EQ(words4(kIn), k.q);
    EXPECT_EQ(c.g_eax, kIn);
  }
}

// ---------------------------------------------------------------------------------------------
// QuatToAxisAngle
// ---------------------------------------------------------------------------------------------

// With the runtime's own arc cosine (the stand-in linked into the test).
TEST_F(RotationConversionsTest, QuatToAxisAngleNormalisesTheAxis) {
  struct Case {
    Words4 p, a;
  };
  const Case cases[] = {
      {{0x3E99999Au, 0x3ECCCCCDu, 0x00000000u, 0x3F5DB22Du},
       {0x3F19999Au, 0x3F4CCCCDu, 0x00000000u, 0x3F860DE6u}},
      {{0xBE4CCCCDu, 0x3F000000u, 0x3DCCCCCDu, 0x3E99999Au},
       {0xBEBAF4BBu, 0x3F69B1E9u, 0x3E3AF4BBu, 0x40220FAFu}},
      // a half turn about x: angle 2 x float(pi / 2)
      {{0x3F800000u, 0, 0, 0}, {0x3F800000u, 0, 0, 0x40490FDBu}},
  };
  for (const auto& k : cases) {
    put4(kIn, k.p);
    EXPECT_EQ(call_this(QuatToAxisAngle, kIn, kOut), 4);
    EXPECT_EQ(words4(kOut), k.a);
  }
}

// The angle through the runtime's arc cosine at both precision settings: at 24 bits its steps are
// rounded to floats and the angle ends one unit lower (worked out in exact arithmetic).
TEST_F(RotationConversionsTest, QuatToAxisAngleFollowsThePrecisionControlThroughTheArcCosine) {
  for (const auto& [cw, angle] : {std::pair<uint16_t, uint32_t>{0x007F, 0x3FC2098Bu},
                                  std::pair<uint16_t, uint32_t>{0x037F, 0x3FC2098Cu}}) {
    c.g_fpu_cw = cw;
    put4(kIn, {0xBDA75DF4u, 0xBF2D9D93u, 0x3D9E19BDu, 0x3F39EAF1u});
    call_this(QuatToAxisAngle, kIn, kOut);
    EXPECT_EQ(ld32(kOut + 12), angle) << std::hex << cw;
  }
}

// The cosine handed to the arc cosine (ST0 on its entry), with the arc cosine a fake answering
// 0.25.
TEST_F(RotationConversionsTest, QuatToAxisAngleClampsTheCosine) {
  auto& acos = fake(guest_addr::Crt_acos, "Crt_acos").does([](GuestContext& g, const FakeCall&) {
    g.st(0) = 0.25;
  });
  struct Case {
    float w;
    double cosine;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{0.5f, 0.5},   {1.0f, 1.0},   {1.0000001f, 1.0},         {2.0f, 1.0},
                        {-1.0f, -1.0}, {-3.0f, -1.0}, {-0.9999999f, -0.9999999f}};
  for (const auto& k : cases) {
    acos.clear();
    put4(kIn, {0x3F800000u, 0, 0, 0});
    stf32(kIn + 12, k.w);
    uint32_t top = c.g_fpu_top;
    call_this(QuatToAxisAngle, kIn, kOut);
    ASSERT_EQ(acos.count(), 1u);
    EXPECT_EQ(acos.call(0).st0, static_cast<double>(static_cast<float>(k.cosine))) << k.w;
    EXPECT_EQ(acos.call(0).ret, guest_addr::QuatToAxisAngle + 1);
    EXPECT_EQ(ldf32(kOut + 12), 0.5f);
    EXPECT_EQ(c.g_fpu_top, top) << "the arc cosine's result is popped";
  }
  acos.clear();
  put4(kIn, {0x3F800000u, 0, 0, 0});
  stf32(kIn + 12, nan);
  call_this(QuatToAxisAngle, kIn, kOut);
  ASSERT_EQ(acos.count(), 1u);
  EXPECT_TRUE(std::isnan(acos.call(0).st0)) << "a NaN passes through";
}

// A vector part no longer than the threshold gives axis +x, angle 0, without the arc cosine.
TEST_F(RotationConversionsTest, QuatToAxisAngleShortAxis) {
  auto& acos = fake(guest_addr::Crt_acos, "Crt_acos");
  // n = 0, n = the threshold exactly (x = 2^-10), n NaN
  const Words4 inputs[] = {
      {0, 0, 0, 0x3F000000u}, {0x3A800000u, 0, 0, 0x3F000000u}, {kNaNBits, 0, 0, 0x3F000000u}};
  for (const auto& p : inputs) {
    put4(kIn, p);
    put4(kOut, {9, 9, 9, 9});
    EXPECT_EQ(call_this(QuatToAxisAngle, kIn, kOut), 4);
    EXPECT_EQ(words4(kOut), (Words4{0x3F800000u, 0, 0, 0}));
  }
  EXPECT_EQ(acos.count(), 0u);
  // Just above the threshold: x = 2^-10 (1 + 2^-10), n > 2^-20; the axis is x / |x| = 1.
  auto& acos2 = fake(guest_addr::Crt_acos, "Crt_acos").does([](GuestContext& g, const FakeCall&) {
    g.st(0) = 0.0;
  });
  put4(kIn, {0x3A802000u, 0, 0, 0x3F000000u});
  call_this(QuatToAxisAngle, kIn, kOut);
  EXPECT_EQ(acos2.count(), 1u);
  EXPECT_EQ(ldf32(kOut), 1.0f);
}

// On its own storage the angle word is written (0) before w is read: the angle is 2 acos 0.
TEST_F(RotationConversionsTest, QuatToAxisAngleInPlaceReadsTheWrittenAngle) {
  auto& acos = fake(guest_addr::Crt_acos, "Crt_acos").does([](GuestContext& g, const FakeCall&) {
    g.st(0) = 1.5;
  });
  put4(kIn, {0x3F800000u, 0, 0, 0x3F000000u});
  call_this(QuatToAxisAngle, kIn, kIn);
  ASSERT_EQ(acos.count(), 1u);
  EXPECT_EQ(acos.call(0).st0, 0.0);
  EXPECT_EQ(ldf32(kIn + 12), 3.0f);
}

// ---------------------------------------------------------------------------------------------
// QuatToMatrixB
// ---------------------------------------------------------------------------------------------

TEST_F(RotationConversionsTest, QuatToMatrixWithoutNormalising) {
  struct Case {
    Words4 q;
    Words16 m;
  };
  const Case cases[] = {
      {{0x3DCCCCCDu, 0x3E4CCCCDu, 0x3E99999Au, 0x3F666666u},
       {0x3F3D70A4u, 0x3F147AE2u, 0xBE999999u, 0, 0xBF000000u, 0x3F4CCCCDu, 0x3E99999Au, 0,
        0x3ED70A3Du, 0xBD75C28Cu, 0x3F666666u, 0, 0, 0, 0, 0x3F800000u}},
      {{0xBF000000u, 0x3E800000u, 0x3F400000u, 0xBE99999Au},
       {0xBE800000u, 0xBF333334u, 0xBF19999Au, 0, 0x3E4CCCCEu, 0xBF200000u, 0x3F2CCCCDu, 0,
        0xBF666666u, 0x3D999998u, 0x3EC00000u, 0, 0, 0, 0, 0x3F800000u}},
  };
  for (const auto& k : cases) {
    put4(kIn, k.q);
    for (uint32_t i = 0; i < 16; ++i) st32(kMat + 4 * i, 0xFFFFFFFFu);
    EXPECT_EQ(call_this(QuatToMatrixB, kIn, kMat), 4);
    Words16 got;
    for (uint32_t i = 0; i < 16; ++i) got[i] = ld32(kMat + 4 * i);
    EXPECT_EQ(got, k.m);
  }
}

// A unit quaternion to a matrix and back comes out as itself (here exactly).
TEST_F(RotationConversionsTest, QuatToMatrixAndBack) {
  put4(kIn, {0, 0, 0, 0x3F800000u});
  call_this(QuatToMatrixB, kIn, kMat);
  call_this(MatrixToQuat, kOut, kMat);
  EXPECT_EQ(words4(kOut), (Words4{0, 0, 0, 0x3F800000u}));
  put4(kIn, {0, 0x3F800000u, 0, 0});
  call_this(QuatToMatrixB, kIn, kMat);
  call_this(MatrixToQuat, kOut, kMat);
  EXPECT_EQ(words4(kOut), (Words4{0, 0x3F800000u, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// The composed conversions
// ---------------------------------------------------------------------------------------------

// The quaternion's matrix goes to RotationToEuler in a local, with the caller's two arguments
// unchanged; its EAX comes back.
TEST_F(RotationConversionsTest, GetAnglesGoesThroughTheMatrix) {
  Words16 seen{};
  auto& to_euler = fake(guest_addr::RotationToEuler, "RotationToEuler")
                       .pops(8)
                       .returns(0x1234u)
                       .does([&seen](GuestContext& g, const FakeCall&) {
                         for (uint32_t i = 0; i < 16; ++i) seen[i] = ld32(g.g_ecx + 4 * i);
                       });
  put4(kIn, {0x3DCCCCCDu, 0x3E4CCCCDu, 0x3E99999Au, 0x3F666666u});
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_this(Transform_GetAngles, kIn, kAngles, 0xABCD0003u), 8);
  EXPECT_EQ(c.g_esp, esp0);
  ASSERT_EQ(to_euler.count(), 1u);
  const FakeCall& k = to_euler.call(0);
  EXPECT_EQ(k.args[0], kAngles);
  EXPECT_EQ(k.args[1], 0xABCD0003u);
  EXPECT_EQ(k.ret, guest_addr::Transform_GetAngles + 2);
  EXPECT_LT(k.ecx, esp0);  // on the guest stack
  EXPECT_EQ(seen, (Words16{0x3F3D70A4u, 0x3F147AE2u, 0xBE999999u, 0, 0xBF000000u, 0x3F4CCCCDu,
                           0x3E99999Au, 0, 0x3ED70A3Du, 0xBD75C28Cu, 0x3F666666u, 0, 0, 0, 0,
                           0x3F800000u}));
}

// Euler angles to a local quaternion by QuatFromEuler, then to axis and angle.
TEST_F(RotationConversionsTest, AxisAngleFromEuler) {
  auto& from_euler = fake(guest_addr::QuatFromEuler, "QuatFromEuler")
                         .pops(8)
                         .does([](GuestContext& g, const FakeCall&) {
                           put4(g.g_ecx, {0x3E99999Au, 0x3ECCCCCDu, 0x00000000u, 0x3F5DB22Du});
                         });
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_this(AxisAngle_FromEuler, kOut, kAngles, 5u), 8);
  ASSERT_EQ(from_euler.count(), 1u);
  EXPECT_EQ(from_euler.call(0).args[0], kAngles);
  EXPECT_EQ(from_euler.call(0).args[1], 5u);
  EXPECT_EQ(from_euler.call(0).ret, guest_addr::AxisAngle_FromEuler + 1);
  EXPECT_LT(from_euler.call(0).ecx, esp0);
  EXPECT_EQ(words4(kOut), (Words4{0x3F19999Au, 0x3F4CCCCDu, 0x00000000u, 0x3F860DE6u}));
}

TEST_F(RotationConversionsTest, AxisAngleFromQuat) {
  put4(kIn, {0xBE4CCCCDu, 0x3F000000u, 0x3DCCCCCDu, 0x3E99999Au});
  EXPECT_EQ(call_this(AxisAngle_FromQuat, kOut, kIn), 4);
  EXPECT_EQ(words4(kOut), (Words4{0xBEBAF4BBu, 0x3F69B1E9u, 0x3E3AF4BBu, 0x40220FAFu}));
}

// A half turn about x: the quaternion (1, 0, 0, 0), axis +x, angle 2 x float(pi / 2). The
// identity has no axis: +x and 0.
TEST_F(RotationConversionsTest, AxisAngleFromMatrix) {
  put_rotation(kMat, kMatrixCases[2].rot);
  EXPECT_EQ(call_this(AxisAngle_FromMatrix, kOut, kMat), 4);
  EXPECT_EQ(words4(kOut), (Words4{0x3F800000u, 0, 0, 0x40490FDBu}));
  put_rotation(kMat, kMatrixCases[0].rot);
  put4(kOut, {9, 9, 9, 9});
  call_this(AxisAngle_FromMatrix, kOut, kMat);
  EXPECT_EQ(words4(kOut), (Words4{0x3F800000u, 0, 0, 0}));
}

}  // namespace rotation_conversions_test
