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

inline constexpr uint32_t kFlagConstructed = 1;
inline constexpr uint32_t kFlagWaitButton = 2;
inline constexpr uint32_t kPanelPackage = 0x010000A9;
inline constexpr uint32_t kPanelTypedId = 0x0600001B;
inline constexpr int32_t kButtonWaitFrames = 1000;
inline constexpr uint32_t kTargetShownFlag = 0x1000;  // in the target's TaskNode flags
inline constexpr uint32_t kTargetReadySlot = 26;
inline constexpr uint32_t kTargetFinishSlot = 27;
inline constexpr uint32_t kChildDeleteSlot = 28;
inline constexpr uint32_t kConfirmButton = 0x2000;
inline constexpr uint32_t kConfirmSound = 0x1AF00017;
inline constexpr uint32_t kOverlayPackage = 0x0100002D;
inline constexpr uint32_t kAddChildFlags = 0x10;
inline constexpr uint32_t kStateCount = 9;  // states 1 to 9 go through the step table
}  // namespace FrontEndScreen

// The case bodies of the front-end screen's step table (addresses inside FrontEndScreen_Step).
namespace FrontEndScreenStepCase {
inline constexpr uint32_t kShowTarget = 0x11C1A;
inline constexpr uint32_t kWaitTarget = 0x11C4C;
inline constexpr uint32_t kToState6 = 0x11C82;
inline constexpr uint32_t kChooseWait = 0x11C94;
inline constexpr uint32_t kWaitButton = 0x11CB9;
inline constexpr uint32_t kFadeUp = 0x11D19;
inline constexpr uint32_t kNothing = 0x11D53;
inline constexpr uint32_t kTrap = 0x11D60;
}  // namespace FrontEndScreenStepCase

// The panel creation record that FrontEndScreen_GetPanel builds on its stack: a PanelHolder with
// the layout size, flags 7, style 3 and the overlay's second pointer.
namespace FrontEndPanelRecord {
inline constexpr uint32_t kFlags = 7;
inline constexpr uint32_t kStyle = 3;
}  // namespace FrontEndPanelRecord

// The camera owner's fields the fade start uses.
namespace CameraOwnerFade {
inline constexpr uint32_t kLevel = 120;     // set to 255
inline constexpr uint32_t kOverlay = 1360;  // the overlay object
}  // namespace CameraOwnerFade

// The shared fade: a Ramp at +624 of the object OverlayObjectPtr points to.
namespace SharedFade {
inline constexpr uint32_t kRamp = 624;
}  // namespace SharedFade

// The shared fade ramp's address; 0 while no overlay object exists (callers then leave the
// ramp alone instead of writing into the low page).
inline uint32_t shared_fade_ramp() {
  uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
  return overlay != 0 ? overlay + SharedFade::kRamp : 0;
}

// Sets the shared fade ramp to {value, rate, count}; while no overlay object exists nothing is
// written (the title would write the three words into the low page).
inline void shared_fade_set(float value, float rate, uint32_t count) {
  uint32_t ramp = shared_fade_ramp();
  if (ramp == 0) return;
  stf32(ramp + Ramp::kValue, value);
  stf32(ramp + Ramp::kRate, rate);
  st32(ramp + Ramp::kCount, count);
}
