// WobbleHomingObject: a handle-timed object that wobbles in place with a decaying amplitude, sways
// with the frame counter and, once triggered, flies after its base step's position until it arrives.
#pragma once

#include <cstdint>

namespace WobbleHomingObject {
inline constexpr uint32_t kFlags = 1180;
inline constexpr uint32_t kAmplitude = 1184;  // f32
inline constexpr uint32_t kSpeed = 1188;      // f32
inline constexpr uint32_t kPhase = 1192;      // s32, units of 30 frames
inline constexpr uint32_t kSize = 1196;
inline constexpr uint32_t kArrived = 0x01;
inline constexpr uint32_t kFlying = 0x02;
inline constexpr uint32_t kWobble = 0x04;
inline constexpr uint32_t kMotion = 0x08;
inline constexpr uint32_t kDecaying = 0x10;
inline constexpr uint32_t kSavedBits = 3;
inline constexpr uint32_t kRestoredArrived = 9;
inline constexpr uint32_t kTriggered = 0x1E;
inline constexpr uint32_t kPhaseFrames = 30;
inline constexpr uint32_t kTriggerByte = 560;  // GameObject byte: bit 0 set on trigger
inline constexpr uint32_t kRecordPhase = 68;
inline constexpr uint32_t kSlotSetFlags37Arg = 16;
inline constexpr uint32_t kSlotPlace = 123;
inline constexpr uint32_t kSlotStep = 124;
}  // namespace WobbleHomingObject

// The placement record's position.
namespace WobbleHomingRecord {
inline constexpr uint32_t kX = 4;
inline constexpr uint32_t kY = 8;
inline constexpr uint32_t kZ = 12;
}  // namespace WobbleHomingRecord
