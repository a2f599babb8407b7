// The point-in-volume test and the line-of-sight query.
#pragma once

#include <cstdint>

// A trigger volume as the point test reads it: the volume record's fields and its kind byte.
namespace TriggerVolume {
inline constexpr uint32_t kKind = 47;  // byte, 0 to 4; the jump table's index
inline constexpr uint32_t kKinds = 5;
}  // namespace TriggerVolume

// The records the volume builders fill on the caller's stack.
namespace VolumeRecordSize {
inline constexpr uint32_t kOrientedBox = 76;
inline constexpr uint32_t kSphere = 20;
inline constexpr uint32_t kLargest = 76;  // room for any of the builders' records
}  // namespace VolumeRecordSize

// The segment query record the line-of-sight test builds in its frame.
namespace SegmentClearance {
inline constexpr uint32_t kRecordSize = 196;
}  // namespace SegmentClearance
