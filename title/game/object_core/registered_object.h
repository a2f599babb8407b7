// RegisteredObject: the base class of every game object (552 bytes): serial ID, key-pair template,
// resource node, category flags with four registry links, the embedded scene member, two item
// lists, the life state and the list of package references the object releases when destroyed.
#pragma once

#include <cstdint>

#include "title/game/object_core/registered_object_scene.h"

namespace RegisteredObject {
inline constexpr uint32_t kSceneObject = 4;      // the SceneObject standing for the object
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kTemplate = 12;        // ObjectTemplate (key pair first), or 0
inline constexpr uint32_t kResourceNode = 16;    // ResourceNode, or 0
inline constexpr uint32_t kSavedGroupMask = 20;  // scene group mask kept while deactivated
inline constexpr uint32_t kCategoryFlags = 24;
inline constexpr uint32_t kLinks = 28;           // four RegistryLinks, category n at +16 n
inline constexpr uint32_t kStepCounter = 92;
inline constexpr uint32_t kSceneMember = 96;     // RegisteredObjectSceneEx built in place
inline constexpr uint32_t kDistanceStep = 484;   // step counter at the last measurement, -1 never
inline constexpr uint32_t kDistanceSq = 488;     // f32 squared distance of that measurement
inline constexpr uint32_t kAttachedRecord = 492;
inline constexpr uint32_t kItemListA = 496;      // RegistryList-shaped {head, tail, count, word}
inline constexpr uint32_t kItemListB = 512;
inline constexpr uint32_t kLifeState = 528;
inline constexpr uint32_t kReferences = 532;     // RegistryList of ReferenceEntry blocks
inline constexpr uint32_t kActivity = 548;
inline constexpr uint32_t kSize = 552;

inline constexpr uint32_t kCategories = 4;
inline constexpr uint32_t kLastAssetManagerCategory = 2;  // categories 0..2: the AssetManager's
inline constexpr uint32_t kSmallObjectCategory = 3;       // category 3: the node owner's list
inline constexpr uint32_t kAssetManagerCategoryBits = 7;
inline constexpr uint32_t kSmallObjectCategoryBit = 8;
inline constexpr uint32_t kBehaviourCategoryBit = 4;      // category 2

inline constexpr uint32_t kNeverMeasured = 0xFFFFFFFFu;
inline constexpr uint32_t kFarthestBits = 0x7F7FFFFFu;    // the largest finite float

// Life states (+528).
inline constexpr uint32_t kLifeConstructed = 0;
inline constexpr uint32_t kLifeRunning = 2;
inline constexpr uint32_t kLifeDestroyed = 3;

// Activity flags (+548).
inline constexpr uint32_t kDeactivated = 1;
inline constexpr uint32_t kSuspended = 2;
inline constexpr uint32_t kSuspendAcknowledged = 4;

// Virtual slots.
inline constexpr uint32_t kSlotDeletingDtor = 1;
inline constexpr uint32_t kSlotUnloadQuery = 12;  // 3: its node may unload
inline constexpr uint32_t kSlot14 = 14;
inline constexpr uint32_t kSlotPreDestroy = 18;
inline constexpr uint32_t kSlotNodeForward = 20;  // what ResourceNode_ForwardToObject answers
inline constexpr uint32_t kSlot29 = 29;
inline constexpr uint32_t kSlot30 = 30;
}  // namespace RegisteredObject

// ReferenceEntry: a heap node of the reference list: the first three words of a RegistryLink,
// then the key of the package reference the object holds.
namespace ReferenceEntry {
inline constexpr uint32_t kKey = 12;
}  // namespace ReferenceEntry

// RootObject: the bare 8-byte object over the EngineObject base.
namespace RootObject {
inline constexpr uint32_t kSize = 8;
}  // namespace RootObject
