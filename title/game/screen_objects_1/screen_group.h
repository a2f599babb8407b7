// The in-game display (ScreenGroup, a ScreenItemB) and its HudElement items: the fields that the
// group-wide operations, the per-frame step and the element methods use.
#pragma once

#include <cstdint>

// ScreenGroup (700 bytes).
namespace ScreenGroup {
inline constexpr uint32_t kElementSet = 364;      // ScreenElementId shown
inline constexpr uint32_t kElements = 376;        // guest pointer to the element pointers
inline constexpr uint32_t kElementCount = 380;    // s32
inline constexpr uint32_t kDialogueBox = 396;     // DialogueBox member
inline constexpr uint32_t kCaptionBox = 508;      // CaptionBox member
inline constexpr uint32_t kTimer = 568;           // float countdown
inline constexpr uint32_t kTimerMode = 582;       // u8
inline constexpr uint32_t kTimerShown = 586;      // u8, set while a countdown shows
inline constexpr uint32_t kHeldBack = 587;        // u8, group-wide held-back flag
inline constexpr uint32_t kCursorKind = 592;      // s32, cursor kind of the chosen element set
inline constexpr uint32_t kCursorWord = 596;      // u32
inline constexpr uint32_t kSize = 700;
inline constexpr uint32_t kDefaultSet = 0x61000004;

// Base fields given the group's own values.
inline constexpr uint32_t kOpenValue = 348;       // u32, handed to SetField76 by the base when set
inline constexpr uint32_t kAssetRecord = 356;     // guest address of the asset-reference record
inline constexpr uint32_t kActionFlags = 384;     // u32, the base's open/close flags
// Derived part.
inline constexpr uint32_t kDialogueConsole = 440; // the DialogueBox's drawing object
inline constexpr uint32_t kDialogueState = 444;   // s32, DialogueBox state
inline constexpr uint32_t kDialogueText = 456;    // the text ID the DialogueBox shows
inline constexpr uint32_t kCaptionConsole = 552;  // the CaptionBox's drawing object
inline constexpr uint32_t kGoalFraction = 572;    // float
inline constexpr uint32_t kLastStep = 576;        // float
inline constexpr uint32_t kFlag580 = 580;         // u8
inline constexpr uint32_t kFlag581 = 581;         // u8
inline constexpr uint32_t kSuspended = 583;       // u8
inline constexpr uint32_t kCounterMode = 584;     // u8
inline constexpr uint32_t kByte585 = 585;         // u8
inline constexpr uint32_t kBarValue = 588;        // float, the HUD bar's value
inline constexpr uint32_t kCounterShown = 600;    // s32
inline constexpr uint32_t kCounterTotal = 604;    // s32
inline constexpr uint32_t kCounterKind = 608;     // s32
inline constexpr uint32_t kMeterPicture = 612;    // s32, 1 = the meter's own picture
inline constexpr uint32_t kPictureKind = 616;     // s32 picture selector, 2, 3 or 4
inline constexpr uint32_t kPopups = 620;          // TimeBonusPopup[5]
inline constexpr uint32_t kPopupCount = 680;      // u8
inline constexpr uint32_t kPackage = 684;         // the display's data package
inline constexpr uint32_t kConsole = 688;         // the group's drawing object
inline constexpr uint32_t kGoalTable = 692;       // guest pointer to 24-byte goal entries
inline constexpr uint32_t kGoalCount = 696;       // s32

inline constexpr uint32_t kPackageKey = 0x01000028;
inline constexpr uint32_t kAcquire = 1;           // asset-reference operation: acquire
inline constexpr int32_t kCounterTotalDefault = 2;
}  // namespace ScreenGroup

// The element record of an element item (ScreenItemA +768).
namespace ElementRecordView {
inline constexpr uint32_t kFlags = 2;      // u16; its low byte read as byte +2
inline constexpr uint32_t kType = 24;      // u32
inline constexpr uint32_t kElementId = 28; // ScreenElementId
inline constexpr uint32_t kHudType = 0x60000004;
inline constexpr uint8_t kFlagOptional = 0x10;
}  // namespace ElementRecordView

// HudElement (912 bytes): one element item of the display, bound to one game value.
namespace HudElement {
inline constexpr uint32_t kTaskState = 88;      // s32, 4 = loaded
inline constexpr uint32_t kRequest = 92;        // u32
inline constexpr uint32_t kLayoutX = 204;       // float
inline constexpr uint32_t kLayoutY = 208;       // float
inline constexpr uint32_t kHalted = 763;        // u8 (ScreenItemA)
inline constexpr uint32_t kRecord = 768;        // guest pointer to the element record
inline constexpr uint32_t kHomeX = 816;         // float
inline constexpr uint32_t kHomeY = 820;         // float
inline constexpr uint32_t kAttention = 832;     // float, attention duration
inline constexpr uint32_t kTimeLeft = 836;      // float, display time left
inline constexpr uint32_t kForced = 866;        // u8, forced attention
inline constexpr uint32_t kHeldBack = 867;      // u8
inline constexpr uint32_t kSize = 912;
}  // namespace HudElement

// Element IDs of the display with a role of their own.
namespace HudElementId {
inline constexpr uint32_t kCurrency = 0x61000015;
inline constexpr uint32_t kOptional = 0x6100001B;
inline constexpr uint32_t kGoalList = 0x6100001D;
inline constexpr uint32_t kGoalIcons = 0x6100001E;
}  // namespace HudElementId

// Record of the title's element-set table (12 bytes), ended by a record of kind 0.
namespace ElementSetRecord {
inline constexpr uint32_t kKind = 0;   // s32 cursor kind
inline constexpr uint32_t kWord = 4;   // u32 cursor word (0 in the cursor matches any)
inline constexpr uint32_t kSet = 8;    // ScreenElementId of the element set
inline constexpr uint32_t kSize = 12;
}  // namespace ElementSetRecord

// The object-table cursor's kind word, read directly.
namespace CursorKindView {
inline constexpr uint32_t kKind = 36;  // s32
}  // namespace CursorKindView

// Pair of the message-kind name table: {kind, name-plate text ID}, ended by kind 0.
namespace KindNamePair {
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kText = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace KindNamePair

// DialogueBox request flags of the fixed presentations.
namespace DialoguePresentation {
inline constexpr uint32_t kMeasuredFading = 12;      // 0x4 + 0x8
inline constexpr uint32_t kMeasuredToState = 264;    // 0x8 + 0x100
inline constexpr uint32_t kTimedFixed = 3;           // 0x1 + 0x2
inline constexpr uint32_t kGreenTimed = 531;         // 0x1 + 0x2 + 0x10 + 0x200
inline constexpr uint32_t kNoKind = 0xFFFFFFFFu;
inline constexpr uint32_t kPlainKind = 0;
inline constexpr float kLongExtraTime = 180.0f;
inline constexpr int32_t kStateClosed = 0;
inline constexpr int32_t kStateFading = 3;
}  // namespace DialoguePresentation

// One pending time-bonus pop-up of the display (12 bytes at ScreenGroup +620).
namespace TimeBonusPopup {
inline constexpr uint32_t kFrames = 0;  // s32, frames added
inline constexpr uint32_t kX = 4;       // float screen x, 0.0 when none
inline constexpr uint32_t kY = 8;       // float screen y
inline constexpr uint32_t kSize = 12;
inline constexpr uint8_t kMax = 5;
inline constexpr int32_t kSecondsLimit = 180;  // additions of this size or more are ignored
}  // namespace TimeBonusPopup

// The timed-challenge object whose limit a time bonus also moves.
namespace TimedChallengeObject {
inline constexpr uint32_t kLimit = 388;  // s32
}  // namespace TimedChallengeObject

namespace GroupTimer {
inline constexpr uint8_t kPaused = 0x01;          // bit 0 of the game state's pause flags
inline constexpr uint32_t kWarningSound = 0x1AF00013;
inline constexpr uint32_t kSecondsPerMinute = 60;
}  // namespace GroupTimer

// The HudElement's own goal-count buffer (one of its derived fields).
namespace HudElementBuffer {
inline constexpr uint32_t kEntries = 896;   // guest pointer, title heap
inline constexpr uint32_t kCount = 900;     // s32
inline constexpr uint32_t kSelected = 904;  // s32, -1 = none
inline constexpr uint32_t kNextOpen = 908;  // s32, -1 = none
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
}  // namespace HudElementBuffer

// Entry of the display's goal table (24 bytes, title data).
namespace GoalTableEntry {
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kContainer = 0x4;
}  // namespace GoalTableEntry

// A goal count entry of the goal list's array (12 bytes).
namespace GoalCountEntry {
inline constexpr uint32_t kPresent = 2;    // s16
inline constexpr uint32_t kRemaining = 4;  // s16, -1 = done
inline constexpr uint32_t kSize = 12;
}  // namespace GoalCountEntry

// The element's value and count-up fields.
namespace HudElementValue {
inline constexpr uint32_t kSteps = 840;    // u16
inline constexpr uint32_t kValue = 844;    // s32
inline constexpr uint32_t kPending = 858;  // s16
}  // namespace HudElementValue
