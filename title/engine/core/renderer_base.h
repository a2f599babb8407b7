// Layout and constants of the renderer's base class (RendererBase_* functions): the item list in
// drawing order, the title-safe rectangle, the pooled records and the screen projection.
#pragma once

#include <cstdint>

// --- RendererBase --------------------------------------------------------------------------------
inline constexpr uint32_t kRendererVtable = 0x0;
inline constexpr uint32_t kRendererCleared = 0x4;  // 24 bytes zeroed by the constructor
inline constexpr uint32_t kRendererClearedSize = 24;
inline constexpr uint32_t kRendererWidth = 0xA;    // 16-bit, screen width in pixels
inline constexpr uint32_t kRendererHeight = 0xC;   // 16-bit, screen height in pixels
inline constexpr uint32_t kRendererByte24 = 0x18;  // set to 1 by the constructor
inline constexpr uint32_t kRendererList = 0x1C;    // List {head node, tail node}
inline constexpr uint32_t kRendererListHead = 0x1C;
inline constexpr uint32_t kRendererListTail = 0x20;
inline constexpr uint32_t kRendererCachedItemA = 0x24;
inline constexpr uint32_t kRendererCachedItemB = 0x28;
inline constexpr uint32_t kRendererName = 0x2C;        // RefString
inline constexpr uint32_t kRendererFlags = 0x30;       // bytes +48 to +53, then the mode byte +54
inline constexpr uint32_t kRendererFlagBytes = 7;      // zeroed by the constructor
inline constexpr uint32_t kRendererDebugFlagA = 0x31;  // registered as a debug setting
inline constexpr uint32_t kRendererDebugFlagB = 0x35;  // registered as a debug setting
inline constexpr uint32_t kRendererSafeMode = 0x36;    // mode bits, 0 means 2
inline constexpr uint32_t kRendererSafeLeft = 0x38;
inline constexpr uint32_t kRendererSafeTop = 0x3C;
inline constexpr uint32_t kRendererSafeWidth = 0x40;
inline constexpr uint32_t kRendererSafeHeight = 0x44;
inline constexpr uint32_t kRendererPool = 0x48;       // the 20-byte record pool
inline constexpr uint32_t kRendererLentCount = 0x50;  // records lent out

// Safe-area mode bits and margins.
inline constexpr uint8_t kSafeModeDefault = 2;
inline constexpr uint8_t kSafeModeSmall = 0x5;  // bit 0 or bit 2: 16 on every side
inline constexpr uint8_t kSafeModeLarge = 0x2;  // bit 1: 50, 35, 50, 37
inline constexpr int32_t kSafeSmallMargin = 16;
inline constexpr int32_t kSafeLargeLeft = 50;
inline constexpr int32_t kSafeLargeTop = 35;
inline constexpr int32_t kSafeLargeRight = 50;
inline constexpr int32_t kSafeLargeBottom = 37;

// --- render items as used here
// --------------------------------------------------------------------
inline constexpr uint32_t kRenderItemNode = 0x4;    // list node {+0 previous, +4 next}
inline constexpr uint32_t kRenderItemPinned = 0xC;  // not 0: not relinked
inline constexpr uint32_t kRenderItemFlags = 0x70;
inline constexpr uint32_t kRenderItemDebugData = 0xDC;  // released at teardown
inline constexpr uint32_t kListNodePrevious = 0x0;
inline constexpr uint32_t kListNodeNext = 0x4;

inline constexpr uint32_t kRenderItemLast = 0x80000000;  // bit 31: the last class
inline constexpr uint32_t kRenderItemMiddle = 0x1000;    // the middle class
inline constexpr uint32_t kRenderItemKeepsPlace = 0x2000;
inline constexpr uint32_t kRenderItemHidden = 0x8000;  // skipped by the frame pass and hit test

// Virtual slots of an item.
inline constexpr uint32_t kRenderItemSlotDelete = 0;
inline constexpr uint32_t kRenderItemSlotFrame = 10;
inline constexpr uint32_t kRenderItemSlotFrameDone = 14;

// --- the record pool, and a lent record
// ------------------------------------------------------------
inline constexpr uint32_t kRecordPoolSize = 20;
inline constexpr uint32_t kRecordPoolClearedSize = 16;
inline constexpr uint32_t kRecordPoolChunks = 0x8;  // pointer to the chunk table
inline constexpr uint32_t kPoolRecordSize = 80;
inline constexpr uint32_t kPoolRecordsPerChunk = 64;
inline constexpr uint32_t kPoolRecordObject = 0xC;  // embedded object asked through slots 5 and 6
inline constexpr uint32_t kPoolObjectSlotAcquire = 5;
inline constexpr uint32_t kPoolObjectSlotRelease = 6;

// --- the settings table's records
// ------------------------------------------------------------------
inline constexpr uint32_t kNamedTableRecords = 0x14;  // pointer to the 48-byte group records
inline constexpr uint32_t kNamedTableRecordSize = 48;
inline constexpr uint32_t kNamedTableRecordShown = 0xA;  // 16-bit
inline constexpr uint32_t kNamedTableKindByte = 8;

// --- guest addresses
// ---------------------------------------------------------------------------------
inline constexpr uint32_t kRendererBaseVtable = 0x337718;
inline constexpr uint32_t kRendererObject = 0x4703F0;
inline constexpr uint32_t kSettingsTableObject = 0x4705CC;  // NamedTable pointer
inline constexpr uint32_t kEmptyText = 0x2EF1E8;
inline constexpr uint32_t kFloatOne = 0x2EF21C;
inline constexpr uint32_t kRendererSettingsRootText = 0x337530;
inline constexpr uint32_t kRendererSettingsGroupAText = 0x2F0694;
inline constexpr uint32_t kRendererSettingsNameBText = 0x33770C;  // bound to byte +53
inline constexpr uint32_t kRendererSettingsGroupBText = 0x3376FC;
inline constexpr uint32_t kRendererSettingsNameAText = 0x3376F0;  // bound to byte +49

// Globals the constructor sets: sixteen identity matrices, six bytes, a word and three floats.
inline constexpr uint32_t kRendererMatrices = 0x46FFD8;
inline constexpr uint32_t kRendererMatrixCount = 16;
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kRendererStateBytes = 0x46FFD0;
inline constexpr uint32_t kRendererStateByteCount = 6;
inline constexpr uint32_t kRendererStateWord = 0x4703E8;
inline constexpr uint32_t kRendererScales = 0x4703D8;
inline constexpr uint32_t kRendererScaleCount = 3;

// Read by the projection and the hit test, kept by the renderer front end.
inline constexpr uint32_t kProjectionMatrix = 0x4701D8;
inline constexpr uint32_t kScreenOffsetX = 0x4703F4;  // signed 32-bit
inline constexpr uint32_t kScreenOffsetY = 0x4703F8;
