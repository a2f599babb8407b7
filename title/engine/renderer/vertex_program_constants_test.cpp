#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace vertex_program_constants_test {

constexpr uint32_t kSet = guest_data::VertexProgramSet;

// Colour bytes red 0x11, green 0x22, blue 0x33, alpha 0x44 as the word passed by value.
constexpr uint32_t kFogBytes = 0x44332211;

struct Register {
  uint32_t number;
  std::array<float, 4> value;
};

class VertexProgramConstantsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(kSet + VertexProgramSet::kProjectionDepthScale, 2.0f);
    push_ = &fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod");
    fake(guest_addr::Gfx_SetVertexShaderConstant4, "Gfx_SetVertexShaderConstant4")
        .does([this](GuestContext& g, const FakeCall&) {
          registers_.push_back(
              {g.g_ecx,
               {ldf32(g.g_edx), ldf32(g.g_edx + 4), ldf32(g.g_edx + 8), ldf32(g.g_edx + 12)}});
        });
  }
  int fog(uint32_t enable, float start, float end, float near_depth, float far_depth) {
    return call_this(VertexProgramSet_SetFog, kSet, enable, kFogBytes, start, end, near_depth,
                     far_depth);
  }
  FakeGuestFunction* push_ = nullptr;
  std::vector<Register> registers_;
};

TEST_F(VertexProgramConstantsTest, FogOffChangesOnlyTheEnableState) {
  st32(guest_data::RenderStateShadowFogEnable, 1);
  st32(guest_data::RenderStateShadowFogColour, 0x12345678);
  EXPECT_EQ(fog(0, 0.25f, 0.75f, 1.0f, 3.0f), 24);
  EXPECT_EQ(ld32(guest_data::RenderStateShadowFogEnable), 0u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogEnable), 0u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x2000u);
  EXPECT_EQ(ld32(guest_data::RenderStateShadowFogColour), 0x12345678u);
  EXPECT_EQ(push_->count(), 0u);
  EXPECT_TRUE(registers_.empty());
}

TEST_F(VertexProgramConstantsTest, AnUnchangedEnableLeavesTheLibraryAlone) {
  st32(guest_data::RenderStateShadowFogEnable, 0);
  fog(0, 0.0f, 0.0f, 1.0f, 3.0f);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
}

// The enable byte is sign-extended into the state word.
TEST_F(VertexProgramConstantsTest, TheEnableByteIsSignExtended) {
  fog(0xFF, 0.25f, 0.75f, 1.0f, 3.0f);
  EXPECT_EQ(ld32(guest_data::RenderStateShadowFogEnable), 0xFFFFFFFFu);
}

TEST_F(VertexProgramConstantsTest, FogColourIsPackedAsArgbAndSetOnlyWhenItChanged) {
  fog(1, 0.25f, 0.75f, 1.0f, 3.0f);
  EXPECT_EQ(ld32(guest_data::RenderStateShadowFogColour), 0x44112233u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogColour), 0x44112233u);
  ASSERT_EQ(push_->count(), 1u);
  fog(1, 0.25f, 0.75f, 1.0f, 3.0f);
  EXPECT_EQ(push_->count(), 1u);
  EXPECT_EQ(registers_.size(), 2u);  // the ramp is loaded every time
}

// Ramps worked out by hand with near 1, far 3 and depth scale 2.
TEST_F(VertexProgramConstantsTest, RampFromClampedStartAndEnd) {
  const struct {
    float start, end, x, y;
  } cases[] = {
      {0.25f, 0.75f, -1.5f, 1.0f},  // x = -0.5 * 1 * 3 / 2 * 2; y = (0.5 * 4 / 2 + 1) / 2
      {-1.0f, 2.0f, -3.0f, 1.5f},   // clamped to 0 and 1
      {0.5f, 0.5f, 0.0f, 0.5f},     // start = end
      {0.75f, 0.25f, 1.5f, 0.0f},
  };
  for (const auto& k : cases) {
    registers_.clear();
    fog(1, k.start, k.end, 1.0f, 3.0f);
    ASSERT_EQ(registers_.size(), 1u);
    EXPECT_EQ(registers_[0].number, 109u);
    EXPECT_EQ(registers_[0].value[0], k.x) << k.start << " " << k.end;
    EXPECT_EQ(registers_[0].value[1], k.y) << k.start << " " << k.end;
    EXPECT_EQ(registers_[0].value[2], 0.0f);
    EXPECT_EQ(registers_[0].value[3], 0.0f);
  }
}

// The ramp's steps stay on the x87 stack until register 109 is stored. Start 0.83, end 0.45, near
// 1.3, far 97.7, depth scale 0.3: both values differ in their last place between the two
// precisions. Worked out with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(VertexProgramConstantsTest, RampStepsFollowThePrecisionControl) {
  stf32(kSet + VertexProgramSet::kProjectionDepthScale, 0.3f);
  struct Case {
    uint16_t cw;
    uint32_t x, y;
  };
  for (const Case& k :
       {Case{0x037F, 0x3E19CDA6u, 0x3E28D522u}, Case{0x007F, 0x3E19CDA7u, 0x3E28D521u}}) {
    c.g_fpu_cw = k.cw;
    registers_.clear();
    fog(1, 0.83f, 0.45f, 1.3f, 97.7f);
    ASSERT_EQ(registers_.size(), 1u);
    EXPECT_EQ(bits(registers_[0].value[0]), k.x) << k.cw;
    EXPECT_EQ(bits(registers_[0].value[1]), k.y) << k.cw;
  }
}

// World matrix: a quarter turn about z (model x lies along world y, model y along world -x),
// translated by (10, 20, 30).
constexpr uint32_t kWorld = 0x520000;
constexpr uint32_t kDirections = 0x521000;
constexpr uint32_t kColours = 0x522000;
constexpr uint32_t kRanges = 0x523000;

class LightsTest : public VertexProgramConstantsTest {
 protected:
  void SetUp() override {
    VertexProgramConstantsTest::SetUp();
    put_floats(kWorld, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  }
  std::vector<uint32_t> numbers() const {
    std::vector<uint32_t> n;
    for (const Register& r : registers_) n.push_back(r.number);
    return n;
  }
};

TEST_F(LightsTest, FixedLightsGoIntoModelSpaceNegatedColourFirst) {
  put_floats(kDirections, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  put_floats(kColours, {0.1f, 0.2f, 0.3f, 9, 0.4f, 0.5f, 0.6f, 9, 0.7f, 0.8f, 0.9f, 9});
  EXPECT_EQ(call_this(VertexProgramSet_LoadFixedLights, kSet, kDirections, kColours, kWorld), 12);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{102, 100, 103, 101, 139, 138}));
  EXPECT_EQ(registers_[0].value, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));
  // World x is model -y; world y is model x; z stays.
  EXPECT_EQ(registers_[1].value, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(registers_[3].value, (std::array<float, 4>{-1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(registers_[5].value, (std::array<float, 4>{0.0f, 0.0f, -1.0f, 1.0f}));
  EXPECT_EQ(registers_[4].value, (std::array<float, 4>{0.7f, 0.8f, 0.9f, 1.0f}));
}

TEST_F(LightsTest, OnePointLightClearsTheSecondOfItsPair) {
  put_floats(kDirections, {10, 21, 30, 1});  // one unit along world y from the origin
  put_floats(kColours, {0.5f, 0.25f, 0.125f, 9});
  put_floats(kRanges, {4});
  EXPECT_EQ(
      call_this(VertexProgramSet_LoadPointLights, kSet, 1u, kDirections, kColours, kRanges, kWorld),
      20);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{110, 111, 114, 115, 113}));
  EXPECT_EQ(registers_[0].value, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(registers_[1].value, (std::array<float, 4>{0.5f, 0.25f, 0.125f, 0.0f}));
  EXPECT_EQ(registers_[2].value, (std::array<float, 4>{}));
  EXPECT_EQ(registers_[3].value, (std::array<float, 4>{}));
  EXPECT_EQ(registers_[4].value, (std::array<float, 4>{0.25f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(LightsTest, ThreePointLightsLoadInPairsAndClearTheFourth) {
  put_floats(kDirections, {10, 20, 31, 1, 9, 20, 30, 1, 10, 20, 30, 1});
  put_floats(kRanges, {1, 2, 8});
  call_this(VertexProgramSet_LoadPointLights, kSet, 3u, kDirections, kColours, kRanges, kWorld);
  EXPECT_EQ(numbers(),
            (std::vector<uint32_t>{110, 111, 114, 115, 114, 115, 117, 118, 128, 129, 113}));
  EXPECT_EQ(registers_[4].value, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));  // world -x
  EXPECT_EQ(registers_[8].value, (std::array<float, 4>{}));
  EXPECT_EQ(registers_[10].value, (std::array<float, 4>{1.0f, 0.5f, 0.125f, 0.0f}));
}

TEST_F(LightsTest, TwoSpotLightsLoadTheirRegistersAndLeaveTheUpperHalvesZero) {
  stf64(unplaced_datum(guest_unplaced_data::SpotConeAngleA), 0.0);                // cos 1
  stf64(unplaced_datum(guest_unplaced_data::SpotConeAngleB), 3.141592653589793);  // cos -1
  put_floats(kDirections, {10, 21, 30, 1, 10, 20, 30, 1});                // positions
  put_floats(kColours, {0.5f, 0.25f, 0.125f, 9, 1, 2, 3, 9});
  put_floats(kRanges, {0, 1, 0, 7, 0, 0, 2, 7});  // directions: world y, then twice world z
  EXPECT_EQ(call_this(VertexProgramSet_LoadSpotLights, kSet, 2u, kDirections, kColours, kWorld,
                      kRanges),
            20);
  EXPECT_EQ(numbers(),
            (std::vector<uint32_t>{151, 153, 152, 154, 156, 155, 150, 149, 148, 163}));
  EXPECT_EQ(registers_[0].value, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(registers_[1].value, (std::array<float, 4>{0.5f, 0.25f, 0.125f, 0.0f}));
  EXPECT_EQ(registers_[2].value, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(registers_[3].value, (std::array<float, 4>{}));  // at the world's translation
  EXPECT_EQ(registers_[5].value, (std::array<float, 4>{0.0f, 0.0f, 2.0f, 1.0f}));
  // Reciprocal widths 1 / (cos A - cos B), reciprocal lengths, the cone cosines.
  EXPECT_EQ(registers_[6].value, (std::array<float, 4>{0.5f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(registers_[7].value, (std::array<float, 4>{1.0f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(registers_[8].value, (std::array<float, 4>{1.0f, -1.0f, 1.0f, -1.0f}));
  EXPECT_EQ(registers_[9].value, (std::array<float, 4>{}));
}

TEST_F(LightsTest, FourSpotLightsFillTheUpperConeRegister) {
  stf64(unplaced_datum(guest_unplaced_data::SpotConeAngleA), 0.0);
  stf64(unplaced_datum(guest_unplaced_data::SpotConeAngleB), 3.141592653589793);
  put_floats(kRanges, {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0});
  call_this(VertexProgramSet_LoadSpotLights, kSet, 4u, kDirections, kColours, kWorld, kRanges);
  ASSERT_EQ(registers_.size(), 16u);
  EXPECT_EQ(registers_[9].number, 160u);  // light 3's position: 151 + 9
  EXPECT_EQ(registers_[12].value, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(registers_[15].value, (std::array<float, 4>{1.0f, -1.0f, 1.0f, -1.0f}));
}

// The cone cosines come unrounded from the x87, so cos A - cos B is rounded once to the control
// word's precision. With cos A = 1 and cos B = -0x1.5522220000001p-1 the difference is just
// above the halfway point 0x1.aa9111p+0 between two floats: in 24-bit precision it rounds up
// (a rounding through the double would stop at the halfway point and round to even, down); in
// 53-bit precision it is the double at the halfway point.
TEST_F(LightsTest, TheConeWidthRoundsTheCosineDifferenceOnce) {
  stf64(unplaced_datum(guest_unplaced_data::SpotConeAngleA), 0.0);
  stf64(unplaced_datum(guest_unplaced_data::SpotConeAngleB), 0x1.26666695aab19p+1);
  put_floats(kRanges, {0, 1, 0, 0});
  const struct {
    uint16_t cw;
    double difference;  // as the control word leaves it
  } cases[] = {{0x007F, 0x1.aa9112p+0}, {0x027F, 0x1.aa9111p+0}};
  for (const auto& k : cases) {
    registers_.clear();
    c.g_fpu_cw = k.cw;
    call_this(VertexProgramSet_LoadSpotLights, kSet, 1u, kDirections, kColours, kWorld, kRanges);
    ASSERT_EQ(registers_.size(), 7u);
    ASSERT_EQ(registers_[3].number, 150u);
    EXPECT_EQ(bits(registers_[3].value[0]), bits(static_cast<float>(1.0 / k.difference))) << k.cw;
    EXPECT_EQ(registers_[5].value, (std::array<float, 4>{1.0f, -0x1.552222p-1f, 0.0f, 0.0f}));
  }
}

class EnvMapTest : public VertexProgramConstantsTest {
 protected:
  void SetUp() override {
    VertexProgramConstantsTest::SetUp();
    stf32(unplaced_datum(guest_unplaced_data::TextureScaleY), 2.0f);
    put_floats(kWorld, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    for (uint32_t i = 0; i < 16; ++i) stf32(kView + 4 * i, static_cast<float>(i + 1));
    fake(guest_addr::Gfx_SetVertexShaderConstants, "Gfx_SetVertexShaderConstants")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          first_ = g.g_ecx;
          words_.clear();
          for (uint32_t i = 0; i < k.args[0]; ++i) words_.push_back(ldf32(g.g_edx + 4 * i));
        });
  }
  static constexpr uint32_t kView = 0x580000;
  uint32_t first_ = 0;
  std::vector<float> words_;
};

// Columns 0 and 1 of world x view, scaled (rows 0 and 2 by one half, row 1 by the v scale, row
// 3 cleared), go to registers 105 and 106; each clear flag empties its column.
TEST_F(EnvMapTest, TheFirstTwoColumnsGoScaledToRegisters105And106) {
  struct Case {
    uint32_t flags;
    std::vector<float> want;
  };
  const Case cases[] = {
      {0, {0.5f, 10, 4.5f, 0, 1, 12, 5, 0}},
      {0x00040000, {0, 0, 0, 0, 1, 12, 5, 0}},
      {0x00080000, {0.5f, 10, 4.5f, 0, 0, 0, 0, 0}},
      {0x000C0000, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(VertexProgramSet_LoadEnvMapTransform, kSet, kWorld, kView, k.flags), 12);
    EXPECT_EQ(first_, 105u);
    EXPECT_EQ(words_, k.want) << k.flags;
  }
}

}  // namespace vertex_program_constants_test
