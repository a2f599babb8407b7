// The text overlay: lines of text drawn over the finished frame with a bitmap font, one textured
// quad (two triangles) per character, in screen space with alpha blending and no depth test. The
// host creates it once after start-up and renders it at the end of every frame; nothing fills its
// text, so at run time a frame only sets the overlay's render states.
#include "title/engine/renderer/text_overlay.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kOverlayTintRegister = 107;
constexpr uint32_t kOverlaySpecialProgram = 6;
constexpr uint32_t kOverlayScreenWidth = 640;
constexpr uint32_t kOverlayScreenHeight = 480;
constexpr uint32_t kOverlayTriangleList = 5;
constexpr uint32_t kOverlayFlushAbove = 250;  // triangles: a batch is drawn once it passes this
constexpr uint32_t kOverlayStageDisabled = 1;
constexpr uint32_t kOverlayDepthOff = 0;
constexpr uint32_t kOverlayDepthW = 2;
constexpr uint32_t kOverlayBlendAdd = 0x8006;
constexpr uint32_t kOverlaySourceAlpha = 0x302;
constexpr uint32_t kOverlayOneMinusSourceAlpha = 0x303;
constexpr uint32_t kOverlayFontFormat = 4;
constexpr uint32_t kOverlayFontPool = 1;
constexpr uint32_t kOverlayVertexBufferBytes = 72000;
constexpr uint32_t kOverlayOutOfMemory = 0x8007000E;

// Entry `line` of a per-line table. The text holds at most 50 lines; a line index beyond the
// tables reads their last entry.
uint32_t overlay_line(uint32_t overlay, uint32_t table, int32_t line) {
  if (line < 0) line = 0;
  if (line >= static_cast<int32_t>(TextOverlay::kMaxLines))
    line = static_cast<int32_t>(TextOverlay::kMaxLines) - 1;
  return overlay + table + 4 * static_cast<uint32_t>(line);
}

// The pen of the draw: position, the line's colour and depth.
struct OverlayPen {
  float x, y, z;
  uint32_t colour;
};

void overlay_pen_from_line(uint32_t overlay, int32_t line, OverlayPen& pen) {
  pen.x = ldf32(overlay_line(overlay, TextOverlay::kLineStartX, line));
  pen.y = ldf32(overlay_line(overlay, TextOverlay::kLineStartY, line));
  pen.colour = ld32(overlay_line(overlay, TextOverlay::kLineColour, line));
  pen.z = ldf32(overlay_line(overlay, TextOverlay::kLineZ, line));
}

void overlay_put_vertex(uint32_t at, float x, float y, const OverlayPen& pen, float u, float v) {
  stf32(at + OverlayVertex::kX, x);
  stf32(at + OverlayVertex::kY, y);
  stf32(at + OverlayVertex::kZ, pen.z);
  st32(at + OverlayVertex::kDiffuse, pen.colour);
  stf32(at + OverlayVertex::kU, u);
  stf32(at + OverlayVertex::kV, v);
}

}  // namespace

// On the overlay: the font handles empty, the constructor's font size (36-pixel cells in a 64 x 64
// texture), no font data, line 0, the title's overlay scale. The vertex area, the text and the
// line tables are left as allocated. EAX = the overlay.
GUEST_UNPLACED(TextOverlay_ctor) {
  const uint32_t overlay = c.g_ecx;
  st32(overlay + TextOverlay::kFontTexture, 0);
  st32(overlay + TextOverlay::kVertexBuffer, 0);
  st32(overlay + TextOverlay::kCellHeight, TextOverlay::kDefaultCellHeight);
  st32(overlay + TextOverlay::kFontTextureWidth, TextOverlay::kDefaultTextureSize);
  st32(overlay + TextOverlay::kFontTextureHeight, TextOverlay::kDefaultTextureSize);
  st32(overlay + TextOverlay::kFontHeader, 0);
  st32(overlay + TextOverlay::kGlyphs, 0);
  st32(overlay + TextOverlay::kLineIndex, 0);
  st32(overlay + TextOverlay::kScale,
       ld32(unplaced_datum(guest_unplaced_data::TextOverlayScale)));
  c.g_eax = overlay;
  c.ret(0);
}

// (two words not read) on the overlay -> EAX = 0, the failure code of the font texture's
// creation, or 0x8007000E without a vertex buffer: the text emptied; the font's sizes, its header
// block and its glyph records (each copied into a block of the title heap) from the title's font
// data; a texture of half the font's height made and the bitmap swizzled into it; the vertex
// buffer made; nothing shown yet, line 0. A heap block that cannot be had gets no copy (the image
// would copy over address 0); its field stays 0.
GUEST_UNPLACED(TextOverlay_Init) {
  const uint32_t overlay = c.g_ecx;
  const uint32_t font = unplaced_datum(guest_unplaced_data::TextOverlayFontData);
  st8(overlay + TextOverlay::kText, 0);
  st32(overlay + TextOverlay::kCellHeight, ld32(font + TextOverlayFont::kCellHeight));
  st32(overlay + TextOverlay::kFontTextureWidth, ld32(font + TextOverlayFont::kTextureWidth));
  st32(overlay + TextOverlay::kFontTextureHeight, ld32(font + TextOverlayFont::kTextureHeight));
  const uint32_t header = font + TextOverlayFont::kHeader;
  const uint32_t header_size = ld32(header);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, header_size, 0u);
  const uint32_t header_copy = c.g_eax;
  if (header_copy != 0) guest_copy(header_copy, header, header_size);
  st32(overlay + TextOverlay::kFontHeader, header_copy);
  const uint32_t glyph_bytes =
      ld32(header + TextOverlayFont::kHeaderGlyphCount) * TextOverlayGlyph::kSize;
  const uint32_t glyphs = header + header_size;
  c.icall_cdecl(site(2), guest_addr::MemAlloc, glyph_bytes, 0u);
  const uint32_t glyphs_copy = c.g_eax;
  if (glyphs_copy != 0) guest_copy(glyphs_copy, glyphs, glyph_bytes);
  st32(overlay + TextOverlay::kGlyphs, glyphs_copy);
  const uint32_t width = ld32(overlay + TextOverlay::kFontTextureWidth);
  const uint32_t height = ld32(overlay + TextOverlay::kFontTextureHeight) >> 1;
  st32(overlay + TextOverlay::kFontTextureHeight, height);
  c.icall_cdecl(site(3), guest_addr::Renderer_CreateTexture, width, height, 1u, 0u,
                kOverlayFontFormat, kOverlayFontPool, overlay + TextOverlay::kFontTexture);
  if (c.g_eax != 0) {
    c.ret(8);
    return;
  }
  uint32_t texels;
  {
    GuestLocal lock(c, TextureLock::kSize);
    c.icall_std(site(4), guest_addr::Gfx_LockTextureRect, ld32(overlay + TextOverlay::kFontTexture),
                0u, lock.addr(), 0u, 0u);
    texels = ld32(lock + TextureLock::kTexels);
  }
  c.ucall_std(site(5), guest_unplaced::Gfx_SwizzleRect, glyphs + glyph_bytes, 0u, 0u, texels,
              width, height, 0u, TextOverlayFont::kBytesPerTexel);
  c.ucall_std(site(6), guest_unplaced::Gfx_CreateVertexBuffer, kOverlayVertexBufferBytes);
  st32(overlay + TextOverlay::kVertexBuffer, c.g_eax);
  if (c.g_eax == 0) {
    c.g_eax = kOverlayOutOfMemory;
    c.ret(8);
    return;
  }
  st32(overlay + TextOverlay::kTextShown, 0);
  st32(overlay + TextOverlay::kLineIndex, 0);
  c.g_eax = 0;
  c.ret(8);
}

// On the host: its scale from the title's overlay scale, then the one overlay allocated,
// constructed and made the instance, and its font set up for the renderer's device (the answer is
// not looked at). The image assumes the allocation succeeds; without a block there is no overlay
// (the instance stays 0) rather than a construction over address 0.
GUEST_UNPLACED(TextOverlayHost_Init) {
  const uint32_t host = c.g_ecx;
  st32(host + TextOverlayHost::kHostScale,
       ld32(unplaced_datum(guest_unplaced_data::TextOverlayScale)));
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TextOverlay::kSize, 0u);
  const uint32_t overlay = c.g_eax;
  if (overlay != 0) c.call_this(site(2), TextOverlay_ctor, overlay);
  st32(unplaced_datum(guest_unplaced_data::TextOverlayInstance), overlay);
  if (overlay != 0) {
    const uint32_t renderer = ld32(guest_data::RendererObject);
    const uint32_t device = renderer != 0 ? ld32(renderer + Renderer::kDevice) : 0;
    c.ucall_this(site(3), guest_unplaced::TextOverlay_Init, overlay, device, 0u);
  }
  c.ret(0);
}

// On the overlay -> EAX = 0: the font bound at stage 0, then the text drawn from line 0: '\r'
// starts the next line at its start position, colour and depth; a pen beyond the title's
// right edge, or '\n', breaks the line (back to the line's start x, down by the host scale x the
// two line steps); a character from 32 (signed, so codes above 127 are skipped) is a quad of its
// glyph, two triangles written into the vertex area, drawn in batches once more than 250 are
// waiting. The line index is 0 afterwards. The walk stops at the end of the text buffer, so a
// text without its terminator is not read past the overlay.
GUEST_UNPLACED(TextOverlay_DrawText) {
  const uint32_t overlay = c.g_ecx;
  shadow_set_texture(c, site(1), 0, ld32(overlay + TextOverlay::kFontTexture));
  st32(overlay + TextOverlay::kLineIndex, 0);
  const uint32_t text = overlay + TextOverlay::kText;
  if (ld8(text) != 0) {
    const uint32_t area = overlay + TextOverlay::kVertexArea;
    const uint32_t glyphs = ld32(overlay + TextOverlay::kGlyphs);
    const float scale = ldf32(overlay + TextOverlay::kScale);
    const double cell = static_cast<double>(lds32(overlay + TextOverlay::kCellHeight));
    const double tex_w = static_cast<double>(lds32(overlay + TextOverlay::kFontTextureWidth));
    const double tex_h = static_cast<double>(lds32(overlay + TextOverlay::kFontTextureHeight));
    const double max_x = static_cast<double>(
        ldf32(unplaced_datum(guest_unplaced_data::TextOverlayMaxX)));
    const double host_scale = static_cast<double>(
        ldf32(unplaced_datum(guest_unplaced_data::TextOverlayHost) + TextOverlayHost::kHostScale));
    const double step_a =
        static_cast<double>(ldf32(unplaced_datum(guest_unplaced_data::TextOverlayLineStepA)));
    const double step_b =
        static_cast<double>(ldf32(unplaced_datum(guest_unplaced_data::TextOverlayLineStepB)));
    OverlayPen pen{};
    overlay_pen_from_line(overlay, 0, pen);
    uint32_t triangles = 0;
    uint32_t write = area;
    auto flush = [&](int n) {
      c.icall_std(site(n), guest_addr::Gfx_DrawVerticesUP, kOverlayTriangleList, 3 * triangles,
                  area, OverlayVertex::kSize);
      triangles = 0;
      write = area;
    };
    auto line_break = [&]() {
      pen.x = ldf32(overlay_line(overlay, TextOverlay::kLineStartX,
                                 lds32(overlay + TextOverlay::kLineIndex)));
      pen.y = static_cast<float>(c.fprec_add(pen.y, c.fprec_mul(c.fprec(host_scale * step_a), step_b)));
    };
    for (uint32_t i = 0; i < TextOverlay::kMaxText; ++i) {
      const int8_t ch = static_cast<int8_t>(ld8(text + i));
      if (ch == 0) break;
      if (ch == '\r') {
        const int32_t line = lds32(overlay + TextOverlay::kLineIndex) + 1;
        st32(overlay + TextOverlay::kLineIndex, static_cast<uint32_t>(line));
        overlay_pen_from_line(overlay, line, pen);
      }
      if (static_cast<double>(pen.x) > max_x) line_break();
      if (ch == '\n') line_break();
      if (ch >= 32) {
        const uint32_t g = glyphs + static_cast<uint32_t>(ch - 32) * TextOverlayGlyph::kSize;
        auto glyph = [g](uint32_t field) { return static_cast<double>(lds32(g + field)); };
        const double s = static_cast<double>(scale);
        const float left =
            static_cast<float>(c.fprec_add(pen.x, c.fprec_mul(glyph(TextOverlayGlyph::kXOffset), s)));
        const float right =
            static_cast<float>(c.fprec_add(left, c.fprec_mul(glyph(TextOverlayGlyph::kWidth), s)));
        const float top = pen.y;
        const float bottom = static_cast<float>(c.fprec_add(pen.y, c.fprec_mul(cell, s)));
        const float u_left = static_cast<float>(c.fprec_div(glyph(TextOverlayGlyph::kLeft), tex_w));
        const float u_right =
            static_cast<float>(c.fprec_div(glyph(TextOverlayGlyph::kRight), tex_w));
        const float v_top = static_cast<float>(c.fprec_div(glyph(TextOverlayGlyph::kTop), tex_h));
        const float v_bottom =
            static_cast<float>(c.fprec_div(glyph(TextOverlayGlyph::kBottom), tex_h));
        const struct {
          float x, y, u, v;
        } quad[6] = {{left, bottom, u_left, v_bottom},  {left, top, u_left, v_top},
                     {right, bottom, u_right, v_bottom}, {right, top, u_right, v_top},
                     {right, bottom, u_right, v_bottom}, {left, top, u_left, v_top}};
        for (const auto& q : quad) {
          overlay_put_vertex(write, q.x, q.y, pen, q.u, q.v);
          write += OverlayVertex::kSize;
        }
        triangles += 2;
        if (triangles > kOverlayFlushAbove) flush(2);
        pen.x = static_cast<float>(c.fprec_add(left, c.fprec_mul(glyph(TextOverlayGlyph::kAdvance), s)));
      }
    }
    if (triangles != 0) flush(3);
    st32(overlay + TextOverlay::kLineIndex, 0);
  }
  c.g_eax = 0;
  c.ret(0);
}

// On the host, at the end of every frame: the overlay's scale from the host; a 640 x 480 viewport;
// the host's texture at stage 0, none at stage 1 with its colour operation off; the title's tint
// in register 107; special program 6; blending of source alpha over the frame with the depth test
// off; the text drawn, cut at the line index and drawn again; when nothing was shown yet the text
// is emptied and the font bound; last stage 0 unbound, the depth test back to the w-buffer and
// blending on. Without an overlay only the render states change.
GUEST_UNPLACED(TextOverlayHost_Render) {
  const uint32_t host = c.g_ecx;
  const uint32_t overlay = ld32(unplaced_datum(guest_unplaced_data::TextOverlayInstance));
  if (overlay != 0) st32(overlay + TextOverlay::kScale, ld32(host + TextOverlayHost::kHostScale));
  {
    GuestLocal rect(c, ViewRect::kSize);
    st32(rect + ViewRect::kX, 0);
    st32(rect + ViewRect::kY, 0);
    st32(rect + ViewRect::kWidth, kOverlayScreenWidth);
    st32(rect + ViewRect::kHeight, kOverlayScreenHeight);
    c.icall_this(site(1), guest_addr::Renderer_SetViewport, ld32(guest_data::RendererObject),
                 rect.addr(), 0u);
  }
  shadow_set_texture(c, site(2), 0, ld32(host + TextOverlayHost::kHostTexture));
  shadow_set_texture(c, site(3), 1, 0);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners,
                   kOverlayStageDisabled);
  c.g_ecx = kOverlayTintRegister;
  c.g_edx = unplaced_datum(guest_unplaced_data::TextOverlayTint);
  c.icall(site(4), guest_addr::Gfx_SetVertexShaderConstant4);
  c.ucall_std(site(5), guest_unplaced::VertexProgramSet_SelectSpecial, kOverlaySpecialProgram);
  shadow_set_method(c, site(6), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  shadow_set_by_routine(c, site(7), RenderState::kDepthMode, guest_addr::Gfx_SetZEnable,
                        kOverlayDepthOff);
  shadow_set_method(c, site(8), RenderState::kBlendOp, RenderState::kBlendOpMethod,
                    kOverlayBlendAdd);
  shadow_set_method(c, site(9), GfxRenderState::kBlendSource, Nv2aState::kBlendSource,
                    kOverlaySourceAlpha);
  shadow_set_method(c, site(10), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    kOverlayOneMinusSourceAlpha);
  if (overlay != 0) {
    st32(overlay + TextOverlay::kTextShown, 0);
    c.call_this(site(11), TextOverlay_DrawText, overlay);
    const uint32_t line = ld32(overlay + TextOverlay::kLineIndex);
    if (line < TextOverlay::kMaxText) st8(overlay + TextOverlay::kText + line, 0);
    c.call_this(site(12), TextOverlay_DrawText, overlay);
    if (ld32(overlay + TextOverlay::kTextShown) == 0) {
      st32(overlay + TextOverlay::kTextShown, 1);
      st8(overlay + TextOverlay::kText, 0);
      shadow_set_texture(c, site(13), 0, ld32(overlay + TextOverlay::kFontTexture));
      st32(overlay + TextOverlay::kLineIndex, 0);
    }
  }
  shadow_set_texture(c, site(14), 0, 0);
  shadow_set_by_routine(c, site(15), RenderState::kDepthMode, guest_addr::Gfx_SetZEnable,
                        kOverlayDepthW);
  shadow_set_method(c, site(16), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  c.ret(0);
}
