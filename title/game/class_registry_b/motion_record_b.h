// The movers' motion record (272 bytes over the base motion record the scene object links at
// +328) and the words of a placement node that set its parameters.
#pragma once

#include <cstdint>

namespace MoverMotionRecord {
inline constexpr uint32_t kVerticalSpeed = 124;   // f32 (base part)
inline constexpr uint32_t kVerticalStep = 128;    // f32 (base part)
inline constexpr uint32_t kFlags = 224;           // u16
inline constexpr uint32_t kParamE = 236;          // f32
inline constexpr uint32_t kParamB = 240;          // f32
inline constexpr uint32_t kScaledValue = 244;     // f32
inline constexpr uint32_t kValue248 = 248;
inline constexpr uint32_t kValue252 = 252;
inline constexpr uint32_t kValue256 = 256;
inline constexpr uint32_t kParamA = 260;          // f32
inline constexpr uint32_t kFactor = 264;          // f32
inline constexpr uint32_t kParamD = 268;          // f32
inline constexpr uint32_t kSize = 272;
inline constexpr uint32_t kOneBits = 0x3F800000u;
inline constexpr uint32_t kTenthBits = 0x3DCCCCCDu;  // 0.1
}  // namespace MoverMotionRecord

// The words of a game object's placement node (its +16) that the mover code reads.
namespace MoverNode {
inline constexpr uint32_t kFlags = 36;        // word; bit 0 lets a segment object's height change
inline constexpr uint32_t kMotionFlags = 52;  // low 16 bits ORed into the record's flags
inline constexpr uint32_t kParamA = 56;       // f32
inline constexpr uint32_t kParamB = 60;
inline constexpr uint32_t kFactor = 64;
inline constexpr uint32_t kParamD = 68;
inline constexpr uint32_t kParamE = 72;
}  // namespace MoverNode
