#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/listeners/ribbon_strip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"

namespace ribbon_draw_test {

constexpr uint32_t kStrip = 0x500000;
constexpr uint32_t kBlockA = 0x510000;
constexpr uint32_t kBlockB = 0x510100;
constexpr uint32_t kView = 0x520000;
constexpr uint32_t kViewVtable = 0x528000;
constexpr uint32_t kCamera = 0x530000;
constexpr uint32_t kSlot34 = 0x538000, kSlot36 = 0x538010, kSlot37 = 0x538020;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kP = 0x550000, kQ = 0x550010, kD = 0x550020;

struct Submitted {
  uint32_t count, block;
  std::array<float, 4> v0, v1, v2;
};

class RibbonDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(guest_data::RibbonStrip_vtable, {0, 0, 0, guest_addr::RibbonStrip_Draw, guest_addr::RibbonStrip_GetEndPoint,
                                                guest_addr::RibbonStrip_GetControlPoint});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::FloatHalfPi, static_cast<float>(3.14159265358979 / 2));
    stf32(guest_data::Float_2F7760, -0.5f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_2F0790, 1.0f);
    stf32(guest_data::Float_2F0A98, 1.0f);
    stf32(guest_data::Float_2F6B4C, 0.5f);
    for (uint32_t off = 0; off < 124; off += 4) st32(kStrip + off, 0);
    put_words(kStrip, {guest_data::RibbonStrip_vtable, kBlockA, 0x0103, kBlockB, 0x0103, kRecord});
    st32(kStrip + 64, 0xAABBCCDD);
    stf32(kStrip + 68, 2.0f);
    stf32(kStrip + 72, 0.5f);
    put_vtable(kViewVtable, {});
    st32(kViewVtable + 4 * 34, kSlot34);
    st32(kViewVtable + 4 * 36, kSlot36);
    st32(kViewVtable + 4 * 37, kSlot37);
    st32(kView, kViewVtable);
    st32(kView + 1208, kCamera);
    st32(guest_data::CameraOwnerPtr, kView);
    put_floats(kCamera + 644, {0, 10, 0, 0});
    apply_ = &fake(guest_addr::RenderParams_ApplyGlobal, "ApplyGlobal").does([this](GuestContext&, const FakeCall& k) {
      params_ = {ld32(k.args[0]), ld32(k.args[0] + 12), ld32(k.args[0] + 16), ld16(k.args[0] + 24), ld16(k.args[0] + 28),
                 ld16(k.args[0] + 38), ld8(k.args[0] + 41)};
    });
    fake(kSlot34, "Mode").pops(4);
    fake(kSlot36, "Record").pops(4);
    fake(kSlot37, "Triangle").pops(8).does([this](GuestContext&, const FakeCall& k) {
      auto at = [&](uint32_t v) {
        return std::array<float, 4>{ldf32(v), ldf32(v + 4), ldf32(v + 8), ldf32(v + 12)};
      };
      submitted_.push_back({k.args[0], k.args[1], at(k.args[1]), at(k.args[1] + 32), at(k.args[1] + 64)});
    });
  }
  FakeGuestFunction* apply_ = nullptr;
  std::vector<uint32_t> params_;
  std::vector<Submitted> submitted_;
};

TEST_F(RibbonDrawTest, BuildSegmentBothTriangles) {
  put_floats(kP, {4, 0, 0, 1});
  put_floats(kQ, {2, 0, 0, 1});
  put_floats(kD, {0, 0, 2, 0});
  EXPECT_EQ(call_this(RibbonStrip_BuildSegment, kStrip, kP, kQ, kD, 1u, 1u), 20);  // flags 0: drops ignored
  EXPECT_EQ(ld8(kStrip + 9), 1u);
  EXPECT_EQ(ld8(kStrip + 17), 1u);
  EXPECT_EQ(floats_at(kBlockA, 6), (std::vector<float>{2, 0, -1, 1, 0, 0}));
  EXPECT_EQ(floats_at(kBlockA + 32, 6), (std::vector<float>{4, 0, -1, 1, 1, 0}));
  EXPECT_EQ(floats_at(kBlockA + 64, 6), (std::vector<float>{4, 0, 1, 1, 1, 1}));
  EXPECT_EQ(floats_at(kBlockB, 6), (std::vector<float>{4, 0, 1, 1, 1, 1}));
  EXPECT_EQ(floats_at(kBlockB + 32, 6), (std::vector<float>{2, 0, 1, 1, 0, 1}));
  EXPECT_EQ(floats_at(kBlockB + 64, 6), (std::vector<float>{2, 0, -1, 1, 0, 0}));
  for (uint32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(ld32(kBlockA + 32 * v + 28), 0xAABBCCDDu);
    EXPECT_EQ(ld32(kBlockB + 32 * v + 28), 0xAABBCCDDu);
  }
}

TEST_F(RibbonDrawTest, BuildSegmentTapers) {
  st32(kStrip + 76, 3);
  put_floats(kP, {4, 0, 0, 1});
  put_floats(kQ, {2, 0, 0, 1});
  put_floats(kD, {0, 0, 2, 0});
  put_floats(kBlockA, {7, 7, 7, 7});
  EXPECT_EQ(call_this(RibbonStrip_BuildSegment, kStrip, kP, kQ, kD, 1u, 0u), 20);
  EXPECT_EQ(ld8(kStrip + 9), 0u);
  EXPECT_EQ(ld8(kStrip + 17), 1u);
  EXPECT_EQ(floats_at(kBlockA, 4), (std::vector<float>{7, 7, 7, 7}));  // the dropped block is left alone
  EXPECT_EQ(floats_at(kBlockB, 6), (std::vector<float>{4, 0, 0, 1, 1, 0.5f}));  // the far point itself
  EXPECT_EQ(call_this(RibbonStrip_BuildSegment, kStrip, kP, kQ, kD, 0u, 1u), 20);
  EXPECT_EQ(ld8(kStrip + 9), 1u);
  EXPECT_EQ(ld8(kStrip + 17), 0u);
  EXPECT_EQ(floats_at(kBlockA, 6), (std::vector<float>{2, 0, 0, 1, 0, 0.5f}));  // the near point itself
}

// The half-width h = K_SPAN x D stays on the x87 stack into the corners: with D.x = 2^-149 it is
// 2^-150, not a float (a float would be 0), so Q.x - h = 2^-150, P.x - h = 5 x 2^-150, P.x + h =
// 7 x 2^-150 and Q.x + h = 3 x 2^-150, each rounded to the nearest even denormal as it is stored:
// x bits 0, 2, 4 and 2 at both control words (the precision control keeps the wide exponent).
TEST_F(RibbonDrawTest, BuildSegmentKeepsTheHalfWidthUnrounded) {
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kP, {0x1.8p-148f, 0, 0, 1});
    put_floats(kQ, {0x1p-149f, 0, 0, 1});
    put_floats(kD, {0x1p-149f, 0, 0, 0});
    call_this(RibbonStrip_BuildSegment, kStrip, kP, kQ, kD, 0u, 0u);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kBlockA), ld32(kBlockA + 32), ld32(kBlockA + 64), ld32(kBlockB + 32)}),
              (std::vector<uint32_t>{0, 2, 4, 2}))
        << std::hex << cw;
  }
}

// A block the heap could not supply is neither written nor drawn.
TEST_F(RibbonDrawTest, BuildSegmentSkipsAMissingBlock) {
  st32(kStrip + 4, 0);
  put_floats(kP, {4, 0, 0, 1});
  put_floats(kQ, {2, 0, 0, 1});
  put_floats(kD, {0, 0, 2, 0});
  EXPECT_EQ(call_this(RibbonStrip_BuildSegment, kStrip, kP, kQ, kD, 0u, 0u), 20);
  EXPECT_EQ(ld8(kStrip + 9), 0u);
  EXPECT_EQ(ld8(kStrip + 17), 1u);
  EXPECT_EQ(ld32(0), 0u);
}

TEST_F(RibbonDrawTest, DrawNeedsAViewAndACamera) {
  st32(kView + 1208, 0);
  EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(c.al(), 0u);
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RibbonDrawTest, DrawAStraightBandFacingTheCamera) {
  put_floats(kStrip + 32, {0, 0, 0, 1});
  put_floats(kStrip + 48, {1, 0, 0, 1});
  EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ApplyGlobal", "Mode", "Record", "Triangle", "Triangle",
                                                   "Triangle", "Triangle"}));
  EXPECT_EQ(params_, (std::vector<uint32_t>{0x3F800000u, 0x3F800000u, 0, 0, 0x7FFF, 0, 0}));
  ASSERT_EQ(submitted_.size(), 4u);
  EXPECT_EQ(submitted_[0].count, 3u);
  EXPECT_EQ(submitted_[0].block, kBlockA);
  // Segment 0: Q = S, P = the curve point at 0.5; the width (2) across the line of sight (z).
  EXPECT_EQ(submitted_[0].v0, (std::array<float, 4>{0, 0, -1, 1}));
  EXPECT_EQ(submitted_[0].v1, (std::array<float, 4>{0.5f, 0, -1, 1}));
  EXPECT_EQ(submitted_[0].v2, (std::array<float, 4>{0.5f, 0, 1, 1}));
  EXPECT_EQ(submitted_[3].v0, (std::array<float, 4>{1, 0, 1, 1}));
}

// The curved band bit for bit: S = (0.37, 1.13, -0.21, 1), E = (2.9, 1.7, 0.8, 1), the camera at
// (0.3, 7.1, -2.2, 0.4), width 1.3, segment length 0.7 (four segments) and the half-width and
// control-point factor 0.43. The squared lengths, the reciprocals, e and its cross product with d
// until the side vector is stored, s and t, the curve's products and sums and the half-width stay
// on the x87 stack; d (which lives across the calls), the side vector and the points are stored.
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float; the
// vertices of the second triangles of segments 0 and 1 (x, y, z of each). With e, the cross
// product, s, t and the half-width rounded to floats, the 1st, 4th, 7th, 8th, 12th, 13th and 18th
// words at 0x037F are 0x3F34F712, 0x3E102FD5, 0x3F1964AF, 0x3F789FF0, 0x3F3E8002, 0x3F34F712 and
// 0xBEEFDFA8.
TEST_F(RibbonDrawTest, CurvedBandBitExact) {
  stf32(guest_data::FloatHalf, 0.43f);
  stf32(kStrip + 68, 1.3f);
  stf32(kStrip + 72, 0.7f);
  put_floats(kCamera + 644, {0.3f, 7.1f, -2.2f, 0.4f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {
      {0x037F, {0x3F34F713u, 0x3FB54ADCu, 0x3F001F58u, 0x3E102FD7u, 0x3FA4F7B6u, 0x3E8C8A0Eu, 0x3F1964AEu, 0x3F789FEFu,
                0xBF31CA25u, 0x3FA89BE5u, 0x3FC6E4DFu, 0x3F3E8003u, 0x3F34F713u, 0x3FB54ADCu, 0x3F001F58u, 0x3F9527E6u,
                0x3F8CA31Eu, 0xBEEFDFA9u}},
      {0x007F, {0x3F34F714u, 0x3FB54ADDu, 0x3F001F58u, 0x3E102FD7u, 0x3FA4F7B6u, 0x3E8C8A0Eu, 0x3F1964AEu, 0x3F789FF0u,
                0xBF31CA25u, 0x3FA89BE6u, 0x3FC6E4DFu, 0x3F3E8002u, 0x3F34F714u, 0x3FB54ADDu, 0x3F001F58u, 0x3F9527E6u,
                0x3F8CA31Fu, 0xBEEFDFA8u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    submitted_.clear();
    put_floats(kStrip + 32, {0.37f, 1.13f, -0.21f, 1.0f});
    put_floats(kStrip + 48, {2.9f, 1.7f, 0.8f, 1.0f});
    EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
    ASSERT_EQ(submitted_.size(), 8u) << k.cw;
    std::vector<uint32_t> got;
    for (size_t i : {1u, 3u}) {
      for (const auto& v : {submitted_[i].v0, submitted_[i].v1, submitted_[i].v2}) {
        for (int j = 0; j < 3; ++j) got.push_back(bits(v[j]));
      }
    }
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(RibbonDrawTest, SegmentCountAndTapers) {
  put_floats(kStrip + 32, {0, 0, 0, 1});
  put_floats(kStrip + 48, {1.01f, 0, 0, 1});
  EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(submitted_.size(), 6u);
  submitted_.clear();
  st32(kStrip + 76, 1);  // taper the first segment: only its second triangle
  put_floats(kStrip + 48, {1, 0, 0, 1});
  EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
  ASSERT_EQ(submitted_.size(), 3u);
  EXPECT_EQ(submitted_[0].block, kBlockB);
  EXPECT_EQ(submitted_[0].v0, (std::array<float, 4>{0.5f, 0, 0, 1}));
  submitted_.clear();
  st32(kStrip + 76, 2);  // taper the last: only its first triangle
  EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
  ASSERT_EQ(submitted_.size(), 3u);
  EXPECT_EQ(submitted_[2].block, kBlockA);
}

TEST_F(RibbonDrawTest, WithoutARecordNothingIsDrawn) {
  st32(kStrip + 20, 0);
  put_floats(kStrip + 48, {1, 0, 0, 1});
  EXPECT_EQ(call_this(RibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(call_log().empty());
}

class ArcDrawTest : public RibbonDrawTest {
 protected:
  void SetUp() override {
    RibbonDrawTest::SetUp();
    st32(kStrip, guest_data::ArcRibbonStrip_vtable);
    put_floats(kStrip + 112, {0.5f, 5.0f});
    st32(kStrip + 120, 20);
    put_floats(kStrip + 32, {0, 0, 0, 1});
    put_floats(kStrip + 48, {8, 0, 0, 1});
  }
};

// g = 0.5, apex 5, level ends: vy = sqrt(5), T = 2 sqrt(5) / 0.5 = 8.94: N = 8 samples.
TEST_F(ArcDrawTest, DrawsSamplesThenEndsOnTheEndPoint) {
  EXPECT_EQ(call_this(ArcRibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(c.al(), 1u);
  // Stride 1 (8 / 20 -> 0 -> 1): samples k = 0 .. 6, then the last segment: 8 segments.
  ASSERT_EQ(submitted_.size(), 16u);
  // The first segment has zero length at S.
  EXPECT_NEAR(submitted_[0].v1[0], 0.0f, 1e-6);
  EXPECT_EQ(submitted_[0].v1[1], 0.0f);
  EXPECT_EQ(submitted_[0].v0[0] + submitted_[0].v0[2], submitted_[0].v1[0] + submitted_[0].v1[2]);
  // The last ends exactly at E (the far point's corners straddle it).
  const Submitted& last = submitted_[14];
  EXPECT_NEAR((last.v1[0] + last.v2[0]) / 2, 8.0f, 1e-6);
  EXPECT_EQ((last.v1[1] + last.v2[1]) / 2, 0.0f);
  EXPECT_NEAR((last.v1[2] + last.v2[2]) / 2, 0.0f, 1e-6);
  // The width lies across the heading (x): along z.
  EXPECT_NEAR(std::fabs(last.v2[2] - last.v1[2]), 2.0f, 1e-5);
}

TEST_F(ArcDrawTest, StrideFromTheSegmentCount) {
  st32(kStrip + 120, 2);  // stride 8 / 2 = 4: k = 0, 4, then the end
  EXPECT_EQ(call_this(ArcRibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(submitted_.size(), 6u);
  // The sample at k = 4: x = 8 / 8.94 x 4, y = 4 sqrt(5) - 0.25 x 16.
  double vy = std::sqrt(5.0);
  EXPECT_NEAR(submitted_[2].v1[1], static_cast<float>(4 * vy - 4.0), 1e-4);
}

// The arc bit for bit, with a heading whose angle stays below pi/4 (so that the sine and cosine
// are the C library's): width 1.3, gravity 0.37, apex 2.3, and the factors 0.43 (half width),
// -0.53 (acceleration), 1.7 (rate), 0.61 (step) and 0.47 (drop). The differences E - S, H, the
// launch speed, the flight time, vh, each sample's height terms and the segment's half-width stay
// on the x87 stack; the side, the step velocity and the points are stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float (a sine, cosine or arc
// tangent two ulps off changes nothing); the far corners (P - h, P + h; x, y, z) of the first
// triangles of two samples.
// - S = (0.37, 1.13, -0.21, 1), E = (-7.9, 0.43, 1.7, 1): ten samples, samples 4 and 8; a
//   half-width rounded to a float gives 0x3BB35880 for the third word at 0x037F.
// - S and E far apart in magnitude: eight samples, samples 2 and 4; differences and H rounded to
//   floats change eight of the words at 0x037F, the first to 0x431F3E1C.
TEST_F(ArcDrawTest, ArcBitExact) {
  stf32(guest_data::FloatHalf, 0.43f);
  stf32(guest_data::Float_2F7760, -0.53f);
  stf32(guest_data::Float_2F0790, 1.7f);
  stf32(guest_data::Float_2F0A98, 0.61f);
  stf32(guest_data::Float_2F6B4C, 0.47f);
  stf32(kStrip + 68, 1.3f);
  put_floats(kStrip + 112, {0.37f, 2.3f});
  struct Case {
    uint16_t cw;
    std::array<float, 4> start, end;
    size_t segments, first, second;
    std::vector<uint32_t> out;
  };
  const std::array<float, 4> s1 = {0.37f, 1.13f, -0.21f, 1.0f}, e1 = {-7.9f, 0.43f, 1.7f, 1.0f};
  const std::array<float, 4> s2 = {-0x1.2f0b32p-3f, 0x1.7e457cp-1f, -0x1.7222bap+0f, 1.0f};
  const std::array<float, 4> e2 = {0x1.49e7dap+9f, -0x1.f96916p-1f, 0x1.407ee2p+2f, 1.0f};
  const Case cases[] = {
      {0x037F, s1, e1, 10, 4, 8,
       {0xC043030Bu, 0x40059D95u, 0x3BB35896u, 0xC032E911u, 0x40059D95u, 0x3F8C2258u, 0xC0CAD396u, 0xBEB2B5A4u,
        0x3F43FEF0u, 0xC0C2C69Au, 0xBEB2B5A4u, 0x3FED6E78u}},
      {0x007F, s1, e1, 10, 4, 8,
       {0xC043030Du, 0x40059D94u, 0x3BB35900u, 0xC032E913u, 0x40059D94u, 0x3F8C2259u, 0xC0CAD398u, 0xBEB2B5B0u,
        0x3F43FEF2u, 0xC0C2C69Cu, 0xBEB2B5B0u, 0x3FED6E79u}},
      {0x037F, s2, e2, 8, 2, 4,
       {0x431F3E1Du, 0x3F8E573Du, 0x3F2BFCE1u, 0x431F40E9u, 0x3F8E573Du, 0xBEE469BBu, 0x439F51C0u, 0x3F20FA45u,
        0x400EC0E7u, 0x439F5326u, 0x3F20FA45u, 0x3F8E68EFu}},
      {0x007F, s2, e2, 8, 2, 4,
       {0x431F3E1Eu, 0x3F8E573Eu, 0x3F2BFCE3u, 0x431F40EAu, 0x3F8E573Eu, 0xBEE469B6u, 0x439F51C1u, 0x3F20FA44u,
        0x400EC0E8u, 0x439F5327u, 0x3F20FA44u, 0x3F8E68F2u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    submitted_.clear();
    GuestVec4{kStrip + 32}.store(k.start);
    GuestVec4{kStrip + 48}.store(k.end);
    EXPECT_EQ(call_this(ArcRibbonStrip_Draw, kStrip), 0);
    ASSERT_EQ(submitted_.size(), 2 * k.segments) << k.cw;
    std::vector<uint32_t> got;
    for (size_t i : {2 * k.first, 2 * k.second}) {
      for (const auto& v : {submitted_[i].v1, submitted_[i].v2}) {
        for (int j = 0; j < 3; ++j) got.push_back(bits(v[j]));
      }
    }
    EXPECT_EQ(got, k.out) << k.cw << " " << k.segments;
  }
}

TEST_F(ArcDrawTest, TooShortAFlightOrNoViewDrawsNothing) {
  put_floats(kStrip + 112, {0.5f, -10.0f});  // r < 0: vy = 0, T = 0
  EXPECT_EQ(call_this(ArcRibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(apply_->count(), 0u);
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(ArcRibbonStrip_Draw, kStrip), 0);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace ribbon_draw_test
