// The collection tallies: crediting a registered small object's counters, the three tallies of
// the game-progress record and the completion milestones.
#pragma once

#include <cstdint>

namespace CollectionTally {
inline constexpr int32_t kAnyKind = -1;      // CountItem: the kind tally; AddObjectKindCount: kind 2
inline constexpr uint32_t kDefaultKind = 2;
inline constexpr uint32_t kFirstKind = 2;
inline constexpr uint32_t kKindCount = 8;    // kinds 2..9
inline constexpr uint8_t kKindMilestone = 10;
inline constexpr int32_t kCompletionTotal = 100;
inline constexpr uint32_t kKindMessage = 0x2800073Au;  // + j for kind j + 2
inline constexpr uint32_t kCompletionMessage = 0x280005DEu;
inline constexpr uint32_t kCompletionFlag = 0x44000194u;
inline constexpr float kMessageTime = 300.0f;
inline constexpr float kCompletionHold = 180.0f;
}  // namespace CollectionTally
