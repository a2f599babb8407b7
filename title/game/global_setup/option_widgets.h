// The options screen's settings: their widgets' fields and the values they store.
#pragma once

#include <cstdint>

// The fields a setting's widget is created with.
namespace OptionWidget {
inline constexpr uint32_t kChoiceSize = 792;  // ChoiceListItem
inline constexpr uint32_t kSliderSize = 760;  // SliderWidget
inline constexpr uint32_t kVolumeSize = 768;  // VolumeSlider
inline constexpr uint32_t kOptionItemSize = 816;
inline constexpr uint32_t kSaveWaitSize = 444;
inline constexpr uint32_t kPanelSize = 440;
inline constexpr uint32_t kChoiceCount = 764;
inline constexpr uint32_t kChoiceTable = 768;
inline constexpr uint32_t kSliderRepeat = 756;  // steps made while one direction stays down
inline constexpr uint32_t kVolumeSounds = 760;  // two words: the preview sound list
inline constexpr uint32_t kRepeatTickMask = 0x7;
inline constexpr uint32_t kSliderTickSound = 0x1AF0069Du;
inline constexpr uint32_t kSoundChoices = 3;
}  // namespace OptionWidget

// The choice item's stepping and texts.
namespace ChoiceStep {
inline constexpr uint32_t kCurrent = 752;
inline constexpr uint32_t kTextCount = 780;  // the string array's count
inline constexpr uint32_t kTexts = 784;      // the string array's element pointer
inline constexpr uint32_t kTextSlot = 788;
inline constexpr uint32_t kChooseSlot = 46;  // (index)
inline constexpr uint32_t kConfirmSlot = 48;
}  // namespace ChoiceStep

// SliderWidget (760 bytes): a list item whose value moves between 0 and 100.
namespace SliderWidget {
inline constexpr uint32_t kState = 348;
inline constexpr uint32_t kNode = 728;
inline constexpr uint32_t kValue = 752;   // f32
inline constexpr uint32_t kRepeat = 756;  // s32
inline constexpr uint32_t kActiveState = 3;
inline constexpr uint32_t kDirections = 0xC;
inline constexpr uint32_t kIncrease = 0x88;
inline constexpr float kMax = 100.0f;
inline constexpr uint32_t kAfterStepSlot = 43;
inline constexpr uint32_t kInitialValueSlot = 46;  // ST0
inline constexpr uint32_t kApplySlot = 47;         // (float)
// The bar inside the widget's rectangle and its two colours.
inline constexpr int32_t kBarLeft = 6;
inline constexpr int32_t kBarTop = 30;
inline constexpr int32_t kBarWidthLess = 12;
inline constexpr int32_t kBarHeightLess = 36;
inline constexpr uint32_t kBarFilled = 0xFFFF00FFu;
inline constexpr uint32_t kBarEmpty = 0xFF00FFFFu;
inline constexpr uint32_t kDisabled = 0x2;  // item flags +748
inline constexpr uint32_t kItemFlags = 748;
}  // namespace SliderWidget

// A line of text drawn and the pen moved down a line.
namespace TextLine {
inline constexpr uint32_t kAdvance = 24;
}  // namespace TextLine

// VolumeSlider (768 bytes): a slider with its own preview sound list.
namespace VolumeSlider {
inline constexpr uint32_t kSounds = 760;
inline constexpr uint32_t kPreviewSound = 0x1AF0069Cu;
}  // namespace VolumeSlider
