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
