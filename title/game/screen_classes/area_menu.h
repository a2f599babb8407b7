// The area menu screen: a screen group through which the player looks over the areas of the
// world on the map panel and picks one; one shared instance, opened in one of four modes.
#pragma once

#include <cstdint>

// AreaMenuScreen (428 bytes): the screen group's record, then the menu's own fields.
namespace AreaMenuScreen {
inline constexpr uint32_t kTaskState = 88;   // i32; 4 with +92 non-zero: idle
inline constexpr uint32_t kTaskReady = 92;
inline constexpr int32_t kStateIdle = 4;
inline constexpr uint32_t kAssetWord = 348;
inline constexpr uint32_t kPackageKey = 356;
inline constexpr uint32_t kLayoutId = 364;
inline constexpr uint32_t kTrackFilter = 372;
inline constexpr uint32_t kFlags = 384;
inline constexpr uint32_t kAreaKeyA = 396;   // s32, -1: none
inline constexpr uint32_t kAreaKeyB = 400;
inline constexpr uint32_t kCaption = 404;    // text ID shown in mode 1
inline constexpr uint32_t kRequested = 408;  // s32 layout, -1: none
inline constexpr uint32_t kChoice = 412;     // s32, -1: none
inline constexpr uint32_t kState = 416;      // 0 live, 1 settled, 2 leaving
inline constexpr uint32_t kMode = 420;
inline constexpr uint32_t kCaller = 424;
inline constexpr uint32_t kSize = 428;

inline constexpr int32_t kLive = 0;
inline constexpr int32_t kSettled = 1;
inline constexpr int32_t kLeaving = 2;

inline constexpr int32_t kModeBrowse = 0;
inline constexpr int32_t kModeChoose = 1;
inline constexpr int32_t kModeReturn = 2;
inline constexpr int32_t kModeTravel = 3;

// Group flags chosen on activation.
inline constexpr uint32_t kFlagsDefault = 0x19D;
inline constexpr uint32_t kFlagsChoose = 0x84;
inline constexpr uint32_t kFlagsReturnCleared = 0x109;
inline constexpr uint32_t kFlagDisplayByte = 0x10;

inline constexpr uint32_t kMainLayout = 0x61000010u;
inline constexpr uint32_t kReturnLayout = 0x6100002Fu;
inline constexpr uint32_t kListLayout = 0x61000024u;
inline constexpr uint32_t kLayoutB = 0x61000023u;
inline constexpr uint32_t kLayoutC = 0x61000043u;
inline constexpr uint32_t kFirstCaption = 0x280001B1u;
inline constexpr uint32_t kDefaultChoiceCaption = 0x280001B2u;
inline constexpr uint32_t kNoText = 0x28000000u;

inline constexpr uint32_t kSlotClose = 4;
inline constexpr uint32_t kSlotDelete = 28;
inline constexpr uint32_t kChildFlags = 0x11;

// Opening from the game.
inline constexpr uint32_t kOpenFlag = 0x44000172u;
inline constexpr uint32_t kOpenSound = 0x1AF005F5u;
inline constexpr uint32_t kReturnKind = 2;   // the registered small object's +172 that opens the
                                             // return screen instead
inline constexpr uint32_t kSmallObjectKind = 172;
inline constexpr uint32_t kSmallObjectIndex = 200;
}  // namespace AreaMenuScreen

// The page buttons of the main layouts: the sound, the requested layout and the progress flag.
namespace AreaMenuInput {
inline constexpr uint32_t kFirstIndexed = 0x61000023u;
inline constexpr uint32_t kIndexedCount = 0x21;  // 0x61000023..0x61000043
inline constexpr int32_t kHandlers = 4;
inline constexpr uint32_t kPageSound = 0x1AF00014u;
inline constexpr uint32_t kChooseSound = 0x1AF00015u;
inline constexpr uint32_t kPageForward = 1u << 22;
inline constexpr uint32_t kPageBack = 1u << 20;
inline constexpr uint32_t kBack = 0x8000;
inline constexpr uint32_t kListButton = 0x4000;
inline constexpr uint32_t kLayoutBButton = 0x1000;
inline constexpr uint32_t kReturnButton = 0x2000;
inline constexpr uint32_t kListFlag = 0x44000190u;
inline constexpr uint32_t kReturnFlag = 0x44000171u;
}  // namespace AreaMenuInput

// The message the map panel sends the area menu.
namespace AreaMenuMessage {
inline constexpr uint32_t kKind = 8;      // 2: an area message
inline constexpr uint32_t kSubKind = 12;  // 1: area only, 2: area and choice
inline constexpr uint32_t kKeyA = 16;
inline constexpr uint32_t kKeyB = 20;
inline constexpr uint32_t kChoiceRecord = 24;
inline constexpr int32_t kAreaKind = 2;
inline constexpr int32_t kAreaOnly = 1;
inline constexpr int32_t kAreaAndChoice = 2;
inline constexpr uint32_t kSlotClass = 0;
// The choice record.
inline constexpr uint32_t kChoiceValue = 2;     // s16
inline constexpr uint32_t kChoiceCaption = 28;  // text ID, -1 or no-text: none
}  // namespace AreaMenuMessage

// The area menu's per-frame step: buttons, keys of its elements and tracks, texts and sounds.
namespace AreaMenuStep {
inline constexpr uint32_t kCloseMenu = 1u << 19;  // the menu button
inline constexpr uint32_t kCloseBack = 0x8000;
inline constexpr uint32_t kNextArea = 1u << 22;
inline constexpr uint32_t kPrevArea = 1u << 20;
inline constexpr uint32_t kConfirm = 0x2000;

inline constexpr uint32_t kCloseSound = 0x1AF00015u;
inline constexpr uint32_t kRefuseSound = 0x1AF00019u;
inline constexpr uint32_t kStepSound = 0x1AF00010u;
inline constexpr uint32_t kTravelSound = 0x1AF0001Cu;

inline constexpr uint32_t kEnterTrack = 0x61000028u;
inline constexpr uint32_t kBackTrack = 0x6100002Cu;
inline constexpr uint32_t kFirstLeaveLayout = 0x61000010u;
inline constexpr uint32_t kLeaveLayoutSpan = 0x33;  // the indexed layouts: first + 0..0x33
inline constexpr uint32_t kJumpWords = 6;
inline constexpr int32_t kLeaveTracks = 5;

inline constexpr uint32_t kNextMarker = 0x61000047u;
inline constexpr uint32_t kPrevMarker = 0x61000046u;
inline constexpr uint32_t kMarkerGroup = 0x61000051u;
inline constexpr uint32_t kMarkerUp = 0x61000052u;
inline constexpr uint32_t kMarkerDown = 0x61000053u;
inline constexpr uint32_t kAreaName = 0x61000025u;
inline constexpr uint32_t kCaption = 0x6100003Au;
inline constexpr uint32_t kChoiceCaption = 0x61000039u;
inline constexpr uint32_t kReturnText = 0x6100003Eu;
inline constexpr uint32_t kExtraA = 0x6100005Du;
inline constexpr uint32_t kExtraB = 0x6100005Eu;

inline constexpr uint32_t kChooseCaptionText = 0x280001B5u;
inline constexpr uint32_t kTravelCaptionText = 0x280004CEu;
inline constexpr uint32_t kReturnTextId = 0x2800021Fu;
inline constexpr uint32_t kItemMode = 348;     // of a text element
inline constexpr uint32_t kItemVariant = 690;  // u16 of a text element
inline constexpr uint32_t kBrowseVariant = 6;

inline constexpr uint32_t kTravelRecordWord = 0x4A000000u;
inline constexpr uint32_t kTravelState = 42;
inline constexpr uint32_t kSmallObjectIndex = 200;
inline constexpr int32_t kMarkersShownAbove = 1;
}  // namespace AreaMenuStep

// The area key pair the area queries write.
namespace AreaKeyPair {
inline constexpr uint32_t kKeyA = 0;
inline constexpr uint32_t kKeyB = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace AreaKeyPair
