// SoundStackNode: a TaskNode holding a stack of sixteen value slots and its depth.
#pragma once

#include <cstdint>

// SoundStackNode (188 bytes): the TaskNode fields up to +119, then the stack.
namespace SoundStackNode {
inline constexpr uint32_t kSlots = 120;  // 16 u32, bottom first, -1 when empty
inline constexpr uint32_t kSlotCount = 16;
inline constexpr uint32_t kDepth = 184;  // u32, values on the stack
inline constexpr uint32_t kSize = 188;
inline constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
}  // namespace SoundStackNode
