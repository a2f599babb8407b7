// PairArray: the 28-byte record of {key, value} pairs that senders pass with their notifications:
// a list view (capacity, count) over an inner growable array of 8-byte elements.
#pragma once

#include <cstdint>

namespace PairArray {
inline constexpr uint32_t kCapacity = 0;   // s32, grows in steps of kCapacityStep
inline constexpr uint32_t kCount = 4;      // s32 pairs in use
inline constexpr uint32_t kInner = 8;      // PairArrayInner
inline constexpr uint32_t kSize = 28;
inline constexpr int32_t kCapacityStep = 10;
inline constexpr uint32_t kIndexKey = 0x48000000u;  // the key of the pairs made by index
}  // namespace PairArray

// The inner growable array of 8-byte elements (its own methods take this = PairArray + 8).
namespace PairArrayInner {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kAllocated = 4;  // s32 elements the block holds
inline constexpr uint32_t kGrowBy = 8;     // s32, 0 = automatic
inline constexpr uint32_t kUsed = 12;      // s32 elements in use
inline constexpr uint32_t kData = 16;      // the block, or 0
inline constexpr uint32_t kKeepGrowBy = 0xFFFFFFFFu;
inline constexpr int32_t kMinAutoStep = 4;
inline constexpr int32_t kMaxAutoStep = 1024;
inline constexpr int32_t kAutoStepDivisor = 8;
}  // namespace PairArrayInner

namespace PairArrayElement {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kValue = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace PairArrayElement
