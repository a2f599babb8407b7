// Character A's per-frame routine: the fields of other records it reads and writes.
#pragma once

#include <cstdint>

namespace CharacterAFrame {
// Character fields.
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kLastEventId = 588;
inline constexpr uint32_t kStateBlockFlags = 1328;
inline constexpr uint32_t kDelayedStickAngle = 1704;  // f32
inline constexpr uint32_t kDelayedStickMagnitude = 1708;  // f32
inline constexpr uint32_t kFrameRateScale = 1816;  // f32: FloatOne / frame time
inline constexpr uint32_t kAnalogFrames = 1900;
inline constexpr uint32_t kRequestFlags = 1960;
inline constexpr uint32_t kFeedObjectSerial = 2012;
inline constexpr uint32_t kFeedObjectSerial2 = 2016;
inline constexpr uint32_t kLocalVelocity = 2084;  // f32 x 4
inline constexpr uint32_t kAccumB = 2116;         // f32 x 4
inline constexpr uint32_t kOrientationPrev = 2180;  // f32 x 4
inline constexpr uint32_t kOrientationNow = 2196;   // f32 x 4

// Model record (scene object +328).
inline constexpr uint32_t kModelFlags9 = 9;      // byte
inline constexpr uint32_t kModelVector76 = 76;   // f32 x 4
inline constexpr uint32_t kModelFloat124 = 124;  // f32
inline constexpr uint32_t kModelFloat180 = 180;  // f32

// Feed object: the vector +1144..+1156.
inline constexpr uint32_t kFeedVector = 1144;

// The current camera: CameraOwner +1208; the camera's fed vector and its flag word.
inline constexpr uint32_t kOwnerCamera = 1208;
inline constexpr uint32_t kCameraFedVector = 820;
inline constexpr uint32_t kCameraFlags904 = 904;
inline constexpr uint32_t kCameraFeedOn = 0x400000;

// Flag bits of +1356.
inline constexpr uint32_t kMoveBits = 0x0D;        // 0x1, 0x4, 0x8
inline constexpr uint32_t kMoveSkip = 0x800;
inline constexpr uint32_t kInputBlocked = 0x80;
inline constexpr uint32_t kLinked = 0x10;
inline constexpr uint32_t kFeedFromObject = 0x10000;
inline constexpr uint32_t kCountdownSound = 1u << 18;
inline constexpr uint32_t kClearAt400 = 0x400;
inline constexpr uint32_t kClearAt200 = 0x200;
// Flag bits of +1360.
inline constexpr uint32_t kReducedFrame = 0x20;
inline constexpr uint32_t kModeOnly = 0x8;

// GameProgressRecord +56: countdown 2 (f32), which this routine only reads.
inline constexpr uint32_t kProgressCountdown2 = 56;

inline constexpr uint32_t kDerivedCountdown1 = 0x1000;
inline constexpr uint32_t kDerivedCountdown2 = 0x2000;
inline constexpr uint8_t kPauseForcesState2 = 0x4;
}  // namespace CharacterAFrame
