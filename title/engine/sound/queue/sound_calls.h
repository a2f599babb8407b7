// The game-side sound calls: the thin functions game code calls instead of holding the queue.
#pragma once

#include <cstdint>

// SoundLevelRequest (8 bytes, owned by the caller): a per-frame ducking request.
namespace SoundLevelRequest {
inline constexpr uint32_t kPercent = 0x0;  // s32: requested percentage, 100 = full
inline constexpr uint32_t kStep = 0x4;     // s32: step per call
inline constexpr uint32_t kSize = 8;
inline constexpr int32_t kFull = 100;
}  // namespace SoundLevelRequest

// The bank stack inside the object passed to SoundBankStack_Push / _Pop.
namespace SoundBankStack {
inline constexpr uint32_t kIds = 0x78;    // 16 bank IDs
inline constexpr uint32_t kCount = 0xB8;  // s32
inline constexpr uint32_t kCapacity = 16;
}  // namespace SoundBankStack

namespace SoundCalls {
inline constexpr uint32_t kHoldPerUnload = 10;  // hold counter added per bank unload request
inline constexpr uint32_t kZeroVectorBytes = 16;
inline constexpr uint32_t kAssetManagerSlot = 2;
}  // namespace SoundCalls
