// Character A's fade-in and fade-out states: the model item's fourth colour factor follows the
// fade level, stepped once per frame.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"

namespace {

namespace CA = CharacterAState;
namespace MI = CharacterAModelItem;

// Virtual slot indices handed to vcall. Both states call 126 at the end of their enter and 127 on
// leave, with a single zero argument.
constexpr uint32_t kSlotFadeEnter = 126;
constexpr uint32_t kSlotFadeLeave = 127;

// The model item (the first attachment), or 0 when the scene object carries none: the colour
// writes are then skipped instead of landing below guest address 0.
uint32_t fade_model_item(uint32_t self) {
  // The scene object's attachment word points at a link embedded inside the item, so the item's
  // base is that address minus the link offset.
  uint32_t head = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAttachments);
  return head != 0 ? head - kCharacterAAttachmentLink : 0;
}

// Changes just the kColourOn bit and keeps the other flag bits, then writes 1, 1, 1, w. With flags
// 0x41, switching on gives 0x43 and switching off gives 0x41 again.
void fade_colour(uint32_t self, bool on, float w) {
  uint32_t item = fade_model_item(self);
  if (item == 0) return;
  uint8_t flags = ld8(item + MI::kFlags);
  st8(item + MI::kFlags, on ? (flags | MI::kColourOn) : (flags & ~MI::kColourOn));
  stf32(item + MI::kColour + Vec4::kX, 1.0f);
  stf32(item + MI::kColour + Vec4::kY, 1.0f);
  stf32(item + MI::kColour + Vec4::kZ, 1.0f);
  stf32(item + MI::kColour + Vec4::kW, w);
}

// The enter common to both: the stand animation and the effect object at the character.
void fade_enter_head(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, 0x09000002u);
  uint32_t pos = ld32(self + CA::kSceneObject) + CharacterAScene::kPosition;
  c.icall_cdecl(site(2), guest_addr::CreateTypedObject, 0x01000040u, 0x0400005Bu,
                ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ),
                ldf32(pos + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEE1F0, CharacterA_FadeInState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    fade_enter_head(c, site, self);
    // Level 0 with a step of 0.02 takes about 50 frames to reach 1. The colour is written at once,
    // so the model is already at factor 0 before the first step.
    stf32(self + CA::kFadeLevel, 0.0f);
    stf32(self + CA::kFadeStep, 0.02f);
    fade_colour(self, true, 0.0f);
    c.vcall(site(3), self, kSlotFadeEnter, 0u);
  } else if (phase == 2) {
    // Restores the full colour with the flag off, so a fade cut short by another state does not
    // leave a partial factor behind.
    fade_colour(self, false, 1.0f);
    c.vcall(site(4), self, kSlotFadeLeave, 0u);
  } else if (phase == 0) {
    c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // The sum is formed in double, passed through fprec, and then narrowed to the float that is
    // both stored and shown.
    float v = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kFadeLevel)) +
                                         ldf32(self + CA::kFadeStep)));
    stf32(self + CA::kFadeLevel, v);
    // Written as a negated >= so that an unordered level takes the fading branch instead of ending
    // the fade.
    if (!(v >= ldf32(guest_data::FloatOne))) {
      fade_colour(self, true, v);
    } else {
      // The finished colour uses the constant 1.0 rather than v, since the stored level is not
      // clamped and may end slightly above 1.
      fade_colour(self, false, 1.0f);
      c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    }
  }
  c.ret(8);
}

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEE3E0, CharacterA_FadeOutState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    fade_enter_head(c, site, self);
    // Entry sets up the level without touching the colour. The first frame step writes it and
    // switches the flag on.
    stf32(self + CA::kFadeLevel, 1.0f);
    stf32(self + CA::kFadeStep, 0.02f);
    c.vcall(site(3), self, kSlotFadeEnter, 0u);
  } else if (phase == 2) {
    c.vcall(site(4), self, kSlotFadeLeave, 0u);
  } else if (phase == 0) {
    c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // The colour is written before the subtraction, so each frame shows the previous level: 1.0 on
    // the first step, then 0.98.
    fade_colour(self, true, ldf32(self + CA::kFadeLevel));
    uint32_t level = self + CA::kFadeLevel;
    stf32(level, static_cast<float>(c.fprec(static_cast<double>(ldf32(level)) -
                                            ldf32(self + CA::kFadeStep))));
    // The upper clamp matters when the step is negative: 0.9 minus -0.5 gives 1.4, stored as 1.0.
    if (ldf32(level) > ldf32(guest_data::FloatOne)) stf32(level, 1.0f);
    if (ldf32(level) < ldf32(guest_data::FloatZero)) stf32(level, 0.0f);
    // Compares the level already reduced and clamped this frame, so the load begins while the
    // colour still shows the level before it. The flag stays on, because neither this exit nor the
    // leave clears it.
    if (ldf32(level) < ldf32(guest_data::FloatHundredth)) {
      c.icall_this(site(6), guest_addr::GameState_BeginLoadVia43aa88, guest_data::GameState,
                   guest_data::GameProgress);
      c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, 41u, 0u, 0u);
    }
  }
  c.ret(8);
}
