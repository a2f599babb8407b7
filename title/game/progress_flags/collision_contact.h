// CollisionContact: one touched triangle of a collision mesh (68 bytes), with the triangle table,
// mesh instance and mesh data it refers to.
#pragma once

#include <cstdint>

namespace CollisionContact {
inline constexpr uint32_t kNormal = 0;     // Vec4
inline constexpr uint32_t kCentre = 16;    // Vec4: the body's sphere centre when found
inline constexpr uint32_t kPoint = 32;     // Vec4: the contact point
inline constexpr uint32_t kTriangles = 48;  // the triangle table
inline constexpr uint32_t kInstance = 52;  // MeshInstance
inline constexpr uint32_t kTriangle = 60;  // u16 index in the table
inline constexpr uint32_t kReversed = 62;  // s8: negative when the normal faces the other way
inline constexpr uint32_t kKind = 63;      // byte
inline constexpr uint32_t kSize = 68;
}  // namespace CollisionContact

// The triangle table: a 4-byte header (u16 surface-group index) and 10-byte triangle records.
namespace TriangleTable {
inline constexpr uint32_t kGroup = 0;  // u16
inline constexpr uint32_t kRecords = 4;
}  // namespace TriangleTable

namespace TriangleRecord {
inline constexpr uint32_t kIndex0 = 0;  // u16 vertex indices
inline constexpr uint32_t kIndex1 = 2;
inline constexpr uint32_t kIndex2 = 4;
inline constexpr uint32_t kFlags = 6;   // byte
inline constexpr uint32_t kSize = 10;
}  // namespace TriangleRecord

namespace CollisionMeshInstance {
inline constexpr uint32_t kMatrix = 0;  // Matrix4, rows
inline constexpr uint32_t kMesh = 64;   // MeshData
}  // namespace CollisionMeshInstance

namespace CollisionMeshData {
inline constexpr uint32_t kSurfacePackage = 76;
inline constexpr uint32_t kVertices = 92;  // self-relative offset; 0 none
inline constexpr uint32_t kVertexSize = 24;
}  // namespace CollisionMeshData

// The three world-space corners written by CollisionContact_GetWorldCorners.
namespace ContactCorners {
inline constexpr uint32_t kCorner0 = 0;
inline constexpr uint32_t kCorner1 = 16;
inline constexpr uint32_t kCorner2 = 32;
inline constexpr uint32_t kSize = 48;
}  // namespace ContactCorners
