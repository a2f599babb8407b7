#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace surface_probe_test {

using V = std::vector<std::string>;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kHitObject = 0x7000;
constexpr float kHalfPi = static_cast<float>(std::numbers::pi / 2);

struct Face { float v[3][4]; };

class SurfaceProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::ClothStickMotionSq, 3.0f);
    stf32(guest_data::Float_31C9D8, -3.0f);
    stf32(guest_data::Float_2F61A0, 6.0f);
    stf32(guest_data::Float_31C9D4, 0.25f);
    stf32(guest_data::Float_2F1DB8, 0.75f);
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
    stf32(kScene + 220, 0.0f);
    put_floats(kChar + 2084, {0.5f, 0.25f, -1.0f, 0.0f});
    stf32(kChar + 1744, -9.0f);
    stf32(kChar + 2232, -9.0f);
  }
  // t: the hit fraction the query leaves; hit: whether it fills the reference.
  void fakes(float t, bool hit, uint32_t flags, const Face& face, std::vector<float> facing = {0, 0, -1, 0}) {
    fake(guest_addr::Character_GetRotatedNegZAxis, "Facing").pops(4).does([facing](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, facing[i]);
    });
    set_ = &fake(guest_addr::Segment_Set, "Segment").pops(24).does([this](GuestContext&, const FakeCall& k) {
      start_ = floats_at(k.args[0], 4);
      delta_ = floats_at(k.args[1], 4);
      stf32(k.ecx + 0x90, 1.0f);
    });
    query_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8).does(
        [t, hit](GuestContext&, const FakeCall& k) {
          stf32(k.args[0] + 0x90, t);
          if (hit) st32(k.args[0] + 0x94, kHitObject);
        });
    flags_ = &fake(guest_addr::EntryRef_GetU16At6, "Flags").returns(0xFF00u | flags);
    fake(guest_addr::EntryRef_GetTriangle, "Triangle").pops(8).does([face](GuestContext& g, const FakeCall& k) {
      for (uint32_t j = 0; j < 3; ++j)
        for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 16 * j + 4 * i, face.v[j][i]);
      g.g_eax = 0;
    });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0)) + 100.0); });
  }
  bool probe(uint32_t arg = 0) {
    EXPECT_EQ(call_this(CharacterB_ProbeSurfaceAhead, kChar, arg), 4);
    return (c.g_eax & 0xFF) != 0;
  }
  std::vector<float> start_, delta_;
  FakeGuestFunction* set_ = nullptr;
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* wrap_ = nullptr;
};

// A wall facing +x: normal (1, 0, 0).
const Face kSideFace = {{{0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};
const Face kFlatFace = {{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}};
const Face kDegenerate = {{{2, 2, 2, 1}, {2, 2, 2, 1}, {2, 2, 2, 1}}};

TEST_F(SurfaceProbeTest, AcceptedHitGivesDistanceAndFaceYaw) {
  fakes(0.625f, true, 0x08, kSideFace);
  stf32(kScene + 220, 0.0f);
  EXPECT_TRUE(probe(0x1234));
  EXPECT_EQ(call_log(), (V{"Facing", "Segment", "Query", "Flags", "Triangle", "Wrap"}));
  EXPECT_EQ(start_, (std::vector<float>{10.5f, 21.75f, 29.0f, 1.0f}));
  EXPECT_EQ(delta_, (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
  EXPECT_EQ(query_->calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(query_->calls()[0].args[1], 0u);
  EXPECT_EQ(flags_->calls()[0].ecx, query_->calls()[0].args[0] + 0x94);
  EXPECT_EQ(ldf32(kChar + 1744), 0.25f);  // 2 x 0.625 - 1
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), -kHalfPi);
  EXPECT_EQ(ldf32(kChar + 2232), static_cast<float>(static_cast<double>(-kHalfPi) + 100.0));
}

TEST_F(SurfaceProbeTest, OffsetTurnsWithTheYawAndFolds) {
  struct Case { float yaw; std::vector<float> offset; std::vector<float> start; };
  const std::vector<Case> cases = {
      // yaw pi: x and z mirrored.
      {static_cast<float>(std::numbers::pi), {0.5f, 0.25f, -1.0f, 0.0f}, {9.5f, 21.75f, 31.0f, 1.0f}},
      // x beyond the upper bound gains a step, y below the lower loses one; z and w never change.
      {0.0f, {4.0f, -3.5f, 5.0f, 2.0f}, {20.0f, 12.0f, 35.0f, 3.0f}},
  };
  for (const Case& k : cases) {
    SetUp();
    clear_calls();
    fakes(0.5f, true, 0x08, kSideFace);
    stf32(kScene + 220, k.yaw);
    put_floats(kChar + 2084, {k.offset[0], k.offset[1], k.offset[2], k.offset[3]});
    probe();
    ASSERT_EQ(start_.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(start_[i], k.start[i], 1e-5f) << k.yaw << " " << i;
  }
}

TEST_F(SurfaceProbeTest, DistanceWindow) {
  struct Case { float t; bool in; float stored; };
  for (const Case& k : {Case{0.625f, true, 0.25f}, Case{0.875f, true, 0.75f}, Case{0.5f, false, -9.0f},
                        Case{0.9f, false, -9.0f}}) {
    SetUp();
    clear_calls();
    fakes(k.t, true, 0x08, kSideFace);
    EXPECT_EQ(probe(), k.in) << k.t;
    EXPECT_EQ(ldf32(kChar + 1744), k.stored) << k.t;
    if (!k.in) {
      EXPECT_EQ(call_log(), (V{"Facing", "Segment", "Query"})) << k.t;
      EXPECT_EQ(ldf32(kChar + 2232), -9.0f);
    }
  }
}

TEST_F(SurfaceProbeTest, UnflaggedFaceKeepsTheDistanceOnly) {
  fakes(0.625f, true, 0xF7, kSideFace);
  EXPECT_FALSE(probe());
  EXPECT_EQ(call_log(), (V{"Facing", "Segment", "Query", "Flags"}));
  EXPECT_EQ(ldf32(kChar + 1744), 0.25f);
  EXPECT_EQ(ldf32(kChar + 2232), -9.0f);
}

TEST_F(SurfaceProbeTest, MissWithoutAReferenceIsNotRead) {
  // No package holds the start: t stays 1.0, v = 1.0, inside this window.
  stf32(guest_data::Float_2F1DB8, 1.0f);
  fakes(1.0f, false, 0x08, kSideFace);
  EXPECT_FALSE(probe());
  EXPECT_EQ(call_log(), (V{"Facing", "Segment", "Query"}));
  EXPECT_EQ(ldf32(kChar + 2232), -9.0f);
}

TEST_F(SurfaceProbeTest, NormalOrientationAndFallback) {
  struct Case { const char* what; Face face; std::vector<float> facing; float angle; };
  const std::vector<Case> cases = {
      {"flat face, facing away", kFlatFace, {0, 0, -1, 0}, 0.0f},              // normal (0, 0, 1)
      {"flat face, facing it", kFlatFace, {0, 0, 1, 0}, static_cast<float>(std::numbers::pi)},  // negated
      {"degenerate, facing -x", kDegenerate, {-1, 0, 0, 0}, kHalfPi},          // fallback (1, 0, 0)
      {"degenerate, facing +x", kDegenerate, {1, 0, 0, 0}, -kHalfPi},          // fallback negated
  };
  for (const Case& k : cases) {
    SetUp();
    clear_calls();
    fakes(0.625f, true, 0x08, k.face, k.facing);
    stf32(kScene + 220, 0.0f);
    EXPECT_TRUE(probe()) << k.what;
    float arg = wrap_->calls()[0].arg_f32(0);
    EXPECT_NEAR(std::fabs(arg), std::fabs(k.angle), 1e-6f) << k.what;
    if (k.angle != 0.0f && std::fabs(k.angle) < 3.0f) {
      EXPECT_EQ(arg, -k.angle) << k.what;
    }
  }
}

TEST_F(SurfaceProbeTest, TheStartAndTheFaceAngleKeepTheirX87Steps) {
  // A turned offset and a slanted face: the sine and cosine, the turned offset rx, rz and the
  // raised height y + 1.5 stay on the x87 stack until the start is stored; the edges are stored,
  // the normal's components, its squared length, the root and 1 / L are kept, the unit normal is
  // stored, and the arctangent goes unrounded into a - phi, the float argument of the wrap.
  // Rounding any one of those changes the bits at 53 bits. Expected bits from a python model of
  // the steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store;
  // sine, cosine and arctangent from the C library, the yaw below pi/4).
  const Face face = {{{1.66f, 2.21f, 0.13f, 1}, {0.87f, 3.26f, 0.6f, 1}, {1.85f, 3.75f, 1.23f, 1}}};
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> start;
    uint32_t turn;
  };
  for (const Case& k : {Case{0x037F, {0xBDEB9221, 0x3FB33333, 0xBF6195F7, 0x3F88F5C3}, 0x3F67D3FF},
                        Case{0x007F, {0xBDEB9220, 0x3FB33334, 0xBF6195F8, 0x3F88F5C3}, 0x3F67D3FE}}) {
    SCOPED_TRACE(k.cw);
    SetUp();
    clear_calls();
    c.g_fpu_cw = k.cw;
    fakes(0.625f, true, 0x08, face, {0.31f, 0, -0.95f, 0});
    put_floats(kScene + 200, {0.32f, 0.7f, 0.23f, 1.0f});
    stf32(kScene + 220, 0.61f);
    put_floats(kChar + 2084, {0.28f, -0.8f, -1.16f, 0.07f});
    EXPECT_TRUE(probe());
    EXPECT_EQ(float_words(start_), k.start);
    EXPECT_EQ(bits(wrap_->calls()[0].arg_f32(0)), k.turn);
  }
}

}  // namespace surface_probe_test
