// Character C's drift-and-roll state: a push towards the path blended with the direction it
// entered with, a decaying speed, a roll eased towards one full turn, and the path-and-camera
// step, until the countdown picks the next state.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"

namespace {

namespace CD = CharacterCDrift;

// (x, y, z) scaled to unit length when that length allows it; w = the zero constant, scaled
// alike. The square sum is (x² + z²) + y².
void drift_normalise(const GuestContext& c, float v[4]) {
  const double k0 = ldf32(guest_data::FloatZero);
  auto sq = [&](int i) { return c.fprec_mul(v[i], v[i]); };
  double l2 = c.fprec(c.fprec(sq(0) + sq(2)) + sq(1));
  double w = k0;
  // A NaN square sum fails this test and a tiny one fails the length test below. Either way x, y
  // and z stay as they were and only w is written, so callers can get back a vector that is not of
  // unit length.
  if (l2 >= k0) {
    double len = c.fprec_sqrt(l2);
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec(ldf32(guest_data::FloatOne) / len);
      for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(c.fprec(v[i] * k));
      w = c.fprec(k0 * k);
    }
  }
  v[3] = static_cast<float>(w);
}

// Shared by entry and by mode 2; the step itself leaves the roll unwrapped.
void drift_wrap_roll(GuestContext& c, uint32_t ret, uint32_t scene) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, ldf32(scene + CharacterCDefault::kAngleZ));
  stf32(scene + CharacterCDefault::kAngleZ, static_cast<float>(c.fpop()));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);
}

// Resets the speed, drive and countdown, then branches on a motion flag and records the direction
// that drift_step will blend with. The site numbers run on across the helpers because they all use
// the caller's site.
void drift_enter(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  stf32(self + CharacterCMove::kDriftSpeed, 0.5f);
  stf32(self + CharacterCMove::kLinkedModelFloat, 1.0f);
  stf32(self + CD::kCountdown, 60.0f);
  c.icall_this(site(1), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CD::kRumbleStrength, CD::kRumbleDuration);
  GuestVec4 pos{scene + CharacterCSetup::kScenePosition};
  GuestVec4 rot{scene + CharacterCSetup::kSceneOrientation};
  // Position and orientation are read as raw words, so their float bits reach the callee
  // unchanged.
  c.icall_cdecl(site(2), guest_addr::CreateTypedObject, CD::kSpawnKey, CD::kSpawnType, ld32(pos.at(0)), ld32(pos.at(1)),
                ld32(pos.at(2)), ld32(pos.at(3)), ld32(rot.at(0)), ld32(rot.at(1)), ld32(rot.at(2)), ld32(rot.at(3)), 0u,
                1.0f);
  // Cleared first and set to 1 only on the rolled branch, so a mark from an earlier entry cannot
  // linger.
  st32(self + CharacterCMove::kEventMarkA, 0);
  uint32_t motion = ld32(scene + CharacterCSetup::kSceneMotion);
  if ((ld16(motion + CD::kMotionFlags10) & CD::kRolledBit) == 0) {
    c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, CD::kMoveAnimation);
    c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + CharacterCMove::kLinkedModelFloat, 0u);
  } else {
    st32(self + CharacterCMove::kEventMarkA, 1);
    int32_t counter = lds32(self + CharacterC::kEnergy);
    // Signed and floored at zero: a counter at or below the cost ends at 0 instead of wrapping
    // round to a huge unsigned value.
    st32(self + CharacterC::kEnergy,
         counter > CD::kCounterCost ? static_cast<uint32_t>(counter - CD::kCounterCost) : 0u);
    c.icall_this(site(5), guest_addr::Character_RestartAnimation, self, CD::kRollAnimation);
  }
  // Zero is the fallback when the motion is too small to give a direction; the step then follows
  // the path direction alone.
  guest_fill32(self + CD::kEntryDirection, 0, 4);
  GuestVec4 m{motion + CD::kMotionVector};
  float v[4] = {m.get(0), m.get(1), m.get(2), 0.0f};
  auto sq = [&](int i) { return c.fprec_mul(v[i], v[i]); };
  // Compares the squared length, so a constant of 0.01 would mean a length above 0.1.
  if (c.fprec(c.fprec(sq(0) + sq(2)) + sq(1)) > ldf32(guest_data::FloatHundredth)) {
    drift_normalise(c, v);
    GuestVec4 e{self + CD::kEntryDirection};
    for (int i = 0; i < 4; ++i) e.set(i, v[i]);
  }
  drift_wrap_roll(c, site(6), scene);
}

void drift_step(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  // The negated > also ends the state on a NaN countdown. Nothing else in the step runs once the
  // next state has been requested.
  if (!(ldf32(self + CD::kCountdown) > ldf32(guest_data::FloatZero))) {
    int32_t limit = (ld32(guest_data::ProgressDerivedBits) & CharacterCMove::kLimitHalvingBit) != 0
                        ? CharacterCMove::kLimitReduced
                        : CharacterCMove::kLimitFull;
    // The energy must be strictly above the limit for the high state; an equal value takes the low
    // one.
    uint32_t next = lds32(self + CharacterC::kEnergy) > limit ? CD::kNextStateHigh : CD::kNextStateLow;
    c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, next, 0u, 0u);
    return;
  }
  const double dt = ldf32(guest_data::BaseOverFrameRate);
  stf32(self + CD::kCountdown, static_cast<float>(c.fprec(ldf32(self + CD::kCountdown) - dt)));
  if ((ld8(self + CharacterC::kEventBits) & 1) != 0) {
    c.icall_this(site(8), guest_addr::Character_RequestAnimation, self, CD::kMoveAnimation);
  }
  GuestLocal pos(c, 16), point(c, 16), third(c, 16), fourth(c, 16), dist(c, 4), push(c, 16);
  GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + CharacterCSetup::kScenePosition});
  c.icall_this(site(9), guest_addr::PointListQuery_FindNearest, self + CharacterC::kPointQuery, pos.addr(),
               point.addr(), third.addr(), fourth.addr(), 0u, dist.addr(), 1u);
  // Without a nearest point the step stops here. The countdown has already moved on, so the state
  // still ends in time, but the push, roll and camera are skipped for this call.
  if (c.al() == 0) return;
  GuestVec4 p{point.addr()};
  GuestVec4 q{pos.addr()};
  float d[4];
  // Fills only x, y and z; drift_normalise writes d[3], which must happen before the sum below
  // reads it.
  for (int i = 0; i < 3; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(p.get(i)) - q.get(i)));
  drift_normalise(c, d);
  GuestVec4 entry{self + CD::kEntryDirection};
  float v[4];
  // Adds the path and entry directions with equal weight: (1, 0, 0) and (0, 0, 1) give about
  // (0.707, 0, 0.707) once normalised. Exact opposites cancel to zero, leaving no push.
  for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(c.fprec(static_cast<double>(d[i]) + entry.get(i)));
  drift_normalise(c, v);
  const double speed = ldf32(self + CharacterCMove::kDriftSpeed);
  GuestVec4 m{push.addr()};
  for (int i = 0; i < 4; ++i) m.set(i, static_cast<float>(c.fprec(speed * v[i])));
  c.icall_this(site(10), guest_addr::Character_AddFrameScaledVecToAccumB, self, push.addr());
  // Decays after the push has used the old speed, so the first push after entry goes at the full
  // 0.5.
  stf32(self + CharacterCMove::kDriftSpeed,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CharacterCMove::kDriftSpeed)) * ldf32(guest_data::Float_2F0AF0))));
  const double a = ldf32(scene + CharacterCDefault::kAngleZ);
  const double turn = ldf32(guest_data::FloatTwoPi);
  // Closes a fixed fraction of the remaining gap to a full turn. With a factor of 0.1, a roll of 0
  // goes to about 0.628 and then about 1.194, slowing as it nears two pi.
  stf32(scene + CharacterCDefault::kAngleZ,
        static_cast<float>(c.fprec(c.fprec(c.fprec(turn - a) * ldf32(guest_data::FollowEasingFactor)) + a)));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);
  uint32_t motion = ld32(scene + CharacterCSetup::kSceneMotion);
  st8(motion + CharacterCSetup::kMotionByte8, ld8(motion + CharacterCSetup::kMotionByte8) | 1);
  st32(motion + CharacterCMove::kMotionWord124, 0);
  c.icall_this(site(11), guest_addr::CharacterC_PathCameraStep, self, 1u);
  c.icall_this(site(12), guest_addr::CharacterC_UpdateCameraOffsetPoint, self, 0u);
}

}  // namespace

// Mode 1 enters, mode 0 steps and mode 2 wraps the roll that the steps left unwrapped. Other modes
// only pop the two arguments.
GUEST_FUNCTION(0x1173B0, CharacterC_DriftRollState) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  if (mode == 0) {
    drift_step(c, site, self, scene);
  } else if (mode == 1) {
    drift_enter(c, site, self, scene);
  } else if (mode == 2) {
    drift_wrap_roll(c, site(13), scene);
    // Writes the same field the step counts down; entering this state again replaces it with 60.
    stf32(self + CD::kCountdown, 40.0f);
  }
  c.ret(8);
}
