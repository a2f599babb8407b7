// The steering watcher's per-frame update, its trigger test and its creator: it wanders, and when
// the active character comes within reach after the cooldown it turns to face it through a timed
// display.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

namespace Sw = SteeringWatcher;
namespace So = SteeringObject;

// The bodies the update's jump table names, one per state.
constexpr uint32_t kSwBodyFollowUp = 0x82039;
constexpr uint32_t kSwBodyAwaitEvent = 0x82045;
constexpr uint32_t kSwBodyIdle = 0x82065;
constexpr uint32_t kSwBodyApproach = 0x820A3;
constexpr uint32_t kSwBodyDisplay = 0x820BE;
constexpr uint32_t kSwBodyNothing = 0x82148;
constexpr uint32_t kSwBodyExit = 0x821D6;
constexpr uint32_t kSwStates = 7;

constexpr uint16_t kSwPhaseRising = 1;
constexpr uint16_t kSwPhaseHolding = 2;
constexpr uint16_t kSwPhaseFalling = 3;
constexpr uint16_t kSwCodeWatch = 4;
constexpr uint16_t kSwCodeState2 = 2;
constexpr uint16_t kSwCodeState1 = 1;
constexpr uint32_t kSwIdleMask = 31;
constexpr uint32_t kSwIdlePause = 10;  // r below this of 32: a pause instead of a new target

// Restarts the timer with the given seconds from the current game clock.
void start_timer(uint32_t self, uint32_t seconds_field) {
  st32(self + Sw::kTimer + CountdownTimer::kRemaining, ld32(self + seconds_field));
  st32(self + Sw::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

bool eased(GuestContext& c, uint32_t ret, uint32_t value, float target, float divisor) {
  c.icall_cdecl(ret, guest_addr::EaseFloatTowards, value, target, divisor);
  return (c.g_eax & 0xFF) != 0;
}

}  // namespace

// EAX = 1 when the display starts: the cooldown over, the animation-finished event pending and the
// active character strictly within the trigger radius. Otherwise AL = 0.
GUEST_FUNCTION(0x81730, SteeringWatcher_TryTrigger) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + Sw::kTimer);
  if ((c.g_eax & 0xFF) == 0 || ld32(self + GameObject::kEventId) != So::kEventAnimationDone) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::DistanceFromActiveCharacter,
                ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, 0.0f);
  double d = c.fpop();
  if (!(d < static_cast<double>(ldf32(self + Sw::kTriggerRadius)))) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::SteeringObject_EnterFollowUp, self, 1.0f, uint32_t{kSwCodeWatch});
  st16(self + Sw::kPhase, kSwPhaseRising);
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x82020, SteeringWatcher_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + So::kState);
  if (state < kSwStates) {
    uint32_t body = ld32(guest_data::SteeringWatcher_Update_JumpTable + 4 * state);
    switch (body) {
      case kSwBodyFollowUp:
        c.icall_this(site(1), guest_addr::SteeringObject_FollowUpStep, self);
        break;
      case kSwBodyAwaitEvent:
        if (ld32(self + GameObject::kEventId) == So::kEventAnimationDone) {
          c.icall_this(site(2), guest_addr::SteeringObject_EnterFollowUp, self, 0.0f, uint32_t{kSwCodeState2});
        }
        break;
      case kSwBodyIdle:
        c.call_this(site(3), SteeringWatcher_TryTrigger, self);
        if ((c.g_eax & 0xFF) != 0) break;
        c.icall_this(site(4), guest_addr::Random_Int, guest_data::GameRandomSeed);
        if ((c.g_eax & kSwIdleMask) < kSwIdlePause) {
          c.icall_this(site(5), guest_addr::SteeringObject_EnterFollowUp, self, 1.0f, uint32_t{kSwCodeState1});
        } else {
          c.icall_this(site(6), guest_addr::SteeringWatcher_PickWanderTarget, self);
        }
        break;
      case kSwBodyApproach:
        c.call_this(site(7), SteeringWatcher_TryTrigger, self);
        if ((c.g_eax & 0xFF) == 0) c.icall_this(site(8), guest_addr::SteeringObject_ApproachTarget, self);
        break;
      case kSwBodyDisplay:
        c.icall_this(site(9), guest_addr::SteeringObject_FaceActiveCharacter, self);
        switch (ld16(self + Sw::kPhase)) {
          case kSwPhaseRising:
            if (eased(c, site(10), self + So::kSpeed, 1.0f, 15.0f)) {
              stf32(self + Sw::kDisplayFactor, 2.0f);
              start_timer(self, Sw::kHoldTime);
              st16(self + Sw::kPhase, kSwPhaseHolding);
            } else {
              eased(c, site(11), self + Sw::kDisplayFactor, 2.0f, 15.0f);
            }
            break;
          case kSwPhaseHolding:
            c.icall_this(site(12), guest_addr::CountdownTimer_Update, self + Sw::kTimer);
            if ((c.g_eax & 0xFF) != 0) st16(self + Sw::kPhase, kSwPhaseFalling);
            break;
          case kSwPhaseFalling:
            if (eased(c, site(13), self + So::kSpeed, 0.0f, 10.0f)) {
              stf32(self + Sw::kDisplayFactor, 1.0f);
              start_timer(self, Sw::kCooldownTime);
              st16(self + Sw::kPhase, 0);
              c.icall_this(site(14), guest_addr::SteeringObject_EnterFollowUp, self, 0.0f,
                           uint32_t{kSwCodeState2});
            } else {
              eased(c, site(15), self + Sw::kDisplayFactor, 1.0f, 10.0f);
            }
            break;
          default:
            break;
        }
        break;
      case kSwBodyNothing:
        break;
      case kSwBodyExit:
        c.g_ecx = self;
        c.ijump(guest_addr::SteeringObject_ExitStep);
        return;
      default:
        // A table word that names none of the bodies: on through the runtime's dispatch.
        c.g_ecx = self;
        c.ijump(body);
        return;
    }
  }
  c.icall_this(site(16), guest_addr::GameObject_ApplyCameraAxes, self, self + So::kParams);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = a new steering watcher (its own fields left to the set-up), or 0.
GUEST_FUNCTION(0x82640, SteeringWatcher_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Sw::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + So::kParams);
    st32(block + So::kRangeRecord, 0);
    st32(block, guest_data::SteeringWatcher_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// The creator's second entry: a jump to it.
GUEST_FUNCTION(0x826C0, SteeringWatcher_CreateAlias) {
  SteeringWatcher_Create();
}
