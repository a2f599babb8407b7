// Emission lists: elements naming a model object and the matrix that places it, over which
// random samples are spread in proportion to each element's share.
#pragma once

#include <cstdint>

// EmitList (88 bytes).
namespace EmitList {
inline constexpr uint32_t kCapacity = 0x0;
inline constexpr uint32_t kStep = 0x4;
inline constexpr uint32_t kCount = 0x8;
inline constexpr uint32_t kElements = 0xC;  // heap block of EmitElement
inline constexpr uint32_t kMatrix = 0x10;   // Matrix4 for the elements an expansion appends
inline constexpr uint32_t kExpand = 0x50;   // bit 0: composites expand into their children
inline constexpr uint32_t kWord = 0x54;
inline constexpr uint32_t kSize = 88;
inline constexpr int32_t kInitialStep = 16;
inline constexpr uint32_t kExpandChildren = 0x1;
}  // namespace EmitList

// EmitElement (80 bytes).
namespace EmitElement {
inline constexpr uint32_t kMatrix = 0x0;
inline constexpr uint32_t kCumulativeShare = 0x40;
inline constexpr uint32_t kUnits = 0x44;    // u16
inline constexpr uint32_t kSamples = 0x46;  // u16
inline constexpr uint32_t kObject = 0x48;
inline constexpr uint32_t kValue = 0x4C;  // per-leaf record base handed to the expansion
inline constexpr uint32_t kSize = 80;
}  // namespace EmitElement

// The model object's weight that its share divides by its unit count.
namespace EmitObject {
inline constexpr uint32_t kWeight = 0xC;
inline constexpr uint32_t kPointSize = 16;  // output points: a Vec4 each
inline constexpr uint32_t kRandomMask = 0x7FFF;
}  // namespace EmitObject
