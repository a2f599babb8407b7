// ResourceNode: one placement of an object in the data of the SmallObject that placed it, and the
// records it reaches.
#pragma once

#include <cstdint>

namespace ResourceNode {
inline constexpr uint32_t kLoadState = 16;
inline constexpr uint32_t kFlags = 24;          // u16; bits 0x80 and 0x100 cleared after a creation
inline constexpr uint32_t kQuery = 28;          // the embedded ModelQuery
inline constexpr uint32_t kOptions = 92;        // bit 0x100: its object is factory-made
inline constexpr uint32_t kTemplate = 160;     // the ObjectTemplate of the placed object, or 0
inline constexpr uint32_t kOwner = 168;        // the SmallObject whose node table holds the node
inline constexpr uint32_t kObject = 188;       // the RegisteredObject made for the node

inline constexpr uint32_t kSlotForward15 = 15;
inline constexpr uint32_t kSlotCreationRecord = 19;
inline constexpr uint32_t kSlotBroadcast9 = 9;
inline constexpr uint32_t kLoadStateLoading = 2;
inline constexpr uint32_t kLoadStateLoaded = 3;
inline constexpr uint32_t kOptionFactoryMade = 0x100;
inline constexpr uint16_t kFlagsClearedByCreation = 0x180;
}  // namespace ResourceNode

// The placement record a node's data gives for its object.
namespace NodePlacementRecord {
inline constexpr uint32_t kPosition = 12;      // f32 x, y, z
inline constexpr uint32_t kRotation = 24;      // f32 x, y, z
}  // namespace NodePlacementRecord

// The SmallObject's list of the registered objects whose nodes it holds (category 3), its package
// key and its save-data hook.
namespace SmallObjectLists {
inline constexpr uint32_t kObjectList = 124;   // a RegistryList
inline constexpr uint32_t kPackageKey = 220;   // key of its package file
inline constexpr uint32_t kSlotKeepsSaveData = 43;
}  // namespace SmallObjectLists
