// The animated model's own operations in this library: reset, destruction, binding to a model,
// the level of detail and the forwarders to its model instance. The object's layout (and its
// model instance's) is shared with the rest of the animated model's routines.
#pragma once

#include <cstdint>

#include "title/engine/vector_maths/animated_model.h"

// LodEntry: 24 bytes, in ascending order of distance, in the package data.
namespace LodEntry {
inline constexpr uint32_t kDistance = 0x0;   // f32, lower bound of the entry's range
inline constexpr uint32_t kCode = 0x4;       // byte, bit 7 = the masks restrict blending
inline constexpr uint32_t kBoneMasks = 0x8;  // four words
inline constexpr uint32_t kSize = 24;
}  // namespace LodEntry

// Further fields of the animated model and its model instance that these operations use.
namespace AnimatedModelNode {
inline constexpr uint32_t kTypedId = 0x20;
inline constexpr uint32_t kGeneration = 0x24;
inline constexpr uint32_t kWorldPosition = 0xB8;  // the world matrix's translation row
inline constexpr uint32_t kBoundsSize = 32;
inline constexpr uint32_t kInstanceRef = 0x18;    // the instance's PackageRef
inline constexpr uint32_t kInstanceLod = 0x3C;    // the instance's chosen LodEntry
inline constexpr uint32_t kModelEntryData = 0x1C; // word +28 of the model's 32-byte entry
inline constexpr uint32_t kEntryObject = 0xC;     // word +12 of an entry: its data object
inline constexpr uint32_t kInstanceSlotDelete = 1;
inline constexpr uint32_t kEffectFlag = 0x1D4;    // byte of the effect item
inline constexpr uint32_t kQueryPoint = 0x18;     // point query: the point
inline constexpr uint32_t kQueryMargin = 0x28;    //              the margin (f32)
inline constexpr uint32_t kClassMask = 0x7F000000;
inline constexpr uint32_t kClassPart = 0x02000000;
inline constexpr uint32_t kClassPoint = 0x0E000000;
}  // namespace AnimatedModelNode
