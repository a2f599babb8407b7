// Package textures: the 80-byte engine object that owns the graphics-library texture headers
// built from one texture record of a loaded data package, and the record itself as read here.
#pragma once

#include <cstdint>

// PackageTexture: a render-list item (primary base) with a texture source at +12.
namespace PackageTexture {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kNode = 4;            // {previous, next} in the renderer's list
inline constexpr uint32_t kTextureSource = 12;  // the sub-object; its vtable word first
inline constexpr uint32_t kFrameIndex = 28;     // byte
inline constexpr uint32_t kImageHeaders = 68;   // array of GpuTextureHeader, 0 when none
inline constexpr uint32_t kImageHeaderCount = 72;  // s32
inline constexpr uint32_t kCurrentHeader = 76;     // the header bound now, 0 when none
inline constexpr uint32_t kSize = 80;
inline constexpr uint32_t kSlot1 = 4;  // vtable offset of virtual slot 1
}  // namespace PackageTexture

// The graphics library's 20-byte texture header, as the title places it in its own memory.
namespace GpuTextureHeader {
inline constexpr uint32_t kCommon = 0;
inline constexpr uint32_t kData = 4;
inline constexpr uint32_t kLock = 8;
inline constexpr uint32_t kFormat = 12;
inline constexpr uint32_t kSizeWord = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace GpuTextureHeader

// TextureSource, the part at PackageTexture +12 (offsets relative to the part).
namespace TextureSource {
inline constexpr uint32_t kEntry = 4;        // TextureEntry, 0 = none
inline constexpr uint32_t kFrameIndex = 16;  // byte
inline constexpr uint32_t kFlags = 18;       // byte
inline constexpr uint32_t kScrollSpeedU = 20;  // f32
inline constexpr uint32_t kScrollSpeedV = 24;  // f32
inline constexpr uint32_t kMainHeader = 36;    // GpuTextureHeader of the selected image
inline constexpr uint32_t kImageHeaders = 56;
inline constexpr uint32_t kImageHeaderCount = 60;
inline constexpr uint32_t kCurrent = 64;  // what binding puts on stage 0, 0 = nothing

inline constexpr uint8_t kOwnScrollSpeeds = 0x1;  // flags bit 0
}  // namespace TextureSource

// TextureEntry: what the package code attaches to a texture source.
namespace TextureEntry {
inline constexpr uint32_t kRecord = 12;
}  // namespace TextureEntry

// TextureRecord of a data package, as far as read here.
namespace TextureRecord {
inline constexpr uint32_t kWidth = 0;           // u16
inline constexpr uint32_t kHeight = 2;          // u16
inline constexpr uint32_t kScrollSpeedU = 8;    // s16, in TextureScrollSpeedUnit
inline constexpr uint32_t kScrollSpeedV = 10;   // s16
inline constexpr uint32_t kFrameCount = 12;     // u8, 1 = not animated
inline constexpr uint32_t kImageCount = 13;     // u8
inline constexpr uint32_t kLevels = 18;         // u8
inline constexpr uint32_t kFormatIndex = 19;    // u8, into TextureFormatTable
inline constexpr uint32_t kPaletteEnd = 36;     // from texel data to the end of its palette
inline constexpr uint32_t kFrameMapOffset = 28;  // s16, relative to this field, 0 = none
inline constexpr uint32_t kImageOffsets = 40;    // u32 each, relative to its own entry, 0 = none
}  // namespace TextureRecord

// The private block of a render-target source: its own texture entry and one-image record.
namespace RenderTargetBlock {
inline constexpr uint32_t kEntry = 0;
inline constexpr uint32_t kRecord = 28;
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kAllocFlags = 1;
inline constexpr uint32_t kFormatIndex16Bit = 1;
inline constexpr uint32_t kFormatIndexOther = 6;
inline constexpr uint32_t kSixteenBits = 16;
inline constexpr uint32_t kLevels = 1;
inline constexpr uint32_t kUsageRenderTarget = 1;
}  // namespace RenderTargetBlock

// The palette block of an 8-bit palettized image, ending at its texel data + the record's palette
// end: a palette resource header, then the colour table.
namespace PaletteBlock {
inline constexpr uint32_t kHeaderCommon = 0;
inline constexpr uint32_t kHeaderTable = 4;  // physical address of the colour table
inline constexpr uint32_t kColourTable = 64;
inline constexpr uint32_t kSize = 1088;
inline constexpr uint32_t kPaletteCommon = 0x00030001;  // reference count 1, kind 3 (palette)
inline constexpr uint32_t kPhysicalMask = 0x7FFFFFFF;
inline constexpr uint32_t kPalettizedFormat = 11;
}  // namespace PaletteBlock

// Texel data of a package image starts on this boundary.
namespace TextureData {
inline constexpr uint32_t kAlignment = 128;
}  // namespace TextureData

// The texture sizes a package texture may have: the powers of two from 2 to 1024.
namespace TextureSize {
inline constexpr uint32_t kSmallest = 2;
inline constexpr uint32_t kLargest = 1024;
}  // namespace TextureSize
