// The point marker that an owner object embeds, and the owner fields that feed it.
#pragma once

#include <cstdint>

// The owner of the marker.
namespace MarkerOwnerView {
inline constexpr uint32_t kCoordX = 32;    // s32
inline constexpr uint32_t kCoordY = 36;    // s32
inline constexpr uint32_t kRect = 56;      // four words handed on as the point record
inline constexpr uint32_t kRectWord2 = 64; // its low 16 bits become the marker's kTag
inline constexpr uint32_t kScaledX = 104;  // float
inline constexpr uint32_t kScaledY = 108;  // float
inline constexpr uint32_t kMarker = 1008;  // the embedded marker
}  // namespace MarkerOwnerView

// The embedded marker.
namespace MarkerView {
inline constexpr uint32_t kGroupA = 28;     // four words: 0, 0, -1.3, 0
inline constexpr uint32_t kGroupA1 = 32;
inline constexpr uint32_t kGroupA2 = 36;    // float
inline constexpr uint32_t kGroupA3 = 40;
inline constexpr uint32_t kGroupB = 44;     // four words cleared
inline constexpr uint32_t kLimitLow = 76;   // float
inline constexpr uint32_t kLimitHigh = 80;  // float
inline constexpr uint32_t kDebugFlags = 100;  // u8
inline constexpr uint32_t kX = 104;         // float
inline constexpr uint32_t kY = 108;         // float
inline constexpr uint32_t kTag = 112;       // u16
inline constexpr uint32_t kExtent = 114;    // u16
inline constexpr uint32_t kActive = 116;    // u8
inline constexpr uint32_t kSlotRefresh = 1;
inline constexpr uint16_t kExtentValue = 1152;
inline constexpr float kGroupAValue = -1.3f;
inline constexpr float kLimitLowValue = 0.001f;
inline constexpr float kLimitHighValue = 3.9f;
// Debug flag bits: the lines each one writes.
inline constexpr uint8_t kDebugPosition = 1u << 6;
inline constexpr uint8_t kDebugSize = 1u << 7;
inline constexpr uint8_t kDebugGroupB = 1u << 1;
inline constexpr uint8_t kDebugGroupA = 1u << 0;
inline constexpr uint8_t kDebugLimits = 1u << 3;
}  // namespace MarkerView

// The point record handed to the marker (16 bytes).
namespace MarkerPoint {
inline constexpr uint32_t kWidth = 8;    // its low 16 bits are printed
inline constexpr uint32_t kHeight = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace MarkerPoint
