// Helpers of the drawing code: the conservative on-screen test of a box and the frame-key blend
// that drawable objects publish for the drawing code.
#pragma once

#include <cstdint>

// ScreenRect: left, top, right, bottom, near.
namespace ScreenRect {
inline constexpr uint32_t kLeft = 0x0;
inline constexpr uint32_t kTop = 0x4;
inline constexpr uint32_t kRight = 0x8;
inline constexpr uint32_t kBottom = 0xC;
inline constexpr uint32_t kNear = 0x10;
}  // namespace ScreenRect

// FrameKeyBlock: the data of tag 0 of the tagged block at object + 56.
namespace FrameKeyBlock {
inline constexpr uint32_t kObjectTaggedBlock = 56;
inline constexpr uint32_t kCount = 0x0;    // s16
inline constexpr uint32_t kWrap = 0x2;     // s8
inline constexpr uint32_t kEase = 0x3;     // s8
inline constexpr uint32_t kRate = 0x4;     // f32
inline constexpr uint32_t kKeys = 0x8;     // u16 each
inline constexpr int8_t kEaseLinear = 0;
inline constexpr int8_t kEaseEdges = 2;
}  // namespace FrameKeyBlock

// The frame-blend state's pending flag: bit 4 of the second byte of the current render flags.
namespace FrameBlend {
inline constexpr uint32_t kPendingByte = 1;
inline constexpr uint8_t kPending = 0x10;
}  // namespace FrameBlend
