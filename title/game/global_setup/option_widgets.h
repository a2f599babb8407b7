// The options screen's settings: their widgets' fields and the values they store.
#pragma once

#include <cstdint>

// The fields a setting's widget is created with.
namespace OptionWidget {
inline constexpr uint32_t kChoiceSize = 792;   // ChoiceListItem
inline constexpr uint32_t kSliderSize = 760;   // SliderWidget
inline constexpr uint32_t kVolumeSize = 768;   // VolumeSlider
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

// The pad manager's per-port vibration byte: 1 lets the pad rumble.
namespace PadVibration {
inline constexpr uint32_t kAllowed = 2924;
}  // namespace PadVibration
