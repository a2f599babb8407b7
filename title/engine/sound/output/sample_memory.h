// The sample memory: one block reserved once from heap 1 and carved by a first-fit allocator in
// whole KB, with a fixed table of 20 entries.
#pragma once

#include <cstdint>

// SampleMemoryPool (248 bytes).
namespace SampleMemoryPool {
inline constexpr uint32_t kTotal = 0x0;        // total size in bytes
inline constexpr uint32_t kEntries = 0x4;      // 20 x {offset KB, size KB, state}
inline constexpr uint32_t kEntryOffset = 0x0;
inline constexpr uint32_t kEntrySizeKb = 0x4;
inline constexpr uint32_t kEntryState = 0x8;
inline constexpr uint32_t kEntryStride = 12;
inline constexpr uint32_t kBase = 0xF4;        // base address of the memory
inline constexpr uint32_t kSize = 248;
inline constexpr uint32_t kEntryCount = 20;
inline constexpr uint32_t kUnused = 0;
inline constexpr uint32_t kFree = 1;
inline constexpr uint32_t kInUse = 2;
inline constexpr uint32_t kUnit = 1024;
inline constexpr uint32_t kUnitShift = 10;
}  // namespace SampleMemoryPool

// The voice engine's platform operations over the read scheduler, the heaps and the clock.
namespace SoundPlatformOps {
// File handles carry their pool's tag in bits 24..31.
inline constexpr uint32_t kTagMask = 0xFF000000;
inline constexpr uint32_t kTagPool0 = 0x1000000;
inline constexpr uint32_t kTagPool1 = 0x2000000;
inline constexpr uint32_t kTagPool2 = 0x3000000;
inline constexpr uint32_t kNoHandle = 0xFFFFFFFF;
inline constexpr uint32_t kPoolCount = 3;
// Sample memory: 8 MB when less than 1 MB is asked for.
inline constexpr uint32_t kDefaultSampleBytes = 0x800000;
inline constexpr uint32_t kSmallestSampleBytes = 0x100000;
// General blocks from heap 0: 2,048 spare bytes on either side.
inline constexpr uint32_t kBlockMargin = 2048;
// Sample-data reads: whole 2,048-byte sectors, at the sample-data priority.
inline constexpr uint32_t kSectorBytes = 2048;
inline constexpr uint32_t kSampleReadPriority = 0x3000000;
}  // namespace SoundPlatformOps
