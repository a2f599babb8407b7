// The box-driven traversals of model trees: drawing culled against the view, and collecting the
// objects whose box holds a point.
#pragma once

#include <cstdint>

// Culling answers of the corner transform: outside one plane, entirely inside, partly inside.
namespace ModelCull {
inline constexpr int32_t kOutside = 0;
inline constexpr int32_t kInside = -1;
inline constexpr int32_t kPartly = 1;
inline constexpr uint32_t kFlagInside = 0x1;  // draw flags: a box above was entirely inside
}  // namespace ModelCull

// CollectContext: the point collection's state.
namespace CollectContext {
inline constexpr uint32_t kRecords = 0x0;  // CollectRecord array
inline constexpr uint32_t kCount = 0x4;
inline constexpr uint32_t kCapacity = 0x8;
inline constexpr uint32_t kPoint = 0x18;    // f32 x, y, z
inline constexpr uint32_t kMargin = 0x28;   // f32 added to every side of the box
inline constexpr uint32_t kWord = 0x2C;     // copied into each record
inline constexpr uint32_t kValue16 = 0x30;  // u16 copied into each record
inline constexpr uint32_t kMatrix = 0x34;   // Matrix4 into the point's space
// Collection flags (third argument of slot 11).
inline constexpr uint32_t kSkipChildTests = 0x1;
inline constexpr uint32_t kNoOwnTest = 0x2;
inline constexpr uint32_t kTestFlags = 0x3;
}  // namespace CollectContext

// CollectRecord (80 bytes): one per collected leaf.
namespace CollectRecord {
inline constexpr uint32_t kMatrix = 0x0;
inline constexpr uint32_t kObject = 0x40;
inline constexpr uint32_t kValue = 0x44;
inline constexpr uint32_t kWord = 0x48;
inline constexpr uint32_t kValue16 = 0x4C;
inline constexpr uint32_t kTag = 0x4E;
inline constexpr uint32_t kSize = 80;
}  // namespace CollectRecord
