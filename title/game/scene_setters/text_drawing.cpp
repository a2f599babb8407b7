// Text drawing: glyphs and inline icons as one quad each, lines of a layout with the fade of their
// last glyph, blocks laid out in a rectangle, and the timed reveal that shows a text glyph by glyph
// and scrolls its newest lines into the rectangle.
#include "runtime/core/guest.h"
#include "title/game/scene_setters/framed_panel.h"
#include "title/game/scene_setters/screen_owner.h"
#include "title/game/scene_setters/text_renderer.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace {

inline constexpr float kFixedRevealTime = 5.0f;  // per glyph, for the title's special duration
inline constexpr uint32_t kColourChannels = 0x00FFFFFFu;     // the three colour bytes, not alpha
inline constexpr uint32_t kIconGreyChannels = 0x00808080u;   // an icon's channels in coloured text

// The value goes to the runtime routine on the x87 stack and comes back in EAX, cut toward zero:
// 127.5 gives 127. The ret argument is the call site to report, so each caller passes its own.
int32_t draw_truncate(GuestContext& c, uint32_t ret, double v) {
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

// size x scale, truncated
int32_t draw_scaled(GuestContext& c, uint32_t ret, int32_t size, float scale) {
  return draw_truncate(c, ret, c.fprec_mul(static_cast<double>(size), static_cast<double>(scale)));
}

// Answers the address of the icon entry for an escape and code pair at p, or 0. Only the low byte
// of each character is compared. An escape followed by a code that is not in the table also
// answers 0, so the escape is then handled as an ordinary character. Reading the second character
// stays inside a terminated text, because the first one is not the terminator.
uint32_t draw_icon_at(uint32_t p) {
  if ((ld16(p) & 0xFFu) != TextIconEntry::kEscape) return 0;
  uint32_t code = ld16(p + WideChar::kSize) & 0xFFu;
  for (uint32_t i = 0; i < TextIconEntry::kCount; ++i) {
    uint32_t e = guest_data::TextIconTable + i * TextIconEntry::kSize;
    if (ld8(e + TextIconEntry::kCode) == code) return e;
  }
  return 0;
}

// Binds the font texture when another sprite is bound.
void bind_font(GuestContext& c, uint32_t ret, uint32_t self, uint32_t texture_arg) {
  // The comparison saves a bind for each glyph in a run of text, but still rebinds after an icon
  // has left its own sprite bound.
  uint32_t font_texture = ld32(self + TextRenderer::kFontTexture);
  if (font_texture != ld32(self + TextRenderer::kBoundSprite)) {
    c.vcall(ret, self, TextRenderer::kSlotBindSprite, font_texture, texture_arg, 0u);
  }
}

}  // namespace

// (value), cdecl -> ST0: the runtime's ceiling of the value widened to double.
GUEST_FUNCTION(0x1A470, FloatCeil) {
  // The result stays in ST0 for the caller, which has to take it off the x87 stack.
  c.icall_cdecl(site(1), guest_addr::Crt_ceil, static_cast<double>(c.arg_f32(0)));
  c.ret(0);
}

// (position, quad, line height, scale) -> the position of the next glyph. The quad's pen (x) moves
// by the glyph's advance; its y is kept.
GUEST_FUNCTION(0x1B200, TextRenderer_DrawGlyph) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t quad = c.arg(1);
  int32_t line_h = static_cast<int32_t>(c.arg(2));
  float scale = c.arg_f32(3);
  // Both coordinates are saved because the quad is shared by the whole line and its y is changed
  // below for this one glyph.
  uint16_t pen_x = ld16(quad + ScreenQuad::kX);
  uint16_t pen_y = ld16(quad + ScreenQuad::kY);
  int32_t advance = 0;
  uint32_t next;
  uint32_t icon = draw_icon_at(p);
  bool draw = true;
  int32_t w = 0, h = 0;
  if (icon != 0) {
    // The text colour would tint the icon, so its channels are replaced by grey while the alpha,
    // which may carry the line's fade, is kept. Black text leaves the quad's colour alone, so the
    // icon is drawn black as well.
    if ((ld32(self + TextRenderer::kColour) & kColourChannels) != 0) {
      st32(quad + ScreenQuad::kColour,
           (ld32(quad + ScreenQuad::kColour) & ~kColourChannels) | kIconGreyChannels);
    }
    // This call has to come before the bound sprite is read, since the image size below is taken
    // from the sprite it binds.
    c.icall_this(site(1), guest_addr::SceneObject_QueryPackageEntry, self,
                 ld32(guest_data::TextIconPackage), ld32(icon + TextIconEntry::kSpriteId), 0u, 0u);
    uint32_t bound = ld32(self + TextRenderer::kBoundSprite);
    uint32_t descriptor = bound != 0 ? ld32(bound + SpriteRecord::kImage) : 0;
    int32_t tw = descriptor != 0 ? ld16(descriptor + SpriteImage::kWidth) : 0;
    int32_t th = descriptor != 0 ? ld16(descriptor + SpriteImage::kHeight) : 0;
    w = ld32(icon + TextIconEntry::kWidth) & 0xFFFF;
    h = ld32(icon + TextIconEntry::kHeight) & 0xFFFF;
    // The icon is a window in the centre of its image. For a 64 x 32 image and a 30 x 20 icon, du
    // is 17 and dv is 6, so u runs from 17/64 to 47/64 and v from 6/32 to 26/32.
    int32_t du = (tw - w) >> 1;
    int32_t dv = (th - h) >> 1;
    stf32(quad + ScreenQuad::kU0, static_cast<float>(c.fprec_div(static_cast<double>(du), tw)));
    stf32(quad + ScreenQuad::kV0, static_cast<float>(c.fprec_div(static_cast<double>(dv), th)));
    stf32(quad + ScreenQuad::kU1, static_cast<float>(c.fprec_div(static_cast<double>(du + w), tw)));
    stf32(quad + ScreenQuad::kV1, static_cast<float>(c.fprec_div(static_cast<double>(dv + h), th)));
    advance = draw_scaled(c, site(2), w, scale);
    // An icon consumes two characters, the escape and its code.
    next = p + 2 * WideChar::kSize;
  } else {
    uint32_t glyph = font_glyph(ld32(self + TextRenderer::kFont), ld16(p));
    next = p + WideChar::kSize;
    // A character without a glyph is still consumed, so the caller moves on, but it draws nothing
    // and leaves the pen where it was.
    if (glyph == 0) {
      draw = false;
    } else {
      guest_copy(quad + ScreenQuad::kU0, glyph + GlyphRecord::kTexCoords, 16);
      w = ld16(glyph + GlyphRecord::kWidth);
      h = ld16(glyph + GlyphRecord::kHeight);
      // Kerning shortens the advance but not the drawn width: width 10, kerning 2 and scale 1.5
      // draw 15 pixels and move the pen by 12.
      advance = draw_scaled(c, site(3), w - static_cast<int32_t>(ld16(glyph + GlyphRecord::kKerning)),
                            scale);
      bind_font(c, site(4), self, 0u);
    }
  }
  if (draw) {
    st16(quad + ScreenQuad::kWidth, static_cast<uint16_t>(draw_scaled(c, site(5), w, scale)));
    int32_t hs = draw_scaled(c, site(6), h, scale);
    st16(quad + ScreenQuad::kHeight, static_cast<uint16_t>(hs));
    // Glyphs stand on the bottom of the line, icons are centred and set one pixel lower. In a line
    // of 30 a glyph 21 high moves down 9; in a line of 40 an icon 20 high moves down 11.
    int32_t offset = icon != 0 ? ((line_h - (hs & 0xFFFF)) >> 1) + 1 : line_h - hs;
    st16(quad + ScreenQuad::kY, static_cast<uint16_t>(ld16(quad + ScreenQuad::kY) + offset));
    c.vcall(site(7), self, TextRenderer::kSlotDrawQuad, quad);
    // The next glyph uses the same quad, so the grey must not stay in it. Only the channels are
    // restored; the alpha is not touched.
    if (icon != 0) {
      st32(quad + ScreenQuad::kColour, (ld32(quad + ScreenQuad::kColour) & ~kColourChannels) |
                                           (ld32(self + TextRenderer::kColour) & kColourChannels));
    }
  }
  // Restoring y lets the next glyph measure its offset from the top of the line again; otherwise
  // the offsets would add up along the line.
  st16(quad + ScreenQuad::kY, pen_y);
  st16(quad + ScreenQuad::kX, static_cast<uint16_t>(pen_x + advance));
  c.g_eax = next;
  c.ret(16);
}

// (line number, layout, line, scale): the line's glyphs in the renderer's colour; the last one
// takes the line's fade as its alpha when the fade is not below zero.
GUEST_FUNCTION(0x1A3E0, TextRenderer_DrawLine) {
  uint32_t self = c.g_ecx;
  uint32_t line = c.arg(2);
  uint32_t scale_bits = c.arg(3);
  {
    // One quad serves the whole line: each glyph call moves its x, so the pen position is carried
    // in the quad itself.
    GuestLocal quad(c, ScreenQuad::kSize);
    st32(quad + ScreenQuad::kColour, ld32(self + TextRenderer::kColour));
    st16(quad + ScreenQuad::kX, ld16(line + TextLayoutLine::kX));
    st16(quad + ScreenQuad::kY, ld16(line + TextLayoutLine::kY));
    uint32_t p = ld32(line + TextLayoutLine::kStart);
    // The count is in drawn units, so an icon counts once although it takes two characters. The
    // terminator ends the line even when the count is larger.
    for (uint32_t i = 0; ld16(p) != 0 && i < ld8(line + TextLayoutLine::kGlyphs); ++i) {
      float fade = ldf32(line + TextLayoutLine::kFade);
      // A negative fade means no fade. Zero does count as a fade and makes the last glyph fully
      // transparent.
      if (i == static_cast<uint32_t>(ld8(line + TextLayoutLine::kGlyphs)) - 1 &&
          static_cast<double>(fade) >= static_cast<double>(ldf32(guest_data::FloatZero))) {
        int32_t alpha = draw_truncate(
            c, site(1),
            c.fprec(static_cast<double>(fade) * static_cast<double>(ldf32(guest_data::AlphaScale))));
        st8(quad + ScreenQuad::kAlpha, static_cast<uint8_t>(alpha));
      }
      c.vcall(site(2), self, TextRenderer::kSlotDrawGlyph, p, quad.addr(),
              static_cast<uint32_t>(ld8(line + TextLayoutLine::kHeight)), scale_bits);
      // The glyph call answers the next position in EAX, which alone knows whether one or two
      // characters were consumed.
      p = c.g_eax;
    }
  }
  c.ret(16);
}

// (text, rectangle, scale, mode, texture argument): laid out in the rectangle and drawn line by
// line.
GUEST_FUNCTION(0x1A840, TextRenderer_DrawInRect) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0), rect = c.arg(1), scale_bits = c.arg(2), mode = c.arg(3);
  uint32_t texture_arg = c.arg(4);
  // Without text, font or font texture nothing is drawn, and the one-shot byte keeps its value
  // too.
  if (text != 0 && ld32(self + TextRenderer::kFont) != 0 &&
      ld32(self + TextRenderer::kFontTexture) != 0) {
    bind_font(c, site(1), self, texture_arg);
    GuestLocal layout(c, TextLayout::kSize);
    c.vcall(site(2), self, TextRenderer::kSlotLayout, text, rect, layout.addr(), mode, scale_bits, 0u);
    // The count is read as a signed byte, so a value above 127 would draw no lines.
    for (int32_t i = 0; i < lds8(layout + TextLayout::kLineCount); ++i) {
      c.vcall(site(3), self, TextRenderer::kSlotDrawLine, static_cast<uint32_t>(i), layout.addr(),
              layout + TextLayout::kLines + static_cast<uint32_t>(i) * TextLayoutLine::kSize, scale_bits);
    }
    st8(self + TextRenderer::kOneShot, 0);
  }
  c.ret(20);
}

// (x, y, text, scale, mode, texture argument): drawn in the rectangle from (x, y) to the
// renderer's own width and height.
GUEST_FUNCTION(0x1A7F0, TextRenderer_DrawAt) {
  uint32_t self = c.g_ecx;
  uint32_t x = c.arg(0) & 0xFFFFu, y = c.arg(1) & 0xFFFFu;
  uint32_t text = c.arg(2), scale_bits = c.arg(3), mode = c.arg(4), texture_arg = c.arg(5);
  {
    GuestLocal rect(c, TextRect::kSize);
    st32(rect + TextRect::kX, x);
    st32(rect + TextRect::kY, y);
    // The renderer's own x and y are not subtracted, so its width and height act as far edges
    // measured from zero: width 640 and x 200 leave 440.
    st32(rect + TextRect::kWidth, ld32(self + TextRenderer::kRect + TextRect::kWidth) - x);
    st32(rect + TextRect::kHeight, ld32(self + TextRenderer::kRect + TextRect::kHeight) - y);
    c.vcall(site(1), self, TextRenderer::kSlotDrawInRect, text, rect.addr(), scale_bits, mode,
            texture_arg);
  }
  c.ret(24);
}

// (text, rectangle, duration, elapsed, scale, texture argument): the glyphs shown by the elapsed
// time, the newest fading in; once the text is taller than the rectangle its newest lines take
// the rectangle's places.
GUEST_FUNCTION(0x1A900, TextRenderer_DrawReveal) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0), rect = c.arg(1);
  float duration = c.arg_f32(2);
  float elapsed = c.arg_f32(3);
  uint32_t scale_bits = c.arg(4);
  uint32_t texture_arg = c.arg(5);
  // An empty text returns before any layout is made, and this exit leaves the one-shot byte as it
  // was.
  if (text == 0 || ld16(text) == 0 || ld32(self + TextRenderer::kFont) == 0 ||
      ld32(self + TextRenderer::kFontTexture) == 0) {
    c.ret(24);
    return;
  }
  bind_font(c, site(1), self, texture_arg);
  {
    GuestLocal layout(c, TextLayout::kSize);
    // The flag asks for lines below the rectangle as well; they are needed later, when the newest
    // lines scroll into it.
    c.vcall(site(2), self, TextRenderer::kSlotLayout, text, rect, layout.addr(), 0u, scale_bits,
            TextLayout::kFlagPastBottom);
    int32_t total = lds16(layout + TextLayout::kGlyphCount);
    double zero = static_cast<double>(ldf32(guest_data::FloatZero));
    if (static_cast<double>(duration) < zero) duration = static_cast<float>(zero);
    float per_glyph;
    if (duration == ldf32(guest_data::FloatMinusOne)) {
      per_glyph = kFixedRevealTime;
    } else {
      per_glyph = static_cast<float>(c.fprec_div(static_cast<double>(duration), total));
    }
    int32_t visible;
    // No time per glyph shows the whole text at once, and taking this branch avoids dividing by
    // zero.
    if (static_cast<double>(per_glyph) == zero) {
      visible = total;
    } else {
      float ratio = static_cast<float>(
          c.fprec(static_cast<double>(elapsed) / static_cast<double>(per_glyph)));
      // Rounding up makes a glyph appear as soon as its time begins: 1.25 at 0.5 per glyph is 2.5,
      // so 3 glyphs show. The ceiling is left in ST0 and the next call converts it, so nothing may
      // disturb the x87 stack between them.
      c.call_cdecl(site(3), FloatCeil, ratio);
      c.icall(site(4), guest_addr::Crt_ftol);
      visible = static_cast<int32_t>(c.g_eax);
    }
    uint32_t produced = ld8(layout + TextLayout::kLineCount);
    // The count is rebuilt by the loop to cover only the lines reached so far; the original number
    // is kept in produced as the limit.
    st8(layout + TextLayout::kLineCount, 0);
    int32_t left = visible;
    float time_left = elapsed;
    for (uint32_t i = 0; i < produced; ++i) {
      uint32_t line = layout + TextLayout::kLines + i * TextLayoutLine::kSize;
      st8(layout + TextLayout::kLineCount, static_cast<uint8_t>(ld8(layout + TextLayout::kLineCount) + 1));
      int32_t glyphs = ld8(line + TextLayoutLine::kGlyphs);
      left -= glyphs;
      // The test is strict, so a count that ends exactly at a line's end goes on to the next line
      // and includes it with 0 glyphs. That line already takes a place in the rectangle before its
      // first glyph shows.
      if (left < 0) {
        // left is negative here, so the sum is what remained before this line: 5 glyphs with 4
        // remaining give left -1 and shown 4.
        int32_t shown = glyphs + left;
        st8(line + TextLayoutLine::kGlyphs, static_cast<uint8_t>(shown));
        int32_t k = static_cast<uint8_t>(shown) - 1;
        // The fade is the part of the newest glyph's own time that has passed: with 1.25 left, 0.5
        // per glyph and k = 2 it is (1.25 - 1.0) / 0.5 = 0.5.
        double fade = c.fprec(static_cast<double>(time_left) -
                              c.fprec_mul(static_cast<double>(k), static_cast<double>(per_glyph)));
        float stored = static_cast<float>(c.fprec(fade / static_cast<double>(per_glyph)));
        // The limits matter to the line drawing: a negative value would mean no fade at all, and
        // one above 1 would overflow the alpha byte.
        if (static_cast<double>(stored) < zero) stored = 0.0f;
        if (static_cast<double>(stored) > static_cast<double>(ldf32(guest_data::FloatOne))) {
          stored = 1.0f;
        }
        stf32(line + TextLayoutLine::kFade, stored);
        break;
      }
      // A full line uses up its glyphs' time. The result is stored as a float for each line, and
      // that rounding is part of the exact fade value.
      time_left = static_cast<float>(
          c.fprec(static_cast<double>(time_left) -
                  c.fprec_mul(static_cast<double>(glyphs), static_cast<double>(per_glyph))));
    }
    int32_t shown_lines = lds8(layout + TextLayout::kLineCount);
    int32_t fit = lds8(layout + TextLayout::kFitCount);
    int32_t first = 0;
    if (fit < shown_lines) {
      // Skipping the oldest lines keeps the newest in view: 3 lines shown with room for 2 start at
      // index 1.
      first = shown_lines - fit;
      st8(layout + TextLayout::kLineCount, static_cast<uint8_t>(fit));
    }
    for (int32_t j = 1; j <= lds8(layout + TextLayout::kLineCount); ++j) {
      uint32_t index = static_cast<uint32_t>(first + j - 1);
      if (index >= produced) break;
      uint32_t line = layout + TextLayout::kLines + index * TextLayoutLine::kSize;
      // The place is counted from 1 and sets where the line goes, so a later line can take an
      // earlier line's position. It has to run before the draw, which reads the position from the
      // line record.
      c.vcall(site(5), self, TextRenderer::kSlotPlaceLine, static_cast<uint32_t>(j), rect,
              layout.addr(), line, 0u, scale_bits);
      c.vcall(site(6), self, TextRenderer::kSlotDrawLine, static_cast<uint32_t>(j - 1),
              layout.addr(), line, scale_bits);
    }
  }
  st8(self + TextRenderer::kOneShot, 0);
  c.ret(24);
}
