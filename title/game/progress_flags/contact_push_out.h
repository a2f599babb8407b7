// ContactPool: the query record whose contacts a motion body resolves (prepared by the collision
// step), and the contact shape it points at.
#pragma once

#include <cstdint>

namespace ContactPool {
inline constexpr uint32_t kContacts = 12;  // CollisionContact array
inline constexpr uint32_t kCount = 16;     // u32
inline constexpr uint32_t kShape = 244;    // the body's contact shape (MotionBody432::kShapeVector)
}  // namespace ContactPool

// The contact shape as the pool reaches it (from the body's +352).
namespace ContactShape {
inline constexpr uint32_t kSphereRadius = 16;
inline constexpr uint32_t kSegmentRadius = 32;
inline constexpr uint32_t kKind = 60;  // 1: segment
inline constexpr uint32_t kKindSegment = 1;
}  // namespace ContactShape

// The kinds the contact classification gives and the push-out resolves.
namespace ContactKind {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kVertical = 2;
inline constexpr uint8_t kDone = 3;
inline constexpr uint8_t kAlongNormal = 5;
}  // namespace ContactKind
