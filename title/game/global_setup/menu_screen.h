// The menu screens and their item screens: the fields that their holders fill in.
#pragma once

#include <cstdint>

// MenuScreen: the parameters its holder copies in on every instantiation.
namespace MenuScreen {
inline constexpr uint32_t kLayoutWidth = 204;   // f32
inline constexpr uint32_t kLayoutHeight = 208;  // f32
inline constexpr uint32_t kStyle = 224;         // s32
inline constexpr uint32_t kFirstNode = 348;     // item list: first node (+0 next, +12 item)
inline constexpr uint32_t kLastNode = 352;
inline constexpr uint32_t kNodeCount = 356;  // s32
inline constexpr uint32_t kWord360 = 360;
inline constexpr uint32_t kMenuState = 364;  // s32, 1
inline constexpr uint32_t kSubScreen = 368;
inline constexpr uint32_t kItems = 372;        // array of 72-byte item holders
inline constexpr uint32_t kItemCount = 376;    // s32
inline constexpr uint32_t kLayoutPairA = 380;  // two s32, handed to ScreenObject_SetLayout
inline constexpr uint32_t kLayoutPairB = 388;  // two f32, handed to ScreenObject_SetLayout
inline constexpr uint32_t kAttachedSlot = 396;  // the first attached-object slot
inline constexpr uint32_t kPanelHolder = 400;  // holder of the panel the menu can open
inline constexpr uint32_t kDecorFirst = 404;      // cleared on activation
inline constexpr uint32_t kDecorSecond = 408;      // cleared on activation
inline constexpr uint32_t kButtonMask = 412;   // buttons of the menu's own input
inline constexpr uint32_t kFlags = 416;
inline constexpr uint32_t kChosenIndex = 420;     // s32, -1 on activation
inline constexpr uint32_t kSelectedItemId = 424;  // s32, -1 on activation
inline constexpr uint32_t kPanelItemId = 428;  // s32: item ID that opens the +400 panel
inline constexpr uint32_t kInitialId = 432;      // s32, -1
inline constexpr uint32_t kState = 436;        // s32, meaning per menu class
inline constexpr uint32_t kSize = 440;

inline constexpr uint32_t kFlagActive = 0x1;
inline constexpr uint32_t kFlagBit1 = 0x2;
inline constexpr uint32_t kFlagLanguage = 0x4;
inline constexpr uint32_t kOptionsFlags = 0x0D;
// A plain word value (bits 15 and 19) that happens to equal a listed guest address.
inline constexpr uint32_t kButtonMaskInitial = (1u << 19) | (1u << 15);
inline constexpr uint32_t kInitFlag180 = 0x80;
inline constexpr int32_t kLayoutPairAInitial = 20;
inline constexpr float kLayoutPairBInitial = 0.5f;
inline constexpr float kFadeRate = 0.05f;
inline constexpr int32_t kOptionsPanelItemId = 1003;
inline constexpr uint32_t kEndRequestSlot = 4;
inline constexpr uint32_t kDeletingDtorSlot = 28;
}  // namespace MenuScreen

// The language menu: six item holders; an item's +72 is the language's text slot.
namespace LanguageMenu {
inline constexpr uint32_t kItemCount = 6;
inline constexpr uint32_t kItemLanguage = 72;
inline constexpr int32_t kStateChosen = 2;
}  // namespace LanguageMenu

// The save-wait menu (444 bytes): states 0 input, 1 waiting for the save, 2 idle.
namespace SaveWaitMenu {
inline constexpr uint32_t kWord440 = 440;
inline constexpr uint32_t kSize = 444;
inline constexpr int32_t kStateInput = 0;
inline constexpr int32_t kStateWaiting = 1;
inline constexpr int32_t kStateIdle = 2;
// Its item messages and the cases its table sends them to.
inline constexpr uint32_t kFirstMessage = 1001;
inline constexpr uint32_t kMessageCount = 7;
inline constexpr int32_t kCaseEndThenDefault = 0;
inline constexpr int32_t kCaseDefault = 1;
inline constexpr int32_t kCaseIgnore = 2;
inline constexpr int32_t kCaseResumeAndWait = 3;
}  // namespace SaveWaitMenu

// The layout set-up that hides item 1007 unless the game is in task state 3.
namespace MenuHidingItem {
inline constexpr int32_t kItemId = 1007;
inline constexpr uint32_t kGameTaskState = 3;
inline constexpr uint32_t kWord440 = 440;
inline constexpr float kWidth = 1280.0f;
inline constexpr float kHeight = 960.0f;
}  // namespace MenuHidingItem

// The item screens of a menu: their menu and the holder's item flags.
namespace MenuItemScreen {
inline constexpr uint32_t kMenu = 744;
inline constexpr uint32_t kItemFlags = 748;
inline constexpr uint32_t kTakeSettingsSlot = 45;  // (holder): takes its settings from the holder
}  // namespace MenuItemScreen
