// The sound manager (the queue class that exists at run time) and its command dispatcher, which
// takes handed-over command buffers into two slot buffers of its own and runs them.
#pragma once

#include <cstdint>

// SoundManager: the SoundQueue layout; its own virtual slots.
namespace SoundManager {
inline constexpr uint32_t kSlotDeletingDtor = 0;
inline constexpr uint32_t kSlotStart = 1;
inline constexpr uint32_t kSlotPostBankRequest = 2;
inline constexpr uint32_t kSlotPostStartup = 3;
inline constexpr uint32_t kSlotBeforeFlush = 4;
inline constexpr uint32_t kSlotSubmit = 5;
}  // namespace SoundManager

// SoundDispatcher (196 bytes).
namespace SoundDispatcher {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kSlotBuffers = 0x4;   // two buffer addresses
inline constexpr uint32_t kPending = 0x18;      // two words: 0 free, else the slot buffer
inline constexpr uint32_t kStopCount = 0x20;    // s32
inline constexpr uint32_t kStopList = 0x24;     // 20 x {handle, sound ID}
inline constexpr uint32_t kSize = 196;
inline constexpr uint32_t kSlots = 2;
inline constexpr uint32_t kSlotBufferBytes = 0x3000;
inline constexpr uint32_t kStopEntries = 20;
inline constexpr int32_t kLastStopEntry = 19;
inline constexpr uint32_t kStopHandle = 0x0;
inline constexpr uint32_t kStopId = 0x4;
inline constexpr uint32_t kStopEntrySize = 8;

// Virtual slots.
inline constexpr uint32_t kSlotDeletingDtor = 0;
inline constexpr uint32_t kSlotInit = 1;
inline constexpr uint32_t kSlotAccept = 2;
}  // namespace SoundDispatcher
