// Sound items: the game thread's record of one started sound instance, the chunked pool they come
// from, and the table of recent starts that covers the time until the engine reports a start.
#pragma once

#include <cstdint>

// SoundItem (48 bytes). The item address is its owner-list node; the handle the commands carry
// is the address of the instance word.
namespace SoundItem {
inline constexpr uint32_t kOwnerNode = 0x0;     // ListNode: +8 the owner list, 0 when none
inline constexpr uint32_t kOwnerList = 0x8;
inline constexpr uint32_t kActiveNode = 0xC;    // ListNode on the queue's active list
inline constexpr uint32_t kActiveOwner = 0x14;  // the item
inline constexpr uint32_t kInstance = 0x18;     // instance word; its address is the handle
inline constexpr uint32_t kSoundId = 0x1C;      // typed sound ID
inline constexpr uint32_t kMinDistance = 0x20;  // f32, tracked items
inline constexpr uint32_t kMaxDistance = 0x24;  // f32, tracked items; 0 = from the bank entry
inline constexpr uint32_t kLifetime = 0x28;     // u16 countdown in updates, 0 = none
inline constexpr uint32_t kStopOnRelease = 0x2A;
inline constexpr uint32_t kStarted = 0x2B;
inline constexpr uint32_t kTracked = 0x2C;
inline constexpr uint32_t kCleared = 0x2D;
inline constexpr uint32_t kAge = 0x2E;          // s8
inline constexpr uint32_t kSize = 48;
inline constexpr uint8_t kYoungAge = 1;          // items up to this age stay
}  // namespace SoundItem

// SoundItemPool (20 bytes at SoundQueue +36): a chunk table of {free count, base} entries.
namespace SoundItemPool {
inline constexpr uint32_t kCapacity = 0x0;
inline constexpr uint32_t kGrowth = 0x4;
inline constexpr uint32_t kChunkCount = 0x8;  // s32
inline constexpr uint32_t kChunks = 0xC;
inline constexpr uint32_t kPerChunk = 0x10;   // s32 N
inline constexpr uint32_t kSize = 20;
// Chunk table entry.
inline constexpr uint32_t kEntryFree = 0x0;  // s32
inline constexpr uint32_t kEntryBase = 0x4;
inline constexpr uint32_t kEntrySize = 8;
// A chunk: N items, then N u16 indices of which the first (free count) are free.
inline constexpr uint32_t kChunkBytesPerItem = 50;
inline constexpr uint32_t kIndexSize = 2;
}  // namespace SoundItemPool

// SoundRecentStart (12 bytes; 60 at SoundQueue +1132). Free while the counter is 0.
namespace SoundRecentStart {
inline constexpr uint32_t kId = 0x0;
inline constexpr uint32_t kHandle = 0x4;
inline constexpr uint32_t kCounter = 0x8;  // s32: hand-over attempts left
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kAttempts = 5;
}  // namespace SoundRecentStart
