#include "title/game/object_core/ground_tint.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_2.h"

namespace ground_tint_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kPos = 0x501000;
constexpr uint32_t kGrade = 0x502000;
constexpr uint32_t kTint = 0x503000;

class GroundTintTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F1DB8, 0.8f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::PortalFadeScale, 1.0f / 3.0f);
  }
};

TEST_F(GroundTintTest, ProbeMissGivesGreyAndHitIsScaledAndClamped) {
  put_floats(kPos, {1.0f, 10.0f, 3.0f, 1.0f});
  fake(guest_addr::VectorRecords4_Construct, "Records");
  auto& init = fake(guest_addr::PointProbe_Init, "Probe").pops(20).does([this](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{1.0f, 12.0f, 3.0f, 1.0f}));
  });
  bool hit = false;
  fake(guest_addr::AssetManager_PackageCallAtPoint, "Run").pops(4).does([&](GuestContext&, const FakeCall& k) {
    st8(k.args[0] + 352, hit ? 1 : 0);
    put_words(k.args[0] + 100, {0x5A0000, 7, 1, 2, 3, 4});
  });
  std::vector<uint32_t> surface;
  auto& eval = fake(guest_addr::EntryRef_GetColour, "Evaluate").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 6; ++i) surface.push_back(ld32(g.g_ecx + 4 * i));
    put_floats(k.args[0], {1.0f, 0.5f, 0.1f});
  });
  EXPECT_EQ(call_std(SampleGroundColour, kOut, kPos, 2.0f, 20.0f), 0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(init.call(0).arg_f32(1), -10.0f);  // bottom = top - 22
  EXPECT_EQ(init.call(0).arg_f32(2), 12.0f);
  EXPECT_EQ(init.call(0).args[4], 0x1000u);
  EXPECT_EQ(eval.count(), 0u);
  hit = true;
  call_std(SampleGroundColour, kOut, kPos, 2.0f, 20.0f);
  EXPECT_EQ(surface, (std::vector<uint32_t>{0x5A0000, 7, 1, 2, 3, 4}));
  EXPECT_EQ(eval.call(0).args[1], 2u);
  EXPECT_EQ(eval.call(0).args[2], kPos);
  // 1.0 x 0.8 = 0.8 (not above 0.8), 0.5 x 0.8 = 0.4, 0.1 x 0.8 = 0.08 -> 0.25.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{static_cast<float>(1.0 * 0.8f), static_cast<float>(0.5 * 0.8f), 0.25f, 1.0f}));
  eval.does([this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {2.0f, 0.01f, 2.0f}); });
  call_std(SampleGroundColour, kOut, kPos, 2.0f, 20.0f);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.7f, 0.25f, 0.8f, 1.0f}));
}

// bottom = top - (up + down) with the top as the x87 holds it: 10.39 + 3.32 is no float, so the
// bottom differs at each control word (and from a top rounded first, 0x40700001). Worked out with
// exact fractions, rounding to 53 or 24 bits at each step.
TEST_F(GroundTintTest, ProbeBottomComesFromTheUnroundedTop) {
  fake(guest_addr::VectorRecords4_Construct, "Records");
  auto& init = fake(guest_addr::PointProbe_Init, "Probe").pops(20);
  fake(guest_addr::AssetManager_PackageCallAtPoint, "Run").pops(4);
  put_floats(kPos, {1.0f, 10.39f, 3.0f, 1.0f});
  const struct {
    uint16_t cw;
    uint32_t bottom;
  } cases[] = {{0x037F, 0x40700002u}, {0x007F, 0x40700000u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_std(SampleGroundColour, kOut, kPos, 3.32f, 6.64f);
    const FakeCall& probe = init.call(init.count() - 1);
    EXPECT_EQ(bits(probe.arg_f32(1)), k.bottom) << std::hex << k.cw;
    EXPECT_EQ(bits(probe.arg_f32(2)), 0x415B5C29u) << std::hex << k.cw;  // the top, 13.71
  }
}

TEST_F(GroundTintTest, GradeMapsBrightnessAndChroma) {
  // Brightness map [0, 1] -> [0.2, 0.8]; chroma map [-1, 1] -> [-0.5, 0.5].
  put_floats(kGrade, {0.0f, 1.0f, 0.2f, 0.8f, -1.0f, 1.0f, -0.5f, 0.5f, 0.0f});
  put_floats(kPos, {0.6f, 0.3f, 0.0f, 1.0f});  // brightness 0.3
  EXPECT_EQ(call_this(ColourGrade_Apply, kGrade, kOut, kPos), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_NEAR(ldf32(kGrade + 32), 0.3f, 1e-6);
  // Y = 0.2 + 0.3 x 0.6 = 0.38; R = -0.5 + (d + 1) x 0.5 = d / 2.
  std::vector<float> got = floats_at(kOut, 3);
  EXPECT_NEAR(got[0], 0.38f + 0.15f, 1e-6);
  EXPECT_NEAR(got[1], 0.38f, 1e-6);
  EXPECT_NEAR(got[2], 0.38f - 0.15f, 1e-6);
  // Clamps: bright white saturates r and g to 1.0 and b to the constant.
  put_floats(kGrade, {0.0f, 1.0f, 0.0f, 2.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f});
  put_floats(kPos, {3.0f, 3.0f, 3.0f, 1.0f});
  call_this(ColourGrade_Apply, kGrade, kOut, kPos);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

// The brightness b = ((g + r) + b) / 3 and the differences colour - b stay unrounded: with
// colour (0.17, 0.73, 0.41) the red channel comes out 0x3EA84700 at 0x037F, one below at 0x007F,
// and one below as well when b is rounded to a float first. Worked out with exact fractions,
// rounding to 53 or 24 bits at each step.
TEST_F(GroundTintTest, GradeKeepsBrightnessAndDifferencesOnTheX87Stack) {
  const struct {
    uint16_t cw;
    uint32_t out[3];
  } cases[] = {{0x037F, {0x3EA84700u, 0x3F1BD194u, 0x3EE5B7A3u}},
               {0x007F, {0x3EA846FFu, 0x3F1BD194u, 0x3EE5B7A3u}}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kGrade, {0.0f, 1.0f, 0.2f, 0.8f, -1.0f, 1.0f, -0.5f, 0.5f, 0.0f});
    put_floats(kPos, {0.17f, 0.73f, 0.41f, 1.0f});
    call_this(ColourGrade_Apply, kGrade, kOut, kPos);
    EXPECT_EQ(bits(ldf32(kGrade + 32)), 0x3EDF92C7u) << std::hex << k.cw;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(bits(ldf32(kOut + 4 * i)), k.out[i]) << std::hex << k.cw << " " << i;
  }
}

TEST_F(GroundTintTest, TintBlendsByDistanceMoved) {
  put_floats(kTint + 8, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kTint + 40, {0.0f, 0.0f, 0.0f, 0.0f});
  put_words(kTint + 68, {0, 4});
  put_floats(kTint + 76, {0.1f, 0.2f, 0.0f, 0.9f});  // gain, base, low, high
  put_floats(kTint + 128, {2.0f, 20.0f});
  st32(kTint + 4, 1);
  st32(guest_data::GameStateFrameCounter, 1);
  auto& sample = fake(guest_addr::SampleGroundColour, "Sample").does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {1.0f, 0.5f, 0.0f, 1.0f});
  });
  auto& grade = fake(guest_addr::ColourGrade_Apply, "Grade").pops(8).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0.11f, 0.22f, 0.33f});
    g.g_eax = k.args[0];
  });
  put_floats(kPos, {3.0f, 0.0f, 4.0f, 0.0f});  // moved 5
  EXPECT_EQ(call_this(GroundTint_Update, kTint, kPos), 4);
  ASSERT_EQ(sample.count(), 1u);  // snap: resampled although the phase is off
  EXPECT_EQ(sample.call(0).args[1], kPos);
  EXPECT_EQ(sample.call(0).arg_f32(2), 2.0f);
  // f = 1.0 + 5 x 0.1 = 1.5, capped at 0.9.
  EXPECT_EQ(floats_at(kTint + 8, 4), (std::vector<float>{0.9f, 0.45f, 0.0f, 0.9f}));
  EXPECT_EQ(ld32(kTint + 4), 0u);
  EXPECT_EQ(floats_at(kTint + 40, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(grade.call(0).ecx, kTint + 92);
  EXPECT_EQ(grade.call(0).args[1], kTint + 8);
  EXPECT_EQ(floats_at(kTint + 56, 3), (std::vector<float>{0.11f, 0.22f, 0.33f}));
  // No movement: base 0.2, no resample (phase 0 + 2 mod 4).
  st32(guest_data::GameStateFrameCounter, 2);
  put_floats(kTint + 8, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(GroundTint_Update, kTint, kPos);
  EXPECT_EQ(sample.count(), 1u);
  std::vector<float> cur = floats_at(kTint + 8, 4);
  EXPECT_NEAR(cur[0], 0.2f, 1e-6);
  EXPECT_NEAR(cur[1], 0.1f, 1e-6);
  st32(guest_data::GameStateFrameCounter, 4);
  call_this(GroundTint_Update, kTint, kPos);
  EXPECT_EQ(sample.count(), 2u);
  // Limits crossed: low above high gives low.
  put_floats(kTint + 84, {0.6f, 0.3f});
  put_floats(kTint + 8, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(GroundTint_Update, kTint, kPos);
  EXPECT_NEAR(ldf32(kTint + 8), 0.6f, 1e-6);
}

// The blend bit for bit: moved from (0.5923, 0.4535, 0.8153) to (-0.4515, -0.0334, -0.9766), gain
// 0.064 and base 0.2075; the distance, the factor and each target - current stay on the x87 stack
// for the new colour, current (0.8291, 0.2742, 0.3077) toward target (0.0799, 0.5588, 0.9211).
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(GroundTintTest, TintBlendBitExact) {
  fake(guest_addr::SampleGroundColour, "Sample");
  fake(guest_addr::ColourGrade_Apply, "Grade").pops(8).does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
  put_words(kTint + 68, {0, 4});
  put_floats(kTint + 76, {0.064f, 0.2075f, 0.0f, 0.95f});  // gain, base, low, high
  put_floats(kTint + 24, {0.0799f, 0.5588f, 0.9211f, 0.0f});
  st32(kTint + 4, 0);
  st32(guest_data::GameStateFrameCounter, 2);  // not a sampling frame
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> current;
  };
  const Case cases[] = {{0x037F, {0x3F124E0Bu, 0x3EBE7DD3u, 0x3F04C347u}},
                        {0x007F, {0x3F124E0Cu, 0x3EBE7DD2u, 0x3F04C346u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kTint + 8, {0.8291f, 0.2742f, 0.3077f, 0.0f});
    put_floats(kTint + 40, {0.5923f, 0.4535f, 0.8153f, 0.0f});
    put_floats(kPos, {-0.4515f, -0.0334f, -0.9766f, 0.0f});
    EXPECT_EQ(call_this(GroundTint_Update, kTint, kPos), 4);
    std::vector<uint32_t> got;
    for (float f : floats_at(kTint + 8, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.current) << k.cw;
  }
}

class ProximityTest : public GuestTest {
 protected:
  static constexpr uint32_t kRecv = 0x510000, kPoint = 0x511000;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::PanRearSectorWidth, 10.0f);
    stf32(guest_data::Float_2F0A98, 0.25f);
    stf32(guest_data::ProximityStrengthScale, 0.5f);
    put_floats(kPoint, {0.0f, 0.0f, 0.0f});
  }
  // Sources in registration order: {object, active flags, strength, position x}.
  void sources(std::vector<std::vector<float>> srcs) {
    std::vector<uint32_t> objs;
    for (uint32_t i = 0; i < srcs.size(); ++i) {
      uint32_t o = 0x520000 + 0x1000 * i, node = o + 0x800;
      st32(o + 1020, static_cast<uint32_t>(srcs[i][0]));
      stf32(o + 1024, srcs[i][1]);
      st32(o + 16, node);
      put_floats(node + 4, {srcs[i][2], 0.0f, 0.0f});
      objs.push_back(o);
    }
    fake(guest_addr::AssetManager_FindObjectOfClass, "Find").pops(12).does([objs](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[0], guest_data::SwitchObject_TypeDescriptor);
      EXPECT_EQ(k.args[2], 0u);
      uint32_t next = 0;
      if (k.args[1] == 0) {
        next = objs.empty() ? 0 : objs[0];
      } else {
        for (size_t i = 0; i + 1 < objs.size(); ++i) {
          if (objs[i] == k.args[1]) next = objs[i + 1];
        }
      }
      g.g_eax = next;
    });
  }
  float run() {
    stf32(kRecv + 24, 99.0f);
    EXPECT_EQ(call_this(ProximityIntensity_Update, kRecv, kPoint), 4);
    return ldf32(kRecv + 24);
  }
};

TEST_F(ProximityTest, FirstActiveSourceWithinTheRadiusDecides) {
  sources({});
  EXPECT_EQ(run(), 0.0f);
  sources({{0, 1.0f, 1.0f}, {1, 1.0f, 12.0f}});
  EXPECT_EQ(run(), 0.0f);  // inactive, then out of reach
  sources({{1, 1.0f, 8.0f}, {1, 1.0f, 6.0f}});
  EXPECT_EQ(run(), 0.5f);  // (10 - 8) x 0.25, although the second is closer
  sources({{1, 1.0f, 0.0f}});
  EXPECT_EQ(run(), 1.0f);  // (10 - 0) x 0.25 capped
  sources({{3, 1.0f, 8.0f}});
  EXPECT_EQ(run(), 0.25f);  // strength 0.5 x 1.0
  sources({{3, 0.0f, 8.0f}});
  EXPECT_EQ(run(), 0.0f);
  sources({{3, 10.0f, 8.0f}});
  EXPECT_EQ(run(), 0.5f);  // strength capped at 1.0
}

// The distance (its square root kept), the falloff and the capped strength stay on the x87 stack
// until the intensity is stored: the point (1.7976, 0.1767, -0.2206), a source at x = -0.927 of
// strength 0.5866, radius 5.1437, falloff 0.0527, strength scale 0.5789. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(ProximityTest, IntensityBitExact) {
  stf32(guest_data::PanRearSectorWidth, 5.1437f);
  stf32(guest_data::Float_2F0A98, 0.0527f);
  stf32(guest_data::ProximityStrengthScale, 0.5789f);
  put_floats(kPoint, {1.7976f, 0.1767f, -0.2206f});
  sources({{3, 0.5866f, -0.927f}});
  struct Case {
    uint16_t cw;
    uint32_t intensity;
  } cases[] = {{0x037F, 0x3D3040D6u}, {0x007F, 0x3D3040D5u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(bits(run()), k.intensity) << k.cw;
  }
}

}  // namespace ground_tint_test
