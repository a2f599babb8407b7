#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace text_glyphs_test {

constexpr uint32_t kView = 0x500000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kGrid = 0x530000;
constexpr uint32_t kText = 0x540000;
constexpr uint32_t kPoint = 0x540100;

struct Glyph {
  uint32_t code;
  float x, y;
  uint32_t colour;
  bool operator==(const Glyph& o) const {
    return code == o.code && x == o.x && y == o.y && colour == o.colour;
  }
};

class TextGlyphsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(unplaced_datum(guest_unplaced_data::GlyphPitch), 12.0f);
    stf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionDepthScale, 1.0f);
    stf32(unplaced_datum(guest_unplaced_data::LabelScaleX), 320.0f);
    stf32(unplaced_datum(guest_unplaced_data::LabelScaleY), 240.0f);
    stf32(unplaced_datum(guest_unplaced_data::LabelOriginY), 480.0f);
    fake_unplaced(guest_unplaced::Gfx_SetFillMode).pops(4);
    fake_unplaced(guest_unplaced::Renderer_BindFontTexture);
    fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
    fake(guest_addr::Renderer_SetViewport, "SetViewport").pops(8);
    multiply_ = &fake(guest_addr::Xgx_MatrixMultiply, "Multiply").pops(12);
    fake(guest_addr::Xgx_Vec3Transform, "Xgx_Vec3Transform")
        .pops(12)
        .does([this](GuestContext&, const FakeCall& k) {
          put_floats(k.args[0], {projected_[0], projected_[1], projected_[2], projected_[3]});
        });
    fake_unplaced(guest_unplaced::Renderer_DrawGlyph)
        .pops(12)
        .does([this](GuestContext&, const FakeCall& k) {
          glyphs_.push_back({k.args[0], ldf32(k.args[1]), ldf32(k.args[1] + 4), ld32(k.args[2])});
        });
  }
  void label(int32_t placement, const std::string& text) {
    guest_write_string(kText, text);
    c.push(kText);
    c.push(static_cast<uint32_t>(placement));
    c.push(kPoint);
    c.push(0x40302010u);
    c.call(kTestReturn, DebugDraw_Label);
    c.g_esp += 16;
  }
  float projected_[4] = {0, 0, 0, 1};
  std::vector<Glyph> glyphs_;
  FakeGuestFunction* multiply_ = nullptr;
};

TEST_F(TextGlyphsTest, TheGridIsDrawnInItsAttributesColoursFromTheViewCorner) {
  put_words(kView + TextConsole::kViewRect, {100, 50});
  st32(kView + TextConsole::kGrid, kGrid);
  st16(kView + TextConsole::kColumns, 3);
  st16(kView + TextConsole::kRows, 2);
  const uint16_t cells[6] = {0x2141, 0x2142, 0xFF20, 0xFF21, 0x0000, 0xFFB7};
  for (uint32_t i = 0; i < 6; ++i) st16(kGrid + 2 * i, cells[i]);
  call_this(TextConsole_DrawGrid, kView);
  const uint32_t c21 = 191 | 63 << 8 | 127 << 16 | 255u << 24;
  const uint32_t cff = 255 | 255 << 8 | 255 << 16 | 255u << 24;
  EXPECT_EQ(
      glyphs_,
      (std::vector<Glyph>{
          {0x41, 100, 50, c21}, {0x42, 112, 50, c21}, {0x21, 100, 62, cff}, {0xB7, 124, 62, cff}}));
  EXPECT_EQ(ld32(shadow_stage_state(0, StageState::kMinFilter)), 2u);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kFillMode)), 0x1B02u);
}

TEST_F(TextGlyphsTest, LabelsAreMeasuredPlacedAndWrittenLineByLine) {
  projected_[0] = 0;  // X exactly 0 lands at LabelScaleX, Y at LabelOriginY - LabelScaleY
  projected_[1] = 0;
  projected_[2] = 0;
  label(99, "AB\nC");
  EXPECT_EQ(glyphs_, (std::vector<Glyph>{{'A', 320, 240, 0x40302010},
                                         {'B', 332, 240, 0x40302010},
                                         {'C', 320, 252, 0x40302010}}));
  glyphs_.clear();
  label(4, "AB\nC");  // centre: the box (24 x 24) is centred on the point
  EXPECT_EQ(glyphs_[0], (Glyph{'A', 308, 228, 0x40302010}));
  glyphs_.clear();
  label(7, "A");  // bottom right
  EXPECT_EQ(glyphs_[0], (Glyph{'A', 308, 228, 0x40302010}));
  glyphs_.clear();
  label(0, "A!\x80 B");  // '!', 0x80 and the space take a cell and draw nothing
  EXPECT_EQ(glyphs_,
            (std::vector<Glyph>{{'A', 320, 240, 0x40302010}, {'B', 368, 240, 0x40302010}}));
}

TEST_F(TextGlyphsTest, TheProjectionIsDividedByDepthAndMappedToTheScreen) {
  projected_[0] = -1.0f;  // x, y, z, w before the depth scale of 1
  projected_[1] = 1.0f;
  projected_[2] = 2.0f;
  label(-3, "A");
  // X = -1 / 2 = -0.5: (X + 1) x 320 = 160; Y = 0.5: 480 - (0.5 x 240 + 240) = 120.
  EXPECT_EQ(glyphs_, (std::vector<Glyph>{{'A', 160, 120, 0x40302010}}));
}

// s, X, Y, Z, the screen point and the box's measures stay on the x87 stack; the glyph position is
// stored as floats, moved by the placement and advanced as floats. Point (-0.37, 0.61, 1.9, 1),
// depth scale 1.3, scales 319.7 and 241.3, origin 479.3, pitch 12.7, "ABC\nD\nE" centred: the
// box is 3 pitches wide and high. Worked out with exact fractions rounded to 53 or 24 bits at
// each step and to f32 at each store.
TEST_F(TextGlyphsTest, LabelPointAndBoxKeepTheirStepsUnrounded) {
  stf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionDepthScale, 1.3f);
  stf32(unplaced_datum(guest_unplaced_data::LabelScaleX), 319.7f);
  stf32(unplaced_datum(guest_unplaced_data::LabelScaleY), 241.3f);
  stf32(unplaced_datum(guest_unplaced_data::LabelOriginY), 479.3f);
  stf32(unplaced_datum(guest_unplaced_data::GlyphPitch), 12.7f);
  projected_[0] = -0.37f;
  projected_[1] = 0.61f;
  projected_[2] = 1.9f;
  std::vector<uint32_t> seen;  // x, y, z of each glyph's position
  fake_unplaced(guest_unplaced::Renderer_DrawGlyph)
      .pops(12)
      .does([&](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 3; ++i) seen.push_back(ld32(k.args[1] + 4 * i));
      });
  struct Case {
    uint16_t cw;
    uint32_t x0, x1, x2, y0, y1, y2, z;
  };
  for (const Case& k :
       {Case{0x037F, 0x436E6483u, 0x437B17B6u, 0x4383E575u, 0x430D7AE0u, 0x431A2E13u,
             0x4326E146u, 0x3FF33333u},
        Case{0x007F, 0x436E6485u, 0x437B17B8u, 0x4383E576u, 0x430D7ADFu, 0x431A2E12u,
             0x4326E145u, 0x3FF33332u}}) {
    c.g_fpu_cw = k.cw;
    seen.clear();
    label(4, "ABC\nD\nE");
    EXPECT_EQ(seen, (std::vector<uint32_t>{k.x0, k.y0, k.z, k.x1, k.y0, k.z, k.x2, k.y0, k.z,
                                           k.x0, k.y1, k.z, k.x0, k.y2, k.z}))
        << k.cw;
  }
}

// The label's point goes through the extension library's point transform (w taken as 1) by the
// product of the view and projection matrices.
TEST_F(TextGlyphsTest, ThePointIsTransformedByTheExtensionLibrarysPointTransform) {
  map(guest_addr::Xgx_Vec3Transform, Xgx_Vec3Transform);
  multiply_->does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1});  // x + 2
  });
  put_floats(kPoint, {1.0f, 2.0f, 4.0f, 0.0f});  // its w is not read
  label(-3, "A");
  // (3, 2, 4, 1): X = 3 / 4 = 0.75: 0.75 x 320 + 320 = 560; Y = 0.5: 480 - (0.5 x 240 + 240) = 120.
  EXPECT_EQ(glyphs_, (std::vector<Glyph>{{'A', 560, 120, 0x40302010}}));
}

}  // namespace text_glyphs_test
