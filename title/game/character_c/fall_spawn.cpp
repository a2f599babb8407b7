// Character C's fall-and-spawn state: two animations, a countdown, a one-time end step that
// spawns two objects, and a camera that follows the character on every call.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CF = CharacterCFall;

// WrapAngle leaves its answer on the x87 stack, so it must be popped once per call to keep that
// stack level. The conversion rounds the angle to 24 bits before the caller uses it.
float fall_wrap(GuestContext& c, uint32_t ret, float angle) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, angle);
  return static_cast<float>(c.fpop());
}

// SmoothedPathDir eases towards the path direction; the camera's eye moves part of the way to a
// point behind the character (keeping its height) and its target part of the way to the
// character.
void fall_camera_tail(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  // Without an owner or a current camera nothing below runs, so SmoothedPathDir also stands still
  // until a camera exists.
  if (cam == 0) return;
  GuestVec4 a{cam + CharacterCCamera::kPosition};
  GuestVec4 b{cam + CharacterCCamera::kTarget};
  // Both camera vectors are copied before any setter runs, so each ease starts from the camera as
  // it was on entry.
  const float a0[4] = {a.get(0), a.get(1), a.get(2), a.get(3)};
  const float b0[4] = {b.get(0), b.get(1), b.get(2), b.get(3)};
  GuestVec4 s{self + CF::kSmoothedPathDir};
  GuestVec4 p{self + CF::kPathDirCopy};
  const double dir_rate = ldf32(guest_data::Float_315084);
  for (int i = 0; i < 4; ++i) {
    double si = s.get(i);
    // Each fprec stands for one x87 result, rounded as the control word asks; merging steps could
    // change the last bit. From 0 towards 1 at a rate of 0.5 this stores 0.5, and the goal below
    // already uses the new value.
    s.set(i, static_cast<float>(c.fprec(c.fprec(c.fprec(p.get(i) - si) * dir_rate) + si)));
  }
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  GuestVec4 pos{scene + CharacterCSetup::kScenePosition};
  const double back = ldf32(guest_data::FloatFour);
  float goal[4];
  for (int i = 0; i < 4; ++i) goal[i] = static_cast<float>(c.fprec(pos.get(i) - c.fprec(back * s.get(i))));
  // With the goal at the eye's own height the difference for y is zero, so the ease leaves the
  // height unchanged.
  goal[1] = a0[1];
  const double view_rate = ldf32(guest_data::FloatTenth);
  float eye[4];
  for (int i = 0; i < 4; ++i) {
    eye[i] = static_cast<float>(c.fprec(c.fprec(c.fprec(static_cast<double>(goal[i]) - a0[i]) * view_rate) + a0[i]));
  }
  c.icall_this(site(10), guest_addr::View_SetVectorsFromArgs, cam, eye[0], eye[1], eye[2], eye[3]);
  // The scene object is fetched again after the call, so a pointer changed by the view setter is
  // followed here.
  pos = GuestVec4{ld32(self + CharacterC::kSceneObject) + CharacterCSetup::kScenePosition};
  float look[4];
  for (int i = 0; i < 4; ++i) {
    look[i] = static_cast<float>(
        c.fprec(c.fprec(c.fprec(static_cast<double>(pos.get(i)) - b0[i]) * view_rate) + b0[i]));
  }
  c.icall_this(site(11), guest_addr::View_SetVector660FromArgs, cam, look[0], look[1], look[2], look[3]);
}

// Runs once per fall: the caller tests kFlagEnded first and this step sets it. The attachment, the
// table entry and the marker may each be absent, and the rest still happens.
void fall_end_step(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  c.icall_this(site(5), guest_addr::SceneObject_GetFirstAttachment, scene);
  uint32_t item = c.g_eax;
  // The title takes the item for granted; without one no flag word is written.
  if (item != 0) st16(item + CF::kItemFlags, ld16(item + CF::kItemFlags) & ~1u);
  GuestVec4 pos{scene + CharacterCSetup::kScenePosition};
  GuestVec4 dflt{guest_data::DefaultOrientation};
  // Both spawns share the position. This one takes the default orientation, copied as raw words so
  // that no float conversion touches the bits.
  c.icall_cdecl(site(6), guest_addr::CreateTypedObject, CF::kSpawnKey, CF::kSpawnTypeA, pos.get(0), pos.get(1),
                pos.get(2), pos.get(3), ld32(dflt.at(0)), ld32(dflt.at(1)), ld32(dflt.at(2)), ld32(dflt.at(3)), 0u,
                1.0f);
  // The second spawn faces as the scene object does, including the roll angle the calling step has
  // just levelled.
  GuestVec4 rot{scene + CharacterCSetup::kSceneOrientation};
  c.icall_cdecl(site(7), guest_addr::CreateTypedObject, CF::kSpawnKey, CF::kSpawnTypeB, pos.get(0), pos.get(1),
                pos.get(2), pos.get(3), ld32(rot.at(0)), ld32(rot.at(1)), ld32(rot.at(2)), ld32(rot.at(3)), 0u, 1.0f);
  c.icall_this(site(8), guest_addr::ObjectTableCursor_GetEntry, guest_data::ObjectTableCursor);
  if (c.g_eax != 0) c.vcall(site(12), c.g_eax, CF::kEntrySlotNotify);
  // Set before the marker lookup, so a missing marker cannot cause the spawns to be repeated on
  // the next call.
  st32(self + CharacterC::kBehaviourFlags, ld32(self + CharacterC::kBehaviourFlags) | CF::kFlagEnded);
  c.icall_this(site(9), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CF::kAnchorMarkerId), 0u);
  if (c.g_eax != 0) {
    uint32_t marker = ld32(c.g_eax + CharacterC::kSceneObject);
    st16(marker + CF::kItemFlags, ld16(marker + CF::kItemFlags) & ~1u);
  }
}

}  // namespace

// Mode 1 enters, mode 0 advances one step, and other modes go straight to the camera. The function
// removes two stack arguments but reads just the first.
GUEST_FUNCTION(0x113910, CharacterC_FallAndSpawnState) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  if (mode == 1) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, CF::kFirstAnimation);
    st32(self + CharacterC::kBehaviourFlags, ld32(self + CharacterC::kBehaviourFlags) | CF::kFlagEntered);
    // The countdown is written as the raw bits of a float; the enter test reads back 240.
    st32(self + CF::kCountdown, CF::kCountdownBits);
  } else if (mode == 0) {
    uint32_t motion = ld32(scene + CharacterCSetup::kSceneMotion);
    // Bit 0 is set on each step and cleared again below during the second animation, so it ends up
    // set except there.
    st8(motion + CharacterCSetup::kMotionByte8, ld8(motion + CharacterCSetup::kMotionByte8) | 1);
    // The roll is wrapped, turned towards 0 under a rate limit, and wrapped again, so the stored
    // angle has always passed through WrapAngle last.
    float w = fall_wrap(c, site(13), ldf32(scene + CharacterCDefault::kAngleZ));
    c.icall_std(site(14), guest_addr::TurnAngleTowardsByMode, w, 0.0f,
                CharacterCPathSteer::kGainBankBits, CharacterCPathSteer::kRateLimitBits, 0u);
    float t = static_cast<float>(c.fpop());
    stf32(scene + CharacterCDefault::kAngleZ, fall_wrap(c, site(15), t));
    st8(scene + CharacterCSetup::kSceneTransformValid, 0);
    // Read once, before any restart, so a switch to the second animation takes effect in the
    // countdown branch on a later call at the earliest.
    uint32_t anim = ld32(scene + CharacterCSetup::kSceneAnimation);
    if (anim == CF::kFirstAnimation) {
      if ((ld8(self + CharacterC::kEventBits) & 1) != 0) {
        c.icall_this(site(2), guest_addr::Character_RestartAnimation, self, CF::kSecondAnimation);
        st32(motion + CF::kMotionSpeed, CF::kFallSpeedBits);
      }
    } else if (anim == CF::kSecondAnimation) {
      st16(motion + CharacterCMove::kMotionWord8, ld16(motion + CharacterCMove::kMotionWord8) & ~1u);
      // A call that still finds time left never counts as expired, even when it takes the last of
      // it. From 1.5 with a frame amount of 1 the values go 0.5, then -0.5, and the third call
      // expires.
      bool expired = true;
      double left = ldf32(self + CF::kCountdown);
      if (left > ldf32(guest_data::FloatZero)) {
        stf32(self + CF::kCountdown, static_cast<float>(c.fprec(left - ldf32(guest_data::BaseOverFrameRate))));
        expired = false;
      }
      // Enough rise ends the fall while time remains. Either condition can hold for many calls, so
      // the flag test is what keeps the end step from repeating.
      if (ldf32(motion + CF::kMotionRise) > ldf32(guest_data::FloatHundredth) || expired) {
        c.icall_this(site(3), guest_addr::Character_TestFlags, self, CF::kFlagEnded);
        if (c.g_eax == 0) fall_end_step(c, site, self, scene);
      }
    }
  }
  // Runs in every mode and after the step, so the camera follows the current scene position.
  fall_camera_tail(c, site, self);
  c.ret(8);
}
