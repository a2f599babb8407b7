// The fields and constants the spinning object's behaviour uses.
#pragma once

#include <cstdint>

namespace SpinningFields {
inline constexpr uint32_t kMode = 956;          // low byte: bit 0 up, bit 1 back
inline constexpr uint32_t kSpeed = 1060;        // f32
inline constexpr uint32_t kPreviousAngle = 1100;
inline constexpr uint32_t kFactor = 1176;       // f32, maximum x the title's factor
inline constexpr uint32_t kMaximum = 1180;      // f32
inline constexpr uint32_t kAngle = 1184;        // f32
inline constexpr uint32_t kReturnSpeed = 1188;  // f32
inline constexpr uint32_t kForwardSpeed = 1192; // f32
inline constexpr uint32_t kSounds = 1196;       // sound list {first, last}
inline constexpr uint32_t kMoving = 1212;       // byte
inline constexpr uint8_t kModeUp = 0x1;
inline constexpr uint8_t kModeBack = 0x2;
inline constexpr uint32_t kSound = 0x1AF0016F;
inline constexpr uint32_t kMessageEnd = 0x2000;
inline constexpr uint32_t kMessageHalf = 0x1000;
inline constexpr uint32_t kModel = 0x02000030;
inline constexpr uint32_t kSlotActivate = 37;
}  // namespace SpinningFields

// The resource node's parameters of a spinning object.
namespace SpinningResource {
inline constexpr uint32_t kMaximum = 56;
inline constexpr uint32_t kForwardSpeed = 60;
inline constexpr uint32_t kReturnSpeed = 68;
}  // namespace SpinningResource

// A notification's parameter list as the handlers read it: its data at +24, the second word of
// element 0 the speed and of element 1 the mode.
namespace SpinningNotifyList {
inline constexpr uint32_t kData = 24;
inline constexpr uint32_t kSpeed = 4;
inline constexpr uint32_t kMode = 12;
}  // namespace SpinningNotifyList
