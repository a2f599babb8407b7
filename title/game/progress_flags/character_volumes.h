// The collision volumes and hit records as the character and object interaction routines use them.
#pragma once

#include <cstdint>

// A 48-byte collision volume (box, sphere or capsule), the fields used here.
namespace InteractionVolume {
inline constexpr uint32_t kCentre = 0;       // Vec4
inline constexpr uint32_t kRadius = 32;      // radius or half-length
inline constexpr uint32_t kCapsuleRadius = 36;
inline constexpr uint32_t kMask = 44;        // u16
inline constexpr uint32_t kKind = 47;        // byte
inline constexpr uint32_t kSize = 48;
inline constexpr uint8_t kKindCapsule = 3;
}  // namespace InteractionVolume

// The caller's hit record, the fields used here.
namespace InteractionHit {
inline constexpr uint32_t kContact = 8;     // contact vector x, y, z
inline constexpr uint32_t kValue = 20;      // float
inline constexpr uint32_t kPosition = 24;   // Vec4
inline constexpr uint32_t kMask = 56;
inline constexpr uint32_t kFlags = 60;
inline constexpr uint32_t kQueryFlags = 68;
}  // namespace InteractionHit

// A sphere frame (centre, radius at +16) and an upright cylinder record.
namespace InteractionSphere {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kRadius = 16;
}  // namespace InteractionSphere

namespace InteractionCylinder {
inline constexpr uint32_t kCentre = 0;  // Vec4
inline constexpr uint32_t kRadius = 16;
inline constexpr uint32_t kHalfHeight = 20;
}  // namespace InteractionCylinder

namespace InteractionIds {
inline constexpr uint32_t kObjectVolumes = 0x10000005u;
inline constexpr uint32_t kTouchVolumes = 0x1000000Eu;
inline constexpr uint32_t kContactVolume = 0x1000004Fu;
inline constexpr uint32_t kContactQueryFlags = 16;
inline constexpr uint32_t kVolumeSlot = 75;
inline constexpr uint32_t kCharacterScene = 4;
inline constexpr uint32_t kScenePosition = 200;  // Vec4
inline constexpr uint32_t kSceneGameObject = 324;
}  // namespace InteractionIds
