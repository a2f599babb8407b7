// Layouts of the text overlay: its host (a global the application owns) and the overlay itself,
// lines of text drawn with a bitmap font over the finished frame. The image gives no offsets for
// either: these are the project's own, the fields in their order.
#pragma once

#include <cstdint>

// TextOverlayHost (guest_unplaced_data::TextOverlayHost).
namespace TextOverlayHost {
inline constexpr uint32_t kHostTexture = 0;  // bound at stage 0 every overlay frame (stays 0)
inline constexpr uint32_t kHostScale = 4;    // f32
}  // namespace TextOverlayHost

// TextOverlay: the vertex area it draws from, the font, the text and its per-line tables.
namespace TextOverlay {
inline constexpr uint32_t kMaxVertices = 1000;
inline constexpr uint32_t kMaxText = 20480;
inline constexpr uint32_t kMaxLines = 50;
inline constexpr uint32_t kVertexArea = 0;  // kMaxVertices OverlayVertex
inline constexpr uint32_t kFontTexture = 24000;
inline constexpr uint32_t kVertexBuffer = 24004;
inline constexpr uint32_t kCellHeight = 24008;        // s32
inline constexpr uint32_t kFontTextureWidth = 24012;  // s32
inline constexpr uint32_t kFontTextureHeight = 24016;
inline constexpr uint32_t kFontHeader = 24020;  // heap copy of the font's header block
inline constexpr uint32_t kGlyphs = 24024;      // heap copy of the glyph records, code - 32
inline constexpr uint32_t kText = 24028;        // kMaxText characters, zero-terminated
inline constexpr uint32_t kTextShown = 44508;
inline constexpr uint32_t kLineColour = 44512;  // kMaxLines ARGB words
inline constexpr uint32_t kLineIndex = 44712;   // s32
inline constexpr uint32_t kLineStartX = 44716;  // kMaxLines f32 each
inline constexpr uint32_t kLineStartY = 44916;
inline constexpr uint32_t kLineZ = 45116;
inline constexpr uint32_t kScale = 45316;  // f32
inline constexpr uint32_t kSize = 45320;

// The constructor's font defaults.
inline constexpr uint32_t kDefaultCellHeight = 36;
inline constexpr uint32_t kDefaultTextureSize = 64;
}  // namespace TextOverlay

// TextOverlayFontData (guest_unplaced_data::TextOverlayFontData): the font's three sizes, a word
// not read, then the header block, which starts with its own size N and holds the glyph count G in
// its third word; the G glyph records follow the header block, the bitmap follows them
// (width x height / 2 texels of two bytes, row after row).
namespace TextOverlayFont {
inline constexpr uint32_t kCellHeight = 0;    // s32
inline constexpr uint32_t kTextureWidth = 4;  // s32
inline constexpr uint32_t kTextureHeight = 8;  // s32
inline constexpr uint32_t kHeader = 16;        // the header block: N, ...
inline constexpr uint32_t kHeaderGlyphCount = 8;  // in the header block: G
inline constexpr uint32_t kBytesPerTexel = 2;
}  // namespace TextOverlayFont

// OverlayVertex (24 bytes): the input of special vertex program 6.
namespace OverlayVertex {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kDiffuse = 12;
inline constexpr uint32_t kU = 16;
inline constexpr uint32_t kV = 20;
inline constexpr uint32_t kSize = 24;
}  // namespace OverlayVertex

// TextOverlayGlyph (28 bytes): seven s32.
namespace TextOverlayGlyph {
inline constexpr uint32_t kLeft = 0;
inline constexpr uint32_t kTop = 4;
inline constexpr uint32_t kRight = 8;
inline constexpr uint32_t kBottom = 12;
inline constexpr uint32_t kXOffset = 16;
inline constexpr uint32_t kWidth = 20;
inline constexpr uint32_t kAdvance = 24;
inline constexpr uint32_t kSize = 28;
}  // namespace TextOverlayGlyph
