// EffectRegistry (56 bytes): the owner array {owner key, effect object} and the class array
// {typed ID, class descriptor}, both KeyValueArrays, plus the tint and the state bytes.
#pragma once

#include <cstdint>

inline constexpr uint32_t kEffectRegistryVtable = 0x33A654;
inline constexpr uint32_t kEffectContainerBaseVtable = 0x33A614;

// KeyValueArray (16 bytes): capacity, growth step, count, data of 8-byte {key, value} entries.
inline constexpr uint32_t kKvCapacity = 0;
inline constexpr uint32_t kKvGrowth = 4;
inline constexpr uint32_t kKvCount = 8;
inline constexpr uint32_t kKvData = 12;

inline constexpr uint32_t kRegOwners = 4;                          // owner array
inline constexpr uint32_t kRegClasses = 20;                        // class array
inline constexpr uint32_t kRegOwnerCount = kRegOwners + kKvCount;  // +12
inline constexpr uint32_t kRegOwnerData = kRegOwners + kKvData;    // +16
inline constexpr uint32_t kRegTint = 36;
inline constexpr uint32_t kRegPlacementMode = 52;
inline constexpr uint32_t kRegTintSwitch = 53;
inline constexpr uint32_t kRegPaused = 54;
inline constexpr uint32_t kRegHeld = 55;

// EffectSet (lies at +216 of the owners): paused byte +20, held byte +21.
inline constexpr uint32_t kSetPaused = 20;
inline constexpr uint32_t kSetHeld = 21;

// Class descriptors: +0 parent, +12 create function.
inline constexpr uint32_t kDescCreate = 12;
inline constexpr uint32_t kFxObjectTypeId = 20;  // word of an effect object: its typed ID
inline constexpr uint32_t kDerivedEffectCtor = 0x217850;

// Draw pass globals.
inline constexpr uint32_t kEffectBaseMatrix = 0x470118;
inline constexpr uint32_t kCurrentWorldMatrix = 0x4700D8;
inline constexpr uint32_t kWorldMatrixChanged = 0x46FFD5;
inline constexpr uint32_t kDrawStateObject = 0x4703F0;
inline constexpr uint32_t kViewMatrix = 0x470258;
