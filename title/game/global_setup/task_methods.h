// The short methods that the front end's task classes install in their virtual tables: forwarders,
// small state tests and setters, a rectangle setter and the origin conversions.
#pragma once

#include <cstdint>

// An object whose coordinate space is offset by an integer origin.
namespace OriginObject {
inline constexpr uint32_t kOriginX = 56;  // s32
inline constexpr uint32_t kOriginY = 60;  // s32
}  // namespace OriginObject

// The 16-bit rectangle of a game object, widened to words.
namespace Rect16Object {
inline constexpr uint32_t kX = 988;        // sign-extended
inline constexpr uint32_t kY = 992;        // sign-extended
inline constexpr uint32_t kWidth = 996;    // zero-extended
inline constexpr uint32_t kHeight = 1000;  // zero-extended
}  // namespace Rect16Object

// The virtual slots the small task methods call.
namespace TaskSlots {
inline constexpr uint32_t kSlot3 = 3;
inline constexpr uint32_t kSlot22 = 22;
// The two packages the asset step walks, in its order.
inline constexpr uint32_t kPackageA = 0x010000A9;
inline constexpr uint32_t kPackageB = 0x01000028;
}  // namespace TaskSlots
