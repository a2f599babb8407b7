// Plane trees: a partition of space by planes, two children per node, numbered leaves.
#pragma once

#include <cstdint>

// PlaneTreeNode: 32 bytes {a, b, c, d, front child, back child}; a child of 1 or more is a node
// index, 0 or less ends the walk at leaf -child.
namespace PlaneTreeNode {
inline constexpr uint32_t kA = 0x0;
inline constexpr uint32_t kB = 0x4;
inline constexpr uint32_t kC = 0x8;
inline constexpr uint32_t kD = 0xC;
inline constexpr uint32_t kFront = 0x10;  // s16
inline constexpr uint32_t kBack = 0x12;   // s16
inline constexpr uint32_t kSize = 32;
}  // namespace PlaneTreeNode

namespace PlaneTreeWalk {
inline constexpr uint32_t kMaxLeaves = 16;
inline constexpr uint32_t kMaxPending = 32;
inline constexpr uint32_t kModeBoxSlab = 2;  // the slab half-width from the global extent vector
}  // namespace PlaneTreeWalk
