// Sphere trees of the collision data: inner nodes bound their children by spheres, leaves name
// axis-aligned boxes, both in one array of 16-byte vectors.
#pragma once

#include <cstdint>

// SphereTreeNode: {u16 child count (0 = leaf), u16 first vector, s16 self-relative child offsets}.
namespace SphereTreeNode {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kFirst = 0x2;
inline constexpr uint32_t kChildren = 0x4;
inline constexpr uint32_t kVectorSize = 16;
}  // namespace SphereTreeNode

// The walk's stack in the scratch arena: 32 entries {node, u16 child mask, s16 children left}.
namespace SphereTreeStack {
inline constexpr uint32_t kNode = 0x0;
inline constexpr uint32_t kMask = 0x4;
inline constexpr uint32_t kRemaining = 0x6;
inline constexpr uint32_t kEntrySize = 8;
inline constexpr uint32_t kBytes = 256;
inline constexpr uint32_t kMarkSize = 8;   // the scratch mark {pointer, size}
}  // namespace SphereTreeStack
