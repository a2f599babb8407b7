// LinkedEntry: a 36-byte record through which a character plays one extra animation on one channel
// of its model, blended in and out by a weight; and the model item's channel entries it works on.
#pragma once

#include <cstdint>

namespace LinkedEntry {
inline constexpr uint32_t kVector = 0;   // Vec4: the channel vector
inline constexpr uint32_t kChannel = 16;
inline constexpr uint32_t kFlags = 20;   // 0 unbound; bit 0 bound; bit 1 fading
inline constexpr uint32_t kId = 24;
inline constexpr uint32_t kTarget = 28;  // float
inline constexpr uint32_t kRate = 32;    // float
inline constexpr uint32_t kWordCount = 9;
inline constexpr uint32_t kSize = 36;

inline constexpr uint32_t kBound = 0x1;
inline constexpr uint32_t kFading = 0x2;
inline constexpr uint32_t kPlayFlagsClear = 0x10;
inline constexpr uint32_t kPlayFlagsSet = 0x2;
inline constexpr uint32_t kPlayWord = 5;
inline constexpr uint32_t kFadeRateBits = 0xBDCCCCCDu;  // -0.1
inline constexpr uint32_t kPackageRoot = 36;  // of a package: its loaded-data root
}  // namespace LinkedEntry

// The model item's 32-byte channel entries.
namespace LinkedChannel {
inline constexpr uint32_t kEntries = 284;  // in the model item
inline constexpr uint32_t kHead = 0;       // list head: the playing item's node (item + 4)
inline constexpr uint32_t kBlend = 12;     // float
inline constexpr uint32_t kVector = 16;    // Vec4
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kNodeInItem = 4;
inline constexpr uint32_t kNodeState = 28;  // the item's state word, from its node
inline constexpr uint32_t kStateFinished = 1u << 17;
inline constexpr uint32_t kStateRunning = 0x1;
}  // namespace LinkedChannel
