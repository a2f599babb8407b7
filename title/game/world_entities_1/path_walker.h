// PathWalker322E60: a placed world object that walks from point to point of a point-list asset,
// turning with its animation, aligned to the collision surface, or upside down (1304 bytes).
#pragma once

#include <cstdint>

namespace PathWalker322E60 {
inline constexpr uint32_t kAnimBlock = 1020;    // the shared animation block, +1020..+1033
inline constexpr uint32_t kAnimId = 1024;
inline constexpr uint32_t kAnimValue = 1028;    // f32
inline constexpr uint32_t kEventFlag = 1032;    // byte
inline constexpr uint32_t kParams = 1036;       // ObjectParamBlock
inline constexpr uint32_t kMode = 1180;         // 1 surface, 2 upside down, else plain
inline constexpr uint32_t kAsset = 1184;        // typed ID of the point-list asset
inline constexpr uint32_t kPathFlags = 1188;    // bit 0 loop, bit 1 no idle, bit 31 end
inline constexpr uint32_t kWord1192 = 1192;
inline constexpr uint32_t kPathRead = 1196;
inline constexpr uint32_t kPrevious = 1200;
inline constexpr uint32_t kTargetIndex = 1204;
inline constexpr uint32_t kCount = 1208;
inline constexpr uint32_t kDirection = 1212;    // byte
inline constexpr uint32_t kTarget = 1216;       // Vec4
inline constexpr uint32_t kSurfaceOffset = 1248;  // Vec4
inline constexpr uint32_t kProbeDir = 1264;     // Vec4
inline constexpr uint32_t kNearest = 1280;      // f32
inline constexpr uint32_t kToTarget = 1284;     // Vec4
inline constexpr uint32_t kIdle = 1300;         // s32
inline constexpr uint32_t kSize = 1304;

inline constexpr uint32_t kModeSurface = 1;
inline constexpr uint32_t kModeFlipped = 2;
inline constexpr uint32_t kLoop = 0x1;
inline constexpr uint32_t kNoIdle = 0x2;
inline constexpr uint32_t kFarBits = 0x447A0000u;   // 1000.0
inline constexpr uint32_t kPiBits = 0x40490FDBu;
inline constexpr uint8_t kRotationOrder = 4;
}  // namespace PathWalker322E60

// The walker's placement data.
namespace PathWalkerNode {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kAsset = 52;
inline constexpr uint32_t kMode = 56;
}  // namespace PathWalkerNode
