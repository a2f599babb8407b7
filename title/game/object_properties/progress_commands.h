// What the progress and level-object script commands read of the level objects.
#pragma once

#include <cstdint>

namespace ScriptLevel {
inline constexpr uint32_t kState = 88;          // SmallObject: state word
inline constexpr uint32_t kBusyStateA = 2;
inline constexpr uint32_t kBusyStateB = 3;
inline constexpr uint32_t kRecordWord52 = 52;   // SmallObjectRecord word
inline constexpr uint32_t kCounterMax = 17;     // GameProgressRecord: s8 maximum of the +16 counter
}  // namespace ScriptLevel

// The transition object (the overlay whose pointer the title keeps) as the scripts drive it.
namespace ScriptTransition {
inline constexpr uint32_t kPoint = 624;       // handed on to the level transition
inline constexpr uint32_t kRate = 628;        // f32
inline constexpr uint32_t kWord632 = 632;     // cleared when the rate turns round
inline constexpr uint32_t kStartRateBits = 0x3D4CCCCDu;  // 0.05
inline constexpr uint32_t kOwnerFlags = 60;   // the owner's task flags
inline constexpr uint32_t kOwnerTransitioning = 0x800;
inline constexpr uint32_t kOwnerSlotStart = 4;
}  // namespace ScriptTransition
