// Character A's ledge-grab test: the fields it reads and the hang data it leaves for the ledge
// hang state.
#pragma once

#include <cstdint>

namespace CharacterALedge {
inline constexpr uint32_t kGroundA = 1864;    // f32, recorded ground heights below three
inline constexpr uint32_t kGroundB = 1868;    // reference points
inline constexpr uint32_t kGroundC = 1872;
inline constexpr uint32_t kHangYaw = 2232;    // f32
inline constexpr uint32_t kHangOffset = 2308; // 4 x f32, hang point minus the position
inline constexpr uint32_t kHangPoint = 2324;  // 4 x f32
inline constexpr uint32_t kQuerySize = 196;   // the scene segment query record
}  // namespace CharacterALedge
