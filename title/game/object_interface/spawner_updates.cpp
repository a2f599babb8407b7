// The per-frame routines of the group spawner (objects of one key pair at a fixed interval, up
// to a live maximum and a budget) and of the model spawner (activation, room check, ramp, re-arm
// of a spawn slot and the common spawner step), and the group spawner's deleting destructor.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

namespace {

// Shares its value with kSpEndedBit, but the two routines answer it differently: the group spawner
// merely rests and returns 2, while the model spawner reports -1.
constexpr uint8_t kSpStopSpawning = 0x08;   // of byte +956
constexpr uint32_t kSpEndedBit = 0x08;      // of word +956
constexpr uint32_t kSpHoldBit = 0x02;
constexpr uint32_t kSpEventStep = 0x16000004;
constexpr uint32_t kSpAnimEvent = 0x0900019D;
constexpr uint32_t kSpShapeSlot = 75;
constexpr uint32_t kSpEnded = 0xFFFFFFFF;

double sp_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

// The frame step: the float at 0x34EC5C over the unsigned integer at 0x34EC38.
double sp_frame_step(GuestContext& c) {
  // The quotient is handed back as a double, not stored as a float, so the caller's subtraction is
  // rounded to float just once, at its store. A base of 1.0 over a rate of 4 gives a step of 0.25.
  return c.fprec_div(sp_c(guest_data::BaseOverFrameRate),
                     x87_step::fild_unsigned(c, ld32(guest_data::BaseRate)));
}

// Activation from the owner of the resource node: active while its state is 10.
void sp_owner_activation(uint32_t self, uint32_t active_field) {
  // Without a node or an owner the active byte keeps its value. With both it is rewritten on each
  // call, which is what switches a spawner back on after the delay code has cleared the byte.
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) return;
  uint32_t owner = ld32(node + NodeOwner::kOwner);
  if (owner == 0) return;
  st8(self + active_field, ld32(owner + NodeOwner::kState) == NodeOwner::kStateActive ? 1 : 0);
}

}  // namespace

GUEST_FUNCTION(0x71650, GroupSpawner_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::GroupSpawner_Destruct);
}

// EAX = 2: at most one object of the key pair per interval, within the live maximum and budget.
GUEST_FUNCTION(0x71670, GroupSpawner_Update) {
  uint32_t self = c.g_ecx;
  sp_owner_activation(self, GroupSpawner::kActive);
  // The delay runs down only in calls that find the spawner active, and each of those calls ends
  // inactive. A delay of 1.0 with a step of 0.25 rests for four calls, and the fifth goes on to
  // the timer.
  if (ld8(self + GroupSpawner::kActive) != 0 &&
      ldf32(self + GroupSpawner::kDelay) > ldf32(guest_data::FloatZero)) {
    st8(self + GroupSpawner::kActive, 0);
    stf32(self + GroupSpawner::kDelay,
          static_cast<float>(c.fprec(sp_c(self + GroupSpawner::kDelay) - sp_frame_step(c))));
  }
  auto done = [&]() {
    c.g_eax = 2;
    c.ret(0);
  };
  // Tested after the delay, so the stop bit does not hold up the countdown. It does hold up the
  // interval timer, which is not updated on this path.
  if ((ld8(self + GameObject::kBehaviourState) & kSpStopSpawning) != 0 ||
      ld8(self + GroupSpawner::kActive) == 0) {
    return done();
  }
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + GroupSpawner::kTimer);
  if (c.al() == 0) return done();
  c.icall_this(site(2), guest_addr::GroupSpawner_CountLiveMembers, self);
  // The count is the low half of EAX: 0xFFFF0002 counts as 2.
  int32_t count = static_cast<int32_t>(c.g_eax & 0xFFFFu);
  // Leaves without re-arming the timer, so a full group does not start a new interval. The budget
  // is signed here, and zero or less means no spawn.
  if (!(count < lds32(self + GroupSpawner::kLiveMax)) || lds32(self + GroupSpawner::kBudget) <= 0) {
    return done();
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    // The factory takes addresses, so position and rotation are copied to guest stack locals. The
    // block ends before done() so that they are off the stack when the routine returns.
    GuestLocal pos(c, Vec4::kSize);
    GuestLocal rot(c, Vec4::kSize);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
    GuestVec4{rot.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
    c.icall_this(site(3), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory,
                 ld32(self + GroupSpawner::kKind), ld32(self + GroupSpawner::kVariant), pos.addr(),
                 rot.addr(), 0u);
  }
  uint32_t created = c.g_eax;
  if (created != 0) {
    // The budget is charged only for an object that was really created, after it has received the
    // spawner's value and been adopted as a follower.
    st32(created + GameObject::kWord556, ld32(self + GroupSpawner::kValue));
    c.icall_this(site(4), guest_addr::GameObject_AdoptFollower, self, created);
    st32(self + GroupSpawner::kBudget, ld32(self + GroupSpawner::kBudget) - 1);
  }
  // Runs after a failed creation too, so a failure waits a whole interval before the next try. The
  // words are copied as raw bits, which keeps the float values exact.
  st32(self + GroupSpawner::kTimer + CountdownTimer::kRemaining, ld32(self + GroupSpawner::kInterval));
  st32(self + GroupSpawner::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  done();
}

// EAX = -1 when the spawner has ended, 2 when it rests, else the common spawner step's answer.
GUEST_FUNCTION(0x71D20, ModelSpawner_Update) {
  uint32_t self = c.g_ecx;
  uint32_t word = ld32(self + GameObject::kBehaviourState);
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(0);
  };
  // Ended is tested before hold, so a spawner with both bits set answers -1.
  if ((word & kSpEndedBit) != 0) return answer(kSpEnded);
  if ((word & kSpHoldBit) != 0) return answer(2);
  uint32_t flags = ld32(self + ModelSpawner::kFlags);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if ((flags & ModelSpawner::kFlagEvent) != 0) {
    if (ld32(self + GameObject::kEventId) == kSpEventStep) {
      c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, kSpAnimEvent);
    }
    // Cleared whatever the event was, so one event leads to at most one request. Activation then
    // depends on the animation being current, which may come in a later call than the request.
    st32(self + GameObject::kEventId, 0);
    if (ld32(self + GameObject::kCurrentAnimation) == kSpAnimEvent) st8(self + ModelSpawner::kActive, 1);
  }
  if ((flags & ModelSpawner::kFlagOwner) != 0) sp_owner_activation(self, ModelSpawner::kActive);
  double zero = sp_c(guest_data::FloatZero);
  // A squared radius of zero turns this check off. Without the owner bit, coming near switches the
  // spawner on and going away does not switch it off here. With the bit, the owner decides and
  // distance can only switch it off.
  if (sp_c(self + ModelSpawner::kRadiusSq) > zero) {
    c.icall_cdecl(site(2), guest_addr::GroundDistanceSqFromActiveCharacter, scene + SceneObjectApi::kPosition);
    double d2 = c.fpop();
    bool owner_bit = (flags & ModelSpawner::kFlagOwner) != 0;
    if (d2 < sp_c(self + ModelSpawner::kRadiusSq)) {
      if (!owner_bit) st8(self + ModelSpawner::kActive, 1);
    } else if (owner_bit) {
      st8(self + ModelSpawner::kActive, 0);
    }
  }
  // Comes after the activation sources because it overrides them for this call. The byte must be
  // set again before the next call can take another step off the delay.
  if (ld8(self + ModelSpawner::kActive) != 0 && sp_c(self + ModelSpawner::kDelay) > zero) {
    st8(self + ModelSpawner::kActive, 0);
    stf32(self + ModelSpawner::kDelay,
          static_cast<float>(c.fprec(sp_c(self + ModelSpawner::kDelay) - sp_frame_step(c))));
  }
  uint32_t budget = ld32(self + ModelSpawner::kBudget);
  // A budget of 0 means no limit here, unlike in the group spawner, where it means no spawns. Once
  // the count reaches the budget the spawner rests, and with the end-when-empty flag it ends as
  // soon as its list count is zero or less.
  if (budget != 0 && !(ld32(self + ModelSpawner::kCount) < budget)) {
    st8(self + ModelSpawner::kActive, 0);
    if ((flags & ModelSpawner::kFlagEndEmpty) != 0) {
      c.icall_this(site(3), guest_addr::ListCounterObject_Count, self);
      if (static_cast<int32_t>(c.g_eax) <= 0) return answer(kSpEnded);
    }
  }
  // Repeated after the owner and radius checks because either may have set the byte while another
  // animation was playing.
  if ((flags & ModelSpawner::kFlagEvent) != 0 &&
      ld32(self + GameObject::kCurrentAnimation) != kSpAnimEvent) {
    st8(self + ModelSpawner::kActive, 0);
  }
  if (ld8(self + ModelSpawner::kActive) == 0) return answer(2);
  {
    GuestLocal shape(c, AttachPointRecord::kSize);
    c.vcall(site(4), self, kSpShapeSlot, shape.addr());
    if (c.al() != 0) {
      // The bound is the square of twice the spawner's own extent plus the square of the first
      // member's extent. With both extents 1.0 it is 4 + 1 = 5, so a member 2 away blocks (4) and
      // one 3 away does not (9).
      double e = c.fprec(2.0 * sp_c(shape + AttachPointRecord::kExtents));
      double r2 = c.fprec(e * e);
      c.icall_std(site(5), guest_addr::ListNode_NextPayload, self + GameObject::kGroupLink);
      uint32_t m = c.g_eax;
      if (m != 0) {
        c.vcall(site(6), m, kSpShapeSlot, shape.addr());
        // The first member's extent serves for the whole list. If its shape call fails, the bound
        // stays at the spawner's share alone.
        if (c.al() != 0) {
          double me = sp_c(shape + AttachPointRecord::kExtents);
          r2 = c.fprec(r2 + c.fprec(me * me));
        }
        while (m != 0) {
          uint32_t ms = ld32(m + RegisteredObject::kSceneObject);
          double dx = c.fprec(sp_c(ms + SceneObjectApi::kPosition + Vec4::kX) -
                              sp_c(scene + SceneObjectApi::kPosition + Vec4::kX));
          double dz = c.fprec(sp_c(ms + SceneObjectApi::kPosition + Vec4::kZ) -
                              sp_c(scene + SceneObjectApi::kPosition + Vec4::kZ));
          double d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
          // Height is left out of the distance. A blocked call keeps the active byte and does not
          // advance the ramp, so the next call simply tries again.
          if (d2 < r2) {
            // The local must leave the guest stack before answer() returns from the routine.
            shape.release();
            return answer(2);
          }
          c.icall_std(site(7), guest_addr::ListNode_NextPayload, m + GameObject::kGroupLink);
          m = c.g_eax;
        }
      }
    }
  }
  double ramp = c.fprec(sp_c(self + ModelSpawner::kRamp) + sp_c(self + ModelSpawner::kRampStep));
  stf32(self + ModelSpawner::kRamp, static_cast<float>(ramp));
  double step = sp_c(self + ModelSpawner::kRampStep);
  double limit = sp_c(self + ModelSpawner::kRampLimit);
  // Compares the ramp as stored in float, in the direction of the step. From 0.5 with step 0.75
  // and limit 1.0 it reaches 1.25 and is held at 1.0. A step of zero is never clamped.
  if ((step < zero && sp_c(self + ModelSpawner::kRamp) < limit) ||
      (step > zero && sp_c(self + ModelSpawner::kRamp) > limit)) {
    st32(self + ModelSpawner::kRamp, ld32(self + ModelSpawner::kRampLimit));
  }
  if (sp_c(self + ModelSpawner::kRadiusSq) > zero) {
    c.icall_cdecl(site(8), guest_addr::GroundDistanceSqFromActiveCharacter, scene + SceneObjectApi::kPosition);
    double d2 = c.fpop();
    // The margin of five is on the squared distance and stops flicker at the edge: a squared
    // radius of 4 switches on below 4 but gives up only above 9.
    if (d2 > c.fprec(sp_c(self + ModelSpawner::kRadiusSq) + sp_c(guest_data::FloatFive))) {
      if ((flags & ModelSpawner::kFlagKeep) == 0) return answer(kSpEnded);
      // With the keep flag the common step below still runs in this call; the cleared byte takes
      // effect from the next one.
      st8(self + ModelSpawner::kActive, 0);
    }
  }
  int32_t n = lds32(self + ModelSpawner::kSlotsUsed);
  if (n < lds32(self + ModelSpawner::kSlotLimit)) {
    uint32_t slot = 0;
    // With no slot in use, slot 0 is taken without drawing a random number, which also avoids a
    // remainder by zero. Otherwise a draw of 5 over 3 used slots picks slot 2.
    if (n != 0) {
      c.icall_this(site(9), guest_addr::Random_Int, guest_data::GameRandomSeed);
      slot = c.g_eax % static_cast<uint32_t>(n);
    }
    stf32(self + ModelSpawner::kSlots + ModelSpawner::kSlotSize * slot + ModelSpawner::kSlotFloat, 0.0f);
  }
  // The step's EAX is left as it is and becomes this routine's answer.
  c.icall_this(site(10), guest_addr::GroupSpawner_Step, self);
  c.ret(0);
}
