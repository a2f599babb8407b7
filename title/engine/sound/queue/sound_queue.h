// The sound command queue: the game thread's only door to the sound engine. Requests are written
// as command records into one of two 0x3000-byte buffers; a full or timed-out buffer is handed
// whole to the consumer (the sound manager derived from the queue), and the producer goes on in
// the other one.
#pragma once

#include <cstdint>

// A growable array record {capacity, growth step, count, data} (the engine's array of 4-byte
// elements, and the same header over 8-byte entries).
namespace SoundArray {
inline constexpr uint32_t kCapacity = 0x0;
inline constexpr uint32_t kGrowth = 0x4;
inline constexpr uint32_t kCount = 0x8;  // s32
inline constexpr uint32_t kData = 0xC;
inline constexpr uint32_t kSize = 16;
}  // namespace SoundArray

// SoundQueue (3,896 bytes). The sound manager adds no fields.
namespace SoundQueue {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kFileIndex = 0x4;         // SoundArray of {record, package} entries
inline constexpr uint32_t kListeners = 0x14;        // SoundArray of SoundListener pointers
inline constexpr uint32_t kListenerCount = 0x1C;    // s32 (kListeners + kCount)
inline constexpr uint32_t kListenerData = 0x20;     // (kListeners + kData)
inline constexpr uint32_t kItemPool = 0x24;         // SoundItemPool
inline constexpr uint32_t kActiveList = 0x38;       // List {head, tail} of active-item nodes
inline constexpr uint32_t kListenersSent = 0x40;    // s32: active listeners sent by the last update
inline constexpr uint32_t kStreamId = 0x44;         // stream last started, -1 none
inline constexpr uint32_t kStreamFlag = 0x48;       // byte: flag argument of that start
inline constexpr uint32_t kCmd18Value = 0x4C;       // sent at +8 of command 18
inline constexpr uint32_t kModeA = 0x50;            // byte, sent at +12 of command 18
inline constexpr uint32_t kModeB = 0x51;            // byte, sent at +16 of command 18
inline constexpr uint32_t kCmd9Value = 0x54;        // last music level sent (command 9)
inline constexpr uint32_t kCmd8Value = 0x58;        // last value sent in command 8
inline constexpr uint32_t kPackageSlot = 0x5C;      // sound package slot
inline constexpr uint32_t kCmd31Value = 0x60;       // last output mode sent (command 31)
inline constexpr uint32_t kDataLoadSent = 0x64;     // 1 once command 2 went out for the slot
inline constexpr uint32_t kScratch = 0x68;          // 1,024 bytes: the record being built
inline constexpr uint32_t kUnused1128 = 0x468;
inline constexpr uint32_t kRecentStarts = 0x46C;    // 60 SoundRecentStart
inline constexpr uint32_t kStatus = 0x73C;          // the engine's SoundEngineStatus block
inline constexpr uint32_t kBuffers = 0x740;         // two buffer pointers
inline constexpr uint32_t kBufferIndex = 0x748;     // 0 or 1: the buffer being filled
inline constexpr uint32_t kWritePointer = 0x74C;
inline constexpr uint32_t kFill = 0x750;            // bytes written into that buffer
inline constexpr uint32_t kUnused1876 = 0x754;
inline constexpr uint32_t kLastHandOver = 0x758;    // clock (ms) of the last timed hand-over
inline constexpr uint32_t kLastSample = 0x75C;      // clock (ms) of the last statistics sample
inline constexpr uint32_t kHistory1 = 0x760;        // 100 x 12 bytes
inline constexpr uint32_t kHistory2 = 0xC10;        // 100 x u32
inline constexpr uint32_t kHistory3 = 0xDA0;        // 100 x u32
inline constexpr uint32_t kSampleCounter = 0xF30;
inline constexpr uint32_t kUnused3892 = 0xF34;
inline constexpr uint32_t kSize = 0xF38;            // 3,896

inline constexpr uint32_t kBufferBytes = 0x3000;
inline constexpr uint32_t kEndReserve = 8;          // room kept for the closing command 27
inline constexpr uint32_t kHistoryLength = 100;
inline constexpr uint32_t kHistory1Stride = 12;
inline constexpr uint32_t kSampleIntervalMs = 1000;
inline constexpr uint32_t kFlushHandOvers = 50;
inline constexpr uint32_t kRecentStartSlots = 60;
inline constexpr uint32_t kInitialCmd9 = 70;
inline constexpr uint32_t kInitialCmd8 = 100;
inline constexpr uint32_t kInitialCmd31 = 2;
inline constexpr uint32_t kFileIndexGrowth = 16;
inline constexpr uint32_t kListenerGrowth = 4;
inline constexpr uint32_t kItemPoolGrowth = 16;
inline constexpr uint32_t kItemsPerChunk = 32;

// Virtual slots.
inline constexpr uint32_t kSlotDeletingDtor = 0;
inline constexpr uint32_t kSlotPostBankRequest = 2;
inline constexpr uint32_t kSlotBeforeFlush = 4;
inline constexpr uint32_t kSlotSubmit = 5;
}  // namespace SoundQueue

// SoundEngineStatus: the block the engine publishes (at SoundVoiceEngine +1256); the queue reads.
namespace SoundEngineStatus {
inline constexpr uint32_t kPackageSlots = 0x0;    // 16 u32
inline constexpr uint32_t kPlayingCount = 0x40;   // s32
inline constexpr uint32_t kPlaying = 0x44;        // count x {id24, handle}
inline constexpr uint32_t kPlayingStride = 8;
inline constexpr uint32_t kPlayingId = 0x0;
inline constexpr uint32_t kPlayingHandle = 0x4;
inline constexpr uint32_t kOutputCode = 0x234;
inline constexpr uint32_t kIdList = 0x238;        // 10 u32 sound IDs
inline constexpr uint32_t kMasterOutputCode = 0x260;  // 1 fading, 2 audible, 0 silent
inline constexpr uint32_t kMusicOutputCode = 0x264;   // the same for the music fader
inline constexpr uint32_t kIdListEnabled = 0x268;
inline constexpr uint32_t kStat620 = 0x26C;
inline constexpr uint32_t kStats624 = 0x270;      // three u32
inline constexpr uint32_t kPackageSlotCount = 16;
inline constexpr uint32_t kIdListLength = 10;
}  // namespace SoundEngineStatus

// The table of bytes the package manager reads after loading: 8 marks the output codes seen.
namespace SoundOutputCode {
inline constexpr uint32_t kNone = 0xFFFFFFFF;
inline constexpr uint32_t kCode4 = 0x4000000;  // -> byte +0
inline constexpr uint32_t kCode3 = 0x3000000;  // -> byte +1
inline constexpr uint32_t kCode0 = 0x0;        // -> byte +3
inline constexpr uint32_t kCode1 = 0x1000000;  // -> byte +3
inline constexpr uint32_t kCode2 = 0x2000000;  // -> byte +2
inline constexpr uint8_t kMark = 8;
// The table's bytes, one per output code (codes 0 and 1 share one).
inline constexpr uint32_t kMarkCode4 = 0;
inline constexpr uint32_t kMarkCode3 = 1;
inline constexpr uint32_t kMarkCode2 = 2;
inline constexpr uint32_t kMarkCode0Or1 = 3;
}  // namespace SoundOutputCode

inline constexpr uint32_t kSoundId24Mask = 0xFFFFFF;
