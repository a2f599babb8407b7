// The front-end screen (the front-end root's first child) and the shared fade ramp that the
// front end's screens and prompts drive.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/global_setup/ramp.h"
#include "title/symbols/game_global_setup.h"

// FrontEndScreen (376 bytes, ScreenObject base).
namespace FrontEndScreen {
inline constexpr uint32_t kState = 348;   // s32 step state, 0 to 9
inline constexpr uint32_t kTarget = 352;  // the target task
inline constexpr uint32_t kChild = 356;   // the child task
inline constexpr uint32_t kFlags = 360;   // bit 0 set by construction, bit 1 waits for a button
inline constexpr uint32_t kCountdown = 364;
inline constexpr uint32_t kPackage = 368;  // the panel's package key
inline constexpr uint32_t kPanelId = 372;  // the typed ID handed to the panel
inline constexpr uint32_t kSize = 376;
}  // namespace FrontEndScreen

// The shared fade: a Ramp at +624 of the object OverlayObjectPtr points to.
namespace SharedFade {
inline constexpr uint32_t kRamp = 624;
}  // namespace SharedFade

// Sets the shared fade ramp to {value, rate, count}.
inline void shared_fade_set(float value, float rate, uint32_t count) {
  uint32_t ramp = ld32(guest_data::OverlayObjectPtr) + SharedFade::kRamp;
  stf32(ramp + Ramp::kValue, value);
  stf32(ramp + Ramp::kRate, rate);
  st32(ramp + Ramp::kCount, count);
}
