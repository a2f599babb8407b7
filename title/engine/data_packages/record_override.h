// The record-override table of an object: package records substituted by key.
#pragma once

#include <cstdint>

// KeyedArray16 (20 bytes): a change counter and a growable array of 16-byte RecordOverrides.
namespace KeyedArray16 {
inline constexpr uint32_t kChanges = 0x0;   // u32, +1 on every entry written or removed
inline constexpr uint32_t kEntries = 0x4;   // the growable array {capacity, step, count, data}
inline constexpr uint32_t kCapacity = 0x4;  // s32
inline constexpr uint32_t kStep = 0x8;      // s32
inline constexpr uint32_t kCount = 0xC;     // s32
inline constexpr uint32_t kData = 0x10;     // u32
inline constexpr uint32_t kSize = 20;
inline constexpr int32_t kInitialStep = 16;
}  // namespace KeyedArray16

// RecordOverride (16 bytes): a record key and its substitute.
namespace RecordOverride {
inline constexpr uint32_t kKey = 0x0;       // compared with PackageRecord::kKey
inline constexpr uint32_t kFileKey = 0x4;   // the PackageFile's key, 0, or kDirect
inline constexpr uint32_t kFile = 0x8;      // the PackageFile, or the record itself (kDirect)
inline constexpr uint32_t kRecordId = 0xC;  // s32, typed ID, or its indexed form when negative
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kDefaultKey = 0xFFFFFFFEu;  // entry 0 only: the default for every record
inline constexpr uint32_t kDirect = 0xFFFFFFFFu;      // file key: +8 is the substitute record
}  // namespace RecordOverride
