// Character C's default state: the stick turns the three rotation angles, actions 1 and 0 drive
// it forward, and action 8 launches an object along its up axis.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// TurnAngleTowardsByMode(current, target, 0.15, pi / 40, 0), the new angle as a float.
float steer_turn(GuestContext& c, uint32_t ret, float current, float target) {
  // The callee leaves its result on the x87 stack, so each call needs exactly one fpop; a missed
  // or extra pop would shift the values that later pops read.
  c.icall_std(ret, guest_addr::TurnAngleTowardsByMode, current, target, CharacterCDefault::kTurnRateBits,
              CharacterCDefault::kTurnLimitBits, 0u);
  return static_cast<float>(c.fpop());
}

float steer_wrap(GuestContext& c, uint32_t ret, float angle) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, angle);
  return static_cast<float>(c.fpop());
}

}  // namespace

// The three stack words are not read.
GUEST_FUNCTION(0x113730, CharacterC_SteerFromStick) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  // A blocking bit only zeroes the stored stick magnitude. There is no early return: the pad is
  // still read below, the angles still turn and the drive still updates.
  if ((ld32(self + CharacterC::kControlFlags) & CharacterCDefault::kControlBlockMask) != 0) {
    st32(self + CharacterCFrame::kStickMagnitude, 0);
  }
  // The active pad index selects one fixed-size analog record; index 1 is one record size past the
  // first.
  uint32_t pad = ld32(guest_data::PadManagerObject) + PadManagerBase::kAnalog +
                 ld8(guest_data::ActivePadIndex) * PadAnalogRecord::kSize;
  const double ax = ldf32(pad + PadAnalogRecord::kLeftX);
  const double ay = ldf32(pad + PadAnalogRecord::kLeftY);
  const double lim = ldf32(guest_data::Float_31C164);
  // The heading target is relative, the stick's share added to the current Y angle, so a centred
  // stick aims at the present heading after wrapping. The pitch and roll targets below are
  // absolute, so a centred stick brings both back towards zero.
  float heading = steer_wrap(
      c, site(1),
      static_cast<float>(c.fprec(c.fprec(ax * ldf32(guest_data::Float_315CB4)) + ldf32(scene + CharacterCDefault::kAngleY))));
  double pitch = c.fprec(ay * ldf32(guest_data::FloatHalfPi));
  // Uses the drive factor as the previous call left it, because the new one is only stored further
  // down. The value in lim serves both as this multiplier and as the upper pitch threshold.
  const double roll = c.fprec(c.fprec(ax * ldf32(self + CharacterCMove::kLinkedModelFloat)) * lim);
  const float clamp = std::bit_cast<float>(CharacterCDefault::kPitchClampBits);
  // The thresholds come from guest data while the replacement is a separate constant, so the two
  // need not match. Both comparisons are strict: a pitch exactly on a threshold passes unchanged.
  if (pitch > lim) {
    pitch = clamp;
  } else if (pitch < ldf32(guest_data::Float_31C160)) {
    pitch = -clamp;
  }
  float yaw = steer_turn(c, site(2), ldf32(scene + CharacterCDefault::kAngleY), heading);
  stf32(scene + CharacterCDefault::kAngleY, steer_wrap(c, site(3), yaw));
  // Cleared straight after each angle write, so the guest calls made between the writes do not
  // find the byte still set from before the change.
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);
  stf32(scene + CharacterCDefault::kAngleX,
        steer_turn(c, site(4), ldf32(scene + CharacterCDefault::kAngleX), static_cast<float>(pitch)));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);
  stf32(scene + CharacterCDefault::kAngleZ,
        steer_turn(c, site(5), ldf32(scene + CharacterCDefault::kAngleZ), static_cast<float>(roll)));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);

  const uint32_t drive_at = self + CharacterCMove::kLinkedModelFloat;
  const double ease = ldf32(guest_data::Float_2F7768);
  double speed;
  bool driving = true;
  // Action 1 is asked first and wins when both are held; action 0 is then not queried at all.
  c.icall_this(site(6), guest_addr::Character_IsActionHeld, self, CharacterCDefault::kAction1);
  if (c.al() != 0) {
    speed = ldf32(guest_data::FloatThreeTenths);
  } else {
    c.icall_this(site(7), guest_addr::Character_IsActionHeld, self, CharacterCDefault::kAction0);
    if (c.al() != 0) {
      speed = ldf32(guest_data::Float_2FABC0);
    } else {
      driving = false;
      // With neither action held the drive fades towards 0 but still pushes, at a speed that
      // shares its bits with the turn rate, 0.15.
      speed = std::bit_cast<float>(CharacterCDefault::kTurnRateBits);
    }
  }
  double drive = ldf32(drive_at);
  // The gap runs to 1 while driving and to 0 otherwise. With an ease of 0.5, a drive of 0.5
  // becomes 0.75 when driving and 0.25 when not.
  double gap = driving ? c.fprec(ldf32(guest_data::FloatOne) - drive) : -drive;
  // Rounded to float before the push is worked out, so the push uses exactly the value that is
  // stored. Forward is negative on the third component.
  drive = static_cast<float>(c.fprec(c.fprec(gap * ease) + drive));
  stf32(drive_at, static_cast<float>(drive));
  c.icall_this(site(8), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
               static_cast<float>(-c.fprec(drive * speed)));
  c.ret(12);
}

// Mode 1 enters the state, mode 0 runs one step, and other modes return without a call. Every path
// must pop the same two argument words.
GUEST_FUNCTION(0x1140E0, CharacterC_DefaultState) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  if (mode == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, CharacterCDefault::kAnimation);
    c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + CharacterCMove::kLinkedModelFloat,
                 0u);
    c.ret(8);
    return;
  }
  if (mode != 0) {
    c.ret(8);
    return;
  }
  uint32_t motion = ld32(scene + CharacterCSetup::kSceneMotion);
  st8(motion + CharacterCSetup::kMotionByte8, ld8(motion + CharacterCSetup::kMotionByte8) | 1);
  // Steering has to come before the launch, which reads the X and Y angles and the orientation
  // that this call has just updated.
  c.call_this(site(3), CharacterC_SteerFromStick, self, CharacterCDefault::kSteerArgA, CharacterCDefault::kSteerArgB,
              CharacterCDefault::kSteerArgC);
  c.icall_this(site(4), guest_addr::Character_IsActionHeld, self, CharacterCDefault::kAction8);
  // Written as a negated <= so that a NaN cooldown blocks the launch, while exactly zero lets it
  // through.
  if (c.al() == 0 || !(ldf32(self + CharacterCLaunch::kCooldownB) <= ldf32(guest_data::FloatZero))) {
    c.ret(8);
    return;
  }
  // Restarted before the object is created, so a factory that returns null still costs the full
  // wait.
  stf32(self + CharacterCLaunch::kCooldownB, 30.0f);
  {
    // The callees take guest addresses, so these buffers live in guest memory. The braces end
    // their lifetime before c.ret runs.
    GuestLocal start(c, 16), up(c, 16), dir(c, 16), params(c, 16), offset(c, 16), vel(c, 16), rotation(c, 16);
    scene = ld32(self + CharacterC::kSceneObject);
    GuestVec4{start.addr()}.copy_from(GuestVec4{scene + CharacterCSetup::kScenePosition});
    c.icall_this(site(5), guest_addr::RegisteredObject_CreateFromFactory, self, CharacterCDefault::kLaunchKey,
                 CharacterCLaunch::kAnySecondKey, start.addr(), 0u, 0u);
    uint32_t obj = c.g_eax;
    if (obj != 0) {
      // The up axis (0, 1, 0) is turned by the X angle first and the result by the Y angle. The Z
      // angle plays no part, so the roll does not tilt the launch.
      c.icall_cdecl(site(6), guest_addr::RotateVectorAboutX, up.addr(), 0.0f, 1.0f, 0.0f, 0.0f,
                    ldf32(scene + CharacterCDefault::kAngleX));
      GuestVec4 u{up.addr()};
      c.icall_cdecl(site(7), guest_addr::RotateVectorAboutY, dir.addr(), u.get(0), u.get(1), u.get(2), u.get(3),
                    ldf32(scene + CharacterCDefault::kAngleY));
      c.icall_this(site(8), guest_addr::Random_Float, guest_data::GameRandomSeed);
      double rnd = c.fpop();
      double uu = c.fprec(c.fprec_mul(rnd, ldf32(guest_data::Float_2F0AA4)) +
                          ldf32(guest_data::FloatHundredth));
      // Values below the ceiling are kept; one at or above it becomes 0.1 rather than the ceiling
      // itself. The test uses uu before it is rounded to float.
      float s = !(ldf32(guest_data::FloatTenth) <= uu) ? static_cast<float>(uu) : 0.1f;
      // Both draws advance the same seed, so swapping them would change which one sets the speed
      // and which one sets w.
      c.icall_this(site(9), guest_addr::Random_Float, guest_data::GameRandomSeed);
      rnd = c.fpop();
      double w = c.fprec(c.fprec_add(rnd, ldf32(guest_data::FloatOne)) *
                         ldf32(guest_data::ProximityStrengthScale));
      GuestVec4 r{params.addr()};
      r.set(0, s);
      r.set(1, 0.5f);
      r.set(2, static_cast<float>(w));
      r.set(3, 0.0f);
      c.icall_this(site(10), guest_addr::Character_GetOffsetPosition, self, offset.addr());
      const double factor = ldf32(self + CharacterCFrame::kFrameRateFactor);
      GuestVec4 d{offset.addr()};
      GuestVec4 v{vel.addr()};
      for (int i = 0; i < 4; ++i) v.set(i, static_cast<float>(c.fprec(d.get(i) * factor)));
      c.icall_this(site(11), guest_addr::FamilyObject_SetMotionScaledPlusBase, obj, dir.addr(), params.addr(),
                   vel.addr());
      stf32(obj + CharacterCLaunch::kLaunchedFloat1056, 0.25f);
      GuestVec4{rotation.addr()}.copy_from(GuestVec4{scene + CharacterCSetup::kSceneOrientation});
      c.icall_this(site(12), guest_addr::ObjectModel_SetVector216, obj, rotation.addr());
      // Only bit 0 is added; the other flags in the word survive, as in 0x10 becoming 0x11.
      st32(obj + CharacterCDefault::kLaunchedWord1024, ld32(obj + CharacterCDefault::kLaunchedWord1024) | 1);
    }
  }
  c.ret(8);
}
