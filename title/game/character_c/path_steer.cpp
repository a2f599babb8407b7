// Character C's path-steered movement step: the stick steers heading and pitch within limits
// around the path, action 8 raises the speed factor, and the velocity blends the forward push,
// the path direction and the pull back to the path with the recent motion.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_c/character_c.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

namespace PS = CharacterCPathSteer;

// A host copy of a guest vector. Changes to it reach guest memory only through steer_store, and
// its float elements round every stored result to 32 bits.
struct SteerVec {
  float v[4];
};

SteerVec steer_load(uint32_t at) {
  GuestVec4 g{at};
  return {{g.get(0), g.get(1), g.get(2), g.get(3)}};
}

void steer_store(uint32_t at, const SteerVec& s) {
  GuestVec4 g{at};
  for (int i = 0; i < 4; ++i) g.set(i, s.v[i]);
}

// Squared length of x, y and z; w is left out. The factors are widened first, so a product is
// rounded by the control word's precision and not to a float.
double steer_sq3(const GuestContext& c, const SteerVec& s) {
  double x = c.fprec(static_cast<double>(s.v[0]) * s.v[0]);
  double y = c.fprec(static_cast<double>(s.v[1]) * s.v[1]);
  double z = c.fprec(static_cast<double>(s.v[2]) * s.v[2]);
  return c.fprec(c.fprec(x + y) + z);
}

// The title's inline normalisation: x, y, z scaled by 1 / length when the length allows it; w
// becomes the zero constant, scaled alike.
void steer_safe_normalise(const GuestContext& c, SteerVec& s) {
  const double k0 = ldf32(guest_data::FloatZero);
  double w = k0;
  double q = steer_sq3(c, s);
  // Fails for a NaN, and the length test below fails for a very short vector. In both cases x, y
  // and z stay as they were and w still becomes the zero constant, so callers can't count on unit
  // length.
  if (q >= k0) {
    double len = c.fprec_sqrt(q);
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double inv = c.fprec(ldf32(guest_data::FloatOne) / len);
      for (int i = 0; i < 3; ++i) s.v[i] = static_cast<float>(c.fprec(s.v[i] * inv));
      w = c.fprec(k0 * inv);
    }
  }
  s.v[3] = static_cast<float>(w);
}

// The angle is narrowed to a float for the call, and the result is popped so that the x87 stack
// stays level.
float path_steer_wrap(GuestContext& c, uint32_t ret, double angle) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(angle));
  return static_cast<float>(c.fpop());
}

// Turns current towards target under the shared rate limit. The gain is handed over as raw float
// bits, and the last argument word is zero for each turn made here.
float path_steer_turn(GuestContext& c, uint32_t ret, float current, float target, uint32_t gain_bits) {
  c.icall_std(ret, guest_addr::TurnAngleTowardsByMode, current, target, gain_bits,
              PS::kRateLimitBits, 0u);
  return static_cast<float>(c.fpop());
}

// Squared and signed: x * x, negated for a negative x.
double steer_shape(const GuestContext& c, double x) {
  // Squaring makes the stick finer near its centre and keeps full deflection: 0.5 gives 0.25, -0.5
  // gives -0.25 and 1 stays 1.
  double sq = c.fprec(x * x);
  return x < ldf32(guest_data::FloatZero) ? -sq : sq;
}

// The step up to its return; the frame records live in here.
void path_steer_body(GuestContext& c, GuestSite site, uint32_t self) {
  // Numbers the call sites in code order. A branch that may skip its calls must still advance n by
  // their count, or the later calls would take the wrong site.
  uint32_t n = 0;
  // Without a camera there is nothing to write the view fields to; the step goes on.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (cam != 0) {
    // The flag is added to those already set. The camera is written before the path query, so
    // these fields change even when the step ends there.
    st32(cam + PS::kCameraFlags, ld32(cam + PS::kCameraFlags) | PS::kCameraPathFlag);
    stf32(cam + CharacterCFrame::kCamera756, 4.0f);
    stf32(cam + CharacterCFrame::kCamera760, 10.0f);
    stf32(cam + CharacterCFrame::kCamera764, 0.0f);
    stf32(cam + CharacterCFrame::kCamera768, 0.0f);
  }
  const double k0 = ldf32(guest_data::FloatZero);
  const double k1 = ldf32(guest_data::FloatOne);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);

  GuestLocal up(c, 16), pos(c, 16), nearest(c, 16), clamped(c, 16), near_float(c, 4), offset(c, 16), forward(c, 16),
      velocity(c, 16);
  steer_store(up.addr(), SteerVec{{0.0f, 1.0f, 0.0f, 0.0f}});
  GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + CharacterCSetup::kScenePosition});
  c.icall_this(site(++n), guest_addr::PointListQuery_FindNearest, self + CharacterC::kPointQuery, pos.addr(),
               nearest.addr(), clamped.addr(), up.addr(), 0u, near_float.addr(), 1u);
  // Success is in the low byte alone, so a result of 0x100 counts as none found. The step then
  // ends with the angles, the speed factor and the stored velocity untouched.
  if (c.al() == 0) return;
  uint32_t target = self + PS::kPathTarget;
  // The character's path target field is passed for both pointers. It is read back below as a
  // point and then overwritten with the unit direction, which is what it holds after the step.
  c.vcall(site(++n), self + CharacterC::kPointQuery, PS::kQuerySlotAlong, 35.0f, target, target);

  const SteerVec near_point = steer_load(nearest.addr());
  const SteerVec p = steer_load(pos.addr());
  SteerVec dir = steer_load(target);
  for (int i = 0; i < 4; ++i) dir.v[i] = static_cast<float>(c.fprec(static_cast<double>(dir.v[i]) - near_point.v[i]));
  steer_safe_normalise(c, dir);
  steer_store(target, dir);

  // Rounding can leave y of a unit vector a little beyond one. The limited copy feeds the arcsine,
  // while the blend further down uses dir itself.
  SteerVec dir_clamped = dir;
  if (dir.v[1] > k1) {
    dir_clamped.v[1] = 1.0f;
  } else if (dir.v[1] < ldf32(guest_data::FloatMinusOne)) {
    dir_clamped.v[1] = -1.0f;
  }
  steer_store(clamped.addr(), dir_clamped);

  // Points from the character to the nearest path point, so a positive weight on it pulls the
  // character back.
  SteerVec near_offset;
  for (int i = 0; i < 4; ++i) {
    near_offset.v[i] = static_cast<float>(c.fprec(static_cast<double>(near_point.v[i]) - p.v[i]));
  }
  // With a tenth and one as the constants, the pull is zero within distance one of the path and
  // grows with the squared distance: 6 gives 0.1 x (6 - 1) = 0.5, and from 11 on it is held at
  // one.
  double pull = c.fprec(ldf32(guest_data::FloatTenth) * c.fprec(steer_sq3(c, near_offset) - k1));
  float pull_weight = !(pull <= k0) ? static_cast<float>(pull) : 0.0f;
  if (pull_weight >= k1) pull_weight = 1.0f;
  SteerVec near_dir = near_offset;
  near_dir.v[3] = 0.0f;
  steer_safe_normalise(c, near_dir);

  c.icall_cdecl(site(++n), guest_addr::ClampedArcSin, dir_clamped.v[1]);
  const float path_pitch = static_cast<float>(c.fpop());
  // x is pushed before z, so fpatan yields atan2(x, z). Adding pi turns the heading by half a
  // circle: a direction of (0, 0, 1) gives pi, not 0.
  c.fpush(dir.v[0]);
  c.fpush(dir.v[2]);
  x87_op_fpatan(c);
  const float path_yaw = static_cast<float>(c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi)));

  uint32_t pad = ld32(guest_data::PadManagerObject) + PadManagerBase::kAnalog +
                 ld8(guest_data::ActivePadIndex) * PadAnalogRecord::kSize;
  double stick_x = ldf32(pad + PadAnalogRecord::kLeftX);
  double stick_y = ldf32(pad + PadAnalogRecord::kLeftY);
  // The inversion comes before shaping, which keeps the sign, so steer_y is inverted as well.
  if (ld32(guest_data::StickInvertFlag) != 0) stick_y = -stick_y;
  const float steer_x = static_cast<float>(steer_shape(c, stick_x));
  const float steer_y = static_cast<float>(steer_shape(c, stick_y));

  const double heading = ldf32(scene + PS::kSceneAngleY);
  const double k_yaw = ldf32(guest_data::Float_315CB4);
  // Computed even when the stick is centred and the result goes unused, so this call is made on
  // every step that gets this far.
  const float yaw_from_stick = path_steer_wrap(c, site(++n), c.fprec(heading + c.fprec(k_yaw * steer_x)));
  const double k_pitch = ldf32(guest_data::Float_3003A0);
  const double k_low = ldf32(guest_data::Float_31CAEC);
  const float pitch_input = static_cast<float>(c.fprec(k_pitch * steer_y));
  const double k_roll = ldf32(guest_data::FloatHalfPi);
  // The bank grows with both the speed factor and the stick: at factor 0.5 and full stick it is a
  // quarter of pi. The factor is the one from the previous step, as it is updated further down.
  const float roll_target =
      static_cast<float>(c.fprec(c.fprec(k_roll * ldf32(self + CharacterCMove::kDriftSpeed)) * steer_x));
  const double dead = ldf32(guest_data::FloatHundredth);
  float yaw_candidate;
  // Reserves the sites of the two calls in the first branch whether or not it runs.
  n += 2;
  // The dead zone is tested on the shaped value. With a hundredth as the limit, a raw deflection
  // below 0.1 counts as centred, and the heading then eases towards the path instead of following
  // the stick.
  if (std::fabs(steer_x) < dead) {
    float turned = path_steer_turn(c, site(n - 1), static_cast<float>(heading), path_yaw, PS::kGainSlowBits);
    yaw_candidate = path_steer_wrap(c, site(n), turned);
  } else {
    yaw_candidate = yaw_from_stick;
  }

  // Limits apply to the offset from the path, not to the angle itself. Wrapping the difference
  // keeps headings on either side of the wrap point from looking almost a full circle apart.
  float yaw_offset = path_steer_wrap(c, site(++n), c.fprec(static_cast<double>(yaw_candidate) - path_yaw));
  float pitch_offset = path_steer_wrap(c, site(++n), c.fprec(static_cast<double>(pitch_input) - path_pitch));
  if (pitch_offset > k_pitch) {
    pitch_offset = static_cast<float>(k_pitch);
  } else if (pitch_offset < k_low) {
    pitch_offset = static_cast<float>(k_low);
  }
  // The yaw offset is compared with the same two bounds as the pitch, but past them it takes this
  // value, given as bits, with the sign of the side it left.
  const float yaw_limit = std::bit_cast<float>(PS::kYawLimitBits);
  if (yaw_offset > k_pitch) {
    yaw_offset = yaw_limit;
  } else if (yaw_offset < k_low) {
    yaw_offset = -yaw_limit;
  }
  const float pitch_target = path_steer_wrap(c, site(++n), c.fprec(static_cast<double>(path_pitch) + pitch_offset));
  const float yaw_target = path_steer_wrap(c, site(++n), c.fprec(static_cast<double>(path_yaw) + yaw_offset));

  // The target is approached from the scene object's present angle, not taken over at once. After
  // each angle write the transform's valid byte is cleared.
  float yaw = path_steer_turn(c, site(++n), ldf32(scene + PS::kSceneAngleY), yaw_target, PS::kGainFastBits);
  stf32(scene + PS::kSceneAngleY, path_steer_wrap(c, site(++n), yaw));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);

  c.icall_this(site(++n), guest_addr::Character_IsActionHeld, self, PS::kThrottleAction);
  const double throttle = c.al() != 0 ? 1.0 : 0.0;
  st32(self + CharacterC::kControlFlags, ld32(self + CharacterC::kControlFlags) & ~1u);

  // A centred pitch stick changes how fast the pitch turns, not where to: the target above still
  // includes the small input.
  uint32_t gain = std::fabs(steer_y) < dead ? PS::kGainSlowBits : PS::kGainFastBits;
  float pitch = path_steer_turn(c, site(++n), ldf32(scene + PS::kSceneAngleX), pitch_target, gain);
  stf32(scene + PS::kSceneAngleX, path_steer_wrap(c, site(++n), pitch));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);

  uint32_t head = ld32(scene + CharacterCStage::kSceneAttachHead);
  // The list head points at a node inside the attached object, so the node's offset is taken off
  // to reach its start. An empty list has to stay zero, since subtracting would make a false
  // address.
  uint32_t item = head != 0 ? head - CharacterCStage::kAttachNode : 0;
  n += 2;
  if (item != 0) {
    // The bank goes to the attached object, not to the scene object, and its other angle
    // components are zeroed so that roll is what remains.
    float roll = path_steer_turn(c, site(n - 1), ldf32(item + PS::kSceneAngleZ), roll_target, PS::kGainBankBits);
    stf32(item + PS::kSceneAngleZ, path_steer_wrap(c, site(n), roll));
    st32(item + PS::kSceneAngleX, 0);
    st32(item + PS::kSceneAngleY, 0);
    st32(item + PS::kSceneAngleW, 0);
    st8(item + CharacterCSetup::kSceneTransformValid, 0);
  }

  const double dt = ldf32(guest_data::BaseOverFrameRate);
  // The base is pushed before the exponent. Raising it to dt makes the damping follow frame time:
  // a base of 0.5 gives 0.5 at dt 1 and about 0.71 at dt 0.5.
  c.fpush(ldf64(guest_data::MotionDampingBase));
  c.fpush(dt);
  c.icall(site(++n), guest_addr::Crt_pow);
  const float damping = static_cast<float>(c.fpop());
  c.icall_this(site(++n), guest_addr::Character_GetOffsetPosition, self, offset.addr());
  // Reads the vector at the address returned in eax, not at the local that was passed in.
  SteerVec recent = steer_load(c.g_eax);
  const double scale = ldf32(self + CharacterCFrame::kFrameRateFactor);
  for (float& x : recent.v) x = static_cast<float>(c.fprec(x * scale));
  c.icall_this(site(++n), guest_addr::Character_IsActionHeld, self, PS::kThrottleAction);
  const double rate = c.al() != 0 ? ldf32(guest_data::Float_2F0AA4) : ldf32(guest_data::Float_2FABC0);
  const double most = c.fprec(rate * dt);
  const double drift = ldf32(self + CharacterCMove::kDriftSpeed);
  // The factor moves by rate times the gap, but by no more than rate x dt in either direction.
  // With rate 0.5, dt 0.5 and a gap of 1, the 0.5 is cut to 0.25.
  double d = c.fprec(rate * path_steer_wrap(c, site(++n), c.fprec(throttle - drift)));
  if (std::fabs(d) > most) d = d < k0 ? -most : most;
  const float drift_new = static_cast<float>(c.fprec(drift + d));
  stf32(self + CharacterCMove::kDriftSpeed, drift_new);

  GuestVec4 rot{scene + CharacterCSetup::kSceneOrientation};
  // Rotates a vector along z, as long as the new speed factor times a constant, by the scene
  // object's orientation. That is the forward push, and its w is cleared afterwards.
  c.icall_cdecl(site(++n), guest_addr::RotateVector, forward.addr(), 0.0f, 0.0f,
                static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_31C0C8)) * drift_new)), 0.0f, rot.get(0), rot.get(1),
                rot.get(2), rot.get(3), PS::kRotationOrder);
  SteerVec push = steer_load(c.g_eax);
  push.v[3] = 0.0f;

  const double k_dir = ldf32(guest_data::Float_31CAE8);
  const double k_near = ldf32(guest_data::Float_31CAE4);
  const double k_pull = c.fprec(k_near * pull_weight);
  const double keep = c.fprec(k1 - damping);
  SteerVec step;
  for (int i = 0; i < 4; ++i) {
    // The three pushes are summed and rounded to a float, then mixed with the recent motion. The
    // weights add up to one: damping 1 would keep the old motion alone, 0 the new blend alone.
    double blend = c.fprec(c.fprec(push.v[i] + c.fprec(k_dir * dir.v[i])) + c.fprec(k_pull * near_dir.v[i]));
    blend = static_cast<float>(blend);
    step.v[i] = static_cast<float>(c.fprec(c.fprec(keep * blend) + c.fprec(static_cast<double>(damping) * recent.v[i])));
  }
  const double limit = ldf32(guest_data::FloatSixTenths);
  if (steer_sq3(c, step) > limit) {
    // Normalising also replaces w with the zero constant, so a limited step has w 0 while an
    // unlimited one keeps its blended w.
    steer_safe_normalise(c, step);
    for (float& x : step.v) x = static_cast<float>(c.fprec(x * limit));
  }
  steer_store(velocity.addr(), step);
  c.icall_this(site(++n), guest_addr::Character_AddFrameScaledVecToAccumB, self, velocity.addr());
  steer_store(self + PS::kSteerVelocity, step);
}

}  // namespace

// One stack word, not read; pops 4.
GUEST_FUNCTION(0x112B20, CharacterC_PathSteerStep) {
  // The body may return early when no path point is found; keeping it apart means that both ways
  // out pass through the same pop of 4.
  path_steer_body(c, site, c.g_ecx);
  c.ret(4);
}
