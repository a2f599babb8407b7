// Mode 4 trails back to the active character; mode 12 runs the four homing objects and leaves
// for mode 4 once the progress counter has risen above 128 and they are gone.
#include "runtime/core/guest.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f_states.h"

namespace {

// A float given as its bit pattern, because it is stored as a plain word.
constexpr uint32_t kM412IntensityBits = 0x3F400000;  // 0.75
constexpr int32_t kM412Mode4 = 4;
constexpr int32_t kM412Trailing = 3;
constexpr int32_t kM412Reached = 0;
constexpr uint32_t kM412HomingSlots = 4;
// The limit itself is not enough: 129 is the first value that lets mode 12 end.
constexpr uint32_t kM412ProgressLimit = 128;

// Writes the mode word first, since the dispatcher chooses the handler from it, and then runs the
// new mode's entry. If the mode is already set, the entry is not run again.
void m412_enter(GuestContext& c, uint32_t ret, uint32_t self, int32_t mode) {
  if (lds32(self + ThirteenModeObject::kMode) == mode) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(mode));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

}  // namespace

// thiscall (arg), pops 4: no entry work; a step follows the character's trail until it is near.
GUEST_FUNCTION(0x0A3880, ThirteenModeObject_Mode4) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  st32(self + ThirteenModeObject::kIntensityTarget, kM412IntensityBits);
  c.icall_this(site(2), guest_addr::ThirteenModeObject_FollowCharacterTrail, self);
  // The follow call leaves its distance on the x87 stack, and this pop removes it whether or not
  // the mode changes. A distance equal to the limit still counts as too far.
  double d = c.fpop();
  if (d < static_cast<double>(ldf32(guest_data::Float_3150C4))) {
    m412_enter(c, site(3), self, ThirteenModeObject::kModeFollow);
  }
  c.ret(4);
}

// thiscall (arg), pops 4.
GUEST_FUNCTION(0x0A3FE0, ThirteenModeObject_Mode12) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    // Each entry starts again with trailing, whatever state an earlier run ended in.
    st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM412Trailing));
    c.icall_this(site(1), guest_addr::ThirteenModeObject_InitHomingSlots, self);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  // The four slots are stepped in every state, and the state is read only after them.
  for (uint32_t slot = 0; slot < kM412HomingSlots; ++slot) {
    c.icall_this(site(2), guest_addr::ThirteenModeObject_StepHomingSlot, self, slot);
  }
  int32_t state = lds32(self + ThirteenModeObject::kStep);
  if (state == kM412Reached) {
    c.icall_this(site(3), guest_addr::ThirteenModeObject_FollowSpotNearCharacter, self);
    // The distance is of no use in this state, but it has to come off the x87 stack.
    c.fpop();
    // The question about the homing objects is asked only above the limit. Until both conditions
    // hold, the object keeps to its spot near the character.
    if (ld32(guest_data::ProgressClampedValue) > kM412ProgressLimit) {
      c.icall_this(site(4), guest_addr::ThirteenModeObject_HomingObjectsGone, self);
      if (c.al() != 0) m412_enter(c, site(5), self, kM412Mode4);
    }
  } else if (state == kM412Trailing) {
    c.icall_this(site(6), guest_addr::ThirteenModeObject_FollowCharacterTrail, self);
    double d = c.fpop();
    if (d < static_cast<double>(ldf32(guest_data::Float_3150C4))) {
      // Takes effect with the next step. Nothing in this handler goes back to trailing except a
      // new entry.
      st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM412Reached));
    }
  }
  c.ret(4);
}
