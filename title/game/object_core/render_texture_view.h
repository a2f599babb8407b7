// RenderTextureView: a view drawn into its own render-target surface, aimed at a watched
// registered object and handed to a scene object's keyed array (over the Object2f0400 base).
#pragma once

#include <cstdint>

namespace RenderTextureView {
inline constexpr uint32_t kBaseRect = 56;      // s32 x, y, width, height of the base
inline constexpr uint32_t kBaseFlags = 112;
inline constexpr uint32_t kBaseWord120 = 120;
inline constexpr uint32_t kView = 1008;        // the embedded ViewRecord
inline constexpr uint32_t kKey = 1208;         // s32, -1 none
inline constexpr uint32_t kCreated = 1212;     // successful surface creations
inline constexpr uint32_t kScene = 1216;
inline constexpr uint32_t kWatchedId = 1220;   // s32, -1 or 0 none
inline constexpr uint32_t kSurface = 1224;
inline constexpr uint32_t kAttached = 1228;
inline constexpr uint32_t kSurfaceWidth = 1232;
inline constexpr uint32_t kSurfaceHeight = 1236;
inline constexpr uint32_t kConsoleRect = 1240; // s32 x4
inline constexpr uint32_t kFov = 1256;
inline constexpr uint32_t kTargetOffset = 1260;  // f32 x4
inline constexpr uint32_t kEyeOffset = 1276;     // f32 x4

inline constexpr uint32_t kBaseFlagsAdded = 0x2006;
inline constexpr uint32_t kBaseWord120Value = 0x80000000u;
inline constexpr uint32_t kSurfaceSize = 256;
inline constexpr uint32_t kFovBits = 0x3F860A92u;       // 60 degrees
inline constexpr uint32_t kEyeBackBits = 0xC0000000u;   // -2.0
inline constexpr uint32_t kSurfaceBits = 32;
inline constexpr uint32_t kSlotRefreshWatched = 80;     // of the watched object
}  // namespace RenderTextureView

// The view record the view fills.
namespace TextureViewRecord {
inline constexpr uint32_t kEye = 28;
inline constexpr uint32_t kTarget = 44;
inline constexpr uint32_t kDebugFlags = 100;   // byte
inline constexpr uint32_t kHalfWidth = 104;
inline constexpr uint32_t kHalfHeight = 108;
inline constexpr uint32_t kPixelWidth = 112;   // u16
inline constexpr uint32_t kWord114 = 114;      // u16
inline constexpr uint32_t kByte116 = 116;
inline constexpr uint16_t kWord114Value = 0x480;
inline constexpr uint8_t kPrintEye = 0x01;
inline constexpr uint8_t kPrintTarget = 0x02;
inline constexpr uint8_t kPrintHalf = 0x40;
inline constexpr uint8_t kPrintSize = 0x80;
inline constexpr uint32_t kSlotCommit = 1;
}  // namespace TextureViewRecord

// The scene object a surface is handed to: its keyed array and the flag that says it is in use.
namespace TextureScene {
inline constexpr uint32_t kFlags = 16;          // u16; bit 0 while the world matrix is rebuilt
inline constexpr uint32_t kSubObject = 96;
inline constexpr uint32_t kRenderFlags = 100;   // u16
inline constexpr uint32_t kWorldValid = 126;
inline constexpr uint32_t kParams = 76;
inline constexpr uint32_t kKeyedArray = 356;
inline constexpr uint16_t kHasSubObject = 0x80;
inline constexpr uint32_t kSlotBuildWorld = 9;
}  // namespace TextureScene
