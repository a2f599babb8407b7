// An item that shows its bound model from a camera circling it, turned and zoomed by the stick.
#pragma once

#include <cstdint>

namespace ModelViewerItem {
inline constexpr uint32_t kScreenFlags = 180;
inline constexpr uint32_t kScene = 356;
inline constexpr uint32_t kOrbitAngle = 816;        // f32, radians
inline constexpr uint32_t kOrbitDistance = 820;     // f32
inline constexpr uint32_t kOrbitMaxDistance = 824;  // f32
inline constexpr uint32_t kReframe = 828;           // byte
inline constexpr uint32_t kSize = 832;
inline constexpr uint32_t kInitFlags = 0x1000;
inline constexpr uint32_t kSceneFirstNode = 316;    // points 4 bytes into the first node
inline constexpr uint32_t kNodeLink = 4;

// Draw target and its view record.
inline constexpr uint32_t kTargetWidth = 32;   // s32
inline constexpr uint32_t kTargetHeight = 36;  // s32
inline constexpr uint32_t kTargetRect = 56;    // four s32
inline constexpr uint32_t kTargetCentreX = 104;
inline constexpr uint32_t kTargetCentreY = 108;
inline constexpr uint32_t kView = 1008;
inline constexpr uint32_t kViewCamera = 28;    // x, y, z, 0
inline constexpr uint32_t kViewLookAt = 44;    // four words
inline constexpr uint32_t kViewCentreX = 104;
inline constexpr uint32_t kViewCentreY = 108;
inline constexpr uint32_t kViewWordA = 112;    // u16
inline constexpr uint32_t kViewWordB = 114;    // u16
inline constexpr uint32_t kViewByte = 116;
inline constexpr uint32_t kViewWordBValue = 1152;
inline constexpr uint32_t kViewSlotApply = 1;

// The active pad's stick axes.
inline constexpr uint32_t kPadStride = 64;
inline constexpr uint32_t kStickX = 140;  // f32
inline constexpr uint32_t kStickY = 144;  // f32
}  // namespace ModelViewerItem

// The local bounding box the framing fills: minimum corner, then maximum corner.
namespace ModelViewerBox {
inline constexpr uint32_t kMin = 0;
inline constexpr uint32_t kMax = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace ModelViewerBox
