// TimerPopup: the single on-screen timer overlay of play.
#pragma once

#include <cstdint>

// TimerPopup (444 bytes): a ScreenItemB.
namespace TimerPopup {
inline constexpr uint32_t kTaskState = 88;       // s32, 4 = running
inline constexpr uint32_t kRequest = 92;         // u32
inline constexpr uint32_t kNodeFlags = 60;       // bit 0x40 hides it, bit 0x8 ends it
inline constexpr uint32_t kOpenValue = 348;
inline constexpr uint32_t kAssetRecord = 356;
inline constexpr uint32_t kElementSet = 364;
inline constexpr uint32_t kActionFlags = 384;
inline constexpr uint32_t kTimerText = 396;      // 10 characters
inline constexpr uint32_t kCountText = 406;      // 10 characters
inline constexpr uint32_t kHiddenByRequest = 416; // u8
inline constexpr uint32_t kCompanionPending = 417; // u8
inline constexpr uint32_t kMode = 432;           // u32, 0 or 1
inline constexpr uint32_t kFinished = 436;       // u8
inline constexpr uint32_t kModeTime = 440;       // float frames
inline constexpr uint32_t kSize = 444;
inline constexpr uint32_t kLayout = 192;         // the layout member
inline constexpr uint32_t kElements = 376;       // ScreenItemB element array
inline constexpr uint32_t kElementCount = 380;   // s32
inline constexpr uint32_t kRunDownStarted = 420; // u8
inline constexpr uint32_t kCount = 424;          // s32
inline constexpr uint32_t kTick = 428;           // float
inline constexpr uint32_t kRunDown = 418;        // u8
inline constexpr uint32_t kRunDownEnd = 419;     // u8

inline constexpr uint32_t kSet = 0x6100001F;
inline constexpr uint32_t kActions = 8;          // bit 3 only
inline constexpr int32_t kRunning = 4;
inline constexpr uint32_t kHidden = 0x40;
inline constexpr uint32_t kEnded = 0x8;
inline constexpr uint32_t kSlotHalt = 4;
inline constexpr uint32_t kSlotDestroy = 28;
inline constexpr uint32_t kAnnounceSound = 0x1AF005F5;
}  // namespace TimerPopup

// The per-frame step's buttons, animations and run-down.
namespace PopupStep {
inline constexpr uint32_t kCompanionState = 88;   // s32 of the companion screen
inline constexpr uint32_t kCompanionRequest = 92;
inline constexpr uint32_t kCompanionFlags = 348;
inline constexpr uint32_t kCompanionOpen = 3;
inline constexpr uint32_t kCloseMask = 1u << 19;  // the close button through the input layer
inline constexpr uint32_t kCloseButton = 0x8000;
inline constexpr uint32_t kConfirmButton = 0x4000;
inline constexpr uint32_t kConfirmSound = 0x1AF00015;
inline constexpr uint32_t kRunDownIntro = 0x6100002D;
inline constexpr uint32_t kRunDownLoop = 0x6100002A;
inline constexpr uint32_t kSwitchConfirm = 2;
inline constexpr int32_t kTickFrames = 20;
inline constexpr int32_t kTickMin = 2;
inline constexpr int32_t kTickMax = 30;
inline constexpr int32_t kStepDivisor = 6;
inline constexpr int32_t kNearEnd = 5;
inline constexpr uint8_t kGamePaused = 0x01;
}  // namespace PopupStep

// The element items of the pop-up and the fields the refresh sets on them.
namespace PopupElement {
inline constexpr uint32_t kY = 208;          // float
inline constexpr uint32_t kHeight = 220;     // float
inline constexpr uint32_t kFont = 668;       // guest pointer
inline constexpr uint32_t kFontId = 672;     // class-0x07 ID
inline constexpr uint32_t kString = 676;     // guest pointer to a string, or 0
inline constexpr uint32_t kTimer = 0x6100001C;
inline constexpr uint32_t kFrame = 0x6100003F;
inline constexpr uint32_t kCountA = 0x61000057;
inline constexpr uint32_t kCountText = 0x61000058;
inline constexpr uint32_t kCountB = 0x61000059;
inline constexpr uint32_t kSecondTimer = 0x6100005A;
inline constexpr uint32_t kIcon = 0x61000025;
inline constexpr uint32_t kPackage = 0x01000028;
inline constexpr uint32_t kTimerFont = 0x07000002;
inline constexpr uint32_t kRecordFont = 0x07000001;
inline constexpr uint32_t kPlainText = 0x28000000;
inline constexpr uint32_t kRecordText = 0x28000220;
inline constexpr uint32_t kRecordFrameText = 0x280004EF;
inline constexpr uint32_t kAllKeys = 0xFFFFFFFFu;
}  // namespace PopupElement

// The registered game-progress object's fields the pop-up reads.
namespace PopupProgressObject {
inline constexpr uint32_t kId = 220;        // typed ID
inline constexpr uint32_t kRunDown = 310;   // u8
inline constexpr uint32_t kTarget = 316;    // s32
inline constexpr uint32_t kCount = 320;     // s32
inline constexpr uint32_t kState = 424;     // s32, 3 = record run
inline constexpr int32_t kRecordRun = 3;
}  // namespace PopupProgressObject

// A time record: best times in frames.
namespace TimeRecord {
inline constexpr uint32_t kTime = 4;        // float
inline constexpr uint32_t kTimeAlt = 8;     // float
}  // namespace TimeRecord
