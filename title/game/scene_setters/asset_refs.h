// The reference-counted asset references: the manager with its fixed pool of 128 entries, the
// entries' lists, and the three load targets every entry holds (package, package-manager file,
// package item), of which the entry's kind picks one.
#pragma once

#include <cstdint>

namespace AssetRefManager {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kPendingWork = 4;   // u32, non-zero while the next update has work
inline constexpr uint32_t kLoadSuspend = 8;   // u32, no load starts while non-zero
inline constexpr uint32_t kEntries = 16;      // AssetRefEntry[128]
inline constexpr uint32_t kPool = 13328;      // AssetRefList of the free entries
inline constexpr uint32_t kActive = 13344;    // AssetRefList of the entries in use
inline constexpr uint32_t kEntryCount = 128;
}  // namespace AssetRefManager

namespace AssetRefList {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kWord12 = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace AssetRefList

// Offsets from the entry's start; the entry's own methods get this = entry + kObject.
namespace AssetRefEntry {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kPrev = 4;
inline constexpr uint32_t kList = 8;
inline constexpr uint32_t kObject = 12;        // vtable of the entry object
inline constexpr uint32_t kKind = 16;
inline constexpr uint32_t kLoadPending = 20;   // 1: the target's load is still to be started
inline constexpr uint32_t kCount = 24;         // s32 users; below 0 the updates that saw it released
inline constexpr uint32_t kPackageTarget = 28;
inline constexpr uint32_t kFileTarget = 40;
inline constexpr uint32_t kItemTarget = 80;
inline constexpr uint32_t kActiveTarget = 96;  // the target of the entry's kind
inline constexpr uint32_t kPollCount = 100;    // s32 polls that found the package not loaded
inline constexpr uint32_t kSize = 104;

inline constexpr uint32_t kKindPackage = 1;
inline constexpr uint32_t kKindFile = 2;
inline constexpr uint32_t kKindItem = 3;
inline constexpr int32_t kCountUnload = -2;     // a released entry is unloaded here
inline constexpr int32_t kCountCollectMin = -6; // file and item entries are freed below this
inline constexpr int32_t kPollReport = 1000;    // polls past this name the package's state
}  // namespace AssetRefEntry

// Virtual slots of the load targets.
namespace AssetTarget {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kEntry = 4;  // the package-manager entry
inline constexpr uint32_t kSlotStartLoad = 0;
inline constexpr uint32_t kSlotUnload = 1;
inline constexpr uint32_t kSlotGetName = 2;
inline constexpr uint32_t kSlotIsReady = 3;
inline constexpr uint32_t kSlotGetState = 5;
}  // namespace AssetTarget

namespace PackageTarget {
inline constexpr uint32_t kEntry = 4;
inline constexpr uint32_t kKey = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace PackageTarget

namespace FileTarget {
inline constexpr uint32_t kEntry = 4;          // 0 when none
inline constexpr uint32_t kRequest = 8;        // the 32-byte load request
inline constexpr uint32_t kRequestData = 28;   // request +20: the loaded data
inline constexpr uint32_t kRequestState = 32;  // request +24: 3 loaded, 0 nothing held
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kStateLoaded = 3;
}  // namespace FileTarget

namespace ItemTarget {
inline constexpr uint32_t kEntry = 4;
inline constexpr uint32_t kKey = 8;
inline constexpr uint32_t kItem = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace ItemTarget

// Typed-ID classes of an asset ID list, and the package-manager entry word that marks a package.
namespace AssetIdClass {
inline constexpr uint32_t kMask = 0x7F000000;
inline constexpr uint32_t kPackage = 0x01000000;
inline constexpr uint32_t kItem = 0x08000000;
inline constexpr uint32_t kPackageEntryKind = 240;  // PackageFileRecord::kKind of a package
}  // namespace AssetIdClass

// The operations of AssetRefManager_Request.
namespace AssetRequest {
inline constexpr uint32_t kAcquire = 1;
inline constexpr uint32_t kRelease = 2;
inline constexpr uint32_t kQuery = 3;
}  // namespace AssetRequest

// The task-node word TaskNode_SetDefaultAssetList sets a bit in.
namespace AssetListTaskNode {
inline constexpr uint32_t kFlags148 = 148;
inline constexpr uint32_t kDefaultListFlag = 0x20;
}  // namespace AssetListTaskNode
