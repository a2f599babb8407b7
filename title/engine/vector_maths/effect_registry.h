// EffectRegistry (56 bytes): the owner array {owner key, effect object} and the class array
// {typed ID, class descriptor}, both KeyValueArrays, plus the tint and the state bytes.
#pragma once

#include <cstdint>

// KeyValueArray (16 bytes): capacity, growth step, count, data of 8-byte {key, value} entries.
namespace KeyValueArray {
inline constexpr uint32_t kCapacity = 0;
inline constexpr uint32_t kGrowth = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kData = 12;
inline constexpr uint32_t kEntrySize = 8;  // {key, value}
inline constexpr uint32_t kEntryKey = 0;
inline constexpr uint32_t kEntryValue = 4;
}  // namespace KeyValueArray

// EffectRegistry (virtual table guest_data::EffectRegistry_vtable; base EffectContainerBase,
// guest_data::EffectContainerBase_vtable).
namespace EffectRegistry {
inline constexpr uint32_t kOwners = 4;                                    // owner array
inline constexpr uint32_t kClasses = 20;                                  // class array
inline constexpr uint32_t kOwnerCount = kOwners + KeyValueArray::kCount;  // +12
inline constexpr uint32_t kOwnerData = kOwners + KeyValueArray::kData;    // +16
inline constexpr uint32_t kTint = 36;
inline constexpr uint32_t kPlacementMode = 52;
inline constexpr uint32_t kTintSwitch = 53;
inline constexpr uint32_t kPaused = 54;
inline constexpr uint32_t kHeld = 55;
inline constexpr uint32_t kOwnerGrowth = 40;
inline constexpr uint32_t kClassGrowth = 20;
}  // namespace EffectRegistry

// EffectSet (lies at +216 of the owners): paused byte +20, held byte +21.
namespace EffectSet {
inline constexpr uint32_t kPaused = 20;
inline constexpr uint32_t kHeld = 21;
}  // namespace EffectSet

// Class descriptors: +0 parent, +12 create function; an effect object's typed ID at +20.
namespace EffectClass {
inline constexpr uint32_t kCreate = 12;
inline constexpr uint32_t kObjectTypeId = 20;
}  // namespace EffectClass
