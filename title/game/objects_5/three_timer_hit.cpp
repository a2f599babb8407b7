// The three-timer object's reaction to a hit: handed on, ending the object, or costing one of its
// hits behind a short cooldown.
#include "runtime/core/guest.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kHitAnimHit = 0x09000028;
constexpr uint32_t kHitAnimEnd = 0x09000073;
constexpr uint32_t kHitGlancing = 0x2;
constexpr uint32_t kHitHandA = 0x4;
constexpr uint32_t kHitHandFlags = 0x8;
constexpr uint32_t kHitLight = 0x11;
// This mask includes 0x200. With the object's hit-flags bit set, such a hit therefore goes to the
// heavy slot and does not end the object.
constexpr uint32_t kHitHeavy = 0x700;
constexpr uint32_t kHitFinish = 0x200;
constexpr uint32_t kHitFinishValued = 0x800;
constexpr float kHitCooldownSeconds = 0.3f;
constexpr float kHitSlotSeconds = 1.0f;
// Kept as bits because the animation request takes its value as a raw 32-bit argument.
constexpr uint32_t kHitOne = 0x3F800000u;  // 1.0

// Restarts the cooldown before requesting the animation. The remaining time and the clock stamp
// belong together, so both are written.
void hit_reaction(GuestContext& c, GuestSite site, uint32_t self) {
  stf32(self + ThreeTimerObject::kHitCooldown + CountdownTimer::kRemaining, kHitCooldownSeconds);
  st32(self + ThreeTimerObject::kHitCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(10), guest_addr::RequestAnimationEx, self, kHitAnimHit, 0u, 1u);
}

void hit_end(GuestContext& c, GuestSite site, uint32_t self, uint32_t value) {
  c.icall_this(site(11), guest_addr::RequestAnimationEx, self, kHitAnimEnd, value, 0u);
  c.icall_this(site(12), guest_addr::Object_SetModelGroupMask, self, 0u);
  c.icall_this(site(13), guest_addr::GameObject_LeaveFlaggedList, self);
}

// The answer is in the low byte of EAX alone; the upper bits are masked off.
bool hit_timer_out(GuestContext& c, GuestSite site, int at, uint32_t timer) {
  c.icall_this(site(at), guest_addr::CountdownTimer_Update, timer);
  return (c.g_eax & 0xFF) != 0;
}

}  // namespace

// (hit record): EAX = 1.
GUEST_FUNCTION(0x6B200, ThreeTimerObject_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(c.arg(0) + HitRecord::kFlags);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  // Once the end animation plays, a hit changes nothing, so the object is not ended twice.
  if (anim != kHitAnimEnd) {
    // The cooldown holds back hits only while the hit animation plays. With 0.2 s left and another
    // animation current, it is zeroed before the timer is asked.
    if (anim != kHitAnimHit) st32(self + ThreeTimerObject::kHitCooldown + CountdownTimer::kRemaining, 0);
    // The order of these tests is the priority: flags 0x202 give at most a reaction, as the 0x2
    // bit wins over the finishing bit.
    if ((f & kHitGlancing) != 0) {
      if (hit_timer_out(c, site, 1, self + ThreeTimerObject::kHitCooldown)) hit_reaction(c, site, self);
    } else if ((f & kHitHandA) != 0) {
      c.vcall(site(2), self, ThreeTimerObject::kSlotHitA);
    } else if ((f & kHitHandFlags) != 0) {
      c.vcall(site(3), self, ThreeTimerObject::kSlotHitFlags, f);
    } else if ((ld8(self + GameObject::kHitFlags) & 1) != 0) {
      if ((f & kHitHeavy) != 0) {
        c.vcall(site(4), self, ThreeTimerObject::kSlotHitC);
      } else if ((f & kHitLight) != 0) {
        // Started before the slot call; until it runs out, ordinary hits cost nothing.
        stf32(self + ThreeTimerObject::kSlotTimer + CountdownTimer::kRemaining, kHitSlotSeconds);
        st32(self + ThreeTimerObject::kSlotTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        c.vcall(site(5), self, ThreeTimerObject::kSlotHitB);
      }
    } else if ((f & kHitFinish) != 0) {
      hit_end(c, site, self, 0u);
    } else if ((f & kHitFinishValued) != 0) {
      hit_end(c, site, self, kHitOne);
    } else if (hit_timer_out(c, site, 6, self + ThreeTimerObject::kHitCooldown) &&
               hit_timer_out(c, site, 7, self + ThreeTimerObject::kSlotTimer)) {
      // Reached only when both timers are out. A count of 2 becomes 1 with a reaction, while a
      // count of 1 ends the object and stays stored as 1.
      int32_t left = lds32(self + ThreeTimerObject::kHitsLeft);
      if (left == 1) {
        hit_end(c, site, self, kHitOne);
      } else {
        st32(self + ThreeTimerObject::kHitsLeft, static_cast<uint32_t>(left - 1));
        hit_reaction(c, site, self);
      }
    }
  }
  c.g_eax = 1;
  c.ret(4);
}
