// Layouts of the query records the package's query methods dispatch to its data entries, and of
// the query selector inside each.
#pragma once

#include <cstdint>

// Query selector (8 bytes).
namespace QuerySelector {
inline constexpr uint32_t kSelector = 0;  // 0 = no selection
inline constexpr uint32_t kFlags = 4;
inline constexpr uint32_t kAskUnmatched = 1u << 0;
inline constexpr uint32_t kSkipObjects = 1u << 13;
}  // namespace QuerySelector

// An entry object of the data package is queryable when bit 8 of its word +4 is set.
inline constexpr uint32_t kEntryFlags = 4;
inline constexpr uint32_t kEntryQueryable = 1u << 8;

// Virtual slots of a query handler.
inline constexpr uint32_t kHandlerSegmentSlot = 9;
inline constexpr uint32_t kHandlerPointSlot = 10;
inline constexpr uint32_t kHandlerVolumeSlot = 11;

// SegmentQuery, the fields the dispatch uses.
namespace SegmentQueryRecord {
inline constexpr uint32_t kLocalStart = 0;
inline constexpr uint32_t kLocalDirection = 16;
inline constexpr uint32_t kStart = 32;
inline constexpr uint32_t kDirection = 48;
inline constexpr uint32_t kBox = 64;
inline constexpr uint32_t kSelector = 176;
inline constexpr uint32_t kStop = 193;  // byte
}  // namespace SegmentQueryRecord

// PointContactQuery.
namespace PointQuery {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kLowY = 32;
inline constexpr uint32_t kHighY = 36;
inline constexpr uint32_t kSelector = 40;
inline constexpr uint32_t kResults = 48;  // four blocks of 76 bytes
inline constexpr uint32_t kResultSize = 76;
inline constexpr uint32_t kResultBlocks = 4;
inline constexpr uint32_t kResultVectors = 3;  // at +0, +16, +32 of a block
inline constexpr uint32_t kResultY = 48;       // in a block
}  // namespace PointQuery

// VolumeQuery.
namespace VolumeQuery {
inline constexpr uint32_t kCentre = 24;
inline constexpr uint32_t kRadius = 40;
inline constexpr uint32_t kCleared = 44;
inline constexpr uint32_t kPosition = 48;  // -1 for a cell entry, the hit position for an object
inline constexpr uint32_t kFrame = 52;     // 64-byte matrix
inline constexpr uint32_t kSelector = 316;
inline constexpr uint32_t kMode = 325;  // byte: bit 1 = gather cells by sphere
inline constexpr uint8_t kModeSphere = 0x2;
}  // namespace VolumeQuery

// A package object's byte +144, bit 2: its volume queries get flag bit 1.
inline constexpr uint8_t kObjectVolumeFlagBit = 0x4;
inline constexpr uint32_t kVolumeObjectFlag = 0x2;
