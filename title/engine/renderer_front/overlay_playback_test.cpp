#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace overlay_playback_test {

constexpr uint32_t kConsole = 0x500000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kSlots = 0x530000;
constexpr uint32_t kBlock = 0x540000;
constexpr uint32_t kTexture = 0x560000;

struct Method {
  uint32_t method, value;
  bool operator==(const Method& o) const { return method == o.method && value == o.value; }
};

class OverlayPlaybackTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer + Renderer::kBlackTexture, 0xB1AC);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::PixelCentreOffset, 0.5f);
    stf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionNearDepth, 0.125f);
    fake(guest_addr::Gfx_PushMethod, "Push").does([this](GuestContext& g, const FakeCall&) {
      methods_.push_back({g.g_ecx & 0xFFFF, g.g_edx});
    });
    texture_ = &fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
    fake(guest_addr::Gfx_SetVertexShaderConstant4, "Constant")
        .does([this](GuestContext& g, const FakeCall&) {
          EXPECT_EQ(g.g_ecx, 125u);
          constants_.push_back(
              {ldf32(g.g_edx), ldf32(g.g_edx + 4), ldf32(g.g_edx + 8), ldf32(g.g_edx + 12)});
        });
    program_ = &fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
    viewport_ = &fake(guest_addr::Renderer_SetViewport, "SetViewport")
                     .pops(8)
                     .does([this](GuestContext&, const FakeCall& k) {
                       views_.push_back({ld32(k.args[0] + 8), ld32(k.args[0] + 12)});
                     });
    filter_ = &fake(guest_addr::Renderer_SetTextureFilter, "Filter").pops(4);
    wrap_ = &fake(guest_addr::Renderer_SetTextureWrap, "Wrap").pops(4);
    fake(guest_addr::Rect_ClipTo, "Clip").does([](GuestContext& g, const FakeCall& k) {
      // Clipped to width 0 at the bounds' left edge when the rectangle lies left of them.
      const int32_t left = lds32(k.args[2]);
      if (lds32(k.args[1]) + lds32(k.args[1] + 8) <= left) {
        st32(k.args[0], static_cast<uint32_t>(left));
        st32(k.args[0] + 8, 0);
      }
      g.g_eax = k.args[0];
    });
    draw_ = &fake(guest_addr::Gfx_DrawVerticesUP, "Draw")
                 .pops(16)
                 .does([this](GuestContext&, const FakeCall& k) {
                   std::vector<float> v;
                   std::vector<uint32_t> d;
                   for (uint32_t i = 0; i < 4; ++i) {
                     for (uint32_t f : {0u, 4u, 8u, 16u, 20u})
                       v.push_back(ldf32(k.args[2] + 24 * i + f));
                     d.push_back(ld32(k.args[2] + 24 * i + 12));
                   }
                   quads_.push_back(v);
                   diffuse_.push_back(d);
                 });
    put_words(kConsole + TextConsole::kOverlayList, {16, 16, 2, kSlots});
    put_words(kSlots, {0, kBlock});
    put_words(kConsole + TextConsole::kViewRect, {10, 20, 300, 200});
    put_words(kConsole + TextConsole::kClipRect, {10, 20, 290, 200});
  }
  // Appends a command's words to the block.
  void record(std::initializer_list<uint32_t> words) {
    const uint32_t used = ld32(kBlock);
    uint32_t at = kBlock + 16 + used;
    for (uint32_t w : words) {
      st32(at, w);
      at += 4;
    }
    st32(kBlock, used + 4 * static_cast<uint32_t>(words.size()));
  }
  void play() { EXPECT_EQ(call_this(Console_DrawOverlay, kConsole), 0); }

  FakeGuestFunction *texture_, *program_, *viewport_, *filter_, *wrap_, *draw_;
  CallRecord<Method> methods_{"the methods pushed"};
  std::vector<std::vector<float>> constants_, quads_;
  std::vector<std::vector<uint32_t>> views_, diffuse_;
};

TEST_F(OverlayPlaybackTest, AnEmptyOverlaySetsItsStateAndPutsTheDefaultsBack) {
  st32(kBlock, 0);
  play();
  EXPECT_EQ(program_->call(0).args[0], 6u);
  EXPECT_EQ(constants_, (std::vector<std::vector<float>>{{0, 0, 0, 0}, {0, 0, 0, 0}}));
  EXPECT_EQ(methods_,
            (std::vector<Method>{
                {0x350, 0x8006}, {0x344, 0x302}, {0x348, 0x303}, {0x304, 1}, {0x358, 0x00010101}}));
  EXPECT_EQ(texture_->call(0).args[1], 0xB1ACu);
  EXPECT_EQ(views_, (std::vector<std::vector<uint32_t>>{{300, 200}}));
  EXPECT_EQ(viewport_->call(0).args[1], kConsole + TextConsole::kClipRect);
  EXPECT_EQ(ld32(shadow_stage_state(0, GfxStageState::kAlphaOperation)), 4u);
  EXPECT_EQ(ld32(shadow_stage_state(0, StageState::kAddressU)), 3u);
  EXPECT_EQ(ld32(shadow_stage_state(0, StageState::kAddressV)), 3u);
  EXPECT_EQ(ld32(shadow_stage_state(0, StageState::kMipFilter)), 2u);
  EXPECT_EQ(draw_->count(), 0u);
}

TEST_F(OverlayPlaybackTest, SpritesAreFansWithTheirCornersAndSwappedColour) {
  // Sprite: colour bytes red 0x11, green 0x22, blue 0x33, alpha 0x80; at (100, 50), 20 x 10.
  record({4, 0x80332211, (50u << 16) | 100, (10u << 16) | 20, bits(0.25f), bits(0.5f), bits(0.75f),
          bits(1.0f)});
  play();
  ASSERT_EQ(quads_.size(), 1u);
  const std::vector<float> want = {100.5f, 50.5f,  0.125f, 0.25f,  0.5f,  120.5f, 50.5f,
                                   0.125f, 0.75f,  0.5f,   120.5f, 60.5f, 0.125f, 0.75f,
                                   1.0f,   100.5f, 60.5f,  0.125f, 0.25f, 1.0f};
  EXPECT_EQ(quads_[0], want);
  EXPECT_EQ(diffuse_[0], std::vector<uint32_t>(4, 0x80112233));
  EXPECT_EQ(
      std::vector<uint32_t>(draw_->call(0).args, draw_->call(0).args + 4),
      (std::vector<uint32_t>{7, 4, unplaced_datum(guest_unplaced_data::OverlayQuadVertices), 24}));
}

TEST_F(OverlayPlaybackTest, TexturesSetTheirParametersAndAZeroTextureKeepsThem) {
  put_floats(kTexture + 40, {0.125f, 0.375f});
  put_vtable(0x570000, {0, 0, 0, 0x571000});
  put_object(kTexture + 12, 0x570000);
  FakeGuestFunction& bind = fake(0x571000, "Bind");
  record({1, kTexture, 3, 0});
  record({1, 0, 2, 0});
  play();
  EXPECT_EQ(constants_.size(), 3u);
  EXPECT_EQ(constants_[1], (std::vector<float>{0.125f, 0.375f, 0, 0}));
  EXPECT_EQ(bind.call(0).ecx, kTexture + 12);
  EXPECT_EQ(filter_->call(0).args[0], 1u);
  EXPECT_EQ(wrap_->call(0).args[0], 1u);
  EXPECT_EQ(filter_->call(1).args[0], 0u);
  EXPECT_EQ(wrap_->call(1).args[0], 1u);
  // The zero texture binds the black texture; the stage already holds it, so nothing is sent.
  EXPECT_EQ(texture_->count(), 1u);
}

TEST_F(OverlayPlaybackTest, RotatedSpritesTurnTheirCornersAndTextureSeparately) {
  const float quarter = static_cast<float>(std::numbers::pi / 2);
  // Angle 0 (the title's zero): corners kept; texture angle a quarter turn about (0.5, 0.5).
  record({5, 0xFF000000, (0u << 16) | 0, (10u << 16) | 10, bits(0), bits(0), bits(1), bits(1),
          bits(0), bits(quarter)});
  play();
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0][0], 0.5f);  // x of corner 0 with the pixel offset, not rotated
  EXPECT_EQ(quads_[0][1], 0.5f);
  // Texture corner 0 (0, 0) about (0.5, 0.5) by a quarter turn: (1, 0).
  EXPECT_NEAR(quads_[0][3], 1.0f, 1e-6);
  EXPECT_NEAR(quads_[0][4], 0.0f, 1e-6);
  // A turned sprite: corner 0 (0, 0) about (5, 5) by a quarter turn lands at (10, 0).
  st32(kBlock, 0);
  record({5, 0xFF000000, 0, (10u << 16) | 10, bits(0), bits(0), bits(1), bits(1), bits(quarter),
          bits(0)});
  quads_.clear();
  play();
  EXPECT_NEAR(quads_[0][0], 10.5f, 1e-5);
  EXPECT_NEAR(quads_[0][1], 0.5f, 1e-5);
  EXPECT_EQ(quads_[0][3], 0.0f);
}

// The texture centre lu + half x (ru - lu) keeps its difference and product on the x87 stack and
// is stored as the float the rotation uses (0x3ECCCCCD at 53 bits, 0x3ECCCCCC when rounded at each
// step); the rotation itself is f32 with the sine and cosine stored as f32. Texture (0.1, 0.1) to
// (0.7, 0.7) turned by 0.3: the last corner's u shows the centre. Worked out with exact fractions
// rounded to 53 or 24 bits for the centre and to f32 for the rotation.
TEST_F(OverlayPlaybackTest, RotatedTextureCentreKeepsItsStepsUnrounded) {
  struct Case {
    uint16_t cw;
    uint32_t last_u;
  };
  for (const Case& k : {Case{0x037F, 0x3CCAB1C4u}, Case{0x007F, 0x3CCAB1C0u}}) {
    c.g_fpu_cw = k.cw;
    st32(kBlock, 0);
    quads_.clear();
    record({5, 0xFF000000, 0, (10u << 16) | 10, bits(0.1f), bits(0.1f), bits(0.7f), bits(0.7f),
            bits(0), bits(0.3f)});
    play();
    ASSERT_EQ(quads_.size(), 1u);
    std::vector<uint32_t> uv;
    for (uint32_t i = 0; i < 4; ++i) {
      uv.push_back(bits(quads_[0][5 * i + 3]));
      uv.push_back(bits(quads_[0][5 * i + 4]));
    }
    EXPECT_EQ(uv, (std::vector<uint32_t>{0x3E4EE788u, 0x3CCAB1C0u, 0x3F46773Eu, 0x3E4EE788u,
                                         0x3F1912EAu, 0x3F46773Eu, k.last_u, 0x3F1912EAu}))
        << k.cw;
  }
}

TEST_F(OverlayPlaybackTest, BlendModesAndClips) {
  struct Case {
    uint32_t mode;
    std::vector<Method> sent;
  };
  const Case cases[] = {
      {1, {{0x344, 1}, {0x348, 0}}},
      {2, {{0x348, 1}}},
      {3, {{0x344, 0x302}, {0x350, 0x800B}}},
      {0, {{0x350, 0x8006}, {0x348, 0x303}}},
      {7, {}},
  };
  for (const Case& k : cases) record({3, k.mode});
  record({2, (0xFFF0u << 16) | 0xFF00, (5u << 16) | 50});  // x -256: left of the clip
  play();
  std::vector<Method> got = methods_.from(5);
  std::vector<Method> want;
  for (const Case& k : cases) want.insert(want.end(), k.sent.begin(), k.sent.end());
  // The closing blend puts the alpha blend back: source 0x302 was left by mode 7.
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<Method>(got.begin(), got.begin() + static_cast<long long>(want.size())),
            want);
  ASSERT_EQ(views_.size(), 2u);
  EXPECT_EQ(views_[0], (std::vector<uint32_t>{0, 5}));  // width 0 after clipping
  EXPECT_EQ(viewport_->call(0).args[0], viewport_->call(0).args[1]);
}

}  // namespace overlay_playback_test
