// PointGrid (204 bytes): the base of the effect emitters, a ring of rows of 16-byte points.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPointGridVtable = 0x33A6A4;
inline constexpr uint32_t kPointGridClass = 0x33A668;
inline constexpr uint32_t kEmitterSize = 208;

inline constexpr uint32_t kGridRows = 104;
inline constexpr uint32_t kGridColumns = 116;
inline constexpr uint32_t kGridCurrentRow = 120;
inline constexpr uint32_t kGridArray124 = 124;
inline constexpr uint32_t kGridCells = 128;
inline constexpr uint32_t kGridArray132 = 132;
inline constexpr uint32_t kGridBlock = 136;
inline constexpr uint32_t kGridSegments = 148;
inline constexpr uint32_t kGridLock = 153;
inline constexpr uint32_t kGridWritten = 155;
inline constexpr uint32_t kGridChanged = 156;
