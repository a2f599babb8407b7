// Layout of the height probe: a point, the band of heights still searched and the four result
// slots (solid and marked floor, marked and solid ceiling) one probe carries from mesh to mesh.
#pragma once

#include <cstdint>

// HeightProbe. The image gives no offsets for it: this layout is the project's own, the fields in
// the order in which they lie.
namespace HeightProbe {
inline constexpr uint32_t kPoint = 0;         // 4 x f32
inline constexpr uint32_t kLow = 32;          // f32: raised to every solid floor found
inline constexpr uint32_t kHigh = 36;         // f32: lowered to every solid ceiling found
inline constexpr uint32_t kSlots = 48;        // 4 x HeightSlot
inline constexpr uint32_t kValidSlots = 352;  // byte: bit k = slot k holds a result
inline constexpr uint32_t kSize = 356;

inline constexpr uint32_t kSolidFloor = 0;
inline constexpr uint32_t kMarkedFloor = 1;
inline constexpr uint32_t kMarkedCeiling = 2;
inline constexpr uint32_t kSolidCeiling = 3;
}  // namespace HeightProbe

// HeightSlot: one result, the triangle's corners (x, y, z, 0), its height there and a reference
// to it (an EntryRef).
namespace HeightSlot {
inline constexpr uint32_t kVertices = 0;  // 3 x 4 x f32
inline constexpr uint32_t kHeight = 48;   // f32
inline constexpr uint32_t kSurface = 52;  // EntryRef
inline constexpr uint32_t kSize = 76;
}  // namespace HeightSlot
