// The engine's 64-byte collision shape record: a sphere, a segment with a radius or a triangle
// with a thickness, by the kind word at +60. Sphere and segment fields are SphereRecord and
// SegmentRecord (scene_base/collision_volume.h).
#pragma once

#include <cstdint>

namespace ShapeRecord {
inline constexpr uint32_t kCorner = 0x0;    // triangle corner B
inline constexpr uint32_t kEdge0 = 0x10;    // triangle edge vector E0
inline constexpr uint32_t kEdge1 = 0x20;    // triangle edge vector E1
inline constexpr uint32_t kThickness = 0x30;
inline constexpr uint32_t kKind = 0x3C;
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kKindSphere = 0;
inline constexpr uint32_t kKindSegment = 1;
inline constexpr uint32_t kKindTriangle = 2;
inline constexpr uint32_t kKindTested = 10;  // added to a kind a multi-pose sweep must skip
}  // namespace ShapeRecord

// Segment_ClosestPoint's answers: where the closest point lies.
namespace SegmentClosest {
inline constexpr uint32_t kStart = 1;
inline constexpr uint32_t kInside = 2;
inline constexpr uint32_t kEnd = 3;
}  // namespace SegmentClosest

// ContactCandidate (12 bytes): a shape pair of two bodies and its penetration.
namespace ContactCandidate {
inline constexpr uint32_t kDepth = 0x0;
inline constexpr uint32_t kShapeA = 0x4;
inline constexpr uint32_t kShapeB = 0x8;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kMaxCount = 8;
}  // namespace ContactCandidate

// The fields of a kind-2 record (one body against a surface): contact point, normal towards the
// body, the body (ConstraintRecord::kBodyA), its shape index (ConstraintRecord::kBodyB) and a
// weight.
namespace BodyContactRecord {
inline constexpr uint32_t kPoint = 0x0;
inline constexpr uint32_t kNormal = 0x10;
inline constexpr uint32_t kWeight = 0x28;
}  // namespace BodyContactRecord

// The kind-3 record's shape indices beside its two bodies (ConstraintKind::kPairFirst/Second).
namespace PairContactRecord {
inline constexpr uint32_t kShapeA = 0x8;
inline constexpr uint32_t kShapeB = 0xC;
}  // namespace PairContactRecord

// SceneContact (68 bytes): an entry of a scene query's contact list.
namespace SceneContact {
inline constexpr uint32_t kNormal = 0x0;
inline constexpr uint32_t kPointA = 0x10;
inline constexpr uint32_t kPointB = 0x20;
inline constexpr uint32_t kSurfaces = 0x30;  // the scene's 10-byte surface records
inline constexpr uint32_t kDepth = 0x38;
inline constexpr uint32_t kSurface = 0x3C;   // u16 index
inline constexpr uint32_t kShape = 0x3E;     // byte: shape index (bits 0..6), reversed normal (bit 7)
inline constexpr uint32_t kSize = 68;
inline constexpr uint8_t kShapeMask = 0x7F;
inline constexpr uint8_t kReversed = 0x80;
// The no-reflection flag: bit 0 of the byte 11 bytes into the contact's surface record.
inline constexpr uint32_t kSurfaceStride = 10;
inline constexpr uint32_t kSurfaceFlag = 11;
inline constexpr uint8_t kNoReflect = 0x1;
}  // namespace SceneContact

// The extent of a segment record (SegmentRecord::kVector under its query name).
namespace SegmentRecordExt {
inline constexpr uint32_t kExtent = 0x10;
}  // namespace SegmentRecordExt
