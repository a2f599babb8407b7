// The collision step of the motion body: the fields it uses beyond the body's own layout.
#pragma once

#include <cstdint>

namespace CollisionStep {
inline constexpr uint32_t kFlagShortSteps = 0x800;  // body flags: the second step factor
inline constexpr uint32_t kSceneRotationMode = 128;  // byte of the scene object
inline constexpr uint32_t kSceneMatrixValid = 126;   // byte of the scene object
inline constexpr uint32_t kSceneOwner = 324;          // the scene object's game object
inline constexpr uint32_t kClassifySlot = 12;
inline constexpr uint32_t kPushOutSlot = 11;
inline constexpr uint32_t kPushOutPasses = 4;
inline constexpr uint32_t kQueryMode = 4;
inline constexpr uint32_t kOwnerSlot = 4;
}  // namespace CollisionStep
