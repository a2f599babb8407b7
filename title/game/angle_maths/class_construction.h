// Sizes and construction-time fields of the object classes whose factories, constructors and
// destructors are built here.
#pragma once

#include "title/game/object_core/keyed_small_object.h"
#include <cstdint>

// The keyed small objects (296 bytes over SmallObject).
// The keyed small objects that carry a progress flag (296 bytes); their keys and constructor
// words are the object core's KeyedSmallObject fields.
namespace KeyedFlagObject {
inline constexpr uint32_t kSize = 296;
inline constexpr uint32_t kFlagId = 292;     // progress-flag ID of some classes
inline constexpr uint32_t kFlagId6B58 = 0x44000061;   // progress flag 97
inline constexpr uint32_t kFlagId224 = 0x440000E0;    // progress flag 224
}  // namespace KeyedFlagObject

namespace SteppedValueObject {
inline constexpr uint32_t kSize = 1060;
// The value, target, rates and counters are SteppedValueFields'.
inline constexpr uint32_t kWord1040 = 1040;
inline constexpr uint32_t kWord1044 = 1044;
inline constexpr uint32_t kWord1056 = 1056;
inline constexpr uint32_t kValueBits = 0x3F860A92;  // the first value, 1.0471976 (pi / 3)
}  // namespace SteppedValueObject

namespace TimedObject6470 {
inline constexpr uint32_t kSize = 1200;
inline constexpr uint32_t kWord1176 = 1176;
inline constexpr uint32_t kFloat1180 = 1180;  // 1.0
inline constexpr uint32_t kFloat1184 = 1184;  // 0.1
inline constexpr uint32_t kFloat1188 = 1188;  // 0.1
}  // namespace TimedObject6470

namespace TimerObject6660 {
inline constexpr uint32_t kSize = 1036;
inline constexpr uint32_t kFloat1020 = 1020;  // 10.0
inline constexpr uint32_t kFloat1024 = 1024;  // 1.0
inline constexpr uint32_t kLifeTimer = 1028;  // CountdownTimer
}  // namespace TimerObject6660

namespace SpinningObject {
inline constexpr uint32_t kSize = 1216;
inline constexpr uint32_t kSoundList = 1196;   // {first, last}
inline constexpr uint32_t kWord1204 = 1204;
inline constexpr uint32_t kStartClock = 1208;  // the game clock at construction
// The speeds and the moving flag are SpinningFields'.
}  // namespace SpinningObject

namespace StageSwitchObject {
inline constexpr uint32_t kSize = 312;
inline constexpr uint32_t kSoundList = 296;  // {first, last}
}  // namespace StageSwitchObject

namespace GuidedFlightObject {
inline constexpr uint32_t kSize = 2524;
inline constexpr uint32_t kTimer = 1024;      // CountdownTimer
inline constexpr uint32_t kNodeSet = 1068;    // LinkedNodeSet member
inline constexpr uint32_t kSoundList = 1400;  // the member's sound list (+332)
}  // namespace GuidedFlightObject

namespace ObjectClassSizes {
inline constexpr uint32_t kTimedObject6848 = 1176;
inline constexpr uint32_t kGameObject73B0 = 1040;
inline constexpr uint32_t kParamBlockObject = 1196;
inline constexpr uint32_t kExpandingRing = 1200;
inline constexpr uint32_t kFadingObject = 1044;
inline constexpr uint32_t kBouncingPickup = 1060;
inline constexpr uint32_t kParamBlock = 1020;  // ObjectParamBlock member of two classes
}  // namespace ObjectClassSizes
