// Layout and constants of the renderer's base class (RendererBase_* functions): the item list in
// drawing order, the title-safe rectangle, the pooled records and the screen projection. Its
// globals are guest_data symbols: RendererBase_vtable, RendererObject, the constructor's
// RendererMatrices (sixteen identity matrices), RendererStateBytes (six bytes), CurrentConsole
// (a word) and RendererScales (three floats), and the renderer front end's ViewAuxB and
// ScreenOffsetX / ScreenOffsetY (signed 32-bit) that the projection and the hit test read.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/engine/lists/lists.h"

// --- RendererBase --------------------------------------------------------------------------------
namespace RendererBase {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kCleared = 0x4;  // 24 bytes zeroed by the constructor
inline constexpr uint32_t kClearedSize = 24;
inline constexpr uint32_t kWidth = 0xA;    // 16-bit, screen width in pixels
inline constexpr uint32_t kHeight = 0xC;   // 16-bit, screen height in pixels
inline constexpr uint32_t kVblankSync = 0x18;  // 1: frames paced by the vertical blank (the constructor)
inline constexpr uint32_t kList = 0x1C;    // List {head node, tail node}
inline constexpr uint32_t kListHead = 0x1C;
inline constexpr uint32_t kListTail = 0x20;
inline constexpr uint32_t kCachedItemA = 0x24;
inline constexpr uint32_t kCachedItemB = 0x28;
inline constexpr uint32_t kName = 0x2C;        // RefString
inline constexpr uint32_t kFlags = 0x30;       // bytes +48 to +53, then the mode byte +54
inline constexpr uint32_t kFlagBytes = 7;      // zeroed by the constructor
inline constexpr uint32_t kDebugFlagA = 0x31;  // registered as a debug setting
inline constexpr uint32_t kShowSafeArea = 0x35;  // outline the safe area (a debug setting)
inline constexpr uint32_t kSafeMode = 0x36;    // mode bits, 0 means 2
inline constexpr uint32_t kSafeLeft = 0x38;
inline constexpr uint32_t kSafeTop = 0x3C;
inline constexpr uint32_t kSafeWidth = 0x40;
inline constexpr uint32_t kSafeHeight = 0x44;
inline constexpr uint32_t kPool = 0x48;       // the 20-byte record pool
inline constexpr uint32_t kLentCount = 0x50;  // records lent out

// Safe-area mode bits and margins.
inline constexpr uint8_t kSafeModeDefault = 2;
inline constexpr uint8_t kSafeModeSmall = 0x5;  // bit 0 or bit 2: 16 on every side
inline constexpr uint8_t kSafeModeLarge = 0x2;  // bit 1: 50, 35, 50, 37
inline constexpr int32_t kSafeSmallMargin = 16;
inline constexpr int32_t kSafeLargeLeft = 50;
inline constexpr int32_t kSafeLargeTop = 35;
inline constexpr int32_t kSafeLargeRight = 50;
inline constexpr int32_t kSafeLargeBottom = 37;

// The globals the constructor sets: the matrices (64 bytes each), the state bytes and the scales.
inline constexpr uint32_t kMatrixCount = 16;
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kStateByteCount = 6;
inline constexpr uint32_t kScaleCount = 3;
}  // namespace RendererBase

// --- render items as used here, and their list nodes ---------------------------------------------
namespace RenderItem {
inline constexpr uint32_t kNode = 0x4;    // list node {+0 previous, +4 next}
inline constexpr uint32_t kPinned = 0xC;  // not 0: not relinked
inline constexpr uint32_t kFlags = 0x70;
inline constexpr uint32_t kDebugData = 0xDC;  // released at teardown

inline constexpr uint32_t kLast = 0x80000000;  // bit 31: the last class
inline constexpr uint32_t kMiddle = 0x1000;    // the middle class
inline constexpr uint32_t kKeepsPlace = 0x2000;
inline constexpr uint32_t kHidden = 0x8000;  // skipped by the frame pass and hit test

// Virtual slots of an item.
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kSlotFrame = 10;
inline constexpr uint32_t kSlotFrameDone = 14;
}  // namespace RenderItem

// ListNode: title/engine/lists/lists.h.

// --- the record pool, and a lent record
// -----------------------------------------------------------
namespace RecordPool {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kClearedSize = 16;
inline constexpr uint32_t kChunks = 0x8;  // pointer to the chunk table
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kRecordsPerChunk = 64;
inline constexpr uint32_t kRecordObject = 0xC;  // embedded object asked through slots 5 and 6
inline constexpr uint32_t kObjectSlotAcquire = 5;
inline constexpr uint32_t kObjectSlotRelease = 6;
}  // namespace RecordPool

// --- the settings table's records
// ------------------------------------------------------------------ The debug settings table (its
// pointer at NamedTableObject): groups are 48-byte records in the array that +20 points to; a group
// is shown once its 16-bit word +10 is 1. Byte toggles are registered as settings of kind 8.
namespace NamedTable {
inline constexpr uint32_t kRecords = 0x14;  // pointer to the 48-byte group records
inline constexpr uint32_t kRecordSize = 48;
inline constexpr uint32_t kRecordShown = 0xA;  // 16-bit
inline constexpr uint32_t kKindByte = 8;
}  // namespace NamedTable

// Shows group `group` of the settings table at `table` (its record's 16-bit word +10 = 1).
inline void named_table_show_group(uint32_t table, uint32_t group) {
  uint32_t records = ld32(table + NamedTable::kRecords);
  st16(records + NamedTable::kRecordSize * group + NamedTable::kRecordShown, 1);
}
