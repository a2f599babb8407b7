// ScaledModelItem: a model item (328 bytes) that borrows the transform record of the item it is
// linked to, scaled row by row by four factors of its own.
#pragma once

#include <cstdint>

namespace ScaledModelItem {
inline constexpr uint32_t kLinked = 308;   // the ModelItem whose transform record is used, or 0
inline constexpr uint32_t kScale = 312;    // f32 x4, factors of the matrix rows 0 to 3
inline constexpr uint32_t kSize = 328;
inline constexpr uint32_t kOneBits = 0x3F800000u;
inline constexpr uint32_t kSlotSetModel = 6;        // (package file, model ID)
inline constexpr uint32_t kSlotClassDescriptor = 1;  // of a model item
inline constexpr uint32_t kRecordKey = 0x0E000000u;
inline constexpr uint32_t kRecordKeyFallback = 0x0E000070u;
inline constexpr uint32_t kModelPackage = 0x0100000Du;
inline constexpr uint32_t kModel = 0x0200005Fu;
}  // namespace ScaledModelItem

// The 72-byte transform record of a model item's record set: its matrix.
namespace TransformRecord {
inline constexpr uint32_t kMatrix = 12;   // pointer to 16 floats, row by row
}  // namespace TransformRecord

// The attachment record handed to the registered object's handler.
namespace AttachmentRecord {
inline constexpr uint32_t kId = 12;        // class 0x15
inline constexpr uint32_t kSelector = 20;  // class 0x01: the scale selector
}  // namespace AttachmentRecord
