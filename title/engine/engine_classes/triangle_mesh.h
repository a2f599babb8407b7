// The engine's triangle mesh: shared vertex positions, triangles of three vertex references, and
// groups of consecutive triangles.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// TriangleMesh: the fields the ray tests and the adjacency routines read.
namespace TriangleMesh {
inline constexpr uint32_t kTriangleCount = 0x70;
inline constexpr uint32_t kGroupCount = 0x74;
inline constexpr uint32_t kVertices = 0x78;   // self-relative; 12 bytes each (x, y, z)
inline constexpr uint32_t kTriangles = 0x7C;  // self-relative; MeshTriangle array
inline constexpr uint32_t kAdjacency = 0x80;  // self-relative; 3 words per triangle (low 20 bits)
inline constexpr uint32_t kGroups = 0x84;     // self-relative; MeshTriangleGroup table
inline constexpr uint32_t kCentres = 0x88;    // self-relative; 3 floats per triangle, 0 = none
inline constexpr uint32_t kEdgeDistances = 0x90;  // self-relative; a float per edge, 0 = none
inline constexpr uint32_t kCentreSize = 12;
inline constexpr uint32_t kEdgesPerTriangle = 3;
inline constexpr uint32_t kNeighbourMask = 0xFFFFF;
inline constexpr uint32_t kVertexSize = 12;
inline constexpr int32_t kNoTriangle = -1;
}  // namespace TriangleMesh

// MeshTriangle (16 bytes): three vertex references (low 20 bits the index).
namespace MeshTriangle {
inline constexpr uint32_t kVertex0 = 0x0;
inline constexpr uint32_t kVertex1 = 0x4;
inline constexpr uint32_t kVertex2 = 0x8;
inline constexpr uint32_t kVertexMask = 0xFFFFF;
inline constexpr uint32_t kSize = 16;
}  // namespace MeshTriangle

// MeshTriangleGroup (8 bytes): count (low 24 bits) and first triangle (low 20 bits).
namespace MeshTriangleGroup {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kFirst = 0x4;
inline constexpr uint32_t kCountMask = 0xFFFFFF;
inline constexpr uint32_t kFirstMask = 0xFFFFF;
inline constexpr uint32_t kSize = 8;
}  // namespace MeshTriangleGroup

// The position of one vertex reference (word at tri + corner) of a triangle: 12 bytes, x y z.
inline uint32_t triangle_mesh_vertex(uint32_t mesh, uint32_t tri, uint32_t corner) {
  uint32_t index = ld32(tri + corner) & MeshTriangle::kVertexMask;
  return guest_self_relative(mesh + TriangleMesh::kVertices) + index * TriangleMesh::kVertexSize;
}
