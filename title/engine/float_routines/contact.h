// The contact records of the physics: the record that describes a contact between two sides,
// the shape set a body hands out (its ContactSource), and a plane contact.
#pragma once

#include <cstdint>

// ContactRecord: per-side slots are at the side-0 offset plus the side times the stride.
namespace ContactRecord {
inline constexpr uint32_t kSidePoint = 0x0;      // Vec4 per side (stride 16)
inline constexpr uint32_t kNormal = 0x20;        // Vec4
inline constexpr uint32_t kClosestPoint = 0x30;  // Vec4 per side (stride 16)
inline constexpr uint32_t kShapeArray = 0x58;    // u32 per side (stride 4)
inline constexpr uint32_t kBaseRadius = 0xA8;    // f32 per side (stride 4)
inline constexpr uint32_t kWeight = 0xB0;        // f32 per side (stride 4)
inline constexpr uint32_t kSideVelocity = 0xB8;  // Vec4 per side (stride 16)
inline constexpr uint32_t kShapeCount = 0xE4;    // byte per side
inline constexpr uint32_t kShapeIndex = 0xE6;    // byte per side
inline constexpr uint32_t kSide = 0xE8;          // byte: the side being served or filled
inline constexpr uint32_t kVecStride = 16;
inline constexpr uint32_t kWordStride = 4;
}  // namespace ContactRecord

// ContactSource: a body's shape set (its virtual slot 22; the shapes are QueryShape records).
namespace ContactSource {
inline constexpr uint32_t kReference = 0x0;  // Vec4
inline constexpr uint32_t kOffset = 0x20;    // Vec4
inline constexpr uint32_t kShapes = 0x4C;    // array of QueryShape (64 bytes each)
inline constexpr uint32_t kShapeCount = 0x54;
inline constexpr uint32_t kOffsetCount = 0x58;  // n, scales the offset vector
inline constexpr uint32_t kBaseRadius = 0x60;
}  // namespace ContactSource

// PlaneContact: a plane and the body's shape that touches it.
namespace PlaneContact {
inline constexpr uint32_t kPoint = 0x0;    // Vec4 Q
inline constexpr uint32_t kNormal = 0x10;  // Vec4 N
inline constexpr uint32_t kShapeIndex = 0x24;
inline constexpr uint32_t kPushFraction = 0x28;
}  // namespace PlaneContact

// The caller's sphere record of the bounding sphere.
namespace BodySphere {
inline constexpr uint32_t kCentre = 0x18;
inline constexpr uint32_t kRadius = 0x28;
}  // namespace BodySphere
