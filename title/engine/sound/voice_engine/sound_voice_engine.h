// The sound voice engine: what decides what plays. The fields and virtual slots below are those
// the manager, the dispatcher and the platform operations use.
#pragma once

#include <cstdint>

namespace SoundVoiceEngine {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kOutputMode = 0x1DC;       // +476: SoundOutputMode 0..5
inline constexpr uint32_t kStatus = 0x4E8;           // SoundEngineStatus block (+1256)
inline constexpr uint32_t kReadLargestSeek = 0x754;  // +1876
inline constexpr uint32_t kReadShare0 = 0x758;       // +1880
inline constexpr uint32_t kReadShare1 = 0x75C;       // +1884
inline constexpr uint32_t kReadShare2 = 0x760;       // +1888
inline constexpr uint32_t kSampleFree = 0x794;       // +1940
inline constexpr uint32_t kSampleUsed = 0x798;       // +1944
inline constexpr uint32_t kSize = 69964;

// Virtual slots.
inline constexpr uint32_t kSlotDeletingDtor = 0;
inline constexpr uint32_t kSlotFirst = 1;            // run once after construction
inline constexpr uint32_t kSlotInitVoices = 12;
inline constexpr uint32_t kSlotUpdatePlatformVoiceParams = 21;
inline constexpr uint32_t kSlotOpenFile = 23;
inline constexpr uint32_t kSlotCloseFile = 24;
inline constexpr uint32_t kSlotReadFile = 25;
inline constexpr uint32_t kSlotIsReadDone = 29;
inline constexpr uint32_t kSlotAllocBlock = 30;     // (bytes, flag): pointer or 0
inline constexpr uint32_t kSlotFreeBlock = 31;      // (pointer)
}  // namespace SoundVoiceEngine

// SoundSampleRecord (32 bytes): one sample of a loaded bank as the platform side sees it.
namespace SoundSampleRecord {
inline constexpr uint32_t kFlags = 0x0;       // bit 0: looping
inline constexpr uint32_t kDataOrSlot = 0x4;  // the data pointer; once registered, the slot index
inline constexpr uint32_t kRate = 0xC;        // Hz (low 16 bits used)
inline constexpr uint32_t kLength = 0x10;
inline constexpr uint32_t kLoopStart = 0x18;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kFlagLooping = 0x1;
}  // namespace SoundSampleRecord
