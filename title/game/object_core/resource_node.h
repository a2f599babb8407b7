// ResourceNode: one placement of an object in the data of the SmallObject that placed it, and the
// records it reaches.
#pragma once

#include <cstdint>

namespace ResourceNode {
inline constexpr uint32_t kPosition = 4;        // f32 x, y, z
inline constexpr uint32_t kLoadState = 16;      // s32, the states below
inline constexpr uint32_t kRange = 20;          // f32 activation range
inline constexpr uint32_t kFlags = 24;          // u16; bits 0x80 and 0x100 cleared after a creation
inline constexpr uint32_t kRetryCount = 26;     // u16 type-package retries
inline constexpr uint32_t kQuery = 28;          // the embedded ModelQuery
inline constexpr uint32_t kTypeKey = 40;        // typed ID of the node's type package, 0 none
inline constexpr uint32_t kOptions = 92;        // option word 10 of the placement
inline constexpr uint32_t kFloatParam = 96;     // option word 11
inline constexpr uint32_t kSubRecordIndex = 100;  // option word 12
inline constexpr uint32_t kChildren = 116;      // eight s16 child indices into the owner's NodeTable
inline constexpr uint32_t kRotation = 132;      // f32 x, y, z
inline constexpr uint32_t kExtraWord = 144;     // the trailing word of presence bit 28
inline constexpr uint32_t kLocation = 148;      // u16 location code of the position
inline constexpr uint32_t kSubRecords = 152;    // array of 20-byte sub-records, or 0
inline constexpr uint32_t kHalf156 = 156;       // u16
inline constexpr uint32_t kRecordIndex = 158;   // s16 index of the placement record, -1 none
inline constexpr uint32_t kTemplate = 160;      // the ObjectTemplate of the placed object, or 0
inline constexpr uint32_t kSaveOffset = 164;    // BitStream offset of the node's save data
inline constexpr uint32_t kOwner = 168;         // the SmallObject whose node table holds the node
inline constexpr uint32_t kTypePackage = 172;   // package file of the type key, or 0
inline constexpr uint32_t kWalkStamp = 176;
inline constexpr uint32_t kReadyStamp = 180;
inline constexpr uint32_t kActiveStamp = 184;
inline constexpr uint32_t kObject = 188;        // the RegisteredObject made for the node
inline constexpr uint32_t kKeyPair = 192;       // the node's own {key41, key42}
inline constexpr uint32_t kSize = 200;

inline constexpr uint32_t kSlotTypeDescriptor = 0;
inline constexpr uint32_t kSlotRange = 4;
inline constexpr uint32_t kSlotActivity5 = 5;
inline constexpr uint32_t kSlotActivity6 = 6;
inline constexpr uint32_t kSlotActivity7 = 7;
inline constexpr uint32_t kSlotAfterSetup = 8;
inline constexpr uint32_t kSlotBroadcast9 = 9;
inline constexpr uint32_t kSlotPrepareLoad = 11;
inline constexpr uint32_t kSlotReady = 12;
inline constexpr uint32_t kSlotLoadStep = 13;
inline constexpr uint32_t kSlotWantsLoad = 14;
inline constexpr uint32_t kSlotForward15 = 15;
inline constexpr uint32_t kSlotUnloadHook = 16;
inline constexpr uint32_t kSlotTransferState = 17;
inline constexpr uint32_t kSlotCreationRecord = 19;

inline constexpr uint32_t kLoadStateInitial = 0;
inline constexpr uint32_t kLoadStateIdle = 1;
inline constexpr uint32_t kLoadStateLoading = 2;
inline constexpr uint32_t kLoadStateLoaded = 3;
inline constexpr uint32_t kLoadStateReleased = 4;

inline constexpr uint16_t kInitialFlags = 0x8E;
inline constexpr uint32_t kInitialRangeBits = 0x41200000u;  // 10.0
inline constexpr uint32_t kNoSaveSlot = 0x7FFFFFFFu;

// Node flags (+24).
inline constexpr uint16_t kFlagDistanceTest = 0x02;
inline constexpr uint16_t kFlagLocationTest = 0x04;
inline constexpr uint16_t kFlagTypeReference = 0x08;
inline constexpr uint16_t kFlagOption100 = 0x10;
inline constexpr uint16_t kFlagLoadFrozen = 0x20;
inline constexpr uint16_t kFlagLoadHeld = 0x40;
inline constexpr uint16_t kFlagOwnerMarked = 0x100;
inline constexpr uint16_t kFlagMinDistanceTest = 0x200;
inline constexpr uint16_t kFlagSlot5Held = 0x400;

// Option bits (+92).
inline constexpr uint32_t kOptionHoldLoad = 0x01;
inline constexpr uint32_t kOptionOwnFloat = 0x02;
inline constexpr uint32_t kOptionSubRecord = 0x04;
inline constexpr uint32_t kOptionNoTypeReference = 0x08;
inline constexpr uint32_t kOptionHasChildren = 0x20;
inline constexpr uint32_t kOptionNoDistanceTest = 0x40;
inline constexpr uint32_t kOptionNoLocationTest = 0x80;
inline constexpr uint32_t kOptionFactoryMade = 0x100;
inline constexpr uint32_t kOptionMinDistanceTest = 0x400;

inline constexpr uint32_t kPresenceWord27 = 0x08000000u;
inline constexpr uint32_t kPresenceWord28 = 0x10000000u;

inline constexpr uint16_t kFlagsClearedByCreation = 0x180;
}  // namespace ResourceNode

// The placement record a node's data gives for its object.
namespace NodePlacementRecord {
inline constexpr uint32_t kPosition = 12;      // f32 x, y, z
inline constexpr uint32_t kRotation = 24;      // f32 x, y, z
inline constexpr uint32_t kKeyIndex = 0;      // u16 index into the node section's key table
}  // namespace NodePlacementRecord

// The 20-byte sub-records a node class hangs at ResourceNode::kSubRecords.
namespace NodeSubRecord {
inline constexpr uint32_t kSize = 20;
}  // namespace NodeSubRecord

// The SmallObject's list of the registered objects whose nodes it holds (category 3), its package
// key and its save-data hook.
namespace SmallObjectLists {
inline constexpr uint32_t kPackageResource = 120;  // its package resource object
inline constexpr uint32_t kObjectList = 124;   // a RegistryList
inline constexpr uint32_t kPackageKey = 220;   // key of its package file
inline constexpr uint32_t kFixedSaveSize = 196;  // save bytes of its nodes, 0: as measured
inline constexpr uint32_t kRecord = 288;       // its SmallObjectRecord
inline constexpr uint32_t kOwnerFlags = 148;   // byte; bit 0x02 marks its nodes with flag 0x100
inline constexpr uint8_t kOwnerMarksNodes = 0x02;
inline constexpr uint32_t kSlotKeepsSaveData = 43;
inline constexpr uint32_t kSlotFloatParam = 45;
}  // namespace SmallObjectLists

// The package file of a node's type key, as the readiness check sees it.
namespace NodeTypePackage {
inline constexpr uint32_t kLoadedRoot = 36;  // root of its loaded data, 0 until loaded
}  // namespace NodeTypePackage
