#include "title/platform/gfx_shader.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

namespace gfx_shader_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kOneWord = 1u << 18;
constexpr uint32_t kData = 0x500000;

class GfxShaderTest : public GuestTest {
 protected:
  // Grows over the whole test; clear it between calls that are compared separately.
  Pushes pushed;
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod")
        .does([this](GuestContext& g, const FakeCall&) { pushed.emplace_back(g.g_ecx, g.g_edx); });
  }
};

TEST_F(GfxShaderTest, ControlWordIsKeptAsItsStateWord) {
  EXPECT_EQ(call_std(Gfx_SetControlWord, 1u), 4);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 160), 1u);
  EXPECT_EQ(call_std(Gfx_SetControlWord, 0u), 4);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 160), 0u);
  EXPECT_TRUE(pushed.empty());
}

TEST_F(GfxShaderTest, PixelShaderIsKeptAndTheCombinersMarked) {
  st32(guest_data::Gfx_DirtyFlags, 0x3u);
  EXPECT_EQ(call_std(Gfx_SetPixelShader, 0x612340u), 4);
  EXPECT_EQ(ld32(unplaced_datum(guest_unplaced_data::Gfx_CurrentPixelShader)), 0x612340u);
  // The combiner bit 0x800 is added to the 0x3 already pending, which must survive.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x803u);
  EXPECT_EQ(call_std(Gfx_SetPixelShader, 0u), 4);
  EXPECT_EQ(ld32(unplaced_datum(guest_unplaced_data::Gfx_CurrentPixelShader)), 0u);
}

// Floats (r, g, b, a) become ARGB bytes, clamped to [0, 1]; c0 to c7 go to factor 0 of their
// stage, c8 on to factor 1; past c15 nothing is sent.
TEST_F(GfxShaderTest, ConstantsBecomeCombinerFactors) {
  // First constant: alpha 2.0 clamps to FF, red 1.0 is FF, green 0.5 gives 128 (80), blue 0, so
  // FFFF8000. Second: red -1.0 clamps to 0, green 0.25 gives 64.25, cut to 40, blue is FF, alpha
  // 0.
  const float k[12] = {1.0f, 0.5f, 0.0f, 2.0f, -1.0f, 0.25f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 12; ++i) stf32(kData + 4 * i, k[i]);
  EXPECT_EQ(call_std(Gfx_SetPixelShaderConstant, 7u, kData, 2u), 12);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0xA7Cu, 0xFFFF8000u}, {kOneWord | 0xA80u, 0x000040FFu}}));
  pushed.clear();
  // c15 goes to 0xA80 + 4 * 7 = 0xA9C; the loop stops at 16, so the other two are dropped.
  EXPECT_EQ(call_std(Gfx_SetPixelShaderConstant, 15u, kData, 3u), 12);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0xA9Cu, 0xFFFF8000u}}));
}

TEST_F(GfxShaderTest, NormaliserScalesToUnitLengthInPlace) {
  stf32(kData, 3.0f);
  stf32(kData + 4, 0.0f);
  stf32(kData + 8, -4.0f);
  // Length 5. In place works because all three components are loaded before the first store.
  EXPECT_EQ(call_std(Xgx_Vec3Normalize, kData, kData), 8);
  EXPECT_EQ(c.g_eax, kData);
  EXPECT_FLOAT_EQ(ldf32(kData), 0.6f);
  EXPECT_EQ(ldf32(kData + 4), 0.0f);
  EXPECT_FLOAT_EQ(ldf32(kData + 8), -0.8f);
  for (int i = 0; i < 3; ++i) stf32(kData + 16 + 4 * i, 0.0f);
  // A stale value in the output, so the zero read back must have been written.
  stf32(kData + 32, 9.0f);
  EXPECT_EQ(call_std(Xgx_Vec3Normalize, kData + 32, kData + 16), 8);
  EXPECT_EQ(ldf32(kData + 32), 0.0f);
}

}  // namespace gfx_shader_test
