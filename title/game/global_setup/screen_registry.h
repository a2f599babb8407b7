// The ten-place registry of screens opened and closed by index, the screen-object class that the
// camera holder derives from, a debug menu page of the title and single-jump entries.
#pragma once

#include <cstdint>

namespace ScreenRegistry {
inline constexpr uint32_t kObjects = 0;  // 10 screen objects
inline constexpr uint32_t kWords = 40;   // 10 second words
inline constexpr uint32_t kFlags = 80;   // 10 flag words
inline constexpr uint32_t kPlaces = 10;
inline constexpr uint32_t kIndexMask = 0xFF0FFFFFu;
inline constexpr uint32_t kFlagTransition = 1;
inline constexpr uint32_t kFlagPause = 2;
inline constexpr uint32_t kFlagGameFlag2 = 4;
inline constexpr uint32_t kCloseSlot = 4;
inline constexpr uint32_t kAddChildFlags = 0x10;
inline constexpr uint32_t kRejected = 0xFFFFFFFFu;  // the answer to a registration with no place
}  // namespace ScreenRegistry

// Object2f0400: the screen-object class over the item host.
namespace Object2f0400 {
inline constexpr uint32_t kScreenView = 1008;
inline constexpr uint32_t kPairA = 1196;
inline constexpr uint32_t kPairB = 1200;
inline constexpr uint32_t kPairSet = 1204;   // byte
inline constexpr uint32_t kWord1206 = 1206;  // u16
}  // namespace Object2f0400

// An item of the item host: its trace flag and float pair.
namespace FloatPairItem {
inline constexpr uint32_t kFlags = 100;  // byte, bit 0x40 traces the setter
inline constexpr uint32_t kTraceBit = 0x40;
inline constexpr uint32_t kPair = 104;  // two f32
}  // namespace FloatPairItem
