// The mesh item: the scene node that draws, picks and bounds the model objects of a package
// entry, with one array of instance elements per detail level.
#pragma once

#include <cstdint>

namespace MeshItem {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kPackage = 0x1C;    // PackageRef of the scene-node base
inline constexpr uint32_t kTypedId = 0x20;
inline constexpr uint32_t kGeneration = 0x24;
inline constexpr uint32_t kLevelArrays = 0x104;  // four {data, count} arrays of 104-byte elements
inline constexpr uint32_t kLevelArraySize = 8;
inline constexpr uint32_t kLevels = 4;
inline constexpr uint32_t kLowestLevel = 0x124;   // byte
inline constexpr uint32_t kHighestLevel = 0x125;  // byte
inline constexpr uint32_t kViewDistance = 0x128;  // f32
inline constexpr uint32_t kEffects = 0x12C;       // List
inline constexpr uint32_t kSize = 308;
inline constexpr uint8_t kTopLevel = 3;
}  // namespace MeshItem
