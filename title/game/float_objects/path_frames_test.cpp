#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace path_frames_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kPoints = 0x540000;

class PathFramesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::FloatPi, {static_cast<float>(std::numbers::pi)});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-4f});
    put_floats(guest_data::Float_315084, {1.0f / 16});
    stf64(guest_data::Double_2F8958, 0.0);
    // The path: samples at (0, 0, s), whatever the points say.
    at_ = &fake(guest_addr::PathPoints_PointAtDistance, "At").does([](GuestContext& g, const FakeCall& k) {
      float s = k.arg_f32(3);
      stf32(k.args[0] + 0, 0.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, s);
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    for (uint32_t i = 0; i < 4; ++i) put_floats(kPoints + 16 * i, {0.0f, 0.0f, static_cast<float>(i), 9.0f});
    identity(kSet + 1380);
  }
  void identity(uint32_t m) {
    guest_fill32(m, 0, 16);
    for (uint32_t i = 0; i < 4; ++i) stf32(m + 20 * i, 1.0f);
  }
  std::vector<float> frame(uint32_t base, uint32_t k) { return floats_at(base + 64 * k, 16); }
  FakeGuestFunction* at_ = nullptr;
};

// With D along +z the yaw is pi and the rows of the frame are (-1, 0, 0), (0, 1, 0), (0, 0, -1).
void expect_facing_z(const std::vector<float>& f, float x, float z) {
  EXPECT_NEAR(f[0], -1.0f, 1e-6);
  EXPECT_NEAR(f[2], 0.0f, 1e-6);
  EXPECT_NEAR(f[5], 1.0f, 1e-6);
  EXPECT_NEAR(f[8], 0.0f, 1e-6);
  EXPECT_NEAR(f[10], -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(f[12], x);
  EXPECT_FLOAT_EQ(f[14], z);
  EXPECT_EQ(f[15], 1.0f);
}

// The bits of the rotation part of a matrix: rows 0..2, three elements each.
struct RotationCase {
  uint16_t cw;
  std::vector<uint32_t> rows;
};
std::vector<uint32_t> rotation_bits(const std::vector<float>& m) {
  std::vector<uint32_t> out;
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t e = 0; e < 3; ++e) out.push_back(bits(m[4 * r + e]));
  return out;
}

TEST_F(PathFramesTest, NodeSetFramesAlongThePath) {
  put_floats(kPoints + 48, {1.0f, 0.0f, 2.8125f, 9.0f});  // the last point lies to the side
  EXPECT_EQ(call_this(LinkedNodeSet_BuildPathFrames, kSet, kPoints, 4u, 0.0f), 12);
  // Lengths of the three segments in the w of points 0..2; point 3 keeps its own.
  EXPECT_EQ(floats_at(kPoints + 12, 1)[0], 1.0f);
  EXPECT_EQ(floats_at(kPoints + 28, 1)[0], 1.0f);
  EXPECT_FLOAT_EQ(floats_at(kPoints + 44, 1)[0], std::sqrt(1.0f + 0.8125f * 0.8125f));
  EXPECT_EQ(floats_at(kPoints + 60, 1)[0], 9.0f);
  EXPECT_EQ(at_->count(), 16u);
  float step = (2.0f + std::sqrt(1.0f + 0.8125f * 0.8125f)) / 16;
  EXPECT_FLOAT_EQ(at_->calls()[1].arg_f32(3), step);
  expect_facing_z(frame(kSet + 356, 0), 0.0f, 0.0f);
  expect_facing_z(frame(kSet + 356, 3), 0.0f, 3 * step);
  // Frame 15 faces the last point: D = (1, 0, 2.8125 - 15 step), turned towards +x.
  std::vector<float> f15 = frame(kSet + 356, 15);
  float dz = 2.8125f - 15 * step;
  float len = std::sqrt(1.0f + dz * dz);
  EXPECT_NEAR(f15[8], -1.0f / len, 1e-5);  // row 2 = (sin yaw, 0, cos yaw), the yaw turned by pi
  EXPECT_NEAR(f15[10], -dz / len, 1e-5);
  EXPECT_FLOAT_EQ(f15[14], 15 * step);
}

// The segment lengths and the step bit for bit: each square root is stored as a float, the total
// of the three stays on the x87 stack until the step (total / 16) is stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(PathFramesTest, NodeSetLengthsAndStepBitExact) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // the w of points 0..2, then the step
  };
  const Case cases[] = {
      {0x037F, {0x406B6983u, 0x4081A12Fu, 0x410D4EE5u, 0x3F847CEFu}},
      {0x007F, {0x406B6982u, 0x4081A12Fu, 0x410D4EE4u, 0x3F847CEEu}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kPoints, {-4.0f, 2.8f, -0.6f, 9.0f, -0.9f, 4.2f, 0.8f, 9.0f,  //
                         -0.8f, 0.8f, 3.0f, 9.0f, -3.4f, 5.8f, -3.8f, 9.0f});
    size_t first = at_->count();
    call_this(LinkedNodeSet_BuildPathFrames, kSet, kPoints, 4u, 0.0f);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 3; ++i) got.push_back(bits(ldf32(kPoints + 16 * i + 12)));
    got.push_back(bits(at_->calls()[first + 1].arg_f32(3)));  // the second sample, at 0 + step
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

// Frame 0's rotation bit for bit, from (0.3, 1.1, -0.7) towards (-0.22, 0.82, -1.8) with the roll
// 0.3: the direction's components are stored as floats, 1 / L stays on the stack; yaw = atan2 +
// pi comes out near 0.44, so every angle lies below a quarter turn. The products of the rows stay
// on the x87 stack until each element is stored. Worked out with exact fractions, each step
// rounded to 53 or 24 bits by the control word (atan2, asin, sine and cosine of the C library,
// unrounded), the stores to float.
TEST_F(PathFramesTest, NodeSetFrameRotationBitExact) {
  fake(guest_addr::PathPoints_PointAtDistance, "At").does([this](GuestContext& g, const FakeCall& k) {
    if (k.arg_f32(3) == 0.0f) {
      put_floats(k.args[0], {0.3f, 1.1f, -0.7f, 0.0f});
    } else {
      put_floats(k.args[0], {-0.22f, 0.82f, -1.8f, 0.0f});
    }
    g.g_eax = k.args[0];
  });
  stf64(guest_data::Double_2F8958, 0.3);
  const RotationCase cases[] = {
      {0x037F, {0x3F55DAB7u, 0x3E9373C9u, 0xBEEFB914u, 0xBEB7AC6Eu, 0x3F6E5629u, 0xBD8A07AAu, 0x3ED53EA4u, 0x3E65A5EAu,
                0x3F618C15u}},
      {0x007F, {0x3F55DAB7u, 0x3E9373C9u, 0xBEEFB913u, 0xBEB7AC6Eu, 0x3F6E5629u, 0xBD8A07ACu, 0x3ED53EA3u, 0x3E65A5EAu,
                0x3F618C15u}},
  };
  for (const RotationCase& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(LinkedNodeSet_BuildPathFrames, kSet, kPoints, 4u, 0.0f);
    EXPECT_EQ(rotation_bits(frame(kSet + 356, 0)), k.rows) << k.cw;
  }
}

TEST_F(PathFramesTest, NodeSetFramesRelativeToTheGroupAndRolled) {
  put_floats(kSet + 1380 + 48, {10.0f, 0.0f, 0.0f, 1.0f});
  stf64(guest_data::Double_2F8958, std::numbers::pi / 2);
  call_this(LinkedNodeSet_BuildPathFrames, kSet, kPoints, 4u, 0.0f);
  std::vector<float> f = frame(kSet + 356, 1);
  // Roll a quarter turn: row 0 = (Sr sy sp + Cr cy, Sr cp, ...) = (0, 1, ...), row 1 = (1, 0, 0) with yaw pi.
  EXPECT_NEAR(f[0], 0.0f, 1e-6);
  EXPECT_NEAR(f[1], 1.0f, 1e-6);
  EXPECT_NEAR(f[4], 1.0f, 1e-6);
  EXPECT_NEAR(f[5], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(f[12], 10.0f);
}

TEST_F(PathFramesTest, EqualSamplesKeepTheYawOffset) {
  fake(guest_addr::PathPoints_PointAtDistance, "At").does([](GuestContext& g, const FakeCall& k) {
    guest_fill32(k.args[0], 0, 4);
    g.g_eax = k.args[0];
  });
  for (uint32_t i = 0; i < 4; ++i) put_floats(kPoints + 16 * i, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kPoints + 48, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(LinkedNodeSet_BuildPathFrames, kSet, kPoints, 4u, 0.0f);
  expect_facing_z(frame(kSet + 356, 7), 0.0f, 0.0f);
}

TEST_F(PathFramesTest, ZigzagFramesInTheObjectsSpace) {
  st32(kObj + 4, kScene);
  put_floats(kScene + 200, {5.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
  auto& inv = fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([](GuestContext& g, const FakeCall& k) {
    guest_copy(k.args[0], g.g_ecx, 64);
    for (uint32_t i = 0; i < 3; ++i) stf32(k.args[0] + 48 + 4 * i, -ldf32(g.g_ecx + 48 + 4 * i));
    g.g_eax = k.args[0];
  });
  EXPECT_EQ(call_this(ZigzagPathObject_BuildPathFrames, kObj, kPoints, 4u, 0.25f), 12);
  // The object's matrix: identity basis placed at its position.
  std::vector<float> m = floats_at(inv.calls()[0].ecx, 16);
  EXPECT_EQ(m, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}));
  EXPECT_EQ(at_->count(), 17u);
  expect_facing_z(frame(kObj + 1628, 0), -5.0f, 0.0f);
  expect_facing_z(frame(kObj + 1628, 15), -5.0f, 15 * 0.25f);
  EXPECT_FLOAT_EQ(at_->calls()[16].arg_f32(3), 4.0f);  // frame 15 aims at the sample 16 steps out
  EXPECT_EQ(floats_at(kPoints + 12, 1)[0], 1.0f);
  EXPECT_EQ(floats_at(kPoints + 60, 1)[0], 9.0f);
}

// The object's matrix bit for bit from the angles (-0.12, 0.33, -0.01): the three cosines are
// stored as floats, the sines stay on the x87 stack, and so do the products of each element.
// Worked out with exact fractions, each step rounded to 53 or 24 bits by the control word (sine
// and cosine of the C library), the stores to float.
TEST_F(PathFramesTest, ZigzagObjectMatrixBitExact) {
  st32(kObj + 4, kScene);
  put_floats(kScene + 200, {5.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kScene + 216, {-0.12f, 0.33f, -0.01f, 0.0f});
  auto& inv = fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([](GuestContext& g, const FakeCall& k) {
    guest_copy(k.args[0], g.g_ecx, 64);
    g.g_eax = k.args[0];
  });
  const RotationCase cases[] = {
      {0x037F, {0x3F724627u, 0xBC22A8B8u, 0xBEA55268u, 0xBCF044D7u, 0x3F7E2574u, 0xBDEE9104u, 0x3EA4B788u, 0x3DF52BACu,
                0x3F7071F8u}},
      {0x007F, {0x3F724627u, 0xBC22A8B8u, 0xBEA55267u, 0xBCF044D6u, 0x3F7E2574u, 0xBDEE9103u, 0x3EA4B788u, 0x3DF52BACu,
                0x3F7071F8u}},
  };
  for (const RotationCase& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(ZigzagPathObject_BuildPathFrames, kObj, kPoints, 4u, 0.25f);
    EXPECT_EQ(rotation_bits(floats_at(inv.calls().back().ecx, 16)), k.rows) << k.cw;
  }
}

TEST_F(PathFramesTest, ZigzagStepZeroPlacesEveryFrameAtPointZero) {
  st32(kObj + 4, kScene);
  fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([](GuestContext& g, const FakeCall& k) {
    guest_copy(k.args[0], g.g_ecx, 64);
    g.g_eax = k.args[0];
  });
  call_this(ZigzagPathObject_BuildPathFrames, kObj, kPoints, 4u, 0.0f);
  for (uint32_t k : {0u, 9u, 15u}) expect_facing_z(frame(kObj + 1628, k), 0.0f, 0.0f);
}

}  // namespace path_frames_test
