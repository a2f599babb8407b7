// The sound channel manager: the fields and virtual slots that start-up and the manager use.
#pragma once

#include <cstdint>

namespace SoundChannelManager {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kEnabled = 0xF784;  // byte: the channel sweep runs while non-zero
inline constexpr uint32_t kSize = 63412;

inline constexpr uint32_t kSlotFirst = 0;     // run once after construction
}  // namespace SoundChannelManager
