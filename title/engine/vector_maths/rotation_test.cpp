#include "title/engine/vector_maths/rotation.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace rotation_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kRec = 0x500100;
constexpr uint32_t kQ1 = 0x500200;
constexpr uint32_t kQ2 = 0x500300;
constexpr uint32_t kMat = 0x500400;
constexpr uint32_t kPcSingle = 0x007F;  // x87 control word with 24-bit precision control

constexpr double kPi = 3.141592653589793;
const float kPiF = static_cast<float>(kPi);          // the title's float pi
const float kTurnF = static_cast<float>(2.0 * kPi);  // and its float 2 pi
const float kNaN = std::numeric_limits<float>::quiet_NaN();

uint64_t bits64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return u;
}

// x87 control words: 24-bit precision control, and 53- and 64-bit (the runtime holds x87 values
// as doubles, so both of these give double results).
constexpr uint32_t kControlWords[] = {0x007F, 0x027F, 0x037F};

// Reference arithmetic for the expected values below: x87 arithmetic results go through
// x87_rounded (the fixture's); sine, arctangent and the runtime's arcsine are not affected by the
// precision control.

// Orders as the test's jump table assigns them (the title's assignment is its own data).
enum Order : uint32_t {
  kAxisAngle = 1,
  kXYZ = 2,
  kXZY = 3,
  kYXZ = 4,
  kYZX = 5,
  kZXY = 6,
  kZYX = 7,
};
const char* const kOrderNames[] = {"", "axis", "XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};

using M3 = std::array<std::array<double, 3>, 3>;

M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Rotation matrices acting on column vectors.
M3 rot(int axis, double a) {
  double s = std::sin(a), co = std::cos(a);
  if (axis == 0) return M3{{{1, 0, 0}, {0, co, -s}, {0, s, co}}};
  if (axis == 1) return M3{{{co, 0, s}, {0, 1, 0}, {-s, 0, co}}};
  return M3{{{co, -s, 0}, {s, co, 0}, {0, 0, 1}}};
}

// Axes of the product order of each Euler order.
std::array<int, 3> axes_of(uint32_t order) {
  switch (order) {
    case kXYZ: return {0, 1, 2};
    case kXZY: return {0, 2, 1};
    case kYXZ: return {1, 0, 2};
    case kYZX: return {1, 2, 0};
    case kZXY: return {2, 0, 1};
    default: return {2, 1, 0};
  }
}

// Hamilton product in (x, y, z, w) form, in double.
std::array<double, 4> qmul(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  return {a[3] * b[0] + b[3] * a[0] + (a[1] * b[2] - a[2] * b[1]),
          a[3] * b[1] + b[3] * a[1] + (a[2] * b[0] - a[0] * b[2]),
          a[3] * b[2] + b[3] * a[2] + (a[0] * b[1] - a[1] * b[0]),
          a[3] * b[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2])};
}

std::array<double, 4> axis_quat(int axis, double a) {
  std::array<double, 4> q{0, 0, 0, std::cos(a / 2)};
  q[axis] = std::sin(a / 2);
  return q;
}

class RotationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwoPi, kTurnF);
    stf64(guest_data::DoubleTwoPi, 2.0 * kPi);
    stf32(guest_data::FloatPi, kPiF);
    stf32(guest_data::FloatMinusPi, -kPiF);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_33A558, 0.001f);
    stf32(guest_data::FloatHalfPi, static_cast<float>(kPi / 2));
    stf32(guest_data::FloatMinusHalfPi, static_cast<float>(-kPi / 2));
    put_words(guest_data::QuatFromEuler_JumpTable,
              {QuatFromEulerCase::kAxisAngle, QuatFromEulerCase::kXYZ, QuatFromEulerCase::kXZY,
               QuatFromEulerCase::kYXZ, QuatFromEulerCase::kYZX, QuatFromEulerCase::kZXY,
               QuatFromEulerCase::kZYX});
  }

  // AngleDifference(from, to): ST0 popped; the caller removes the 8 bytes.
  double angle_difference(float from, float to) {
    c.g_fpu_top = 0;
    c.push(bits(to));
    c.push(bits(from));
    EXPECT_EQ(call_std(AngleDifference), 0);
    to_slot_ = ldf32(c.g_esp + 4);
    c.g_esp += 8;
    EXPECT_EQ(c.g_fpu_top, 7u) << "one value on the x87 stack";
    return c.fpop();
  }

  double angle_lerp(float from, float to, float t) {
    c.g_fpu_top = 0;
    c.push(bits(t));
    c.push(bits(to));
    c.push(bits(from));
    EXPECT_EQ(call_std(AngleLerp), 0);
    from_slot_ = ldf32(c.g_esp);
    c.g_esp += 12;
    EXPECT_EQ(c.g_fpu_top, 7u) << "one value on the x87 stack";
    return c.fpop();
  }

  std::array<float, 4> quat_from(uint32_t order, std::initializer_list<float> rec) {
    put_floats(kRec, rec);
    EXPECT_EQ(call_this(QuatFromEuler, kOut, kRec, order), 8);
    std::vector<float> q = floats_at(kOut, 4);
    return {q[0], q[1], q[2], q[3]};
  }

  // The matrix (R_P R_Q R_S)^T of the order's product, stored row by row (m_rc = R[c][r]).
  void put_euler_matrix(uint32_t order, double a0, double a1, double a2) {
    const double angles[3] = {a0, a1, a2};
    std::array<int, 3> ax = axes_of(order);
    M3 r = mul(mul(rot(ax[0], angles[ax[0]]), rot(ax[1], angles[ax[1]])), rot(ax[2], angles[ax[2]]));
    put_rot(r, true);
  }

  void put_rot(const M3& r, bool transpose) {
    for (uint32_t i = 0; i < 16; ++i) stf32(kMat + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
    for (uint32_t i = 0; i < 3; ++i)
      for (uint32_t j = 0; j < 3; ++j)
        stf32(kMat + 4 * (4 * i + j), static_cast<float>(transpose ? r[j][i] : r[i][j]));
  }

  std::vector<float> to_euler(GuestFn fn) {
    put_floats(kOut, {9, 9, 9, 9});
    c.g_eax = 0;
    EXPECT_EQ(call_this(fn, kMat, kOut), 4);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }

  float to_slot_ = 0;
  float from_slot_ = 0;
};

GuestFn euler_fn(uint32_t order) {
  switch (order) {
    case kXYZ: return Matrix_ToEulerXYZ;
    case kXZY: return Matrix_ToEulerXZY;
    case kYXZ: return Matrix_ToEulerYXZ;
    case kYZX: return Matrix_ToEulerYZX;
    case kZXY: return Matrix_ToEulerZXY;
    default: return Matrix_ToEulerZYX;
  }
}

// ------------------------------------------------------------------------------------------------
// AngleDifference
// ------------------------------------------------------------------------------------------------

TEST_F(RotationTest, AngleDifferenceFoldsIntoOneTurnAroundZero) {
  struct Case {
    float from, to;
    double result;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0},
      {1.25f, 1.25f, 0.0},
      {-0.5f, 0.5f, 1.0},
      {0.5f, -0.5f, -1.0},
      // Exactly half a turn comes back with the other sign.
      {0.0f, kPiF, -static_cast<double>(kPiF)},
      {kPiF, 0.0f, static_cast<double>(kPiF)},
      // to 0.5, from 6.0: d = -5.5 goes round once: -5.5 + 2 pi.
      {6.0f, 0.5f, static_cast<double>(-5.5f + kTurnF)},
      // from 0.5, to 6.0: d = 5.5, the stored d is not negative: 5.5 - 2 pi.
      {0.5f, 6.0f, static_cast<double>(5.5f - kTurnF)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(angle_difference(k.from, k.to), k.result) << k.from << " -> " << k.to;
  }
}

TEST_F(RotationTest, AngleDifferenceWrapsBothArgumentsByTheRemainder) {
  // 0.5 and 0.5 + 2 pi differ by whole turns.
  EXPECT_NEAR(angle_difference(0.5f, 0.5f + kTurnF), 0.0, 1e-6);
  EXPECT_NEAR(angle_difference(0.5f - 2 * kTurnF, 0.5f), 0.0, 1e-6);
  // -3 wraps to float(fmod(-3, 2 pi)) + 2 pi = -3 + 2 pi; minus 3 it is 2 pi - 6.
  float wrapped = static_cast<float>(std::fmod(-3.0, 2 * kPi)) + kTurnF;
  EXPECT_EQ(angle_difference(3.0f, -3.0f), static_cast<double>(wrapped) - 3.0);
  // The `to` slot holds the float difference; ECX returns holding the wrapped `to`.
  EXPECT_EQ(to_slot_, wrapped - 3.0f);
  EXPECT_EQ(c.g_ecx, bits(wrapped));
}

TEST_F(RotationTest, AngleDifferenceOfNaNIsNaN) {
  EXPECT_TRUE(std::isnan(angle_difference(kNaN, 1.0f)));
  EXPECT_TRUE(std::isnan(angle_difference(1.0f, kNaN)));
}

TEST_F(RotationTest, AngleDifferenceTailsRunFromTheLocal) {
  const struct {
    GuestFn fn;
    double st0;
  } cases[] = {
      {AngleDifference_Entry20000B, 1.0 + static_cast<double>(kTurnF)},
      {AngleDifference_Entry200011, 1.0},
      {AngleDifference_Entry200013, 1.0 - static_cast<double>(kTurnF)},
  };
  for (const auto& k : cases) {
    uint32_t esp0 = c.g_esp;
    c.g_fpu_top = 0;
    c.fpush(1.0);
    c.push(kTestReturn);
    c.push(0x12345678);  // the local
    k.fn();
    EXPECT_EQ(c.g_esp, esp0);
    EXPECT_EQ(c.g_ecx, 0x12345678u);
    EXPECT_EQ(c.fpop(), k.st0);
  }
}

// The expected result worked out step by step: each argument wrapped into [0, 2 pi) (the double
// remainder rounded to float, plus the float turn when negative), the difference and the turn
// added or taken off on the x87, the difference's float rounding in the `to` slot, and the
// wrapped `to` in ECX (the local that the routine releases by popping into ECX).
struct AngleDifferenceResult {
  uint64_t st0;
  uint32_t to_slot;
  uint32_t ecx;
};

AngleDifferenceResult angle_difference_reference(uint32_t cw, float from, float to) {
  auto wrap = [](float v) {
    if (0.0f <= v && v < kTurnF) return v;
    float r = static_cast<float>(std::fmod(static_cast<double>(v), 2.0 * kPi));
    if (r < 0.0f) r = r + kTurnF;
    return r;
  };
  float wrapped_to = wrap(to);
  float wrapped_from = wrap(from);
  double d = x87_rounded(cw, static_cast<double>(wrapped_to) - static_cast<double>(wrapped_from));
  float slot = static_cast<float>(d);
  double r = d;
  if (!(std::fabs(d) < static_cast<double>(kPiF))) {
    r = slot < 0.0f ? x87_rounded(cw, d + static_cast<double>(kTurnF))
                    : x87_rounded(cw, d - static_cast<double>(kTurnF));
  }
  return {bits64(r), bits(slot), bits(wrapped_to)};
}

TEST_F(RotationTest, AngleDifferenceBitForBitAtEachPrecision) {
  struct Case {
    float from, to;
    bool precision_matters;  // the difference or the turn added is no float
  };
  const Case cases[] = {
      {0.1f, 3.0f, true},    // |d| below pi
      {0.1f, 4.0f, true},    // d above pi: a turn taken off
      {5.9f, 0.3f, true},    // d below -pi: a turn added
      {-0.7f, 0.3f, true},   // `from` wrapped by the remainder
      {7.25f, -1.5f, true},  // both wrapped
      {0.5f, 2.5f, false},   // exact in single precision
  };
  for (uint32_t cw : kControlWords) {
    for (const Case& k : cases) {
      c.g_fpu_cw = cw;
      double r = angle_difference(k.from, k.to);
      AngleDifferenceResult expect = angle_difference_reference(cw, k.from, k.to);
      EXPECT_EQ(bits64(r), expect.st0) << std::hex << cw << " " << k.from << " -> " << k.to;
      EXPECT_EQ(bits(to_slot_), expect.to_slot) << std::hex << cw << " " << k.from;
      EXPECT_EQ(c.g_ecx, expect.ecx) << std::hex << cw << " " << k.from << ": the wrapped `to`";
    }
  }
  for (const Case& k : cases) {
    EXPECT_EQ(angle_difference_reference(0x007F, k.from, k.to).st0 !=
                  angle_difference_reference(0x027F, k.from, k.to).st0,
              k.precision_matters)
        << k.from << " -> " << k.to;
  }
}

// ------------------------------------------------------------------------------------------------
// AngleLerp
// ------------------------------------------------------------------------------------------------

TEST_F(RotationTest, AngleLerpTakesTheShorterWayAndFolds) {
  struct Case {
    float from, to, t;
    double result;
  };
  const float moved = 3.0f - kTurnF;  // 3 moved down one turn (-3.2831855)
  const Case cases[] = {
      {0.5f, 1.0f, 0.0f, 0.5},
      {0.5f, 1.0f, 1.0f, 1.0},
      {0.5f, 1.5f, 0.5f, 1.0},
      // 3 -> -3: from moves to 3 - 2 pi; at t = 0 that folds back to 3.
      {3.0f, -3.0f, 0.0f, static_cast<double>(moved + kTurnF)},
      // at t = 1: -3.
      {3.0f, -3.0f, 1.0f, static_cast<double>(moved + (-3.0f - moved))},
      // -3 -> 3 the other way: from moves up to 2 pi - 3; at t = 1 it is 3.
      {-3.0f, 3.0f, 1.0f, static_cast<double>((kTurnF - 3.0f) + (3.0f - (kTurnF - 3.0f)))},
      // A from more than one turn away folds by the remainder: 7 -> 7.5 at t = 0 is 7 - 2 pi.
      {7.0f, 7.5f, 0.0f, static_cast<double>(static_cast<float>(std::fmod(7.0, 2 * kPi)))},
  };
  for (const Case& k : cases) {
    double r = angle_lerp(k.from, k.to, k.t);
    EXPECT_EQ(r, k.result) << k.from << " -> " << k.to << " at " << k.t;
    EXPECT_EQ(from_slot_, static_cast<float>(r));
  }
  EXPECT_EQ(moved + kTurnF, 3.0f);
  // Halfway from 3 to -3 crosses +-pi, not 0.
  EXPECT_NEAR(std::fabs(angle_lerp(3.0f, -3.0f, 0.5f)), kPi, 1e-6);
}

TEST_F(RotationTest, AngleLerpResultIsAFloatAtDoublePrecision) {
  c.g_fpu_cw = 0x027F;  // 53-bit precision control
  double r = angle_lerp(0.1f, 0.3f, 1.0f / 3.0f);
  EXPECT_EQ(r, static_cast<double>(static_cast<float>(r)));
  // The x87 sum itself is not a float here, so the store did round it.
  double exact = 0.1f + (static_cast<double>(0.3f - 0.1f) * (1.0f / 3.0f));
  EXPECT_EQ(r, static_cast<double>(static_cast<float>(exact)));
  // With 24-bit precision control every step rounds to float.
  c.g_fpu_cw = kPcSingle;
  EXPECT_EQ(angle_lerp(0.1f, 0.3f, 1.0f / 3.0f),
            static_cast<double>(((0.3f - 0.1f) * (1.0f / 3.0f)) + 0.1f));
}

TEST_F(RotationTest, AngleLerpOfNaNIsNaN) {
  EXPECT_TRUE(std::isnan(angle_lerp(kNaN, 1.0f, 0.5f)));
  EXPECT_TRUE(std::isnan(angle_lerp(1.0f, 1.0f, kNaN)));
}

TEST_F(RotationTest, AngleLerpInteriorEntries) {
  // AngleLerp_Entry200026: `to` from XMM6 instead of the stack slot (the slot still serves step 3).
  c.g_xmm[6].f32[0] = -3.0f;
  c.push(bits(0.0f));
  c.push(bits(-3.0f));
  c.push(bits(3.0f));
  c.g_fpu_top = 0;
  call_std(AngleLerp_Entry200026);
  EXPECT_EQ(c.fpop(), static_cast<double>((3.0f - kTurnF) + kTurnF));
  c.g_esp += 12;

  // AngleLerp_Entry2000EB: XMM7 + 2 pi into the `from` slot and onto the x87 stack.
  c.g_xmm[7].f32[0] = -1.0f;
  c.push(0);
  c.push(0);
  c.push(0);
  call_std(AngleLerp_Entry2000EB);
  EXPECT_EQ(c.fpop(), static_cast<double>(-1.0f + kTurnF));
  EXPECT_EQ(ldf32(c.g_esp), -1.0f + kTurnF);
  c.g_esp += 12;

  // AngleLerp_Entry200047: XMM6 = 4 > pi moves XMM7 up a turn into the `from` slot; at t = 0 that
  // is folded back down by the remainder branch.
  c.g_xmm[6].f32[0] = 4.0f;
  c.g_xmm[7].f32[0] = -2.0f;
  c.push(bits(0.0f));
  c.push(bits(2.0f));
  c.push(bits(-2.0f));
  call_std(AngleLerp_Entry200047);
  EXPECT_EQ(c.fpop(), static_cast<double>((-2.0f + kTurnF) - kTurnF));
  EXPECT_EQ(ldf32(c.g_esp + 4), -2.0f + kTurnF);  // the remainder in the `to` slot
  c.g_esp += 12;
}

// ------------------------------------------------------------------------------------------------
// QuatFromEuler
// ------------------------------------------------------------------------------------------------

TEST_F(RotationTest, QuatFromEulerCopiesTheRecordForOrdersOutside1To7) {
  for (uint32_t order : {0u, 8u, 9u, 100u, 255u, 0x300u}) {
    put_words(kRec, {0x3F800000, 0x7FC00001, 0xFFFFFFFF, 0x80000000});
    put_words(kOut, {0, 0, 0, 0});
    EXPECT_EQ(call_this(QuatFromEuler, kOut, kRec, order), 8) << order;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), ld32(kRec + 4 * i)) << order;
  }
}

TEST_F(RotationTest, QuatFromEulerReadsOnlyTheLowByteOfTheOrder) {
  auto a = quat_from(kXYZ, {0.3f, -0.7f, 1.1f, 0});
  auto b = quat_from(0x100 | kXYZ, {0.3f, -0.7f, 1.1f, 0});
  EXPECT_EQ(a, b);
}

TEST_F(RotationTest, QuatFromEulerOfZeroAnglesIsTheIdentity) {
  for (uint32_t order = kXYZ; order <= kZYX; ++order) {
    EXPECT_EQ(quat_from(order, {0, 0, 0, 5}), (std::array<float, 4>{0, 0, 0, 1})) << order;
  }
}

TEST_F(RotationTest, QuatFromEulerOfOneAngleIsTheSameInEveryOrder) {
  const float a = 0.8f;
  const float s = static_cast<float>(std::sin(0.4));
  const float co = static_cast<float>(std::cos(0.4));
  for (int axis = 0; axis < 3; ++axis) {
    for (uint32_t order = kXYZ; order <= kZYX; ++order) {
      float rec[3] = {0, 0, 0};
      rec[axis] = a;
      auto q = quat_from(order, {rec[0], rec[1], rec[2], 0});
      for (int i = 0; i < 3; ++i) EXPECT_EQ(q[i], i == axis ? s : 0.0f) << kOrderNames[order];
      EXPECT_EQ(q[3], co) << kOrderNames[order];
    }
  }
}

// Each body is the Hamilton product of the three axis quaternions in its order.
TEST_F(RotationTest, QuatFromEulerBodiesAreTheProductsInTheirOrder) {
  const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {-2.5f, 0.2f, 3.0f}, {1.4f, 1.5f, -0.6f}};
  for (const auto& ang : angles) {
    for (uint32_t order = kXYZ; order <= kZYX; ++order) {
      std::array<int, 3> ax = axes_of(order);
      std::array<double, 4> ref = qmul(qmul(axis_quat(ax[0], ang[ax[0]]), axis_quat(ax[1], ang[ax[1]])),
                                       axis_quat(ax[2], ang[ax[2]]));
      auto q = quat_from(order, {ang[0], ang[1], ang[2], 0});
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], ref[i], 3e-7) << kOrderNames[order] << " " << i;
    }
  }
}

// The single-precision products follow (f1 x f0) x f2, the first product on the left.
TEST_F(RotationTest, QuatFromEulerFormsEachComponentInSinglePrecision) {
  const float a0 = 0.3f, a1 = -0.7f, a2 = 1.1f;
  float s0 = static_cast<float>(std::sin(static_cast<double>(a0) * 0.5));
  float c0 = static_cast<float>(std::cos(static_cast<double>(a0) * 0.5));
  float s1 = static_cast<float>(std::sin(static_cast<double>(a1) * 0.5));
  float c1 = static_cast<float>(std::cos(static_cast<double>(a1) * 0.5));
  float s2 = static_cast<float>(std::sin(static_cast<double>(a2) * 0.5));
  float c2 = static_cast<float>(std::cos(static_cast<double>(a2) * 0.5));
  // Z.Y.X: signs - + - +.
  std::array<float, 4> expect = {(c1 * s0) * c2 - (s1 * c0) * s2, (s1 * c0) * c2 + (c1 * s0) * s2,
                                 (c1 * c0) * s2 - (s1 * s0) * c2, (c1 * c0) * c2 + (s1 * s0) * s2};
  EXPECT_EQ(quat_from(kZYX, {a0, a1, a2, 0}), expect);
}

TEST_F(RotationTest, QuatFromAxisAngle) {
  // Angle 0: the vector part is 0 with the axis components' signs, w = 1.
  auto q = quat_from(kAxisAngle, {-1, 0, 1, 0});
  EXPECT_EQ(q, (std::array<float, 4>{-0.0f, 0, 0, 1}));
  EXPECT_TRUE(std::signbit(q[0]));
  // The axis is not normalised: length 2 gives a vector part twice as long.
  q = quat_from(kAxisAngle, {0, 2, 0, static_cast<float>(kPi / 2)});
  EXPECT_NEAR(q[1], 2 * std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(q[3], std::sqrt(0.5), 1e-6);
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[2], 0.0f);
}

TEST_F(RotationTest, QuatFromEulerLeavesHugeHalfAnglesUnchanged) {
  // Half angle 2^64: FSIN and FCOS keep their operand and set C2.
  auto q = quat_from(kAxisAngle, {1, 0, 0.5f, 0x1p65f});
  EXPECT_EQ(q, (std::array<float, 4>{0x1p64f, 0, 0x1p63f, 0x1p64f}));
  EXPECT_NE(c.g_fpu_sw & kFpuC2, 0u);
  q = quat_from(kXYZ, {0x1p65f, 0, 0, 0});
  // s0 = c0 = 2^64: x = 2^64 x 1 x 1, w = 2^64.
  EXPECT_EQ(q, (std::array<float, 4>{0x1p64f, 0, 0, 0x1p64f}));
}

TEST_F(RotationTest, QuatFromEulerMayWriteOverItsRecord) {
  auto expect = quat_from(kYZX, {0.3f, -0.7f, 1.1f, 0});
  put_floats(kRec, {0.3f, -0.7f, 1.1f, 0});
  call_this(QuatFromEuler, kRec, kRec, static_cast<uint32_t>(kYZX));
  std::vector<float> got = floats_at(kRec, 4);
  EXPECT_EQ((std::array<float, 4>{got[0], got[1], got[2], got[3]}), expect);
}

TEST_F(RotationTest, QuatFromEulerJumpsToOtherTableEntriesByAddress) {
  st32(guest_data::QuatFromEuler_JumpTable + 4 * 2, 0x123450);
  FakeGuestFunction& other = fake(0x123450, "Other").pops(8);
  put_floats(kRec, {1, 2, 3, 4});
  EXPECT_EQ(call_this(QuatFromEuler, kOut, kRec, 3u), 8);
  ASSERT_EQ(other.count(), 1u);
  EXPECT_EQ(other.call(0).ret, kTestReturn);  // run in place of the jump
  EXPECT_EQ(other.call(0).ecx, kOut);
  EXPECT_EQ(other.call(0).args[0], kRec);

  // An entry that nothing answers for: the stack stays balanced.
  st32(guest_data::QuatFromEuler_JumpTable + 4 * 2, 0x123460);
  EXPECT_EQ(call_this(QuatFromEuler, kOut, kRec, 3u), 8);
  EXPECT_EQ(c.g_esp, kStackTop);
}

// ------------------------------------------------------------------------------------------------
// QuatSlerp, QuatRotateVector, Matrix_GetQuat, Matrix_SetScale
// ------------------------------------------------------------------------------------------------

class SlerpTest : public RotationTest {
 protected:
  std::vector<float> slerp(std::initializer_list<float> q1, std::initializer_list<float> q2, float t) {
    put_floats(kQ1, q1);
    put_floats(kQ2, q2);
    put_floats(kOut, {9, 9, 9, 9});
    c.g_eax = 0;
    EXPECT_EQ(call_this(QuatSlerp, kQ1, kOut, kQ2, t), 12);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
};

TEST_F(SlerpTest, EndsAndMiddleOfTheArc) {
  const float r = static_cast<float>(std::sqrt(0.5));  // a quarter turn about Z: (0, 0, r, r)
  struct Case {
    float t;
    std::array<double, 4> expect;
  };
  const Case cases[] = {
      {0.0f, {0, 0, 0, 1}},
      {1.0f, {0, 0, r, r}},
      {0.5f, {0, 0, std::sin(kPi / 8), std::cos(kPi / 8)}},
      {0.25f, {0, 0, std::sin(kPi / 16), std::cos(kPi / 16)}},
  };
  for (const Case& k : cases) {
    std::vector<float> q = slerp({0, 0, 0, 1}, {0, 0, r, r}, k.t);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], k.expect[i], 2e-7) << k.t << " " << i;
  }
}

TEST_F(SlerpTest, CopiesQ1WhenTheArcIsTooShortOrTheDotNaN) {
  const float q1[4] = {0.6f, 0.0f, 0.0f, 0.8f};  // dot with itself rounds to exactly 1
  ASSERT_EQ(0.6f * 0.6f + 0.8f * 0.8f, 1.0f);
  for (float t : {0.0f, 0.3f, 1.0f, 2.0f}) {
    EXPECT_EQ(slerp({q1[0], q1[1], q1[2], q1[3]}, {q1[0], q1[1], q1[2], q1[3]}, t),
              (std::vector<float>{0.6f, 0, 0, 0.8f}));
    // q and -q: dot -1 flips to 1.
    EXPECT_EQ(slerp({q1[0], q1[1], q1[2], q1[3]}, {-q1[0], -q1[1], -q1[2], -q1[3]}, t),
              (std::vector<float>{0.6f, 0, 0, 0.8f}));
  }
  // A NaN anywhere: q1 bit for bit (the NaN component too).
  std::vector<float> q = slerp({0, 0, 0, 1}, {0, kNaN, 0, 1}, 0.5f);
  EXPECT_EQ(q, (std::vector<float>{0, 0, 0, 1}));
  put_words(kQ1, {0x7FC00123, 0, 0, 0x3F800000});
  put_floats(kQ2, {0, 0, 0, 1});
  call_this(QuatSlerp, kQ1, kOut, kQ2, 0.5f);
  EXPECT_EQ(ld32(kOut), 0x7FC00123u);
}

TEST_F(SlerpTest, NegativeDotInterpolatesTowardsMinusQ2) {
  const float r = static_cast<float>(std::sqrt(0.5));
  // -q2 is the quarter turn about Z; halfway lies the eighth turn, with w > 0.
  std::vector<float> q = slerp({0, 0, 0, 1}, {0, 0, -r, -r}, 0.5f);
  EXPECT_NEAR(q[2], std::sin(kPi / 8), 2e-7);
  EXPECT_NEAR(q[3], std::cos(kPi / 8), 2e-7);
  q = slerp({0, 0, 0, 1}, {0, 0, -r, -r}, 1.0f);
  EXPECT_NEAR(q[2], r, 2e-7);
  EXPECT_NEAR(q[3], r, 2e-7);
}

TEST_F(SlerpTest, OutMayBeAnInput) {
  const float r = static_cast<float>(std::sqrt(0.5));
  std::vector<float> expect = slerp({0, 0, 0, 1}, {0, 0, r, r}, 0.5f);
  put_floats(kQ1, {0, 0, 0, 1});
  put_floats(kQ2, {0, 0, r, r});
  call_this(QuatSlerp, kQ1, kQ1, kQ2, 0.5f);
  EXPECT_EQ(floats_at(kQ1, 4), expect);
}

// The expected quaternion worked out step by step: the dot product and the weights' products in
// single precision, 1 - dot x dot, the square root, the angle's product and difference and the
// sines' products on the x87 (each rounded as the precision control says), the arctangent and
// the weights rounded to float.
std::array<uint32_t, 4> slerp_reference(uint32_t cw, const std::array<float, 4>& a,
                                        const std::array<float, 4>& b, float t, float min_sine) {
  std::array<uint32_t, 4> q1 = {bits(a[0]), bits(a[1]), bits(a[2]), bits(a[3])};
  float dot = ((a[2] * b[2] + a[1] * b[1]) + a[0] * b[0]) + a[3] * b[3];
  bool flip = false;
  if (dot < 0.0f) {
    dot = 0.0f - dot;
    flip = true;
  }
  double u = std::fabs(
      x87_rounded(cw, 1.0 - x87_rounded(cw, static_cast<double>(dot) * static_cast<double>(dot))));
  if (std::isnan(u)) return q1;
  float s = static_cast<float>(x87_rounded(cw, std::sqrt(u)));
  if (min_sine > s) return q1;
  float theta = static_cast<float>(std::atan2(static_cast<double>(s), static_cast<double>(dot)));
  float inv = s != 0.0f ? 1.0f / s : 0.0f;
  double angle = x87_rounded(cw, static_cast<double>(theta) * static_cast<double>(t));
  double rest = x87_rounded(cw, static_cast<double>(theta) - angle);
  float w1 = static_cast<float>(x87_rounded(cw, std::sin(rest) * static_cast<double>(inv)));
  float w2 = static_cast<float>(x87_rounded(cw, std::sin(angle) * static_cast<double>(inv)));
  if (flip) w2 = 0.0f - w2;
  std::array<uint32_t, 4> out;
  for (int i = 0; i < 4; ++i) out[i] = bits(a[i] * w1 + b[i] * w2);
  return out;
}

TEST_F(SlerpTest, BitForBitAtEachPrecision) {
  struct Case {
    std::array<float, 4> q1, q2;
    float t;
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, {0, 0, 0.3f, 0.9539392f}, 0.3f},
      {{0.1f, 0.2f, 0.3f, 0.9273618f}, {-0.2f, 0.1f, 0.25f, 0.9420722f}, 0.35f},
      {{0.1f, 0.2f, 0.3f, 0.9273618f}, {0.2f, -0.1f, -0.25f, -0.9420722f}, 0.45f},  // negative dot
      {{0.5f, 0.5f, 0.5f, 0.5f}, {0.4f, 0.6f, 0.5f, 0.4795832f}, 0.125f},
  };
  for (uint32_t cw : kControlWords) {
    for (const Case& k : cases) {
      c.g_fpu_cw = cw;
      std::vector<float> q =
          slerp({k.q1[0], k.q1[1], k.q1[2], k.q1[3]}, {k.q2[0], k.q2[1], k.q2[2], k.q2[3]}, k.t);
      std::array<uint32_t, 4> expect = slerp_reference(cw, k.q1, k.q2, k.t, 0.001f);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bits(q[static_cast<size_t>(i)]), expect[static_cast<size_t>(i)])
            << std::hex << cw << " t " << k.t << " component " << i;
      }
    }
  }
  // The cases are ones where the precision control changes the result.
  for (const Case& k : cases) {
    EXPECT_NE(slerp_reference(0x007F, k.q1, k.q2, k.t, 0.001f),
              slerp_reference(0x027F, k.q1, k.q2, k.t, 0.001f))
        << k.t;
  }
}

// Anchors for the reference above, worked out apart from it (a separate script following the
// steps of the slerp with each single-precision step rounded through a 32-bit float, and the x87
// steps rounded to single only under 24-bit control): the first case's eighth of the way and the
// negative-dot case, at 24-bit and at 53-bit control.
TEST_F(SlerpTest, AnchorValuesWorkedOutApart) {
  struct Anchor {
    std::array<float, 4> q1, q2;
    float t;
    uint32_t cw;
    std::array<uint32_t, 4> expect;
  };
  const Anchor anchors[] = {
      {{0, 0, 0, 1},
       {0, 0, 0.3f, 0.9539392f},
       0.3f,
       0x007F,
       {0x00000000, 0x00000000, 0x3DBAF14D, 0x3F7EEE66}},
      {{0, 0, 0, 1},
       {0, 0, 0.3f, 0.9539392f},
       0.3f,
       0x027F,
       {0x00000000, 0x00000000, 0x3DBAF14E, 0x3F7EEE67}},
      {{0.1f, 0.2f, 0.3f, 0.9273618f},
       {0.2f, -0.1f, -0.25f, -0.9420722f},
       0.45f,
       0x007F,
       {0xBD11C045, 0x3E20BB96, 0x3E8FE910, 0x3F723329}},
      {{0.1f, 0.2f, 0.3f, 0.9273618f},
       {0.2f, -0.1f, -0.25f, -0.9420722f},
       0.45f,
       0x027F,
       {0xBD11C044, 0x3E20BB96, 0x3E8FE910, 0x3F72332A}},
  };
  for (const Anchor& k : anchors) {
    c.g_fpu_cw = k.cw;
    std::vector<float> q =
        slerp({k.q1[0], k.q1[1], k.q1[2], k.q1[3]}, {k.q2[0], k.q2[1], k.q2[2], k.q2[3]}, k.t);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(bits(q[i]), k.expect[i]) << std::hex << k.cw << " " << i;
    EXPECT_EQ(slerp_reference(k.cw, k.q1, k.q2, k.t, 0.001f), k.expect) << std::hex << k.cw;
  }
}

TEST_F(RotationTest, QuatRotateVector) {
  const float r = static_cast<float>(std::sqrt(0.5));
  struct Case {
    std::array<float, 4> q;
    std::array<float, 4> expect;
    float tolerance;
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, {1.5f, -2, 3, 0}, 0},   // identity; v.w is not read
      {{0, 0, 1, 0}, {-1.5f, 2, 3, 0}, 0},   // half turn about Z
      {{1, 0, 0, 0}, {1.5f, 2, -3, 0}, 0},   // half turn about X
      {{0, 0, r, r}, {2, 1.5f, 3, 0}, 1e-6f},  // quarter turn about Z: (x, y) -> (-y, x)
  };
  for (const Case& k : cases) {
    put_floats(kQ1, {k.q[0], k.q[1], k.q[2], k.q[3]});
    put_floats(kRec, {1.5f, -2, 3, 7});
    EXPECT_EQ(call_this(QuatRotateVector, kQ1, kOut, kRec), 8);
    EXPECT_EQ(c.g_eax, kOut);
    std::vector<float> v = floats_at(kOut, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], k.expect[i], k.tolerance) << i;
  }
  // In place.
  put_floats(kRec, {1, 0, 0, 7});
  put_floats(kQ1, {0, 0, 1, 0});
  call_this(QuatRotateVector, kQ1, kRec, kRec);
  EXPECT_EQ(floats_at(kRec, 4), (std::vector<float>{-1, 0, 0, 0}));
}

// Every step rounds to a float, whatever the control word, and each output sums its bracket
// innermost first: v + (w U + (a - b)). Worked out in python, each product, difference and sum
// rounded to a float; summed as (v + w U) + (a - b), or v + ((w U + a) - b), the three outputs
// come out 1 to 4 units lower.
TEST_F(RotationTest, QuatRotateVectorSumsEachBracketInnermostFirst) {
  for (uint16_t cw : {uint16_t{0x007F}, uint16_t{0x037F}}) {
    c.g_fpu_cw = cw;
    put_floats(kQ1, {-0x1.5d4f4ap-2f, -0x1.4d52bcp-1f, 0x1.5aa348p-1f, 0x1.36e3e4p-5f});
    put_floats(kRec, {-0x1.0d3056p+1f, -0x1.a4ee3ep+0f, -0x1.4b0fccp+1f, 7.0f});
    call_this(QuatRotateVector, kQ1, kOut, kRec);
    EXPECT_EQ(words_at(kOut, 4), (std::vector<uint32_t>{0x40123035, 0x3FB553AD, 0x40245070, 0}))
        << std::hex << cw;
  }
}

TEST_F(RotationTest, MatrixGetQuatCallsMatrixToQuatOnTheOutput) {
  FakeGuestFunction& to_quat = fake(guest_addr::MatrixToQuat, "MatrixToQuat").pops(4);
  EXPECT_EQ(call_this(Matrix_GetQuat, kMat, kOut), 4);
  ASSERT_EQ(to_quat.count(), 1u);
  EXPECT_EQ(to_quat.call(0).ecx, kOut);
  EXPECT_EQ(to_quat.call(0).args[0], kMat);
}

TEST_F(RotationTest, MatrixSetScale) {
  for (uint32_t i = 0; i < 16; ++i) stf32(kMat + 4 * i, 5.0f);
  EXPECT_EQ(call_this(Matrix_SetScale, kMat, 1.0f, 1.0f, 1.0f), 12);
  EXPECT_EQ(c.g_eax, kMat);
  EXPECT_EQ(floats_at(kMat, 16), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  call_this(Matrix_SetScale, kMat, 2.0f, -3.0f, 0.5f);
  EXPECT_EQ(floats_at(kMat, 16),
            (std::vector<float>{2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}));
}

// ------------------------------------------------------------------------------------------------
// Matrix to Euler angles
// ------------------------------------------------------------------------------------------------

TEST_F(RotationTest, MatrixToEulerOfTheIdentityIsZero) {
  for (uint32_t order = kXYZ; order <= kZYX; ++order) {
    put_euler_matrix(order, 0, 0, 0);
    EXPECT_EQ(to_euler(euler_fn(order)), (std::vector<float>{0, 0, 0, 0})) << kOrderNames[order];
  }
}

TEST_F(RotationTest, MatrixToEulerOfOneAxisGivesThatAngle) {
  for (uint32_t order = kXYZ; order <= kZYX; ++order) {
    for (int axis = 0; axis < 3; ++axis) {
      for (double a : {0.4, -1.2, 1.5}) {
        double ang[3] = {0, 0, 0};
        ang[axis] = a;
        put_euler_matrix(order, ang[0], ang[1], ang[2]);
        std::vector<float> e = to_euler(euler_fn(order));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], ang[i], 2e-6) << kOrderNames[order] << axis;
        EXPECT_EQ(e[3], 0.0f);
      }
    }
  }
}

TEST_F(RotationTest, MatrixToEulerRoundTripsEveryOrder) {
  const double angles[][3] = {{0.3, -0.7, 1.1}, {-2.5, 0.2, 3.0}, {1.4, -1.3, -0.6}, {3.1, 1.2, -3.1}};
  for (uint32_t order = kXYZ; order <= kZYX; ++order) {
    std::array<int, 3> ax = axes_of(order);
    for (const auto& a : angles) {
      // The middle axis of the order takes the angle inside (-pi/2, pi/2).
      double ang[3] = {a[0], a[2], a[1]};
      ang[ax[1]] = a[1];
      ang[ax[0]] = a[0];
      ang[ax[2]] = a[2];
      put_euler_matrix(order, ang[0], ang[1], ang[2]);
      std::vector<float> e = to_euler(euler_fn(order));
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], ang[i], 1e-5) << kOrderNames[order] << " " << i;
    }
  }
}

// QuatFromEuler and the matrix routines agree on what each order means.
TEST_F(RotationTest, MatrixToEulerInvertsQuatFromEuler) {
  for (uint32_t order = kXYZ; order <= kZYX; ++order) {
    auto q = quat_from(order, {0.3f, -0.7f, 1.1f, 0});
    double x = q[0], y = q[1], z = q[2], w = q[3];
    M3 r{{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
    put_rot(r, true);
    std::vector<float> e = to_euler(euler_fn(order));
    EXPECT_NEAR(e[0], 0.3, 2e-6) << kOrderNames[order];
    EXPECT_NEAR(e[1], -0.7, 2e-6) << kOrderNames[order];
    EXPECT_NEAR(e[2], 1.1, 2e-6) << kOrderNames[order];
  }
}

// Gimbal branches, with the key element at 1, beyond 1 by rounding, NaN, and at -1. The elements
// not read by a branch are left at 0.
TEST_F(RotationTest, MatrixToEulerGimbalBranches) {
  const float hp = static_cast<float>(kPi / 2);
  const float at = static_cast<float>(std::atan2(0.6, 0.8));
  struct Case {
    uint32_t order;
    int kr, kc;            // key element
    int yr, yc, xr, xc;    // the arctangent's operands m_y, m_x (0.6, 0.8)
    std::array<float, 3> high;  // k >= 1 or NaN
    std::array<float, 3> low;   // k <= -1
  };
  const Case cases[] = {
      {kXYZ, 2, 0, 0, 1, 1, 1, {at, hp, 0}, {-at, -hp, 0}},
      {kXZY, 1, 0, 0, 2, 2, 2, {-at, 0, -hp}, {at, 0, hp}},
      {kYXZ, 2, 1, 1, 0, 0, 0, {-hp, -at, 0}, {hp, at, 0}},
      {kYZX, 0, 1, 1, 2, 2, 2, {0, at, hp}, {0, -at, -hp}},
      {kZXY, 1, 2, 2, 0, 0, 0, {hp, 0, at}, {-hp, 0, -at}},
      // atan2(-m10, -m20) lies in the third quadrant; -atan2(m10, m20) is -at.
      {kZYX, 0, 2, 1, 0, 2, 0, {0, -hp, static_cast<float>(std::atan2(-0.6, -0.8))}, {0, hp, -at}},
  };
  for (const Case& k : cases) {
    for (float key : {1.0f, std::nextafter(1.0f, 2.0f), kNaN, -1.0f, std::nextafter(-1.0f, -2.0f)}) {
      M3 m{};
      m[k.kr][k.kc] = key;
      m[k.yr][k.yc] = 0.6;
      m[k.xr][k.xc] = 0.8;
      put_rot(m, false);
      std::vector<float> e = to_euler(euler_fn(k.order));
      const std::array<float, 3>& expect = (key < 0.0f) ? k.low : k.high;
      EXPECT_EQ((std::array<float, 3>{e[0], e[1], e[2]}), expect) << kOrderNames[k.order] << " " << key;
      EXPECT_EQ(e[3], 0.0f);
    }
  }
}

// The general branch's arcsine goes to the runtime routine, with -m formed as 0.0 - m.
TEST_F(RotationTest, MatrixToEulerCallsTheArcsineRoutine) {
  FakeGuestFunction& asin =
      fake(guest_addr::Crt_asin, "asin").does([](GuestContext& g, const FakeCall&) {
        g.st(0) = 0.25;
      });
  struct Case {
    uint32_t order;
    int r, col;
    bool negated;
    int slot;  // output component of the arcsine
  };
  const Case cases[] = {
      {kXYZ, 2, 0, false, 1}, {kXZY, 1, 0, true, 2}, {kYXZ, 2, 1, true, 0},
      {kYZX, 0, 1, false, 2}, {kZXY, 1, 2, false, 0}, {kZYX, 0, 2, true, 1},
  };
  for (const Case& k : cases) {
    asin.clear();
    M3 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    m[k.r][k.col] = 0.0;  // 0.0 - 0.0 is +0 where FCHS would give -0
    put_rot(m, false);
    std::vector<float> e = to_euler(euler_fn(k.order));
    ASSERT_EQ(asin.count(), 1u) << kOrderNames[k.order];
    EXPECT_EQ(asin.call(0).st0, 0.0);
    EXPECT_FALSE(std::signbit(asin.call(0).st0)) << kOrderNames[k.order];
    EXPECT_EQ(e[k.slot], 0.25f) << kOrderNames[k.order];
    asin.clear();
    m[k.r][k.col] = 0.5;
    put_rot(m, false);
    to_euler(euler_fn(k.order));
    ASSERT_EQ(asin.count(), 1u);
    EXPECT_EQ(asin.call(0).st0, k.negated ? -0.5 : 0.5) << kOrderNames[k.order];
  }
  EXPECT_EQ(c.g_fpu_top, 0u);
}

// The expected angles worked out from the table of each routine: the arctangent of the elements
// (negated exactly where the table writes -m) and the arcsine (of 0.0 - m in single precision
// where the table writes -m), each rounded to float; in the gimbal branches the constant +-pi/2
// and 0. Neither depends on the precision control.
std::array<uint32_t, 4> to_euler_reference(uint32_t order, const float m[3][3]) {
  const float hp = static_cast<float>(kPi / 2);
  auto at = [](double y, double x) { return static_cast<float>(std::atan2(y, x)); };
  auto neg_at = [](double y, double x) { return static_cast<float>(-std::atan2(y, x)); };
  auto as = [hp](float v) {
    if (v < -1.0f) return -hp;
    if (v > 1.0f) return hp;
    return static_cast<float>(std::asin(static_cast<double>(v)));
  };
  auto e = [m](int r, int col) { return static_cast<double>(m[r][col]); };
  // Per routine: the key element, then the angles of the general branch, of k >= 1.0 (or NaN)
  // and of k <= -1.0.
  using A3 = std::array<float, 3>;
  float key;
  A3 general, high, low;
  switch (order) {
    case kXYZ:
      key = m[2][0];
      general = {at(-e(2, 1), e(2, 2)), as(m[2][0]), at(-e(1, 0), e(0, 0))};
      high = {at(e(0, 1), e(1, 1)), hp, 0};
      low = {neg_at(e(0, 1), e(1, 1)), -hp, 0};
      break;
    case kXZY:
      key = m[1][0];
      general = {at(e(1, 2), e(1, 1)), at(e(2, 0), e(0, 0)), as(0.0f - m[1][0])};
      high = {at(-e(0, 2), e(2, 2)), 0, -hp};
      low = {at(e(0, 2), e(2, 2)), 0, hp};
      break;
    case kYXZ:
      key = m[2][1];
      general = {as(0.0f - m[2][1]), at(e(2, 0), e(2, 2)), at(e(0, 1), e(1, 1))};
      high = {-hp, at(-e(1, 0), e(0, 0)), 0};
      low = {hp, at(e(1, 0), e(0, 0)), 0};
      break;
    case kYZX:
      key = m[0][1];
      general = {at(-e(2, 1), e(1, 1)), at(-e(0, 2), e(0, 0)), as(m[0][1])};
      high = {0, at(e(1, 2), e(2, 2)), hp};
      low = {0, neg_at(e(1, 2), e(2, 2)), -hp};
      break;
    case kZXY:
      key = m[1][2];
      general = {as(m[1][2]), at(-e(0, 2), e(2, 2)), at(-e(1, 0), e(1, 1))};
      high = {hp, 0, at(e(2, 0), e(0, 0))};
      low = {-hp, 0, neg_at(e(2, 0), e(0, 0))};
      break;
    default:
      key = m[0][2];
      general = {at(e(1, 2), e(2, 2)), as(0.0f - m[0][2]), at(e(0, 1), e(0, 0))};
      high = {0, -hp, at(-e(1, 0), -e(2, 0))};
      low = {0, hp, neg_at(e(1, 0), e(2, 0))};
      break;
  }
  const A3& a = !(key < 1.0f) ? high : (-1.0f < key ? general : low);
  return {bits(a[0]), bits(a[1]), bits(a[2]), bits(0.0f)};
}

// With the runtime library's arcsine: every angle bit for bit, the signs of zero angles included
// (an exactly negated zero element gives -0, 0.0 - 0.0 gives +0), under each precision control.
TEST_F(RotationTest, MatrixToEulerBitForBitAtEachPrecision) {
  const double angles[][3] = {{0, 0, 0},         {0.3, -0.7, 1.1}, {-2.5, 0.2, 3.0},
                              {1.4, -1.3, -0.6}, {0.0, 0.9, 0.0},  {-1.0, 0.0, 2.0}};
  for (uint32_t cw : kControlWords) {
    c.g_fpu_cw = cw;
    for (uint32_t order = kXYZ; order <= kZYX; ++order) {
      for (const auto& a : angles) {
        put_euler_matrix(order, a[0], a[1], a[2]);
        float m[3][3];
        for (uint32_t i = 0; i < 3; ++i)
          for (uint32_t j = 0; j < 3; ++j) m[i][j] = ldf32(kMat + 4 * (4 * i + j));
        std::array<uint32_t, 4> expect = to_euler_reference(order, m);
        std::vector<float> e = to_euler(euler_fn(order));
        for (size_t i = 0; i < 4; ++i) {
          EXPECT_EQ(bits(e[i]), expect[i])
              << std::hex << cw << " " << kOrderNames[order] << " " << a[0] << " " << a[1] << " "
              << a[2] << " [" << i << "]";
        }
      }
    }
  }
}

// The gimbal branches bit for bit, with zero elements of either sign.
TEST_F(RotationTest, MatrixToEulerGimbalBranchesBitForBit) {
  const float keys[] = {1.0f, std::nextafter(1.0f, 2.0f), kNaN, -1.0f,
                        std::nextafter(-1.0f, -2.0f)};
  const float others[][2] = {{0.6f, 0.8f}, {0.0f, 1.0f}, {-0.0f, 1.0f}, {0.0f, -1.0f}};
  const int key_at[][2] = {{0, 0}, {2, 0}, {1, 0}, {2, 1}, {0, 1}, {1, 2}, {0, 2}};
  for (uint32_t cw : kControlWords) {
    c.g_fpu_cw = cw;
    for (uint32_t order = kXYZ; order <= kZYX; ++order) {
      for (float key : keys) {
        for (const auto& o : others) {
          // Every element but the key holds one of the two values, row by row.
          float m[3][3];
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = o[(i + j) % 2];
          m[key_at[order - 1][0]][key_at[order - 1][1]] = key;
          M3 r{};
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
          put_rot(r, false);
          std::array<uint32_t, 4> expect = to_euler_reference(order, m);
          std::vector<float> e = to_euler(euler_fn(order));
          for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(bits(e[i]), expect[i]) << std::hex << cw << " " << kOrderNames[order]
                                             << " key " << key << " [" << i << "]";
          }
        }
      }
    }
  }
}

}  // namespace rotation_test
