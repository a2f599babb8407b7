// Layout of a package's cell set (CellSet, at Package +260): the runtime state of the package's
// cells, its package objects, its masks and tables, and its sound slots.
#pragma once

#include <cstdint>

namespace CellSet {
inline constexpr uint32_t kFile = 0;    // the PackageFile
inline constexpr uint32_t kId = 4;      // the package ID
inline constexpr uint32_t kStates = 8;  // CellStateArray (record array)
inline constexpr uint32_t kStateCount = 20;
inline constexpr uint32_t kStateData = 24;
inline constexpr uint32_t kObjects = 28;  // PackageObjectArray (record array)
inline constexpr uint32_t kObjectCount = 40;
inline constexpr uint32_t kObjectData = 44;
inline constexpr uint32_t kMask = 48;  // grow array of words: one bit per object
inline constexpr uint32_t kMaskCapacity = 48;
inline constexpr uint32_t kMaskStep = 52;
inline constexpr uint32_t kMaskCount = 56;
inline constexpr uint32_t kMaskData = 60;
inline constexpr uint32_t kRecords28 = 64;  // Array28 pair {data, count}
inline constexpr uint32_t kRecords28Count = 68;
inline constexpr uint32_t kWords = 72;  // word array (record array)
inline constexpr uint32_t kWordsData = 88;
inline constexpr uint32_t kOwned = 92;  // grow array of owned object pointers
inline constexpr uint32_t kOwnedCapacity = 92;
inline constexpr uint32_t kOwnedStep = 96;
inline constexpr uint32_t kOwnedCount = 100;
inline constexpr uint32_t kOwnedData = 104;
inline constexpr uint32_t kSounds = 108;  // SoundList {first, last}
inline constexpr uint32_t kSlots = 116;   // 8 sound slots of 48 bytes
inline constexpr uint32_t kSlotSize = 48;
inline constexpr uint32_t kSlotCount = 8;
inline constexpr uint32_t kLevelMask = 500;  // 8 words
inline constexpr uint32_t kLevelMaskWords = 8;
inline constexpr uint32_t kMergeMode = 532;  // byte
inline constexpr uint32_t kSize = 536;
inline constexpr uint32_t kGrowStep = 4;  // of both grow arrays
inline constexpr uint32_t kBitsPerWord = 32;
}  // namespace CellSet

// What the cell set reads of the data package's entries and of its owned objects.
inline constexpr uint32_t kCellEntryItemCount = 84;  // byte of a +92 entry object: data items
inline constexpr uint32_t kEntryStateReleasing = 4;  // Package_GetEntryState84: being released
inline constexpr uint32_t kOwnedObjectFlags = 16;    // byte of an owned object
inline constexpr uint8_t kOwnedObjectUnloaded = 0x10;

// A sound slot of the cell set (48 bytes).
namespace SoundSlot {
inline constexpr uint32_t kItem = 0;  // the slot's owner list: its sound item, 0 = none
inline constexpr uint32_t kListTail = 4;
inline constexpr uint32_t kPosition = 8;   // x, y, z, w last handed to the slot
inline constexpr uint32_t kLocation = 24;  // u16
inline constexpr uint32_t kFrame = 28;
inline constexpr uint32_t kTag = 32;
inline constexpr uint32_t kChannels = 36;
inline constexpr uint32_t kState = 40;  // 0 = free
inline constexpr uint32_t kSoundId = 44;
inline constexpr int32_t kStateIdle = 0;
inline constexpr int32_t kStatePlaying = 2;
inline constexpr int32_t kStateStop = 3;
}  // namespace SoundSlot

// The sound items of the sound system, as far as the cell sounds touch them.
namespace SoundItem {
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kHandle = 24;  // ambient items: (emitter index + 1) | 0x30000000
inline constexpr uint32_t kFlags = 45;   // byte: 1 = in reach, bit 7 = release requested
inline constexpr uint32_t kMoved = 46;   // byte: 4 when the position is updated
inline constexpr uint8_t kInReach = 1;
inline constexpr uint8_t kRelease = 0x80;
inline constexpr uint8_t kReleaseAll = 0xFF;
inline constexpr uint8_t kMovedValue = 4;
inline constexpr uint32_t kAmbientTag = 0x30000000;
inline constexpr uint32_t kHandleMask = 0x0FFFFFFF;
}  // namespace SoundItem

// Classes of a sound source's typed ID ((ID >> 24) & 0x7F).
namespace SoundClass {
inline constexpr uint32_t kSound = 0x1A;
inline constexpr uint32_t kRequest = 0x1B;
inline constexpr uint32_t kSetting = 0x1C;
inline constexpr uint32_t kAssetManagerSlot = 2;  // the asset manager's virtual slot for requests
}  // namespace SoundClass

// The 256-bit mask's merge modes.
namespace MaskMerge {
inline constexpr uint8_t kEmpty = 0;
inline constexpr uint8_t kAccumulated = 1;
inline constexpr uint8_t kForced = 2;
}  // namespace MaskMerge
