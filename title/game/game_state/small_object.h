// SmallObject: one area of the game world (a data package and a section of it), registered at
// construction in the global registry whose index is the area's number everywhere else, with its
// 100-byte persistent record inside the game progress.
#pragma once

#include <cstdint>

namespace SmallObject {
// SmallObjectBase part (after the 120-byte TaskNode).
inline constexpr uint32_t kPackage = 120;      // the area's Package record while loaded
inline constexpr uint32_t kObjectList = 124;   // four words: first link, then the list's others
inline constexpr uint32_t kObjectListWords = 4;
inline constexpr uint32_t kBaseSize = 140;
// SmallObject.
inline constexpr uint32_t kNumberA = 140;      // s32, row of the area tables
inline constexpr uint32_t kNumberB = 144;      // s32, column
inline constexpr uint32_t kFlags = 148;
inline constexpr uint32_t kPendingPoint = 152; // Vec4
inline constexpr uint32_t kLocationCode = 168; // u16
inline constexpr uint32_t kWord172 = 172;
inline constexpr uint32_t kSoundBank = 176;    // -1 = none
inline constexpr uint32_t kDefaultKind = 180;
inline constexpr uint32_t kKindOverride = 184;
inline constexpr uint32_t kLoadStep = 188;
inline constexpr uint32_t kHoldCount = 192;
inline constexpr uint32_t kWord196 = 196;
inline constexpr uint32_t kIndex = 200;
inline constexpr uint32_t kWord204 = 204;
inline constexpr uint32_t kWord208 = 208;
inline constexpr uint32_t kHalf212 = 212;      // u16
inline constexpr uint32_t kLoadPolls = 216;
inline constexpr uint32_t kPackageKey = 220;
inline constexpr uint32_t kSectionKey = 224;
inline constexpr uint32_t kSectionHandle = 228;  // ResourceHandle, three words
inline constexpr uint32_t kSectionHandleWords = 3;
inline constexpr uint32_t kNodeTable = 240;    // NodeTable, 40 bytes
inline constexpr uint32_t kLocationFrames = 280;
inline constexpr uint32_t kLocationNode = 284;
inline constexpr uint32_t kRecord = 288;       // its SmallObjectRecord
inline constexpr uint32_t kProgressFlag = 292;
inline constexpr uint32_t kSize = 296;

inline constexpr uint32_t kFlagPendingPoint = 0x40;
inline constexpr uint16_t kNoLocation = 0xFFFF;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kRegistryLimit = 200;
inline constexpr uint32_t kLoadStepStart = 1;
inline constexpr uint32_t kTaskStateLoading = 2;
inline constexpr uint32_t kTaskStateRunning = 3;
inline constexpr uint32_t kSlotName = 32;

// The special section whose area is not a regular one, and the area whose table value is fixed.
inline constexpr uint32_t kIrregularSection = 0x0500000Au;
inline constexpr uint32_t kFixedValuePackage = 0x0100005Fu;
inline constexpr uint32_t kFixedValueSection = 0x0500000Du;
inline constexpr uint32_t kFixedTableValue = 0x28000821u;
inline constexpr uint32_t kAreaTableRowSize = 44;  // eleven words per row
// Kinds replaced by the title's default kind word.
inline constexpr uint32_t kKindA = 1, kKindB = 7, kKindC = 8;
// Return areas: areas of these packages return to the given section.
inline constexpr uint32_t kReturnPackageA = 0x0100005Bu;
inline constexpr uint32_t kReturnSectionA = 0x0500000Cu;
inline constexpr uint32_t kReturnPackageB = 0x0100005Fu;
inline constexpr uint32_t kReturnSectionB = 0x0500000Bu;
}  // namespace SmallObject

// The record words of a SmallObjectRecord beyond the save slice (SmallObjectRecord of the node
// table code holds that one and the record size).
namespace SmallObjectRecordWords {
inline constexpr uint32_t kWord0 = 0;      // start-node selector / progress key
inline constexpr uint32_t kKindOverride = 4;      // kind override for the start node
inline constexpr uint32_t kCounters = 48;  // counter of kind k at kCounters + 4 k (k = 2..9)
inline constexpr uint32_t kFlags = 88;
inline constexpr uint32_t kFirstCountedKind = 2;
inline constexpr uint32_t kLastCountedKind = 9;
inline constexpr uint32_t kPlainLimit = 0x1000000;  // below: a plain index
inline constexpr uint32_t kNoKey = 0x4A000000u;     // the progress key used for word 0 = -1
}  // namespace SmallObjectRecordWords

// A game-progress entry as the progress lookups return it.
namespace ProgressEntryWords {
inline constexpr uint32_t kA = 4;
inline constexpr uint32_t kB = 8;
inline constexpr uint32_t kC = 12;
inline constexpr uint32_t kValue = 24;
inline constexpr uint32_t kOutWords = 3;
}  // namespace ProgressEntryWords

// The three words SmallObject_GetProgressEntry copies out of an entry.
namespace ProgressEntryOut {
inline constexpr uint32_t kA = 0;
inline constexpr uint32_t kB = 4;
inline constexpr uint32_t kC = 8;
}  // namespace ProgressEntryOut

// A package-manager entry: its first word points at its name text.
namespace PackageManagerEntryName {
inline constexpr uint32_t kName = 0;
inline constexpr uint32_t kNameField = 4;  // the backslash-separated field compared with a name
inline constexpr uint32_t kSeparator = '\\';
}  // namespace PackageManagerEntryName

// The position of a scene object.
namespace SceneObjectPosition {
inline constexpr uint32_t kPosition = 200;
}  // namespace SceneObjectPosition

// The two 256-byte name buffers of FindSmallObjectByName.
namespace SmallObjectNameBuffer {
inline constexpr uint32_t kSize = 256;
}  // namespace SmallObjectNameBuffer

// Key pairs of the node-table lookups.
namespace SmallObjectKeys {
inline constexpr uint32_t kAnySecondKey = 0x42000001u;
}  // namespace SmallObjectKeys

// The load sequence, activation and unload of an area.
namespace SmallObjectLoad {
inline constexpr uint32_t kFirstStep = 1;
inline constexpr uint32_t kLastStep = 10;
inline constexpr uint32_t kLoadPolls = 2;          // extra polls after the assets answer loaded
inline constexpr uint32_t kLocationFrames = 2;     // updates before a reached location node goes
inline constexpr uint32_t kFlagFlush = 0x1;
inline constexpr uint32_t kFlagNoPlacement = 0x4;
inline constexpr uint32_t kFlagWaitCharacter = 0x8;
inline constexpr uint32_t kFlagNoCapture = 0x10;
inline constexpr uint32_t kActivationCleared = 0xE;
inline constexpr uint32_t kRecordLoadedFlag = 0x1;
inline constexpr uint8_t kPackageNewBits = 0x3;    // cleared on creation
inline constexpr uint8_t kPackageShownBit = 0x2;
inline constexpr uint8_t kPackageActiveBit = 0x1;
inline constexpr uint16_t kNoCode = 0xFFFF;
inline constexpr uint32_t kStartKind = 0x4A000000u;  // the start node searched when the record names none
inline constexpr uint32_t kAnyId = 0xFFFFFFFFu;
inline constexpr uint32_t kCharacterKind6 = 6;
inline constexpr uint32_t kStartNodeOwnPath = 0x100; // start node flag word: the kind-6 character places itself

// Virtual slots of the area.
inline constexpr uint32_t kSlotReset = 0;
inline constexpr uint32_t kSlotLoaded = 14;
inline constexpr uint32_t kSlotAssetHolder = 29;
inline constexpr uint32_t kSlotKind = 30;
inline constexpr uint32_t kSlotAssetList = 31;
inline constexpr uint32_t kSlotStep = 38;
inline constexpr uint32_t kSlotUnloading = 39;
inline constexpr uint32_t kSlotOpening = 40;
inline constexpr uint32_t kSlotPlaced = 42;
inline constexpr uint32_t kSlotSerializes = 43;
inline constexpr uint32_t kSlotUsesStartNode = 44;
inline constexpr uint32_t kSlotPlace = 46;
inline constexpr uint32_t kSlotMoveTo = 47;
// Virtual slots of cameras, characters and node objects.
inline constexpr uint32_t kSlotEnter = 10;
inline constexpr uint32_t kSlotActivate = 11;
inline constexpr uint32_t kSlotMemberPlace = 20;
}  // namespace SmallObjectLoad

// A resource node's fields the load reads beyond ResourceNode's.
namespace AreaNode {
inline constexpr uint32_t kPosition = 4;      // three f32
inline constexpr uint32_t kFlagWord = 36;
inline constexpr uint32_t kCharacterId = 60;
inline constexpr uint32_t kOrientation = 132; // three f32
inline constexpr uint8_t kFlagSelfStart = 0x10;  // node flag byte +24
}  // namespace AreaNode

// A node's game object (and a camera or character) as the activation reads it.
namespace AreaNodeObject {
inline constexpr uint32_t kActivation = 548;  // byte
inline constexpr uint8_t kNeedsActivation = 0x2;
inline constexpr uint8_t kActivating = 0x4;
inline constexpr uint8_t kSelfStarted = 0x40;
inline constexpr uint32_t kDescriptorWord = 4;  // the word of its class descriptor kept by the asset manager
}  // namespace AreaNodeObject

// The player character fields the kind-6 placement reads.
namespace AreaCharacter {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kMember = 4908;
inline constexpr uint32_t kMemberFlags = 8;   // byte of the member
inline constexpr uint8_t kMemberPlaced = 0x3;
}  // namespace AreaCharacter

// The camera owner's object whose +28 point the location test uses.
namespace AreaCamera {
inline constexpr uint32_t kPointObject = 1192;
inline constexpr uint32_t kPoint = 28;
}  // namespace AreaCamera

// A location node of the asset manager.
namespace LocationNode {
inline constexpr uint32_t kCode = 32;  // u16
}  // namespace LocationNode

// The spawn request filled by Update43cd6c.
namespace SpawnCursor {
inline constexpr uint32_t kEntryWord = 4;
inline constexpr uint32_t kEntryVector = 8;    // three words
inline constexpr uint32_t kOrientation = 20;   // four words
inline constexpr uint32_t kKind = 36;
inline constexpr uint32_t kScale = 40;         // f32
inline constexpr uint32_t kAreaIndex = 44;
inline constexpr uint32_t kWord48 = 48;
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kClearedWords = 8;   // +4..+32
inline constexpr uint32_t kFilling = 2;
}  // namespace SpawnCursor

// The in-game screen fields ResetGameStateMember132 clears.
namespace InGameScreenReset {
inline constexpr uint32_t kByte584 = 584;
inline constexpr uint32_t kWord608 = 608;
}  // namespace InGameScreenReset

// The region records of an area's section data.
namespace SectionRegions {
inline constexpr uint32_t kCount = 56;
inline constexpr uint32_t kOffset = 60;      // self-relative to the records
inline constexpr uint32_t kRecordSize = 68;
inline constexpr uint32_t kScratchSize = 256;  // the query's scratch block on the stack
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
}  // namespace SectionRegions

// A package file as the area reads it: its loaded data root.
namespace PackageFileFields {
inline constexpr uint32_t kData = 36;
}  // namespace PackageFileFields

// A link of the area's list of registered objects.
namespace AreaObjectLink {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kObject = 12;
}  // namespace AreaObjectLink
