// Text as glyphs: the view's character grid at its top-left corner, and a label written at a
// projected world point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/transforms.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kGlyphFillSolid = 0x1B02;
constexpr uint32_t kLabelProgram = 6;

void glyph_filters(uint32_t value) {
  for (uint32_t w : {StageState::kMinFilter, StageState::kMagFilter, StageState::kMipFilter}) {
    shadow_set_stage(0, w, 1, value);
  }
}

void glyph_fill_solid(GuestContext& c, uint32_t ret) {
  if (ld32(shadow_render_state(RenderState::kFillMode)) == kGlyphFillSolid) return;
  st32(shadow_render_state(RenderState::kFillMode), kGlyphFillSolid);
  c.ucall_std(ret, guest_unplaced::Gfx_SetFillMode, kGlyphFillSolid);
}

// The colour bytes {red, green, blue, 255} of an attribute byte, two bits a channel.
uint32_t attribute_colour(uint32_t a) {
  const uint32_t r = ((a >> 4) & 3) * 64 + 63, g = ((a >> 2) & 3) * 64 + 63, b = (a & 3) * 64 + 63;
  return r | g << 8 | b << 16 | 0xFFu << 24;
}

// The eight placements of a label box, in the order the values 1 to 8 select them (this
// project's assignment): the point is the box's left middle, top middle, top right, centre,
// bottom middle, right middle, bottom right, bottom left.
struct LabelShift {
  float w;  // x -= W x w
  float h;  // y -= H x h (-1 stands for the half factor)
};

}  // namespace

// The view's character grid, point-sampled, at the view's top-left corner; cells above 32 are
// drawn in their attribute's colour.
GUEST_UNPLACED(TextConsole_DrawGrid) {
  const uint32_t self = c.g_ecx;
  glyph_filters(1);
  glyph_fill_solid(c, site(1));
  c.ucall_this(site(2), guest_unplaced::Renderer_BindFontTexture, ld32(guest_data::RendererObject));
  const float pitch = ldf32(unplaced_datum(guest_unplaced_data::GlyphPitch));
  const uint32_t near_depth = ld32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionNearDepth);
  const uint16_t columns = ld16(self + TextConsole::kColumns);
  const uint16_t rows = ld16(self + TextConsole::kRows);
  uint32_t cell = ld32(self + TextConsole::kGrid);
  {
    GuestLocal pos(c, 16);
    GuestLocal colour(c, 4);
    stf32(pos + Vec4::kY,
          static_cast<float>(lds32(self + TextConsole::kViewRect + TextConsole::kRectY)));
    st32(pos + Vec4::kZ, near_depth);
    st32(pos + Vec4::kW, near_depth);
    st32(colour.addr(), 0xFFFFFFFFu);
    uint32_t attribute = 0xFF;
    for (uint32_t row = 0; row < rows; ++row) {
      stf32(pos + Vec4::kX,
            static_cast<float>(lds32(self + TextConsole::kViewRect + TextConsole::kRectX)));
      for (uint32_t col = 0; col < columns; ++col, cell += 2) {
        const uint16_t v = ld16(cell);
        if ((v >> 8) != attribute) {
          attribute = v >> 8;
          st32(colour.addr(), attribute_colour(attribute));
        }
        if ((v & 0xFF) > 32) {
          c.ucall_this(site(3), guest_unplaced::Renderer_DrawGlyph,
                       ld32(guest_data::RendererObject), uint32_t{v & 0xFFu}, pos.addr(),
                       colour.addr());
        }
        stf32(pos + Vec4::kX, ldf32(pos + Vec4::kX) + pitch);
      }
      stf32(pos + Vec4::kY, ldf32(pos + Vec4::kY) + pitch);
    }
  }
  glyph_filters(2);
  c.ret(0);
}

// cdecl (colour by value, world position, placement, text): the text written at the projected
// point, placed around it, lines split at byte 10.
GUEST_UNPLACED(DebugDraw_Label) {
  const uint32_t colour_bytes = c.arg(0);
  const uint32_t position = c.arg(1);
  const int32_t placement = static_cast<int32_t>(c.arg(2));
  const uint32_t text = c.arg(3);
  const uint32_t renderer = ld32(guest_data::RendererObject);
  glyph_fill_solid(c, site(1));
  c.ucall_this(site(2), guest_unplaced::Renderer_BindFontTexture, renderer);
  c.ucall_std(site(3), guest_unplaced::VertexProgramSet_SelectSpecial, kLabelProgram);
  const float unit = ldf32(guest_data::FloatOne);
  const float half = ldf32(guest_data::FloatHalf);
  const float pitch = ldf32(unplaced_datum(guest_unplaced_data::GlyphPitch));
  const float depth_scale = ldf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionDepthScale);
  const float scale_x = ldf32(unplaced_datum(guest_unplaced_data::LabelScaleX));
  const float scale_y = ldf32(unplaced_datum(guest_unplaced_data::LabelScaleY));
  const float origin_y = ldf32(unplaced_datum(guest_unplaced_data::LabelOriginY));
  {
    GuestLocal frame(c, 16 + 64 + 16 + 4);  // the view rectangle, M, the projected point, colour
    const uint32_t rect = frame + 0, m = frame + 16, p = frame + 80, colour = frame + 96;
    st32(rect + ViewRect::kX, 0);
    st32(rect + ViewRect::kY, 0);
    st32(rect + ViewRect::kWidth, 640);
    st32(rect + ViewRect::kHeight, 480);
    c.icall_this(site(4), guest_addr::Renderer_SetViewport, renderer, rect, 0u);
    c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply, m, guest_data::ViewMatrix,
                guest_data::ProjectionMatrix);
    c.icall_std(site(6), guest_addr::Xgx_Vec3Transform, p, position, m);
    // s, X, Y, Z, the screen point and the box measures stay on the x87 stack; the glyph
    // position takes the point as floats, and the placement moves those floats.
    const double s = c.fprec(static_cast<double>(unit) / depth_scale);
    double x = c.fprec(ldf32(p + Vec4::kX) * s), y = c.fprec(ldf32(p + Vec4::kY) * s);
    const double z = c.fprec(ldf32(p + Vec4::kZ) * s);
    if (!(z == 0.0)) {
      x = c.fprec(x * c.fprec(unit / z));
      y = c.fprec(y * c.fprec(unit / z));
    }
    double sx = 0.0, sy = 0.0;
    if (x < 0.0) {
      sx = c.fprec(c.fprec(x + unit) * scale_x);
    } else if (x >= 0.0) {
      sx = c.fprec(c.fprec(x * scale_x) + scale_x);
    }
    if (y < 0.0) {
      sy = c.fprec(origin_y - c.fprec(c.fprec(y + unit) * scale_y));
    } else if (y >= 0.0) {
      sy = c.fprec(origin_y - c.fprec(c.fprec(y * scale_y) + scale_y));
    }
    stf32(p + Vec4::kX, static_cast<float>(sx));
    stf32(p + Vec4::kY, static_cast<float>(sy));
    stf32(p + Vec4::kZ, static_cast<float>(c.fprec(depth_scale * z)));
    // Measure the box.
    double width = 0.0, height = pitch, line = 0.0;
    for (uint32_t q = text; ld8(q) != 0; ++q) {
      if (ld8(q) == 10) {
        if (line > width) width = line;
        height = c.fprec(height + pitch);
        line = 0.0;
      } else {
        line = c.fprec(line + pitch);
      }
    }
    if (line > width) width = line;
    // Place it: the point is the box's ... (placements 1 to 8 in this project's order).
    constexpr float kH = -1.0f;  // the half factor
    constexpr LabelShift kShifts[8] = {{0, kH}, {kH, 0}, {1, 0}, {kH, kH},
                                       {kH, 1}, {1, kH}, {1, 1}, {0, 1}};
    if (placement >= 1 && placement <= 8) {
      const LabelShift& k = kShifts[placement - 1];
      auto shift = [&](uint32_t at, float f, double extent) {
        if (f == 0) return;
        const double by = f == kH ? c.fprec(extent * half) : extent;
        stf32(at, static_cast<float>(c.fprec(ldf32(at) - by)));
      };
      shift(p + Vec4::kX, k.w, width);
      shift(p + Vec4::kY, k.h, height);
    }
    // p + 12 keeps the projected w.
    st32(colour, colour_bytes);
    const float x0 = ldf32(p + Vec4::kX);
    for (uint32_t q = text; ld8(q) != 0; ++q) {
      const uint8_t ch = ld8(q);
      if (ch == 10) {
        stf32(p + Vec4::kX, x0);
        stf32(p + Vec4::kY, ldf32(p + Vec4::kY) + pitch);
        continue;
      }
      if (static_cast<int8_t>(ch) > 33) {
        c.ucall_this(site(7), guest_unplaced::Renderer_DrawGlyph, renderer, uint32_t{ch}, p,
                     colour);
      }
      stf32(p + Vec4::kX, ldf32(p + Vec4::kX) + pitch);
    }
  }
  c.ret(0);
}
