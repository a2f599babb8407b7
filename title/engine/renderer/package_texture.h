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

// TextureRecord of a data package, as far as read here.
namespace TextureRecord {
inline constexpr uint32_t kWidth = 0;           // u16
inline constexpr uint32_t kHeight = 2;          // u16
inline constexpr uint32_t kFrameMapOffset = 28;  // s16, relative to this field, 0 = none
inline constexpr uint32_t kImageOffsets = 40;    // u32 each, relative to its own entry, 0 = none
}  // namespace TextureRecord

// The texture sizes a package texture may have: the powers of two from 2 to 1024.
namespace TextureSize {
inline constexpr uint32_t kSmallest = 2;
inline constexpr uint32_t kLargest = 1024;
}  // namespace TextureSize
