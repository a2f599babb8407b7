#include "title/engine/renderer/text_overlay.h"

#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace text_overlay_test {

constexpr uint32_t kOverlay = 0x600000;
constexpr uint32_t kGlyphs = 0x620000;
constexpr uint32_t kRenderer = 0x630000;
constexpr uint32_t kFont = 0x640000;
constexpr uint32_t kHostTexture = 0x641000;

struct Draw {
  uint32_t primitive, count;
  std::vector<float> first;  // the first vertex {x, y, z, diffuse (as bits), u, v}
};

class TextOverlayTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    host_ = unplaced_datum(guest_unplaced_data::TextOverlayHost);
    stf32(unplaced_datum(guest_unplaced_data::TextOverlayScale), 2.0f);
    stf32(unplaced_datum(guest_unplaced_data::TextOverlayMaxX), 100.0f);
    stf32(unplaced_datum(guest_unplaced_data::TextOverlayLineStepA), 3.0f);
    stf32(unplaced_datum(guest_unplaced_data::TextOverlayLineStepB), 4.0f);
    put_floats(unplaced_datum(guest_unplaced_data::TextOverlayTint), {0.25f, 0.5f, 0.75f, 1.0f});
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer + Renderer::kDevice, 0x77);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kOverlay);
    init_ = &fake_unplaced(guest_unplaced::TextOverlay_Init).pops(8);
    textures_ = &fake(guest_addr::Gfx_SetTexture, "Gfx_SetTexture").pops(8);
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod");
    zmode_ = &fake(guest_addr::Gfx_SetZEnable, "Gfx_SetZEnable").pops(4);
    viewport_ = &fake(guest_addr::Renderer_SetViewport, "Renderer_SetViewport")
                     .pops(8)
                     .does([this](GuestContext&, const FakeCall& k) {
                       viewport_rect_ = {ld32(k.args[0]), ld32(k.args[0] + 4),
                                         ld32(k.args[0] + 8), ld32(k.args[0] + 12)};
                     });
    special_ = &fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
    tint_ = &fake(guest_addr::Gfx_SetVertexShaderConstant4, "Gfx_SetVertexShaderConstant4")
                 .does([this](GuestContext& g, const FakeCall&) {
                   EXPECT_EQ(g.g_ecx, 107u);
                   tint_words_ = floats_at(g.g_edx, 4);
                 });
    draw_ = &fake(guest_addr::Gfx_DrawVerticesUP, "Gfx_DrawVerticesUP")
                 .pops(16)
                 .does([this](GuestContext&, const FakeCall& k) {
                   EXPECT_EQ(k.args[2], kOverlay + TextOverlay::kVertexArea);
                   EXPECT_EQ(k.args[3], 24u);
                   draws_.push_back({k.args[0], k.args[1], floats_at(k.args[2], 6)});
                   for (uint32_t i = 0; i < k.args[1]; ++i)
                     vertices_.push_back(floats_at(k.args[2] + 24 * i, 6));
                 });
  }

  // An overlay as the constructor leaves it, with a font of 128 x 64 texels whose glyph for
  // character n (from 32) sits at texels (n, 2n) to (n + 8, 2n + 16), offset 1, 3 wide, advance 5.
  void make_overlay() {
    guest_fill(kOverlay, 0, TextOverlay::kSize);
    EXPECT_EQ(call_this(TextOverlay_ctor, kOverlay), 0);
    EXPECT_EQ(c.g_eax, kOverlay);
    st32(unplaced_datum(guest_unplaced_data::TextOverlayInstance), kOverlay);
    st32(kOverlay + TextOverlay::kFontTexture, kFont);
    st32(kOverlay + TextOverlay::kGlyphs, kGlyphs);
    st32(kOverlay + TextOverlay::kFontTextureWidth, 128);
    st32(kOverlay + TextOverlay::kFontTextureHeight, 64);
    st32(kOverlay + TextOverlay::kCellHeight, 10);
    for (uint32_t n = 0; n < 96; ++n)
      put_words(kGlyphs + 28 * n, {n, 2 * n, n + 8, 2 * n + 16, 1, 3, 5});
    for (uint32_t line = 0; line < 3; ++line) {
      stf32(kOverlay + TextOverlay::kLineStartX + 4 * line, 10.0f * static_cast<float>(line + 1));
      stf32(kOverlay + TextOverlay::kLineStartY + 4 * line, 100.0f * static_cast<float>(line));
      stf32(kOverlay + TextOverlay::kLineZ + 4 * line, 0.5f);
      st32(kOverlay + TextOverlay::kLineColour + 4 * line, 0xFF000000u + line);
    }
    stf32(host_ + TextOverlayHost::kHostScale, 2.0f);
  }
  void set_text(const std::string& text) {
    guest_write_string(kOverlay + TextOverlay::kText, text.c_str());
  }
  int draw_text() { return call_this(TextOverlay_DrawText, kOverlay); }

  uint32_t host_ = 0;
  std::vector<uint32_t> viewport_rect_;
  std::vector<float> tint_words_;
  std::vector<Draw> draws_;
  std::vector<std::vector<float>> vertices_;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* textures_ = nullptr;
  FakeGuestFunction* zmode_ = nullptr;
  FakeGuestFunction* viewport_ = nullptr;
  FakeGuestFunction* special_ = nullptr;
  FakeGuestFunction* tint_ = nullptr;
  FakeGuestFunction* draw_ = nullptr;
};

// The host takes the title's scale, allocates and constructs the overlay, makes it the instance
// and sets its font up for the renderer's device.
TEST_F(TextOverlayTest, HostInitCreatesTheOverlayAndSetsUpItsFont) {
  guest_fill(kOverlay, 0xEE, TextOverlay::kSize);
  EXPECT_EQ(call_this(TextOverlayHost_Init, host_), 0);
  EXPECT_EQ(ldf32(host_ + TextOverlayHost::kHostScale), 2.0f);
  EXPECT_EQ(alloc_->call(0).args[0], TextOverlay::kSize);
  EXPECT_EQ(ld32(unplaced_datum(guest_unplaced_data::TextOverlayInstance)), kOverlay);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kCellHeight), 36u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontTextureWidth), 64u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontTextureHeight), 64u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontTexture), 0u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kGlyphs), 0u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kLineIndex), 0u);
  EXPECT_EQ(ldf32(kOverlay + TextOverlay::kScale), 2.0f);
  EXPECT_EQ(ld8(kOverlay + TextOverlay::kText), 0xEEu);  // left as allocated
  ASSERT_EQ(init_->count(), 1u);
  EXPECT_EQ(init_->call(0).ecx, kOverlay);
  EXPECT_EQ(init_->call(0).args[0], 0x77u);
}

// The font set-up from the title's font data: sizes, copies of the header block and the glyph
// records, a texture of half the font's height with the bitmap swizzled into it, the vertex
// buffer; a failed texture answers its code, a missing vertex buffer 0x8007000E.
class TextOverlayInitTest : public TextOverlayTest {
 protected:
  static constexpr uint32_t kHeap = 0x650000;     // the heap blocks, 0x1000 apart
  static constexpr uint32_t kTexels = 0x660000;
  static constexpr uint32_t kBuffer = 0x670000;
  void SetUp() override {
    TextOverlayTest::SetUp();
    font_ = unplaced_datum(guest_unplaced_data::TextOverlayFontData);
    // Cells of 20, a texture of 8 x 8, a word not read; a 16-byte header of two glyphs; the glyph
    // records; the bitmap.
    put_words(font_, {20, 8, 8, 0x99, 16, 0xAB, 2, 0xCD});
    for (uint32_t i = 0; i < 14; ++i) st32(font_ + 32 + 4 * i, 0x100 + i);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = kHeap + 0x1000 * allocs_++;
    });
    create_ = &fake(guest_addr::Renderer_CreateTexture, "Renderer_CreateTexture")
                   .does([](GuestContext& g, const FakeCall& k) {
                     st32(k.args[6], kFont);
                     g.g_eax = 0;
                   });
    lock_ = &fake(guest_addr::Gfx_LockTextureRect, "Gfx_LockTextureRect")
                 .does([](GuestContext&, const FakeCall& k) {
                   put_words(k.args[2], {16, kTexels});
                 });
    swizzle_ = &fake_unplaced(guest_unplaced::Gfx_SwizzleRect);
    buffer_ = &fake_unplaced(guest_unplaced::Gfx_CreateVertexBuffer).returns(kBuffer);
    guest_fill(kOverlay, 0x5A, TextOverlay::kSize);
  }
  static void put_words(uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      st32(at, w);
      at += 4;
    }
  }
  int init() { return call_this(TextOverlay_Init, kOverlay, 0x77u, 0x88u); }
  uint32_t font_ = 0;
  uint32_t allocs_ = 0;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* lock_ = nullptr;
  FakeGuestFunction* swizzle_ = nullptr;
  FakeGuestFunction* buffer_ = nullptr;
};

TEST_F(TextOverlayInitTest, TheFontComesFromTheTitlesFontData) {
  c.g_eax = 0x1234;
  EXPECT_EQ(init(), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kOverlay + TextOverlay::kText), 0);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kCellHeight), 20u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontTextureWidth), 8u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontTextureHeight), 4u);
  // The header block (16 bytes from its size on) and the two glyph records behind it.
  EXPECT_EQ(alloc_->call(0).args[0], 16u);
  EXPECT_EQ(alloc_->call(1).args[0], 56u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontHeader), kHeap);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kGlyphs), kHeap + 0x1000);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kHeap + 4 * i), ld32(font_ + 16 + 4 * i));
  for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(ld32(kHeap + 0x1000 + 4 * i), 0x100 + i);
  EXPECT_EQ(std::vector<uint32_t>(create_->call(0).args, create_->call(0).args + 7),
            (std::vector<uint32_t>{8, 4, 1, 0, 4, 1, kOverlay + TextOverlay::kFontTexture}));
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontTexture), kFont);
  EXPECT_EQ(lock_->call(0).args[0], kFont);
  EXPECT_EQ(lock_->call(0).args[1], 0u);
  EXPECT_EQ(std::vector<uint32_t>(swizzle_->call(0).args, swizzle_->call(0).args + 8),
            (std::vector<uint32_t>{font_ + 32 + 56, 0, 0, kTexels, 8, 4, 0, 2}));
  EXPECT_EQ(buffer_->call(0).args[0], 72000u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kVertexBuffer), kBuffer);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kTextShown), 0u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kLineIndex), 0u);
}

TEST_F(TextOverlayInitTest, FailuresAnswerTheirCodes) {
  create_->does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[6], 0);
    g.g_eax = 0x8007000E;
  });
  init();
  EXPECT_EQ(c.g_eax, 0x8007000Eu);
  EXPECT_EQ(lock_->count(), 0u);
  EXPECT_EQ(buffer_->count(), 0u);
  create_->does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[6], kFont);
    g.g_eax = 0;
  });
  buffer_->returns(0);
  init();
  EXPECT_EQ(c.g_eax, 0x8007000Eu);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontTexture), kFont);  // the font texture stays
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kVertexBuffer), 0u);
}

// Without a heap block there is no copy (nothing is written over address 0) and the field is 0.
TEST_F(TextOverlayInitTest, AHeapBlockThatCannotBeHadGetsNoCopy) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  guest_fill(0, 0x11, 64);
  init();
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kFontHeader), 0u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kGlyphs), 0u);
  for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(ld32(i), 0x11111111u);
}

TEST_F(TextOverlayTest, HostInitWithoutMemoryLeavesNoOverlay) {
  alloc_->returns(0);
  st32(unplaced_datum(guest_unplaced_data::TextOverlayInstance), 0x1234);
  call_this(TextOverlayHost_Init, host_);
  EXPECT_EQ(ld32(unplaced_datum(guest_unplaced_data::TextOverlayInstance)), 0u);
  EXPECT_EQ(init_->count(), 0u);
}

// An empty text: the frame only changes render states, and they end as the rest of the frame
// expects them: stage 0 unbound, stage 1 unbound with its colour operation off, program 6,
// blending source alpha over one minus source alpha, the depth test back to the w-buffer.
TEST_F(TextOverlayTest, AnEmptyTextFrameOnlySetsTheOverlayStates) {
  make_overlay();
  set_text("");
  st32(host_ + TextOverlayHost::kHostTexture, kHostTexture);
  stf32(host_ + TextOverlayHost::kHostScale, 1.5f);
  st32(shadow_render_state(RenderState::kDepthMode), 2);
  EXPECT_EQ(call_this(TextOverlayHost_Render, host_), 0);
  EXPECT_EQ(ldf32(kOverlay + TextOverlay::kScale), 1.5f);
  EXPECT_EQ(viewport_rect_, (std::vector<uint32_t>{0, 0, 640, 480}));
  EXPECT_EQ(tint_words_, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  ASSERT_EQ(special_->count(), 1u);
  EXPECT_EQ(special_->call(0).args[0], 6u);
  EXPECT_TRUE(draws_.empty());
  // Stage 0: the host's texture, the font (drawn, then bound once the text is emptied), none.
  std::vector<uint32_t> stage0;
  for (const FakeCall& k : textures_->calls())
    if (k.args[0] == 0) stage0.push_back(k.args[1]);
  EXPECT_EQ(stage0, (std::vector<uint32_t>{kHostTexture, kFont, 0}));
  EXPECT_EQ(ld32(shadow_stage_texture(0)), 0u);
  EXPECT_EQ(ld32(shadow_stage_texture(1)), 0u);
  EXPECT_EQ(ld32(shadow_stage_state(1, GfxStageState::kColourOperation)), 1u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendEnable)), 1u);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kBlendOp)), 0x8006u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendSource)), 0x302u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendDestination)), 0x303u);
  ASSERT_EQ(zmode_->count(), 2u);  // off for the overlay, back to the w-buffer
  EXPECT_EQ(zmode_->call(0).args[0], 0u);
  EXPECT_EQ(zmode_->call(1).args[0], 2u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kTextShown), 1u);
}

// With text: it is drawn once the overlay's states are set (before the depth test goes back),
// then cut at the line index the draw left (0), so the second draw has nothing; the text ends
// empty, marked shown, the font bound until the last unbinding.
TEST_F(TextOverlayTest, AFrameWithTextDrawsItOnceAndEmptiesIt) {
  make_overlay();
  set_text("AB");
  st32(host_ + TextOverlayHost::kHostTexture, kHostTexture);
  st32(shadow_render_state(RenderState::kDepthMode), 2);
  EXPECT_EQ(call_this(TextOverlayHost_Render, host_), 0);
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_EQ(draws_[0].count, 12u);
  EXPECT_EQ(ld8(kOverlay + TextOverlay::kText), 0u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kTextShown), 1u);
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kLineIndex), 0u);
  EXPECT_EQ(ld32(shadow_stage_texture(0)), 0u);
  std::vector<std::string> order;
  for (const std::string& name : call_log())
    if (name != "Gfx_SetTexture" && name != "Gfx_PushMethod") order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"Renderer_SetViewport", "Gfx_SetVertexShaderConstant4",
                                             "VertexProgramSet_SelectSpecial", "Gfx_SetZEnable",
                                             "Gfx_DrawVerticesUP", "Gfx_SetZEnable"}));
  // A second frame has nothing left to draw.
  call_this(TextOverlayHost_Render, host_);
  EXPECT_EQ(draws_.size(), 1u);
}

// One glyph: a quad of two triangles over its cell, L = x + offset x scale, R = L + width x
// scale, the cell's height scaled, the texels over the texture's size; the pen's line colour and
// depth in every vertex.
TEST_F(TextOverlayTest, AGlyphIsTwoTrianglesOverItsScaledCell) {
  make_overlay();
  set_text("A");  // glyph 33: texels (33, 66) to (41, 82)
  EXPECT_EQ(draw_text(), 0);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_EQ(draws_[0].primitive, 5u);
  EXPECT_EQ(draws_[0].count, 6u);
  const float l = 10 + 2, r = 12 + 6, t = 0, b = 20;
  const float ul = 33 / 128.0f, ur = 41 / 128.0f, vt = 66 / 64.0f, vb = 82 / 64.0f;
  const float colour = std::bit_cast<float>(0xFF000000u);
  const std::vector<std::vector<float>> want = {
      {l, b, 0.5f, colour, ul, vb}, {l, t, 0.5f, colour, ul, vt}, {r, b, 0.5f, colour, ur, vb},
      {r, t, 0.5f, colour, ur, vt}, {r, b, 0.5f, colour, ur, vb}, {l, t, 0.5f, colour, ul, vt}};
  ASSERT_EQ(vertices_.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    for (size_t k = 0; k < 6; ++k) {
      if (k == 3) {
        EXPECT_EQ(std::bit_cast<uint32_t>(vertices_[i][k]), 0xFF000000u) << i;
      } else {
        EXPECT_EQ(vertices_[i][k], want[i][k]) << i << " " << k;
      }
    }
  }
  EXPECT_EQ(ld32(kOverlay + TextOverlay::kLineIndex), 0u);
}

// '\r' starts the next line at its own start, colour and depth; '\n' and a pen past the right
// edge go back to the line's start x and down by host scale x A x B (2 x 3 x 4 = 24). The pen
// advances by the glyph's advance x scale (10) from its left edge.
TEST_F(TextOverlayTest, LinesBreakAtReturnsNewlinesAndTheRightEdge) {
  make_overlay();
  set_text("A\rB\nC");
  draw_text();
  ASSERT_EQ(vertices_.size(), 18u);
  EXPECT_EQ(vertices_[1][0], 12.0f);   // A: line 0 from x 10
  EXPECT_EQ(vertices_[1][1], 0.0f);
  EXPECT_EQ(vertices_[7][0], 22.0f);   // B: line 1 from x 20, y 100
  EXPECT_EQ(vertices_[7][1], 100.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(vertices_[7][3]), 0xFF000001u);
  EXPECT_EQ(vertices_[13][0], 22.0f);  // C: back to line 1's x, 24 lower
  EXPECT_EQ(vertices_[13][1], 124.0f);
  // Each glyph moves the pen by 2 + 10: after eight the pen is at 106, past the edge at 100,
  // so the ninth starts the next row (at the line's x, 24 lower).
  vertices_.clear();
  set_text("AAAAAAAAA");
  draw_text();
  ASSERT_EQ(vertices_.size(), 54u);
  EXPECT_EQ(vertices_[7 * 6 + 1][0], 96.0f);
  EXPECT_EQ(vertices_[7 * 6 + 1][1], 0.0f);
  EXPECT_EQ(vertices_[8 * 6 + 1][0], 12.0f);
  EXPECT_EQ(vertices_[8 * 6 + 1][1], 24.0f);
}

// Each glyph edge is stored as a float from its scaled step, and the pen carries floats from
// glyph to glyph; the line step host scale x A x B stays on the x87 stack until the pen takes it.
// Scale 1.3, host scale 1.3, A 3.3, B 0.7, "A\nB" from line 0 at (10, 0): the second glyph's
// top (0x40403126 at 53 bits, 0x40403127 at 24) and bottom follow the precision. Worked out with
// exact fractions rounded to 53 or 24 bits at each step and to f32 at each store.
TEST_F(TextOverlayTest, GlyphEdgesAndTheLineStepFollowThePrecisionControl) {
  make_overlay();
  stf32(kOverlay + TextOverlay::kScale, 1.3f);
  stf32(host_ + TextOverlayHost::kHostScale, 1.3f);
  stf32(unplaced_datum(guest_unplaced_data::TextOverlayLineStepA), 3.3f);
  stf32(unplaced_datum(guest_unplaced_data::TextOverlayLineStepB), 0.7f);
  set_text("A\nB");
  struct Case {
    uint16_t cw;
    uint32_t top, bottom;
  };
  for (const Case& k :
       {Case{0x037F, 0x40403126u, 0x41800624u}, Case{0x007F, 0x40403127u, 0x41800625u}}) {
    c.g_fpu_cw = k.cw;
    vertices_.clear();
    draw_text();
    ASSERT_EQ(vertices_.size(), 12u);
    auto xy = [this](size_t v) {
      return std::vector<uint32_t>{bits(vertices_[v][0]), bits(vertices_[v][1])};
    };
    // A: (L, B), (L, T), (R, B) with L = 10 + 1.3, R = L + 3 x 1.3, B = 10 x 1.3.
    EXPECT_EQ(xy(0), (std::vector<uint32_t>{0x4134CCCDu, 0x41500000u})) << k.cw;
    EXPECT_EQ(xy(1), (std::vector<uint32_t>{0x4134CCCDu, 0}));
    EXPECT_EQ(xy(2), (std::vector<uint32_t>{0x41733333u, 0x41500000u}));
    // B on the next row, back at x 10.
    EXPECT_EQ(xy(6), (std::vector<uint32_t>{0x4134CCCDu, k.bottom})) << k.cw;
    EXPECT_EQ(xy(7), (std::vector<uint32_t>{0x4134CCCDu, k.top})) << k.cw;
  }
}

// Characters from 1 to 31 (other than the two breaks) and above 127 draw nothing.
TEST_F(TextOverlayTest, ControlAndHighCharactersDrawNothing) {
  make_overlay();
  set_text("\x01\x1F\x80\xFF");
  draw_text();
  EXPECT_TRUE(draws_.empty());
}

// 126 glyphs make 252 triangles: one batch of 756 vertices, nothing left over; one more glyph
// is a second batch of its own.
TEST_F(TextOverlayTest, BatchesAreDrawnOnceMoreThan250TrianglesWait) {
  make_overlay();
  stf32(unplaced_datum(guest_unplaced_data::TextOverlayMaxX), 1e30f);
  set_text(std::string(126, '!'));
  draw_text();
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_EQ(draws_[0].count, 756u);
  draws_.clear();
  set_text(std::string(127, '!'));
  draw_text();
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[1].count, 6u);
}

}  // namespace text_overlay_test
