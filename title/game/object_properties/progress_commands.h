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
