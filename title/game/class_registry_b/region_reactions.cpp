// The region creature's animation starts, its animation-event handling, its reaction to hits and
// two small timer results.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/game/class_registry_b/region_creature.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace {

namespace C = RegionCreature;

constexpr uint32_t kAnim02 = 0x09000002u;
constexpr uint32_t kAnimHit = 0x09000028u;
constexpr uint32_t kAnim2A = 0x0900002Au;
constexpr uint32_t kAnimDown = 0x09000073u;
constexpr uint32_t kAnim1BB = 0x090001BBu;
constexpr uint32_t kAnim1BC = 0x090001BCu;
constexpr uint32_t kAnimWeak = 0x09000186u;
constexpr uint32_t kEventStep = 0x16000001u;
constexpr uint32_t kEventPause = 0x16000017u;
constexpr uint32_t kEventSpawn = 0x16000016u;
constexpr uint32_t kEventSlot169 = 0x16000019u;
constexpr uint32_t kEventEnd = 0x16000020u;
constexpr uint32_t kTenBits = 0x41200000u;
// 50.0 also serves as a marker in the model parameter. RegionCreature_ReactToHit sets it,
// RegionCreature_ReceiveAnimationEvent leaves it alone, and the next step event in
// RegionCreature_HandleAnimationEvent answers it with animation 1BB. It is compared by its bits,
// so it must be stored exactly.
constexpr uint32_t kFiftyBits = 0x42480000u;
constexpr uint32_t kSixTenthsBits = 0x3F19999Au;
constexpr uint32_t kCreatureOneBits = 0x3F800000u;
constexpr uint32_t kCreatureAttachHead = 316;

// The model reads the float +1452 as its entry 0 from now on.
void creature_bind(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::GameObject_SetModelEntryValue, self, self + C::kModelParameter, 0u);
}

void creature_request(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t animation) {
  c.icall_this(site(n), guest_addr::GameObject_RequestAnimation, self, animation);
}

// Random_Float's answer as the guest keeps it: on the x87 stack, unrounded.
double creature_random(GuestContext& c, GuestSite site, uint32_t n) {
  // This draws from GameRandomSeed, while RegionCreature_ReceiveAnimationEvent advances
  // RandomSeed. The two sequences are separate.
  c.icall_this(site(n), guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// The remains of a beaten creature: a typed object at its position.
void creature_drop(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + MoverScene::kPosition;
  uint32_t o = guest_data::DefaultOrientation;
  // Position and orientation are passed by value as eight words, so the new object does not depend
  // on the creature's scene object afterwards.
  c.icall_cdecl(site(n), guest_addr::CreateTypedObject, 0x01000040u, 0x04000068u, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ),
                ld32(o + Vec4::kW), 0u, kCreatureOneBits);
}

// Bit 4 as a plain 0 or 1, so callers can add it to a result: 0x30 gives 1 and 0x20 gives 0.
uint32_t creature_second_form(uint32_t self) { return (ld8(self + C::kFlags1277) >> 4) & 1; }

}  // namespace

GUEST_FUNCTION(0x99B30, RegionCreature_PlayAnimation1BC) {
  uint32_t self = c.g_ecx;
  // The last event is cleared so that the event handler does not act on it again under the new
  // animation.
  st32(self + C::kLastEvent, 0);
  creature_request(c, site, 1, self, kAnim1BC);
  st32(self + C::kModelParameter, kCreatureOneBits);
  creature_bind(c, site, 2, self);
  c.ret(0);
}

// (value): animation 2 at the given speed, or a random one for a zero value.
GUEST_FUNCTION(0x99BA0, RegionCreature_PlayAnimation02) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  creature_request(c, site, 1, self, kAnim02);
  // Zero is a request for a random value here, so a caller cannot use it to ask for speed 0. Other
  // values are stored bit for bit.
  if (c.arg_f32(0) == ldf32(guest_data::FloatZero)) {
    double r = creature_random(c, site, 2);
    stf32(self + C::kModelParameter,
          static_cast<float>(c.fprec_mul(r, static_cast<double>(ldf32(guest_data::FloatTen)))));
  } else {
    st32(self + C::kModelParameter, value);
  }
  st32(self + C::kReach, 0);
  // Four repeats mean that the next four step events use 10.0, and the fifth finds 0 and draws a
  // random speed.
  st32(self + C::kIdleRepeats, 4);
  creature_bind(c, site, 3, self);
  // The mask keeps bits 3 to 6 and bit 0 is then set, so 0xFF becomes 0x79.
  st8(self + C::kFlags1347, static_cast<uint8_t>((ld8(self + C::kFlags1347) & 0x78) | 0x01));
  st8(self + C::kFlags1348, ld8(self + C::kFlags1348) & 0xEF);
  c.ret(4);
}

// Restarts animation 2A with a parameter chosen by bit 0x10 of the flags at kFlags1348. The bit is
// good for one restart: RegionCreature_ChaseStep sets it just before calling, and it is cleared at
// the end.
GUEST_FUNCTION(0x99C20, RegionCreature_RestartAnimation2A) {
  uint32_t self = c.g_ecx;
  st32(self + C::kLastEvent, 0);
  // The 0.6 case leaves the idle repeats as they are; the 10.0 case starts them again at 8.
  if (ld8(self + C::kFlags1348) & 0x10) {
    st32(self + C::kModelParameter, kSixTenthsBits);
  } else {
    st32(self + C::kModelParameter, kTenBits);
    st32(self + C::kIdleRepeats, 8);
  }
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, kAnim2A);
  creature_bind(c, site, 2, self);
  st8(self + C::kFlags1348, ld8(self + C::kFlags1348) & 0xEF);
  c.ret(0);
}

GUEST_FUNCTION(0x99C80, RegionCreature_PauseOnEvent17) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, 176, 32u, 0u);
  // The last event is read after slot 176 has run, so a change made by that call counts.
  if (ld32(self + C::kLastEvent) == kEventPause) {
    double r = creature_random(c, site, 2);
    double v = c.fprec_mul(r, static_cast<double>(ldf32(guest_data::FloatOneAndHalf)));
    stf32(self + C::kPause, static_cast<float>(v));
    // The test uses the unrounded product. A draw of zero is still stored as the pause, but starts
    // no timer and no animation.
    if (v != static_cast<double>(ldf32(guest_data::FloatZero))) {
      stf32(self + C::kPauseTimer + CountdownTimer::kRemaining, static_cast<float>(v));
      // The clock is stored with the remaining time, so the countdown starts from now and not from
      // an older reading.
      st32(self + C::kPauseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      // The restart also clears the last event, so the same pause event does not draw a second
      // pause on the next call.
      c.call_this(site(3), RegionCreature_RestartAnimation2A, self);
    }
  }
  c.ret(4);
}

// (event record, word): the event kept at +588; the step event draws the idle speed.
GUEST_FUNCTION(0x99FD0, RegionCreature_ReceiveAnimationEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(c.arg(0) + C::kEventRecordId);
  st32(self + C::kLastEvent, event);
  st32(self + C::kWord592, 0);
  // A parameter of 50.0 must survive until the step event is handled, so no idle speed is drawn
  // over it.
  if (event == kEventStep && ld32(self + C::kModelParameter) != kFiftyBits) {
    if (ld32(self + C::kIdleRepeats) == 0) {
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      st32(guest_data::RandomSeed, seed);
      // The shift by one clears the top bit, so the seed stays non-negative when read as a signed
      // integer.
      double v = c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)),
                             ldf32(guest_data::RandomFloatScale));
      stf32(self + C::kModelParameter, static_cast<float>(v));
      // The seed is advanced a second time, so the repeat count does not come from the number that
      // gave the speed. Both steps are stored back to the shared seed.
      seed = next_random_seed(seed);
      st32(guest_data::RandomSeed, seed);
      // Gives 5 to 8 repeats: a seed whose low two bits are 2 gives 7.
      st32(self + C::kIdleRepeats, (seed & 3) + 5);
    } else {
      st32(self + C::kIdleRepeats, ld32(self + C::kIdleRepeats) - 1);
      st32(self + C::kModelParameter, kTenBits);
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

// (value, flag, hits).
GUEST_FUNCTION(0x9A070, RegionCreature_ReactToHit) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0), flag = c.arg(1) & 0xFF, hits = c.arg(2);
  uint32_t a = ld32(self + C::kCurrentAnimation);
  // While the hit or the down animation is current a further hit is ignored, before any flag is
  // touched.
  if (a == kAnimHit || a == kAnimDown) {
    c.ret(12);
    return;
  }
  // Only bits 4 to 6 survive, so 0xFF becomes 0x70.
  st8(self + C::kFlags1347, ld8(self + C::kFlags1347) & 0x70);
  st16(self + C::kFlags1348, static_cast<uint16_t>(ld16(self + C::kFlags1348) & ~0x10u));
  bool hurt_anim = a == kAnim1BB || a == kAnim1BC;
  // The groups are tested in a fixed order: 0x88, then 0x44, then 0x22. Hits of 0xCC go to slot
  // 56, but during 1BB or 1BC they fall through to slot 52, because only the 0x44 group is open
  // then.
  if (!hurt_anim && (hits & 0x88)) {
    c.vcall(site(1), self, 56, hits);
    c.ret(12);
    return;
  }
  if (hits & 0x44) {
    c.vcall(site(2), self, 52);
    c.ret(12);
    return;
  }
  if (!hurt_anim && (hits & 0x22)) {
    c.vcall(site(3), self, 57, hits);
    c.ret(12);
    return;
  }
  if (creature_second_form(self) == 0) {
    // The first form compares strength with zero: at 1.0 it plays the hit animation with the
    // caller's value, at 0.0 it drops the remains and goes down. The negated test sends an
    // unordered value to the hit branch.
    if (!(ldf32(self + C::kStrength) <= ldf32(guest_data::FloatZero))) {
      st32(self + C::kModelParameter, value);
      creature_request(c, site, 4, self, kAnimHit);
      if (flag != 0) st8(self + C::kFlags1348, ld8(self + C::kFlags1348) | 1);
    } else {
      st32(self + C::kModelParameter, kCreatureOneBits);
      creature_drop(c, site, 5, self);
      creature_request(c, site, 6, self, kAnimDown);
      st32(self + C::kStateBits, ld32(self + C::kStateBits) | 8);
    }
    creature_bind(c, site, 7, self);
    c.ret(12);
    return;
  }
  uint32_t b = hits & 0x100;
  if (a != kAnim1BB) {
    creature_request(c, site, 8, self, kAnimHit);
    // The 0x100 hit sets the 50.0 marker, which brings on animation 1BB at the next step event,
    // and starts the guard timer.
    if (b != 0 && a != kAnim1BC) {
      st32(self + C::kModelParameter, kFiftyBits);
      uint32_t record = ld32(self + RegisteredObject::kResourceNode);
      uint32_t guard = ld32(guest_data::FloatFive);
      // The record's guard time replaces the default of five only if it is not zero.
      if (record != 0 && ldf32(record + C::kRecordGuardTime) != 0.0f) guard = ld32(record + C::kRecordGuardTime);
      st32(self + C::kGuardTimer + CountdownTimer::kRemaining, guard);
      st32(self + C::kGuardTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    } else {
      stf32(self + C::kModelParameter, 0.0f);
    }
  }
  // The field is read again and not taken from the copy made at the top, since the request above
  // may have changed it.
  if (b != 0 && ld32(self + C::kCurrentAnimation) == kAnim1BB) {
    c.call_this(site(9), RegionCreature_PlayAnimation1BC, self);
    c.ret(12);
    return;
  }
  // A 0x200 hit during 1BB finishes the second form: remains are dropped, state bit 8 is set and
  // the result word becomes -1, as it does after the end event.
  if ((hits & 0x200) && ld32(self + C::kCurrentAnimation) == kAnim1BB) {
    c.vcall(site(10), self, 86);
    creature_drop(c, site, 11, self);
    st32(self + C::kStateBits, ld32(self + C::kStateBits) | 8);
    st32(self + C::kResultWord, 0xFFFFFFFFu);
  }
  creature_bind(c, site, 12, self);
  c.ret(12);
}

// AL = 1 when the event ended the creature.
GUEST_FUNCTION(0x9A370, RegionCreature_HandleAnimationEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + C::kLastEvent);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (event == kEventSpawn) {
    uint32_t head = ld32(scene + kCreatureAttachHead);
    // An attachment head of 0 or 4 means that nothing is spawned.
    if (head != 0 && head != 4) c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, 0x0400006Au, scene, 0u);
  }
  // Both bits 4 and 5 are needed; 0x10 alone does not call slot 169.
  if (event == kEventSlot169 && (ld8(self + C::kFlags1277) & 0x30) == 0x30) c.vcall(site(2), self, 169);
  if (event == kEventEnd) {
    c.vcall(site(3), self, 86);
    st32(self + C::kResultWord, 0xFFFFFFFFu);
    c.set_al(1);
    c.ret(0);
    return;
  }
  if (event == kEventStep) {
    // The marker from RegionCreature_ReactToHit is used up here: the parameter goes back to 1.0,
    // so the next step event takes the other branch.
    if (ld32(self + C::kModelParameter) == kFiftyBits) {
      creature_request(c, site, 4, self, kAnim1BB);
      st32(self + C::kModelParameter, kCreatureOneBits);
      creature_bind(c, site, 5, self);
    } else {
      c.vcall(site(6), self, 128, kTenBits);
    }
  }
  c.set_al(0);
  c.ret(0);
}

// Takes one point of strength in the first form and nothing in the second. The animation field is
// written directly, without a request, and the strength is not stopped at zero;
// RegionCreature_ReactToHit treats zero and below alike.
GUEST_FUNCTION(0x9A440, RegionCreature_LoseStrength) {
  uint32_t self = c.g_ecx;
  if (creature_second_form(self) == 0) {
    st32(self + C::kCurrentAnimation, kAnimWeak);
    stf32(self + C::kStrength, ldf32(self + C::kStrength) - ldf32(guest_data::FloatOne));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x9A470, RegionCreature_StepTimersResult) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObjectP_OnContactWithHitTimer, self, c.arg(0));
  // The contact routine's answer is overwritten: the result is 1 in the first form and 2 in the
  // second.
  c.g_eax = 1 + creature_second_form(self);
  c.ret(4);
}

GUEST_FUNCTION(0x9AC30, RegionCreature_Slot936Result) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + C::kTimer936);
  // The form counts only if the timer update answers with a nonzero AL; otherwise the result is 1
  // for both forms.
  c.g_eax = c.al() == 0 ? 1u : 1 + creature_second_form(self);
  c.ret(4);
}
