// The title's heap start-up and the renderer's record fillers that lie beside it.
#pragma once

#include <cstdint>

// RenderRecord (28 bytes), both layouts.
namespace RenderRecord {
inline constexpr uint32_t kA = 0x0;        // u16 (FillWithFlags), u32 (Fill)
inline constexpr uint32_t kB = 0x2;        // u16
inline constexpr uint32_t kOne = 0x4;      // u16
inline constexpr uint32_t kC = 0x6;        // u16
inline constexpr uint32_t kD = 0x8;        // u16
inline constexpr uint32_t kE = 0xA;        // u16
inline constexpr uint32_t kFlags = 0xC;    // six bytes: 1, 1, 1, 0, 0, 0
inline constexpr uint32_t kOneByte = 0x12;
inline constexpr uint32_t kLowByte = 0x13;
inline constexpr uint32_t kLast = 0x18;    // u32
inline constexpr uint32_t kWord12 = 0xC;   // Fill: u32
inline constexpr uint32_t kHalf16 = 0x10;  // Fill: u16
inline constexpr uint32_t kHalf18 = 0x12;  // Fill: u16
inline constexpr uint32_t kWord20 = 0x14;  // Fill: u32
}  // namespace RenderRecord

// The local record of three words the heap start-up passes to the (empty) trace routine.
namespace HeapSizeRecord {
inline constexpr uint32_t kFirstWord = 0x0;  // 0x4000000
inline constexpr uint32_t kHeap0Size = 0x4;
inline constexpr uint32_t kHeap1Size = 0x8;
inline constexpr uint32_t kSize = 12;
}  // namespace HeapSizeRecord
