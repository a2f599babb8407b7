// The screen group: builds its element items from a layout of the loaded layout set and keeps
// them in an array.
#pragma once

#include <cstdint>

// The loaded layout set: a count of layouts, then the layouts back to back.
namespace ScreenLayoutSet {
inline constexpr uint32_t kLayoutCount = 6;  // u16
inline constexpr uint32_t kLayouts = 12;
}  // namespace ScreenLayoutSet

// One layout: its ID and its element records back to back.
namespace ScreenGroupLayout {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kElementCount = 4;  // i32
inline constexpr uint32_t kRecords = 8;
}  // namespace ScreenGroupLayout

// ScreenItemB, the screen group (fields used by the element services).
namespace ScreenItemB {
inline constexpr uint32_t kTaskFlags = 60;   // TaskNode flag word
inline constexpr uint32_t kTaskState = 88;   // i32; 4 with +92 non-zero: ready
inline constexpr uint32_t kTaskReady = 92;
inline constexpr int32_t kStateIdle = 4;
inline constexpr uint32_t kKickFlags = 0x28;
inline constexpr uint32_t kClosingFlag = 0x08;
inline constexpr uint32_t kOwnedBlock = 348;
inline constexpr uint32_t kLayoutSet = 352;
inline constexpr uint32_t kPackageKey = 356;
inline constexpr uint32_t kHoldsPackage = 360;  // byte
inline constexpr uint32_t kBuilding = 361;      // byte: the record one past the last may be asked for
inline constexpr uint32_t kLayoutId = 364;
inline constexpr uint32_t kElements = 376;
inline constexpr uint32_t kElementCount = 380;  // i32
inline constexpr uint32_t kExtraChild = 392;

inline constexpr uint32_t kSlotClose = 4;    // argument 0 closes
inline constexpr uint32_t kSlotDelete = 28;  // argument 1 destroys and frees
}  // namespace ScreenItemB
