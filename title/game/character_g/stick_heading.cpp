// Character G's stick heading step, the level-object notification and the two state handlers
// that spawn an object at the character and spin its model.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// value clamped to [-limit, limit] when its magnitude is above limit (ordered: a NaN stays).
double character_g_clamp_step(double value, double limit) {
  // The limit must not be negative, or the two bounds would swap. With limit 0.1, a value of -0.3
  // gives -0.1 and 0.05 comes back unchanged.
  if (std::fabs(value) > limit) return value < static_cast<double>(ldf32(guest_data::FloatZero)) ? -limit : limit;
  return value;
}

// The per-frame phase of CharacterG_StateHandler1305F0: the first test that acts ends it.
void character_g_1305f0_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  auto ask = [&](uint32_t n, uint32_t fn, auto... args) {
    c.icall_this(site(n), fn, self, args...);
    return c.al() != 0;
  };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  if (ask(5, guest_addr::Character_ReturnToDefaultState)) return;
  if (ask(6, guest_addr::Character_ApplyQueuedBehaviourState)) return;
  if (ask(7, guest_addr::Character_CheckState5Trigger, 15u)) return;
  stf32(self + CharacterGStates::kFloat1828, 150.0f);
  uint32_t events = ld32(self + CharacterG::kEventBits);
  // The end event always finishes the step: if the stick doesn't lead to state 16, the motion
  // condition picks state 1, or 5 when it fails.
  if ((events & CharacterGStates::kEventEnd) != 0) {
    if (ask(8, guest_addr::Character_CheckStickToState16, 1u)) return;
    if (ask(9, guest_addr::Character_TestMotionCondition, 0u)) {
      set_state(10, 1);
    } else {
      set_state(11, 5);
    }
    return;
  }
  // The window event is latched in bit 0, so the tests below keep running in later frames when the
  // event bit is gone.
  if ((events & CharacterGStates::kEventWindow) != 0) {
    st32(self + CharacterGStates::kLeaveWindow, ld32(self + CharacterGStates::kLeaveWindow) | 1u);
  }
  if ((ld32(self + CharacterGStates::kLeaveWindow) & 1u) != 0) {
    if (ask(12, guest_addr::Character_CheckStickToState16, 1u)) return;
    if (ask(13, guest_addr::CharacterG_TryAction0ToState8, 1u)) return;
  }
  if (ask(14, guest_addr::CharacterG_TestModelFlagBit5Or6, 0u)) {
    set_state(15, 26);
    return;
  }
  if (ask(16, guest_addr::CharacterG_TestModelFlagBit5, 0u)) set_state(17, 49);
}

}  // namespace

// (a1, a2, a3), pops 12; a2 and a3 are not read.
GUEST_FUNCTION(0x12CC10, CharacterG_StickHeadingStep) {
  uint32_t self = c.g_ecx;
  float a1 = c.arg_f32(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  // Storing integer 0 also gives the float 0.0, so blocked control takes the no-input branch
  // below.
  if ((ld32(self + CharacterG::kControlFlags) & CharacterG::kControlBlockBits) != 0) {
    st32(self + CharacterG::kStickMagnitude, 0);
  }
  double yaw = ldf32(scene + CharacterGScene::kYaw);
  double target;
  // The negated comparison also sends a NaN magnitude here. Aiming at the present yaw leaves no
  // angle to turn, while the smoothed stick still eases towards 0.
  if (!(ldf32(self + CharacterG::kStickMagnitude) > ldf32(guest_data::FloatEighth))) {
    target = yaw;
    st32(self + CharacterG::kStickMagnitude, 0);
  } else {
    uint32_t camera = ld32(ld32(guest_data::CameraOwnerPtr) + CharacterGStates::kCameraOwnerCamera);
    target = c.fprec(static_cast<double>(ldf32(self + CharacterG::kStickAngle)) +
                     ldf32(camera + CharacterGStates::kCameraHeading));
  }
  double dt = ldf32(guest_data::BaseOverFrameRate);
  double m = c.fprec(static_cast<double>(ldf32(guest_data::Float_318244)) * dt);
  // WrapAngle leaves its result on the x87 stack; the single fpop below takes it off, so the two
  // lines must stay paired.
  c.icall_cdecl(site(1), guest_addr::WrapAngle, static_cast<float>(c.fprec(target - yaw)));
  double s = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2FABC0)), c.fpop());
  // The step is proportional to the remaining angle, and the clamp caps it at this frame's limit
  // m.
  s = character_g_clamp_step(s, m);
  stf32(scene + CharacterGScene::kYaw, static_cast<float>(c.fprec_add(yaw, s)));
  st8(scene + CharacterGScene::kTransformValid, 0);

  double m2 = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AA0)) * dt);
  double one = ldf32(guest_data::FloatOne);
  double twice = c.fprec(static_cast<double>(a1) + a1);
  // This equals 2 x a1 / dt: with a1 0.25 and dt 0.5 the inner quotient is 2, times dt is 1, and r
  // is 1. The separate divisions keep the rounding of each step. An a1 of 0 passes through
  // infinity and gives r 0, which leaves the smoothed stick unchanged.
  double r = c.fprec(one / c.fprec(dt * c.fprec(one / twice)));
  double current = ldf32(self + CharacterG::kSmoothedStick);
  double delta = c.fprec(c.fprec(static_cast<double>(ldf32(self + CharacterG::kStickMagnitude)) - current) * r);
  delta = character_g_clamp_step(delta, m2);
  stf32(self + CharacterG::kSmoothedStick, static_cast<float>(c.fprec_add(current, delta)));
  c.ret(12);
}

// Tells the current level object (slot 60) and marks bit 1 of +1360.
GUEST_FUNCTION(0x12CD50, CharacterG_NotifyCursorEntry60) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ObjectTableCursor_GetEntry, guest_data::ObjectTableCursor);
  uint32_t entry = c.g_eax;
  // Without an entry the virtual call is skipped, but the flag below is set all the same.
  if (entry != 0) c.vcall(site(2), entry, CharacterGStates::kSlotCursorEntry60);
  st32(self + CharacterG::kBehaviourFlags, ld32(self + CharacterG::kBehaviourFlags) | CharacterG::kBehaviourAligned);
  c.ret(0);
}

// Spawns an object at the character with animation 0x090000E3 and leaves when it ends, or
// earlier by the stick, action 0, the model flags, the height check or a queued state.
GUEST_FUNCTION(0x1305F0, CharacterG_StateHandler1305F0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == CharacterG::kPhaseEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, CharacterGStates::kSpawnAnimation);
    c.icall_cdecl(site(2), guest_addr::CreateTypedObject, CharacterGStates::kSpawnType,
                  CharacterGStates::kSpawnEffect, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 1.0f);
    uint32_t object = c.g_eax;
    // A failed creation skips only the placement; the action is still consumed and the state goes
    // on without the object.
    if (object != 0) {
      c.icall_this(site(3), guest_addr::SpawnedObject_PlaceAtObjectById, object, ld32(self + CharacterG::kSerialId),
                   0.0f, 0.0f, 0.0f, 0.0f);
    }
    c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, 0u);
    // Bit 0 is set from the start, so the stick and action 0 tests already run in the first step
    // that gets that far.
    st32(self + CharacterGStates::kLeaveWindow, 1);
  } else if (phase == CharacterG::kPhaseStep) {
    // The step shares this handler's site object; its call numbers 5 to 17 follow the 1 to 4 used
    // above.
    character_g_1305f0_step(c, site, self);
  }
  c.ret(8);
}

// Spins the model for 200 frames after entry, then tells the level object each frame until the
// return to the default state.
GUEST_FUNCTION(0x130C60, CharacterG_StateHandler130C60) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == CharacterG::kPhaseEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, CharacterGStates::kSpinAnimation);
    st32(self + CharacterGStates::kFrameCountdown, CharacterGStates::kSpinFrames);
  } else if (phase == CharacterG::kPhaseStep) {
    uint32_t scene = ld32(self + CharacterG::kSceneObject);
    double dt = ldf32(guest_data::BaseOverFrameRate);
    uint32_t a0 = scene + CharacterGScene::kOrientation;
    uint32_t a1 = scene + CharacterGScene::kYaw;
    // Both angles advance on every step, whatever the countdown holds; the rates are multiplied by
    // dt so that the turn follows the frame time.
    stf32(a0, static_cast<float>(c.fprec(static_cast<double>(ldf32(a0)) +
                                         c.fprec(static_cast<double>(ldf32(guest_data::Float_315CBC)) * dt))));
    stf32(a1, static_cast<float>(c.fprec(static_cast<double>(ldf32(a1)) +
                                         c.fprec(static_cast<double>(ldf32(guest_data::Float_311A64)) * dt))));
    // Cleared after both angle writes, so that the stored transform isn't taken as current for the
    // new angles.
    st8(scene + CharacterGScene::kTransformValid, 0);
    uint32_t record = ld32(scene + SceneObject::kLinkB);
    st8(record + CharacterGScene::kMotionByte8, ld8(record + CharacterGScene::kMotionByte8) | 2u);
    st32(self + CharacterG::kControlFlags, ld32(self + CharacterG::kControlFlags) & ~CharacterG::kControlTiltEase);
    c.icall_this(site(2), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      // The mask drops bits 0 and 1, so the mark set by the notification doesn't outlast this
      // state.
      st32(self + CharacterG::kBehaviourFlags, ld32(self + CharacterG::kBehaviourFlags) & ~3u);
    } else if (ld32(self + CharacterGStates::kFrameCountdown) == 0) {
      // Reached once the countdown is 0: steps 1 to 200 take it from 200 to 0, and step 201 is the
      // first to notify. The test for the default state comes first, so the frame that leaves
      // neither counts nor notifies.
      c.call_this(site(3), CharacterG_NotifyCursorEntry60, self);
    } else {
      st32(self + CharacterGStates::kFrameCountdown, ld32(self + CharacterGStates::kFrameCountdown) - 1);
    }
  }
  c.ret(8);
}
