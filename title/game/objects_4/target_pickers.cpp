// Queries over the registered objects: the owner's trial state, an ID lookup that hides used-up
// walkers, a census of the listed objects by key pair and the two target pickers.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/class_chain.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

namespace TargetQuery {
inline constexpr uint32_t kSlotTypeDescriptor = 0;
inline constexpr uint32_t kCategory = 0;
// Holds the walker's reservations as 16 bits, so the picker walk reads it with ld16. It sits at a
// different offset from the count in a ReservableTarget, which is why the walk has to know the
// class first.
inline constexpr uint32_t kWalkerReservations = 1084;  // u16 of a PathWalker
inline constexpr uint32_t kKey41 = 0;              // of the key pair
inline constexpr uint32_t kKey42 = 4;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
// A mask, not a bit number: a draw of 2 or 3 passes, 0, 1 or 4 does not.
inline constexpr uint32_t kRandomBit = 2;
inline constexpr uint32_t kRandomRange = 10;
// Remainders 7, 8 and 9 refuse, so three of the ten remainders turn a pick down.
inline constexpr uint32_t kRandomRefuse = 7;
// Starting value for the nearest search and therefore also its range: an object at 9999 or farther
// never replaces it.
inline constexpr float kFarthest = 9999.0f;
}  // namespace TargetQuery

// The census counter record.
namespace KeyPairCounter {
inline constexpr uint32_t kKey41 = 0;
inline constexpr uint32_t kKey42 = 4;
inline constexpr uint32_t kTotal = 8;
inline constexpr uint32_t kAvailable = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace KeyPairCounter

namespace TQ = TargetQuery;

// Asks the object for its type descriptor through its vtable, then searches that descriptor's
// class chain, so subclasses of desc match too. The object must be non-null, and the call
// overwrites g_eax, so callers save any earlier result first.
bool picker_derives(GuestContext& c, uint32_t ret, uint32_t object, uint32_t desc) {
  c.vcall(ret, object, TQ::kSlotTypeDescriptor);
  return class_chain_contains(c.g_eax, desc);
}

// Reads the credited flag directly. The picker walk doesn't use this; it asks
// PathWalker_IsAvailable instead, so the two tests can change independently.
bool walker_unavailable(uint32_t object) { return (ld8(object + GameObject::kBehaviourState) & PathWalker::kCredited) != 0; }

// TargetCountdown = {delay, GameClock}.
void picker_reset(uint32_t delay) {
  // The delay is stored as raw bits with no conversion, so callers pass the float's bit pattern,
  // for example 0x40400000 for 3.0. The clock is copied the same way.
  st32(guest_data::TargetCountdown + CountdownTimer::kRemaining, delay);
  st32(guest_data::TargetCountdown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Walks the objects of the key pair; visit(object) sees every eligible one. Answers the
// reservation total S.
template <class Visit>
int32_t picker_walk(GuestContext& c, GuestSite site, uint32_t key41, uint32_t key42, Visit visit) {
  int32_t total = 0;
  uint32_t after = 0;
  for (;;) {
    // Passing the previous object as "after" makes this an iteration: 0 asks for the first match,
    // and a 0 answer ends the walk.
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, key41, key42, after,
                 TQ::kCategory);
    uint32_t object = c.g_eax;
    if (object == 0) break;
    bool eligible = true;
    // The reservable test comes first, and the walker test runs only when it fails. An object of
    // neither class stays eligible and adds nothing to the total.
    if (picker_derives(c, site(2), object, guest_data::ReservableTarget_TypeDescriptor)) {
      uint32_t reservations = ld16(object + ReservableTarget::kReservations);
      // Added before eligibility is decided, so reserved objects count towards the limit although
      // they can't be picked. Reservations of 1 and 2 on two objects give S = 3.
      total += static_cast<int32_t>(reservations);
      c.icall_this(site(3), guest_addr::ReservableTarget_GetAmount, object);
      // The amount is compared as signed, so zero and negative amounts both rule the target out.
      eligible = static_cast<int32_t>(c.g_eax) > 0 && reservations == 0;
    } else if (picker_derives(c, site(4), object, guest_data::PathWalker_TypeDescriptor)) {
      uint32_t reservations = ld16(object + TQ::kWalkerReservations);
      total += static_cast<int32_t>(reservations);
      c.icall_this(site(5), guest_addr::PathWalker_IsAvailable, object);
      eligible = c.al() != 0 && reservations == 0;
    }
    if (eligible) visit(object);
    // Must advance for ineligible objects as well, or the next lookup would return the same object
    // again.
    after = object;
  }
  return total;
}

// The common tail of both pickers: a pick under the limit waits for the countdown.
void picker_finish(GuestContext& c, GuestSite site, uint32_t chosen, int32_t total, int32_t limit, uint32_t delay,
                   bool draw) {
  uint32_t result = 0;
  if (chosen == TQ::kNone) {
    picker_reset(delay);
  } else if (total < limit || limit <= 0) {
    bool refused = false;
    if (draw) {
      c.icall_this(site(7), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // The modulo is unsigned: 19 leaves 9 and is refused, 0xFFFFFFF6 leaves 6 and goes on. The
      // draw happens only once a pick has passed the limit, so blocked calls leave the random
      // sequence alone.
      refused = c.g_eax % TQ::kRandomRange >= TQ::kRandomRefuse;
    }
    if (refused) {
      picker_reset(delay);
    } else {
      // Reached only with an acceptable pick. While the countdown still runs the answer is 0 and
      // nothing is reset here, so repeated calls let it expire instead of restarting it.
      c.icall_this(site(8), guest_addr::CountdownTimer_Update, guest_data::TargetCountdown);
      if (c.al() != 0) result = chosen;
    }
  } else {
    picker_reset(delay);
  }
  c.g_eax = result;
  c.ret(0);
}

}  // namespace

// AL = whether the owning trial (if any) lets the object act.
GUEST_FUNCTION(0x62320, TestOwnerClassState) {
  uint32_t object = c.arg(0);
  uint32_t owner;
  if (object != 0) {
    owner = ld32(object + NodeOwner::kOwner);
  } else {
    // With no object given, the object registered under GameProgress stands in as the owner. It
    // may be 0, which answers false below.
    c.icall_this(site(1), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
    owner = c.g_eax;
  }
  bool answer = false;
  if (owner != 0) {
    // An owner that isn't a trial always permits; a trial permits only in its active state. The
    // class test must come first, because the state field is read only for trials.
    answer = !picker_derives(c, site(2), owner, guest_data::TrialObject_TypeDescriptor) ||
             static_cast<int32_t>(ld32(owner + NodeOwner::kState)) == NodeOwner::kStateActive;
  }
  c.set_al(answer ? 1 : 0);
  c.ret(0);
}

// EAX = the object of the serial ID, or 0 for a used-up walker.
GUEST_FUNCTION(0x62480, FindObjectByIdOfClass) {
  uint32_t id = c.arg(0);
  uint32_t result = 0;
  // ID 0 means no object and is answered without a lookup.
  if (id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, TQ::kCategory);
    result = c.g_eax;
    if (result != 0 && picker_derives(c, site(2), result, guest_data::PathWalker_TypeDescriptor) &&
        walker_unavailable(result)) {
      result = 0;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// AL = whether any listed object matched a counter.
GUEST_FUNCTION(0x62370, CountListedObjectsByKeyPairs) {
  uint32_t counters = c.arg(0);
  int32_t count = static_cast<int32_t>(c.arg(1));
  bool result = false;
  bool first = true;
  for (uint32_t node = ld32(guest_data::AssetManagerCategory0List); node != 0; node = ld32(node + RegistryLink::kNext)) {
    uint32_t object = ld32(node + RegistryLink::kOwner);
    if (object == 0) continue;
    uint32_t pair = ld32(object + RegisteredObject::kTemplate);
    if (pair == 0) continue;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t k = counters + static_cast<uint32_t>(i) * KeyPairCounter::kSize;
      // The counters are cleared at the first object that has a template, not before the loop. If
      // the list holds no such object they keep their old values, and callers must rely on AL = 0
      // instead of the numbers.
      if (first) {
        st32(k + KeyPairCounter::kTotal, 0);
        st32(k + KeyPairCounter::kAvailable, 0);
      }
      // Both keys must match. The loop goes on after a match, so two counters with the same pair
      // would both count the object.
      if (ld32(pair + TQ::kKey41) != ld32(k + KeyPairCounter::kKey41) ||
          ld32(pair + TQ::kKey42) != ld32(k + KeyPairCounter::kKey42)) {
        continue;
      }
      uint32_t total = 1;
      uint32_t available = 1;
      if (picker_derives(c, site(1), object, guest_data::PathWalker_TypeDescriptor)) {
        available = walker_unavailable(object) ? 0 : 1;
      } else if (picker_derives(c, site(2), object, guest_data::GroupSpawner_TypeDescriptor)) {
        // A spawner counts for its whole budget, not as one object: a starting budget of 7 with 3
        // left adds 7 to the total and 3 to the available number.
        total = ld32(object + GroupSpawner::kBudgetStart);
        available = ld32(object + GroupSpawner::kBudget);
      }
      st32(k + KeyPairCounter::kTotal, ld32(k + KeyPairCounter::kTotal) + total);
      st32(k + KeyPairCounter::kAvailable, ld32(k + KeyPairCounter::kAvailable) + available);
      result = true;
    }
    first = false;
  }
  c.set_al(result ? 1 : 0);
  c.ret(0);
}

// EAX = the serial ID of a random free target of the key pair, or 0.
GUEST_FUNCTION(0x62E50, PickRandomTargetByKeys) {
  uint32_t key41 = c.arg(0), key42 = c.arg(1);
  int32_t limit = static_cast<int32_t>(c.arg(2));
  uint32_t delay = c.arg(3);
  uint32_t chosen = TQ::kNone;
  int32_t total = picker_walk(c, site, key41, key42, [&](uint32_t object) {
    c.icall_this(site(6), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // The first eligible object is taken whatever the draw, but still uses one up. Each later one
    // replaces the choice when the bit is set: objects A, B, C with draws 0, 2, 0 end on B.
    if ((c.g_eax & TQ::kRandomBit) != 0 || chosen == TQ::kNone) chosen = ld32(object + RegisteredObject::kSerialId);
  });
  picker_finish(c, site, chosen, total, limit, delay, true);
}

// EAX = the serial ID of the nearest free target of the key pair, or 0.
GUEST_FUNCTION(0x62F90, PickNearestTargetByKeys) {
  float p[4] = {c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3)};
  uint32_t key41 = c.arg(4), key42 = c.arg(5);
  int32_t limit = static_cast<int32_t>(c.arg(6));
  uint32_t delay = c.arg(7);
  float best = TQ::kFarthest;
  uint32_t chosen = TQ::kNone;
  int32_t total = picker_walk(c, site, key41, key42, [&](uint32_t object) {
    // Reads the position through the object's scene object, which therefore has to exist for every
    // eligible object.
    uint32_t pos = ld32(object + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    float dx = static_cast<float>(c.fprec_sub(p[0], ldf32(pos + Vec4::kX)));
    float dy = static_cast<float>(c.fprec_sub(p[1], ldf32(pos + Vec4::kY)));
    float dz = static_cast<float>(c.fprec_sub(p[2], ldf32(pos + Vec4::kZ)));
    float dw = static_cast<float>(c.fprec_sub(p[3], ldf32(pos + Vec4::kW)));
    // The differences are rounded to float, but the squares and their sum stay in double and round
    // by the guest's precision setting. The order y, z, w, x is part of the result, since another
    // order can round differently and change which object wins.
    double sum = c.fprec_add(c.fprec_mul(dy, dy), c.fprec_mul(dz, dz));
    sum = c.fprec_add(sum, c.fprec_mul(dw, dw));
    sum = c.fprec_add(sum, c.fprec_mul(dx, dx));
    double d = sum < static_cast<double>(ldf32(guest_data::FloatZero)) ? 0.0 : c.fprec_sqrt(sum);
    // Strictly less, so of two equally distant objects the one listed first stays. The kept best
    // is rounded to float while the new distance isn't, which can decide near ties.
    if (d < static_cast<double>(best)) {
      best = static_cast<float>(d);
      chosen = ld32(object + RegisteredObject::kSerialId);
    }
  });
  picker_finish(c, site, chosen, total, limit, delay, false);
}
