// An item that picks an entry, a row and a column of a title table of recorded times and starts
// the game from the chosen row.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/game_screen_classes.h"

namespace RecordTableItem {
inline constexpr uint32_t kEntryIndex = 816;  // signed byte, -1: none available
inline constexpr uint32_t kUnused = 817;
inline constexpr uint32_t kRowIndex = 818;
inline constexpr uint32_t kColumnFlag = 819;
inline constexpr uint32_t kSize = 820;
inline constexpr uint32_t kGroup = 788;
inline constexpr uint32_t kEntries = 4;
inline constexpr uint32_t kRows = 4;
inline constexpr uint32_t kNone = 0xFF;

inline constexpr uint32_t kArrowElementA = 0x61000046u;
inline constexpr uint32_t kArrowElementB = 0x61000047u;
inline constexpr uint32_t kTextElement = 0x61000013u;
inline constexpr uint32_t kClickSound = 0x1AF00010u;
inline constexpr uint32_t kPrevEntry = 1u << 20;
inline constexpr uint32_t kNextEntry = 1u << 22;
inline constexpr uint32_t kRowUp = 0x11;
inline constexpr uint32_t kRowDown = 0x22;
inline constexpr uint32_t kColumnButtons = 0xCC;
inline constexpr uint32_t kBackButton = 0x8000;
inline constexpr uint32_t kStartButton = 0x2000;
inline constexpr uint32_t kSlotClose = 4;

inline constexpr uint32_t kStartTaskProgress = 124;  // of the front-end start task
inline constexpr uint32_t kStartTaskTarget = 132;
inline constexpr uint32_t kSmallObjectWord = 200;
inline constexpr uint32_t kStartChosen = 0x08;
inline constexpr uint32_t kStartSecond = 0x10;
inline constexpr uint32_t kStartFirst = 0x20;
}  // namespace RecordTableItem

// One entry of the title's record table: text ID, availability mask and its four rows.
namespace RecordTableEntry {
inline constexpr uint32_t kTextId = 0;
inline constexpr uint32_t kMask = 4;
inline constexpr uint32_t kRows = 8;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kRowName = 0;
inline constexpr uint32_t kRowKey = 4;
inline constexpr uint32_t kRowSize = 8;
}  // namespace RecordTableEntry

// Entry index of the title's record table.
inline uint32_t record_table_entry(uint32_t index) {
  return guest_data::RecordTableEntries + index * RecordTableEntry::kSize;
}

// The record table's drawing: a row's name and its two recorded times as minutes and seconds.
namespace RecordTableDraw {
inline constexpr uint32_t kRect = 0;       // ViewRect: the row's rectangle
inline constexpr uint32_t kBox = 16;       // ViewRect: the box of one time
inline constexpr uint32_t kMeasured = 32;  // {width, height} of a measured text
inline constexpr uint32_t kMeasuredWidth = 0;
inline constexpr uint32_t kMeasuredHeight = 4;
inline constexpr uint32_t kQuad = 40;      // the 40-byte highlight quad
inline constexpr uint32_t kColour = 80;    // the modulated highlight colour
inline constexpr uint32_t kText = 84;      // the formatted time
inline constexpr uint32_t kTextSize = 32;
inline constexpr uint32_t kLocals = 116;

inline constexpr uint32_t kFirstTime = 8;   // f32 of a time record, in frames
inline constexpr uint32_t kSecondTime = 4;
inline constexpr uint32_t kFirstMargin = 10;    // from the row's right edge
inline constexpr uint32_t kSecondMargin = 120;
inline constexpr uint32_t kRowStep = 40;
inline constexpr uint32_t kHighlightColour = 0x50808080u;
inline constexpr uint32_t kNameFormat = 0;
inline constexpr uint32_t kTimeFormat = 6;
inline constexpr uint32_t kSlotMeasure = 69;
inline constexpr uint32_t kSlotDrawText = 75;
inline constexpr uint32_t kSlotDrawName = 77;
}  // namespace RecordTableDraw
