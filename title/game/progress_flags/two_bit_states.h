// TwoBitIdStates: one two-bit state for each of 80 typed IDs of class 0x45 (five words), and the
// changed flag that a raise of a state's low bit sets.
#pragma once

#include <cstdint>

namespace TwoBitIdStates {
inline constexpr uint32_t kWords = 0;  // five words: state n at bits 2n-2 and 2n-1
inline constexpr uint32_t kWordCount = 5;
inline constexpr uint32_t kChanged = 20;  // byte

inline constexpr uint32_t kClassBits = 0x45000000u;
inline constexpr uint32_t kLowMask = 0xFFFFFFu;
inline constexpr uint32_t kLastBit = 159;  // 2n - 2, unsigned
}  // namespace TwoBitIdStates
