// The fixed-step path motion of character D's model record: whole step lengths of accumulated
// time each advance the path follower, continue on a connected path at an end, turn and roll the
// record along the path, run the height stage (drop-off fall, jump, side switch, jump arc),
// settle the record on the path with its offsets and decide ground contact.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_d/character_d.h"
#include "title/game/character_d_step/follow_path.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_character_d_step.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_4.h"

namespace {

// The call sites of the step, its orientation stage and its settle stage, in that order.
enum FollowPathSite : uint32_t {
  // Values follow the enumerator order from 1, so an entry inserted in the middle renumbers those
  // after it. CharacterDModelRecord_UpdateHeight is a guest function of its own and counts its
  // call sites from 1 separately.
  kSiteAdvance = 1,
  kSiteContinue,
  kSiteFacing,
  kSiteAlign,
  kSiteCurrentMatrix,
  kSiteLookFrame,
  kSiteMatrixToQuat,
  kSiteRollEuler,
  kSiteRollQuat,
  kSiteInverse,
  kSiteHeight,
  kSiteOffsetDecay,
  kSiteLanding,
  kSiteStopSound,
};

double fp_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Holds four components in x, y, z, w order as doubles. Some code rounds them to float before
// going on, other code keeps them unrounded until fp_store, and the difference can show in the
// last bits.
struct FpVec {
  double v[4];
};

FpVec fp_load(uint32_t at) {
  GuestVec4 g{at};
  return {{g.get(0), g.get(1), g.get(2), g.get(3)}};
}

void fp_store(uint32_t at, const FpVec& x) {
  GuestVec4 g{at};
  for (int k = 0; k < 4; ++k) g.set(k, static_cast<float>(x.v[k]));
}

// ((y² + z²) + w²) + x².
double fp_len2(const GuestContext& c, const FpVec& x) {
  // The order of the additions is part of the result, because each step is rounded. Other sums in
  // this file add the squares in a different order and so cannot simply be replaced by this
  // helper.
  double s = c.fprec(c.fprec_mul(x.v[1], x.v[1]) + c.fprec_mul(x.v[2], x.v[2]));
  s = c.fprec(s + c.fprec_mul(x.v[3], x.v[3]));
  return c.fprec(s + c.fprec_mul(x.v[0], x.v[0]));
}

// x scaled to unit length when its length is above `shortest`; otherwise x itself.
void fp_normalise(const GuestContext& c, FpVec& x, double shortest) {
  double s = fp_len2(c, x);
  // Written as a negated comparison so that a NaN sum leaves here too, with x untouched.
  if (!(s >= fp_f(guest_data::FloatZero))) return;
  double len = c.fprec_sqrt(s);
  if (!(len > shortest)) return;
  double f = c.fprec(fp_f(guest_data::FloatOne) / len);
  // Only the products are rounded to float; the length and the factor keep the precision of the
  // control word.
  for (double& k : x.v) k = static_cast<float>(c.fprec_mul(k, f));
}

// The length of x, or the zero constant when the sum of squares is below it.
double fp_safe_length(const GuestContext& c, const FpVec& x) {
  double s = fp_len2(c, x);
  double zero = fp_f(guest_data::FloatZero);
  // A NaN sum also ends up as the zero constant, so callers get a usable length.
  return s >= zero ? c.fprec_sqrt(s) : zero;
}

// Turns the record along the follower's movement and rolls it by the shared roll angle.
void fp_orient_along_path(GuestContext& c, GuestSite site, uint32_t self, uint32_t sub) {
  // Eight 16-byte vectors fill the first 128 bytes and the two 64-byte matrices follow at +128 and
  // +192.
  GuestLocal locals(c, 16 * 8 + 64 * 2, 4);
  uint32_t q0 = locals.addr();
  uint32_t dir_at = q0 + 16, facing = q0 + 32, target = q0 + 48, point_at = q0 + 64, up_at = q0 + 80;
  uint32_t fallback = q0 + 96, inverse = q0 + 112;
  uint32_t matrix = q0 + 128, roll_matrix = q0 + 192;
  uint32_t euler = target, roll_quat = up_at;  // reused once the look frame is built
  double zero = fp_f(guest_data::FloatZero);
  // The old orientation is saved now because it is overwritten below; its inverse is needed at the
  // end to work out the turn.
  GuestVec4{q0}.copy_from(GuestVec4{self + CharacterDModelRecord::kOrientation});
  float speed = ldf32(sub + FollowPathSubStep::kSpeed);
  FpVec dir = fp_load(sub + FollowPathSubStep::kDelta);
  // With a negative speed the follower runs backwards, so the movement is negated to keep the
  // record facing forwards. A delta of (0, 0, -2, 0) then gives the direction (0, 0, 2, 0).
  if (speed < zero) {
    double back = fp_f(guest_data::FloatMinusOne);
    for (double& k : dir.v) k = static_cast<float>(c.fprec_mul(k, back));
  }
  fp_store(dir_at, dir);
  c.icall_cdecl(site(kSiteFacing), guest_addr::VectorGeometryQueryA, facing, self + CharacterDModelRecord::kFacing,
                dir_at, FollowPathStep::kFacingDivisor, FollowPathStep::kFacingMaxStep);
  GuestVec4{self + CharacterDModelRecord::kFacing}.copy_from(GuestVec4{facing});
  // Only this local copy is normalised. The record keeps the facing vector as the call returned
  // it, and the next sub-step continues from that.
  FpVec d = fp_load(self + CharacterDModelRecord::kFacing);
  fp_normalise(c, d, fp_f(guest_data::NormaliseMinLength));
  FpVec point = fp_load(sub + FollowPathSubStep::kPoint);
  // The position has to be the new path point before the align call, which copies it to the scene
  // object and queries contacts there. Up is loaded only afterwards, because that call may tilt
  // it.
  GuestVec4{self + CharacterDModelRecord::kPosition}.copy_from(GuestVec4{sub + FollowPathSubStep::kPoint});
  c.icall_this(site(kSiteAlign), guest_addr::CharacterDModelRecord_AlignToSurface, self);
  FpVec up = fp_load(self + CharacterDModelRecord::kUp);
  FpVec t, n;
  for (int k = 0; k < 4; ++k) t.v[k] = static_cast<float>(c.fprec_add(d.v[k], point.v[k]));
  // This is the facing direction negated, but taken through the rounded target point. With point x
  // = 1 and d x = 0.5 the target is 1.5 and n is -0.5; far from the origin the rounding is
  // coarser.
  for (int k = 0; k < 4; ++k) n.v[k] = static_cast<float>(c.fprec_sub(point.v[k], t.v[k]));
  fp_normalise(c, n, fp_f(guest_data::NormaliseMinLength));
  double dot = c.fprec(c.fprec_mul(n.v[3], up.v[3]) + c.fprec_mul(n.v[2], up.v[2]));
  dot = c.fprec(dot + c.fprec_mul(n.v[1], up.v[1]));
  dot = c.fprec(dot + c.fprec_mul(n.v[0], up.v[0]));
  // When the facing direction is almost parallel to up, in either sense, the two do not define a
  // stable frame. The current orientation is then turned into the matrix instead of a new look
  // frame.
  if (std::fabs(dot) > fp_f(guest_data::Float_31D7D4)) {
    c.icall_this(site(kSiteCurrentMatrix), guest_addr::QuatToMatrixB, self + CharacterDModelRecord::kOrientation,
                 matrix);
  } else {
    fp_store(target, t);
    fp_store(point_at, point);
    fp_store(up_at, up);
    GuestVec4 fb{fallback};
    fb.set(0, 0.0f);
    fb.set(1, 0.0f);
    fb.set(2, 1.0f);
    fb.set(3, 0.0f);
    c.icall_this(site(kSiteLookFrame), guest_addr::Matrix_BasisFromPoints, matrix, target, point_at, up_at, fallback);
  }
  double roll = 0.0;
  if (ld8(sub + FollowPathSubStep::kRollEnabled) != 0) {
    double s = c.fprec(c.fprec_mul(dir.v[0], dir.v[0]) + c.fprec_mul(dir.v[3], dir.v[3]));
    s = c.fprec(s + c.fprec_mul(dir.v[2], dir.v[2]));
    s = c.fprec(s + c.fprec_mul(dir.v[1], dir.v[1]));
    double len = s >= zero ? c.fprec_sqrt(s) : zero;
    // The roll grows by the distance moved, with its sign opposite to the speed: a move of length
    // 0.5 changes the angle by -0.5 going forwards and by +0.5 going backwards.
    roll = speed < zero ? len : -len;
  }
  // The angle lives in a guest global and carries over between sub-steps and calls. With rolling
  // disabled it stops changing, but the angle reached so far is still applied below.
  stf32(guest_data::CharacterDRollAngle, static_cast<float>(c.fprec(fp_f(guest_data::CharacterDRollAngle) + roll)));
  c.icall_this(site(kSiteMatrixToQuat), guest_addr::MatrixToQuat, self + CharacterDModelRecord::kOrientation, matrix);
  c.fpush(fp_f(guest_data::CharacterDRollAngle));
  x87_op_fsincos(c);
  // fsincos leaves the cosine on top of the stack and the sine below it, so the cosine has to be
  // popped first.
  float cs = static_cast<float>(c.fpop());
  float sn = static_cast<float>(c.fpop());
  guest_fill32(roll_matrix, 0, 16);
  GuestMat4 r{roll_matrix};
  // A rotation about the x axis. The matrix was cleared above, so only the cells that are not zero
  // are set.
  r.set(0, 0, 1.0f);
  r.set(1, 1, cs);
  r.set(1, 2, sn);
  r.set(2, 1, -sn);
  r.set(2, 2, cs);
  r.set(3, 3, 1.0f);
  // The roll goes from matrix to Euler angles to quaternion; both calls must use the same axis
  // order for the angles to mean the same rotation.
  c.icall_this(site(kSiteRollEuler), guest_addr::RotationToEuler, roll_matrix, euler, FollowPathStep::kEulerOrder);
  c.icall_this(site(kSiteRollQuat), guest_addr::QuatFromEuler, roll_quat, euler, FollowPathStep::kEulerOrder);
  FpVec a = fp_load(roll_quat);
  FpVec b = fp_load(self + CharacterDModelRecord::kOrientation);
  auto m = [&](double x, double y) { return c.fprec_mul(x, y); };
  auto add = [&](double x, double y) { return c.fprec_add(x, y); };
  auto sub_ = [&](double x, double y) { return c.fprec_sub(x, y); };
  const double ax = a.v[0], ay = a.v[1], az = a.v[2], aw = a.v[3];
  const double bx = b.v[0], by = b.v[1], bz = b.v[2], bw = b.v[3];
  FpVec q;
  // In Hamilton order this is b times a, the look orientation times the roll. Swapping the factors
  // would flip the cross terms: a = (1, 0, 0, 0) and b = (0, 1, 0, 0) give z = -1 here.
  q.v[0] = sub_(add(add(m(az, by), m(aw, bx)), m(ax, bw)), m(ay, bz));
  q.v[1] = sub_(add(add(m(ay, bw), m(aw, by)), m(ax, bz)), m(az, bx));
  q.v[2] = sub_(add(add(m(az, bw), m(ay, bx)), m(aw, bz)), m(ax, by));
  q.v[3] = sub_(sub_(sub_(m(aw, bw), m(ax, bx)), m(ay, by)), m(az, bz));
  // The product is rounded to float before its length is taken, so the normalisation works on the
  // rounded components.
  for (double& k : q.v) k = static_cast<float>(k);
  double s = c.fprec(c.fprec_mul(q.v[0], q.v[0]) + c.fprec_mul(q.v[1], q.v[1]));
  s = c.fprec(s + c.fprec_mul(q.v[2], q.v[2]));
  s = c.fprec(s + c.fprec_mul(q.v[3], q.v[3]));
  if (s >= zero) {
    double len = c.fprec_sqrt(s);
    if (len > fp_f(guest_data::NormaliseMinLength_2F03A0)) {
      double f = c.fprec(fp_f(guest_data::FloatOne) / len);
      for (double& k : q.v) k = static_cast<float>(c.fprec_mul(f, k));
    }
  }
  fp_store(self + CharacterDModelRecord::kOrientation, q);
  c.icall_this(site(kSiteInverse), guest_addr::Quat_Inverse, q0, inverse);
  FpVec rv = fp_load(inverse);
  const double rx = rv.v[0], ry = rv.v[1], rz = rv.v[2], rw = rv.v[3];
  const double qx = q.v[0], qy = q.v[1], qz = q.v[2], qw = q.v[3];
  FpVec turn;
  // The new orientation times the inverse of the old one, which is the rotation that leads from
  // old to new in this sub-step. If nothing turned, the result is about (0, 0, 0, 1).
  turn.v[0] = sub_(add(add(m(rx, qw), m(qx, rw)), m(rz, qy)), m(ry, qz));
  turn.v[1] = sub_(add(add(m(rx, qz), m(ry, qw)), m(qy, rw)), m(qx, rz));
  turn.v[2] = sub_(add(add(m(qx, ry), m(rz, qw)), m(qz, rw)), m(qy, rx));
  turn.v[3] = sub_(sub_(sub_(m(rw, qw), m(qx, rx)), m(qy, ry)), m(rz, qz));
  fp_store(self + CharacterDModelRecord::kTurn, turn);
  locals.release();
}

// Adds the jump height along the up vector and the lateral offset, publishes the position, lets
// the offset decay and decides ground contact with its landing feedback.
void fp_settle_on_path(GuestContext& c, GuestSite site, uint32_t self) {
  double h = fp_f(self + CharacterDModelRecord::kJumpHeight);
  FpVec up = fp_load(self + CharacterDModelRecord::kUp);
  FpVec off = fp_load(self + CharacterDModelRecord::kOffset);
  FpVec pos = fp_load(self + CharacterDModelRecord::kPosition);
  // The position already holds the path point when this runs. With height 2, up (0, 1, 0, 0),
  // offset (1, 0, 0, 0) and point (5, 3, 0, 0) the result is (6, 5, 0, 0).
  for (int k = 0; k < 4; ++k) {
    double o = c.fprec_add(c.fprec_mul(h, up.v[k]), off.v[k]);
    pos.v[k] = static_cast<float>(c.fprec_add(o, pos.v[k]));
  }
  fp_store(self + CharacterDModelRecord::kPosition, pos);
  GuestVec4{self + CharacterDModelRecord::kPublished}.copy_from(GuestVec4{self + CharacterDModelRecord::kPosition});
  {
    GuestLocal locals(c, 32, 4);
    uint32_t out = locals.addr();
    uint32_t zero = out + 16;
    guest_fill32(zero, 0, 4);
    // The offset is moved towards zero only after it has been used, so this sub-step sees its full
    // value and the decay shows in the next one.
    c.icall_cdecl(site(kSiteOffsetDecay), guest_addr::VectorGeometryQueryA, out, self + CharacterDModelRecord::kOffset,
                  zero, FollowPathStep::kOffsetDivisor, FollowPathStep::kOffsetMaxStep);
    GuestVec4{self + CharacterDModelRecord::kOffset}.copy_from(GuestVec4{out});
  }
  uint32_t follower = ld32(self + CharacterDModelRecord::kFollower);
  // Ground contact needs an exact match of the heights and a jump height of zero. While a drop-off
  // fall holds the record above the follower's point, as with y 9.5 against 4, it counts as in the
  // air.
  float y = ldf32(self + CharacterDModelRecord::kPosition + Vec4::kY);
  if (y == ldf32(follower + PathFollower::kPoint + Vec4::kY) &&
      ldf32(self + CharacterDModelRecord::kJumpHeight) == ldf32(guest_data::FloatZero)) {
    // The old ground state is read before it is overwritten below, so the feedback comes once, on
    // the change from air to ground. A pending stop suppresses it, and the stop exit in
    // CharacterDModelRecord_FollowPath plays its own sound.
    if (ld8(self + CharacterDModelRecord::kOnGround) == 0 && ld8(self + CharacterDModelRecord::kStopPending) == 0) {
      // The fall speed is put into the velocity ahead of the feedback call. If the path was not
      // switched, fp_velocity replaces the whole vector right after this stage.
      st32(self + CharacterDModelRecord::kVelocity + Vec4::kY, ld32(self + CharacterDModelRecord::kFallSpeed));
      c.icall_this(site(kSiteLanding), guest_addr::CharacterDModelRecord_ImpactFeedback, self,
                   ld32(self + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kImpactSound),
                   FollowPathStep::kLandingLow, FollowPathStep::kLandingHigh);
    }
    st8(self + CharacterDModelRecord::kOnGround, 1);
  } else {
    st8(self + CharacterDModelRecord::kOnGround, 0);
  }
}

// velocity = position - oldPos.
void fp_velocity(const GuestContext& c, uint32_t self, uint32_t sub) {
  FpVec pos = fp_load(self + CharacterDModelRecord::kPosition);
  FpVec old = fp_load(sub + FollowPathSubStep::kOldPos);
  FpVec v;
  // This is the movement of one sub-step, not a rate per second. The old position was saved before
  // the follower advanced, so it includes height and offset changes.
  for (int k = 0; k < 4; ++k) v.v[k] = c.fprec_sub(pos.v[k], old.v[k]);
  fp_store(self + CharacterDModelRecord::kVelocity, v);
}

}  // namespace

// The height above the path point: drop-off fall, jump request, side switch while rising, arc.
GUEST_UNPLACED(CharacterDModelRecord_UpdateHeight) {
  uint32_t self = c.g_ecx;
  uint32_t sub = c.arg(0);
  double zero = fp_f(guest_data::FloatZero);
  uint32_t py = sub + FollowPathSubStep::kPoint + Vec4::kY;
  uint32_t rest_y = self + CharacterDModelRecord::kRestPoint + Vec4::kY;
  // The drop-off rules apply only while up's y is above this threshold. On a surface tilted
  // further the path point is taken as it is.
  bool holds = ldf32(self + CharacterDModelRecord::kUp + Vec4::kY) > ldf32(guest_data::Float_2F7758);
  // During a jump the path may drop away below. Raising the point to the rest height keeps the arc
  // measured from the old level, and the test that follows then finds no drop and starts no fall.
  if (!(fp_f(self + CharacterDModelRecord::kJumpSpeed) == zero) && holds && ldf32(py) < ldf32(rest_y)) {
    st32(py, ld32(rest_y));
  }
  if (ldf32(py) < ldf32(rest_y) && holds) {
    // The fall speed gains gravity first and then moves the rest height. With rest height 10, path
    // height 4, gravity -0.5 and no speed yet, the speed becomes -0.5 and the height 9.5, which
    // replaces the path height for this sub-step.
    double fall = c.fprec(fp_f(self + CharacterDModelRecord::kGravity) + fp_f(self + CharacterDModelRecord::kFallSpeed));
    stf32(self + CharacterDModelRecord::kFallSpeed, static_cast<float>(fall));
    float h = static_cast<float>(c.fprec(fp_f(self + CharacterDModelRecord::kFallSpeed) + fp_f(rest_y)));
    stf32(rest_y, h);
    if (h >= ldf32(py)) {
      stf32(py, h);
    } else {
      // The fall has reached the path, so the rest height snaps to it. The fall speed is left
      // standing for the landing code in fp_settle_on_path; the next sub-step without a drop
      // clears it.
      st32(rest_y, ld32(py));
    }
  } else {
    GuestVec4{self + CharacterDModelRecord::kRestPoint}.copy_from(GuestVec4{sub + FollowPathSubStep::kPoint});
    st32(self + CharacterDModelRecord::kFallSpeed, 0);
  }
  GuestVec4{self + CharacterDModelRecord::kPosition}.copy_from(GuestVec4{sub + FollowPathSubStep::kPoint});
  // In a fall only y of the rest point was updated above, so this copy brings the other components
  // along.
  GuestVec4{self + CharacterDModelRecord::kRestPoint}.copy_from(GuestVec4{sub + FollowPathSubStep::kPoint});

  FpVec fpoint = fp_load(ld32(self + CharacterDModelRecord::kFollower) + PathFollower::kPoint);
  FpVec p = fp_load(sub + FollowPathSubStep::kPoint);
  FpVec v;
  // The gap between the follower's true point and the corrected one. It is zero on the path, and
  // in a fall from 9.5 towards 4 it has length 5.5.
  for (int k = 0; k < 4; ++k) v.v[k] = static_cast<float>(c.fprec_sub(fpoint.v[k], p.v[k]));
  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t pressed = ld32(pad + PadManagerBase::kPressed + 4 * static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)));
  bool button = (pressed & FollowPathStep::kJumpButton) != 0;
  // The ground flag still comes from the previous sub-step here, because fp_settle_on_path runs
  // after this function.
  auto grounded = [&]() {
    return fp_f(self + CharacterDModelRecord::kJumpHeight) == zero &&
           ld8(self + CharacterDModelRecord::kOnGround) != 0;
  };
  // Distance left above the path: the rest of a drop-off fall plus the height of a jump.
  auto reach = [&]() {
    return c.fprec_add(fp_safe_length(c, v), fp_f(self + CharacterDModelRecord::kJumpHeight));
  };
  bool expiry = true;
  if (button) {
    if (grounded()) {
      c.icall_this(site(1), guest_addr::CharacterDModelRecord_StartJump, self, FollowPathStep::kJumpSpeed);
    } else if (reach() < fp_f(guest_data::FloatTwo) && fp_f(self + CharacterDModelRecord::kJumpSpeed) <= zero) {
      st8(self + CharacterDModelRecord::kJumpRemembered, 1);
    }
  } else if (grounded()) {
    if (ld8(self + CharacterDModelRecord::kJumpRemembered) == 0) {
      expiry = false;
    } else {
      c.icall_this(site(2), guest_addr::CharacterDModelRecord_StartJump, self, FollowPathStep::kJumpSpeed);
    }
  }
  // A remembered press is dropped once the record is too far from the path again, for example when
  // the path falls away before it lands.
  if (expiry && ld8(self + CharacterDModelRecord::kJumpRemembered) != 0 && reach() >= fp_f(guest_data::FloatTwo)) {
    st8(self + CharacterDModelRecord::kJumpRemembered, 0);
  }
  // A side path can be taken only while rising. After a switch the follower is read again from the
  // record, and the position moves to its point so that the height and offset are added to the new
  // path.
  if (fp_f(self + CharacterDModelRecord::kJumpSpeed) > zero) {
    c.icall_this(site(3), guest_addr::CharacterDModelRecord_SwitchToSidePath, self,
                 ldf32(sub + FollowPathSubStep::kSteer), ldf32(sub + FollowPathSubStep::kSpeed));
    if (c.al() != 0) {
      GuestVec4{self + CharacterDModelRecord::kPosition}.copy_from(
          GuestVec4{ld32(self + CharacterDModelRecord::kFollower) + PathFollower::kPoint});
    }
  }
  // Gravity acts in each sub-step, on the ground too. With gravity -0.5, jump speed 2 and height
  // 0, the speed becomes 1.5 and the height 1.5; at rest the height would turn negative and is
  // reset below.
  double vs = c.fprec(fp_f(self + CharacterDModelRecord::kGravity) + fp_f(self + CharacterDModelRecord::kJumpSpeed));
  stf32(self + CharacterDModelRecord::kJumpSpeed, static_cast<float>(vs));
  float height = static_cast<float>(c.fprec(vs + fp_f(self + CharacterDModelRecord::kJumpHeight)));
  stf32(self + CharacterDModelRecord::kJumpHeight, height);
  if (height < zero) {
    st32(self + CharacterDModelRecord::kJumpHeight, 0);
    // The speed at the end of the arc becomes the fall speed, which the landing code uses. A
    // drop-off fall already under way keeps its own speed.
    if (fp_f(self + CharacterDModelRecord::kFallSpeed) == zero) {
      stf32(self + CharacterDModelRecord::kFallSpeed, static_cast<float>(vs));
    }
    st32(self + CharacterDModelRecord::kJumpSpeed, 0);
  }
  c.ret(4);
}

// AL = 1 while the record keeps going, 0 when the stop exit was taken.
GUEST_FUNCTION(0x11D6E0, CharacterDModelRecord_FollowPath) {
  uint32_t self = c.g_ecx;
  float speed = c.arg_f32(0);
  uint32_t roll = c.arg(1) & 0xFF;
  float steer = c.arg_f32(2);
  double step = fp_f(guest_data::FloatOne);
  uint32_t accum = self + CharacterDModelRecord::kTimeAccum;
  // Time below one step stays in the accumulator for the next call. With a step of 1, a remainder
  // of 0.4 and a time step of 1.8 give 2.2, so two sub-steps run and about 0.2 is left.
  stf32(accum, static_cast<float>(c.fprec(fp_f(self + CharacterDModelRecord::kTimeStep) + fp_f(accum))));
  uint32_t follower = ld32(self + CharacterDModelRecord::kFollower);
  // Without a follower there is no point to take; the sub-steps then only consume time.
  if (follower != 0) {
    GuestVec4{self + CharacterDModelRecord::kStartPoint}.copy_from(GuestVec4{follower + PathFollower::kPoint});
  }
  GuestLocal state(c, FollowPathSubStep::kSize, 4);
  uint32_t sub = state.addr();
  stf32(sub + FollowPathSubStep::kSpeed, speed);
  st8(sub + FollowPathSubStep::kRollEnabled, static_cast<uint8_t>(roll));
  stf32(sub + FollowPathSubStep::kSteer, steer);
  while (fp_f(accum) >= step) {
    // The step is consumed before either of the follower checks, so the continue statements below
    // cannot loop forever.
    stf32(accum, static_cast<float>(c.fprec(fp_f(accum) - step)));
    follower = ld32(self + CharacterDModelRecord::kFollower);
    if (follower == 0) continue;
    // Both old values must be saved before the advance, which moves the follower; the delta and
    // the velocity are differences against them.
    GuestVec4{sub + FollowPathSubStep::kOldPos}.copy_from(GuestVec4{self + CharacterDModelRecord::kPosition});
    GuestVec4{sub + FollowPathSubStep::kOldPoint}.copy_from(GuestVec4{follower + PathFollower::kPoint});
    c.icall_this(site(kSiteAdvance), guest_addr::PathFollower_Advance, follower, speed, FollowPathStep::kAdvanceWord);
    c.icall_this(site(kSiteContinue), guest_addr::CharacterDModelRecord_TakeConnectedPath, self, steer, speed);
    // AL is read at once, because the calls further down overwrite it. The follower is loaded
    // again since continuing on a connected path can replace it.
    uint8_t switched = c.al();
    st8(sub + FollowPathSubStep::kSwitched, switched);
    follower = ld32(self + CharacterDModelRecord::kFollower);
    // A continuation that could not start its follower leaves nothing to follow in this sub-step.
    if (follower == 0) continue;
    GuestVec4 point{sub + FollowPathSubStep::kPoint};
    point.copy_from(GuestVec4{follower + PathFollower::kPoint});
    GuestVec4{self + CharacterDModelRecord::kAdvancedPoint}.copy_from(point);
    GuestVec4 old{sub + FollowPathSubStep::kOldPoint};
    GuestVec4 delta{sub + FollowPathSubStep::kDelta};
    bool moved = false;
    double least = fp_f(guest_data::FloatThousandth);
    for (int k = 0; k < 4; ++k) {
      float d = static_cast<float>(c.fprec(static_cast<double>(point.get(k)) - static_cast<double>(old.get(k))));
      delta.set(k, d);
      // One component changing by at least the threshold is enough, and the negated comparison
      // lets NaN count as movement. Without movement the whole orientation stage is skipped,
      // including the surface query, so facing, up and roll stay as they were.
      moved = moved || !(std::fabs(d) < least);
    }
    if (moved) fp_orient_along_path(c, site, self, sub);
    // The order matters: the height stage tests the up vector left by the orientation stage and
    // sets the position to the corrected point, and the settle stage then adds height and offset
    // to that position.
    c.call_this(site(kSiteHeight), CharacterDModelRecord_UpdateHeight, self, sub);
    fp_settle_on_path(c, site, self);
    // After a switch the velocity is not recomputed, so the distance between the two paths does
    // not show up as speed.
    if (switched == 0) fp_velocity(c, self, sub);
    // The stop leaves the loop even if more whole steps are waiting; their time stays in the
    // accumulator.
    if (ld8(self + CharacterDModelRecord::kOnGround) != 0 && ld8(self + CharacterDModelRecord::kStopPending) != 0) {
      c.icall_cdecl(site(kSiteStopSound), guest_addr::Sound_StartAtPoint, FollowPathStep::kStopSound,
                    self + CharacterDModelRecord::kPublished);
      st8(self + CharacterDModelRecord::kStopPending, 0);
      st8(self + CharacterDModelRecord::kContactsEnabled, 0);
      // The fall speed is added to the height once more, in the position and its published copy
      // alike. The velocity is computed after that so it includes the change, and here it is set
      // even when the path was switched.
      float h = static_cast<float>(c.fprec(fp_f(self + CharacterDModelRecord::kFallSpeed) +
                                           fp_f(self + CharacterDModelRecord::kPosition + Vec4::kY)));
      stf32(self + CharacterDModelRecord::kPosition + Vec4::kY, h);
      stf32(self + CharacterDModelRecord::kPublished + Vec4::kY, h);
      fp_velocity(c, self, sub);
      state.release();
      c.set_al(0);
      c.ret(12);
      return;
    }
  }
  state.release();
  c.set_al(1);
  c.ret(12);
}
