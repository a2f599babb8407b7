// The goal list element of the in-game display: a column of goal rows (icon, count, name) and
// the rows of a fixed table chosen by the player's registered place.
#pragma once

#include <cstdint>

namespace GoalList {
inline constexpr uint32_t kOwnerMode = 432;       // s32 of the owning group: 1 = value and maximum
inline constexpr int32_t kModeValueAndMaximum = 1;
inline constexpr int32_t kRowWidthPair = 90;
inline constexpr int32_t kRowWidthSingle = 64;
inline constexpr int32_t kRowWidthFixedOnly = 32;
inline constexpr int32_t kFixedOnlyMargin = 80;
inline constexpr int32_t kGoalMargin = 22;
inline constexpr int32_t kRowHeight = 32;
inline constexpr int32_t kIconSize = 32;
inline constexpr int32_t kMeasureHeight = 300;
inline constexpr int32_t kShadowOffset = 2;
inline constexpr uint32_t kElement = 0x6100001D;
inline constexpr uint32_t kElementType = 0x60000004;
inline constexpr uint32_t kSelector = 0;
inline constexpr uint32_t kSpecialIcon = 0x06000095;
inline constexpr uint32_t kSpecialName = 0x2800045C;
inline constexpr uint32_t kNoMaximum = 0xFFFFFFFFu;
inline constexpr uint32_t kNumberAlignment = 7;
inline constexpr uint32_t kNameAlignment = 2;
inline constexpr uint32_t kShadowColour = 0x80000000;   // bytes 0, 0, 0, 0x80
inline constexpr uint32_t kTextColour = 0x80326480;     // bytes 0x80, 0x64, 0x32, 0x80
inline constexpr uint32_t kSlotSprite = 43;             // (sprite record)
inline constexpr uint32_t kSlotDrawString = 75;         // (text, box, scale, alignment, 0)
inline constexpr uint32_t kSlotMeasureText = 71;        // (result, text, box, scale)
inline constexpr uint32_t kSlotDrawText = 77;           // (text, box, scale, alignment, 0)
inline constexpr uint32_t kTextBufferSize = 16;
// The registered place's typed ID picks a fixed table through the title's byte table.
inline constexpr uint32_t kPlaceKey = 220;              // of the registered small object
inline constexpr uint32_t kFirstPlace = 0x01000094;
inline constexpr uint32_t kLastPlace = 0x010000D6;
inline constexpr uint8_t kCaseTableA = 0;
inline constexpr uint8_t kCaseTableB = 1;
inline constexpr int32_t kTableARows = 5;
inline constexpr int32_t kTableBRows = 1;
}  // namespace GoalList

// A goal entry of the display's goal table (24 bytes) as the list reads it.
namespace GoalEntryView {
inline constexpr uint32_t kIcon = 8;
inline constexpr uint32_t kName = 12;
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kBase = 20;   // s32 base count
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kCapped = 0x10;
inline constexpr uint32_t kContents = 0x20;
inline constexpr uint32_t kRemainingOnly = 0x01;
inline constexpr uint32_t kContainer = 0x04;
inline constexpr uint32_t kBasePlusOne = 0x40;
}  // namespace GoalEntryView

// A goal count entry of the goal-list element (12 bytes), as the list reads it.
namespace GoalCountView {
inline constexpr uint32_t kContainer = 0;  // s16
inline constexpr uint32_t kPresent = 2;    // s16
inline constexpr uint32_t kRemaining = 4;  // s16
inline constexpr uint32_t kTotal = 6;      // s16
inline constexpr uint32_t kSize = 12;
}  // namespace GoalCountView

// A row of the fixed tables (8 bytes).
namespace GoalFixedRow {
inline constexpr uint32_t kName = 0;
inline constexpr uint32_t kIcon = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace GoalFixedRow

// The sprite record an icon is drawn from (32 bytes).
namespace GoalSprite {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;        // s16
inline constexpr uint32_t kY = 6;        // s16
inline constexpr uint32_t kWidth = 8;    // s16
inline constexpr uint32_t kHeight = 10;  // s16
inline constexpr uint32_t kWord12 = 12;
inline constexpr uint32_t kWord16 = 16;
inline constexpr uint32_t kScaleX = 20;  // float
inline constexpr uint32_t kScaleY = 24;  // float
inline constexpr uint32_t kOwner = 28;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kNeutral = 0x80808080;
}  // namespace GoalSprite
