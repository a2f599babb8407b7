// The step-drop object's fields (all in the game-object base) and the drop record it reads.
#pragma once

#include <cstdint>

namespace StepDropFields {
inline constexpr uint32_t kRestHeight = 744;  // f32
inline constexpr uint32_t kFallSpeed = 752;   // f32
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kStepsLeft = 968;
inline constexpr uint32_t kPackage = 0x0100006B;
inline constexpr uint32_t kItemA = 0x0200009A;
inline constexpr uint32_t kItemB = 0x02000099;  // the item placed on the first step
inline constexpr uint8_t kItemTransformFlags = 19;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kSlotActivate = 37;
inline constexpr uint8_t kChildFlag = 0x80;     // bit 7 of the child's byte +201
}  // namespace StepDropFields

namespace StepDropRecord {
inline constexpr uint32_t kStep = 24;       // the step record
inline constexpr uint32_t kStepHeight = 4;  // f32, in the step record
inline constexpr uint32_t kStartSpeed = 12; // in the step record
}  // namespace StepDropRecord

namespace StepDropResource {
inline constexpr uint32_t kSteps = 52;
}  // namespace StepDropResource

namespace StepDropChild {
inline constexpr uint32_t kFlags = 201;  // byte
}  // namespace StepDropChild
