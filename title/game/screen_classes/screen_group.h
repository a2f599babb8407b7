// The screen group: builds its element items from a layout of the loaded layout set and keeps
// them in an array.
#pragma once

#include <cstdint>

// The loaded layout set: a count of layouts, then the layouts back to back.
namespace ScreenLayoutSet {
inline constexpr uint32_t kLayoutCount = 6;  // u16
inline constexpr uint32_t kLayouts = 12;
}  // namespace ScreenLayoutSet

// One layout: its ID and its element records back to back.
namespace ScreenGroupLayout {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kElementCount = 4;  // i32
inline constexpr uint32_t kRecords = 8;
}  // namespace ScreenGroupLayout

// ScreenItemB, the screen group (fields used by the element services).
namespace ScreenItemB {
inline constexpr uint32_t kTaskFlags = 60;   // TaskNode flag word
inline constexpr uint32_t kTaskState = 88;   // i32; 4 with +92 non-zero: ready
inline constexpr uint32_t kTaskReady = 92;
inline constexpr int32_t kStateIdle = 4;
inline constexpr uint32_t kKickFlags = 0x28;
inline constexpr uint32_t kClosingFlag = 0x08;
inline constexpr uint32_t kHoldCount = 68;
inline constexpr uint32_t kChildList = 124;
inline constexpr uint32_t kSiblingLink = 140;
inline constexpr uint32_t kOwnSurface = 288;     // of the extra object, after it attached a surface
inline constexpr uint32_t kSurfaceWord = 112;    // of that draw target
inline constexpr uint32_t kSurfaceBits = 0x1004;
inline constexpr uint32_t kOwnedBlock = 348;
inline constexpr uint32_t kLayoutSet = 352;
inline constexpr uint32_t kPackageKey = 356;
inline constexpr uint32_t kHoldsPackage = 360;  // byte
inline constexpr uint32_t kBuilding = 361;      // byte: the record one past the last may be asked for
inline constexpr uint32_t kLayoutId = 364;
inline constexpr uint32_t kElements = 376;
inline constexpr uint32_t kElementCount = 380;  // i32
inline constexpr uint32_t kPendingLayoutId = 368;
inline constexpr uint32_t kTrackFilter = 372;   // -1: every element
inline constexpr uint32_t kFlags = 384;
inline constexpr uint32_t kSequenceSource = 388;
inline constexpr uint32_t kExtraChild = 392;
inline constexpr uint32_t kSize = 396;
inline constexpr uint32_t kPlainScreenSize = 348;

inline constexpr uint32_t kFlagPause = 0x1;
inline constexpr uint32_t kFlagHoldDisplay = 0x2;
inline constexpr uint32_t kFlagPauseQuiet = 0x4;
inline constexpr uint32_t kFlagCameraNear = 0x8;
inline constexpr uint32_t kFlagDisplayByte = 0x10;
inline constexpr uint32_t kFlagPlayOnDraw = 0x20;
inline constexpr uint32_t kFlagCameraFar = 0x40;
inline constexpr uint32_t kFlagExtraObject = 0x80;
inline constexpr uint32_t kFlagSound = 0x100;
inline constexpr uint32_t kInitialFlags = 3;
inline constexpr int32_t kStateActive = 3;

inline constexpr uint32_t kTrackHidden = 0x61000048u;
inline constexpr uint32_t kTrackShown = 0x61000049u;
inline constexpr uint32_t kTrackOpen = 0x6100002Du;
inline constexpr uint32_t kAttachAtHead = 0x11;
inline constexpr uint32_t kExtraChildFlags = 8;
inline constexpr uint32_t kSoundCategory = 5;
inline constexpr uint32_t kBackdropColour = 0xFF000000u;

// Fields of other objects the group touches.
inline constexpr uint32_t kCameraDrawTarget = 1360;  // of the camera owner
inline constexpr uint32_t kCameraVector = 624;       // three floats of the camera owner
inline constexpr uint32_t kTargetRect = 24;          // 16-byte pixel rectangle of that draw target
inline constexpr uint32_t kDisplayByte = 583;        // of the on-screen-display group

inline constexpr uint32_t kSlotClose = 4;    // argument 0 closes
inline constexpr uint32_t kSlotDelete = 28;  // argument 1 destroys and frees
}  // namespace ScreenItemB

// The element creation of a group's build: the element type picks one of fifteen classes.
namespace ScreenGroupBuild {
inline constexpr uint32_t kFirstType = 0x60000004u;
inline constexpr uint32_t kTableEntries = 17;
inline constexpr int32_t kCases = 15;
inline constexpr uint32_t kParentNone = 0xFF;
inline constexpr uint32_t kAttachToExtra = 0x02;  // record build flag
inline constexpr uint32_t kLoadedReady = 2;       // the TaskNode word +92 after loading
}  // namespace ScreenGroupBuild
