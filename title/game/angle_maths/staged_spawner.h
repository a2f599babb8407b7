// The staged spawner's fields and constants.
#pragma once

#include <cstdint>

namespace StagedSpawnerFields {
inline constexpr uint32_t kFirstSpawn = 1020;
inline constexpr uint32_t kMiddleModel = 1024;
inline constexpr uint32_t kSecondSpawn = 1028;
inline constexpr uint32_t kFinalModel = 1032;  // 0x02000000: the model is removed
inline constexpr uint32_t kEndValue = 1036;
inline constexpr uint32_t kRestHeight = 744;   // f32
inline constexpr uint32_t kFallSpeed = 752;    // f32
inline constexpr uint32_t kFlags848 = 848;     // byte
inline constexpr uint32_t kStageFlags = 952;   // bit 0 first spawn passed, bit 1 released
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kRemoveModel = 0x02000000;
inline constexpr uint32_t kKeyValue = 0x48000003;
inline constexpr uint32_t kListCapacity = 10;
inline constexpr uint32_t kReleasedState = 6;
inline constexpr uint32_t kStates = 6;         // the jump table's entries
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kSlotActivate = 37;
inline constexpr uint32_t kSlotRebuild = 6;    // the model item's
inline constexpr uint32_t kSlotAfterRemove = 74;
}  // namespace StagedSpawnerFields

namespace StagedSpawnerResource {
inline constexpr uint32_t kWords = 52;  // five words from +52
inline constexpr uint32_t kMiddleModel = 56;
}  // namespace StagedSpawnerResource

// What the spawner reads of its model item.
namespace SpawnerModelItem {
inline constexpr uint32_t kRecord = 28;  // the package record it was made from
}  // namespace SpawnerModelItem
