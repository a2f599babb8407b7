// CycleTimedObject: a TimedObject platform that is present, set off by the active character
// standing on it, then absent for a while, with a fade value that drives its model item.
#pragma once

#include <cstdint>

namespace CycleTimedObject {
inline constexpr uint32_t kTimer = 1176;          // CountdownTimer
inline constexpr uint32_t kAbsentTime = 1184;     // f32
inline constexpr uint32_t kPresentTime = 1188;    // f32, the title's zero = until set off
inline constexpr uint32_t kSetOffTime = 1192;     // f32
inline constexpr uint32_t kFade = 1196;           // f32, 0 to 1
inline constexpr uint32_t kPhase = 1200;
inline constexpr uint32_t kOptions = 1204;        // byte
inline constexpr uint32_t kSize = 1208;
inline constexpr uint8_t kSetOffByCharacter = 0x01;
inline constexpr uint32_t kPhasePresent = 0;
inline constexpr uint32_t kPhaseSetOff = 1;
inline constexpr uint32_t kPhaseAbsent = 2;
}  // namespace CycleTimedObject
