// View settings objects: viewport, field of view, look-at points, near and far distances and
// depth range, with a name and debug-flag bits like the engine's other tunable objects.
#pragma once

#include <cstdint>

#include "title/engine/debug_tools/debug_print.h"

// ViewParams: the base of ScreenView and CameraView (104 bytes).
namespace ViewParams {
inline constexpr uint32_t kViewport = 4;         // x, y, width, height (floats, a Vec4)
inline constexpr uint32_t kFocalDistance = 20;   // f32, from the height and the angle
inline constexpr uint32_t kAngle = 24;           // f32, field of view in radians
inline constexpr uint32_t kEye = 28;             // Vec4
inline constexpr uint32_t kTarget = 44;          // Vec4
inline constexpr uint32_t kUp = 60;              // Vec4
inline constexpr uint32_t kNear = 76;            // f32
inline constexpr uint32_t kFar = 80;             // f32
inline constexpr uint32_t kDepthMin = 84;        // f32
inline constexpr uint32_t kDepthMax = 88;        // f32
inline constexpr uint32_t kRendererFlag = 92;    // u8, 1 after construction
inline constexpr uint32_t kNameHolder = DebugTarget::kNameHolder;  // RefString*, 0 when unnamed
inline constexpr uint32_t kDebugFlags = DebugTarget::kDebugFlags;
inline constexpr uint32_t kSize = 104;
// Debug-flag bits whose setters print.
inline constexpr uint32_t kDebugViewport = 0x800;
inline constexpr uint32_t kDebugLookAt = 0x8000;
// The constructors' field of view: 1.0471976 radians, 60 degrees.
inline constexpr uint32_t kDefaultAngleBits = 0x3F860A92;
}  // namespace ViewParams

// ScreenView: ViewParams with screen offsets and the projection matrix.
namespace ScreenView {
inline constexpr uint32_t kOffsetX = 104;         // f32
inline constexpr uint32_t kOffsetY = 108;         // f32
inline constexpr uint32_t kWord112 = 112;         // u16, 200 after construction
inline constexpr uint32_t kWord114 = 114;         // u16, 200 after construction
inline constexpr uint32_t kByte116 = 116;         // u8, 0 after construction
inline constexpr uint32_t kAspectCorrection = 117;  // u8, 1 after construction
inline constexpr uint32_t kProjection = 120;      // Matrix4
inline constexpr uint32_t kSize = 184;
inline constexpr uint16_t kWordDefault = 200;
}  // namespace ScreenView
