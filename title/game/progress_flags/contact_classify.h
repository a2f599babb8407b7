// The classification of a motion body's contacts: contact-word bits, triangle and surface flags.
#pragma once

#include <cstdint>

namespace ContactWord {
inline constexpr uint32_t kFloor = 0x1;
inline constexpr uint32_t kWall = 0x2;
inline constexpr uint32_t kSteep = 0x4;
inline constexpr uint32_t kWallAhead = 0x8;
inline constexpr uint32_t kWallInPrism = 0x10;
inline constexpr uint32_t kSpecial = 0x20;
inline constexpr uint32_t kDeepSurface = 0x40;
inline constexpr uint32_t kTriangle40 = 0x80;
inline constexpr uint32_t kDeepTriangle = 0x100;
inline constexpr uint32_t kFootprint4 = 0x200;
inline constexpr uint32_t kFlaggedFloor = 0x401;  // with kFloor
inline constexpr uint32_t kFloorTriangle2 = 0x800;
inline constexpr uint32_t kDeepFloor = 0x1000;
inline constexpr uint32_t kSteep4 = 0x2000;
}  // namespace ContactWord

// The triangle flag byte.
namespace TriangleFlag {
inline constexpr uint32_t k2 = 0x2;
inline constexpr uint32_t k4 = 0x4;
inline constexpr uint32_t k8 = 0x8;
inline constexpr uint32_t k10 = 0x10;
inline constexpr uint32_t k20 = 0x20;
inline constexpr uint32_t k40 = 0x40;
inline constexpr uint32_t k80 = 0x80;
}  // namespace TriangleFlag

// The surface flags of a triangle group.
namespace SurfaceFlag {
inline constexpr uint32_t kFlagged = 0x1;
inline constexpr uint32_t k2 = 0x2;
inline constexpr uint32_t k4 = 0x4;
inline constexpr uint32_t k40 = 0x40;
inline constexpr uint32_t kIgnore = 0x8000;
}  // namespace SurfaceFlag

namespace ContactClassify {
inline constexpr uint32_t kTriangleSlot = 14;    // the body's slot told about triangle flag 0x80
inline constexpr uint32_t kCharacterKind = 1352;  // of the active character
inline constexpr uint32_t kRotationMode = 4;
}  // namespace ContactClassify
