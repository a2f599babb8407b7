// The guarded start of an object approach: in the behaviour states the title's table permits,
// the character records the approach, begins it and moves to the approach state.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_character_base.h"

namespace {

inline constexpr uint32_t kStateNoApproach = 15;
inline constexpr uint32_t kApproachStates = 22;  // states 1 to 22 are looked up
inline constexpr uint32_t kInputBlocked = 0x10;
inline constexpr float kApproachRaise = 1.5f;
inline constexpr uint32_t kApproachIgnored = 3;
inline constexpr uint32_t kQueuedAfterApproach = 77;
inline constexpr uint32_t kApproachState = 61;

}  // namespace

// AL = 1 when the approach to the point beside partner was started, else 0.
GUEST_FUNCTION(0x0C6460, Character_TryBeginObjectApproach) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t partner = c.arg(1);
  uint32_t state = ld32(self + CharacterObject::kState);
  bool go = state != kStateNoApproach && ld32(guest_data::CurrentThirteenModeObject) != 0;
  if (go) {
    c.icall_this(site(1), guest_addr::Character_TestMotionCondition, self, 0u);
    go = (c.g_eax & 0xFF) != 0 && state - 1 < kApproachStates;
  }
  if (go) {
    uint32_t index = ld8(guest_data::Character_TryBeginObjectApproach_CaseIndex + (state - 1));
    uint32_t target = ld32(guest_data::Character_TryBeginObjectApproach_JumpTable + 4 * index);
    if (target != guest_addr::Character_TryBeginObjectApproachBody &&
        target != guest_addr::Character_TryBeginObjectApproach_EntryC649A) {
      c.ijump(target, 8);
      return;
    }
    go = target == guest_addr::Character_TryBeginObjectApproachBody;
  }
  if (!go) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  GuestVec4{self + CharacterObject::kTargetPoint}.copy_from(GuestVec4{point});
  st32(self + CharacterObject::kPartnerSerial, ld32(partner + RegisteredObject::kSerialId));
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) | kInputBlocked);
  c.icall_this(site(2), guest_addr::Character_BeginObjectApproach, self, point, kApproachRaise, partner,
               kApproachIgnored);
  st32(self + CharacterObject::kQueuedState, kQueuedAfterApproach);
  c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, kApproachState, 0u, 0u);
  c.set_al(1);
  c.ret(8);
}
