// Character F's held sequence state: a start animation runs to its end, the middle one is held
// for as long as action 3 is held, and the closing one runs to its end before the default state.
#include "runtime/core/guest.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace F = CharacterFStateFields;

constexpr uint32_t kHeldAnimStart = 0x09000164;
constexpr uint32_t kHeldAnimHold = 0x09000165;
constexpr uint32_t kHeldAnimEnd = 0x09000166;
constexpr uint32_t kHeldProgressFlag = 0x44000189;
constexpr uint32_t kHeldFlag = 0x10;   // of +1360, while the middle animation plays
constexpr uint32_t kHeldConsumed[] = {0, 3, 4, 1};

bool held_al(GuestContext& c) { return c.al() != 0; }

void held_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
  if (held_al(c)) return;
  c.icall_this(site(6), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (held_al(c)) return;
  c.icall_this(site(7), guest_addr::Character_CheckState5Trigger, self, 15u);
  if (held_al(c)) return;
  c.icall_this(site(8), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  uint32_t anim = ld32(ld32(self + F::kSceneObject) + CharacterFStateScene::kAnimationId);
  bool ended = (ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0;
  if (anim == kHeldAnimStart) {
    if (ended) c.icall_this(site(9), guest_addr::Character_RequestAnimation, self, kHeldAnimHold);
  } else if (anim == kHeldAnimHold) {
    c.icall_this(site(10), guest_addr::Character_IsActionHeld, self, 3u);
    if (!held_al(c)) c.icall_this(site(11), guest_addr::Character_RequestAnimation, self, kHeldAnimEnd);
    st32(self + F::kBehaviourFlags, ld32(self + F::kBehaviourFlags) | kHeldFlag);
  } else if (anim == kHeldAnimEnd && ended) {
    uint32_t n = 12;
    for (uint32_t a : kHeldConsumed) c.icall_this(site(n++), guest_addr::Character_ConsumeAction, self, a);
    c.icall_this(site(16), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  }
}

}  // namespace

// thiscall (phase, param), pops 8: three animations, the middle one held with action 3.
GUEST_FUNCTION(0x12AA00, CharacterF_StateHandler12AA00) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kHeldAnimStart);
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kHeldProgressFlag);
  } else if (phase == 2) {
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    st32(self + F::kBehaviourFlags, ld32(self + F::kBehaviourFlags) & ~kHeldFlag);
  } else if (phase == 0) {
    held_frame(c, site, self);
  }
  c.ret(8);
}
