// The turn-twist pose modifier: a ring of the owner's last heading samples with the time step of
// each, two turn angles measured over time windows of that history, and the update that twists a
// base bone, two bone chains and optionally two side pairs by them.
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/pose_math.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/table/engine_vector_maths_functions.h"

using namespace pose_math;

namespace {

uint32_t direction_at(uint32_t self, uint32_t i) { return ld32(self + kTwDirections) + 16 * i; }
uint32_t duration_at(uint32_t self, uint32_t i) { return ld32(self + kTwDurations) + 4 * i; }

struct Vec4f {
  float v[4];
};

Vec4f load4(uint32_t a) { return {{ldf32(a), ldf32(a + 4), ldf32(a + 8), ldf32(a + 12)}}; }

// acc += direction x weight, four components.
void accumulate(Vec4f& acc, uint32_t dir, float weight) {
  for (uint32_t k = 0; k < 4; ++k) acc.v[k] = acc.v[k] + ldf32(dir + 4 * k) * weight;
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
float share(const GuestContext& c, float angle, uint32_t count) {
  return static_cast<float>(c.fprec(static_cast<double>(angle) / unsigned_to_x87(c, count)));
}

}  // namespace

// this: an uninitialised 72-byte block. EAX = this. Two ring blocks from the title heap, all
// samples pointing along +z (the unit constant) with an equal share of the ring total.
GUEST_FUNCTION(0x1FD530, TurnTwistModifier_ctor) {
  uint32_t self = c.g_ecx;
  st32(self, kTurnTwistVtable);
  st8(self + kTwUnwrap1, 0);
  st8(self + kTwUnwrap2, 0);
  st32(self + kTwCount, kTwRingSize);
  c.icall_cdecl(0x1FD531, kMemAlloc, 0x800u, 0u);  // MemAlloc
  st32(self + kTwDirections, c.g_eax);
  c.icall_cdecl(0x1FD532, kMemAlloc, 0x200u, 0u);  // MemAlloc
  st32(self + kTwDurations, c.g_eax);
  st32(self + kTwChain2Bones, 5);
  st32(self + kTwChain1Bones, 5);
  st32(self + kTwMaxChange, ld32(kPmMaxChange));
  st32(self + kTwWindow2Start, ld32(kTwWindow2StartDefault));
  stf32(self + kTwAngle2, 0.0f);
  stf32(self + kTwAngle1, 0.0f);
  st32(self + kTwIndex, 1);
  st8(self + kTwSwing, 0);
  st8(self + kTwMirror, 0);
  stf32(self + kTwWindow1Start, 0.0f);
  st32(self + kTwWindow1End, ld32(kPmOne));
  st32(self + kTwWindow2End, ld32(kTwWindowEndDefault));
  st32(self + kTwThresholdBase, ld32(kTwWindowEndDefault));
  if (ld32(self + kTwDirections) == 0 || ld32(self + kTwDurations) == 0) {
    // Without both ring blocks the ring would claim entries that do not exist: it is given up
    // (MemFree of 0 does nothing) and its size is 0, which the sampling and the update respect.
    c.icall_cdecl(0x1FD533, kMemFree, ld32(self + kTwDirections));  // MemFree
    c.icall_cdecl(0x1FD534, kMemFree, ld32(self + kTwDurations));   // MemFree
    st32(self + kTwDirections, 0);
    st32(self + kTwDurations, 0);
    st32(self + kTwCount, 0);
    c.g_eax = self;
    c.ret(0);
    return;
  }
  uint32_t size = ld32(self + kTwCount);
  float q;
  {
    GuestLocal local(c, 4);
    st32(local.addr(), size);
    c.fpush(static_cast<double>(ldf32(kTwRingTotal)));
    c.st(0) = c.fprec(c.st(0) / unsigned_to_x87(c, size));
    q = static_cast<float>(c.fpop());
  }
  for (uint32_t i = 0; i < size; ++i) {
    put_vec4(direction_at(self, i), 0.0f, 0.0f, ldf32(kPmOne), 0.0f);
    stf32(duration_at(self, i), q);
  }
  c.g_eax = self;
  c.ret(0);
}

// Virtual slot 1: (flags). Pops 4, EAX = this.
GUEST_FUNCTION(0x1FD630, TurnTwistModifier_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, kTurnTwistVtable);
  if (ld32(self + kTwCount) != 0) {
    c.icall_cdecl(0x1FD631, kMemFree, ld32(self + kTwDirections));  // MemFree
    c.icall_cdecl(0x1FD632, kMemFree, ld32(self + kTwDurations));   // MemFree
  }
  if ((flags & 1u) != 0) c.icall_cdecl(0x1FD633, kMemFree, self);  // MemFree
  c.g_eax = self;
  c.ret(4);
}

// (const Vec4* direction, float step). Pops 8. +48 = the direction's dot product with the newest
// sample; a step above the threshold becomes the next sample (+44 = step), else +44 = 0.
GUEST_FUNCTION(0x1FD670, TurnTwistModifier_AddSample) {
  uint32_t self = c.g_ecx;
  uint32_t d = c.arg(0);
  float s = c.arg_f32(1);
  uint32_t size = ld32(self + kTwCount);
  if (size == 0) {  // no ring (its blocks could not be allocated)
    stf32(self + kTwLastStep, 0.0f);
    c.ret(8);
    return;
  }
  double threshold;
  {
    GuestLocal local(c, 4);
    st32(local.addr(), size);
    c.fpush(static_cast<double>(ldf32(self + kTwThresholdBase)));
    c.st(0) = c.fprec(c.st(0) * static_cast<double>(ldf32(kTwThresholdFactor)));
    c.st(0) = c.fprec(c.st(0) / unsigned_to_x87(c, size));
    threshold = c.fpop();
  }
  uint32_t i = ld32(self + kTwIndex);
  Vec4f r = load4(direction_at(self, i));
  Vec4f dv = load4(d);
  float dot = ((r.v[2] * dv.v[2] + r.v[1] * dv.v[1]) + r.v[3] * dv.v[3]) + r.v[0] * dv.v[0];
  stf32(self + kTwLastDot, dot);
  if (static_cast<double>(s) > threshold) {
    i = i + 1;
    if (i >= size) i = 0;
    st32(self + kTwIndex, i);
    put_vec4(direction_at(self, i), dv.v[0], dv.v[1], dv.v[2], dv.v[3]);
    stf32(duration_at(self, i), s);
    stf32(self + kTwLastStep, s);
  } else {
    stf32(self + kTwLastStep, 0.0f);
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
  uint32_t count = ld32(self + kTwCount);
  uint32_t i = ld32(self + kTwIndex);
  float t = ldf32(duration_at(self, i));
  Vec4f acc = {{0.0f, 0.0f, 0.0f, 0.0f}};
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
          accumulate(acc, direction_at(self, i), ((t - a) / dur) * dur);
          started = true;
        } else {
          accumulate(acc, direction_at(self, i), dur);
        }
      }
      i = i == 0 ? count - 1 : i - 1;
      t = t + ldf32(duration_at(self, i));
    } while (b > t);
  }
  if (final_part && n < count) {
    float dur = ldf32(duration_at(self, i));
    accumulate(acc, direction_at(self, i), ((dur - (t - b)) / dur) * dur);
  }
  float s = acc.v[0] * acc.v[0] + acc.v[1] * acc.v[1] + acc.v[2] * acc.v[2] + acc.v[3] * acc.v[3];
  if (s > 0.0f) {
    float l = std::sqrt(s);
    if (l > ldf32(kPmMinLength)) {
      float inv = ldf32(kPmOne) / l;
      for (float& v : acc.v) v = v * inv;
    }
  }
  Vec4f dv = load4(dir);
  float cosine = acc.v[0] * dv.v[0] + acc.v[1] * dv.v[1] + acc.v[2] * dv.v[2] + acc.v[3] * dv.v[3];
  float one = ldf32(kPmOne);
  float floor = ldf32(kPmMinusOne);
  float used = cosine >= one ? one : (cosine <= floor ? floor : cosine);
  float angle = acos_f(c, 0x1FD751, used);
  if (used > ldf32(kTwZeroCosine)) angle = 0.0f;
  float k = dv.v[2] * acc.v[0] - dv.v[0] * acc.v[2];
  if (k > 0.0f) angle = 0.0f - angle;
  if (angle < 0.0f) {
    if (ld8(state) == 0) {
      if (angle <= ldf32(kTwUnwrapNegative)) {
        angle = angle + ldf32(kPmTurn);
      } else {
        st8(state, 1);
      }
    }
  } else if (angle >= 0.0f && ld8(state) == 1) {
    if (angle >= ldf32(kTwUnwrapPositive)) {
      angle = angle - ldf32(kPmTurn);
    } else {
      st8(state, 0);
    }
  }
  if (angle > ldf32(kTwAngleMax)) {
    angle = ldf32(kTwAngleMax);
  } else if (angle < ldf32(kTwAngleMin)) {
    angle = ldf32(kTwAngleMin);
  }
  put_vec4(dir, acc.v[0], acc.v[1], acc.v[2], acc.v[3]);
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
    uint32_t b = m + 0;
    uint32_t inv = m + 64;
    uint32_t tmp = m + 128;
    uint32_t r = m + 192;
    uint32_t v = m + 256;
    uint32_t x = m + 272;
    quat_to_matrix(c, 0x1FE5A1, b, bone + kBoneRotation);
    multiply(c, 0x1FE5A2, p, b, p);
    inverse(c, 0x1FE5A3, p, tmp, inv);
    put_vec4(v, ldf32(kPmOne), 0.0f, 0.0f, ldf32(kPmOne));
    transform(c, 0x1FE5A4, x, v, inv);
    put_vec4(v, ldf32(x), ldf32(x + 4), ldf32(x + 8), angle);
    axis_angle(c, 0x1FE5A5, r, v);
    multiply(c, 0x1FE5A6, tmp, r, b);
    matrix_to_quat(c, 0x1FE5A7, bone + kBoneRotation, tmp);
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
    uint32_t b = m + 0;
    uint32_t inv = m + 64;
    uint32_t tmp = m + 128;
    uint32_t r = m + 192;
    uint32_t v = m + 256;
    uint32_t y = m + 272;
    quat_to_matrix(c, 0x1FE741, b, bone + kBoneRotation);
    multiply(c, 0x1FE742, p, b, p);
    inverse(c, 0x1FE743, p, tmp, inv);
    put_vec4(v, 0.0f, ldf32(kPmOne), 0.0f, ldf32(kPmOne));
    transform(c, 0x1FE744, y, v, inv);
    put_vec4(v, ldf32(y), ldf32(y + 4), ldf32(y + 8), angle);
    axis_angle(c, 0x1FE745, r, v);
    multiply(c, 0x1FE746, tmp, r, b);
    matrix_to_quat(c, 0x1FE747, bone + kBoneRotation, tmp);
    multiply(c, 0x1FE748, p, r, p);
    uint32_t child = ld32(bone + kBoneFirstChild);
    if (ld16(bone + kBoneNumber) < end && child != 0) {
      c.call_this(0x1FE749, TurnTwistModifier_TwistChainY, self, child, end, angle, p);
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
  uint32_t rec = ld32(model + kInstanceStateRecord);
  if ((rec != 0 && (ld8(rec + kInstanceStateBits) & kInstanceStop) != 0) || ld32(self + kTwCount) == 0) {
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
    uint32_t i = ld32(self + kTwIndex);
    Vec4f newest = load4(direction_at(self, i));
    put_vec4(v, newest.v[0], newest.v[1], newest.v[2], newest.v[3]);

    c.call_this(0x1FE931, TurnTwistModifier_WindowAngle, self, v, ldf32(self + kTwWindow1Start),
                ldf32(self + kTwWindow1End), self + kTwUnwrap1);
    float a1 = static_cast<float>(c.fpop());
    if (ld8(self + kTwMirror) != 0) a1 = 0.0f - a1;
    a1 = rate_limit(a1, ldf32(self + kTwAngle1), ldf32(self + kTwMaxChange));
    stf32(self + kTwAngle1, a1);

    c.call_this(0x1FE932, TurnTwistModifier_WindowAngle, self, v, ldf32(self + kTwWindow2Start),
                ldf32(self + kTwWindow2End), self + kTwUnwrap2);
    float a2 = -static_cast<float>(c.fpop());
    a2 = rate_limit(a2, ldf32(self + kTwAngle2), ldf32(self + kTwMaxChange));
    stf32(self + kTwAngle2, a2);

    uint32_t base = find_bone(c, 0x1FE933, model, kBoneIdBase + 0x01);
    if (base == 0) base = find_bone(c, 0x1FE934, model, kBoneIdBase);
    uint32_t chain1 = find_bone(c, 0x1FE935, model, kBoneIdBase + 0x02);
    uint32_t chain2 = find_bone(c, 0x1FE936, model, kBoneIdBase + 0x1C);
    if (base != 0 && chain1 != 0 && chain2 != 0) {
      quat_to_matrix(c, 0x1FE937, mm, base + kBoneRotation);
      if (ld8(self + kTwMirror) == 0) {
        inverse(c, 0x1FE938, mm, tmp, inv);
        put_vec4(v, 0.0f, ldf32(kPmOne), 0.0f, ldf32(kPmOne));
        transform(c, 0x1FE939, u, v, inv);
        put_vec4(v, ldf32(u), ldf32(u + 4), ldf32(u + 8), 0.0f - a1);
        axis_angle(c, 0x1FE93A, r, v);
        multiply(c, 0x1FE93B, mm, r, mm);
        matrix_to_quat(c, 0x1FE93C, base + kBoneRotation, mm);
      }
      copy64(kk, mm);
      uint32_t n1 = ld32(self + kTwChain1Bones);
      if (n1 != 0) {
        a1 = share(c, a1, n1);
        c.call_this(0x1FE93D, TurnTwistModifier_TwistChainY, self, chain1,
                    ld16(chain1 + kBoneNumber) - 1u + n1, a1, mm);
      }
      uint32_t n2 = ld32(self + kTwChain2Bones);
      if (n2 != 0) {
        copy64(mm, kk);
        c.call_this(0x1FE93E, TurnTwistModifier_TwistChainY, self, chain2,
                    ld16(chain2 + kBoneNumber) - 1u + n2, share(c, a2, n2), kk);
      }
      if (ld8(self + kTwSwing) != 0) {
        uint32_t b0f = find_bone(c, 0x1FE93F, model, kBoneIdBase + 0x0F);
        uint32_t b13 = find_bone(c, 0x1FE940, model, kBoneIdBase + 0x13);
        uint32_t b16 = find_bone(c, 0x1FE941, model, kBoneIdBase + 0x16);
        uint32_t b19 = find_bone(c, 0x1FE942, model, kBoneIdBase + 0x19);
        // A side bone the skeleton lacks is skipped: the swing would turn a record at address 0.
        if (b0f != 0) c.call_this(0x1FE943, TurnTwistModifier_SwingBoneX, self, b0f, 0.0f - a1, mm);
        if (b13 != 0) c.call_this(0x1FE944, TurnTwistModifier_SwingBoneX, self, b13, a1, mm);
        if (b16 != 0) {
          c.call_this(0x1FE945, TurnTwistModifier_SwingBoneX, self, b16, a1 * ldf32(kTwSwing16Factor), mm);
        }
        if (b19 != 0) {
          c.call_this(0x1FE946, TurnTwistModifier_SwingBoneX, self, b19, a1 * ldf32(kTwSwing19Factor), mm);
        }
      }
    }
  }
  c.ret(4);
}
