// Fields of the class-registry-B objects that their set-up and step routines in this library use.
#pragma once

#include <cstdint>

namespace RegistryBFields {
inline constexpr uint32_t kFlags560 = 560;      // u16: 0x1000 jump asked, 0x8000 a jump ended
inline constexpr uint32_t kState956 = 956;      // bit 0: jump in progress
inline constexpr uint32_t kPoint = 1024;        // four floats; +1028 its y
inline constexpr uint32_t kValue1060 = 1060;    // f32
inline constexpr uint32_t kOscillation = 1096;  // four floats
inline constexpr uint32_t kRaised = 1112;       // four floats
inline constexpr uint32_t kHome = 1128;         // four floats
inline constexpr uint32_t kSlotSetup37 = 37;
inline constexpr uint16_t kJumpAsked = 0x1000;
inline constexpr uint16_t kJumpEnded = 0x8000;
inline constexpr uint16_t kJumpKeep = 0x6FFF;
}  // namespace RegistryBFields

// The linked model record of the scene object (+328).
namespace RegistryBModel {
inline constexpr uint32_t kSceneLink = 328;     // of the scene object
inline constexpr uint32_t kVerticalSpeed = 124;
inline constexpr uint32_t kHalf224 = 224;       // u16
inline constexpr uint32_t kFloat228 = 228;
inline constexpr uint32_t kFloat232 = 232;
}  // namespace RegistryBModel
