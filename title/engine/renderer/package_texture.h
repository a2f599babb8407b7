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
inline constexpr uint32_t kTickCounter = 17;  // byte
inline constexpr uint32_t kScrollOffsetU = 28;  // f32
inline constexpr uint32_t kScrollOffsetV = 32;  // f32
inline constexpr uint32_t kScrollSpeedU = 20;  // f32
inline constexpr uint32_t kScrollSpeedV = 24;  // f32
inline constexpr uint32_t kMainHeader = 36;    // GpuTextureHeader of the selected image
inline constexpr uint32_t kImageHeaders = 56;
inline constexpr uint32_t kImageHeaderCount = 60;
inline constexpr uint32_t kCurrent = 64;  // what binding puts on stage 0, 0 = nothing

inline constexpr uint8_t kOwnScrollSpeeds = 0x1;  // flags bit 0
inline constexpr uint8_t kStopped = 0x2;
inline constexpr uint8_t kStopsSuppressed = 0x4;
inline constexpr uint8_t kAtFirstFrame = 0x8;
inline constexpr uint8_t kAtLastFrame = 0x10;
}  // namespace TextureSource

// TextureEntry: what the package code attaches to a texture source.
namespace TextureEntry {
inline constexpr uint32_t kRecord = 12;
inline constexpr uint32_t kFlags = 24;
inline constexpr uint32_t kWritesAlpha = 0x8000;      // bit 15
inline constexpr uint32_t kStopAtFirst = 0x1000000;   // bit 24
inline constexpr uint32_t kStopAtLast = 0x2000000;    // bit 25
}  // namespace TextureEntry

// TextureRecord of a data package, as far as read here.
namespace TextureRecord {
inline constexpr uint32_t kWidth = 0;           // u16
inline constexpr uint32_t kHeight = 2;          // u16
inline constexpr uint32_t kScrollSpeedU = 8;    // s16, in TextureScrollSpeedUnit
inline constexpr uint32_t kScrollSpeedV = 10;   // s16
inline constexpr uint32_t kFrameCount = 12;     // u8, 1 = not animated
inline constexpr uint32_t kImageCount = 13;     // u8
inline constexpr uint32_t kFramesPerSecond = 14;  // u8, 0 = one step per update
inline constexpr uint32_t kLevels = 18;         // u8
inline constexpr uint32_t kFormatIndex = 19;    // u8, into TextureFormatTable
inline constexpr uint32_t kStage0State6 = 20;    // f32 handed to stage-0 state 6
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

// Binding: the alpha rule's inputs and the colour write masks.
namespace TextureBind {
inline constexpr uint32_t kRendererAlphaGuard = 2416;  // RendererObject member: object or 0
inline constexpr uint32_t kGuardByte = 365;            // non-zero forbids alpha writes
inline constexpr uint32_t kGuardWord = 424;            // u16, bit 13 forbids alpha writes
inline constexpr uint32_t kGuardWordBit = 0x2000;
inline constexpr uint32_t kConsoleFlags = 112;          // CurrentConsole: bit 20 allows alpha
inline constexpr uint32_t kConsoleAllowsAlpha = 1u << 20;
inline constexpr uint32_t kConsoleAlphaUsed = 620;      // bit 0 set when alpha is enabled
inline constexpr uint32_t kMaskColour = 0x00010101;
inline constexpr uint32_t kMaskColourAlpha = 0x01010101;
inline constexpr uint32_t kColourMaskMethod = 0x00040358;  // one word, method 0x358
inline constexpr uint32_t kColourMaskRenderState = 67;     // the library's render-state number
inline constexpr uint32_t kStageState6 = 6;
inline constexpr uint32_t kStage0Dirty = 0x1;
inline constexpr uint32_t kHeaderFormatByte = 13;  // format number in the header's format word
inline constexpr uint32_t kWindow = 0x80000000;
}  // namespace TextureBind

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
