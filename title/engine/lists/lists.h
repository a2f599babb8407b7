// The engine's intrusive doubly linked lists: a node embedded in the object it links, and a
// list record holding the first and the last node.
#pragma once

#include <cstdint>

// ListNode: {previous, next, owner}. Links hold node addresses (0 at either end). The owner word
// is written only by the operations that name it: the list the node is on, or the object the
// node stands for.
namespace ListNode {
inline constexpr uint32_t kPrevious = 0x0;
inline constexpr uint32_t kNext = 0x4;
inline constexpr uint32_t kOwner = 0x8;
inline constexpr uint32_t kSize = 12;
}  // namespace ListNode

// List: {head, tail}; both 0 when empty.
namespace List {
inline constexpr uint32_t kHead = 0x0;
inline constexpr uint32_t kTail = 0x4;
inline constexpr uint32_t kSize = 8;
// The fixed return address of the callback call in List_ForEach, as an offset from its entry.
inline constexpr uint32_t kForEachCallReturn = 0x17;
}  // namespace List
