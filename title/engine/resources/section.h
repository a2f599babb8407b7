// Layouts of a package's static spatial data as it lies in the loaded package data: the data
// root's tables this subsystem reads, the Section with its cells, cell links, portal records and
// keyed asset records, and the package object's fields the section lookups use.
#pragma once

#include <cstdint>

// --- the loaded data root (a package file's +36), the parts read here --------------------------
namespace PackageDataRoot {
inline constexpr uint32_t kFile = 64;           // back to the package file
inline constexpr uint32_t kResidentSet = 76;    // record whose +4..+16 hold 128 entry bits
inline constexpr uint32_t kLoadEntries = 84;    // IdTable of 16-byte loadable entries
inline constexpr uint32_t kCellEntries = 92;    // IdTable of 16-byte entries (u16 +4, object +12)
inline constexpr uint32_t kObjectEntries = 100; // IdTable of 20-byte entries (object +12)
inline constexpr uint32_t kSections = 132;      // IdTable of 16-byte section entries
inline constexpr uint32_t kEntrySize16 = 16;
inline constexpr uint32_t kEntrySize20 = 20;
inline constexpr uint32_t kEntryObject = 12;    // in an entry of any of these tables
}  // namespace PackageDataRoot

// --- Section ---------------------------------------------------------------------------------------
namespace Section {
inline constexpr uint32_t kPlaneTree = 4;     // s32 self-relative: 32-byte plane nodes
inline constexpr uint32_t kRecordTable = 8;   // IdTable header of the 80-byte AssetRecords
inline constexpr uint32_t kRecordCount = 8;   // s16
inline constexpr uint32_t kRecordKeyed = 10;  // s16
inline constexpr uint32_t kRecords = 12;      // s32 self-relative
inline constexpr uint32_t kPortalCount = 56;  // s32
inline constexpr uint32_t kPortals = 60;      // s32 self-relative: 68-byte PortalRecords
inline constexpr uint32_t kBoundsMin = 108;   // three floats
inline constexpr uint32_t kBoundsMax = 120;   // three floats
inline constexpr uint32_t kCells = 136;       // SectionCell array
}  // namespace Section

// --- SectionCell (132 bytes) --------------------------------------------------------------------
namespace SectionCell {
inline constexpr uint32_t kEntry = 0;          // index into the root's +92 table
inline constexpr uint32_t kInfo = 4;           // s32 self-relative: the cell's info block
inline constexpr uint32_t kAmbientCount = 16;  // s16
inline constexpr uint32_t kAmbientList = 20;   // s32 self-relative: u16 emitter indices
inline constexpr uint32_t kLinkCount = 24;     // s32
inline constexpr uint32_t kLinks = 28;         // s32 self-relative: CellLinks
inline constexpr uint32_t kObjectBlock = 32;   // s32 self-relative
inline constexpr uint32_t kStreamEntry = 44;   // typed ID, then index into the +84 table
inline constexpr uint32_t kNeededEntries = 48; // 4 x u32
inline constexpr uint32_t kBox = 96;           // 24-byte compact box
inline constexpr uint32_t kChannelMask = 120;
inline constexpr uint32_t kTriggerCount = 124;
inline constexpr uint32_t kTriggers = 128;     // s32 self-relative, 4-byte entries
inline constexpr uint32_t kSize = 132;
}  // namespace SectionCell

// --- CellLink (8 bytes), stored in groups ----------------------------------------------------------
namespace CellLink {
inline constexpr uint32_t kNeighbour = 2;   // s16, group's first link; negative = nowhere
inline constexpr uint32_t kPortal = 4;      // s16
inline constexpr uint32_t kFurther = 6;     // u8, group's first link: links that follow
inline constexpr uint32_t kSize = 8;
}  // namespace CellLink

namespace PortalRecord {
inline constexpr uint32_t kSize = 68;
}  // namespace PortalRecord

// --- AssetRecord (80 bytes) and its point items (40 bytes) ---------------------------------------
namespace AssetRecord {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kKind = 28;        // u16
inline constexpr uint32_t kPointCount = 72;  // s32
inline constexpr uint32_t kPoints = 76;      // s32 self-relative
inline constexpr uint32_t kSize = 80;
inline constexpr uint16_t kKindExcluded = 2; // not taken by the nearest-point search
}  // namespace AssetRecord

namespace AssetPoint {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kFlags = 28;
inline constexpr uint32_t kSize = 40;
}  // namespace AssetPoint

// A 32-byte bounds box {minimum x, y, z, w; maximum x, y, z, w}.
namespace BoundsBox {
inline constexpr uint32_t kMin = 0;
inline constexpr uint32_t kMax = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace BoundsBox

// --- Package: the asset manager's record of one level region (816 bytes) -------------------------
namespace Package {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kFile = 28;         // the PackageFile
inline constexpr uint32_t kId = 32;           // typed ID of the section entry
inline constexpr uint32_t kGeneration = 36;   // s32, -1 = unresolved
inline constexpr uint32_t kBounds = 44;       // 32-byte box of the section
inline constexpr uint32_t kCellSet = 260;     // the CellSet
inline constexpr uint32_t kWord796 = 796;
inline constexpr uint32_t kState = 800;       // 4 at creation, 64 once initialised
inline constexpr uint32_t kWord804 = 804;
inline constexpr uint32_t kOwnedBlock = 808;  // freed by the destructor
inline constexpr uint32_t kSlot = 812;        // low byte: slot in the asset manager
inline constexpr uint32_t kSize = 816;
inline constexpr uint32_t kStateCreated = 4;
inline constexpr uint32_t kStateInitialised = 64;
}  // namespace Package
