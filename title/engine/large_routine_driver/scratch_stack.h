// The scratch stack: a 16 KB arena of 16-byte granules handed out last-in-first-out by bumping
// one top pointer (guest_data::ScratchArenaTop); each caller keeps a mark per block.
#pragma once

#include <cstdint>

namespace ScratchMark {
inline constexpr uint32_t kBlock = 0x0;  // 0 = holds no block
inline constexpr uint32_t kSize = 0x4;   // rounded to 16
inline constexpr uint32_t kRecordSize = 8;
}  // namespace ScratchMark

namespace ScratchArena {
inline constexpr int32_t kGranules = 1024;
inline constexpr uint32_t kGranuleShift = 4;
inline constexpr uint32_t kGranule = 16;
}  // namespace ScratchArena
