// PointGrid (204 bytes): the base of the effect emitters, a ring of rows of 16-byte points
// (virtual table guest_data::PointGrid_vtable).
#pragma once

#include <cstdint>

namespace PointGrid {
inline constexpr uint32_t kEmitterSize = 208;  // the emitter built on it
inline constexpr uint32_t kRows = 104;
inline constexpr uint32_t kColumns = 116;
inline constexpr uint32_t kCurrentRow = 120;
inline constexpr uint32_t kColumnTable = 124;  // column table inside the block
inline constexpr uint32_t kCells = 128;
inline constexpr uint32_t kOffsets = 132;      // offsets from the rows' pivots, inside the block
inline constexpr uint32_t kBlock = 136;
inline constexpr uint32_t kSegments = 148;
inline constexpr uint32_t kLock = 153;
inline constexpr uint32_t kWritten = 155;
inline constexpr uint32_t kChanged = 156;
}  // namespace PointGrid
