// LightNode: a RateNode carrying one LightRecord of the light pool into the scene graph.
#pragma once

#include <cstdint>

namespace LightNode {
inline constexpr uint32_t kRecord = 0x104;     // attached LightRecord, 0 = none
inline constexpr uint32_t kDirection = 0x108;  // local direction, four floats
inline constexpr uint32_t kSize = 280;
inline constexpr uint32_t kSlotGetType = 1;
inline constexpr uint8_t kModeTransforms = 0x1;   // SceneTraversalMode bits
inline constexpr uint8_t kModeLights = 0x2;
inline constexpr uint8_t kParamsColour = 0x4;     // bit of the node's render-parameter flags
}  // namespace LightNode
