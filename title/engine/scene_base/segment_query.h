// Segment queries (a segment cast against the world, with its hit) and point probes (a request
// for a query around a point).
#pragma once

#include <cstdint>

// SegmentQuery: the segment origin + delta x t, t from 0 to the limit, in world coordinates and in
// the tested object's local coordinates, with the boxes that bound both and the hit.
namespace SegmentQuery {
inline constexpr uint32_t kLocalOrigin = 0x0;
inline constexpr uint32_t kLocalDelta = 0x10;
inline constexpr uint32_t kOrigin = 0x20;
inline constexpr uint32_t kDelta = 0x30;
inline constexpr uint32_t kWorldMin = 0x40;
inline constexpr uint32_t kWorldMax = 0x50;
inline constexpr uint32_t kLocalMin = 0x60;
inline constexpr uint32_t kLocalMax = 0x70;
inline constexpr uint32_t kHitVector = 0x80;
inline constexpr uint32_t kLimit = 0x90;        // f32 t
inline constexpr uint32_t kHitPartRef = 0x94;   // entry reference {owner, generation, part}
inline constexpr uint32_t kHitPart = 0x9C;
inline constexpr uint32_t kHitObject = 0xAC;
inline constexpr uint32_t kOptions = 0xB0;      // four words
inline constexpr uint32_t kIncludeMask = 0xB8;  // options 3 and 4: the surface masks of the
inline constexpr uint32_t kExcludeMask = 0xBC;  // mesh queries
inline constexpr uint32_t kResult = 0xC0;       // byte
inline constexpr uint32_t kOptionFlag = 0xC1;   // byte
inline constexpr uint32_t kOptionCount = 4;
}  // namespace SegmentQuery

// PointProbe: the point, two bounds, two option words, four 76-byte result slots, a status byte.
namespace PointProbe {
inline constexpr uint32_t kPoint = 0x0;
inline constexpr uint32_t kBound0 = 0x20;
inline constexpr uint32_t kBound1 = 0x24;
inline constexpr uint32_t kWord2 = 0x28;
inline constexpr uint32_t kWord3 = 0x2C;
inline constexpr uint32_t kSlots = 0x30;
inline constexpr uint32_t kSlotSize = 76;
inline constexpr uint32_t kSlotCount = 4;
inline constexpr uint32_t kStatus = 0x160;  // byte
// Fields of a result slot.
inline constexpr uint32_t kSlotValue = 0x30;  // f32
inline constexpr uint32_t kSlotWord52 = 0x34;
inline constexpr uint32_t kSlotWord60 = 0x3C;
}  // namespace PointProbe
