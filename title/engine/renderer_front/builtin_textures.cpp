// The renderer's own textures: the font built from the title's one-bit bitmap with a cell per
// character code, the white and black single-colour textures, and the glyph draw.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/vertex_records.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// The font texture: 128 x 256 texels of the library's 16-bit one-bit-alpha format (2).
constexpr uint32_t kFontWidth = 128;
constexpr uint32_t kFontHeight = 256;
constexpr uint32_t kFontFormat = 2;
constexpr uint32_t kFontPool = 1;
constexpr uint32_t kFontBytesPerTexel = 2;
constexpr uint32_t kFontWorkSize = 0x10000;
constexpr uint32_t kFontBitmapPitch = 16;  // bytes a bitmap row
constexpr uint16_t kFontTexelLit = 0xC210;
constexpr uint32_t kGlyphCodeCount = 256;
constexpr uint32_t kFirstGlyph = 32;
constexpr uint32_t kLastGlyph = 182;
constexpr uint32_t kGlyphsPerRow = 10;

// The white and black textures: 16 x 16 texels of 32-bit ARGB (format 6).
constexpr uint32_t kPlainSize = 16;
constexpr uint32_t kPlainFormat = 6;
constexpr uint32_t kPlainLockFlags = 0x20;

// The library's lock record {pitch, texels}.
constexpr uint32_t kLockTexels = 4;

// GlyphQuad: four vertices {x, y, z, w, colour, u, v}.
constexpr uint32_t kGlyphVertexSize = 28;
constexpr uint32_t kGlyphVertexColour = 16;
constexpr uint32_t kGlyphVertexU = 20;
constexpr uint32_t kGlyphVertexV = 24;
constexpr uint32_t kGlyphSpecialProgram = 12;
constexpr uint32_t kPrimitiveFan = 7;
constexpr uint32_t kDepthModeW = 2;

// One single-colour texture into the renderer's field, once.
void create_plain_texture(GuestContext& c, GuestSite site, uint32_t field, uint32_t colour) {
  if (ld32(field) != 0) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::Renderer_CreateTexture, kPlainSize, kPlainSize, 1u, 0u,
                kPlainFormat, 0u, field);
  if (c.g_eax != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  const uint32_t texture = ld32(field);
  if (texture != 0) {
    GuestLocal lock(c, 8);
    c.icall_std(site(2), guest_addr::Gfx_LockTextureRect, texture, 0u, lock.addr(), 0u,
                kPlainLockFlags);
    guest_fill32(ld32(lock + kLockTexels), colour, kPlainSize * kPlainSize);
  }
  c.g_eax = 1;
  c.ret(0);
}

}  // namespace

// The font texture from the title's bitmap (rows stored bottom-up), swizzled through a linear work
// buffer, and the cell of every printed character code, ten to a row. EAX = 1, or 0 when the
// texture is not created.
GUEST_UNPLACED(Renderer_CreateFontTexture) {
  const uint32_t self = c.g_ecx;
  uint32_t texture;
  {
    GuestLocal slot(c, 4);
    st32(slot.addr(), 0);
    c.icall_cdecl(site(1), guest_addr::Renderer_CreateTexture, kFontWidth, kFontHeight, 1u, 0u,
                  kFontFormat, kFontPool, slot.addr());
    if (c.g_eax != 0) {
      c.g_eax = 0;
      slot.release();
      c.ret(0);
      return;
    }
    texture = ld32(slot.addr());
  }
  uint32_t texels;
  {
    GuestLocal lock(c, 8);
    c.icall_std(site(2), guest_addr::Gfx_LockTextureRect, texture, 0u, lock.addr(), 0u, 0u);
    texels = ld32(lock + kLockTexels);
  }
  c.icall_cdecl(site(3), guest_addr::MemAlloc, kFontWorkSize, 0u);
  const uint32_t work = c.g_eax;
  const uint32_t bitmap = unplaced_datum(guest_unplaced_data::FontBitmap);
  uint32_t out = work;
  for (uint32_t r = 0; r < kFontHeight; ++r) {
    const uint32_t row = bitmap + (kFontHeight - 1 - r) * kFontBitmapPitch;
    for (uint32_t x = 0; x < kFontWidth; ++x) {
      const bool lit = (ld8(row + x / 8) & (0x80u >> (x % 8))) != 0;
      st16(out, lit ? kFontTexelLit : 0);
      out += kFontBytesPerTexel;
    }
  }
  c.ucall_std(site(4), guest_unplaced::Gfx_SwizzleRect, work, 0u, 0u, texels, kFontWidth,
              kFontHeight, 0u, kFontBytesPerTexel);
  c.icall_cdecl(site(5), guest_addr::MemFree, work);
  st32(self + Renderer::kFontTexture, texture);
  guest_fill32(self + Renderer::kGlyphU, 0, kGlyphCodeCount);
  guest_fill32(self + Renderer::kGlyphV, 0, kGlyphCodeCount);
  const float step_u = ldf32(unplaced_datum(guest_unplaced_data::GlyphCellU));
  const float step_v = ldf32(unplaced_datum(guest_unplaced_data::GlyphCellV));
  float u = 0.0f;
  float v = 0.0f;
  uint32_t column = 0;
  for (uint32_t code = kFirstGlyph; code <= kLastGlyph; ++code) {
    stf32(self + Renderer::kGlyphU + 4 * code, u);
    stf32(self + Renderer::kGlyphV + 4 * code, v);
    u = u + step_u;
    if (++column == kGlyphsPerRow) {
      column = 0;
      u = 0.0f;
      v = v + step_v;
    }
  }
  c.g_eax = 1;
  c.ret(0);
}

// The opaque white 16 x 16 texture, once. EAX = 1, or 0 when it is not created.
GUEST_UNPLACED(Renderer_CreateWhiteTexture) {
  create_plain_texture(c, site, c.g_ecx + Renderer::kWhiteTexture, 0xFFFFFFFFu);
}

// The opaque black 16 x 16 texture, once. EAX = 1, or 0 when it is not created.
GUEST_UNPLACED(Renderer_CreateBlackTexture) {
  create_plain_texture(c, site, c.g_ecx + Renderer::kBlackTexture, 0xFF000000u);
}

// (code, position {x, y, z, w}, colour {red, green, blue, alpha}): one character of the font as a
// screen-space fan of GlyphPitch pixels; the caller binds the font texture. Pops 12.
GUEST_UNPLACED(Renderer_DrawGlyph) {
  const uint32_t self = c.g_ecx;
  const uint32_t code = c.arg(0) & 0xFF;
  const uint32_t position = c.arg(1);
  const uint32_t colour = c.arg(2);
  const uint32_t colour_word = uint32_t{ld8(colour + ByteColour::kAlpha)} << 24 |
                               uint32_t{ld8(colour + ByteColour::kRed)} << 16 |
                               uint32_t{ld8(colour + ByteColour::kGreen)} << 8 |
                               ld8(colour + ByteColour::kBlue);
  const float u = ldf32(self + Renderer::kGlyphU + 4 * code);
  const float v = ldf32(self + Renderer::kGlyphV + 4 * code);
  const float x = ldf32(position + Vec4::kX);
  const float y = ldf32(position + Vec4::kY);
  const float pitch = ldf32(unplaced_datum(guest_unplaced_data::GlyphPitch));
  const float extent_u = ldf32(unplaced_datum(guest_unplaced_data::GlyphExtentU));
  const float extent_v = ldf32(unplaced_datum(guest_unplaced_data::GlyphExtentV));
  const uint32_t quad = unplaced_datum(guest_unplaced_data::GlyphQuad);
  const float corners[4][4] = {{x, y, u, v},
                               {x + pitch, y, u + extent_u, v},
                               {x + pitch, y + pitch, u + extent_u, v + extent_v},
                               {x, y + pitch, u, v + extent_v}};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t vertex = quad + i * kGlyphVertexSize;
    stf32(vertex + Vec4::kX, corners[i][0]);
    stf32(vertex + Vec4::kY, corners[i][1]);
    st32(vertex + Vec4::kZ, ld32(position + Vec4::kZ));
    st32(vertex + Vec4::kW, ld32(position + Vec4::kW));
    st32(vertex + kGlyphVertexColour, colour_word);
    stf32(vertex + kGlyphVertexU, corners[i][2]);
    stf32(vertex + kGlyphVertexV, corners[i][3]);
  }
  if (ld32(shadow_render_state(RenderState::kDepthMode)) != kDepthModeW) {
    st32(shadow_render_state(RenderState::kDepthMode), kDepthModeW);
    c.icall_std(site(1), guest_addr::Gfx_SetZEnable, kDepthModeW);
  }
  // The image selects the special program inline; it is reached here through the set's operation.
  c.ucall_std(site(2), guest_unplaced::VertexProgramSet_SelectSpecial, kGlyphSpecialProgram);
  c.icall_std(site(3), guest_addr::Gfx_DrawVerticesUP, kPrimitiveFan, 4u, quad, kGlyphVertexSize);
  c.ret(12);
}
