// TimedObject: the second game-object base class (subclass objects are 1176 bytes): two countdown
// timers and a block of state words over the GameObject.
#pragma once

#include <cstdint>

namespace TimedObject {
inline constexpr uint32_t kHalf1020 = 1020;    // u16
inline constexpr uint32_t kFlag1022 = 1022;    // byte
inline constexpr uint32_t kTimerA = 1040;      // CountdownTimer
inline constexpr uint32_t kTimerB = 1048;      // CountdownTimer
inline constexpr uint32_t kWords1060 = 1060;   // eight words
inline constexpr uint32_t kWord1092 = 1092;    // s32, -1
inline constexpr uint32_t kWords1096 = 1096;   // four words
inline constexpr uint32_t kBlockA = 1144;      // four words
inline constexpr uint32_t kBlockB = 1160;      // four words
inline constexpr uint32_t kSize = 1176;
}  // namespace TimedObject

// The global query record that Update43cd6c fills, and the two words its marking caller sets.
namespace QueryRecord {
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kWord52 = 52;
}  // namespace QueryRecord

// A game-object class with a state word at +956 (states 0 to 6).
namespace StateObject {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kLastState = 6;
inline constexpr uint32_t kNeededFlags = 0x10800;
}  // namespace StateObject
