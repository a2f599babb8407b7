// The anchored object's shape fields and the range-parameter object's layout.
#pragma once

#include <cstdint>

// An object stretching from an anchor point to its position (fields over GameObject).
namespace AnchoredShapeObject {
inline constexpr uint32_t kAnchor = 1020;   // Vec4
inline constexpr uint32_t kLength = 1072;   // f32
inline constexpr uint8_t kSkipStateStep = 0x01;  // GameObject +848
inline constexpr uint32_t kUseBaseShape = 0x1;   // GameObject +952
inline constexpr uint32_t kEulerOrder = 4;
}  // namespace AnchoredShapeObject

// An object keeping two ranges and two words from its placement (fields over GameObject).
namespace RangeParamObject {
inline constexpr uint32_t kFirstRange = 1020;   // f32
inline constexpr uint32_t kSecondRange = 1024;  // f32
inline constexpr uint32_t kWordA = 1028;
inline constexpr uint32_t kWordB = 1032;
}  // namespace RangeParamObject

// Its placement data in the ResourceNode.
namespace RangeParams {
inline constexpr uint32_t kSecondRange = 56;  // f32
inline constexpr uint32_t kFirstRange = 60;   // f32
inline constexpr uint32_t kTimer = 64;        // f32 seconds
inline constexpr uint32_t kWordA = 68;
inline constexpr uint32_t kWordB = 72;
}  // namespace RangeParams
