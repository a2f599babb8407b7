// The group spawner's set-up from its placement record and the count of its living members.
#include "runtime/core/guest.h"
#include "title/engine/lists/lists.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"

namespace {

// Kept as the bit pattern because it is stored with st32 into a float field.
constexpr uint32_t kGspDefaultInterval = 0x40400000u;  // 3.0
constexpr uint8_t kGspLeaving = 0x01;

}  // namespace

// EAX = 2, or -1 without a scene object or a placement record.
GUEST_FUNCTION(0x6F9F0, GroupSpawner_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  // The check comes before any store, so a refused set-up leaves the spawner's fields as they
  // were.
  if (ld32(self + RegisteredObject::kSceneObject) == 0 || record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  st32(self + GroupSpawner::kKind, ld32(record + GroupSpawnerRecord::kKind));
  st32(self + GroupSpawner::kVariant, ld32(record + GroupSpawnerRecord::kVariant));
  st32(self + GroupSpawner::kValue, ld32(record + GroupSpawnerRecord::kValue));
  st32(self + GroupSpawner::kLiveMax, ld32(record + GroupSpawnerRecord::kLiveMax));
  st32(self + GroupSpawner::kBudgetStart, ld32(record + GroupSpawnerRecord::kBudget));
  // The same record word fills both budget fields, so they start out equal.
  st32(self + GroupSpawner::kBudget, ld32(record + GroupSpawnerRecord::kBudget));
  // A raw word copy carries the float's bits over unchanged; the value is only judged further
  // down.
  st32(self + GroupSpawner::kInterval, ld32(record + GroupSpawnerRecord::kInterval));
  st32(self + GroupSpawner::kCleared1044, 0);
  st32(self + GroupSpawner::kDelay, 0);
  float zero = ldf32(guest_data::FloatZero);
  // The delay has already been set to 0, so a record value that is zero, negative or NaN leaves it
  // there.
  if (ldf32(record + GroupSpawnerRecord::kDelay) > zero) {
    st32(self + GroupSpawner::kDelay, ld32(record + GroupSpawnerRecord::kDelay));
  }
  // The negated comparison also catches NaN: with a zero of 0.0, intervals of 0, -1.0 or NaN all
  // become 3.0, while 2.5 stays.
  if (!(ldf32(self + GroupSpawner::kInterval) > zero)) {
    st32(self + GroupSpawner::kInterval, kGspDefaultInterval);
  }
  c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // Random_Float leaves its result on top of the x87 stack. It is scaled in place, and the fpop
  // below both yields the value and rebalances the stack: 0.375 times 4.0 gives 1.5 remaining.
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatFour)));
  stf32(self + GroupSpawner::kTimer + CountdownTimer::kRemaining, static_cast<float>(c.fpop()));
  st32(self + GroupSpawner::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(2), guest_addr::Object_CreateModelFromMember16, self);
  // Clears the whole state word, including bit 0, which the count below takes as leaving when it
  // is set in a member.
  st32(self + GameObject::kBehaviourState, 0);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = the number of members in the group chain whose state bit 0 (leaving) is clear.
GUEST_FUNCTION(0x6FAD0, GroupSpawner_CountLiveMembers) {
  uint32_t self = c.g_ecx;
  uint32_t count = 0;
  // Starts at the node after the spawner's own link, so an empty chain gives 0. The walk stops
  // only at a null next, which the chain must therefore have.
  uint32_t node = ld32(self + GameObject::kGroupLink + ListNode::kNext);
  while (node != 0) {
    uint32_t member = ld32(node + ListNode::kOwner);
    // A node without an owner is passed over, but the walk goes on through it.
    if (member != 0 && (ld8(member + GameObject::kBehaviourState) & kGspLeaving) == 0) ++count;
    node = ld32(node + ListNode::kNext);
  }
  c.g_eax = count;
  c.ret(0);
}
