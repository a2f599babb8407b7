// Character A's air plunge: a short lift and a hang in the start animation, then a dive that
// accelerates downwards, stretches the model and asks the nearby objects for reactions. Contact,
// the motion direction, the time limit or a reaction end it in the plunge impact (state 14); the
// +4840 test ends it in state 49.
#include <cmath>
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_character_a_states_3.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;

// An index into the vtable, called once on entry after the start animation has been requested.
constexpr uint32_t kApEnterHook = 134;
constexpr uint32_t kApCallFlag = 0x4000;
constexpr uint32_t kApRideFlag = 0x10000;
// Bits 0 and 2 of kInputFlags, removed on the way into state 49: 0x4005 becomes 0x4000.
constexpr uint32_t kApState49Clear = 0x5;
constexpr uint32_t kApImpactState = 14;
constexpr uint32_t kApStart = 0x09000047;
constexpr uint32_t kApDive = 0x09000045;
constexpr uint32_t kApDiveB = 0x09000071;
constexpr uint32_t kApState49Anim = 0x0900008D;
constexpr uint8_t kApHangBit = 0x1;
constexpr uint8_t kApRideBlock = 0x80;
constexpr uint8_t kApEventBit = 0x1;

// Called at the top of the state for each phase and again in the frame step. Phase 2 clears the
// flag again as its last act.
void ap_set_flag(uint32_t self) {
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | kApCallFlag);
}

uint32_t ap_camera(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::CameraOwner_GetCurrentCamera);
  return c.g_eax;
}

// Whether the motion record's vector points far enough along the test direction.
bool ap_direction(GuestContext& c, uint32_t self) {
  uint32_t v = character_a_motion_record(self) + MR::kMotionVector;
  double x = ldf32(v + Vec4::kX), y = ldf32(v + Vec4::kY), z = ldf32(v + Vec4::kZ);
  // The squares are added as z, y, x. The order is part of the result, because each addition is
  // rounded to the precision in force.
  auto sq = [&] {
    return c.fprec_add(c.fprec_add(c.fprec_mul(z, z), c.fprec_mul(y, y)), c.fprec_mul(x, x));
  };
  double s = sq();
  // Written as a negated greater-than so that a NaN sum is also rejected.
  if (!(s > ldf32(guest_data::Float_318258))) return false;
  s = sq();
  double k0 = ldf32(guest_data::FloatZero);
  double w = k0;
  if (s >= k0) {
    double len = c.fprec_sqrt(s);
    // A vector at or below the minimum length keeps its raw components, which avoids dividing by a
    // length near zero.
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec_div(ldf32(guest_data::FloatOne), len);
      x = c.fprec_mul(x, k);
      y = c.fprec_mul(y, k);
      z = c.fprec_mul(z, k);
      w = c.fprec_mul(k0, k);
    }
  }
  // With a zero constant this is just the normalised y: the vector (0, 3, 4) has length 5 and
  // gives 0.6, which is compared with the limit. The other components count only through that
  // constant.
  double t = c.fprec_add(y, c.fprec_mul(k0, c.fprec_add(c.fprec_add(w, z), x)));
  return t > ldf32(guest_data::Float_2F0AF0);
}

// Ends the dive from either of two places in ap_step, which returns right after it. Phase 2 leaves
// the camera vector alone when the requested state is 14, so the camera call here deals with it.
// The emitter writes replace the 0.75 set at the top of the frame.
void ap_impact(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(40), guest_addr::Character_SetBehaviourState, self, kApImpactState, 0u, 0u);
  guest_fill32(self + CA::kContactWords, 0, 4);
  uint32_t cam = ap_camera(c, site(41));
  c.icall_this(site(42), guest_addr::Camera_ResetVector756, cam);
  stf32(self + CA::kEmitterLevel, 0.0f);
  stf32(self + CA::kEmitterTarget, 0.0f);
}

// Runs one frame: lift, countdown, pending state changes, ridden object, then the start or dive
// step. Lift and countdown come before the early returns, so they advance even in a frame that
// ends there.
void ap_step(GuestContext& c, GuestSite site, uint32_t self) {
  stf32(self + CA::kEmitterTarget, 0.75f);
  ap_set_flag(self);
  c.icall_this(site(10), guest_addr::Character_SetQueryMasks, self, 0u, 0x200u);
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t height = scene + CS::kPosition + Vec4::kY;
  float k0 = ldf32(guest_data::FloatZero);
  // Each frame adds the current offset and then shrinks it, so the rise slows down and stops once
  // the offset is no longer above zero. If the step were 0.1, the entry value 0.225 would add
  // 0.225, 0.125 and 0.025, then leave -0.075 and stop.
  if (ldf32(self + CA::kLiftOffset) > k0) {
    st8(scene + CS::kTransformCurrent, 0);
    stf32(height, static_cast<float>(c.fprec_add(ldf32(height), ldf32(self + CA::kLiftOffset))));
    stf32(self + CA::kLiftOffset,
          static_cast<float>(c.fprec_sub(ldf32(self + CA::kLiftOffset),
                                         ldf32(guest_data::Float_31BE44))));
  }
  if (ldf32(self + CA::kTimeLimit) > k0) {
    stf32(self + CA::kTimeLimit,
          static_cast<float>(c.fprec_sub(ldf32(self + CA::kTimeLimit),
                                         ldf32(guest_data::BaseOverFrameRate))));
  }
  c.icall_this(site(11), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(12), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  uint32_t rec = character_a_motion_record(self);
  if ((ld8(rec + MR::kBlockFlags) & kApRideBlock) == 0 &&
      (ld32(self + CA::kInputFlags) & kApRideFlag) != 0) {
    c.icall_this(site(13), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + CA::kRideSerial), 0u);
    uint32_t obj = c.g_eax;
    // An object that is found still counts only when both serials agree, and it can raise the
    // character but not lower it.
    if (obj != 0 && ld32(self + CA::kRideSerial) == ld32(self + CA::kRideSerialB)) {
      float v = ldf32(obj + CharacterARiddenObject::kVectorY);
      double add = !(k0 >= v) ? v : 0.0;
      stf32(height, static_cast<float>(c.fprec_add(ldf32(height), add)));
      st8(scene + CS::kTransformCurrent, 0);
    }
  }
  uint32_t anim = ld32(scene + kCharacterASceneAnimation);
  if (anim == kApStart) {
    st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | kApHangBit);
    double m = ldf32(rec + MR::kVerticalSpeed);
    // Takes a fixed fraction off the speed each frame: with a fraction of 0.25, a speed of 4
    // becomes 3, then 2.25. The speed fades towards zero instead of stopping at once.
    stf32(rec + MR::kVerticalSpeed,
          static_cast<float>(c.fprec_add(m, c.fprec_mul(-m, ldf32(guest_data::Float_311510)))));
    if ((ld8(self + CA::kEventBits) & kApEventBit) != 0) {
      c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, kApDive);
    }
    // The dive step waits for a later frame even when the dive was requested just now.
    return;
  }
  if (anim != kApDive && anim != kApDiveB) return;
  uint32_t cam = ap_camera(c, site(15));
  c.icall_this(site(16), guest_addr::Camera_SetVector756, cam, 3.0f, 6.0f, 3.0f);
  // Worked out before the motion test is called, so it uses the motion vector as it stood before
  // that call.
  bool toward = ap_direction(c, self);
  c.icall_this(site(17), guest_addr::Character_TestMotionCondition, self, 1u);
  // Contact, direction and the time limit are checked ahead of the 4840 test, so the impact wins
  // when both apply in one frame.
  if (c.al() != 0 || toward || ldf32(self + CA::kTimeLimit) < k0) {
    ap_impact(c, site, self);
    return;
  }
  c.icall_this(site(18), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() != 0) {
    stf32(self + CA::kSpeedTarget, 1.0f);
    stf32(self + CA::kSpeedResponse, 1.0f);
    c.icall_this(site(19), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, -0.1f,
                 0.0f);
    c.icall_this(site(20), guest_addr::Character_SetBehaviourState, self, 49u, 0u, 0u);
    // An eighth of a turn, -45 degrees. The transform byte is cleared after it, as after the other
    // writes to the scene's position and scale.
    stf32(scene + CS::kAngleX, static_cast<float>(-std::numbers::pi / 4));
    st8(scene + CS::kTransformCurrent, 0);
    st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kApState49Clear);
    // The animation is requested only if the change to 49 took hold, so another state does not
    // receive it.
    if (ld32(self + CA::kBehaviourState) == 49) {
      c.icall_this(site(21), guest_addr::Character_RequestAnimation, self, kApState49Anim);
    }
    return;
  }
  double y = ldf32(scene + CS::kScaleY);
  double d = c.fprec_sub(ldf32(guest_data::Float_3090D0), y);
  // Moves the scale a fraction of the remaining way each frame. With a target of 2 and a fraction
  // of 0.1, it goes from 1 to 1.1, then 1.19, approaching the target without passing it.
  stf32(scene + CS::kScaleY,
        static_cast<float>(c.fprec_add(y, c.fprec_mul(d, ldf32(guest_data::FloatTenth)))));
  st8(scene + CS::kTransformCurrent, 0);
  c.icall_this(site(22), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, -0.7f, 0.0f);
  // Limits the accumulated y after this frame's push: once it reaches the guest constant it is set
  // to 0.9.
  if (ldf32(guest_data::Float_30E270) <= ldf32(self + CA::kAccumBY)) {
    stf32(self + CA::kAccumBY, 0.9f);
  }
  // The animation is compared as well, so the second dive animation does not request itself again
  // while the event bit is set.
  if ((ld8(self + CA::kEventBits) & kApEventBit) != 0 && anim == kApDive) {
    c.icall_this(site(23), guest_addr::Character_RequestAnimation, self, kApDiveB);
  }
  c.icall_this(site(24), guest_addr::Character_SetQueryMasks, self, 0u, 0x200u);
  c.icall_this(site(25), guest_addr::Character_QueryObjectsAndReact, self);
  // Read after the query above, so a reaction code it leaves ends the dive in the same frame.
  if (ld32(self + CA::kReactionCode) != 0) ap_impact(c, site, self);
}

}  // namespace

// Thiscall (phase, param), pops 8; param is not read.
GUEST_FUNCTION(0xF11A0, CharacterA_AirPlungeState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  ap_set_flag(self);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kApStart);
    c.vcall(site(2), self, kApEnterHook);
    // Starting values for the lift and the countdown that ap_step works through frame by frame.
    stf32(self + CA::kLiftOffset, 0.225f);
    stf32(self + CA::kTimeLimit, 180.0f);
    // Passes 0 here and 1 when leaving, except into the impact, where the second call is skipped.
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (phase == 2) {
    // Into the impact the stretched scale, the camera vector and the cleared flag are kept.
    if (ld32(self + CA::kRequestedState) != kApImpactState) {
      uint32_t scene = ld32(self + CA::kSceneObject);
      stf32(scene + CS::kScaleX, 1.0f);
      stf32(scene + CS::kScaleY, 1.0f);
      stf32(scene + CS::kScaleZ, 1.0f);
      // The fourth component of the scale is zeroed, not set to 1 like the other three.
      st32(scene + CS::kScaleX + Vec4::kW, 0);
      st8(scene + CS::kTransformCurrent, 0);
      // Without a camera owner or a current camera there is no vector to restore.
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
      if (cam != 0) {
        GuestVec4{cam + CameraModeState::kVector}.copy_from(
            GuestVec4{cam + CameraModeState::kDefaultVector});
      }
      c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    }
    // Done for each next state, the impact included. It also undoes the flag set at the top of
    // this same call.
    st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kApCallFlag);
  } else if (phase == 0) {
    ap_step(c, site, self);
  }
  c.ret(8);
}
