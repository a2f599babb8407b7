// ObjectParamBlockEx: the object parameter block (144 bytes) with two parameter sources whose
// vectors it blends, and the update that fills the block's seven vectors from the camera.
#pragma once

#include <cstdint>

namespace ObjectParamBlockEx {
inline constexpr uint32_t kVectors = 4;        // seven four-float vectors, +4..+115
inline constexpr uint32_t kWord132 = 132;
inline constexpr uint32_t kWord136 = 136;
inline constexpr uint32_t kOwnerScene = 140;
inline constexpr uint32_t kSourceA = 144;
inline constexpr uint32_t kSourceB = 280;
inline constexpr uint32_t kSize = 0x134;
inline constexpr uint32_t kBaseSize = 144;
inline constexpr uint32_t kSlotBlended = 4;    // (out); EAX = the four floats
inline constexpr uint32_t kVectorStride = 16;
}  // namespace ObjectParamBlockEx

// The two parameter sources and their virtual slots.
namespace ParamSource {
inline constexpr uint32_t kFlags = 4;
inline constexpr uint32_t kSlotReset = 0;
inline constexpr uint32_t kSlotPosition = 1;
inline constexpr uint32_t kSlotVector = 2;
}  // namespace ParamSource

namespace ParamSourceA {
inline constexpr uint32_t kWords8 = 8;         // twelve words
inline constexpr uint32_t kColour = 56;        // three floats
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kMask = 72;
inline constexpr uint32_t kLevel = 124;
inline constexpr uint32_t kFullMask = 0x7FFFFFFFu;
}  // namespace ParamSourceA

namespace ParamSourceB {
inline constexpr uint32_t kVector = 8;         // four floats
inline constexpr uint32_t kWeight = 24;
}  // namespace ParamSourceB

// The camera's eye and target points the update takes the direction from.
namespace ParamCamera {
inline constexpr uint32_t kEye = 644;
inline constexpr uint32_t kTarget = 660;
inline constexpr uint32_t kOwnerCurrent = 1208;  // of the camera owner
}  // namespace ParamCamera
