// RateNodePool (guest_data::RateNodePool): fixed 396-byte slots for rate nodes made by typed ID,
// handed out from chunks allocated on demand and freed when wholly free.
#pragma once

#include <cstdint>

namespace RateNodePool {
inline constexpr uint32_t kCapacity = 0;   // chunk-table entries allocated
inline constexpr uint32_t kStep = 4;       // growth step of the chunk table
inline constexpr uint32_t kCount = 8;      // chunks in use
inline constexpr uint32_t kTable = 12;     // 8-byte entries {free count, chunk}
inline constexpr uint32_t kSlotsPerChunk = 16;
inline constexpr uint32_t kEntrySize = 8;
inline constexpr uint32_t kEntryFree = 0;
inline constexpr uint32_t kEntryChunk = 4;
inline constexpr uint32_t kSlotSize = 396;
// A chunk is N slots followed by a stack of N 16-bit free-slot indices.
inline constexpr uint32_t kChunkBytesPerSlot = 398;
}  // namespace RateNodePool

// The case entries of RateNode_CreateForId's jump table (guest_data::RateNode_CreateForId_
// JumpTable, chosen through its byte table by the typed ID's class).
namespace RateNodeCreateCase {
inline constexpr uint32_t kModelItem = 0x1E81FB;
inline constexpr uint32_t kAnimatedModel = 0x1E8215;
inline constexpr uint32_t kMeshItem = 0x1E822F;
inline constexpr uint32_t kEffectHost = 0x1E8249;
inline constexpr uint32_t kSoundNode = 0x1E825F;
inline constexpr uint32_t kLightNode = 0x1E8275;
inline constexpr uint32_t kBare = 0x1E828B;
inline constexpr uint32_t kClasses = 26;  // classes 2 to 27 go through the tables
}  // namespace RateNodeCreateCase
