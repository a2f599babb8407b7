// The text renderer's glyph metrics, line height and measuring, its small methods, and the entry
// points that take 8-bit texts by widening them into the shared wide-text buffer.
#include "title/game/scene_setters/text_renderer.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// The icon entry whose code is the low byte of the unit after a '~' at p, or 0.
uint32_t text_icon_at(uint32_t p) {
  if ((ld16(p) & 0xFFu) != TextIconEntry::kEscape) return 0;
  uint32_t code = ld16(p + WideChar::kSize) & 0xFFu;
  for (uint32_t i = 0; i < TextIconEntry::kCount; ++i) {
    uint32_t e = guest_data::TextIconTable + i * TextIconEntry::kSize;
    if (ld8(e + TextIconEntry::kCode) == code) return e;
  }
  return 0;
}

// A pixel size times the scale, truncated by the runtime's float-to-integer routine.
int32_t text_scaled(GuestContext& c, uint32_t ret, int32_t size, float scale) {
  c.fpush(static_cast<double>(size));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(scale));
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

// The 8-bit entry points: false for a text longer than the buffer takes; otherwise the text is
// widened into the shared buffer.
bool text_widen(GuestContext& c, uint32_t ret, uint32_t text) {
  if (guest_strlen(text) > TextRenderer::kNarrowMaxLength) return false;
  c.icall_cdecl(ret, guest_addr::WidenString, guest_data::WideTextBuffer, text);
  return true;
}

}  // namespace

// (position, out width, out height, out kerning or 0) -> the position of the next glyph: an icon
// escape is one glyph of the icon's size without kerning; a character without a glyph is 0 x 0.
GUEST_FUNCTION(0x1B000, TextRenderer_GlyphMetrics) {
  uint32_t p = c.arg(0);
  uint32_t out_w = c.arg(1), out_h = c.arg(2), out_k = c.arg(3);
  uint32_t icon = text_icon_at(p);
  if (icon != 0) {
    st32(out_w, ld32(icon + TextIconEntry::kWidth));
    st32(out_h, ld32(icon + TextIconEntry::kHeight));
    if (out_k != 0) st32(out_k, 0);
    c.g_eax = p + 2 * WideChar::kSize;
  } else {
    uint32_t glyph = font_glyph(ld32(c.g_ecx + TextRenderer::kFont), ld16(p));
    uint32_t w = glyph != 0 ? ld16(glyph + GlyphRecord::kWidth) : 0;
    uint32_t h = glyph != 0 ? ld16(glyph + GlyphRecord::kHeight) : 0;
    uint32_t k = glyph != 0 ? ld16(glyph + GlyphRecord::kKerning) : 0;
    st32(out_w, w);
    st32(out_h, h);
    if (out_k != 0) st32(out_k, k);
    c.g_eax = p + WideChar::kSize;
  }
  c.ret(16);
}

// -> the height of the first glyph among 'A' to 'y', else among '0' to '8', else 0.
GUEST_FUNCTION(0x1AF80, TextRenderer_LineHeight) {
  uint32_t font = ld32(c.g_ecx + TextRenderer::kFont);
  uint32_t height = 0;
  if (font != 0) {
    static constexpr uint32_t kRanges[2][2] = {{'A', 'y'}, {'0', '8'}};
    uint32_t glyph = 0;
    for (const auto& range : kRanges) {
      for (uint32_t code = range[0]; code <= range[1] && glyph == 0; ++code) {
        glyph = font_glyph(font, code);
      }
      if (glyph != 0) break;
    }
    if (glyph != 0) height = ld16(glyph + GlyphRecord::kHeight);
  }
  c.g_eax = height;
  c.ret(0);
}

// (result, text, rectangle, scale) -> result: the width of the whole text on one line (each
// glyph's width scaled and truncated, line breaks included as the glyphs they look up) and the
// height of its layout in the rectangle. A null text or no font measures 0 x 0.
GUEST_FUNCTION(0x1B120, TextRenderer_MeasureInRect) {
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0);
  uint32_t text = c.arg(1);
  uint32_t rect = c.arg(2);
  uint32_t scale_bits = c.arg(3);
  float scale = c.arg_f32(3);
  int32_t width = 0, height = 0;
  if (text != 0 && ld32(self + TextRenderer::kFont) != 0) {
    {
      GuestLocal size(c, TextSize::kSize);
      if (ld16(text) != 0) {
        uint32_t pos = text;
        do {
          c.vcall(site(1), self, TextRenderer::kSlotGlyphMetrics, pos, size + TextSize::kWidth,
                  size + TextSize::kHeight, 0u);
          pos = c.g_eax;
          width += text_scaled(c, site(2), lds32(size + TextSize::kWidth), scale);
        } while (ld16(pos) != 0);
      }
    }
    {
      GuestLocal layout(c, TextLayout::kSize);
      c.vcall(site(3), self, TextRenderer::kSlotLayout, text, rect, layout.addr(), 0u, scale_bits,
              0u);
      height = lds16(layout + TextLayout::kTotalHeight);
    }
  }
  st32(result + TextSize::kWidth, static_cast<uint32_t>(width));
  st32(result + TextSize::kHeight, static_cast<uint32_t>(height));
  c.g_eax = result;
  c.ret(16);
}

// (result, text, scale) -> result: measured in the renderer's own rectangle.
GUEST_FUNCTION(0x1B0E0, TextRenderer_Measure) {
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0);
  uint32_t text = c.arg(1);
  uint32_t scale_bits = c.arg(2);
  {
    GuestLocal size(c, TextSize::kSize);
    c.vcall(site(1), self, TextRenderer::kSlotMeasureInRect, size.addr(), text,
            self + TextRenderer::kRect, scale_bits);
    guest_copy(result, size.addr(), TextSize::kSize);
  }
  c.g_eax = result;
  c.ret(12);
}

GUEST_FUNCTION(0x1B550, TextRenderer_GetTypeDescriptor) {
  c.g_eax = guest_data::TextRenderer_TypeDescriptor;
  c.ret(0);
}

// Virtual slot 9 of the same object, with the caller's arguments and return address.
GUEST_FUNCTION(0x1B530, TextRenderer_ForwardSlot9) {
  c.ijump(ld32(ld32(c.g_ecx) + 4 * TextRenderer::kSlotForwarded));
}

GUEST_FUNCTION(0x1B520, TextRenderer_ClearWords8) {
  st16(c.g_ecx + TextRenderer::kWords8, 0);
  st16(c.g_ecx + TextRenderer::kWords10, 0);
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x1B540, TextRenderer_ClearWords8B) {
  st16(c.g_ecx + TextRenderer::kWords8, 0);
  st16(c.g_ecx + TextRenderer::kWords10, 0);
  c.g_eax = 1;
  c.ret(0);
}

// --- 8-bit texts ---------------------------------------------------------------------------------

// (text, rectangle, layout, mode, scale, flags)
GUEST_FUNCTION(0x1A6D0, TextRenderer_LayoutNarrow) {
  uint32_t self = c.g_ecx;
  uint32_t rect = c.arg(1), layout = c.arg(2), mode = c.arg(3), scale = c.arg(4), flags = c.arg(5);
  if (text_widen(c, site(1), c.arg(0))) {
    c.vcall(site(2), self, TextRenderer::kSlotLayout, guest_data::WideTextBuffer, rect, layout, mode,
            scale, flags);
  }
  c.ret(24);
}

// (x, y, text, scale, mode, texture argument)
GUEST_FUNCTION(0x1A730, TextRenderer_DrawAtNarrow) {
  uint32_t self = c.g_ecx;
  uint32_t x = c.arg(0), y = c.arg(1), scale = c.arg(3), mode = c.arg(4), texture = c.arg(5);
  if (text_widen(c, site(1), c.arg(2))) {
    c.vcall(site(2), self, TextRenderer::kSlotDrawAt, x, y, guest_data::WideTextBuffer, scale, mode,
            texture);
  }
  c.ret(24);
}

// (text, rectangle, scale, mode, texture argument)
GUEST_FUNCTION(0x1A790, TextRenderer_DrawInRectNarrow) {
  uint32_t self = c.g_ecx;
  uint32_t rect = c.arg(1), scale = c.arg(2), mode = c.arg(3), texture = c.arg(4);
  if (text_widen(c, site(1), c.arg(0))) {
    c.vcall(site(2), self, TextRenderer::kSlotDrawInRect, guest_data::WideTextBuffer, rect, scale,
            mode, texture);
  }
  c.ret(20);
}

// (result, text, scale) -> result; {0, 0} for a text that is too long.
GUEST_FUNCTION(0x1AEA0, TextRenderer_MeasureNarrow) {
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0), scale = c.arg(2);
  if (text_widen(c, site(1), c.arg(1))) {
    c.vcall(site(2), self, TextRenderer::kSlotMeasure, result, guest_data::WideTextBuffer, scale);
  } else {
    st32(result + TextSize::kWidth, 0);
    st32(result + TextSize::kHeight, 0);
  }
  c.g_eax = result;
  c.ret(12);
}

// (result, text, rectangle, scale) -> result; {0, 0} for a text that is too long.
GUEST_FUNCTION(0x1AF10, TextRenderer_MeasureInRectNarrow) {
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0), rect = c.arg(2), scale = c.arg(3);
  if (text_widen(c, site(1), c.arg(1))) {
    c.vcall(site(2), self, TextRenderer::kSlotMeasureInRect, result, guest_data::WideTextBuffer,
            rect, scale);
  } else {
    st32(result + TextSize::kWidth, 0);
    st32(result + TextSize::kHeight, 0);
  }
  c.g_eax = result;
  c.ret(16);
}
