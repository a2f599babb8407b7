// The screen-pass object (guest_data::ScreenPassObject): the textures, points and values of the
// screen effects, each texture a guest pointer to a graphics-library object, 0 until created.
#pragma once

#include <cstdint>

namespace ScreenPassObject {
inline constexpr uint32_t kBackBuffer = 0x18;  // the back buffer as last fetched, no reference
}  // namespace ScreenPassObject
