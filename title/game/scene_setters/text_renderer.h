// TextRenderer: the engine object that measures, lays out and draws 16-bit text in a bitmap font
// (FontData: two levels of self-relative offsets from a character code to its GlyphRecord), with
// inline button icons from the title's icon table.
#pragma once

#include "title/engine/debug_tools/glyph_draw.h"
#include <cstdint>

#include "runtime/core/guest.h"

namespace TextRenderer {
inline constexpr uint32_t kWords8 = 8;      // u16 pair +8, +10 cleared by the two clear methods
inline constexpr uint32_t kWords10 = 10;
inline constexpr uint32_t kRect = 24;       // TextRect: the default area
inline constexpr uint32_t kColour = 132;    // bytes: three channels, then alpha
inline constexpr uint32_t kFont = 168;      // FontData, 0 = none
inline constexpr uint32_t kFontTexture = 172;
inline constexpr uint32_t kBoundSprite = 176;
inline constexpr uint32_t kPrintLayout = 652;  // TextLayout of the last printed block
inline constexpr uint32_t kPrintScale = 984;   // f32
inline constexpr uint32_t kPrintRect = 988;    // TextRect
inline constexpr uint32_t kPrintMode = 1004;   // s32, the placement mode
inline constexpr uint32_t kWord1196 = 1196;
inline constexpr uint32_t kWord1200 = 1200;
inline constexpr uint32_t kOneShot = 1204;  // byte, cleared at the end of every block draw

// Virtual slots.
inline constexpr uint32_t kSlotForwarded = 9;
inline constexpr uint32_t kSlotBindSprite = 39;
inline constexpr uint32_t kSlotDrawQuad = 43;
inline constexpr uint32_t kSlotLayoutAlt = 59;
inline constexpr uint32_t kSlotLayout = 60;
inline constexpr uint32_t kSlotGlyphMetrics = 61;
inline constexpr uint32_t kSlotDrawGlyph = 62;
inline constexpr uint32_t kSlotDrawLine = 63;
inline constexpr uint32_t kSlotPlaceLine = 64;
inline constexpr uint32_t kSlotLineHeight = 68;
inline constexpr uint32_t kSlotMeasureInRect = 71;
inline constexpr uint32_t kSlotMeasure = 72;
inline constexpr uint32_t kSlotDrawInRectAlt = 75;
inline constexpr uint32_t kSlotDrawInRect = 77;
inline constexpr uint32_t kFontEntry = 0x07000001;  // the font's entry in the icon package
inline constexpr uint32_t kSlotDrawAt = 78;

inline constexpr uint32_t kNarrowMaxLength = 1024;  // longer 8-bit texts are ignored
}  // namespace TextRenderer

// One unit of a 16-bit text.
namespace WideChar {
inline constexpr uint32_t kSize = 2;
}  // namespace WideChar

namespace FontData {
inline constexpr uint32_t kPages = 4;  // s32 self-relative offsets to the 256 pages, 0 = none
}  // namespace FontData

namespace TextIconEntry {
inline constexpr uint32_t kCode = 0;     // byte after the '~'
inline constexpr uint32_t kSpriteId = 4;
inline constexpr uint32_t kWidth = 12;
inline constexpr uint32_t kHeight = 16;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kCount = 10;
inline constexpr uint8_t kEscape = 0x7E;  // '~'
}  // namespace TextIconEntry

// TextRect {s32 x, y, width, height}; the text code uses x and y as 16-bit values.
namespace TextRect {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kWidth = 8;
inline constexpr uint32_t kHeight = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace TextRect

namespace TextSize {
inline constexpr uint32_t kWidth = 0;
inline constexpr uint32_t kHeight = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace TextSize

// TextLayout: up to twenty placed lines of a text (332 bytes, the caller's).
namespace TextLayout {
inline constexpr uint32_t kLineCount = 0;     // byte (signed)
inline constexpr uint32_t kFitCount = 1;      // byte: lines that fit the rectangle's height
inline constexpr uint32_t kGlyphCount = 8;    // s16, all lines
inline constexpr uint32_t kTotalHeight = 10;  // s16, the sum of the line heights
inline constexpr uint32_t kLines = 12;        // TextLine[20]
inline constexpr uint32_t kMaxLines = 20;
inline constexpr uint32_t kSize = 332;
inline constexpr uint32_t kFlagPastBottom = 1;  // layout flag: go on past the rectangle's bottom
}  // namespace TextLayout

namespace TextLayoutLine {
inline constexpr uint32_t kStart = 0;   // first character inside the caller's text
inline constexpr uint32_t kGlyphs = 4;  // byte
inline constexpr uint32_t kHeight = 5;  // byte, scaled pixels
inline constexpr uint32_t kWidth = 6;   // s16, scaled pixels
inline constexpr uint32_t kX = 8;       // u16, set by the placement
inline constexpr uint32_t kY = 10;      // u16
inline constexpr uint32_t kFade = 12;   // f32, -1.0 = no fade
inline constexpr uint32_t kSize = 16;
}  // namespace TextLayoutLine


// The glyph record of a character code in the font, or 0: the page word of the high byte and the
// entry of the low byte each hold an offset from their own address.
inline uint32_t font_glyph(uint32_t font, uint32_t code) {
  uint32_t page_word = font + FontData::kPages + 4 * ((code >> 8) & 0xFFu);
  int32_t page_offset = lds32(page_word);
  if (page_offset == 0) return 0;
  uint32_t entry = page_word + static_cast<uint32_t>(page_offset) + 4 * (code & 0xFFu);
  int32_t glyph_offset = lds32(entry);
  if (glyph_offset == 0) return 0;
  return entry + static_cast<uint32_t>(glyph_offset);
}
