// The small record routines that lie beside the distance queries: item offset tables and the
// sample histogram.
#pragma once

#include <cstdint>

#include "title/engine/float_classes_b/frame_clock.h"

// ItemOffsetTable: a count, then one self-relative offset per item (0: no item), each measured
// from its own slot.
namespace ItemOffsetTable {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kSlots = 0x4;  // u32[count]
}  // namespace ItemOffsetTable

// An item of an ItemOffsetTable: a word, then its payload.
namespace OffsetTableItem {
inline constexpr uint32_t kWord = 0x0;
inline constexpr uint32_t kPayload = 0x4;
}  // namespace OffsetTableItem

// SampleHistogram's layout is the frame clock's (title/engine/float_classes_b/frame_clock.h).
