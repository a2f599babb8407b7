// Small methods of the animated creature classes: a mode step, four animation starters that pick
// a model variant from the health, two forwarders to virtual slots, the speed-easing movers of
// WorldEntity331D28 and the event step of WorldEntity331A38.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

constexpr int32_t kSmallModeWaiting = 8;
constexpr int32_t kSmallModeGo = 9;
constexpr uint32_t kSmallAnim129 = 0x09000129u;
constexpr uint32_t kSmallAnim1C6 = 0x090001C6u;
constexpr uint32_t kSmallCameraEntry = 0x1900000Au;
constexpr uint32_t kSmallSenseWord = 0x20;

// Restarts the animation and binds model entry 0 to +1440 = the first value when the health is
// above the one-hit amount, else the second.
void start_variant_animation(GuestContext& c, const GuestSite& site, uint32_t anim, float above,
                             float otherwise) {
  // The object pointer is copied from guest ecx before the first call, because a called guest
  // function may overwrite that register.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, anim);
  float health = ldf32(self + CreatureObj::kHealth);
  // The comparison is strict, so a health exactly equal to FloatOne takes the second value.
  stf32(self + CreatureObj::kModelParam, health > ldf32(guest_data::FloatOne) ? above : otherwise);
  // The call receives the address of +1440, not the float, so the field is filled first.
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self,
               self + CreatureObj::kModelParam, 0u);
  // The guest return happens here, so the four starters that use this helper must not return a
  // second time.
  c.ret(0);
}

// Eases +1504 toward +1508 by one step down or up (never past it), then moves by -speed.
void ease_speed(uint32_t self, float down, float up) {
  // Steps are per call, with no time scaling. With speed 1.0, target 0.95 and down 0.1, the
  // subtraction stores 0.9, which is below the target, so 0.95 is stored instead. Only +1504
  // changes here; the callers do the moving afterwards.
  float speed = ldf32(self + CreatureObj::kSpeed);
  if (speed > ldf32(self + CreatureObj::kTargetSpeed)) {
    speed = speed - down;
    stf32(self + CreatureObj::kSpeed, speed);
    if (speed < ldf32(self + CreatureObj::kTargetSpeed))
      stf32(self + CreatureObj::kSpeed, ldf32(self + CreatureObj::kTargetSpeed));
  }
  // Reloading matters because the local may still hold the overshoot. In that example a stale 0.9
  // with an up step of 0.01 would store 0.91 over the clamped 0.95.
  speed = ldf32(self + CreatureObj::kSpeed);
  if (speed < ldf32(self + CreatureObj::kTargetSpeed)) {
    speed = speed + up;
    stf32(self + CreatureObj::kSpeed, speed);
    if (speed > ldf32(self + CreatureObj::kTargetSpeed))
      stf32(self + CreatureObj::kSpeed, ldf32(self + CreatureObj::kTargetSpeed));
  }
}

}  // namespace

GUEST_FUNCTION(0x18F780, AnimatedEntity_AdvanceMode8To9) {
  uint32_t self = c.g_ecx;
  // Any mode other than 8 is left untouched, so a repeated call has no further effect.
  if (lds32(self + CreatureObj::kMode) == kSmallModeWaiting)
    st32(self + CreatureObj::kMode, kSmallModeGo);
  c.ret(0);
}

GUEST_FUNCTION(0x18F7A0, AnimatedEntity_StartAnim129Variant02) {
  start_variant_animation(c, site, kSmallAnim129, 0.0f, 2.0f);
}

GUEST_FUNCTION(0x18F7F0, AnimatedEntity_StartAnim129Variant13) {
  start_variant_animation(c, site, kSmallAnim129, 1.0f, 3.0f);
}

GUEST_FUNCTION(0x18F840, AnimatedEntity_StartAnim1C6Variant02) {
  start_variant_animation(c, site, kSmallAnim1C6, 0.0f, 2.0f);
}

GUEST_FUNCTION(0x18F890, AnimatedEntity_StartAnim1C6Variant13) {
  start_variant_animation(c, site, kSmallAnim1C6, 1.0f, 3.0f);
}

GUEST_FUNCTION(0x18F960, AnimatedEntity_ForwardSlot141) {
  c.vcall(site(1), c.g_ecx, CreatureObj::kSlot141, 1.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x18F970, AnimatedEntity_MarkLinkedAndSlot128) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SetLinkedWordBits, self, 1u);
  c.vcall(site(2), self, CreatureObj::kSlotAct, 10.0f);
  // The result is set after both calls, since either may overwrite eax; it is 2 whatever they
  // return.
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x18F990, WorldEntity331D28_EaseSpeedAndMove) {
  uint32_t self = c.g_ecx;
  // Slowing down and speeding up take their steps from two separate constants, so the rates can
  // differ.
  ease_speed(self, ldf32(guest_data::ProximityStrengthScale),
             ldf32(guest_data::WindClothMeshWindY));
  // The speed is read back from the field, so the move uses the eased and clamped value, negated.
  c.icall_this(site(1), guest_addr::GameObject_MoveLocal, self, -ldf32(self + CreatureObj::kSpeed));
  c.ret(0);
}

GUEST_FUNCTION(0x18FA20, WorldEntity331D28_EaseSpeedAndMoveBounded) {
  uint32_t self = c.g_ecx;
  float step = ldf32(guest_data::FloatHundredth);
  // One step serves both directions, so easing is symmetric here, unlike in EaseSpeedAndMove.
  ease_speed(self, step, step);
  c.icall_this(site(1), guest_addr::GameObjectP_MoveForwardInArea, self,
               -ldf32(self + CreatureObj::kSpeed));
  c.ret(0);
}

GUEST_FUNCTION(0x18FB30, WorldEntity331A38_EventStep) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, CreatureObj::kSlotSense, kSmallSenseWord, 0u);
  // The event word is read after the slot call, so a change made during that call already counts
  // in this step.
  if (ld32(self + CreatureObj::kEvent) == CreatureEvent::kSettle) {
    stf32(self + CreatureObj::kTurnSpeedTarget, 0.0f);
    stf32(self + CreatureObj::kHeightTarget, 0.0f);
    c.icall_this(site(2), guest_addr::GameObject_NotifyCameraOwner, self, kSmallCameraEntry);
    c.vcall(site(3), self, CreatureObj::kSlotAct, 10.0f);
  }
  // The root-motion move runs on every call, whether or not the event matched.
  c.icall_this(site(4), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  // Four bytes of stack argument are popped although the body reads none; another count would
  // unbalance the guest stack.
  c.ret(4);
}
