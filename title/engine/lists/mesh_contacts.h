// Contact gathering: a query's contact shapes tested against the triangles of a placed mesh.
#pragma once

#include <cstdint>

#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/shapes.h"

// The query record, its instances and its shapes are the contact query's (scene_base).
namespace MeshContact {
inline constexpr uint32_t kNormal = 0x0;
inline constexpr uint32_t kPointA = 0x10;
inline constexpr uint32_t kPointB = 0x20;
inline constexpr uint32_t kGroup = 0x30;
inline constexpr uint32_t kInstance = 0x34;
inline constexpr uint32_t kValue = 0x38;
inline constexpr uint32_t kTriangle = 0x3C;  // u16
inline constexpr uint32_t kShape = 0x3E;     // byte
inline constexpr uint32_t kSize = 68;
}  // namespace MeshContact

// What the gathering reads of the mesh and its triangle groups.
namespace ContactMesh {
inline constexpr uint32_t kBounds = 0x44;     // self-relative
inline constexpr uint32_t kVertices = 0x5C;   // self-relative
inline constexpr uint32_t kGroups = 0x68;     // self-relative
inline constexpr uint32_t kVertexSize = 24;
inline constexpr uint32_t kGroupCount = 0x0;  // u16 of the group table
inline constexpr uint32_t kFirstGroup = 0x8;
inline constexpr uint32_t kGroupTriangles = 0x2;  // u16
inline constexpr uint32_t kGroupHeader = 4;
inline constexpr uint32_t kTriangleSize = 10;
inline constexpr uint32_t kSlotVertices = 5;
inline constexpr uint32_t kSlotReleaseVertices = 6;
inline constexpr uint32_t kSourceFlags = 0xC;
}  // namespace ContactMesh
