// SegmentObject: a game object standing for a straight segment along its forward axis, with a
// mode, a word and a height direction.
#pragma once

#include <cstdint>

namespace SegmentObject {
inline constexpr uint32_t kMode = 1020;
inline constexpr uint32_t kWord1024 = 1024;
inline constexpr uint32_t kHeightDirection = 1028;   // 0 up, 1 down
inline constexpr uint32_t kSize = 1032;
// The placement node's words.
inline constexpr uint32_t kNodeFlags = 36;           // byte; bit 0 lets the height change
inline constexpr uint32_t kNodeLength = 56;          // f32
inline constexpr uint32_t kNodeRotation = 132;       // f32, f32, word
inline constexpr uint32_t kSlotSegment = 121;
inline constexpr uint32_t kSlotSetUp = 41;
}  // namespace SegmentObject
