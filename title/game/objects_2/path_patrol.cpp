// The path patrol object: its state entries, attack range and destructor, and the type-descriptor
// getters of its stretch. The destructor runs inside the compiler's exception frame in the title;
// no document gives its handler, so the frame stays out.
#include "title/game/objects_2/path_patrol.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {

// The transition entry once the value its equality test compares with is known.
void path_patrol_enter_transition(GuestContext& c, GuestSite site, double compare_with) {
  uint32_t self = c.g_ecx;
  float d = c.arg_f32(0);
  uint32_t back = c.arg(1);
  uint32_t mode = 0;
  if (static_cast<double>(d) == compare_with || static_cast<double>(d) < static_cast<double>(ldf32(guest_data::FloatTwo))) {
    mode = (ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kNoLinkedObject) != 0
               ? PathPatrolObject::kSteerAll
               : PathPatrolObject::kSteerYaw;
  }
  st32(self + PathPatrolObject::kSteering, mode);
  st32(self + BehaviourObject::kReturnState, back);
  st32(self + BehaviourObject::kStateParam, c.arg(0));
  st32(self + GameObject::kEventId, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, PathPatrolObject::kAnimTransition);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  st32(self + PathPatrolObject::kState, PathPatrolObject::kStateTransition);
  c.ret(8);
}

void path_patrol_release(GuestContext& c, uint32_t ret, uint32_t owned) {
  uint32_t o = ld32(owned);
  if (o != 0) {
    c.vcall(ret, o, PathPatrolObject::kSlotDelete, 1u);
    st32(owned, 0);
  }
}

void path_patrol_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x45480, PathPatrolObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathPatrolObject_vtable);
  path_patrol_release(c, site(1), self + PathPatrolObject::kArea);
  path_patrol_release(c, site(2), self + PathPatrolObject::kPoints);
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// (float duration, int return state), pops 8.
GUEST_FUNCTION(0x45510, PathPatrolObject_EnterTransition) {
  path_patrol_enter_transition(c, site, ldf32(guest_data::FloatZero));
}

// The same, compared with the value its caller left on the x87 stack, which it consumes.
GUEST_FUNCTION(0x45516, PathPatrolObject_EnterTransitionFromStack) {
  double compare_with = c.fpop();
  path_patrol_enter_transition(c, site, compare_with);
}

GUEST_FUNCTION(0x455B0, PathPatrolObject_EnterWalk) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  st32(self + BehaviourObject::kStateParam, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, PathPatrolObject::kAnimWalk);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  st32(self + PathPatrolObject::kState, PathPatrolObject::kStateWalk);
  st32(self + PathPatrolObject::kSteering,
       (ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kNoLinkedObject) != 0 ? PathPatrolObject::kSteerAll
                                                                                           : PathPatrolObject::kSteerYaw);
  c.ret(0);
}

// ST0 = the attack range, doubled while the active character is in state 17 or 18.
GUEST_FUNCTION(0x45610, PathPatrolObject_AttackRange) {
  double f = 1.0;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.icall_this(site(1), guest_addr::Character_IsInState17Or18, character);
    if (c.al() != 0) f = 2.0;
  }
  c.fpush(c.fprec(static_cast<double>(ldf32(guest_data::Float_2FB8E8)) * f));
  c.ret(0);
}

GUEST_FUNCTION(0x45500, GetTypeDescriptor_2FB66C) { path_patrol_answer(c, guest_data::TypeDescriptor2FB66C); }
GUEST_FUNCTION(0x45640, GetTypeDescriptor_2FB67C) { path_patrol_answer(c, guest_data::TypeDescriptor2FB67C); }
GUEST_FUNCTION(0x45680, GetTypeDescriptor_2FB64C) { path_patrol_answer(c, guest_data::TypeDescriptor2FB64C); }
