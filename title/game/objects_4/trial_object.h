// TrialObject: the 428-byte small object that runs a timed trial (stages, a limit, text IDs for
// the screen and a table of best values), the settings records of its package entry and the
// best-value records.
#pragma once

#include <cstdint>

// TrialObject fields beyond the SmallObject base (the stage fields are TrialStages').
namespace TrialObject {
inline constexpr uint32_t kState = 296;            // s32 0..10
inline constexpr uint32_t kSavedProgress280 = 300;
inline constexpr uint32_t kLink = 304;             // SmallObject to return to, or 0
inline constexpr uint32_t kTimerHeld = 308;        // byte: 0 = the screen timer runs
inline constexpr uint32_t kNewBest = 309;          // byte
inline constexpr uint32_t kTallied = 310;          // byte
inline constexpr uint32_t kSavedClampedInt = 312;
inline constexpr uint32_t kSavedTotal = 316;       // the progress record's +8 at entry
inline constexpr uint32_t kCounter = 320;          // s32, negative = none
inline constexpr uint32_t kEndText = 348;          // class 0x28 ID handed to the screen at the end
inline constexpr uint32_t kTextStart = 352;
inline constexpr uint32_t kTextTally = 356;
inline constexpr uint32_t kTextPlain = 360;
inline constexpr uint32_t kTextPlainAlt = 364;
inline constexpr uint32_t kSpawnSettings = 368;    // SpawnTypeIds, -1 = none
inline constexpr uint32_t kSpawnTally = 372;
inline constexpr uint32_t kSpawnPlain = 376;
inline constexpr uint32_t kSpawnPlainAlt = 380;
inline constexpr uint32_t kResultFlag = 384;       // ProgressFlagId, -1 = none
inline constexpr uint32_t kTimeLimit = 388;        // s32 seconds, 0 = the timer counts up
inline constexpr uint32_t kSettingsValue = 392;
inline constexpr uint32_t kProgressValue = 396;
inline constexpr uint32_t kNoSerialise = 400;      // byte
inline constexpr uint32_t kRefresh = 401;          // byte
inline constexpr uint32_t kRememberedTime = 404;   // f32, -1.0 = none
inline constexpr uint32_t kRememberedLive = 408;   // s32, -1 = none
inline constexpr uint32_t kRememberedProgress = 412;  // s32, -1 = none
inline constexpr uint32_t kRememberedRecord = 416;    // record word, -1 = none
inline constexpr uint32_t kLiveValue = 420;
inline constexpr uint32_t kAppliedRecords = 424;   // s32 0..3
inline constexpr uint32_t kSize = 428;

inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr float kNoTime = -1.0f;
inline constexpr int32_t kMostRecords = 3;

// Trial states (+296).
inline constexpr uint32_t kStateSettled = 0;
inline constexpr uint32_t kStateStarting = 1;
inline constexpr uint32_t kStatePlainEnd = 4;
inline constexpr uint32_t kStateFinal = 5;
inline constexpr uint32_t kStateTallyEnd = 6;
inline constexpr uint32_t kStateResult = 7;
inline constexpr uint32_t kStateClosing = 8;
inline constexpr uint32_t kStateLeft = 9;
inline constexpr uint32_t kStateRunning = 10;
inline constexpr uint32_t kStates = 11;

// Virtual slots.
inline constexpr uint32_t kSlotSerialises = 43;
inline constexpr uint32_t kSlotSettle = 53;
inline constexpr uint32_t kSlotStarted = 54;
inline constexpr uint32_t kSlotRunning = 55;
inline constexpr uint32_t kSlotStop = 56;
inline constexpr uint32_t kSlotResult = 57;
inline constexpr uint32_t kSlotTimeCap = 59;

// GameState +136 bits the trial reads.
inline constexpr uint32_t kModePaused = 0x1;
inline constexpr uint32_t kModeAlt = 0x8;
inline constexpr uint32_t kModeRecord0 = 0x10;
inline constexpr uint32_t kModeRecord1 = 0x20;
}  // namespace TrialObject

// TrialSettingsRecord: 36 bytes, the records of item 0 of the trial's package entry.
namespace TrialSettingsRecord {
inline constexpr uint32_t kTextStart = 0;
inline constexpr uint32_t kTextTally = 4;
inline constexpr uint32_t kTextPlain = 8;
inline constexpr uint32_t kSectionKey = 12;     // -1 = keep
inline constexpr uint32_t kNeededFlag = 16;     // ProgressFlagId, -1 = always
inline constexpr uint32_t kResultFlag = 20;
inline constexpr uint32_t kOptions = 24;
inline constexpr uint32_t kTimeLimit = 28;
inline constexpr uint32_t kValue = 32;
inline constexpr uint32_t kSize = 36;

inline constexpr uint32_t kOptTimeLimit = 0x1;
inline constexpr uint32_t kOptValueA = 0x2;
inline constexpr uint32_t kOptValueB = 0x4;
inline constexpr uint32_t kOptStage1 = 0x8;
inline constexpr uint32_t kOptStage2 = 0x10;
inline constexpr uint32_t kOptStage3 = 0x20;
inline constexpr uint32_t kOptLimit2 = 0x40;
inline constexpr uint32_t kOptLimit4 = 0x80;
inline constexpr uint32_t kOptLimit6 = 0x100;
inline constexpr uint32_t kOptLimit8 = 0x200;
inline constexpr uint32_t kOptNoLimit = 0x400;
}  // namespace TrialSettingsRecord

// TrialBestRecord: 12 bytes of the best-value table, 0.0 = no value yet.
namespace TrialBestRecord {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kBestA = 4;  // f32
inline constexpr uint32_t kBestB = 8;  // f32
inline constexpr uint32_t kSize = 12;
}  // namespace TrialBestRecord

// The fields of the game state's screen object that the trial reads and writes.
namespace TrialScreenObject {
inline constexpr uint32_t kTimer = 568;        // f32 ticks
inline constexpr uint32_t kSuppress = 586;     // byte
inline constexpr uint32_t kAllElements = 0xFFFFFFFFu;
inline constexpr uint32_t kTimerElement = 5;
inline constexpr uint32_t kFirstElement = 0;
}  // namespace TrialScreenObject
