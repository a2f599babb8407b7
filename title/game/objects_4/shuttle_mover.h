// ShuttleMoverObject: a GameObject travelling to and fro between the first two points of a
// point-list asset (1100 bytes).
#pragma once

#include <cstdint>

namespace ShuttleMoverObject {
inline constexpr uint32_t kStart = 1020;       // Vec4
inline constexpr uint32_t kEnd = 1036;         // Vec4
inline constexpr uint32_t kDirection = 1052;   // Vec4
inline constexpr uint32_t kLength = 1068;      // f32
inline constexpr uint32_t kTravelled = 1072;   // f32
inline constexpr uint32_t kSpeed = 1076;       // f32
inline constexpr uint32_t kCruise = 1080;      // f32
inline constexpr uint32_t kWaitStart = 1084;   // f32 seconds
inline constexpr uint32_t kWaitEnd = 1088;     // f32 seconds
inline constexpr uint32_t kSoundFromEnd = 1092;
inline constexpr uint32_t kSoundFromStart = 1096;
inline constexpr uint32_t kSize = 1100;

inline constexpr uint32_t kKeepYaw = 0x8;      // GameObject +952
inline constexpr uint32_t kModelVariant = 0x0200000E;

// The step's bodies, by their guest addresses (inside the step).
inline constexpr uint32_t kBodyWaitStart = 0x5CBCC;
inline constexpr uint32_t kBodyOut = 0x5CC30;
inline constexpr uint32_t kBodyWaitEnd = 0x5CCCF;
inline constexpr uint32_t kBodyBack = 0x5CD37;
inline constexpr uint32_t kStates = 4;
}  // namespace ShuttleMoverObject

// Its placement data in the ResourceNode.
namespace ShuttleParams {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kListId = 52;
inline constexpr uint32_t kWaitStart = 56;     // f32
inline constexpr uint32_t kWaitEnd = 60;       // f32
inline constexpr uint32_t kFirstWait = 64;     // f32
inline constexpr uint32_t kCruise = 68;        // f32
inline constexpr uint32_t kSoundFromEnd = 72;
inline constexpr uint32_t kSoundFromStart = 76;
}  // namespace ShuttleParams

// The point-list entry: x, y, z first.
namespace ShuttleListEntry {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
}  // namespace ShuttleListEntry
