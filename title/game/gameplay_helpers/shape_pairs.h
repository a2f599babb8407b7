// Collision volumes and the hit record that the shape-pair tests fill.
#pragma once

#include <cstdint>

// CollisionVolume (48 bytes): a box, a sphere or a capsule, written by model attachments.
namespace CollisionVolume {
inline constexpr uint32_t kCentre = 0;       // Vec4
inline constexpr uint32_t kOrientation = 16;  // quaternion
inline constexpr uint32_t kExtent0 = 32;     // sphere radius, capsule half-length, box half X
inline constexpr uint32_t kExtent1 = 36;     // capsule radius, box half Y
inline constexpr uint32_t kExtent2 = 40;     // box half Z
inline constexpr uint32_t kMask = 44;        // u16; its low two bits pick the capsule axis
inline constexpr uint32_t kKind = 47;        // byte
inline constexpr uint32_t kSize = 48;
inline constexpr uint8_t kKindBox = 0;
inline constexpr uint8_t kKindSphere = 1;
inline constexpr uint8_t kKindCapsule = 3;
inline constexpr uint8_t kCapsuleAxisZ = 0x03;  // either bit: the local Z axis, else local Y
}  // namespace CollisionVolume

// ShapeHitRecord: the caller's record, the fields the tests use.
namespace ShapeHitRecord {
inline constexpr uint32_t kQueryFlagsA = 0;
inline constexpr uint32_t kPointIdA = 4;
inline constexpr uint32_t kContact = 8;       // 3 floats
inline constexpr uint32_t kContactValue = 20;  // float
inline constexpr uint32_t kMask = 56;
inline constexpr uint32_t kFlags = 60;        // byte
inline constexpr uint32_t kQueryFlagsB = 68;
inline constexpr uint8_t kNoContactVector = 0x02;
}  // namespace ShapeHitRecord

// SphereFrame (20 bytes): centre and radius.
namespace SphereFrame {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kRadius = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace SphereFrame

namespace ShapePairs {
inline constexpr uint32_t kSegmentRecordSize = 36;
inline constexpr uint32_t kOrientedBoxRecordSize = 76;
inline constexpr uint32_t kObjectMatrix = 136;  // the object's 4x4 matrix the box tests copy
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kObjectVolumesId = 0x10000005;  // asked of the linked game object
}  // namespace ShapePairs
