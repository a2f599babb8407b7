// The element data headers of a geometry set: one graphics-library header per element of its
// records, built when the set is bound and released when it is unbound.
#pragma once

#include <cstdint>

namespace GeometrySet {
inline constexpr uint32_t kFirstCount = 0x68;
inline constexpr uint32_t kRecords = 0x6C;  // self-relative; GeometryRecord array
inline constexpr uint32_t kSecondCount = 0x70;
inline constexpr uint32_t kHeaders = 0x8C;  // BufferHeaderEntry array, 0 = not built
}  // namespace GeometrySet

namespace GeometryRecord {
inline constexpr uint32_t kElements = 0x0;  // self-relative; one self-relative offset per element
inline constexpr uint32_t kElementCount = 0x4;
inline constexpr uint32_t kSourceId = 0xC;  // low 24 bits index the owner's table
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kSourceIndexMask = 0xFFFFFF;
}  // namespace GeometryRecord

// An element descriptor: its data, self-relative from +8.
namespace GeometryElement {
inline constexpr uint32_t kData = 0x8;
}  // namespace GeometryElement

namespace BufferHeaderEntry {
inline constexpr uint32_t kElement = 0x0;
inline constexpr uint32_t kRecord = 0x4;
inline constexpr uint32_t kHeaderPtr = 0x8;
inline constexpr uint32_t kHeader = 0xC;  // GpuDataHeader (12 bytes)
inline constexpr uint32_t kSize = 24;
}  // namespace BufferHeaderEntry

// The owner's table of source objects and the objects' per-element parts.
namespace GeometryOwner {
inline constexpr uint32_t kSources = 0x64;  // IdTable of 20-byte entries
inline constexpr uint32_t kSourceEntrySize = 20;
inline constexpr uint32_t kSourceObject = 0xC;   // word of an entry
inline constexpr uint32_t kElementParts = 0x5C;  // group objects: self-relative per element
inline constexpr uint32_t kWantsHeader = 0x78;   // word of a per-element object
}  // namespace GeometryOwner
