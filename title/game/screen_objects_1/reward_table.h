// The reward table: per place, the rewards and the two conditions that list and earn each one, the
// list view state of the reward list screen, and the evaluation cursors.
#pragma once

#include <cstdint>

// RewardTable (32 bytes, one global instance).
namespace RewardTable {
inline constexpr uint32_t kEntries = 0;       // guest pointer to RewardEntry records
inline constexpr uint32_t kEntryCount = 4;    // u16
inline constexpr uint32_t kSelected = 6;      // u16, selected row; kNoSelection = not chosen yet
inline constexpr uint32_t kFirstVisible = 8;  // u16
inline constexpr uint32_t kFitting = 10;      // u16, rows that fit the list box (counted by the draw)
inline constexpr uint32_t kScrollTarget = 12; // float
inline constexpr uint32_t kScroll = 16;       // float
inline constexpr uint32_t kGroups = 20;       // guest pointer to RewardGroup records
inline constexpr uint32_t kGroupCount = 24;   // u16
inline constexpr uint32_t kCursorGroup = 26;  // u16, evaluation cursor
inline constexpr uint32_t kCursorEntry = 28;  // u16, evaluation cursor within the group
inline constexpr uint32_t kSize = 32;

inline constexpr uint16_t kNoSelection = 0xFFFF;
inline constexpr int32_t kIncrementalBudget = 4;   // entries per incremental evaluation

// The package entry the table is loaded from.
inline constexpr uint32_t kPackageKey = 0x01000050;
inline constexpr uint32_t kPackageEntry = 0x14000011;

// Reward states.
inline constexpr uint32_t kListed = 1;
inline constexpr uint32_t kEarned = 3;
inline constexpr uint8_t kStateListed = 1;   // state bits
inline constexpr uint8_t kStateEarned = 2;

// Condition kinds 1..32 go through the title's two-level table.
inline constexpr uint32_t kFirstKind = 1;
inline constexpr uint32_t kLastKind = 32;
inline constexpr uint32_t kAllCounters = 0xFFFFFFFFu;  // the record counter kind that sums all eight
inline constexpr uint32_t kDerivedBitMask = 0x4000;    // the derived bit the last test reads
}  // namespace RewardTable

// RewardGroup (16 bytes): the rewards of one place.
namespace RewardGroup {
inline constexpr uint32_t kKey1 = 0;
inline constexpr uint32_t kKey2 = 4;    // 0 matches any
inline constexpr uint32_t kFirst = 8;   // guest pointer to the first RewardEntry
inline constexpr uint32_t kCount = 12;  // u32
inline constexpr uint32_t kSize = 16;
}  // namespace RewardGroup

// RewardEntry (28 bytes, copied from the package); a package record whose first word is
// kHeaderMark is a group header instead (+4 key 1, +8 key 2).
namespace RewardEntry {
inline constexpr uint32_t kId = 0;          // reward ID, class 0x45
inline constexpr uint32_t kValue = 4;       // shown for the selected row
inline constexpr uint32_t kName = 8;        // text ID
inline constexpr uint32_t kFlags = 12;      // u8
inline constexpr uint32_t kKindA = 13;      // u8, lists the reward
inline constexpr uint32_t kThresholdA = 16; // s32
inline constexpr uint32_t kKindB = 20;      // u8, earns it
inline constexpr uint32_t kThresholdB = 24; // s32
inline constexpr uint32_t kSize = 28;

inline constexpr uint32_t kHeaderMark = 0xFFFFFFFFu;
inline constexpr uint32_t kHeaderKey1 = 4;
inline constexpr uint32_t kHeaderKey2 = 8;
inline constexpr uint8_t kFlagListAtPlace = 1;
}  // namespace RewardEntry

// The two place keys a reward list screen's panel names (ScreenGroup +396, +400).
namespace RewardPanel {
inline constexpr uint32_t kKey1 = 396;
inline constexpr uint32_t kKey2 = 400;
inline constexpr uint32_t kArrowUp = 0x6100004F;
inline constexpr uint32_t kArrowDown = 0x61000050;
inline constexpr uint32_t kValueElement = 0x61000013;
inline constexpr uint32_t kMoveSound = 0x1AF00010;
inline constexpr uint32_t kPressedUp = 0x11;     // newly pressed bits of the pad's low byte
inline constexpr uint32_t kPressedDown = 0x22;
inline constexpr int32_t kScrollLead = 3;        // rows below the first visible one before it moves
}  // namespace RewardPanel

// A screen whose panel loads a record: the record and the fields the load step uses.
namespace PanelScreen {
inline constexpr uint32_t kRequest = 92;         // u32, screen request word
inline constexpr uint32_t kRecordKey = 632;
inline constexpr uint32_t kRecordEntry = 640;
inline constexpr uint32_t kPanel = 788;
inline constexpr uint32_t kRecordType = 24;      // package record: type
inline constexpr uint32_t kRecordPackage = 36;   // package record: its package
inline constexpr uint32_t kEntryObject = 12;     // 16-byte package entry: its object
inline constexpr uint32_t kTypeReady = 5;
inline constexpr uint32_t kTypeContainer = 3;
inline constexpr uint32_t kSlotActivate = 4;     // virtual slot called with 0 once the record is ready
inline constexpr uint32_t kRequestReady = 2;
}  // namespace PanelScreen

// The icon sprite record (28 bytes).
namespace RewardIconSprite {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;        // s16
inline constexpr uint32_t kY = 6;        // s16
inline constexpr uint32_t kWidth = 8;    // s16
inline constexpr uint32_t kHeight = 10;  // s16
inline constexpr uint32_t kU0 = 12;      // floats: texture corners
inline constexpr uint32_t kV0 = 16;
inline constexpr uint32_t kU1 = 20;
inline constexpr uint32_t kV1 = 24;
inline constexpr uint32_t kSize = 28;
}  // namespace RewardIconSprite

// Layout and colours of the list (screen units; colours before modulation).
namespace RewardListDraw {
inline constexpr int32_t kMargin = 5;
inline constexpr int32_t kTextIndent = 35;
inline constexpr int32_t kIconIndent = 4;
inline constexpr int32_t kIconSize = 32;
inline constexpr int32_t kMeasureHeight = 500;
inline constexpr int32_t kMinimumRowHeight = 32;
inline constexpr int32_t kRowGap = 10;
inline constexpr uint32_t kIconColour = 0x80FFFFFF;
inline constexpr uint32_t kIconEarned = 0x0600003F;
inline constexpr uint32_t kIconOpen = 0x0600003E;
inline constexpr uint32_t kSlotDrawSprite = 43;
}  // namespace RewardListDraw
