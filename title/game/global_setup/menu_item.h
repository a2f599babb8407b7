// The item screens of the menus: the list item base, the option item (slider or on/off choice)
// and the choice list item.
#pragma once

#include <cstdint>

// CountedList: {first, last, count}; its nodes are {next, previous, list}.
namespace CountedList {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kNodeNext = 0;
inline constexpr uint32_t kNodePrevious = 4;
inline constexpr uint32_t kNodeList = 8;
inline constexpr uint32_t kNodeItem = 12;
}  // namespace CountedList

// ListItemScreen: a ScreenObjectA with its node in the menu's item list.
namespace ListItemScreen {
inline constexpr uint32_t kNode = 728;
inline constexpr uint32_t kMenu = 744;
inline constexpr uint32_t kItemFlags = 748;
inline constexpr uint32_t kItemDisabled = 0x2;
inline constexpr uint32_t kId = 72;  // the holder's serial
inline constexpr uint32_t kTextId = 652;
inline constexpr uint32_t kSize = 752;
}  // namespace ListItemScreen

// OptionItem (816 bytes).
namespace OptionItem {
inline constexpr uint32_t kKind = 752;
inline constexpr uint32_t kMin = 756;           // f32
inline constexpr uint32_t kMax = 760;           // f32
inline constexpr uint32_t kValue = 764;         // f32
inline constexpr uint32_t kSpeedLimit = 768;    // f32
inline constexpr uint32_t kAcceleration = 772;  // f32
inline constexpr uint32_t kSpeed = 776;         // f32, signed
inline constexpr uint32_t kChoice = 780;        // s32
inline constexpr uint32_t kHeldFrames = 784;    // s32
inline constexpr uint32_t kText8 = 788;         // two pointers
inline constexpr uint32_t kText16 = 796;        // two pointers
inline constexpr uint32_t kTextIds = 804;       // two s32, -1 = none
inline constexpr uint32_t kCallback = 812;      // cdecl (item, 0)
inline constexpr uint32_t kSize = 816;

inline constexpr int32_t kKindNone = 0;
inline constexpr int32_t kKindSlider = 1;
inline constexpr int32_t kKindFixed = 3;
inline constexpr int32_t kKindOnOff = 4;

inline constexpr float kInitialMax = 100.0f;
inline constexpr float kInitialValue = 50.0f;
inline constexpr float kInitialSpeedLimit = 1.0f;
inline constexpr uint32_t kInitialAccelerationBits = 0x3B449BA6u;  // 0.003

inline constexpr int32_t kIdVolume = 1001;       // slider kept as an integer
inline constexpr int32_t kIdRumble = 1002;       // on/off, shakes the pad when switched on
inline constexpr int32_t kIdFloatSlider = 1004;  // slider kept as a float, ticks
inline constexpr int32_t kIdSoundMode = 1005;    // four-way sound output mode

inline constexpr uint32_t kRumbleStrength = 0x80;
inline constexpr uint32_t kRumbleTime = 50;
inline constexpr uint32_t kHeldDirections = 0xCC;
inline constexpr uint32_t kDecrease = 0x44;
inline constexpr uint32_t kIncrease = 0x88;
inline constexpr int32_t kTickEvery = 9;
inline constexpr uint32_t kTickSound = 0x1AF00010u;
inline constexpr uint32_t kSwitchSound = 0x1AF00017u;
inline constexpr uint32_t kCanSwitchSlot = 40;
inline constexpr uint32_t kLayoutRefresh = 0x2;  // screen flag word +180: the layout is stale
inline constexpr uint32_t kNoTextId = 0x28000000;
inline constexpr uint32_t kText16Out = 680;  // ScreenObjectA: 16-bit text pointer
inline constexpr uint32_t kText8Out = 676;   // ScreenObjectA: 8-bit text pointer
// The sound output modes of item 1005's four choices, in the order of their case bodies.
inline constexpr uint32_t kSoundModes[4] = {0, 1, 4, 3};
}  // namespace OptionItem

// An item that steps through values: its step methods.
namespace StepItem {
inline constexpr uint32_t kStepUpSlot = 48;
inline constexpr uint32_t kStepDownSlot = 49;
}  // namespace StepItem

// ChoiceListItem (792 bytes).
namespace ChoiceListItem {
inline constexpr uint32_t kCurrent = 752;  // s32, -1 = none
inline constexpr uint32_t kWidth = 756;    // s32, widest measured text
inline constexpr uint32_t kHeight = 760;   // s32, tallest measured text
inline constexpr uint32_t kChoiceCount = 764;
inline constexpr uint32_t kChoiceIds = 768;  // array of text IDs
inline constexpr uint32_t kTexts = 772;      // StringArray (16 bytes)
inline constexpr uint32_t kTextSlot = 788;   // s32, text slot the texts were built for; -1 never
inline constexpr uint32_t kSize = 792;
inline constexpr uint32_t kCurrentChoiceSlot = 47;
inline constexpr uint32_t kTextCount = 780;  // the string array's count
inline constexpr uint32_t kTextArray = 784;  // the string array's element pointer
}  // namespace ChoiceListItem

// The 28-byte record of one part of a two-part bar, handed to the screen's draw method.
namespace SplitBarRecord {
inline constexpr uint32_t kValue = 0;    // u32
inline constexpr uint32_t kX = 4;        // s16
inline constexpr uint32_t kY = 6;        // s16
inline constexpr uint32_t kWidth = 8;    // s16
inline constexpr uint32_t kHeight = 10;  // s16
inline constexpr uint32_t kUv = 12;      // four floats {0, 0, 1, 1}
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kEntryId = 0x0600001D;  // the bar's picture in the common package
inline constexpr uint32_t kBindSlot = 39;         // (entry, 0, 0)
inline constexpr uint32_t kDrawSlot = 43;         // (record)
}  // namespace SplitBarRecord
