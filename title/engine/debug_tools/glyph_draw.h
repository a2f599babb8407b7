// Glyph drawing for screen objects: a glyph set of a loaded package, the texture record it uses,
// the scaled size of a glyph and a glyph placed with one of nine anchors as a textured quad.
#pragma once

#include <cstdint>

// The fields of a screen object that glyph drawing uses.
namespace GlyphObject {
inline constexpr uint32_t kQuadWord = 132;          // copied into the first word of every quad
inline constexpr uint32_t kGlyphSet = 168;          // bound glyph set, 0 = none
inline constexpr uint32_t kTextureRecord = 172;     // the set's 80-byte texture record, 0 = none
inline constexpr uint32_t kSelectedTexture = 176;   // the record last selected by slot 39
inline constexpr uint32_t kSelectTextureSlot = 39;  // (record, texture parameter, 0)
inline constexpr uint32_t kDrawQuadSlot = 43;       // (quad)
}  // namespace GlyphObject

// A glyph set inside the package data: its texture record's index, then 256 self-relative page
// offsets (0 = page absent); a page is 256 self-relative offsets to glyph records (0 = no glyph).
namespace GlyphSet {
inline constexpr uint32_t kTextureIndex = 0;
inline constexpr uint32_t kPages = 4;
inline constexpr uint32_t kPageShift = 8;
inline constexpr uint32_t kIndexMask = 0xFF;
}  // namespace GlyphSet

// A glyph record: four texture coordinates and the glyph's size in pixels.
namespace GlyphRecord {
inline constexpr uint32_t kTexCoords = 0;  // four f32
inline constexpr uint32_t kTexCoordBytes = 16;
inline constexpr uint32_t kWidth = 16;   // u16
inline constexpr uint32_t kHeight = 18;  // u16
inline constexpr uint32_t kKerning = 20;  // u16, subtracted from the width for the advance
}  // namespace GlyphRecord

// The quad handed to the object's drawing slot (28 bytes, on the stack).
namespace GlyphQuad {
inline constexpr uint32_t kWord = 0;
inline constexpr uint32_t kX = 4;        // s16
inline constexpr uint32_t kY = 6;        // s16
inline constexpr uint32_t kWidth = 8;    // s16
inline constexpr uint32_t kHeight = 10;  // s16
inline constexpr uint32_t kTexCoords = 12;
inline constexpr uint32_t kSize = 28;
}  // namespace GlyphQuad

// The parts of a package's data root that reach glyph sets and texture records.
namespace GlyphPackage {
inline constexpr uint32_t kDataRoot = 36;       // package: its data root, 0 = not loaded
inline constexpr uint32_t kTextureChunks = 72;  // root: holder whose +8 is the chunk array
inline constexpr uint32_t kChunkArray = 8;
inline constexpr uint32_t kGlyphSets = 180;        // root: IdTable of 16-byte entries
inline constexpr uint32_t kGlyphSetEntries = 184;  // root: self-relative offset to the entries
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kEntrySet = 12;   // in an entry: the glyph set
inline constexpr uint32_t kChunkShift = 6;  // 64 records a chunk
inline constexpr uint32_t kChunkMask = 63;
inline constexpr uint32_t kTextureRecordSize = 80;
}  // namespace GlyphPackage

// The anchor modes dispatched through the title's jump table (modes 1 to 8).
namespace GlyphAnchor {
inline constexpr uint32_t kTableEntries = 8;
}  // namespace GlyphAnchor
