// Character A's held action-3 animation state: a start animation, a loop while action 3 stays
// held (a model value eased towards the first analog axis), an end animation, then state 1.
#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

namespace CA = CharacterAState;

constexpr uint32_t kAnimStart = 0x090000F3;
constexpr uint32_t kAnimLoop = 0x090000F4;
constexpr uint32_t kAnimEnd = 0x090000F5;
constexpr uint32_t kAction3 = 3;
// This bit and kLoopFlag1360 are set together when the loop starts and cleared together in
// clear_loop_flags, so a change to one side needs the same change on the other.
constexpr uint32_t kLoopFlag1356 = 0x100;
constexpr uint32_t kLoopFlag1360 = 0x10;
constexpr uint32_t kSlotLoopEntered = 134;

// Masks out only the loop's own bits, so 0x1FF becomes 0xFF. It runs on release and again in phase
// 2, which covers leaving the state in mid-loop; clearing twice changes nothing.
void clear_loop_flags(uint32_t self) {
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kLoopFlag1356);
  st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) & ~kLoopFlag1360);
}

// Runs one frame, chosen by the animation the scene object shows now. An ID that is neither start
// nor end is handled as the loop.
void held_action3_step(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(6), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  uint32_t anim = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation);
  bool event = (ld8(self + CA::kEventBits) & 1) != 0;
  if (anim == kAnimStart) {
    // Action 3 is not polled before the event, so a release during the start animation takes
    // effect only once the loop runs.
    if (!event) return;
    c.icall_this(site(7), guest_addr::Character_RequestAnimation, self, kAnimLoop);
    st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) | kLoopFlag1360);
    st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | kLoopFlag1356);
    // 0.5 is also the target for a centred axis, so the loop starts without a jump.
    stf32(self + CA::kLoopValue, 0.5f);
    c.icall_this(site(8), guest_addr::GameObject_SetModelEntryValue, self, self + CA::kLoopValue, 0u);
    return;
  }
  if (anim == kAnimEnd) {
    if (!event) return;
    stf32(self + CA::kForwardSpeed, 0.0f);
    c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  uint32_t rec = ld32(guest_data::PadManagerObject) + PadManagerBase::kAnalog +
                 PadManagerBase::kAnalogStride * ld8(guest_data::ActivePadIndex);
  double x = ldf32(rec + PadAnalogRecord::kLeftX);
  double k = ldf32(guest_data::FloatHalf);
  // Maps the axis to a target around the middle: with FloatHalf at 0.5, an axis of -1, 0 or 1
  // gives 0, 0.5 or 1.
  float t = static_cast<float>(c.fprec(k + c.fprec(k * x)));
  c.icall_cdecl(site(10), guest_addr::DampedStepTowards, ldf32(self + CA::kLoopValue), t, 4.0f, 0.15f);
  // The callee returns its float on the x87 stack, so it has to be popped here even if the value
  // were not needed.
  stf32(self + CA::kLoopValue, static_cast<float>(c.fpop()));
  c.icall_this(site(11), guest_addr::Character_IsActionHeld, self, kAction3);
  if (c.al() != 0) return;
  // The flags go before the end animation is requested, so they do not stay set while it plays.
  clear_loop_flags(self);
  c.icall_this(site(12), guest_addr::Character_RequestAnimation, self, kAnimEnd);
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEE550, CharacterA_HeldAction3LoopState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimStart);
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kAction3);
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.vcall(site(4), self, kSlotLoopEntered);
  } else if (phase == 2) {
    clear_loop_flags(self);
    // Passes 1 where entering passed 0, undoing that call.
    c.icall_this(site(13), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    held_action3_step(c, site, self);
  }
  // Both arguments are popped for other phase values too, which otherwise do nothing.
  c.ret(8);
}
