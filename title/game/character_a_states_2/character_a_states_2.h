// Character A's behaviour-state handlers, second group: records they own.
#pragma once

#include <cstdint>

// The camera's vector that Camera_SetVector724 sets (4 x f32).
namespace CameraVector724 {
inline constexpr uint32_t kVector = 724;
}  // namespace CameraVector724

// Character A's fields used by the second group of handlers.
namespace CharacterAStates2 {
inline constexpr uint32_t kSpeedDivisor = 1736;
inline constexpr uint32_t kEntryValue = 1744;     // f32, read by the model's entry 0
inline constexpr uint32_t kEntryValueAdd = 1748;  // f32, decaying additive part of +1744
inline constexpr uint32_t kStateScratch = 1776;   // i32, scratch word of the current state       // f32, divides the speed in the slow-down rate
inline constexpr uint32_t kSlideWord1756 = 1756;   // f32, 0 on entry to the slide
inline constexpr uint32_t kSlideWord1760 = 1760;   // f32, 1.0 on entry to the slide
inline constexpr uint32_t kSlideAxis = 2308;       // 4 x f32, facing axis at entry to the slide
inline constexpr uint32_t kSlideVelocity = 2324;   // 4 x f32, decaying slide velocity
inline constexpr uint32_t kKeyedObjectSerial = 5008;  // serial ID of the object found on action 3
}  // namespace CharacterAStates2
