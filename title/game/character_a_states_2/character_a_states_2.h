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

// Character A's fields while it aligns itself to the object it is linked to.
namespace CharacterAAlign {
inline constexpr uint32_t kWord1744 = 1744;      // f32, 0 on entry
inline constexpr uint32_t kLinkedSerialId = 2008; // typed ID of the linked object
inline constexpr uint32_t kEntryYaw = 1748;      // f32, the scene yaw at entry
inline constexpr uint32_t kWord1752 = 1752;      // f32
inline constexpr uint32_t kHeadingOffset = 1764; // f32, added to the object's heading
inline constexpr uint32_t kWord1768 = 1768;      // f32
inline constexpr uint32_t kStickWord = 1776;     // f32, 0 while the stick rests
inline constexpr uint32_t kFirstStep = 2076;     // i32, set on entry, cleared by the first step
inline constexpr uint32_t kWord2080 = 2080;      // f32
inline constexpr uint32_t kUpVector = 2260;     // 4 x f32, the current up vector
inline constexpr uint32_t kTargetPoint = 2308;   // 4 x f32, written by the linked object
inline constexpr uint32_t kTargetFrame = 2324;   // 4 x f32, written by the linked object
inline constexpr uint32_t kTargetHeading = 2328; // f32, second word of the target frame
inline constexpr uint32_t kPull = 2356;          // 4 x f32, decaying pull velocity
inline constexpr uint32_t kObjectValue = 2376;   // i32 handed to the linked object
inline constexpr uint32_t kWord2380 = 2380;      // f32
inline constexpr uint32_t kWord2384 = 2384;      // f32
}  // namespace CharacterAAlign
