// Character A's airborne state, entered while action 1 is held: a rise, a fall and a landing
// animation, a downward pull that eases in with the fall, the air movement of the stick, and while
// action 1 stays held a correction that keeps the point one unit up the character's axis in place.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
namespace AS = AirborneState;

// The step handler chains these ids: kAirRise0 leads to kAirRise, kAirRise to kAirFall, and
// kAirFall to kAirAfterFall. Entry requests kAirRise directly, and so does letting go of the
// action.
constexpr uint32_t kAirRise0 = 0x0900008B;
constexpr uint32_t kAirRise = 0x0900008C;
constexpr uint32_t kAirFall = 0x090000D4;
constexpr uint32_t kAirAfterFall = 0x090000D5;
constexpr uint32_t kAirAction = 1;
constexpr uint32_t kAirCameraBit = 1u << 9;   // the camera's +904 bit while falling
constexpr uint32_t kAirFallEvent = 1u << 11;  // the fall animation's event bit
constexpr uint32_t kAirClearedFlags = 5;
constexpr uint32_t kAirStickHeld = 1;
constexpr uint32_t kAirStickReleased = 2;
constexpr float kAirFallPull = 0.3f;

// Callers widen operands to double first, so the multiply or add is not done in float; the
// rounding happens here, through the context's fprec and then the narrowing.
float f32(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

// Callers pass their own site value because several call sites share this helper. param is nonzero
// only for the switch to state 49.
void air_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t s, uint32_t param = 0) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, 0u, param);
}

bool action_held(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_IsActionHeld, self, kAirAction);
  return c.al() != 0;
}

// The current camera, or 0 without a camera owner.
uint32_t current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
}

// Reads the owner pointer directly and rewrites the word with one bit masked out, so the camera's
// other flags survive. Repeated calls are harmless: the step handler makes one on every step after
// release.
void clear_camera_bit() {
  uint32_t cam = current_camera();
  if (cam == 0) return;  // no camera: no bit to clear
  st32(cam + CameraModeState::kFlags, ld32(cam + CameraModeState::kFlags) & ~kAirCameraBit);
}

// Accepts or refuses the state. Both refusals switch to state 48 and return before any
// AirborneState field is written, so those fields keep their earlier values.
void air_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (!action_held(c, site(1), self) || ldf32(self + CA::kForwardSpeed) < ldf32(guest_data::FloatTenth)) {
    air_state(c, site(2), self, 48);
    return;
  }
  double s = ldf32(self + CA::kSpeedScale);
  float v[4];
  {
    // The scaled components are copied to v before this block ends, because out exists only inside
    // it.
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_this(site(3), guest_addr::Character_GetOffsetPosition, self, out.addr());
    for (uint32_t k = 0; k < 4; ++k) v[k] = f32(c, ldf32(out + 4 * k) * s);
  }
  if (v[1] < ldf32(guest_data::FloatTenth)) {
    air_state(c, site(4), self, 48);
    return;
  }
  // Makes the next step copy kModelValue into the motion record's vertical speed, once.
  st32(self + AS::kPending, 1);
  stf32(self + AS::kVertical, v[1]);
  stf32(self + AS::kDownTarget, 0.0f);
  stf32(self + AS::kDownRate, 0.0f);
  // Every product and sum of this handler is rounded to a float; the root is stored at once.
  float xx = f32(c, static_cast<double>(v[0]) * v[0]);
  float zz = f32(c, static_cast<double>(v[2]) * v[2]);
  c.fpush(f32(c, static_cast<double>(xx) + zz));
  x87_op_fsqrt(c);
  stf32(self + AS::kDistance, static_cast<float>(c.fpop()));
  stf32(self + AS::kModelValue, f32(c, static_cast<double>(v[1]) * ldf32(guest_data::Float_2F0790)));
  c.icall_this(site(5), guest_addr::Character_RequestAnimation, self, kAirRise);
  c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  st32(self + AS::kMode, 0);
}

// Runs one step in a fixed order: launch speed, stick, pull, animation, exits, then the
// held-action correction. Each exit returns at once, so an earlier one wins and at most one state
// change is requested here per step.
void air_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t model = character_a_motion_record(self);
  // Must be copied before the stick step below, since the correction at the end compares it with
  // the orientation read from the scene afterwards.
  GuestLocal start(c, Vec4::kSize, 4);  // the orientation at the start of the step
  guest_copy(start.addr(), scene + CharacterAScene::kOrientation, Vec4::kSize);
  // The mask 5 clears bits 0 and 2 and leaves the other input flags alone.
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kAirClearedFlags);
  if ((ld32(self + AS::kPending) & 1) != 0) {
    st32(model + MR::kVerticalSpeed, ld32(self + AS::kModelValue));
    st32(self + AS::kPending, ld32(self + AS::kPending) & ~1u);
  }
  // Released mode lasts until the next accepted entry resets kMode to 0; pressing the action again
  // does not undo it.
  if (ld32(self + AS::kMode) == AS::kReleased) {
    clear_camera_bit();
    c.icall_this(site(8), guest_addr::CharacterA_StickOrientationStep, self, kAirStickReleased);
    c.icall_this(site(9), guest_addr::CharacterA_TryAction6ToState28, self);
    if (c.al() != 0) {
      stf32(model + MR::kVerticalSpeed, 0.0f);
      return;
    }
  } else {
    c.icall_this(site(10), guest_addr::CharacterA_StickOrientationStep, self, kAirStickHeld);
  }
  // Closes a fixed fraction of the gap to kDownTarget each step. With a target of 0.3 and a factor
  // of 0.25, a rate of 0 becomes 0.075, then 0.13125. The rate is stored positive and negated for
  // the call, so it pulls down.
  double rate = ldf32(self + AS::kDownRate);
  float gap = f32(c, static_cast<double>(ldf32(self + AS::kDownTarget)) - rate);
  float eased = f32(c, rate + f32(c, static_cast<double>(gap) * ldf32(guest_data::FloatQuarter)));
  stf32(self + AS::kDownRate, eased);
  c.icall_this(site(11), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, -eased, 0.0f);
  c.icall_this(site(12), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;

  uint32_t anim = ld32(scene + CharacterScene::kAnimationId);
  if (anim == kAirRise0) {
    if ((ld32(self + CA::kEventBits) & 1) != 0) c.icall_this(site(13), guest_addr::Character_RequestAnimation, self, kAirRise);
  } else if (anim == kAirRise) {
    // After release kAirRise is requested again, so without the mode test a slow enough vertical
    // speed would start the fall animation and set the camera bit once more.
    if (ld32(self + AS::kMode) != AS::kReleased &&
        ldf32(model + MR::kVerticalSpeed) < ldf32(guest_data::Float_31C168)) {
      c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, kAirFall);
      c.icall_cdecl(site(15), guest_addr::CameraOwner_GetCurrentCamera);
      uint32_t cam = c.g_eax;
      if (cam != 0) st32(cam + CameraModeState::kFlags, ld32(cam + CameraModeState::kFlags) | kAirCameraBit);
    }
  } else if (anim == kAirFall) {
    if ((ld32(self + CA::kEventBits) & 1) != 0) {
      c.icall_this(site(16), guest_addr::Character_RequestAnimation, self, kAirAfterFall);
    }
    // The target stays at kAirFallPull until the next accepted entry, so the pull goes on through
    // later animations and after release.
    if ((ld32(self + CA::kEventBits) & kAirFallEvent) != 0) stf32(self + AS::kDownTarget, kAirFallPull);
  }

  c.icall_this(site(17), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() != 0) {
    // The motion condition alone does not end the state: the scene position must also be below the
    // reference point. A height of 2.0 against 2.5 gives -0.5 and leaves; equal heights stay.
    double dy = c.fprec(static_cast<double>(ldf32(scene + CharacterAScene::kPosition + Vec4::kY)) -
                        ldf32(self + CharacterObject::kReferencePoint + Vec4::kY));
    if (static_cast<float>(dy) < ldf32(guest_data::FloatZero)) {
      air_state(c, site(19), self, action_held(c, site(18), self) ? 17 : 10);
      return;
    }
  }
  // All three probe tests must pass. An offset equal to its limit counts, while a measure equal to
  // FloatOne does not.
  if (ld8(self + S3::kProbeHit) != 0 &&
      static_cast<double>(ldf32(self + S3::kProbeOffset)) >= ldf32(guest_data::Float_2F0AF0) &&
      static_cast<double>(ldf32(self + S3::kProbeMeasure)) > ldf32(guest_data::FloatOne)) {
    if (action_held(c, site(20), self)) {
      air_state(c, site(21), self, 49, 1);
    } else {
      air_state(c, site(22), self, 48);
    }
    return;
  }
  c.icall_this(site(23), guest_addr::CharacterA_TryAction0ToState11, self, 1u);
  if (c.al() != 0) {
    // Reuses kDistance: the horizontal length from entry is overwritten with the current height,
    // copied as raw bits.
    st32(self + AS::kDistance, ld32(scene + CharacterAScene::kPosition + Vec4::kY));
    return;
  }
  // The facing test is made only while the vertical speed is negative, so a rising character
  // cannot enter state 25 here.
  if (ldf32(model + MR::kVerticalSpeed) < ldf32(guest_data::FloatZero)) {
    c.icall_this(site(24), guest_addr::Character_IsFacingModelVector, self, 0.0f);
    if (c.al() != 0) {
      air_state(c, site(25), self, 25);
      return;
    }
  }
  if (!action_held(c, site(26), self)) {
    // Requests the animation only on the first released step; later ones find kMode already set.
    if (ld32(self + AS::kMode) != AS::kReleased) {
      c.icall_this(site(27), guest_addr::Character_RequestAnimation, self, kAirRise);
    }
    st32(self + AS::kMode, AS::kReleased);
    return;
  }
  // Moves the forward speed a fraction of the way to FloatOne, from either side. This and the
  // correction below run only while the action is held and no exit was taken.
  double speed = ldf32(self + CA::kForwardSpeed);
  float rise = f32(c, static_cast<double>(ldf32(guest_data::FloatOne)) - speed);
  stf32(self + CA::kForwardSpeed,
        f32(c, speed + f32(c, static_cast<double>(rise) * ldf32(guest_data::Float_2F0AA4))));
  GuestLocal out(c, Vec4::kSize, 4);
  uint32_t o = scene + CharacterAScene::kOrientation;
  // Passes the current orientation by value and the saved one by address, with the offset (0, 1,
  // 0, 0); the resulting delta then moves the scene object.
  c.icall_cdecl(site(28), guest_addr::CharacterA_RotatedOffsetDelta, out.addr(), ld32(o + Vec4::kX),
                ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), start.addr(), 0.0f, 1.0f, 0.0f, 0.0f);
  c.icall_this(site(29), guest_addr::SceneObject_Translate, scene, out.addr());
}
}  // namespace

// (phase, param); pops 8.
GUEST_FUNCTION(0xFC080, CharacterA_AirborneHandler) {
  // Phase 1 enters, 0 steps and 2 leaves; other phases do nothing but still pop the arguments.
  // param is not read.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    air_enter(c, site, self);
  } else if (phase == 2) {
    // Passes 1 where an accepted entry passed 0. The camera bit is cleared here too, since the
    // state can be left in mid-fall without a released step.
    c.icall_this(site(7), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    clear_camera_bit();
  } else if (phase == 0) {
    air_step(c, site, self);
  }
  c.ret(8);
}
