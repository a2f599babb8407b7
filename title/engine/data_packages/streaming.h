// What the streaming of level data reads: the section entries' resident set of a package file,
// the 20-byte dependent records of a cell entry, and the numbers that drive the requests.
#pragma once

#include <cstdint>

// The record at DataPackage +76 (PackageDataRoot::kResidentSet): a 128-bit set of section entries
// requested or resident.
namespace ResidentEntrySet {
inline constexpr uint32_t kBits = 4;  // 4 u32
inline constexpr uint32_t kWords = 4;
}  // namespace ResidentEntrySet

// A dependent record of a cell entry (CellEntry::kDependents, 20 bytes): an object and its sphere.
namespace CellDependent {
inline constexpr uint32_t kEntryIndex = 0;  // u32, index into the data root's +92 table
inline constexpr uint32_t kCentre = 4;      // 3 f32
inline constexpr uint32_t kRadius = 16;     // f32
}  // namespace CellDependent

namespace Streaming {
inline constexpr uint32_t kSectionEntryBase = 0x08000000;  // section entry n: class 8, number n
inline constexpr uint32_t kEntryCount = 128;
inline constexpr uint32_t kOwnEntryMask = 0xFFFFFF;  // SectionCell +44: the cell's own entry
inline constexpr uint32_t kStreamPriority = 0x7FFFFFFE;
inline constexpr int32_t kCandidateBonusMin = -1000;
inline constexpr uint32_t kResident = 3;
inline constexpr uint32_t kWorkGrowBy = 4;
inline constexpr uint32_t kShapeSize = 64;  // a view item's shape record
inline constexpr uint32_t kBoxBytes = 32;   // {minimum x, y, z, w; maximum x, y, z, w}
}  // namespace Streaming
