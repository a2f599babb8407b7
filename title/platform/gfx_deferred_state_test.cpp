#include "title/platform/gfx_deferred_state.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

namespace gfx_deferred_state_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kOneWord = 1u << 18;
constexpr uint32_t kTexture = 0x520000;

class GfxDeferredStateTest : public GuestTest {
 protected:
  Pushes pushed;
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([this](GuestContext& g, const FakeCall&) {
      pushed.emplace_back(g.g_ecx & ~kOneWord, g.g_edx);
    });
  }
  void stage(uint32_t s, uint32_t word, uint32_t v) {
    st32(guest_data::Gfx_TextureStageStates + 4 * (32 * s + word), v);
  }
  void bind(uint32_t s, uint32_t texture) {
    st32(unplaced_datum(guest_unplaced_data::Gfx_StageTextures) + 4 * s, texture);
  }
  void apply(uint32_t dirty) {
    st32(guest_data::Gfx_DirtyFlags, dirty);
    pushed.clear();
    EXPECT_EQ(call_std(Gfx_ApplyDeferredStates), 0);
  }
  // The value pushed last to a method, or ~0 when none was.
  uint32_t last(uint32_t method) {
    uint32_t v = ~0u;
    for (auto& p : pushed)
      if (p.first == method) v = p.second;
    return v;
  }
};

// Nothing marked: nothing pushed; bits the flush does not own stay as they are.
TEST_F(GfxDeferredStateTest, OnlyMarkedStatesArePushedAndOnlyTheirBitsCleared) {
  apply(0);
  EXPECT_TRUE(pushed.empty());
  apply(0x1000u | 0x10u);
  EXPECT_TRUE(pushed.empty());
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x1010u);
  apply(0x1000u | 0x800u | 0x2000u | 0x2u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x1000u);
}

// The renderer's default stage states: stage 0 doubles texture x vertex colour and modulates
// the alphas, stage 1 modulates its texture with what stage 0 made; only stage 0 has a texture.
TEST_F(GfxDeferredStateTest, TheRenderersDefaultStagesBecomeTwoCombinerStages) {
  bind(0, kTexture);
  const uint32_t words[][4] = {
      {0, 14, 2}, {0, 12, 5}, {0, 15, 0}, {0, 18, 2}, {0, 16, 4}, {0, 19, 0},
      {1, 14, 2}, {1, 12, 4}, {1, 15, 1}, {1, 18, 2}, {1, 16, 4}, {1, 19, 1},
  };
  for (auto& w : words) stage(w[0], w[1], w[2]);
  apply(0x800);
  Pushes expected = {
      {0x0AC0, 0x08040000},          // a = texture 0, b = diffuse
      {0x0260, 0x18140000},          // their alphas
      {0x1E40, 0xC0 | 2u << 15},     // a*b doubled to spare 0
      {0x0AA0, 0xC0},                // a*b to spare 0's alpha
      {0x0AC4, 0x090C0000},          // a = texture 1, b = spare 0
      {0x0264, 0x191C0000},
      {0x1E44, 0xC0},
      {0x0AA4, 0xC0},
      {0x1E60, 2},                   // two stages
      {0x1E70, 1},                   // stage 0 samples a 2D texture, stage 1 nothing
      {0x0288, 0},                   // no fog: the output is spare 0
      {0x028C, 0},
  };
  EXPECT_EQ(pushed, expected);
}

// Stage words never given (0) leave the stages off: one stage passes the vertex colour.
TEST_F(GfxDeferredStateTest, NoStageGivenPassesTheVertexColour) {
  apply(0x800);
  EXPECT_EQ(last(0x0AC0), 0x04200000u);
  EXPECT_EQ(last(0x0260), 0x14300000u);
  EXPECT_EQ(last(0x1E60), 1u);
}

// Each operation's combiner stage (inputs a, b, c, d and the output word), worked out from
// what the operation computes: stage 1, arg1 = texture 1 (register 9), arg2 = current (spare 0).
TEST_F(GfxDeferredStateTest, EachOperationBecomesItsCombinerStage) {
  struct Case {
    uint32_t op;
    uint32_t input;
    uint32_t output;
  };
  const Case cases[] = {
      {2, 0x09200000, 0xC0},          // texture x 1
      {3, 0x0C200000, 0xC0},          // current x 1
      {4, 0x090C0000, 0xC0},          // texture x current
      {5, 0x090C0000, 0xC0 | 2u << 15},
      {6, 0x090C0000, 0xC0 | 4u << 15},
      {7, 0x09200C20, 0xC00},         // texture x 1 + current x 1
      {8, 0x09200C20, 0xC00 | 1u << 15},
      {9, 0x09200C20, 0xC00 | 3u << 15},
      {10, 0x0920EC20, 0xC00},        // texture - current
      {11, 0x09200C29, 0xC00},        // texture + current (1 - texture)
      {12, 0x09140C34, 0xC00},        // by the diffuse alpha
      {13, 0x09190C39, 0xC00},        // by texture 1's alpha
      {14, 0x09110C31, 0xC00},        // by the factor's alpha
      {16, 0x091C0C3C, 0xC00},        // by the current alpha
      {24, 0x090C0000, 0xC0},         // not expressible in one stage: modulated
  };
  for (const Case& k : cases) {
    stage(0, 12, 4);
    stage(1, 12, k.op);
    stage(1, 14, 2);
    stage(1, 15, 1);
    apply(0x800);
    EXPECT_EQ(last(0x0AC4), k.input) << k.op;
    EXPECT_EQ(last(0x1E44), k.output) << k.op;
    EXPECT_EQ(last(0x1E60), 2u) << k.op;
  }
}

// Sources and modifiers of an argument: stage 0's current is the diffuse colour; complement
// inverts, alpha-replicate reads the alpha; alpha halves always read alpha.
TEST_F(GfxDeferredStateTest, ArgumentsNameTheirRegisters) {
  struct Case {
    uint32_t stage;
    uint32_t arg;
    uint32_t colour;
    uint32_t alpha;
  };
  const Case cases[] = {
      {0, 0, 0x04, 0x14},     {0, 1, 0x04, 0x14},    {1, 1, 0x0C, 0x1C},
      {2, 2, 0x0A, 0x1A},     {0, 3, 0x01, 0x11},    {0, 4, 0x05, 0x15},
      {0, 5, 0x0D, 0x1D},     {0, 0x12, 0x28, 0x38}, {0, 0x22, 0x18, 0x18},
      {1, 0x31, 0x3C, 0x3C},
  };
  for (const Case& k : cases) {
    for (uint32_t s = 0; s <= k.stage; ++s) {
      stage(s, 12, 2);
      stage(s, 14, k.arg);
      stage(s, 16, 2);
      stage(s, 18, k.arg);
    }
    stage(k.stage + 1, 12, 1);
    apply(0x800);
    EXPECT_EQ(last(0x0AC0 + 4 * k.stage) >> 24, k.colour) << k.stage << " " << k.arg;
    EXPECT_EQ(last(0x0260 + 4 * k.stage) >> 24, k.alpha) << k.stage << " " << k.arg;
    for (uint32_t s = 0; s < 4; ++s) stage(s, 12, 0);
  }
}

// The program stops at the first disabled stage; an alpha half that is off passes the current
// alpha on; stage 0 off still leaves one stage, the diffuse colour and alpha.
TEST_F(GfxDeferredStateTest, StagesRunUpToTheFirstDisabledOne) {
  bind(0, kTexture);
  bind(1, kTexture);
  bind(2, kTexture);
  stage(0, 12, 4);
  stage(1, 12, 5);
  stage(1, 16, 1);
  stage(2, 12, 1);
  stage(3, 12, 4);
  apply(0x800);
  EXPECT_EQ(last(0x1E60), 2u);
  EXPECT_EQ(last(0x1E70), 1u | 1u << 5);
  EXPECT_EQ(last(0x0264), 0x1C300000u);
  EXPECT_EQ(last(0x0AC8), ~0u);

  stage(0, 12, 1);
  apply(0x800);
  EXPECT_EQ(last(0x1E60), 1u);
  EXPECT_EQ(last(0x1E70), 0u);
  EXPECT_EQ(last(0x0AC0), 0x04200000u);
  EXPECT_EQ(last(0x0260), 0x14300000u);
}

// A stage without a texture samples nothing.
TEST_F(GfxDeferredStateTest, OnlyStagesWithATextureSample) {
  stage(0, 12, 4);
  stage(1, 12, 4);
  bind(1, kTexture);
  apply(0x800);
  EXPECT_EQ(last(0x1E70), 1u << 5);
}

// With a pixel shader in force its own program stays: no combiner word is pushed.
TEST_F(GfxDeferredStateTest, APixelShaderKeepsItsOwnProgram) {
  st32(unplaced_datum(guest_unplaced_data::Gfx_CurrentPixelShader), 0x530000);
  apply(0x800 | 0x2000);
  for (auto& p : pushed) {
    EXPECT_NE(p.first, 0x1E60u);
    EXPECT_NE(p.first, 0x0288u);
  }
  EXPECT_EQ(last(0x02A4), 0u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
}

// Fog on: enabled with the program's fog value as the factor, and the final combiner mixes
// spare 0 with the fog colour by it, keeping spare 0's alpha. Fog off: disabled, output spare 0.
TEST_F(GfxDeferredStateTest, FogBlendsTheFogColourInByTheFactor) {
  st32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogEnable, 1);
  apply(0x2000);
  Pushes expected = {
      {0x02A4, 1}, {0x029C, 0x804}, {0x09C0, 0x3F800000}, {0x09C4, 0x3F800000},
      {0x0288, 0x130C0300},  // a = fog factor, b = spare 0, c = fog colour, d = zero
      {0x028C, 0x00001C00},  // g = spare 0's alpha
  };
  EXPECT_EQ(pushed, expected);

  st32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogEnable, 0);
  apply(0x2000);
  expected = {{0x02A4, 0}, {0x0288, 0}, {0x028C, 0}};
  EXPECT_EQ(pushed, expected);
}

// A stage's sampler bit: its addressing and filters, the mip filter folded into minification.
TEST_F(GfxDeferredStateTest, SamplerStatesOfAMarkedStage) {
  struct Case {
    uint32_t min, mag, mip, filter;
  };
  const Case cases[] = {
      {1, 1, 0, 0x01010000}, {2, 2, 0, 0x02020000}, {1, 2, 1, 0x02030000},
      {2, 1, 1, 0x01040000}, {1, 1, 2, 0x01050000}, {2, 2, 2, 0x02060000},
      {3, 3, 0, 0x02020000},
  };
  for (const Case& k : cases) {
    stage(2, 0, 3);
    stage(2, 1, 1);
    stage(2, 3, k.mag);
    stage(2, 4, k.min);
    stage(2, 5, k.mip);
    apply(1u << 2);
    Pushes expected = {{0x1B88, 0x0103}, {0x1B94, k.filter}};
    EXPECT_EQ(pushed, expected) << k.min << k.mag << k.mip;
  }
}

// The draw stand-in pushes waiting states before its primitive; a block does before its words.
TEST_F(GfxDeferredStateTest, DrawsAndBlocksPushWaitingStatesFirst) {
  st32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogEnable, 0);
  st32(guest_data::Gfx_DirtyFlags, 0x2000);
  pushed.clear();
  put_words(0x560000, {0, 0, 0, 0});
  EXPECT_EQ(call_std(Gfx_DrawVerticesUP, 6u, 1u, 0x560000u, 16u), 16);
  ASSERT_GE(pushed.size(), 4u);
  EXPECT_EQ(pushed[0], std::make_pair(0x02A4u, 0u));
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
}

// Binding a texture to an empty stage or emptying one marks the combiner program.
TEST_F(GfxDeferredStateTest, BindingChangesMarkTheProgram) {
  struct Case {
    uint32_t before, after;
    uint32_t dirty;
  };
  const Case cases[] = {
      {0, kTexture, 0x800}, {kTexture, 0, 0x800}, {kTexture, kTexture + 0x100, 0}, {0, 0, 0},
  };
  for (const Case& k : cases) {
    put_words(kTexture, {0x00040001, 0, 0, 0, 0});
    put_words(kTexture + 0x100, {0x00040001, 0, 0, 0, 0});
    bind(0, k.before);
    st32(guest_data::Gfx_DirtyFlags, 0);
    EXPECT_EQ(call_std(Gfx_SetTexture, 0u, k.after), 8);
    EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), k.dirty) << k.before << " " << k.after;
  }
}

}  // namespace gfx_deferred_state_test
