// Tests and stores on one word of an object: the three-valued state word, the blocking flag that
// message 2 raises, and the GameObject state word. Boolean results are in AL over the tested word.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

void answer_flag(GuestContext& c, uint32_t word, bool flag, uint32_t pops) {
  c.g_eax = word;
  c.set_al(flag ? 1 : 0);
  c.ret(pops);
}

}  // namespace

// thiscall (hit record), pops 4; EAX = 1.
GUEST_FUNCTION(0x52660, StateWord_SetTwoOnHit) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  if ((ld8(hit + StateWordObject::kHitFlags) & StateWordObject::kHitTriggers) != 0) {
    uint32_t s = ld32(self + StateWordObject::kState);
    if (s != StateWordObject::kTriggered && s != StateWordObject::kFurther) {
      st32(self + StateWordObject::kState, StateWordObject::kTriggered);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x526A0, StateWord_IsNotTwoOrThree) {
  uint32_t s = ld32(c.g_ecx + StateWordObject::kState);
  answer_flag(c, s, s != StateWordObject::kTriggered && s != StateWordObject::kFurther, 4);
}

GUEST_FUNCTION(0x526C0, StateWord_SetTwo) {
  st32(c.g_ecx + StateWordObject::kState, StateWordObject::kTriggered);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x526E0, StateWord_IsNotOneOrTwo) {
  uint32_t s = ld32(c.g_ecx + StateWordObject::kState);
  answer_flag(c, s, s != StateWordObject::kStarted && s != StateWordObject::kTriggered, 4);
}

// EAX = 1 when already started or triggered, else starts it and answers 2.
GUEST_FUNCTION(0x52700, StateWord_StartOne) {
  uint32_t s = ld32(c.g_ecx + StateWordObject::kState);
  if (s == StateWordObject::kStarted || s == StateWordObject::kTriggered) {
    c.g_eax = 1;
  } else {
    st32(c.g_ecx + StateWordObject::kState, StateWordObject::kStarted);
    c.g_eax = 2;
  }
  c.ret(4);
}

// Never idle once the flag is raised; otherwise the GameObject's own idle test answers.
GUEST_FUNCTION(0x52830, Flag1180_TestIdle) {
  uint32_t flag = ld32(c.g_ecx + StateWordObject::kFlag1180);
  if (flag != 0) {
    answer_flag(c, flag, false, 4);
    return;
  }
  c.ijump(guest_addr::GameObject_IsStateZero, 4);
}

// thiscall (message, parameter), pops 8; EAX = message - 2.
GUEST_FUNCTION(0x52850, Flag1180_Receive) {
  uint32_t message = c.arg(0);
  if (message == StateWordObject::kBlockingMessage) st32(c.g_ecx + StateWordObject::kFlag1180, 1);
  c.g_eax = message - StateWordObject::kBlockingMessage;
  c.ret(8);
}

GUEST_FUNCTION(0x52870, State956_IsOneOrTwo) {
  uint32_t s = ld32(c.g_ecx + GameObject::kBehaviourState);
  answer_flag(c, s, s == 1 || s == 2, 0);
}
