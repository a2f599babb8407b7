// The look-at pose modifier: a chain of bone slots turned towards a target point, through a
// smoothed look direction held within direction-dependent limits of a rest direction.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/engine/vector_maths/pose_math.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/table/engine_vector_maths_functions.h"

using namespace pose_math;

namespace {

struct V4 {
  float x, y, z, w;
};

V4 load_v4(uint32_t a) { return {ldf32(a), ldf32(a + 4), ldf32(a + 8), ldf32(a + 12)}; }
void store_v4(uint32_t a, const V4& v) { put_vec4(a, v.x, v.y, v.z, v.w); }

// Scaled by 1 / length when the squared length is not negative and the length exceeds the
// constant; otherwise left as it is.
V4 normalise(V4 v) {
  float s = v.x * v.x + v.y * v.y + v.z * v.z;
  if (s >= 0.0f) {
    float l = std::sqrt(s);
    if (l > ldf32(kPmMinLength)) {
      float inv = ldf32(kPmOne) / l;
      v.x = v.x * inv;
      v.y = v.y * inv;
      v.z = v.z * inv;
      v.w = v.w * inv;
    }
  }
  return v;
}

V4 cross(const V4& a, const V4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float dot4(const V4& a, const V4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

uint32_t slot_at(uint32_t self, uint32_t i) { return ld32(self + kLaSlots) + kLookAtSlotSize * i; }

// The matrix argument (64 bytes by value) and the rest of ApplyToBones' arguments.
void call_apply(GuestContext& c, uint32_t ret, uint32_t self, uint32_t bone, float angle, uint32_t axis,
                uint32_t matrix, uint32_t counter) {
  c.push(counter);
  for (uint32_t k = 16; k-- > 0;) c.push(ld32(matrix + 4 * k));
  c.push(axis);
  uint32_t bits;
  std::memcpy(&bits, &angle, 4);
  c.push(bits);
  c.push(bone);
  c.g_ecx = self;
  c.call(ret, LookAtModifier_ApplyToBones);
}

}  // namespace

// this: an uninitialised 168-byte block. EAX = this. Looks along the rest direction (0, 0, -1),
// one slot for bone 0x0E000009, disabled.
GUEST_FUNCTION(0x1FDCE0, LookAtModifier_ctor) {
  uint32_t self = c.g_ecx;
  float z = ldf32(kPmMinusOne);
  st32(self, kLookAtVtable);
  put_vec4(self + kLaTarget, 0.0f, 0.0f, z, 0.0f);
  put_vec4(self + kLaLook, 0.0f, 0.0f, z, 0.0f);
  matrix4_put_identity(self + kLaLastBone);
  put_vec4(self + kLaRest, 0.0f, 0.0f, z, 0.0f);
  st32(self + kLaMaxTurn, ld32(kPmMaxChange));
  st32(self + kLaLimitSide0, ld32(kPmOne));
  st32(self + kLaLimitSide1, ld32(kPmOne));
  st32(self + kLaLimitDown, ld32(kPmTwo));
  st32(self + kLaLimitUp, ld32(kPmTwo));
  st32(self + kLaHold, 0);
  st32(self + kLaHoldLength, 60);
  st32(self + kLaStartBone, kBoneIdBase);
  st32(self + kLaLimitFlags, 0);
  st32(self + kLaSlotCount, 1);
  st8(self + kLaEnabled, 0);
  st8(self + kLaComputeWeights, 1);
  st8(self + kLaResolveBones, 1);
  st8(self + kLaRelease, 0);
  st8(self + kLaHeld, 0);
  c.icall_cdecl(0x1FDCE1, kMemAlloc, kLookAtSlotSize, 0u);  // MemAlloc
  uint32_t slots = c.g_eax;
  st32(self + kLaSlots, slots);
  if (slots != 0) st32(slots + kLsBoneId, kBoneIdBase + 9);
  c.g_eax = self;
  c.ret(0);
}

// Virtual slot 1: (flags). Pops 4, EAX = this.
GUEST_FUNCTION(0x1FDE30, LookAtModifier_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, kLookAtVtable);
  if (ld32(self + kLaSlotCount) != 0) c.icall_cdecl(0x1FDE31, kMemFree, ld32(self + kLaSlots));  // MemFree
  if ((flags & 1u) != 0) c.icall_cdecl(0x1FDE32, kMemFree, self);  // MemFree
  c.g_eax = self;
  c.ret(4);
}

// (count). Pops 4. A new slot array of n slots numbered towards bone 0x0E000009 (n below 10);
// n = 0 changes nothing.
GUEST_FUNCTION(0x1FD3E0, Object_InitIdSlots) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  if (n == 0) {
    c.ret(4);
    return;
  }
  st32(self + kLaSlotCount, n);
  c.icall_cdecl(0x1FD3E1, kMemFree, ld32(self + kLaSlots));  // MemFree
  c.icall_cdecl(0x1FD3E2, kMemAlloc, kLookAtSlotSize * n, 0u);  // MemAlloc
  uint32_t slots = c.g_eax;
  st32(self + kLaSlots, slots);
  st8(self + kLaResolveBones, 1);
  if (slots != 0) {
    auto set_id = [slots](uint32_t k, uint32_t id) { st32(slots + kLookAtSlotSize * k + kLsBoneId, id); };
    if (n < 5) {
      set_id(0, kBoneIdBase + 6);
      if (n > 2) set_id(1, kBoneIdBase + 7);
      if (n > 3) set_id(2, kBoneIdBase + 8);
      set_id(n - 1, kBoneIdBase + 9);
    } else if (n <= 9) {
      for (uint32_t k = 0; k < n; ++k) set_id(n - 1 - k, kBoneIdBase + 9 - k);
    }
  }
  c.ret(4);
}

// (bone or 0, float angle, Vec4* axis, Matrix4 P by value, u32* counter). Pops 80. Walks the
// skeleton depth first from the bone with P as the parent transform; each slot bone met turns by
// its share of the angle about the axis carried into its frame. The last slot bone's transform is
// kept at +36.
GUEST_FUNCTION(0x1FED70, LookAtModifier_ApplyToBones) {
  uint32_t self = c.g_ecx;
  uint32_t bone = c.arg(0);
  float angle = c.arg_f32(1);
  uint32_t axis = c.arg(2);
  uint32_t p = c.g_esp + 16;  // this call's own copy of the matrix
  uint32_t counter = c.arg(19);
  if (bone == 0) {
    c.ret(80);
    return;
  }
  {
    GuestLocal m(c, 4 * 64 + 32);
    uint32_t l = m + 0;
    uint32_t q = m + 64;
    uint32_t inv = m + 128;
    uint32_t r = m + 192;
    uint32_t v = m + 256;
    uint32_t a = m + 272;
    quat_to_matrix(c, 0x1FED71, l, bone + kBoneRotation);
    put_vec4(l + 48, ldf32(bone + kBonePosition), ldf32(bone + kBonePosition + 4),
             ldf32(bone + kBonePosition + 8), ldf32(kPmOne));
    multiply(c, 0x1FED72, p, l, p);
    uint32_t count = ld32(self + kLaSlotCount);
    for (uint32_t i = 0; i < count; ++i) {
      if (ld16(bone + kBoneNumber) != ld32(slot_at(self, i) + kLsBoneNumber)) continue;
      st32(counter, ld32(counter) + 1);
      copy64(q, p);
      put_vec4(q + 48, 0.0f, 0.0f, 0.0f, ldf32(kPmOne));
      inverse(c, 0x1FED73, q, l, inv);
      put_vec4(v, ldf32(axis), ldf32(axis + 4), ldf32(axis + 8), ldf32(kPmOne));
      transform(c, 0x1FED74, a, v, inv);
      put_vec4(v, ldf32(a), ldf32(a + 4), ldf32(a + 8), angle * ldf32(slot_at(self, i) + kLsWeight));
      axis_angle(c, 0x1FED75, r, v);
      quat_to_matrix(c, 0x1FED76, l, bone + kBoneRotation);
      multiply(c, 0x1FED77, l, r, l);
      matrix_to_quat(c, 0x1FED78, bone + kBoneRotation, l);
      multiply(c, 0x1FED79, p, r, p);
      if (ld32(counter) == count) copy64(self + kLaLastBone, p);
    }
    for (uint32_t child = ld32(bone + kBoneFirstChild); child != 0 && ld32(counter) < ld32(self + kLaSlotCount);
         child = ld32(child + kBoneNextSibling)) {
      call_apply(c, 0x1FED7A, self, child, angle, axis, p, counter);
    }
  }
  c.ret(80);
}

// (ModelInstance*, turning flag in the low byte). Pops 8. Turns the look direction towards the
// target, limits its angle from rest, and turns the slot bones by that angle.
GUEST_FUNCTION(0x1FF0D0, LookAtModifier_Update) {
  uint32_t self = c.g_ecx;
  uint32_t model = c.arg(0);
  uint8_t turning = static_cast<uint8_t>(c.arg(1));
  if (ld8(self + kLaEnabled) == 0) {
    c.ret(8);
    return;
  }
  uint32_t rec = ld32(model + kInstanceStateRecord);
  if (rec != 0) {
    uint8_t bits = ld8(rec + kInstanceStateBits);
    if ((bits & kInstanceStop) != 0) {
      c.ret(8);
      return;
    }
    if ((bits & kInstanceRelease) != 0) st8(self + kLaRelease, 1);
  }
  uint32_t saved = ld32(self + kLaLimitFlags);
  {
    GuestLocal m(c, 3 * 64 + 64 + 8);
    uint32_t w = m + 0;
    uint32_t tmp = m + 64;
    uint32_t r = m + 128;
    uint32_t v = m + 192;
    uint32_t out = m + 208;
    uint32_t out2 = m + 224;
    uint32_t axis = m + 240;
    uint32_t counter = m + 256;
    do {
      // Target direction, in model space, from the last slot bone's position.
      c.icall_this(0x1FF0D1, kNodeGetRootOwner, model);  // Node_GetRootOwner
      uint32_t root = c.g_eax;
      c.icall_this(0x1FF0D2, kMatrix4InverseRigid, root + kRootWorldMatrix, tmp);  // Matrix4_InverseRigid
      copy64(w, c.g_eax);
      put_vec4(v, ldf32(self + kLaTarget), ldf32(self + kLaTarget + 4), ldf32(self + kLaTarget + 8), ldf32(kPmOne));
      transform(c, 0x1FF0D3, out, v, w);
      put_vec4(v, 0.0f, 0.0f, 0.0f, ldf32(kPmOne));
      transform(c, 0x1FF0D4, out2, v, self + kLaLastBone);
      V4 pp = load_v4(out);
      V4 o = load_v4(out2);
      V4 d = {pp.x - o.x, pp.y - o.y, pp.z - o.z, 0.0f};
      V4 rest = load_v4(self + kLaRest);
      if (turning != 0) {
        d = {rest.x, rest.y, rest.z, d.w};
        st32(self + kLaHold, ld32(self + kLaHoldLength));
      }
      if (ld32(self + kLaHold) != 0) {
        d = {rest.x, rest.y, rest.z, d.w};
        st32(self + kLaHold, ld32(self + kLaHold) - 1);
      }
      if (ld8(self + kLaRelease) != 0) d = {rest.x, rest.y, rest.z, d.w};
      d = normalise(d);

      // Look direction: a limited step towards d, or d itself when close.
      V4 f = load_v4(self + kLaLook);
      V4 cr = cross(f, d);
      float a = clamped_acos(c, 0x1FF0D5, dot4(d, f));
      V4 f1 = d;
      if (a > ldf32(kLaSnapAngle)) {
        float step = a > ldf32(self + kLaMaxTurn) ? ldf32(self + kLaMaxTurn) : a * ldf32(kPmHalf);
        put_vec4(v, cr.x, cr.y, cr.z, step);
        axis_angle(c, 0x1FF0D6, r, v);
        put_vec4(v, f.x, f.y, f.z, ldf32(kPmOne));
        transform(c, 0x1FF0D7, out, v, r);
        f1 = load_v4(out);
        f1.w = 0.0f;
        f1 = normalise(f1);
      }

      // Angle from rest.
      V4 u = rest;
      V4 n = normalise(cross(u, f1));
      float big_a = clamped_acos(c, 0x1FF0D8, dot4(f1, u));
      uint32_t flags = ld32(self + kLaLimitFlags) & ~0x3Fu;
      bool side0 = n.x * u.z > 0.0f;
      if (!side0) flags |= 0x10;
      if (n.y < 0.0f) flags |= 0x20;
      st32(self + kLaLimitFlags, flags);
      float h = std::fabs(n.y);

      // Each slot's share of the angle; they add up to 1. A missing slot array has none.
      uint32_t slots = ld32(self + kLaSlots);
      if (ld8(self + kLaComputeWeights) != 0 && slots != 0) {
        uint32_t count = ld32(self + kLaSlotCount);
        if (count <= 1) {
          st32(slot_at(self, 0) + kLsWeight, ld32(kPmOne));
        } else {
          float wt = h;
          if (h < ldf32(kLaEqualWeights) && side0) wt = ldf32(kPmOne);
          float nf = static_cast<float>(unsigned_to_x87(c, count));
          for (uint32_t i = 0; i + 1 < count; ++i) stf32(slot_at(self, i) + kLsWeight, wt / nf);
          stf32(slot_at(self, count - 1) + kLsWeight, (nf - wt * (nf - ldf32(kPmOne))) / nf);
        }
      }

      // Release: disabled once the look angle is inside the band.
      if (ld8(self + kLaRelease) != 0 && ldf32(kLaReleaseLow) < big_a && big_a < ldf32(kLaReleaseHigh)) {
        st8(self + kLaEnabled, 0);
        st8(self + kLaRelease, 0);
        break;
      }

      // Limit.
      float s_limit = side0 ? ldf32(self + kLaLimitSide0) : ldf32(self + kLaLimitSide1);
      float v_limit = n.y < 0.0f ? ldf32(self + kLaLimitDown) : ldf32(self + kLaLimitUp);
      float limit = (ldf32(kPmOne) - h) * s_limit + h * v_limit;
      V4 look = f1;
      if (limit >= big_a) {
        st8(self + kLaHeld, 0);
      } else if (ld8(self + kLaHeld) == 0) {
        big_a = limit;
        uint32_t bit = std::fabs(n.x) > std::fabs(n.y) ? (side0 ? 0x01u : 0x02u) : (n.y < 0.0f ? 0x04u : 0x08u);
        st32(self + kLaLimitFlags, ld32(self + kLaLimitFlags) | bit);
        st8(self + kLaHeld, 1);
      } else {
        look = f;
        n = normalise(cross(u, f));
        big_a = clamped_acos(c, 0x1FF0D9, dot4(f, u));
        st32(self + kLaLimitFlags, saved);
      }
      store_v4(self + kLaLook, look);

      // Bones.
      uint32_t start = find_bone(c, 0x1FF0DA, model, ld32(self + kLaStartBone));
      if (start == 0) start = find_bone(c, 0x1FF0DB, model, kBoneIdBase);
      if (start == 0) {
        st8(self + kLaEnabled, 0);
        break;
      }
      // Without a slot array (its allocation failed) no bone can be matched or written.
      if (slots == 0) break;
      if (ld8(self + kLaResolveBones) != 0) {
        bool all = true;
        for (uint32_t i = 0; i < ld32(self + kLaSlotCount); ++i) {
          uint32_t b = find_bone(c, 0x1FF0DC, model, ld32(slot_at(self, i) + kLsBoneId));
          if (b == 0) {
            all = false;
            break;
          }
          st32(slot_at(self, i) + kLsBoneNumber, ld16(b + kBoneNumber));
        }
        if (!all) break;
        st8(self + kLaResolveBones, 0);
      }
      st32(counter, 0);
      store_v4(axis, n);
      matrix4_put_identity(tmp);
      call_apply(c, 0x1FF0DD, self, start, big_a, axis, tmp, counter);
    } while (false);
  }
  c.ret(8);
}
