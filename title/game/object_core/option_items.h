// The menus' option items (792-byte screen items), the settings toggles, the display code and the
// unlocking button sequence.
#pragma once

#include <cstdint>

namespace MenuOptionItem {
inline constexpr uint32_t kId = 72;
inline constexpr uint32_t kFlags = 748;
inline constexpr uint32_t kCurrent = 752;
inline constexpr uint32_t kWord764 = 764;
inline constexpr uint32_t kRecord768 = 768;
inline constexpr uint32_t kCount = 780;
inline constexpr uint32_t kSize = 792;
inline constexpr uint32_t kSlotSelect = 46;
inline constexpr uint32_t kSlotEnabled = 50;
inline constexpr uint32_t kWord764Value = 3;
}  // namespace MenuOptionItem

namespace MenuSettings {
inline constexpr uint32_t kToggle82 = 82;
inline constexpr uint32_t kToggle83 = 83;
inline constexpr uint32_t kItemToggle83 = 5;
inline constexpr uint32_t kItemToggle82 = 6;
}  // namespace MenuSettings

// The pad manager's per-port button words the sequence reads.
namespace SequencePad {
inline constexpr uint32_t kButtons = 68;   // four words
inline constexpr uint32_t kPorts = 4;
}  // namespace SequencePad
