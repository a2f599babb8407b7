// The floating movers' reaction to their load: a damped bob of the vertical offset and a tilt of
// the mover's scene object about two axes (or one) by where its riders stand and what they weigh.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/class_registry_b/motion_record_b.h"
#include "title/game/class_registry_b/mover_matrix.h"
#include "title/game/class_registry_b/object_chains.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/platform.h"

// The bob's fields of the motion record (the names of its users).
namespace MoverBob {
inline constexpr uint32_t kRestHeight = 244;
inline constexpr uint32_t kSpeed = 248;
inline constexpr uint32_t kDownImpulse = 252;
inline constexpr uint32_t kUpImpulse = 256;
inline constexpr uint16_t kFlagBob = 0x0100;
inline constexpr uint16_t kFlagTilt2 = 0x0200;
inline constexpr uint16_t kFlagTilt1 = 0x0400;
inline constexpr uint32_t kVerticalOffset = 1100;   // the mover's offset y
// Added wherever the displacement is below zero, so a mover pushed under its rest height gets a
// slight extra impulse back the other way.
inline constexpr uint32_t kRestImpulseBits = 0x3A83126Fu;  // 0.001
inline constexpr uint32_t kHalfPiBits = 0x3FC90FDBu;
inline constexpr uint32_t kMinusHalfPiBits = 0xBFC90FDBu;
}  // namespace MoverBob

namespace {

// Copies the bits, since a numeric cast would turn the word into a large number instead.
float bob_bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// Σx and Σz: each rider's load times its position in the mover's frame.
void bob_rider_moments(GuestContext& c, GuestSite site, uint32_t mover, uint32_t inverse, uint32_t pivot, double& sx,
                       double& sz) {
  GuestLocal v(c, Vec4::kSize, 4);
  GuestLocal l(c, Vec4::kSize, 4);
  // Walks the rider chain from the mover's head to a zero link; with no riders both sums stay as
  // they came in.
  for (uint32_t node = ld32(mover + MoverObject::kRiderChain + ListNode::kNext); node != 0;
       node = ld32(node + ListNode::kNext)) {
    uint32_t rider = ld32(node + ListNode::kOwner);
    uint32_t pos = ld32(rider + RegisteredObject::kSceneObject) + MoverScene::kPosition;
    // Taken relative to the pivot first, so the inverse rotation turns the rider about the mover
    // and not about the world's origin.
    for (uint32_t i = 0; i < 4; ++i) stf32(v + 4 * i, ldf32(pos + 4 * i) - ldf32(pivot + 4 * i));
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, l.addr(), v.addr(), inverse);
    double load = static_cast<double>(ldf32(rider + MoverObject::kLoad));
    // The product and the sum are rounded separately, in x87 order; joining them could change the
    // last bits.
    sx = c.fprec(sx + c.fprec(load * static_cast<double>(ldf32(l + Vec4::kX))));
    sz = c.fprec(sz + c.fprec(load * static_cast<double>(ldf32(l + Vec4::kZ))));
  }
}

// The argument and the result both travel on the x87 stack. Callers must keep x within -1 to 1.
double bob_asin(GuestContext& c, GuestSite site, double x) {
  c.fpush(x);
  c.icall(site(4), guest_addr::Crt_asin);
  return c.fpop();
}

// angle + WrapAngle(target - angle) / k, stored as the new angle.
float bob_turn(GuestContext& c, GuestSite site, float angle, double target, double k) {
  // Wrapping the difference makes the turn go by the angle left over, not by whole circles. With
  // angle 0.2, target 0.6 and k 4, a difference of 0.4 that the wrap leaves alone gives 0.2 + 0.1
  // = 0.3, so the tilt closes in on its target over several steps.
  c.icall_cdecl(site(5), guest_addr::WrapAngle,
                static_cast<float>(c.fprec_sub(target, static_cast<double>(angle))));
  double wrapped = c.fpop();
  return static_cast<float>(c.fprec(static_cast<double>(angle) + c.fprec_div(wrapped, k)));
}

}  // namespace

// Works on two objects: the motion record holds the parameters, flags and bob speed, while the
// mover, reached through the record's scene object, holds the offset, the riders and the rotation.
// The bob runs before the tilt because the tilt's pivot includes the offset.
GUEST_FUNCTION(0x93ED0, MotionRecordB_StepBobAndTilt) {
  uint32_t self = c.g_ecx;
  uint32_t flags_at = self + MoverMotionRecord::kFlags;
  float zero = ldf32(guest_data::FloatZero);
  float e = ldf32(self + MoverMotionRecord::kParamE);
  float b = ldf32(self + MoverMotionRecord::kParamB);
  // G lives on past the calls of the tilt as a float; H is used only by the bob, as the x87
  // holds it.
  float g = 0.0f;
  double h = 0.0;
  if (e != zero && b != zero) {
    // g is 100 / e and h is g * (1 + b). With e = 50 and b = 3, g is 2, h is 8, and the tilt's
    // divisor b * g is 6.
    g = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatHundred)) / e));
    h = c.fprec(g + c.fprec(static_cast<double>(b) * g));
    // h is also 0 when b is -1. The one-axis tilt flag is left as it is.
    if (g == zero || h == zero) st16(flags_at, static_cast<uint16_t>(ld16(flags_at) & ~(MoverBob::kFlagBob | MoverBob::kFlagTilt2)));
    if (ldf32(self + MoverMotionRecord::kParamA) == zero)
      st16(flags_at, static_cast<uint16_t>(ld16(flags_at) & ~MoverBob::kFlagTilt2));
  }
  uint32_t scene_of_record = ld32(self + RegisteredObject::kSceneObject);
  uint32_t mover = ld32(scene_of_record + SceneObject::kLinkA);

  if (ld16(flags_at) & MoverBob::kFlagBob) {
    // Distance from rest: 0 when the offset is minus the rest height. The speed is subtracted from
    // the offset below, so a positive speed lowers d.
    double d = c.fprec(static_cast<double>(ldf32(mover + MoverBob::kVerticalOffset)) + ldf32(self + MoverBob::kRestHeight));
    float v = ldf32(self + MoverBob::kSpeed);
    if (v > 0.0f) {
      stf32(self + MoverBob::kDownImpulse, 0.0f);
      // Going towards rest divides by h, going away divides by g. With d = 4, g = 2 and h = 8, a
      // positive speed gains 4 / 8 = 0.5, while a negative one is pushed back by 4 / 2 = 2. For a
      // positive b the brake is thus stronger than the pull, which damps the bob.
      double up = !(d < 0.0) ? c.fprec(d / h) : c.fprec(c.fprec(d / g) + ldf32(guest_data::FloatThousandth));
      stf32(self + MoverBob::kUpImpulse, static_cast<float>(up));
    } else if (d > 0.0) {
      stf32(self + MoverBob::kUpImpulse, 0.0f);
      // Minus d / g is negative here, and subtracting it below raises the speed, turning the
      // motion back towards rest.
      stf32(self + MoverBob::kDownImpulse, static_cast<float>(-c.fprec(d / g)));
    } else {
      st32(self + MoverBob::kUpImpulse, MoverBob::kRestImpulseBits);
      stf32(self + MoverBob::kDownImpulse, static_cast<float>(-c.fprec(d / h)));
    }
    // Each branch above sets both impulses, so neither is left over from the last step. The offset
    // then moves by the new speed, not the old one.
    double net = c.fprec_sub(ldf32(self + MoverBob::kUpImpulse), ldf32(self + MoverBob::kDownImpulse));
    stf32(self + MoverBob::kSpeed, static_cast<float>(c.fprec_add(ldf32(self + MoverBob::kSpeed), net)));
    stf32(mover + MoverBob::kVerticalOffset, ldf32(mover + MoverBob::kVerticalOffset) - ldf32(self + MoverBob::kSpeed));
  }

  uint16_t tilt = ld16(flags_at) & (MoverBob::kFlagTilt2 | MoverBob::kFlagTilt1);
  // Both flags may be set; the one-axis pass then starts from the rotation the two-axis pass has
  // just stored.
  for (uint16_t phase : {MoverBob::kFlagTilt2, MoverBob::kFlagTilt1}) {
    if ((tilt & phase) == 0) continue;
    bool two = phase == MoverBob::kFlagTilt2;
    double a_param = ldf32(self + MoverMotionRecord::kParamA);
    double d_param = ldf32(self + MoverMotionRecord::kParamD);
    double s = two ? c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * a_param) * d_param)
                   : c.fprec(a_param * d_param);
    double upper = ldf32(guest_data::FloatOne), lower = ldf32(guest_data::FloatMinusOne);
    double inv = c.fprec(upper / a_param);
    uint32_t scene = ld32(mover + RegisteredObject::kSceneObject);
    uint32_t rot = scene + MoverScene::kRotation;
    float a = ldf32(rot + Vec4::kX), bb = ldf32(rot + Vec4::kY), cc = ldf32(rot + Vec4::kZ);
    double sx = 0.0, sz = 0.0;
    {
      GuestLocal pivot(c, Vec4::kSize, 4);
      GuestLocal m(c, Matrix4::kSize, 4);
      GuestLocal mi(c, Matrix4::kSize, 4);
      GuestLocal inverse(c, Matrix4::kSize, 4);
      // The pivot is where the mover is now, base plus offset.
      for (uint32_t i = 0; i < 4; ++i)
        stf32(pivot + 4 * i, ldf32(mover + TimedMover::kBasePosition + 4 * i) + ldf32(mover + TimedMover::kOffset + 4 * i));
      // The inverse of the mover's present rotation brings the riders into its own frame, so the
      // moments are taken along its tilted axes.
      mover_rotation_matrix(c, m.addr(), a, bb, cc, 0u);
      c.icall_this(site(1), guest_addr::Matrix4_Inverse, m.addr(), mi.addr());
      GuestFloats<16>{inverse.addr()}.copy_from(GuestFloats<16>{mi.addr()});
      bob_rider_moments(c, site, mover, inverse.addr(), pivot.addr(), sx, sz);
    }
    double k = c.fprec(static_cast<double>(b) * g);
    // Comes to s * sz / a². With a = 4, d = 0.5 and sz = 8, the two-axis s is 1 and x1 is 8 / 16 =
    // 0.5, an angle of about 0.52; the one-axis s is 2 and x1 is 1.
    double x1 = c.fprec(inv * c.fprec(s * c.fprec(sz * inv)));
    float new_a, new_c = cc;
    if (two) {
      // Beyond -1 or 1 there is no arcsine, so a heavy load far out gets a quarter turn as its
      // target.
      double angle1 = x1 < lower ? bob_bits(MoverBob::kMinusHalfPiBits)
                      : x1 > upper ? bob_bits(MoverBob::kHalfPiBits)
                                   : bob_asin(c, site, x1);
      // The z moment turns the mover about x, and the x moment turns it about z with the sign
      // reversed.
      double x2 = c.fprec(inv * c.fprec(s * -c.fprec(sx * inv)));
      double angle2 = x2 < lower ? bob_bits(MoverBob::kMinusHalfPiBits)
                      : x2 > upper ? bob_bits(MoverBob::kHalfPiBits)
                                   : bob_asin(c, site, x2);
      new_a = bob_turn(c, site, a, angle1, k);
      new_c = bob_turn(c, site, cc, angle2, k);
    } else {
      // One axis clamps the sine first and then takes the arcsine; the rotation about z is written
      // back unchanged.
      double x = x1 > upper ? 1.0 : x1 < lower ? -1.0 : x1;
      new_a = bob_turn(c, site, a, bob_asin(c, site, x), k);
    }
    stf32(rot + Vec4::kX, new_a);
    stf32(rot + Vec4::kY, bb);
    stf32(rot + Vec4::kZ, new_c);
    // Marks the scene object's transform as out of date now that its rotation has changed.
    st8(scene + MoverScene::kTransformValid, 0);
  }
  c.ret(0);
}
