// The asset manager: the loaded level packages numbered through a table of package slots, the
// view items, the frame's render parameters and the list heads of the scene-object passes. Its
// growable arrays have the WordList layout (title/engine/resources/box_tree.h).
#pragma once

#include <cstdint>

namespace AssetManager {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kSlots = 0x4;          // WordList of 16-byte PackageSlots, step 64
inline constexpr uint32_t kPackages = 0x14;      // WordList of Package pointers in load order
inline constexpr uint32_t kViewItems = 0x24;     // WordList of view items, step 4
inline constexpr uint32_t kViewItems2 = 0x34;    // WordList, a subset of the view items, step 4
inline constexpr uint32_t kVisibleCells = 0x44;  // List of the visible-cell tree's roots
inline constexpr uint32_t kRenderParams = 0x4C;  // RenderParams (48 bytes)
inline constexpr uint32_t kLighting = 0x7C;      // u32, the lighting object (4276 bytes)
inline constexpr uint32_t kObjectLists = 0x80;   // u32, owned object with three arrays, or 0
inline constexpr uint32_t kObjectHeads = 0x84;   // u32, List heads, list 0 = scene-object draw list
inline constexpr uint32_t kGroupHeads = 0x88;    // u32, List heads of the object groups
inline constexpr uint32_t kResetPending = 0x8C;  // byte
inline constexpr uint32_t kObjectHeadCount = 0x8D;  // byte
inline constexpr uint32_t kGroupHeadCount = 0x8E;   // byte
inline constexpr uint32_t kWord144 = 0x90;          // u32, 0 after construction
inline constexpr uint32_t kWord148 = 0x94;          // s32, -1 after construction
inline constexpr uint32_t kBaseSize = 0x98;         // the game's class goes on from here

inline constexpr int32_t kSlotGrowBy = 64;
inline constexpr int32_t kPackageGrowBy = 8;
inline constexpr int32_t kViewItemGrowBy = 4;

// Virtual slots the engine calls (the game's class implements them).
inline constexpr uint32_t kCreateCellObjectSlot = 4;  // (Package, typed ID, CellState) -> object
inline constexpr uint32_t kReturnObjectSlot = 5;      // (object)
inline constexpr uint32_t kDrawCellObjectSlot = 6;    // (object, matrix, params, CellState)
}  // namespace AssetManager

// PackageSlot (16 bytes): a section of a package file, numbered for the life of the manager.
namespace PackageSlot {
inline constexpr uint32_t kFile = 0x0;     // u32, the PackageFile, 0 in slot 0
inline constexpr uint32_t kKey = 0x4;      // u32, 0x80000000 | class << 24 | section index
inline constexpr uint32_t kNumber = 0x8;   // s32, its own index
inline constexpr uint32_t kPackage = 0xC;  // u32, the Package in the slot, 0 = none
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kSectionKeyBase = 0x85000000u;  // sections are class 5
}  // namespace PackageSlot

// LocationCode: a cell of a loaded package in 16 bits.
namespace LocationCode {
inline constexpr uint32_t kSlotShift = 8;  // bits 8-15: the slot, a signed byte
inline constexpr uint32_t kCellMask = 0xFF;
inline constexpr uint32_t kNone = 0xFFFF;
}  // namespace LocationCode

// The slot byte of a typed asset ID (bits 16-23; 0 = every loaded package).
namespace AssetIdSlot {
inline constexpr uint32_t kShift = 16;
inline constexpr uint32_t kMask = 0x00FF0000u;
}  // namespace AssetIdSlot
