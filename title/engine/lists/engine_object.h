// The engine object base, a compact 12-byte base class, 128-bit masks and growable arrays of
// 48-byte records.
#pragma once

#include <cstdint>

#include "title/engine/scene_base/query_hits.h"

// EngineObject: the base of the registered objects and the screen objects.
namespace EngineObject {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kNode = 0x4;  // the object's scene node, 0 = none
inline constexpr uint32_t kSize = 8;
}  // namespace EngineObject

// CompactBase: 12 bytes; +4 belongs to the derived class or the owner.
namespace CompactBase {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kOwnerWord = 0x4;
inline constexpr uint32_t kWord8 = 0x8;
inline constexpr uint32_t kSize = 12;
}  // namespace CompactBase

// BitMask128: four 32-bit words of mask bits.
namespace BitMask128 {
inline constexpr uint32_t kWords = 4;
inline constexpr uint32_t kSize = 16;
}  // namespace BitMask128

// Array48 (a growable array of 48-byte records): title/engine/scene_base/query_hits.h.
