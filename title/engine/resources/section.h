// Layouts of a package's static spatial data as it lies in the loaded package data: the data
// root's tables this subsystem reads, the Section with its cells, cell links, portal records and
// keyed asset records, and the package object's fields the section lookups use.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_tables.h"

// --- the loaded data root (a package file's +36), the parts read here --------------------------
namespace PackageDataRoot {
inline constexpr uint32_t kLoadEntryBase = 88;   // the +84 table's self-relative entry offset
inline constexpr uint32_t kCellEntryBase = 96;   // the +92 table's self-relative entry offset
inline constexpr uint32_t kFile = 64;            // back to the package file
inline constexpr uint32_t kResidentSet = 76;     // record whose +4..+16 hold 128 entry bits
inline constexpr uint32_t kLoadEntries = 84;     // IdTable of 16-byte loadable entries
inline constexpr uint32_t kCellEntries = 92;     // IdTable of 16-byte entries (u16 +4, object +12)
inline constexpr uint32_t kObjectEntries = 100;  // IdTable of 20-byte entries (object +12)
inline constexpr uint32_t kSections = 132;       // IdTable of 16-byte section entries
inline constexpr uint32_t kEntrySize16 = 16;
inline constexpr uint32_t kEntrySize20 = 20;
inline constexpr uint32_t kEntryObject = 12;  // in an entry of any of these tables
}  // namespace PackageDataRoot

// --- Section
// ---------------------------------------------------------------------------------------
namespace Section {
inline constexpr uint32_t kPlaneTree = 4;       // s32 self-relative: 32-byte plane nodes
inline constexpr uint32_t kRecordTable = 8;     // IdTable header of the 80-byte AssetRecords
inline constexpr uint32_t kRecordCount = 8;     // s16
inline constexpr uint32_t kRecordKeyed = 10;    // s16
inline constexpr uint32_t kRecords = 12;        // s32 self-relative
inline constexpr uint32_t kRecord28Count = 40;  // u32: 28-byte records of the cell set
inline constexpr uint32_t kEmitterCount = 48;   // s16: SoundEmitter records
inline constexpr uint32_t kEmitters = 52;       // s32 self-relative: 44-byte SoundEmitters
inline constexpr uint32_t kPortalCount = 56;    // s32
inline constexpr uint32_t kPortals = 60;        // s32 self-relative: 68-byte PortalRecords
inline constexpr uint32_t kOwnedSlots = 64;     // u32: owned-object slots of the cell set
inline constexpr uint32_t kCellObjectIds = 68;  // s32 self-relative: typed IDs of cell objects
inline constexpr uint32_t kObjectCount = 72;    // u32: PackageObject records
inline constexpr uint32_t kPlacements = 76;     // s32 self-relative: 60-byte PlacementRecords
inline constexpr uint32_t kWordCount = 80;      // u32: size of the cell set's word array
inline constexpr uint32_t kBoundsMin = 108;     // three floats
inline constexpr uint32_t kBoundsMax = 120;     // three floats
inline constexpr uint32_t kCellCount = 132;     // u32
inline constexpr uint32_t kCells = 136;         // SectionCell array
}  // namespace Section

// --- SectionCell (132 bytes) --------------------------------------------------------------------
namespace SectionCell {
inline constexpr uint32_t kEntry = 0;           // index into the root's +92 table
inline constexpr uint32_t kInfo = 4;            // s32 self-relative: the cell's info block
inline constexpr uint32_t kAmbientCount = 16;   // s16
inline constexpr uint32_t kAmbientList = 20;    // s32 self-relative: u16 emitter indices
inline constexpr uint32_t kLinkCount = 24;      // s32
inline constexpr uint32_t kLinks = 28;          // s32 self-relative: CellLinks
inline constexpr uint32_t kObjectBlock = 32;    // s32 self-relative
inline constexpr uint32_t kStreamEntry = 44;    // typed ID, then index into the +84 table
inline constexpr uint32_t kNeededEntries = 48;  // 4 x u32
inline constexpr uint32_t kCellMask = 64;        // 8 x u32: cells this one hides
inline constexpr uint32_t kBox = 96;            // 24-byte compact box
inline constexpr uint32_t kChannelMask = 120;
inline constexpr uint32_t kTriggerCount = 124;
inline constexpr uint32_t kTriggers = 128;  // s32 self-relative, 4-byte entries
inline constexpr uint32_t kSize = 132;
}  // namespace SectionCell

// --- SoundTrigger (4 bytes): one entry of a cell's trigger list
// ---------------------------------
namespace SoundTrigger {
inline constexpr uint32_t kChannel = 0;  // byte: the channel's bit number
inline constexpr uint32_t kEmitter = 2;  // u16: index of the section's SoundEmitter
inline constexpr uint32_t kSize = 4;
}  // namespace SoundTrigger

// --- CellLink (8 bytes), stored in groups
// ----------------------------------------------------------
namespace CellLink {
inline constexpr uint32_t kCell = 0;       // s16, a cell of the same package (group's first link)
inline constexpr uint32_t kNeighbour = 2;  // s16, group's first link; negative = nowhere
inline constexpr uint32_t kPortal = 4;     // s16
inline constexpr uint32_t kFurther = 6;    // u8, group's first link: links that follow
inline constexpr uint32_t kSide = 7;       // u8, the side the portal must be seen from
inline constexpr uint32_t kSize = 8;
}  // namespace CellLink

// SoundEmitter (44 bytes): a positioned sound, setting or request of a cell.
namespace SoundEmitter {
inline constexpr uint32_t kSoundId = 0;   // -1 = none
inline constexpr uint32_t kPosition = 4;  // x, y, z
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kId = 20;         // typed ID: its class selects the action
inline constexpr uint32_t kParameter = 28;  // byte
inline constexpr uint32_t kRequest1 = 29;   // byte
inline constexpr uint32_t kRequest2 = 30;   // byte
inline constexpr uint32_t kBankByte = 31;   // byte, from the bank entry
inline constexpr uint32_t kVolume = 32;     // float
inline constexpr uint32_t kRadius = 36;     // float; the marker value = the bank's defaults
inline constexpr uint32_t kCell = 40;
inline constexpr uint32_t kSize = 44;
inline constexpr uint32_t kFlagOff = 0x1;
inline constexpr uint32_t kFlagAnyCell = 0x40;
}  // namespace SoundEmitter

// A +92 entry of the data root: the index into the +84 table and the object with its
// dependent-entry list.
namespace CellEntry {
inline constexpr uint32_t kLoadIndex = 4;  // u16, low 15 bits
inline constexpr uint16_t kLoadIndexMask = 0x7FFF;
inline constexpr uint32_t kDependentCount = 84;  // byte of the object
inline constexpr uint32_t kStreamed = 85;        // byte of the object: its dependents stream
inline constexpr uint32_t kDependents = 88;      // 20-byte records of the object
inline constexpr uint32_t kDependentSize = 20;
inline constexpr uint32_t kReleasedClass = 0x23000000;  // class bits of dependents advanced
inline constexpr uint32_t kClassMask = 0x7F000000;
}  // namespace CellEntry

// The object block of a cell (SectionCell +32).
namespace CellObjects {
inline constexpr uint32_t kCount = 0;    // u32
inline constexpr uint32_t kIndices = 4;  // s32 self-relative: u16 PackageObject indices
inline constexpr uint32_t kTree = 8;     // s32 self-relative: the cell's BoxTreeNode root
}  // namespace CellObjects

// The info block of a cell (SectionCell +4).
namespace CellInfo {
inline constexpr uint32_t kLight = 0;  // 16 bytes
inline constexpr uint32_t kFlagWord = 16;
inline constexpr uint32_t kEnvironmentFlags = 32;  // bit 0: follow the viewer; bit 16: pass colour
inline constexpr uint32_t kPassColour = 40;        // low 24 bits: the pass colour
inline constexpr uint32_t kWord44 = 44;
inline constexpr uint32_t kOwnedSlot = 56;  // s32 index into the owned-object vector, -1 = none
inline constexpr uint32_t kFollowHeight = 60;  // f32, height of an object that follows the viewer
inline constexpr uint32_t kHasPassColour = 0x10000;
inline constexpr uint32_t kFollowsViewer = 0x1;
}  // namespace CellInfo

// PlacementRecord (60 bytes): one placed object of the package data.
namespace PlacementRecord {
inline constexpr uint32_t kObjectId = 0;
inline constexpr uint32_t kPosition = 4;  // x, y, z
inline constexpr uint32_t kAngles = 20;   // x, y, z
inline constexpr uint32_t kScale = 32;    // x, y, z
inline constexpr uint32_t kFlags = 44;         // u16: 0x10 no visibility tests, 0x20 animated
inline constexpr uint32_t kHomeCell = 46;      // u16: the object's home cell
inline constexpr uint32_t kEntryId = 48;       // model ID in the root's +100 table
inline constexpr uint32_t kLightBase = 52;     // u16: light base value
inline constexpr uint32_t kLightChannel = 54;  // s16: light channel index, negative = none
inline constexpr uint32_t kSize = 60;
}  // namespace PlacementRecord

// The model object of an entry of the root's +100 table: its local box and its tagged block.
namespace ModelEntry {
inline constexpr uint32_t kBox = 16;   // 32-byte BoundingBox
inline constexpr uint32_t kTags = 64;  // tagged block; byte +64 is its tag mask
}  // namespace ModelEntry

namespace PortalRecord {
inline constexpr uint32_t kCell = 0;        // s16, the cell on its first side
inline constexpr uint32_t kOtherCell = 2;   // s16, the cell on its other side, kNoCell = none here
inline constexpr uint16_t kNoCell = 0xFFFF;
inline constexpr uint32_t kFlags = 4;          // byte, bit 0: special (closed) portal
inline constexpr uint8_t kSpecial = 0x01;
inline constexpr uint32_t kDistanceLimit = 12;  // f32, used when 1.0 or more
inline constexpr uint32_t kObjectData = 16;
inline constexpr uint32_t kCorners = 20;     // four corners of three floats
inline constexpr uint32_t kCornerSize = 12;
inline constexpr uint32_t kCornerCount = 4;  // s32 self-relative: the portal's object data
inline constexpr uint32_t kSize = 68;
}  // namespace PortalRecord

// --- AssetRecord (80 bytes) and its point items (40 bytes) ---------------------------------------
namespace AssetRecord {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kKind = 28;        // u16
inline constexpr uint32_t kPointCount = 72;  // s32
inline constexpr uint32_t kPoints = 76;      // s32 self-relative
inline constexpr uint32_t kSize = 80;
inline constexpr uint16_t kKindExcluded = 2;  // not taken by the nearest-point search
}  // namespace AssetRecord

namespace AssetPoint {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kFlags = 28;
inline constexpr uint32_t kSize = 40;
}  // namespace AssetPoint

// --- Package: the asset manager's record of one level region (816 bytes) -------------------------
namespace Package {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kActive = 16;        // byte, bit 0: the package is drawn
inline constexpr uint32_t kFile = 28;          // the PackageFile
inline constexpr uint32_t kId = 32;            // typed ID of the section entry
inline constexpr uint32_t kGeneration = 36;    // s32, -1 = unresolved
inline constexpr uint32_t kBounds = 44;        // 32-byte box of the section
inline constexpr uint32_t kRenderParams = 76;  // RenderParams (48 bytes)
inline constexpr uint32_t kCellSet = 260;      // the CellSet
inline constexpr uint32_t kObjectCount = 300;  // the cell set's PackageObject array size
inline constexpr uint32_t kObjectData = 304;   // and its data
// The hit list of the box-tree queries: a word list (capacity, step, count, storage) whose step
// is 4 at creation and 64 once the package is initialised; the destructor frees its storage.
inline constexpr uint32_t kHits = 796;
inline constexpr uint32_t kHitStep = 800;
inline constexpr uint32_t kHitCount = 804;
inline constexpr uint32_t kHitData = 808;
inline constexpr uint32_t kSlot = 812;  // low byte: slot in the asset manager
inline constexpr uint32_t kSize = 816;
inline constexpr uint32_t kHitStepCreated = 4;
inline constexpr uint32_t kHitStepInitialised = 64;
}  // namespace Package

// The object (+12) of the entry for `id` in the data root's IdTable at `table` (entries of
// `size` bytes), or 0 when the ID is absent or the entry or its object is 0. `ret` is the
// return address of the IdTable_Find call.
uint32_t root_entry_object(GuestContext& c, uint32_t ret, uint32_t table, uint32_t id,
                           uint32_t size);

// The package's Section found through its file's data root, or 0 when the file, the root, the
// table entry or the section is missing; the root in *root (0 without one). `ret` is the return
// address of the IdTable_Find call.
uint32_t package_section_of(GuestContext& c, uint32_t ret, uint32_t package, uint32_t* root);

// Entries a sphere query of the section (Section_CollectCellsInSphere) may write: the cell of
// the point and at most one per link group of that cell, so 1 + the largest link count.
uint32_t section_sphere_cells_room(uint32_t section);
