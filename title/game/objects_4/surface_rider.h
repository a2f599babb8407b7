// SurfaceRider: a placed game object that rides a path asset at its placement's speed, turned
// toward its direction of travel with the surface beneath it as up, announcing itself each step.
#pragma once

#include <cstdint>

// SurfaceRider (1056 bytes over GameObject).
namespace SurfaceRider {
inline constexpr uint32_t kWord1020 = 1020;
inline constexpr uint32_t kSpeed = 1024;      // f32 path distance per second of game clock
inline constexpr uint32_t kDelay = 1028;      // CountdownTimer before riding
inline constexpr uint32_t kFollower = 1036;   // the owned PathFollowerTimed, or 0
inline constexpr uint32_t kSurface = 1040;    // Vec4, the rider's up direction
inline constexpr uint32_t kSize = 1056;

inline constexpr uint32_t kSetupResult = 2;
inline constexpr uint32_t kPathEnded = 0xFFFFFFFFu;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kQueryFlags = 1;
inline constexpr uint32_t kSlotAfterSetup = 37;
inline constexpr uint32_t kFollowerSlotDelete = 0;
inline constexpr uint32_t kNoPath = 0xFFFFFFFFu;
inline constexpr uint32_t kNoPathAsset = 0x0B000000u;
inline constexpr uint8_t kRotationModeRide = 5;
inline constexpr uint32_t kEulerOrder = 5;
inline constexpr float kSurfaceDivisor = 10.0f;
inline constexpr float kSurfaceMaxStep = 0.1f;
inline constexpr float kQueryRadius = 4.0f;
inline constexpr uint32_t kPrepareMode = 4;
}  // namespace SurfaceRider

// The placement record (the ResourceNode at +16) as the rider reads it.
namespace SurfaceRiderPlacement {
inline constexpr uint32_t kFlags = 36;        // byte
inline constexpr uint32_t kPathId = 52;
inline constexpr uint32_t kSpeed = 56;        // f32
inline constexpr uint32_t kRotation = 132;    // f32 x, y, z
inline constexpr uint8_t kReverses = 0x04;
inline constexpr uint8_t kStill = 0x08;
}  // namespace SurfaceRiderPlacement

// The point-list asset's word whose bit 29 the ride hands to the follower's advance.
namespace SurfaceRiderPathAsset {
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kAdvanceBit = 29;
}  // namespace SurfaceRiderPathAsset

// A contact of the surface query (68 bytes in the query's contact list).
namespace SurfaceRiderContact {
inline constexpr uint32_t kSurface = 0;        // Vec4
inline constexpr uint32_t kPoint = 32;         // Vec4
inline constexpr uint32_t kMaterials = 48;     // table of 10-byte entries
inline constexpr uint32_t kMaterialIndex = 60; // u16; the entry used is index + 1
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kMaterialSize = 10;
inline constexpr uint8_t kRideable = 0x20;     // of the entry's first byte
}  // namespace SurfaceRiderContact

// The event record the ride broadcasts (the hit record of the character tests).
namespace SurfaceRiderEvent {
inline constexpr uint32_t kReport = 4;         // what the character receives
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kAnyMask = 0xFFFFFFFFu;
}  // namespace SurfaceRiderEvent
