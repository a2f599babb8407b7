// Render clients (objects that give their device resources back when the renderer goes away),
// the per-part buffer record of a model and the holders of counted arrays of such records.
#pragma once

#include <cstdint>

// RenderClient: a node of the renderer's client list at +4 (the renderer recovers node - 4).
namespace RenderClient {
inline constexpr uint32_t kNode = 0x4;  // {previous, next}
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kSlotRelease = 1;
}  // namespace RenderClient

// ModelPartBuffers (104 bytes): a RenderClient with a model part's buffers and blocks.
namespace ModelPartBuffers {
inline constexpr uint32_t kWord12 = 0xC;
inline constexpr uint32_t kWord16 = 0x10;
inline constexpr uint32_t kWord20 = 0x14;
inline constexpr uint32_t kBlock = 0x18;     // title-heap block
inline constexpr uint32_t kBuffer0 = 0x1C;   // vertex buffers +28, +32, +36
inline constexpr uint32_t kBuffer1 = 0x20;
inline constexpr uint32_t kBuffer2 = 0x24;
inline constexpr uint32_t kWord40 = 0x28;
inline constexpr uint32_t kBlock0 = 0x54;    // title-heap blocks +84, +88, +92
inline constexpr uint32_t kBlock1 = 0x58;
inline constexpr uint32_t kBlock2 = 0x5C;
inline constexpr uint32_t kWord100 = 0x64;
inline constexpr uint32_t kSize = 104;
inline constexpr uint32_t kFlagFree = 1;
inline constexpr uint32_t kFlagArray = 2;
}  // namespace ModelPartBuffers

// Array104 ({first element, count} of a counted ModelPartBuffers array) is named with the
// resources' records (resources/record_arrays.h).

// Array104Ext: the same with a block of 20-byte records per element.
namespace Array104Ext {
inline constexpr uint32_t kElements = 0x0;
inline constexpr uint32_t kRecords = 0x4;
inline constexpr uint32_t kCount = 0x8;
inline constexpr uint32_t kRecordSize = 20;
}  // namespace Array104Ext
