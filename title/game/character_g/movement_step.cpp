// Character G's per-frame movement step: camera view, boost over the game-progress meter,
// travel animation, target query, stick input, steering, throttle, speed level and the blended,
// limited velocity, the held effects and the state change when the target's radius is left.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

// Plain floats: putting a value in here rounds it to 24 bits, so the type marks results that are
// stored rather than kept on the x87 stack.
struct MoveVec {
  float x, y, z, w;
};

// The working values of one call.
struct MoveFrame {
  uint32_t self, scene, mode;
  // Raised before each guest call to give it a site number. It counts calls made, so when an
  // optional call is skipped the next one takes its number.
  uint32_t n = 0;  // call sites so far
  bool boost = false;
  // Set by the target query but acted on at the very end of the step, after the move has been
  // handed over.
  bool beyond = false;
  float speed_factor = CharacterGMove::kSpeedNormal;
  // Points from the object to the world origin, as the negated position. Only the steering of the
  // non-zero modes uses it.
  float dir_x = 0, dir_z = 0;
  // Share of the upward drive that is let through, between 0 and 1. It stays at 1 when no target
  // is found.
  float ratio = 1.0f;
  float sx = 0, sy = 0;
  float throttle = 0;
};

// Marks the places where a value is rounded to float. Adding or dropping one changes the last bits
// of the result.
float move_f32(double v) { return static_cast<float>(v); }
double kf(uint32_t at) { return ldf32(at); }

// May give 0, either for want of an owner or because the owner's own link is 0, so callers test it
// before use.
uint32_t move_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CharacterGStates::kCameraOwnerCamera) : 0;
}

void move_set_view(uint32_t camera, float distance) {
  GuestVec4 v{camera + CharacterGMove::kCameraView};
  v.set(0, CharacterGMove::kCameraHeight);
  v.set(1, distance);
  v.set(2, 0.0f);
  v.set(3, 0.0f);
}

bool move_held(GuestContext& c, const GuestSite& site, MoveFrame& f, uint32_t action) {
  c.icall_this(site(++f.n), guest_addr::Character_IsActionHeld, f.self, action);
  // The answer is the low byte of eax; the upper bytes are ignored.
  return c.al() != 0;
}

// Actions 0, 4 and 1 in this order, each asked only while the earlier ones are not held.
bool move_any_held(GuestContext& c, const GuestSite& site, MoveFrame& f) {
  for (uint32_t action : {0u, 4u, 1u}) {
    if (move_held(c, site, f, action)) return true;
  }
  return false;
}

double move_wrap(GuestContext& c, const GuestSite& site, MoveFrame& f, float a) {
  c.icall_cdecl(site(++f.n), guest_addr::WrapAngle, a);
  // Popping takes the result off the x87 stack, which would otherwise fill up over repeated calls.
  // The value isn't rounded to float here.
  return c.fpop();
}

// WrapAngle(TurnAngleTowardsByMode(a, target, 0.15, 0.0418879, 0)).
float move_turn(GuestContext& c, const GuestSite& site, MoveFrame& f, float a, float target) {
  c.icall_std(site(++f.n), guest_addr::TurnAngleTowardsByMode, a, target, CharacterGMove::kTurnRate,
              CharacterGMove::kTurnLimit, CharacterGMove::kTurnMode);
  // The turned angle is rounded before it is wrapped, because WrapAngle takes its argument as a
  // float.
  float turned = move_f32(c.fpop());
  return move_f32(move_wrap(c, site, f, turned));
}

MoveVec move_rotate(GuestContext& c, const GuestSite& site, MoveFrame& f, float x, float y, float z, float w) {
  GuestLocal out(c, Vec4::kSize, 4);
  GuestVec4 r{f.scene + CharacterGScene::kOrientation};
  c.icall_cdecl(site(++f.n), guest_addr::RotateVector, out.addr(), x, y, z, w, r.get(0), r.get(1), r.get(2), r.get(3),
                CharacterGMove::kRotationMode);
  GuestVec4 o{out.addr()};
  // Copied out by value, since the guest-stack buffer is released when the function returns.
  return {o.get(0), o.get(1), o.get(2), o.get(3)};
}

// A direction whose components stay on the x87 stack.
struct MoveKept {
  double x, y, z, w;
};

// The limited normalisation of (x, y, z) with the squared length summed as (x^2 + z^2) + y^2;
// w0 starts at the zero constant. The scaled components stay on the x87 stack.
MoveKept move_normalise(GuestContext& c, const MoveVec& v) {
  double zero = kf(guest_data::FloatZero);
  MoveKept u{v.x, v.y, v.z, zero};
  double lsq = c.fprec(c.fprec(c.fprec(u.x * u.x) + c.fprec(u.z * u.z)) + c.fprec(u.y * u.y));
  // Written as a negated comparison so that a NaN length also takes the early return. The vector
  // then comes back unscaled, with w at the zero constant; v.w is never read.
  if (!(lsq >= zero)) return u;
  double len = c.fprec_sqrt(lsq);
  if (!(len > kf(guest_data::NormaliseMinLength_2F03A0))) return u;
  // Takes one reciprocal and multiplies by it: (3, 0, 4) has length 5, factor 0.2 and becomes
  // (0.6, 0, 0.8). Dividing each component could differ in the last bit.
  double factor = c.fprec_div(kf(guest_data::FloatOne), len);
  u.x = c.fprec_mul(u.x, factor);
  u.y = c.fprec_mul(u.y, factor);
  u.z = c.fprec_mul(u.z, factor);
  u.w = c.fprec_mul(u.w, factor);
  return u;
}

// Phases 1 to 3: camera view, boost and meter, travel animation.
void move_boost(GuestContext& c, const GuestSite& site, MoveFrame& f) {
  uint32_t camera = move_camera();
  // Sets the normal distance on every step, so the view falls back by itself once the boost below
  // no longer replaces it.
  if (camera != 0) move_set_view(camera, CharacterGMove::kCameraDistance);
  double zero = kf(guest_data::FloatZero);
  if (f.mode == 0) {
    // Action 0 doesn't boost, though it counts for the throttle later. Action 1 is asked only if 4
    // isn't held.
    bool held = move_held(c, site, f, 4) || move_held(c, site, f, 1);
    double meter = kf(guest_data::ProgressGauge);
    if (held && meter > zero) {
      // The drain is scaled by the frame's length. With less than one frame's share left the
      // result is negative, and it goes to the clamped setter as it is.
      double drained = c.fprec(meter - c.fprec(kf(guest_data::Float_2F0A98) * kf(guest_data::BaseOverFrameRate)));
      c.icall_this(site(++f.n), guest_addr::GameProgress_SetClampedFloat72, guest_data::GameProgressRecord,
                   move_f32(drained));
      // Throws the returned float away; it must still leave the x87 stack.
      c.fpop();
      f.speed_factor = CharacterGMove::kSpeedBoost;
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      if (owner != 0) {
        st32(owner + CharacterGScene::kCameraOwnerFlags,
             ld32(owner + CharacterGScene::kCameraOwnerFlags) | CharacterGScene::kCameraOwnerFlagBit);
      }
      stf32(f.self + CharacterG::kCameraTarget, CharacterGMove::kCameraBoostTarget);
      f.boost = true;
      // Read again through the owner, since guest code has run since the first lookup.
      camera = move_camera();
      if (camera != 0) move_set_view(camera, CharacterGMove::kCameraBoostDistance);
      c.icall_this(site(++f.n), guest_addr::Character_SetQueryMasks, f.self, CharacterGMove::kQueryMode,
                   CharacterGMove::kQueryMask);
      c.icall_this(site(++f.n), guest_addr::Character_QueryObjectsAndReact, f.self);
    } else if (meter <= zero) {
      c.icall_this(site(++f.n), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                   ld32(f.self + CharacterGMove::kHeldEffectA), 0u);
      // Saved at once, because the next call overwrites eax.
      uint32_t effect = c.g_eax;
      if (effect != 0) {
        c.icall_this(site(++f.n), guest_addr::SpawnedObject_GetModelTypeId, effect);
        if (c.g_eax == CharacterGMove::kBoostSpawn) {
          c.icall_cdecl(site(++f.n), guest_addr::Sound_StartAtObject, CharacterGMove::kMeterSound, f.scene);
        }
      }
    }
  }
  // The animation is swapped only on event bit 0, so a boost that starts or stops is shown at the
  // next such event. Outside mode 0 boost is false, and a running boost animation goes back to the
  // travel one.
  if ((ld32(f.self + CharacterG::kEventBits) & 1u) != 0) {
    uint32_t current = ld32(f.scene + CharacterGScene::kAnimationId);
    uint32_t want = 0;
    if (f.boost && current == CharacterGMove::kTravelAnimation) want = CharacterGMove::kBoostAnimation;
    if (!f.boost && current == CharacterGMove::kBoostAnimation) want = CharacterGMove::kTravelAnimation;
    if (want != 0) c.icall_this(site(++f.n), guest_addr::Character_RequestAnimation, f.self, want);
  }
}

// Phases 4 and 5: target query and stick input.
void move_target_and_stick(GuestContext& c, const GuestSite& site, MoveFrame& f) {
  GuestVec4 pos{f.scene + CharacterGScene::kPosition};
  double zero = kf(guest_data::FloatZero);
  f.ratio = 1.0f;
  f.dir_x = -pos.get(0);
  f.dir_z = -pos.get(2);
  if (f.mode == 0) {
    GuestLocal point(c, Vec4::kSize, 4);
    // Carries values both ways: it is filled before the query and read again after it, for the
    // drop and for the radius.
    GuestLocal info(c, Vec4::kSize, 4);
    GuestVec4 in{info.addr()};
    in.set(0, CharacterGMove::kInfoRange);
    in.set(1, CharacterGMove::kInfoDrop);
    in.set(2, 0.0f);
    in.set(3, 0.0f);
    c.icall_this(site(++f.n), guest_addr::Character_FindNearestKind99Object, f.self, point.addr(), info.addr());
    if (c.al() != 0) {
      GuestVec4 p{point.addr()};
      float dx = move_f32(c.fprec(static_cast<double>(p.get(0)) - pos.get(0)));
      float dy = move_f32(c.fprec(static_cast<double>(p.get(1)) - pos.get(1)));
      float dz = move_f32(c.fprec(static_cast<double>(p.get(2)) - pos.get(2)));
      // The object's own up axis in world space. Its y is positive while the object isn't tipped
      // past horizontal.
      MoveVec up = move_rotate(c, site, f, 0.0f, 1.0f, 0.0f, 0.0f);
      float lb = -in.get(1);
      if (kf(guest_data::Float_30C754) <= static_cast<double>(lb)) lb = CharacterGMove::kLowestBound;
      // The larger of the two, so a target far below counts as lying at the bound.
      float rise = lb >= dy ? lb : dy;
      if (rise < zero && up.y > zero) {
        // Fades the climb as the target drops away: with lb = -10, a target 4 below gives (-10 +
        // 4) / -10 = 0.6, and one 10 or more below gives 0.
        f.ratio = move_f32(c.fprec(c.fprec(static_cast<double>(lb) - rise) / lb));
      }
      // Measured in x and z alone, so height doesn't count towards leaving the radius.
      double flat = c.fprec_sqrt(c.fprec(c.fprec(static_cast<double>(dx) * dx) + c.fprec(static_cast<double>(dz) * dz)));
      if (c.fprec(flat - in.get(2)) > zero) f.beyond = true;
      if (f.ratio > kf(guest_data::FloatOne)) {
        f.ratio = 1.0f;
      } else if (f.ratio < zero) {
        f.ratio = 0.0f;
      }
    }
  }
  uint32_t record = ld32(guest_data::PadManagerObject) + CharacterGMove::kPadRecords +
                    CharacterGMove::kPadRecordSize * ld8(guest_data::ActivePadIndex);
  float a = ldf32(record + CharacterGMove::kPadAxisA);
  float b = ldf32(record + CharacterGMove::kPadAxisB);
  if (ld32(guest_data::SecondAxisInvertFlag) != 0) b = -b;
  // Squares the deflection and keeps its sign: 0.5 becomes 0.25 and -0.5 becomes -0.25, which
  // gives finer control near the centre while full deflection stays at 1.
  auto signed_square = [&](float v) {
    float sq = move_f32(c.fprec(static_cast<double>(v) * v));
    return (v < zero) ? -sq : sq;
  };
  f.sx = signed_square(a);
  f.sy = signed_square(b);
}

// Phase 6: steering and throttle.
void move_steer(GuestContext& c, const GuestSite& site, MoveFrame& f) {
  // Still the level of the step before; move_velocity updates it later.
  double level = ldf32(f.self + CharacterGMove::kSpeedLevel);
  double half_pi = kf(guest_data::FloatHalfPi);
  uint32_t yaw_at = f.scene + CharacterGScene::kYaw;
  // The heading target, the angle h and the bank are kept as floats across the turns' calls; the
  // pitch target, the bank input and the wrapped angles stay on the x87 stack until then.
  float heading_target;
  double pitch_target, bank_input;
  if (f.mode == 0) {
    heading_target = move_f32(move_wrap(
        c, site, f, move_f32(c.fprec(static_cast<double>(ldf32(yaw_at)) + c.fprec(kf(guest_data::Float_315CB4) * f.sx)))));
    // The higher the speed level, the further the pitch target leans, by half pi at level 1. The
    // stick is added on top.
    pitch_target = c.fprec(c.fprec(kf(guest_data::Float_31EDBC) * f.sy) - c.fprec(half_pi * level));
    bank_input = c.fprec(level * f.sx);
  } else {
    // The order of the pushes matters: fpatan gives atan2(st1, st0), here atan2(-dir_x, -dir_z).
    // At position x = 3, z = 0 that is pi / 2.
    c.fpush(static_cast<double>(-f.dir_x));
    c.fpush(static_cast<double>(-f.dir_z));
    x87_op_fpatan(c);
    float h = move_f32(c.fpop());
    double current = move_wrap(c, site, f, ldf32(yaw_at));
    double delta = move_wrap(c, site, f, move_f32(c.fprec_sub(h, current)));
    // The limit applies to the bank alone. The heading target stays the full angle h, and
    // move_turn decides how far the yaw goes in one step.
    if (delta > half_pi) {
      delta = half_pi;
    } else if (delta < kf(guest_data::FloatMinusHalfPi)) {
      delta = kf(guest_data::FloatMinusHalfPi);
    }
    heading_target = h;
    pitch_target = -c.fprec(half_pi * level);
    bank_input = c.fprec_mul(kf(guest_data::Float_31749C), delta);
  }
  float bank = move_f32(c.fprec_mul(half_pi, bank_input));
  if (pitch_target > kf(guest_data::Float_315CB4)) {
    pitch_target = CharacterGMove::kPitchUp;
  } else if (pitch_target < kf(guest_data::Float_31EDB8)) {
    pitch_target = CharacterGMove::kPitchDown;
  }
  stf32(yaw_at, move_turn(c, site, f, ldf32(yaw_at), heading_target));
  // Cleared whenever an angle has been written, here and again after the pitch. A new write to the
  // orientation needs the same.
  st8(f.scene + CharacterGScene::kTransformValid, 0);
  f.throttle = move_any_held(c, site, f) ? 1.0f : 0.0f;
  // Overrides the buttons outside mode 0. They are asked first all the same, so the calls made
  // don't depend on the mode at this point.
  if (f.mode != 0) f.throttle = 1.0f;
  st32(f.self + CharacterG::kControlFlags, ld32(f.self + CharacterG::kControlFlags) & ~CharacterG::kControlTiltEase);
  uint32_t pitch_at = f.scene + CharacterGScene::kOrientation;
  stf32(pitch_at, move_turn(c, site, f, ldf32(pitch_at), move_f32(pitch_target)));
  st8(f.scene + CharacterGScene::kTransformValid, 0);
  uint32_t head = ld32(f.scene + SceneObject::kAttachHead);
  // The list head points at a node inside the item, so the node's offset is taken off to get the
  // item's start. An empty list must stay 0 and not turn into a negative offset.
  uint32_t item = head != 0 ? head - CharacterGScene::kItemListNode : 0;
  if (item != 0) {
    // The bank is shown by turning the attached item, not the scene object itself. Without an item
    // it has no effect.
    stf32(item + CharacterGMove::kItemAngleB, move_turn(c, site, f, ldf32(item + CharacterGMove::kItemAngleB), -bank));
    st32(item + CharacterGMove::kItemAngleA, 0);
    st32(item + CharacterGMove::kItemAngleC, 0);
    st32(item + CharacterGMove::kItemAngleD, 0);
    st8(item + CharacterGScene::kTransformValid, 0);
  }
}

// Phase 7: speed level, velocity, output, held effects and the state change.
void move_velocity(GuestContext& c, const GuestSite& site, MoveFrame& f) {
  double zero = kf(guest_data::FloatZero);
  double one = kf(guest_data::FloatOne);
  double dt = kf(guest_data::BaseOverFrameRate);
  // Raises the damping base to the frame's length, so the loss follows time and not the number of
  // frames: a base of 0.9 gives 0.9 for a length of 1 and 0.81 for 2. The base is pushed before
  // the exponent.
  c.fpush(ldf64(guest_data::MotionDampingBase));
  c.fpush(dt);
  c.icall(site(++f.n), guest_addr::Crt_pow);
  double damp = move_f32(c.fpop());
  uint32_t record = ld32(f.scene + SceneObject::kLinkB);
  double gravity = move_f32(c.fprec(kf(guest_data::Float_2F0A98) * ldf32(record + CharacterGScene::kMotionFloat128)));
  // The motion carried over from before; damp sets how much of it goes into the new velocity.
  MoveVec p;
  {
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_this(site(++f.n), guest_addr::Character_GetOffsetPosition, f.self, out.addr());
    GuestVec4 o{out.addr()};
    double scale = ldf32(f.self + CharacterG::kFrameScale);
    p = {move_f32(c.fprec(o.get(0) * scale)), move_f32(c.fprec(o.get(1) * scale)),
         move_f32(c.fprec(o.get(2) * scale)), move_f32(c.fprec(o.get(3) * scale))};
  }
  uint32_t level_at = f.self + CharacterGMove::kSpeedLevel;
  if (f.mode == 0) {
    // Asks for the buttons a second time, which adds one to three calls. The answer picks the rate
    // at which the level moves towards the throttle.
    double rate = c.fprec((move_any_held(c, site, f) ? kf(guest_data::Float_2F0AA4) : kf(guest_data::Float_2FABC0)) * dt);
    c.icall_cdecl(site(++f.n), guest_addr::ApproachAngle, ldf32(level_at), f.throttle, move_f32(rate),
                  move_f32(rate));
    stf32(level_at, move_f32(c.fpop()));
  } else {
    double rate = move_f32(c.fprec(kf(guest_data::Float_2F0AA4) * dt));
    double current = ldf32(level_at);
    double step = c.fprec_mul(rate, move_wrap(c, site, f, move_f32(c.fprec(f.throttle - current))));
    // Keeps the step within one rate in either direction, so a large gap can't make the level
    // jump.
    if (std::fabs(step) > rate) step = step < zero ? -rate : rate;
    stf32(level_at, move_f32(c.fprec(current + step)));
  }
  double s = ldf32(level_at);
  float lift_arg = move_f32(c.fprec(s * f.speed_factor));
  // Drive acts along the object's up axis, so upright it lifts and tilted it travels sideways.
  MoveVec v = move_rotate(c, site, f, 0.0f, lift_arg, 0.0f, 0.0f);
  double lift = one;
  if (lift_arg > kf(guest_data::FloatHundredth)) {
    MoveKept u = move_normalise(c, v);
    // With 0 and 1 in the constants this comes to -u.y. Upright gives -1, clamped to 0, so lift is
    // 1; upside down gives 1, so lift is 0. When the drive is too small to measure, lift stays at
    // one.
    double cos_up = c.fprec_sub(c.fprec_mul(zero, c.fprec_add(u.x, c.fprec_add(u.z, u.w))), c.fprec_mul(one, u.y));
    if (cos_up > one) {
      cos_up = one;
    } else if (cos_up < zero) {
      cos_up = zero;
    }
    lift = c.fprec_sub(one, cos_up);
  }
  // damp and m add up to 1: with damp = 0.75 the new velocity is a quarter drive and three
  // quarters old motion.
  double m = c.fprec(one - damp);
  MoveVec nv;
  nv.x = move_f32(c.fprec(c.fprec(v.x * m) + c.fprec(damp * p.x)));
  nv.y = move_f32(c.fprec(c.fprec(c.fprec(static_cast<double>(f.ratio) * v.y) * m) + c.fprec(damp * p.y)));
  nv.z = move_f32(c.fprec(c.fprec(v.z * m) + c.fprec(damp * p.z)));
  nv.w = move_f32(c.fprec(c.fprec(m * v.w) + c.fprec(damp * p.w)));
  // At level 0 the drive is zero, and this returns the part of p.y that the blend took away, less
  // full gravity: p.y - gravity, a free fall. At level 1 with lift 1 both terms vanish and the
  // object holds its height.
  double fall = c.fprec(c.fprec(c.fprec(p.y * m) * c.fprec(one - s)) -
                        c.fprec(gravity * c.fprec_sub(one, c.fprec_mul(s, lift))));
  nv.y = move_f32(c.fprec(nv.y + fall));
  // The climb limit grows with the speed factor, so a boost changes it too. The fall limit below
  // doesn't depend on it.
  double climb = c.fprec(kf(guest_data::FloatOneAndHalf) * f.speed_factor);
  if (nv.y > climb) nv.y = move_f32(climb);
  if (nv.y < kf(guest_data::Float_31C9CC)) nv.y = CharacterGMove::kFallLimit;
  double limit = kf(guest_data::FloatSixTenths);
  double len_sq = c.fprec(c.fprec(c.fprec(static_cast<double>(nv.y) * nv.y) + c.fprec(static_cast<double>(nv.x) * nv.x)) +
                          c.fprec(static_cast<double>(nv.z) * nv.z));
  if (len_sq > limit) {
    MoveKept u = move_normalise(c, nv);
    nv = {move_f32(c.fprec_mul(limit, u.x)), move_f32(c.fprec_mul(limit, u.y)), move_f32(c.fprec_mul(limit, u.z)),
          move_f32(c.fprec_mul(limit, u.w))};
  }
  {
    GuestLocal out(c, Vec4::kSize, 4);
    GuestVec4 o{out.addr()};
    o.set(0, nv.x);
    o.set(1, nv.y);
    o.set(2, nv.z);
    o.set(3, nv.w);
    c.icall_this(site(++f.n), guest_addr::Character_AddFrameScaledVecToAccumB, f.self, out.addr());
    // Reads the guest buffer after the call, so it has to stay inside this block, where the buffer
    // still exists.
    GuestVec4{f.self + CharacterGMove::kVelocity}.copy_from(o);
  }
  // Called on every step, also with a throttle of 0. The boost flag chooses between the two
  // effects.
  c.icall_this(site(++f.n), guest_addr::CharacterG_Step1301F0, f.self, f.throttle,
               f.boost ? CharacterGMove::kBoostSpawn : CharacterGMove::kTravelSpawn, 0u);
  // Comes last, so the step that crosses the radius still moves. Only mode 0 can set the flag.
  if (f.beyond) {
    c.icall_this(site(++f.n), guest_addr::Character_SetBehaviourState, f.self, CharacterGMove::kStateBeyond, 0u, 0u);
  }
}

}  // namespace

// (mode), pops 4: 0 = steered by the player, any other value = heading for the world origin.
GUEST_FUNCTION(0x130FB0, CharacterG_LargeStep130FB0) {
  MoveFrame f;
  // Taken before any guest call, since ecx needn't survive one.
  f.self = c.g_ecx;
  f.scene = ld32(f.self + CharacterG::kSceneObject);
  f.mode = c.arg(0);
  // The order is fixed by what the steps hand on in f: boost and speed factor first, then ratio
  // and stick, then throttle and the new orientation, which move_velocity rotates the drive by.
  move_boost(c, site, f);
  move_target_and_stick(c, site, f);
  move_steer(c, site, f);
  move_velocity(c, site, f);
  c.ret(4);
}
