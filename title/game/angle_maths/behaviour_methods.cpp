// Three behaviour-object methods of the area guard's stretch of code: entering state 16, its test,
// and the hit reaction that tries the base reactions in turn before running the exit sequence.
#include "title/game/angle_maths/behaviour_methods.h"

#include "runtime/core/guest.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

// (ignored) -> 1: state 16 with its animation, its parameter bound to model entry 0.
GUEST_FUNCTION(0x34420, BehaviourObject_EnterState16) {
  uint32_t self = c.g_ecx;
  st32(self + BehaviourMethodFields::kEvent, 0);
  st32(self + BehaviourMethodFields::kStateParam, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, BehaviourMethodFields::kState16Animation);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourMethodFields::kStateParam,
               0u);
  st32(self + BehaviourMethodFields::kState, BehaviourMethodFields::kState16);
  c.g_eax = 1;
  c.ret(4);
}

// (ignored) -> AL = 1 unless the state is 16.
GUEST_FUNCTION(0x34480, BehaviourObject_NotInState16) {
  c.set_al(ld32(c.g_ecx + BehaviourMethodFields::kState) != BehaviourMethodFields::kState16 ? 1 : 0);
  c.ret(4);
}

// (hit record) -> 1: the first base reaction that takes the hit, else the exit sequence.
GUEST_FUNCTION(0x34500, BehaviourObject_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  const uint32_t reactions[3] = {guest_addr::BehaviourObject_EnterState3OnHit,
                                 guest_addr::BehaviourObject_CheckTimerOnHit,
                                 guest_addr::BehaviourObject_StartHitTimers};
  bool taken = false;
  for (uint32_t i = 0; i < 3 && !taken; ++i) {
    c.icall_this(site(1 + i), reactions[i], self, record);
    taken = c.al() != 0;
  }
  if (!taken) {
    c.icall_this(site(4), guest_addr::BehaviourObject_RunExitSequence, self,
                 ld32(record + BehaviourHitRecord::kFlags), 0u);
    st32(self + BehaviourMethodFields::kExitFlags,
         ld32(self + BehaviourMethodFields::kExitFlags) | BehaviourMethodFields::kExitedAfterHit);
  }
  c.g_eax = 1;
  c.ret(4);
}
