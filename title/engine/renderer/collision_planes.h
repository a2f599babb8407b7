// Layouts of a mesh block's collision triangles and of the planes computed from them.
#pragma once

#include <cstdint>

// The triangle block: groups of index triples, each with a surface word.
namespace CollisionTriangles {
inline constexpr uint32_t kGroupCount = 2;     // u16
inline constexpr uint32_t kTriangleCount = 4;  // u32: all groups together
inline constexpr uint32_t kGroups = 8;         // the first group
}  // namespace CollisionTriangles

namespace CollisionGroup {
inline constexpr uint32_t kTriangleCount = 2;  // u16
inline constexpr uint32_t kTriangles = 4;      // the group's triangles, the next group after them
}  // namespace CollisionGroup

namespace CollisionTriangle {
inline constexpr uint32_t kIndex0 = 0;  // u16 vertex indices
inline constexpr uint32_t kIndex1 = 2;
inline constexpr uint32_t kIndex2 = 4;
inline constexpr uint32_t kSurfaceFlags = 6;  // u16
inline constexpr uint32_t kSize = 10;
}  // namespace CollisionTriangle

// A plane nx x + ny y + nz z + d = 0, one per triangle in block order.
namespace TrianglePlane {
inline constexpr uint32_t kNormal = 0;  // 3 x f32
inline constexpr uint32_t kD = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace TrianglePlane

// The plane block's heap tags: being built, then complete.
namespace TrianglePlaneTag {
inline constexpr uint32_t kBuilding = 8;
inline constexpr uint32_t kComplete = 32;
inline constexpr uint32_t kAllocFlags = 8;
}  // namespace TrianglePlaneTag

// The mesh block's virtual operations used by the queries.
namespace MeshBlockSlot {
inline constexpr uint32_t kGetInstanceVertices = 5;
inline constexpr uint32_t kReleaseInstanceVertices = 6;
}  // namespace MeshBlockSlot
