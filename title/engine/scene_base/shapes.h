// Collision shapes: a core (a point, a segment or a rectangle) swept by a sphere, and the
// triangles of the collision meshes they are measured against.
#pragma once

#include <cstdint>

#include "title/common/layouts.h"

// QueryShape: 64 bytes. Kind 0 a sphere {centre, radius}; kind 1 a capsule {start point, segment
// vector, radius}; kind 2 a rectangle-swept sphere {corner, edge 0, edge 1, radius}.
namespace QueryShape {
inline constexpr uint32_t kBase = 0x0;          // centre, start point or corner (16 bytes)
inline constexpr uint32_t kSegment = 0x10;      // capsule: end point minus start point
inline constexpr uint32_t kEdge0 = 0x10;        // rectangle: first edge vector
inline constexpr uint32_t kEdge1 = 0x20;        // rectangle: second edge vector
inline constexpr uint32_t kSphereRadius = 0x10;
inline constexpr uint32_t kCapsuleRadius = 0x20;
inline constexpr uint32_t kRectangleRadius = 0x30;
inline constexpr uint32_t kKind = 0x3C;
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kKindSphere = 0;
inline constexpr uint32_t kKindCapsule = 1;
inline constexpr uint32_t kKindRectangle = 2;
}  // namespace QueryShape

// The triangles measured against are the shared Triangle layout (title/common/layouts.h), 48
// bytes {corner T, edge F0, edge F1}: their points are T + q F0 + p F1.
