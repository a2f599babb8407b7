// Layouts of the resource classes' growable record arrays (a 20-byte member with a one-slot
// virtual table and a grow step), their element records and the cell state records they hold.
#pragma once

#include <cstdint>

// --- record array (20 bytes): Array104Array, CellStateArray, PackageObjectArray, WordArray ------
namespace RecordArray {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kCapacity = 0x4;  // s32, elements the block holds
inline constexpr uint32_t kStep = 0x8;      // s32, elements per growth; 0 = automatic
inline constexpr uint32_t kCount = 0xC;     // s32, constructed elements
inline constexpr uint32_t kData = 0x10;     // the element block or 0
inline constexpr uint32_t kSize = 20;
inline constexpr int32_t kKeepStep = -1;
// The automatic step: an eighth of the size, at least 4, at most 1024 elements.
inline constexpr int32_t kAutoStepDivisor = 8;
inline constexpr int32_t kMinStep = 4;
inline constexpr int32_t kMaxStep = 1024;
}  // namespace RecordArray

// --- Array104 pair {data, count} of 104-byte items -----------------------------------------------
namespace Array104 {
inline constexpr uint32_t kData = 0x0;
inline constexpr uint32_t kCount = 0x4;
inline constexpr uint32_t kSize = 8;
}  // namespace Array104

// --- CellState (136 bytes): the runtime state of one cell of a package's section -----------------
namespace CellState {
inline constexpr uint32_t kNext = 0x0;      // list link
inline constexpr uint32_t kPrevious = 0x4;  // list link
inline constexpr uint32_t kItem = 0x8;      // list item: the record itself
inline constexpr uint32_t kChildHead = 0xC;
inline constexpr uint32_t kChildTail = 0x10;
inline constexpr uint32_t kLight = 0x14;          // 16 bytes: info block +0..+15
inline constexpr uint32_t kInfoWord = 0x24;       // info block +44
inline constexpr uint32_t kInfoFlag = 0x28;       // byte: info block +16 != 0
inline constexpr uint32_t kCurrentLight = 0x2C;   // 24 bytes: a copy of +20..+43
inline constexpr uint32_t kCurrentColour = 0x3C;  // u32 packed colour (in the copy)
inline constexpr uint32_t kCurrentFlag = 0x40;    // byte: the environment flag (in the copy)
inline constexpr uint32_t kLightBytes = 24;
inline constexpr uint32_t kItems = 0x44;         // Array104Array: one pair per data item
inline constexpr uint32_t kLoadedItems = 0x58;   // 4 x u32
inline constexpr uint32_t kLocation = 0x68;      // u16 location code
inline constexpr uint32_t kLoaded = 0x6A;        // byte
inline constexpr uint32_t kLevel = 0x6B;         // byte
inline constexpr uint32_t kMark = 0x6C;          // byte
inline constexpr uint32_t kPendingLevel = 0x6D;  // byte
inline constexpr uint32_t kRequest = 0x6E;       // byte, also the portal walk's visited mark
inline constexpr uint32_t kViewBounds = 0x70;    // 24 bytes
inline constexpr uint32_t kSize = 136;
}  // namespace CellState

// --- PackageObject (156 bytes): the fields the record arrays tear down
// ----------------------------
namespace PackageObject {
inline constexpr uint32_t kTransform = 0x0;  // 4 x 4 floats
inline constexpr uint32_t kBoxMin = 0x40;    // x, y, z, w
inline constexpr uint32_t kBoxMax = 0x50;    // x, y, z, w
inline constexpr uint32_t kParts = 0x60;     // four Array104 pairs
inline constexpr uint32_t kPartCount = 4;
inline constexpr uint32_t kEntry = 0x80;           // s32 current entry ID, -1 = switched off
inline constexpr uint32_t kBaseEntry = 0x84;       // s32
inline constexpr uint32_t kOwnerWord = 0x88;       // the owner's word at owner +64
inline constexpr uint32_t kId = 0x8C;              // s32 object ID, -1 = none
inline constexpr uint32_t kFlags = 0x90;           // u16 from the placement: flag bits
inline constexpr uint32_t kHomeCell = 0x92;        // u16 home cell number
inline constexpr uint32_t kLightBase = 0x94;       // u16 light base value
inline constexpr uint32_t kLightChannel = 0x96;    // s16 light channel index, negative = none
inline constexpr uint32_t kPlacementIndex = 0x98;  // u16
inline constexpr uint32_t kSize = 156;
inline constexpr int32_t kOff = -1;
}  // namespace PackageObject
