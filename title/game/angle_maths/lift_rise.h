// Fields of the lift platform and the rising object (registry-B objects whose position vector
// +1024..+1036 places their model; +1028 is the height).
#pragma once

#include <cstdint>

namespace LiftFields {
inline constexpr uint32_t kFlags = 952;
inline constexpr uint32_t kHeight = 1028;     // f32
inline constexpr uint32_t kMessage = 1176;
inline constexpr uint32_t kTravel = 1180;     // f32
inline constexpr uint32_t kUpSpeed = 1184;    // f32
inline constexpr uint32_t kDownSpeed = 1188;  // f32
inline constexpr uint32_t kTop = 1192;        // f32
inline constexpr uint32_t kBottom = 1196;     // f32
inline constexpr uint32_t kMessageUp = 0x1600002B;
inline constexpr uint32_t kMessageDown = 0x1600002C;
inline constexpr uint32_t kModel = 0x020000A3;
inline constexpr uint32_t kHoldFlags = 3;     // Character_TestFlags mask that holds the lift
inline constexpr uint32_t kSlotActivate = 37;
}  // namespace LiftFields

namespace LiftResource {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kTravel = 56;
inline constexpr uint32_t kUpSpeed = 60;
inline constexpr uint32_t kDownSpeed = 64;
}  // namespace LiftResource

namespace RisingFields {
inline constexpr uint32_t kFlags = 956;
inline constexpr uint32_t kSavedHeight = 676;  // the saved position's y
inline constexpr uint32_t kStarted = 0x1;
inline constexpr uint32_t kStartLow = 0x2;
inline constexpr uint32_t kClearedBits = 0x30;
}  // namespace RisingFields
