// The press-and-hold control on action 8: after a cool-down a press or a held button sets the
// frame's flag; the hold time grows while the buttons are held and a hold ends on release or at
// its limit.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

inline constexpr uint32_t kHoldAction = 8;
inline constexpr uint32_t kHoldInputBlocked = 0x90;
// Lasts until the next call, which turns it into 0 unless a new press has already restarted the
// hold.
inline constexpr uint32_t kHoldEnded = 0xFFFFFFFFu;  // -1
inline constexpr uint32_t kHoldRunning = 1;

}  // namespace

// Runs in three stages: cool-down or press, growth of the hold time, then the state. The order
// lets a press start, grow and even end a hold in one call.
GUEST_FUNCTION(0x0C8230, Character_FrameStepC8230) {
  uint32_t self = c.g_ecx;
  double dt = ldf32(guest_data::BaseOverFrameRate);
  double zero = ldf32(guest_data::FloatZero);
  uint32_t mask_field = self + CharacterObject::kActionMasks + 4 * kHoldAction;
  st32(self + CharacterObject::kHoldFlag, 0);
  double cooldown = ldf32(self + CharacterObject::kHoldCooldown);
  // The call that takes the cool-down past zero still ignores presses; input is looked at from the
  // next call on.
  if (cooldown > zero) {
    stf32(self + CharacterObject::kHoldCooldown, static_cast<float>(c.fprec(cooldown - dt)));
  } else {
    c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kHoldAction);
    if (c.al() != 0) {
      // Takes the action's buttons out of the armed mask, as Character_ConsumeAction does;
      // Character_UpdateActionMasks arms them again once they are released.
      st32(self + CharacterObject::kArmedMask, ld32(self + CharacterObject::kArmedMask) & ~ld32(mask_field));
      st32(self + CharacterObject::kHoldTime, 0);
      st32(self + CharacterObject::kHoldState, kHoldRunning);
      st32(self + CharacterObject::kHoldFlag, 1);
    } else {
      c.icall_this(site(2), guest_addr::Character_IsActionHeld, self, kHoldAction);
      if (c.g_eax != 0) st32(self + CharacterObject::kHoldFlag, 1);
    }
  }
  // The same block and suppression tests as in Character_IsActionHeld. Growth depends on neither
  // the cool-down nor the state, so the time also rises with no hold running.
  if ((ld8(self + CharacterObject::kControlFlags) & kHoldInputBlocked) == 0) {
    uint32_t m = ld32(mask_field);
    if ((ld32(self + CharacterObject::kSuppressedMask) & m) == 0) {
      uint32_t held = ld32(ld32(guest_data::PadManagerObject) + PadManagerBase::kHeld +
                           4 * static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)));
      if ((held & m) != 0) {
        stf32(self + CharacterObject::kHoldTime,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CharacterObject::kHoldTime)) + dt)));
      }
    }
  }
  uint32_t state = ld32(self + CharacterObject::kHoldState);
  if (state == kHoldEnded) {
    st32(self + CharacterObject::kHoldState, 0);
  } else if (state != 0) {
    c.icall_this(site(3), guest_addr::Character_IsActionHeld, self, kHoldAction);
    if (c.g_eax != 0) {
      double time = ldf32(self + CharacterObject::kHoldTime);
      double limit = ldf32(self + CharacterObject::kHoldLimit);
      // Written as a negation so that an unordered time or limit does not end the hold. Equality
      // does: 2.0 against a limit of 2.0.
      if (!(time < limit || time != time || limit != limit)) {
        // Copies the limit's bits, so an overshoot is not kept.
        st32(self + CharacterObject::kHoldTime, ld32(self + CharacterObject::kHoldLimit));
        st32(self + CharacterObject::kHoldState, kHoldEnded);
      }
    } else {
      st32(self + CharacterObject::kHoldState, kHoldEnded);
    }
  }
  c.ret(0);
}
