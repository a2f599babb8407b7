// Ribbon strips: drawable bands between two points as a row of textured quads, each quad two
// triangles of 32-byte vertices; RibbonStrip follows a quadratic curve, ArcRibbonStrip a
// parabolic arc.
#pragma once

#include <cstdint>

namespace RibbonStrip {
inline constexpr uint32_t kTriangles = 4;       // TrianglePair
inline constexpr uint32_t kRecord = 20;         // the render record, 0 = none
inline constexpr uint32_t kRecordId = 24;
inline constexpr uint32_t kPackageKey = 28;
inline constexpr uint32_t kStart = 32;          // Vec4
inline constexpr uint32_t kEnd = 48;            // Vec4
inline constexpr uint32_t kColour = 64;
inline constexpr uint32_t kWidth = 68;          // f32
inline constexpr uint32_t kSegmentLength = 72;  // f32
inline constexpr uint32_t kFlags = 76;
inline constexpr uint32_t kSegmentModifiers = 80;  // ObjectPtrArray
inline constexpr uint32_t kControlModifiers = 96;  // ObjectPtrArray
inline constexpr uint32_t kSize = 112;

inline constexpr uint32_t kDefaultColour = 0x40404040u;
inline constexpr uint32_t kDefaultSegmentLengthBits = 0x3F000000u;  // 0.5
inline constexpr uint32_t kTaperFirst = 1;
inline constexpr uint32_t kTaperLast = 2;
inline constexpr uint32_t kKindCurve = 0;
inline constexpr uint32_t kKindArc = 1;

// Virtual slots.
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kSlotResolve = 1;
inline constexpr uint32_t kSlotEndPoint = 4;
inline constexpr uint32_t kSlotControlPoint = 5;
// Modifier slots.
inline constexpr uint32_t kSlotModifySegment = 1;
inline constexpr uint32_t kSlotModifyControl = 2;
}  // namespace RibbonStrip

namespace ArcRibbonStrip {
inline constexpr uint32_t kGravity = 112;       // f32
inline constexpr uint32_t kApex = 116;          // f32 height of the top above the end point
inline constexpr uint32_t kSegments = 120;      // s32
inline constexpr uint32_t kSize = 124;
inline constexpr uint32_t kDefaultGravityBits = 0x3F000000u;  // 0.5
inline constexpr uint32_t kDefaultApexBits = 0x40A00000u;     // 5.0
inline constexpr int32_t kDefaultSegments = 20;
}  // namespace ArcRibbonStrip

// TrianglePair: two blocks of three RibbonVertex with their count and present bytes.
namespace TrianglePair {
inline constexpr uint32_t kBlockA = 0;
inline constexpr uint32_t kCountA = 4;    // byte
inline constexpr uint32_t kPresentA = 5;  // byte
inline constexpr uint32_t kBlockB = 8;
inline constexpr uint32_t kCountB = 12;
inline constexpr uint32_t kPresentB = 13;
inline constexpr uint8_t kVertices = 3;
inline constexpr uint32_t kBlockSize = 96;
}  // namespace TrianglePair

// ObjectPtrArray: a growable array of owned object pointers.
namespace ObjectPtrArray {
inline constexpr uint32_t kAllocated = 0;
inline constexpr uint32_t kGrowBy = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kData = 12;
inline constexpr uint32_t kDefaultGrowBy = 4;
}  // namespace ObjectPtrArray

namespace RibbonVertex {
inline constexpr uint32_t kPosition = 0;  // f32 x, y, z, w
inline constexpr uint32_t kU = 16;
inline constexpr uint32_t kV = 20;
inline constexpr uint32_t kColour = 28;
inline constexpr uint32_t kSize = 32;
}  // namespace RibbonVertex
