// The spatial queries a model tree answers: a vertical column and a box.
#pragma once

#include <cstdint>

#include "title/engine/float_classes_b/model_instance.h"

// ColumnQuery: a point in x and z and a range in y.
namespace ColumnQuery {
inline constexpr uint32_t kX = 0x0;
inline constexpr uint32_t kZ = 0x8;
inline constexpr uint32_t kLowerY = 0x20;
inline constexpr uint32_t kUpperY = 0x24;
}  // namespace ColumnQuery

// LeafList: a count, then the leaf pointers. The composite's list is a 516-byte scratch block.
namespace LeafList {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kItems = 0x4;
inline constexpr uint32_t kCapacity = 128;
inline constexpr uint32_t kBlockSize = 516;
inline constexpr uint32_t kMaxGroupEntries = 32;  // one hit-mask bit per entry of a group
}  // namespace LeafList

// BoxQuery: the fields the box query reads.
namespace BoxQuery {
inline constexpr uint32_t kBox = 0x60;        // Aabb
inline constexpr uint32_t kStopFirst = 0xC1;  // byte: stop at the first positive answer
inline constexpr uint32_t kChildMode = 1;     // the mode the composite hands its children
}  // namespace BoxQuery

// A scratch-stack mark {block, bytes} is `ScratchMark`, written once beside the model instance
// (title/engine/float_classes_b/model_instance.h).
