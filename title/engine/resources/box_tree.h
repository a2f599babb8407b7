// Layouts of the cell bounding-box trees over the objects placed in a section's cells, and of
// the word lists their queries fill.
#pragma once

#include <cstdint>

// BoxTreeNode: a 4-byte header, then child records (inner node) or items (leaf).
namespace BoxTreeNode {
inline constexpr uint32_t kChildCount = 0;  // byte; 0 = leaf
inline constexpr uint32_t kFlags = 1;       // byte
inline constexpr uint32_t kItemCount = 2;   // u16, leaves
inline constexpr uint32_t kRecords = 4;
inline constexpr uint8_t kEnabled = 0x08;
}  // namespace BoxTreeNode

// BoxTreeChild (28 bytes): the child's self-relative offset and its 24-byte box.
namespace BoxTreeChild {
inline constexpr uint32_t kNode = 0;
inline constexpr uint32_t kBox = 4;
inline constexpr uint32_t kSize = 28;
}  // namespace BoxTreeChild

// BoxTreeItem (4 bytes): a placement index and its flags.
namespace BoxTreeItem {
inline constexpr uint32_t kIndex = 0;  // u16
inline constexpr uint32_t kFlags = 2;  // byte
inline constexpr uint32_t kSize = 4;
}  // namespace BoxTreeItem

// A growable list of 32-bit words (the GrowArray layout the queries hand in).
namespace WordList {
inline constexpr uint32_t kCapacity = 0;  // s32
inline constexpr uint32_t kStep = 4;      // s32
inline constexpr uint32_t kCount = 8;     // s32
inline constexpr uint32_t kData = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace WordList

// The segment query record, as far as the tree walk reads it.
namespace SegmentQuery {
inline constexpr uint32_t kStart = 32;         // 16 bytes
inline constexpr uint32_t kDisplacement = 48;  // 16 bytes
inline constexpr uint32_t kBox = 64;           // 32-byte box enclosing the segment
}  // namespace SegmentQuery

// The rotation mode of a placement's angles.
inline constexpr uint32_t kPlacementRotationMode = 6;

// An inverted 32-byte box to merge boxes into: minimum (K1, K1, K1, 0) and maximum (K2, K2, K2,
// 0) with K1, K2 the title's constants EmptyBoxMinimum and EmptyBoxMaximum.
void store_empty_box(uint32_t box);
