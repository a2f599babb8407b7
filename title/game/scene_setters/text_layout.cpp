// Text layout: a 16-bit text broken into at most twenty lines that fit a rectangle (explicit line
// breaks, and word wrap at the last space once a line is as wide as the rectangle), each line
// then placed by one of nine placements.
#include "runtime/core/guest.h"
#include "title/game/scene_setters/text_renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// Turns a wide text into line records and then gives each record its position. One pass over the
// text closes lines at breaks and at word wraps, appending to a layout record cleared at entry.
// Only then are the heights summed and the placement method called once per line through the
// renderer's virtual table, since placement reads the finished line count, line heights and total
// height. Glyph sizes and line height also come through virtual calls, so a derived renderer can
// change them.
inline constexpr uint16_t kLineFeed = 10;
inline constexpr uint16_t kCarriageReturn = 13;
inline constexpr uint16_t kBackslash = 92;
inline constexpr uint16_t kEscapeN = 110;
inline constexpr uint16_t kEscapeR = 114;
inline constexpr uint16_t kSpace = 32;
inline constexpr float kNoFade = -1.0f;

// Truncates after each multiplication, so sums can fall short of scaling the total: three advances
// of 5 at scale 1.5 add up to 21, not 22.
int32_t layout_scaled(GuestContext& c, uint32_t ret, int32_t size, float scale) {
  c.fpush(static_cast<double>(size));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(scale));
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

struct LayoutLine {
  uint32_t start;
  uint32_t glyphs;
  uint32_t height;
  int32_t width;
};

// Appends a line; false once the record holds its twenty lines (the title does not count them and
// would write past the record, so the layout ends there instead).
bool layout_append(uint32_t layout, const LayoutLine& line) {
  uint32_t n = ld8(layout + TextLayout::kLineCount);
  if (n >= TextLayout::kMaxLines) return false;
  uint32_t rec = layout + TextLayout::kLines + n * TextLayoutLine::kSize;
  st32(rec + TextLayoutLine::kStart, line.start);
  // Glyph count and height keep only their low 8 bits here, and the width its low 16.
  st8(rec + TextLayoutLine::kGlyphs, static_cast<uint8_t>(line.glyphs));
  st8(rec + TextLayoutLine::kHeight, static_cast<uint8_t>(line.height));
  st16(rec + TextLayoutLine::kWidth, static_cast<uint16_t>(line.width));
  stf32(rec + TextLayoutLine::kFade, kNoFade);
  st8(layout + TextLayout::kLineCount, static_cast<uint8_t>(n + 1));
  return true;
}

// The test after a line is closed: false when the layout stops (the next line would start below
// the rectangle without the go-on flag, or the record is full).
bool layout_height_ok(uint32_t layout, int32_t y, int32_t rect_height, uint32_t flags) {
  // y is the bottom edge the next line would have at the base line height. With line height 12 and
  // a rectangle 20 high, closing the first line gives y = 24, so a second line does not fit.
  if (y > rect_height) {
    if ((flags & TextLayout::kFlagPastBottom) == 0) return false;
    // Zero means not yet recorded. Only the first overflow stores the count, so lines added later
    // under the flag do not change how many fit.
    if (ld8(layout + TextLayout::kFitCount) == 0) {
      st8(layout + TextLayout::kFitCount, ld8(layout + TextLayout::kLineCount));
    }
  }
  return ld8(layout + TextLayout::kLineCount) < TextLayout::kMaxLines;
}

}  // namespace

// (text, rectangle, layout, mode, scale, flags)
GUEST_FUNCTION(0x1AB70, TextRenderer_Layout) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t layout = c.arg(2);
  uint32_t mode = c.arg(3);
  uint32_t scale_bits = c.arg(4);
  float scale = c.arg_f32(4);
  uint32_t flags = c.arg(5);
  // Must come before the early return, which leaves an empty layout, and before the glyph total
  // below, which adds onto the stored value.
  guest_fill(layout, 0, TextLayout::kSize);
  if (text == 0 || ld32(self + TextRenderer::kFont) == 0) {
    c.ret(24);
    return;
  }
  int32_t rect_width = lds32(rect + TextRect::kWidth);
  int32_t rect_height = lds32(rect + TextRect::kHeight);
  c.vcall(site(1), self, TextRenderer::kSlotLineHeight);
  int32_t line_h = layout_scaled(c, site(2), static_cast<int32_t>(c.g_eax), scale);

  uint32_t line_start = text, pos = text;
  uint32_t glyphs = 0;
  int32_t width = 0;
  uint32_t height = static_cast<uint32_t>(line_h);
  int32_t y = line_h;
  // The latest wrap point: the position of a space, with the glyphs, height and width of the line
  // before it.
  LayoutLine cand{text, 0, 0, 0};
  bool stopped = false;
  {
    GuestLocal metrics(c, 12);
    const uint32_t out_w = metrics.addr(), out_h = metrics + 4, out_k = metrics + 8;
    while (ld16(pos) != 0) {
      uint16_t unit = ld16(pos);
      // Reading one unit ahead stays inside the text, because the current unit is not the
      // terminator.
      uint16_t next = ld16(pos + WideChar::kSize);
      uint32_t units = 0;
      // Each of the two units breaks on its own, so a carriage return followed by a line feed
      // leaves an empty line between them.
      if (unit == kLineFeed || unit == kCarriageReturn) {
        units = 1;
      } else if (unit == kBackslash && (next == kEscapeN || next == kEscapeR)) {
        units = 2;
      }
      if (units != 0) {
        // The result can be ignored because layout_height_ok stops the loop once the record is
        // full.
        layout_append(layout, {line_start, glyphs, height, width});
        line_start = pos + units * WideChar::kSize;
        y += static_cast<int32_t>(height);
        width = 0;
        glyphs = 0;
        height = static_cast<uint32_t>(line_h);
        cand.glyphs = 0;
        cand.height = static_cast<uint32_t>(line_h);
        cand.start = line_start;
        pos = line_start;
        if (!layout_height_ok(layout, y, rect_height, flags)) {
          stopped = true;
          break;
        }
        continue;
      }
      c.vcall(site(3), self, TextRenderer::kSlotGlyphMetrics, pos, out_w, out_h, out_k);
      // Saved at once, because the scaling calls below overwrite g_eax.
      uint32_t after = c.g_eax;
      // Taken before the space is added, so a wrapped line leaves out the space and anything
      // taller after it. For "aa aa" with advances of 10 and 5, this holds 2 glyphs and width 20.
      if (unit == kSpace) cand = {pos, glyphs, height, width};
      width += layout_scaled(c, site(4), lds32(out_w) - lds32(out_k), scale);
      uint32_t hs = static_cast<uint32_t>(layout_scaled(c, site(5), lds32(out_h), scale));
      if (hs > height) height = hs;
      if (width >= rect_width) {
        layout_append(layout, {line_start, cand.glyphs, cand.height, cand.width});
        y += static_cast<int32_t>(cand.height);
        line_start = cand.start + WideChar::kSize;
        width = 0;
        height = static_cast<uint32_t>(line_h);
        cand = {line_start, 0, static_cast<uint32_t>(line_h), 0};
        glyphs = 0;
        // Goes back to just after the space, so glyphs already measured past it are measured again
        // for the new line.
        pos = line_start;
        if (!layout_height_ok(layout, y, rect_height, flags)) {
          stopped = true;
          break;
        }
        continue;
      }
      ++glyphs;
      pos = after;
    }
  }
  // A zero width means nothing is left to show, so a text ending in a break gets no extra empty
  // line. The height test matters when no line has been closed yet, as the loop has checked y
  // after each closed one.
  if (!stopped && width != 0 &&
      (y <= rect_height || (flags & TextLayout::kFlagPastBottom) != 0)) {
    // Counts the remaining 16-bit units rather than using glyphs, so a two-unit icon escape counts
    // as two here but as one in a wrapped line.
    c.icall_cdecl(site(6), guest_addr::WideStrLen, line_start);
    layout_append(layout, {line_start, c.g_eax & 0xFFu, height, width});
  }
  uint32_t count = ld8(layout + TextLayout::kLineCount);
  if (ld8(layout + TextLayout::kFitCount) == 0) st8(layout + TextLayout::kFitCount, count);
  int32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    total += ld8(layout + TextLayout::kLines + i * TextLayoutLine::kSize + TextLayoutLine::kHeight);
  }
  st16(layout + TextLayout::kTotalHeight, static_cast<uint16_t>(total));
  for (uint32_t j = 1; j <= count; ++j) {
    uint32_t line = layout + TextLayout::kLines + (j - 1) * TextLayoutLine::kSize;
    // Spaces dropped at wraps are not in this total: "aa aa" split in two gives 4.
    st16(layout + TextLayout::kGlyphCount,
         static_cast<uint16_t>(ld16(layout + TextLayout::kGlyphCount) + ld8(line + TextLayoutLine::kGlyphs)));
    c.vcall(site(7), self, TextRenderer::kSlotPlaceLine, j, rect, layout, line, mode, scale_bits);
  }
  c.ret(24);
}

namespace {

enum class PlaceH { kLeft, kCentre, kRight };
enum class PlaceV { kTop, kCentre, kBottom };

struct Placement {
  uint32_t body;
  PlaceH h;
  PlaceV v;
};

// The placement bodies in the routine, each with what it places.
const Placement kPlacements[] = {
    {guest_addr::TextRenderer_PlaceLine_Entry1A50E, PlaceH::kLeft, PlaceV::kCentre},
    {guest_addr::TextRenderer_PlaceLine_Entry1A562, PlaceH::kLeft, PlaceV::kBottom},
    {guest_addr::TextRenderer_PlaceLine_Entry1A581, PlaceH::kCentre, PlaceV::kTop},
    {guest_addr::TextRenderer_PlaceLine_Entry1A58C, PlaceH::kCentre, PlaceV::kCentre},
    {guest_addr::TextRenderer_PlaceLine_Entry1A5E6, PlaceH::kCentre, PlaceV::kBottom},
    {guest_addr::TextRenderer_PlaceLine_Entry1A608, PlaceH::kRight, PlaceV::kTop},
    {guest_addr::TextRenderer_PlaceLine_Entry1A615, PlaceH::kRight, PlaceV::kCentre},
    {guest_addr::TextRenderer_PlaceLine_Entry1A660, PlaceH::kRight, PlaceV::kBottom},
};

inline constexpr int32_t kPlaceModes = 8;

}  // namespace

// (line number from 1, rectangle, layout, line, mode, scale): the line's left and top edge.
// Modes 1 to 8 pick their placement through the title's jump table; any other mode places left
// and top.
GUEST_FUNCTION(0x1A490, TextRenderer_PlaceLine) {
  uint32_t j = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t layout = c.arg(2);
  uint32_t line = c.arg(3);
  // Signed, so 0xFFFFFFFF becomes -1 and takes the default placement.
  int32_t mode = static_cast<int32_t>(c.arg(4));
  int32_t w = ld16(line + TextLayoutLine::kWidth);
  // The low 16 bits of the origin are enough, because the results are stored as 16 bits too.
  int32_t rect_x = ld16(rect + TextRect::kX);
  int32_t rect_y = ld16(rect + TextRect::kY);
  int32_t rect_w = lds32(rect + TextRect::kWidth);
  int32_t rect_h = lds32(rect + TextRect::kHeight);
  // The shift rounds down for negative values: a width of 201 in 200 gives -1.
  int32_t cx = (rect_w - w) >> 1;
  int32_t count = lds8(layout + TextLayout::kLineCount);
  int32_t before = 0, rest = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t h = ld8(layout + TextLayout::kLines + static_cast<uint32_t>(i) * TextLayoutLine::kSize +
                    TextLayoutLine::kHeight);
    // before sums the lines above this one; rest sums this line and those below it.
    if (i < static_cast<int32_t>(j) - 1) {
      before += h;
    } else {
      rest += h;
    }
  }
  PlaceH ph = PlaceH::kLeft;
  PlaceV pv = PlaceV::kTop;
  if (mode >= 1 && mode <= kPlaceModes) {
    // The table alone ties a mode to a placement, so the order of kPlacements does not matter.
    uint32_t target = ld32(guest_data::TextRenderer_PlaceLine_JumpTable + 4 * static_cast<uint32_t>(mode - 1));
    const Placement* found = nullptr;
    for (const Placement& p : kPlacements) {
      if (p.body == target) found = &p;
    }
    if (found == nullptr) {
      // A body not listed above takes over entirely, and no position is stored here.
      c.ijump(target, 24);
      return;
    }
    ph = found->h;
    pv = found->v;
  }
  int32_t x = rect_x;
  if (ph == PlaceH::kCentre) x = rect_x + cx;
  if (ph == PlaceH::kRight) x = rect_x + rect_w - w;
  int32_t y = rect_y + before;
  // Sets the last line's bottom on the rectangle's bottom: two lines of 12 in y 50, height 100
  // start at 126 and 138.
  if (pv == PlaceV::kBottom) y = rect_y + rect_h - rest;
  if (pv == PlaceV::kCentre) {
    if (count > 1) {
      int32_t total = lds16(layout + TextLayout::kTotalHeight);
      // The bottom placement raised by half the free height. When that height is odd, the spare
      // pixel ends up above the lines, whereas the single-line case leaves it below.
      y = rect_y + rect_h - rest - ((rect_h - total) >> 1);
    } else {
      y = rect_y + ((rect_h - rest) >> 1);
    }
  }
  st16(line + TextLayoutLine::kX, static_cast<uint16_t>(x));
  st16(line + TextLayoutLine::kY, static_cast<uint16_t>(y));
  c.ret(24);
}
