// Two constraint kernels of the Verlet cloth: pushing a cloth particle out of a sphere or a
// capsule, and relaxing a link towards its rest length without a square root.
#pragma once

#include <cstdint>

// ClothParticle (64 bytes): position, previous position and the flag word.
namespace ClothParticle {
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kPosition = 0;   // Vec4
inline constexpr uint32_t kPrevious = 16;  // Vec4
inline constexpr uint32_t kFlags = 60;
inline constexpr uint32_t kPinned = 0x1;
}  // namespace ClothParticle

// ClothLink (16 bytes).
namespace ClothLink {
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kA = 0;          // particle pointers
inline constexpr uint32_t kB = 4;
inline constexpr uint32_t kRestSq = 8;     // float: squared rest length
inline constexpr uint32_t kStiffness = 12;
}  // namespace ClothLink

// The collision shape record as the cloth reads it: kind 0 a sphere, kind 1 a capsule.
namespace ClothShape {
inline constexpr uint32_t kCentre = 0;        // Vec4: sphere centre, capsule start
inline constexpr uint32_t kAxis = 16;         // Vec4: capsule start to end
inline constexpr uint32_t kKind = 60;
inline constexpr uint32_t kSphere = 0;
inline constexpr uint32_t kCapsule = 1;
}  // namespace ClothShape
