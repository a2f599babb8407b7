// The turn-twist pose modifier: a ring of the owner's last heading samples with the time step of
// each, two turn angles measured over time windows of that history, and the update that twists a
// base bone, two bone chains and optionally two side pairs by them.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/engine/vector_maths/pose_math.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

uint32_t direction_at(uint32_t self, uint32_t i) {
  return ld32(self + TurnTwistModifier::kDirections) + 16 * i;
}
uint32_t duration_at(uint32_t self, uint32_t i) {
  return ld32(self + TurnTwistModifier::kDurations) + 4 * i;
}

using TwistVec = std::array<float, 4>;

// acc += direction x weight, four components.
void accumulate_heading(TwistVec& acc, uint32_t dir, float weight) {
  for (uint32_t k = 0; k < 4; ++k) acc[k] = acc[k] + GuestVec4{dir}.get(k) * weight;
}

// Rate limit: the angle moves at most `step` away from the last applied one.
float rate_limit(float angle, float last, float step) {
  float high = last + step;
  if (angle > high) return high;
  float low = last - step;
  if (angle < low) return low;
  return angle;
}

// angle / count, the count loaded unsigned on the x87, stored as a float.
float share_of_angle(const GuestContext& c, float angle, uint32_t count) {
  return static_cast<float>(
      c.fprec_div(static_cast<double>(angle), x87_step::fild_unsigned(c, count)));
}

// P = B x P with B the bone's rotation matrix; then the bone turns by `angle` about the axis
// (ax, ay, 0) carried into P's frame: B' = R x B with R the axis-angle matrix. The caller's call
// sites 1 to 7; the 4 matrices and 2 vectors of scratch at m (R at m + 192). EAX as left by the
// last call; answers R.
uint32_t turn_bone_in_frame(GuestContext& c, GuestSite site, uint32_t m, uint32_t bone, uint32_t p,
                            float ax, float ay, float angle) {
  uint32_t b = m + 0;
  uint32_t inv = m + 64;
  uint32_t tmp = m + 128;
  uint32_t r = m + 192;
  uint32_t v = m + 256;
  uint32_t axis = m + 272;
  pose_math::quat_to_matrix(c, site(1), b, bone + BoneRecord::kRotation);
  pose_math::multiply(c, site(2), p, b, p);
  pose_math::inverse(c, site(3), p, tmp, inv);
  pose_math::put_vec4(v, ax, ay, 0.0f, ldf32(guest_data::FloatOne));
  pose_math::transform(c, site(4), axis, v, inv);
  pose_math::put_vec4(v, ldf32(axis), ldf32(axis + Vec4::kY), ldf32(axis + Vec4::kZ), angle);
  pose_math::axis_angle(c, site(5), r, v);
  pose_math::multiply(c, site(6), tmp, r, b);
  pose_math::matrix_to_quat(c, site(7), bone + BoneRecord::kRotation, tmp);
  return r;
}

// The destructor body that the deleting destructor runs inline: the ring blocks are freed when
// the ring has entries.
DELETING_DTOR_BODY(turn_twist_dtor, TurnTwistModifier_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::TurnTwistModifier_vtable);
  if (ld32(self + TurnTwistModifier::kCount) != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + TurnTwistModifier::kDirections));
    c.icall_cdecl(site(2), guest_addr::MemFree, ld32(self + TurnTwistModifier::kDurations));
  }
  c.ret(0);
}

}  // namespace

// this: an uninitialised 72-byte block. EAX = this. Two ring blocks from the title heap, all
// samples pointing along +z (the unit constant) with an equal share of the ring total.
GUEST_FUNCTION(0x1FD530, TurnTwistModifier_ctor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::TurnTwistModifier_vtable);
  st8(self + TurnTwistModifier::kUnwrap1, 0);
  st8(self + TurnTwistModifier::kUnwrap2, 0);
  st32(self + TurnTwistModifier::kCount, TurnTwistModifier::kRingSize);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TurnTwistModifier::kDirectionsBytes, 0u);
  st32(self + TurnTwistModifier::kDirections, c.g_eax);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, TurnTwistModifier::kDurationsBytes, 0u);
  st32(self + TurnTwistModifier::kDurations, c.g_eax);
  st32(self + TurnTwistModifier::kChain2Bones, 5);
  st32(self + TurnTwistModifier::kChain1Bones, 5);
  st32(self + TurnTwistModifier::kMaxChange, ld32(guest_data::FloatTenth));
  st32(self + TurnTwistModifier::kWindow2Start, ld32(guest_data::Float_2F1DB8));
  stf32(self + TurnTwistModifier::kAngle2, 0.0f);
  stf32(self + TurnTwistModifier::kAngle1, 0.0f);
  st32(self + TurnTwistModifier::kIndex, 1);
  st8(self + TurnTwistModifier::kSwing, 0);
  st8(self + TurnTwistModifier::kMirror, 0);
  stf32(self + TurnTwistModifier::kWindow1Start, 0.0f);
  st32(self + TurnTwistModifier::kWindow1End, ld32(guest_data::FloatOne));
  st32(self + TurnTwistModifier::kWindow2End, ld32(guest_data::TurnTwistWindowEndDefault));
  st32(self + TurnTwistModifier::kThresholdBase, ld32(guest_data::TurnTwistWindowEndDefault));
  if (ld32(self + TurnTwistModifier::kDirections) == 0 ||
      ld32(self + TurnTwistModifier::kDurations) == 0) {
    // Without both ring blocks the ring would claim entries that do not exist: it is given up
    // (MemFree of 0 does nothing) and its size is 0, which the sampling and the update respect.
    c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + TurnTwistModifier::kDirections));
    c.icall_cdecl(site(4), guest_addr::MemFree, ld32(self + TurnTwistModifier::kDurations));
    st32(self + TurnTwistModifier::kDirections, 0);
    st32(self + TurnTwistModifier::kDurations, 0);
    st32(self + TurnTwistModifier::kCount, 0);
    c.g_eax = self;
    c.ret(0);
    return;
  }
  uint32_t size = ld32(self + TurnTwistModifier::kCount);
  float q;
  {
    GuestLocal local(c, 4);
    st32(local.addr(), size);
    c.fpush(static_cast<double>(ldf32(guest_data::TurnTwistRingTotal)));
    c.st(0) = c.fprec_div(c.st(0), x87_step::fild_unsigned(c, size));
    q = static_cast<float>(c.fpop());
  }
  for (uint32_t i = 0; i < size; ++i) {
    pose_math::put_vec4(direction_at(self, i), 0.0f, 0.0f, ldf32(guest_data::FloatOne), 0.0f);
    stf32(duration_at(self, i), q);
  }
  c.g_eax = self;
  c.ret(0);
}

// Virtual slot 1: (flags). Pops 4, EAX = this.
GUEST_FUNCTION(0x1FD630, TurnTwistModifier_DeletingDtor) {
  deleting_dtor(c, site, turn_twist_dtor);
}

// (const Vec4* direction, float step). Pops 8. +48 = the direction's dot product with the newest
// sample; a step above the threshold becomes the next sample (+44 = step), else +44 = 0.
GUEST_FUNCTION(0x1FD670, TurnTwistModifier_AddSample) {
  uint32_t self = c.g_ecx;
  uint32_t d = c.arg(0);
  float s = c.arg_f32(1);
  uint32_t size = ld32(self + TurnTwistModifier::kCount);
  if (size == 0) {  // no ring (its blocks could not be allocated)
    stf32(self + TurnTwistModifier::kLastStep, 0.0f);
    c.ret(8);
    return;
  }
  double threshold;
  {
    GuestLocal local(c, 4);
    st32(local.addr(), size);
    c.fpush(static_cast<double>(ldf32(self + TurnTwistModifier::kThresholdBase)));
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatQuarter)));
    c.st(0) = c.fprec_div(c.st(0), x87_step::fild_unsigned(c, size));
    threshold = c.fpop();
  }
  uint32_t i = ld32(self + TurnTwistModifier::kIndex);
  TwistVec r = GuestVec4{direction_at(self, i)}.load();
  TwistVec dv = GuestVec4{d}.load();
  float dot = ((r[2] * dv[2] + r[1] * dv[1]) + r[3] * dv[3]) + r[0] * dv[0];
  stf32(self + TurnTwistModifier::kLastDot, dot);
  if (static_cast<double>(s) > threshold) {
    i = i + 1;
    if (i >= size) i = 0;
    st32(self + TurnTwistModifier::kIndex, i);
    pose_math::put_vec4(direction_at(self, i), dv[0], dv[1], dv[2], dv[3]);
    stf32(duration_at(self, i), s);
    stf32(self + TurnTwistModifier::kLastStep, s);
  } else {
    stf32(self + TurnTwistModifier::kLastStep, 0.0f);
  }
  c.ret(8);
}

// (Vec4* dir, float start, float end, byte* unwrap state). Pops 16; ST0 = the signed angle between
// dir and the normalised average heading over the window [start, end) back from the newest sample.
// The average is written back to *dir.
GUEST_FUNCTION(0x1FD750, TurnTwistModifier_WindowAngle) {
  uint32_t self = c.g_ecx;
  uint32_t dir = c.arg(0);
  float a = c.arg_f32(1);
  float b = c.arg_f32(2);
  uint32_t state = c.arg(3);
  uint32_t count = ld32(self + TurnTwistModifier::kCount);
  uint32_t i = ld32(self + TurnTwistModifier::kIndex);
  float t = ldf32(duration_at(self, i));
  TwistVec acc = {0.0f, 0.0f, 0.0f, 0.0f};
  bool started = false;
  uint32_t n = 0;
  bool final_part = true;
  if (t < b) {
    do {
      n = n + 1;
      if (n >= count) {
        final_part = false;
        break;
      }
      float dur = ldf32(duration_at(self, i));
      if (a < t) {
        if (!started) {
          accumulate_heading(acc, direction_at(self, i), ((t - a) / dur) * dur);
          started = true;
        } else {
          accumulate_heading(acc, direction_at(self, i), dur);
        }
      }
      i = i == 0 ? count - 1 : i - 1;
      t = t + ldf32(duration_at(self, i));
    } while (b > t);
  }
  if (final_part && n < count) {
    float dur = ldf32(duration_at(self, i));
    accumulate_heading(acc, direction_at(self, i), ((dur - (t - b)) / dur) * dur);
  }
  float s = acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2] + acc[3] * acc[3];
  if (s > 0.0f) {
    float l = std::sqrt(s);
    if (l > ldf32(guest_data::NormaliseMinLength)) {
      float inv = ldf32(guest_data::FloatOne) / l;
      for (float& v : acc) v = v * inv;
    }
  }
  TwistVec dv = GuestVec4{dir}.load();
  float cosine = acc[0] * dv[0] + acc[1] * dv[1] + acc[2] * dv[2] + acc[3] * dv[3];
  float one = ldf32(guest_data::FloatOne);
  float floor = ldf32(guest_data::FloatMinusOne);
  float used = cosine >= one ? one : (cosine <= floor ? floor : cosine);
  float angle = pose_math::acos_f(c, site(1), used);
  if (used > ldf32(guest_data::Float_31905C)) angle = 0.0f;
  float k = dv[2] * acc[0] - dv[0] * acc[2];
  if (k > 0.0f) angle = 0.0f - angle;
  if (angle < 0.0f) {
    if (ld8(state) == 0) {
      if (angle <= ldf32(guest_data::FloatMinusHalfPi)) {
        angle = angle + ldf32(guest_data::FloatTwoPi);
      } else {
        st8(state, 1);
      }
    }
  } else if (angle >= 0.0f && ld8(state) == 1) {
    if (angle >= ldf32(guest_data::FloatHalfPi)) {
      angle = angle - ldf32(guest_data::FloatTwoPi);
    } else {
      st8(state, 0);
    }
  }
  if (angle > ldf32(guest_data::FloatThreeQuarterPi)) {
    angle = ldf32(guest_data::FloatThreeQuarterPi);
  } else if (angle < ldf32(guest_data::Float_311514)) {
    angle = ldf32(guest_data::Float_311514);
  }
  pose_math::put_vec4(dir, acc[0], acc[1], acc[2], acc[3]);
  c.fpush(static_cast<double>(angle));
  c.ret(16);
}

// (bone, float angle, Matrix4* P). Pops 12. P = B x P with B the bone's rotation; the bone turns
// by the angle about the X axis carried into P's frame.
GUEST_FUNCTION(0x1FE5A0, TurnTwistModifier_SwingBoneX) {
  uint32_t bone = c.arg(0);
  float angle = c.arg_f32(1);
  uint32_t p = c.arg(2);
  {
    GuestLocal m(c, 4 * 64 + 32);
    turn_bone_in_frame(c, site, m.addr(), bone, p, ldf32(guest_data::FloatOne), 0.0f, angle);
  }
  c.ret(12);
}

// (bone, end bone number, float angle, Matrix4* P). Pops 16. Turns the bone by the angle about the
// Y axis carried into its frame, leaves P at the turned bone, and goes on with its first child
// until a bone numbered `end` or more has turned.
GUEST_FUNCTION(0x1FE740, TurnTwistModifier_TwistChainY) {
  uint32_t self = c.g_ecx;
  uint32_t bone = c.arg(0);
  uint32_t end = c.arg(1);
  float angle = c.arg_f32(2);
  uint32_t p = c.arg(3);
  {
    GuestLocal m(c, 4 * 64 + 32);
    uint32_t r =
        turn_bone_in_frame(c, site, m.addr(), bone, p, 0.0f, ldf32(guest_data::FloatOne), angle);
    pose_math::multiply(c, site(8), p, r, p);
    uint32_t child = ld32(bone + BoneRecord::kFirstChild);
    if (ld16(bone + BoneRecord::kNumber) < end && child != 0) {
      c.call_this(site(9), TurnTwistModifier_TwistChainY, self, child, end, angle, p);
    }
  }
  c.ret(16);
}

// (ModelInstance*). Pops 4. Measures the two turn angles, limits their change, turns the base bone
// back by the first, spreads the first over chain 1 and the second over chain 2, and swings the
// side pairs when enabled.
GUEST_FUNCTION(0x1FE930, TurnTwistModifier_Update) {
  uint32_t self = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t rec = ld32(model + ModelInstance::kStateRecord);
  if ((rec != 0 && (ld8(rec + ModelInstance::kStateBits) & ModelInstance::kStateStop) != 0) ||
      ld32(self + TurnTwistModifier::kCount) == 0) {
    c.ret(4);
    return;
  }
  {
    GuestLocal m(c, 5 * 64 + 32);
    uint32_t mm = m + 0;     // M
    uint32_t kk = m + 64;    // K
    uint32_t inv = m + 128;
    uint32_t tmp = m + 192;
    uint32_t r = m + 256;
    uint32_t v = m + 320;    // the heading, then the averages
    uint32_t u = m + 336;
    uint32_t i = ld32(self + TurnTwistModifier::kIndex);
    TwistVec newest = GuestVec4{direction_at(self, i)}.load();
    pose_math::put_vec4(v, newest[0], newest[1], newest[2], newest[3]);

    c.call_this(site(1), TurnTwistModifier_WindowAngle, self, v,
                ldf32(self + TurnTwistModifier::kWindow1Start),
                ldf32(self + TurnTwistModifier::kWindow1End), self + TurnTwistModifier::kUnwrap1);
    float a1 = static_cast<float>(c.fpop());
    if (ld8(self + TurnTwistModifier::kMirror) != 0) a1 = 0.0f - a1;
    a1 = rate_limit(a1, ldf32(self + TurnTwistModifier::kAngle1),
                    ldf32(self + TurnTwistModifier::kMaxChange));
    stf32(self + TurnTwistModifier::kAngle1, a1);

    c.call_this(site(2), TurnTwistModifier_WindowAngle, self, v,
                ldf32(self + TurnTwistModifier::kWindow2Start),
                ldf32(self + TurnTwistModifier::kWindow2End), self + TurnTwistModifier::kUnwrap2);
    float a2 = -static_cast<float>(c.fpop());
    a2 = rate_limit(a2, ldf32(self + TurnTwistModifier::kAngle2),
                    ldf32(self + TurnTwistModifier::kMaxChange));
    stf32(self + TurnTwistModifier::kAngle2, a2);

    uint32_t base = pose_math::find_bone(c, site(3), model, BoneRecord::kIdBase + 0x01);
    if (base == 0) base = pose_math::find_bone(c, site(4), model, BoneRecord::kIdBase);
    uint32_t chain1 = pose_math::find_bone(c, site(5), model, BoneRecord::kIdBase + 0x02);
    uint32_t chain2 = pose_math::find_bone(c, site(6), model, BoneRecord::kIdBase + 0x1C);
    if (base != 0 && chain1 != 0 && chain2 != 0) {
      pose_math::quat_to_matrix(c, site(7), mm, base + BoneRecord::kRotation);
      if (ld8(self + TurnTwistModifier::kMirror) == 0) {
        pose_math::inverse(c, site(8), mm, tmp, inv);
        pose_math::put_vec4(v, 0.0f, ldf32(guest_data::FloatOne), 0.0f,
                            ldf32(guest_data::FloatOne));
        pose_math::transform(c, site(9), u, v, inv);
        pose_math::put_vec4(v, ldf32(u), ldf32(u + Vec4::kY), ldf32(u + Vec4::kZ), 0.0f - a1);
        pose_math::axis_angle(c, site(10), r, v);
        pose_math::multiply(c, site(11), mm, r, mm);
        pose_math::matrix_to_quat(c, site(12), base + BoneRecord::kRotation, mm);
      }
      matrix4_copy(kk, mm);
      uint32_t n1 = ld32(self + TurnTwistModifier::kChain1Bones);
      if (n1 != 0) {
        a1 = share_of_angle(c, a1, n1);
        c.call_this(site(13), TurnTwistModifier_TwistChainY, self, chain1,
                    ld16(chain1 + BoneRecord::kNumber) - 1u + n1, a1, mm);
      }
      uint32_t n2 = ld32(self + TurnTwistModifier::kChain2Bones);
      if (n2 != 0) {
        matrix4_copy(mm, kk);
        c.call_this(site(14), TurnTwistModifier_TwistChainY, self, chain2,
                    ld16(chain2 + BoneRecord::kNumber) - 1u + n2, share_of_angle(c, a2, n2), kk);
      }
      if (ld8(self + TurnTwistModifier::kSwing) != 0) {
        uint32_t b0f = pose_math::find_bone(c, site(15), model, BoneRecord::kIdBase + 0x0F);
        uint32_t b13 = pose_math::find_bone(c, site(16), model, BoneRecord::kIdBase + 0x13);
        uint32_t b16 = pose_math::find_bone(c, site(17), model, BoneRecord::kIdBase + 0x16);
        uint32_t b19 = pose_math::find_bone(c, site(18), model, BoneRecord::kIdBase + 0x19);
        // A side bone the skeleton lacks is skipped: the swing would turn a record at address 0.
        if (b0f != 0) c.call_this(site(19), TurnTwistModifier_SwingBoneX, self, b0f, 0.0f - a1, mm);
        if (b13 != 0) c.call_this(site(20), TurnTwistModifier_SwingBoneX, self, b13, a1, mm);
        if (b16 != 0) {
          c.call_this(site(21), TurnTwistModifier_SwingBoneX, self, b16,
                      a1 * ldf32(guest_data::FloatHalf), mm);
        }
        if (b19 != 0) {
          c.call_this(site(22), TurnTwistModifier_SwingBoneX, self, b19,
                      a1 * ldf32(guest_data::Float_2F7760), mm);
        }
      }
    }
  }
  c.ret(4);
}
