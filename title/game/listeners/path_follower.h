// Path followers over point-list assets: the asset's entry table, the PathFollower record and its
// two relatives that keep point data in tables of their own (PathRecordE, PathRecordD).
#pragma once

#include <cstdint>

// PointListAsset: the record AssetManager_Find answers for a path's typed ID.
namespace PointListAsset {
inline constexpr uint32_t kCount = 72;        // s32 number of points
inline constexpr uint32_t kTableOffset = 76;  // s32 offset of entry 0 from this field, 0 = none
inline constexpr uint32_t kPointSize = 40;     // one point entry
inline constexpr uint32_t kPointFlags = 28;    // byte of a point entry
inline constexpr uint8_t kPointNoFade = 0x04;
}  // namespace PointListAsset

// PointEntry: 40 bytes per point.
namespace PointEntry {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kValue = 12;        // f32 per-point value
inline constexpr uint32_t kExtent = 16;       // f32 vertical extent above y
inline constexpr uint32_t kFlags = 28;        // byte: window bounds in force
inline constexpr uint32_t kDistance = 32;     // f32 path distance from point 0
inline constexpr uint32_t kSize = 40;
}  // namespace PointEntry

// PathFollower: 60 bytes over AssetRef.
namespace PathFollower {
inline constexpr uint32_t kItem = 4;          // AssetRefCacheItem of the point-list asset
inline constexpr uint32_t kPoint = 8;         // Vec4 current point
inline constexpr uint32_t kPitch = 24;        // f32
inline constexpr uint32_t kYaw = 28;          // f32
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kTurn = 36;         // f32
inline constexpr uint32_t kDistance = 40;     // f32 path distance travelled
inline constexpr uint32_t kLength = 44;       // f32 path distance of the last point
inline constexpr uint32_t kClosing = 48;      // f32 last point back to point 0 when looping
inline constexpr uint32_t kIndex = 52;        // s32 current point
inline constexpr uint32_t kMode = 56;         // u16
inline constexpr uint32_t kEvents = 58;       // byte
inline constexpr uint32_t kDirection = 59;    // s8: 1 forward, -1 backward
inline constexpr uint32_t kSize = 60;
inline constexpr uint32_t kStateWords = 12;   // +8 .. +52

// Mode flags (+56).
inline constexpr uint32_t kLoop = 1;
inline constexpr uint32_t kPingPong = 2;
inline constexpr uint32_t kBackward = 4;
inline constexpr uint32_t kKeepPitchTurn = 8;
inline constexpr uint32_t kYawReversed = 16;

// Step events (+58).
inline constexpr uint8_t kReachedEnd = 1;
inline constexpr uint8_t kReachedStart = 2;
inline constexpr uint8_t kIndexChanged = 4;

inline constexpr uint8_t kForward = 1;
inline constexpr uint8_t kReverse = 0xFF;

// Virtual slots.
inline constexpr uint32_t kSlotGetPoint = 1;          // (out 4 floats, index) -> out
inline constexpr uint32_t kSlotGetPointDistance = 2;  // (index) -> ST0
}  // namespace PathFollower

// PathRecordE: 80 bytes over PathFollower: the asset's points displaced by per-point offsets.
namespace PathRecordE {
inline constexpr uint32_t kRows = 60;         // count rows of PathRecordERow
inline constexpr uint32_t kSideMin = 64;      // f32
inline constexpr uint32_t kSideMax = 68;
inline constexpr uint32_t kVerticalMin = 72;
inline constexpr uint32_t kVerticalMax = 76;
inline constexpr uint32_t kOwnWords = 5;     // +60 .. +76
inline constexpr uint32_t kSize = 80;
}  // namespace PathRecordE

namespace PathRecordERow {
inline constexpr uint32_t kOffset = 0;        // f32 x, y, z added to the asset point
inline constexpr uint32_t kSideX = 12;        // f32 sideways direction in the ground plane
inline constexpr uint32_t kSideZ = 16;
inline constexpr uint32_t kDistance = 20;     // f32 path distance of the displaced point
inline constexpr uint32_t kSize = 24;
}  // namespace PathRecordERow

// PathRecordD: 64 bytes, a follower over a point table of its own (not an AssetRef).
namespace PathRecordD {
inline constexpr uint32_t kTable = 4;         // count rows of PathRecordDRow, or 0
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kPoint = 12;        // Vec4 current point
inline constexpr uint32_t kPitch = 28;
inline constexpr uint32_t kYaw = 32;
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kTurn = 40;
inline constexpr uint32_t kDistance = 44;
inline constexpr uint32_t kLength = 48;
inline constexpr uint32_t kClosing = 52;
inline constexpr uint32_t kIndex = 56;
inline constexpr uint32_t kMode = 60;         // u16, bits as PathFollower
inline constexpr uint32_t kEvents = 62;       // byte
inline constexpr uint32_t kDirection = 63;    // s8
inline constexpr uint32_t kSize = 64;
}  // namespace PathRecordD

namespace PathRecordDRow {
inline constexpr uint32_t kPoint = 0;         // f32 x, y, z, w
inline constexpr uint32_t kDistance = 16;     // f32
inline constexpr uint32_t kSize = 20;
}  // namespace PathRecordDRow

// PathRecordSet: 32 bytes, up to five owned PathRecordE paths of which one is current.
namespace PathRecordSet {
inline constexpr uint32_t kSlots = 4;         // five guest pointers, 0 = empty
inline constexpr uint32_t kSlotCount = 5;
inline constexpr uint32_t kCurrent = 24;      // the current PathRecordE
inline constexpr uint32_t kFlags = 28;        // u16, set by the owner
inline constexpr uint32_t kFilled = 30;       // s8
inline constexpr uint32_t kCurrentIndex = 31; // s8
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kStateWords = 6;    // +4 .. +24
inline constexpr uint32_t kSlotDelete = 0;    // a path's deleting destructor
// Flags (+28).
inline constexpr uint16_t kSmooth = 0x01;
inline constexpr uint16_t kNextInOrder = 0x02;
inline constexpr uint16_t kPreviousInOrder = 0x04;
inline constexpr uint16_t kKeepHeight = 0x08;
inline constexpr uint16_t kCopyHeading = 0x10;
inline constexpr uint16_t kCopyPitch = 0x20;
}  // namespace PathRecordSet

// The descriptor a path set is built from: five typed IDs (0x0B000000 ends the list) and a count.
namespace PathSetDescriptor {
inline constexpr uint32_t kIds = 0;
inline constexpr uint32_t kCount = 20;        // byte
}  // namespace PathSetDescriptor

// PathFollowerTimed: 92 bytes, a PathFollower with a blend from a start position onto the path.
namespace PathFollowerTimed {
inline constexpr uint32_t kBlendTimer = 60;      // CountdownTimer {remaining, last clock}
inline constexpr uint32_t kBlendClock = 64;
inline constexpr uint32_t kBlendDuration = 68;   // f32
inline constexpr uint32_t kBlendDistance = 72;   // f32
inline constexpr uint32_t kBlendDirection = 76;  // Vec4, unit vector towards the path point
inline constexpr uint32_t kSize = 92;
}  // namespace PathFollowerTimed

