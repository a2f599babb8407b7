// Layouts of the data packages: the loaded block (DataPackage) with its fifteen typed tables, the
// package and part objects that load it, the lazy references into its tables and the records it
// creates at load.
#pragma once

#include <cstdint>

// PackageRef (16 bytes, embedded in many objects): {package, typed ID} with the entry cached until
// the package's generation changes.
namespace PackageRef {
inline constexpr uint32_t kPackage = 0x0;     // u32, the PackageFile, 0 = none
inline constexpr uint32_t kId = 0x4;          // u32, typed ID of the wanted entry
inline constexpr uint32_t kGeneration = 0x8;  // s32, generation of the last resolve, -1 = none
inline constexpr uint32_t kEntry = 0xC;       // u32, cached entry address, 0 = none
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kUnresolved = 0xFFFFFFFFu;
}  // namespace PackageRef

// The fields shared by the two package object classes (their base class holds the read request,
// the loaded block and the state).
namespace PackageObject {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kNode = 0x4;        // ListNode {previous, next} on a manager list
inline constexpr uint32_t kRequest = 0xC;     // u32, the 64-byte read request, 0 = none
inline constexpr uint32_t kFileWord = 0x10;   // u32, first word of the manager's file record
inline constexpr uint32_t kBlock = 0x14;      // u32, the loaded block, 0 = none
inline constexpr uint32_t kState = 0x18;      // s32, load state (below)
inline constexpr uint32_t kQueueValue = 0x1C;  // u32, written by the manager's queue call
inline constexpr uint32_t kBaseSize = 32;       // the base class alone (a temporary on the stack)

// Load states.
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kQueued = 1;
inline constexpr uint32_t kReading = 2;
inline constexpr uint32_t kLoaded = 3;
inline constexpr uint32_t kReleasing = 4;  // out of use, countdown running, data kept
inline constexpr uint32_t kFailed = 5;
inline constexpr uint32_t kNotFound = 6;   // no size could be found for the data

// Virtual slots.
inline constexpr uint32_t kDeleteSlot = 1;  // (flags): bit 0 frees the object
inline constexpr uint32_t kBeginLoadSlot = 2;   // -> AL
inline constexpr uint32_t kFinishLoadSlot = 3;  // -> AL
inline constexpr uint32_t kUnloadSlot = 4;

// Release countdown when an object leaves use, in maintenance passes.
inline constexpr int8_t kCountdownStart = 4;
}  // namespace PackageObject

// The 64-byte read request of a package object.
namespace ReadRequest {
inline constexpr uint32_t kByteSize = 0x30;  // u32, bytes to read
inline constexpr uint32_t kFileOffset = 0x34;
inline constexpr uint32_t kLocations = 0x0;  // 4 RequestLocation
inline constexpr uint32_t kTicket = 0x38;  // u32, load slot in bits 0-7, sequence above
inline constexpr uint32_t kBuffer = 0x3C;  // u32, the read buffer, 0 until allocated
}  // namespace ReadRequest

// A location of a read request: {data-file name, offset in it, present byte}.
namespace RequestLocation {
inline constexpr uint32_t kName = 0x0;     // u32, zero-terminated file name
inline constexpr uint32_t kOffset = 0x4;   // u32
inline constexpr uint32_t kPresent = 0x8;  // byte, 1 when taken from a package record
inline constexpr uint32_t kSize = 12;
}  // namespace RequestLocation

// PackageFile (44 bytes): one per package. Its base fields are PackageObject's.
namespace PackageFile {
inline constexpr uint32_t kPartsCountingDown = 0x20;  // u16, parts in release countdown
inline constexpr uint32_t kCountdown = 0x22;          // s8, own release countdown
inline constexpr uint32_t kRefreshNeeded = 0x23;      // byte, tables must be fixed up again
inline constexpr uint32_t kDataPackage = 0x24;        // u32, 0 until loaded and while released
inline constexpr uint32_t kGeneration = 0x28;         // s32, -1 at construction
inline constexpr uint32_t kObjectSize = 44;
}  // namespace PackageFile

// PackagePart (44 bytes): one per part of a package loaded on demand.
namespace PackagePart {
inline constexpr uint32_t kIndex = 0x20;               // s32, row of the part table
inline constexpr uint32_t kOwner = 0x24;               // u32, the PackageFile
inline constexpr uint32_t kCountdown = 0x28;           // s8
inline constexpr uint32_t kPrerequisitesOk = 0x29;     // byte, skip the prerequisite checks
inline constexpr uint32_t kReleasePending = 0x2A;      // byte, deleted by the next unfix-all
inline constexpr uint32_t kSize = 44;
inline constexpr uint32_t kReadAlign = 2048;  // a part's byte range is read in whole sectors
}  // namespace PackagePart

// DataPackage: the loaded block of a package; every offset is from its first byte.
namespace DataPackage {
inline constexpr uint32_t kLoadedMask = 0x0;  // u32, table masks of the loaded parts OR-ed in
inline constexpr uint32_t kKey = 0x4;         // u32, the package key (typed ID)
inline constexpr uint32_t kWord8 = 0x8;       // u32, shown by the package information
inline constexpr uint32_t kFlags = 0xC;       // byte
inline constexpr uint32_t kWord16 = 0x10;     // u32, shown by the package information
inline constexpr uint32_t kWord20 = 0x14;     // u32, shown by the package information
inline constexpr uint8_t kPrefetchFlag = 0x80;  // prefetch prerequisites when a part arrives
inline constexpr uint32_t kCompanion = 0x3C;    // u32, companion part object
inline constexpr uint32_t kOwner = 0x40;        // u32, the owning PackageFile
inline constexpr uint32_t kRecordCount = 0x44;  // s32, number of PackageRecords
inline constexpr uint32_t kRecordArray = 0x48;  // u32, the PackageRecordArray
inline constexpr uint32_t kTimeRecord = 0x4C;   // u32, the PackageTimeRecord

// IdTable descriptors of the fifteen tables (entry bytes beside each).
inline constexpr uint32_t kPartTable = 84;  // PackagePartEntry, 16
inline constexpr uint32_t kTable92 = 92;    // 16, object at +12
inline constexpr uint32_t kTable100 = 100;  // 20
inline constexpr uint32_t kTable108 = 108;  // 32
inline constexpr uint32_t kTable116 = 116;  // 28
inline constexpr uint32_t kTable124 = 124;  // 16
inline constexpr uint32_t kTable132 = 132;  // 16, object at +12
inline constexpr uint32_t kTable140 = 140;  // 20
inline constexpr uint32_t kTable148 = 148;  // 20
inline constexpr uint32_t kTable156 = 156;  // 16
inline constexpr uint32_t kTable164 = 164;  // 16
inline constexpr uint32_t kTable172 = 172;  // 20
inline constexpr uint32_t kTable180 = 180;  // 16
inline constexpr uint32_t kTable188 = 188;  // 16
inline constexpr uint32_t kTable196 = 196;  // 28, one PackageRecord per row

inline constexpr uint32_t kStepCount = 204;  // s32, record indices in the step list
inline constexpr uint32_t kStepList = 208;   // s32, self-relative offset of u16 indices, 0 = none
}  // namespace DataPackage

// Rows of the typed tables.
namespace TableRow {
inline constexpr uint32_t kKey = 0x0;     // u32, typed ID
inline constexpr uint32_t kPart = 0x4;    // u16, source part in bits 0-14, fixed up in bit 15
inline constexpr uint32_t kSlot = 0x6;    // u16, companion slot number
inline constexpr uint32_t kObject = 0xC;  // u32, the row's object (tables +92, +132, +196)
inline constexpr uint32_t kSize16 = 16;
inline constexpr uint32_t kSize20 = 20;
inline constexpr uint32_t kSize28 = 28;
inline constexpr uint32_t kSize32 = 32;
}  // namespace TableRow

// PackagePartEntry: a 16-byte row of the part table. Row 0 is the package itself.
namespace PackagePartEntry {
inline constexpr uint32_t kKey = 0x0;
inline constexpr uint32_t kStart = 0x4;  // u32, start offset in the package file
inline constexpr uint32_t kEnd = 0x8;    // u32, end offset
inline constexpr uint32_t kPart = 0xC;   // u32, the PackagePart, 0 until it exists
inline constexpr uint32_t kSize = 16;
}  // namespace PackagePartEntry

// PartDataHeader: the first words of a part's data (and of the package's own data, row 0).
namespace PartDataHeader {
inline constexpr uint32_t kEnd = 0x0;            // u32, end offset
inline constexpr uint32_t kTableMask = 0x4;      // u32, tables that hold rows of this part
inline constexpr uint32_t kPrerequisites = 0x8;  // s32, self-relative offset of a u16 list
inline constexpr uint32_t kLinked = 0xC;         // s32, self-relative offset of a u16 list
// A list: u16 count, then that many u16 part indices.
inline constexpr uint32_t kListCount = 0x0;
inline constexpr uint32_t kListItems = 0x2;
}  // namespace PartDataHeader

// PackageRecord (80 bytes, one per row of the +196 table) and the chunked array that holds them.
namespace PackageRecord {
inline constexpr uint32_t kObject = 0xC;  // embedded object with its own virtual table
inline constexpr uint32_t kKey = 0x18;    // u32, the key of its +196 row
inline constexpr uint32_t kSize = 80;
inline constexpr uint32_t kDestroySlot = 2;
inline constexpr uint32_t kStepSlot = 4;  // (float time step)
inline constexpr uint32_t kBoundSlot = 7;
}  // namespace PackageRecord

namespace PackageRecordArray {
inline constexpr uint32_t kChunkCount = 0x0;
inline constexpr uint32_t kCount = 0x4;
inline constexpr uint32_t kChunks = 0x8;  // u32, array of chunk pointers
inline constexpr uint32_t kInLastChunk = 0x10;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kChunkShift = 6;  // 64 records per chunk
inline constexpr uint32_t kChunkMask = 63;
}  // namespace PackageRecordArray

// PackageTimeRecord (36 bytes): the time scale of a package's record steps, eight zero words.
namespace PackageTimeRecord {
inline constexpr uint32_t kScale = 0x0;  // f32
inline constexpr uint32_t kWords = 0x4;
inline constexpr uint32_t kWordCount = 8;
inline constexpr uint32_t kSize = 36;
}  // namespace PackageTimeRecord

// The typed-ID class that picks a table: (id >> 24) & 0x7F; the title's case tables cover the
// classes from 2 to 36.
namespace PackageClass {
inline constexpr uint32_t kShift = 24;
inline constexpr uint32_t kMask = 0x7F;
inline constexpr uint32_t kFirst = 2;
inline constexpr uint32_t kLast = 36;
inline constexpr uint32_t kTableCases = 14;  // descriptors, and the finders of the by-ID lookup
inline constexpr uint32_t kSizeCases = 5;
}  // namespace PackageClass

// PackageFileRecord (60 bytes): the package manager's record of one package file.
// It is the record of every resource a package directory lists (PackageDirRecord).
namespace PackageFileRecord {
inline constexpr uint32_t kName = 0x0;      // u32, its name in the directory's names block
inline constexpr uint32_t kRootSize = 0x4;  // u32, byte size of the package's own block
inline constexpr uint32_t kLocations = 0x8;  // 4 PackageDirLocation
inline constexpr uint32_t kObject = 0x28;   // u32, the PackageFile made for it, 0 = none yet
inline constexpr uint32_t kDescriptor = 0x2C;  // u32, the package's PackageDescriptor
inline constexpr uint32_t kKey = 0x30;      // u32, the package key
inline constexpr uint32_t kFlags = 0x34;    // u32, bit 31: available to the manager's finders
inline constexpr uint32_t kKind = 0x38;     // u32, kind word of the index
inline constexpr uint32_t kSize = 60;
inline constexpr uint32_t kAvailable = 0x80000000u;
}  // namespace PackageFileRecord

// The pool of PackageFile objects made on a lookup miss: blocks of objects-per-block 44-byte
// slots followed by a u16 free list of the same length.
namespace PackageFilePool {
inline constexpr uint32_t kCapacity = 0x0;    // s32, rows of the block array
inline constexpr uint32_t kStep = 0x4;        // s32, growth step of the block array
inline constexpr uint32_t kBlockCount = 0x8;  // s32
inline constexpr uint32_t kBlocks = 0xC;      // u32, rows {s32 free count, u32 block}
inline constexpr uint32_t kPerBlock = 0x10;   // s32, objects per block
inline constexpr uint32_t kRowFree = 0x0;
inline constexpr uint32_t kRowBlock = 0x4;
inline constexpr uint32_t kRowSize = 8;
inline constexpr uint32_t kSlotBytes = 46;  // the object and its free-list entry
}  // namespace PackageFilePool

// The sorted key table (a KeyedPairArray of {key, PackageFile} pairs in ascending unsigned key
// order) grows by this many pairs.
namespace SortedKeyTable {
inline constexpr uint32_t kPairKey = 0x0;
inline constexpr uint32_t kPairPackage = 0x4;
inline constexpr uint32_t kPairSize = 8;
inline constexpr uint32_t kGrowth = 64;
}  // namespace SortedKeyTable

// GrowArray: the engine's growable array of fixed-size records {capacity, growBy, count, data}.
namespace GrowArray {
inline constexpr uint32_t kCapacity = 0x0;  // s32
inline constexpr uint32_t kGrowBy = 0x4;    // s32
inline constexpr uint32_t kCount = 0x8;     // s32
inline constexpr uint32_t kData = 0xC;      // u32
inline constexpr uint32_t kSize64 = 64;
inline constexpr uint32_t kSize60 = 60;
}  // namespace GrowArray
