// The save image of the front end's storage flow: its defaults and reset, the merge of a loaded
// best-value table into the live one, and the member-by-member copies of a game-progress record.
#pragma once

#include <cstdint>

// BestValueTable (196 bytes): sixteen 12-byte entries {word, best A, best B} and a flag word.
namespace BestValueTable {
inline constexpr uint32_t kEntrySize = 12;
inline constexpr uint32_t kEntries = 16;
inline constexpr uint32_t kBestA = 4;    // f32, within an entry
inline constexpr uint32_t kBestB = 8;    // f32, within an entry
inline constexpr uint32_t kFlags = 192;  // u16, merged by OR
inline constexpr uint32_t kSize = 196;
}  // namespace BestValueTable

// OptionsBlock: nine words of settings.
namespace OptionsBlock {
inline constexpr uint32_t kProfile = 0;
inline constexpr uint32_t kFloatSlider = 4;
inline constexpr uint32_t kVolume = 8;
inline constexpr uint32_t kToggle12 = 12;
inline constexpr uint32_t kToggle16 = 16;
inline constexpr uint32_t kToggle20 = 20;
inline constexpr uint32_t kToggle24 = 24;
inline constexpr uint32_t kVibration = 28;
inline constexpr uint32_t kProfile2 = 32;
inline constexpr uint32_t kWords = 9;
}  // namespace OptionsBlock

// SaveImageHeader (316 bytes at the front-end save object's +652).
namespace SaveImageHeader {
inline constexpr uint32_t kTextA = 0;   // 32 bytes, NUL-terminated
inline constexpr uint32_t kTextB = 32;  // 32 bytes, NUL-terminated
inline constexpr uint32_t kTextMax = 31;
inline constexpr uint32_t kFormat = 64;   // 3 when valid
inline constexpr uint32_t kSlotIds = 68;  // three words, 0 = empty
inline constexpr uint32_t kSlotCount = 3;
inline constexpr uint32_t kSlotImageSize = 80;
inline constexpr uint32_t kBestValues = 84;  // BestValueTable copy
inline constexpr uint32_t kOptions = 280;    // OptionsBlock copy, nine words
inline constexpr uint32_t kSize = 316;

inline constexpr int32_t kFormatValid = 3;
inline constexpr uint32_t kProgressSize = 45640;
}  // namespace SaveImageHeader

// A save slot: {slot ID, in-use byte, game-progress copy}.
namespace SaveSlotRecord {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kInUse = 4;
inline constexpr uint32_t kProgress = 8;
inline constexpr uint32_t kSize = 45648;
inline constexpr uint32_t kSlots = 3;
}  // namespace SaveSlotRecord
