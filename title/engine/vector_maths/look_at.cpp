// The look-at pose modifier: a chain of bone slots turned towards a target point, through a
// smoothed look direction held within direction-dependent limits of a rest direction.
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
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

struct LookVec {
  float x, y, z, w;
};

LookVec load_look_vec(uint32_t a) {
  return {ldf32(a), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)};
}
void store_look_vec(uint32_t a, const LookVec& v) { pose_math::put_vec4(a, v.x, v.y, v.z, v.w); }

// Scaled by 1 / length when the squared length is not negative and the length exceeds the
// constant; otherwise left as it is.
LookVec normalise_look(LookVec v) {
  float s = v.x * v.x + v.y * v.y + v.z * v.z;
  if (s >= 0.0f) {
    float l = std::sqrt(s);
    if (l > ldf32(guest_data::NormaliseMinLength)) {
      float inv = ldf32(guest_data::FloatOne) / l;
      v.x = v.x * inv;
      v.y = v.y * inv;
      v.z = v.z * inv;
      v.w = v.w * inv;
    }
  }
  return v;
}

LookVec cross_look(const LookVec& a, const LookVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float dot_look(const LookVec& a, const LookVec& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

uint32_t look_slot(uint32_t self, uint32_t i) {
  return ld32(self + LookAtModifier::kSlots) + LookAtSlot::kSize * i;
}

// The matrix argument (64 bytes by value) and the rest of ApplyToBones' arguments.
void call_apply_to_bones(GuestContext& c, uint32_t ret, uint32_t self, uint32_t bone, float angle,
                         uint32_t axis, uint32_t matrix, uint32_t counter) {
  c.push(counter);
  for (uint32_t k = 16; k-- > 0;) c.push(ld32(matrix + 4 * k));
  c.push_args(bone, angle, axis);
  c.g_ecx = self;
  c.call(ret, LookAtModifier_ApplyToBones);
}

// The destructor body that the deleting destructor runs inline: the slot array is freed when the
// slot count is not 0.
DELETING_DTOR_BODY(look_at_dtor, LookAtModifier_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::LookAtModifier_vtable);
  if (ld32(self + LookAtModifier::kSlotCount) != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + LookAtModifier::kSlots));
  }
  c.ret(0);
}

}  // namespace

// this: an uninitialised 168-byte block. EAX = this. Looks along the rest direction (0, 0, -1),
// one slot for bone 0x0E000009, disabled.
GUEST_FUNCTION(0x1FDCE0, LookAtModifier_ctor) {
  uint32_t self = c.g_ecx;
  float z = ldf32(guest_data::FloatMinusOne);
  st32(self, guest_data::LookAtModifier_vtable);
  pose_math::put_vec4(self + LookAtModifier::kTarget, 0.0f, 0.0f, z, 0.0f);
  pose_math::put_vec4(self + LookAtModifier::kLook, 0.0f, 0.0f, z, 0.0f);
  matrix4_put_identity(self + LookAtModifier::kLastBone);
  pose_math::put_vec4(self + LookAtModifier::kRest, 0.0f, 0.0f, z, 0.0f);
  st32(self + LookAtModifier::kMaxTurn, ld32(guest_data::FloatTenth));
  st32(self + LookAtModifier::kLimitSide0, ld32(guest_data::FloatOne));
  st32(self + LookAtModifier::kLimitSide1, ld32(guest_data::FloatOne));
  st32(self + LookAtModifier::kLimitDown, ld32(guest_data::FloatTwo));
  st32(self + LookAtModifier::kLimitUp, ld32(guest_data::FloatTwo));
  st32(self + LookAtModifier::kHold, 0);
  st32(self + LookAtModifier::kHoldLength, 60);
  st32(self + LookAtModifier::kStartBone, BoneRecord::kIdBase);
  st32(self + LookAtModifier::kLimitFlags, 0);
  st32(self + LookAtModifier::kSlotCount, 1);
  st8(self + LookAtModifier::kEnabled, 0);
  st8(self + LookAtModifier::kComputeWeights, 1);
  st8(self + LookAtModifier::kResolveBones, 1);
  st8(self + LookAtModifier::kRelease, 0);
  st8(self + LookAtModifier::kHeld, 0);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LookAtSlot::kSize, 0u);
  uint32_t slots = c.g_eax;
  st32(self + LookAtModifier::kSlots, slots);
  if (slots != 0) st32(slots + LookAtSlot::kBoneId, BoneRecord::kIdBase + 9);
  c.g_eax = self;
  c.ret(0);
}

// Virtual slot 1: (flags). Pops 4, EAX = this.
GUEST_FUNCTION(0x1FDE30, LookAtModifier_DeletingDtor) { deleting_dtor(c, site, look_at_dtor); }

// (count). Pops 4. A new slot array of n slots numbered towards bone 0x0E000009 (n below 10);
// n = 0 changes nothing.
GUEST_FUNCTION(0x1FD3E0, Object_InitIdSlots) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  if (n == 0) {
    c.ret(4);
    return;
  }
  st32(self + LookAtModifier::kSlotCount, n);
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + LookAtModifier::kSlots));
  c.icall_cdecl(site(2), guest_addr::MemAlloc, LookAtSlot::kSize * n, 0u);
  uint32_t slots = c.g_eax;
  st32(self + LookAtModifier::kSlots, slots);
  st8(self + LookAtModifier::kResolveBones, 1);
  if (slots != 0) {
    auto set_id = [slots](uint32_t k, uint32_t id) {
      st32(slots + LookAtSlot::kSize * k + LookAtSlot::kBoneId, id);
    };
    if (n < 5) {
      set_id(0, BoneRecord::kIdBase + 6);
      if (n > 2) set_id(1, BoneRecord::kIdBase + 7);
      if (n > 3) set_id(2, BoneRecord::kIdBase + 8);
      set_id(n - 1, BoneRecord::kIdBase + 9);
    } else if (n <= 9) {
      for (uint32_t k = 0; k < n; ++k) set_id(n - 1 - k, BoneRecord::kIdBase + 9 - k);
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
    pose_math::quat_to_matrix(c, site(1), l, bone + BoneRecord::kRotation);
    pose_math::put_vec4(
        l + 48, ldf32(bone + BoneRecord::kPosition), ldf32(bone + BoneRecord::kPosition + Vec4::kY),
        ldf32(bone + BoneRecord::kPosition + Vec4::kZ), ldf32(guest_data::FloatOne));
    pose_math::multiply(c, site(2), p, l, p);
    uint32_t count = ld32(self + LookAtModifier::kSlotCount);
    for (uint32_t i = 0; i < count; ++i) {
      if (ld16(bone + BoneRecord::kNumber) != ld32(look_slot(self, i) + LookAtSlot::kBoneNumber))
        continue;
      st32(counter, ld32(counter) + 1);
      matrix4_copy(q, p);
      pose_math::put_vec4(q + 48, 0.0f, 0.0f, 0.0f, ldf32(guest_data::FloatOne));
      pose_math::inverse(c, site(3), q, l, inv);
      pose_math::put_vec4(v, ldf32(axis), ldf32(axis + Vec4::kY), ldf32(axis + Vec4::kZ),
                          ldf32(guest_data::FloatOne));
      pose_math::transform(c, site(4), a, v, inv);
      pose_math::put_vec4(v, ldf32(a), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ),
                          angle * ldf32(look_slot(self, i) + LookAtSlot::kWeight));
      pose_math::axis_angle(c, site(5), r, v);
      pose_math::quat_to_matrix(c, site(6), l, bone + BoneRecord::kRotation);
      pose_math::multiply(c, site(7), l, r, l);
      pose_math::matrix_to_quat(c, site(8), bone + BoneRecord::kRotation, l);
      pose_math::multiply(c, site(9), p, r, p);
      if (ld32(counter) == count) matrix4_copy(self + LookAtModifier::kLastBone, p);
    }
    for (uint32_t child = ld32(bone + BoneRecord::kFirstChild);
         child != 0 && ld32(counter) < ld32(self + LookAtModifier::kSlotCount);
         child = ld32(child + BoneRecord::kNextSibling)) {
      call_apply_to_bones(c, site(10), self, child, angle, axis, p, counter);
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
  if (ld8(self + LookAtModifier::kEnabled) == 0) {
    c.ret(8);
    return;
  }
  uint32_t rec = ld32(model + ModelInstance::kStateRecord);
  if (rec != 0) {
    uint8_t bits = ld8(rec + ModelInstance::kStateBits);
    if ((bits & ModelInstance::kStateStop) != 0) {
      c.ret(8);
      return;
    }
    if ((bits & ModelInstance::kStateRelease) != 0) st8(self + LookAtModifier::kRelease, 1);
  }
  uint32_t saved = ld32(self + LookAtModifier::kLimitFlags);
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
      c.icall_this(site(1), guest_addr::EngineObject_GetRootNode, model);
      uint32_t root = c.g_eax;
      c.icall_this(site(2), guest_addr::Matrix4_InverseRigid,
                   root + AnimatedModelEx::kRootWorldMatrix, tmp);
      matrix4_copy(w, c.g_eax);
      pose_math::put_vec4(v, ldf32(self + LookAtModifier::kTarget),
                          ldf32(self + LookAtModifier::kTarget + Vec4::kY),
                          ldf32(self + LookAtModifier::kTarget + Vec4::kZ),
                          ldf32(guest_data::FloatOne));
      pose_math::transform(c, site(3), out, v, w);
      pose_math::put_vec4(v, 0.0f, 0.0f, 0.0f, ldf32(guest_data::FloatOne));
      pose_math::transform(c, site(4), out2, v, self + LookAtModifier::kLastBone);
      LookVec pp = load_look_vec(out);
      LookVec o = load_look_vec(out2);
      LookVec d = {pp.x - o.x, pp.y - o.y, pp.z - o.z, 0.0f};
      LookVec rest = load_look_vec(self + LookAtModifier::kRest);
      if (turning != 0) {
        d = {rest.x, rest.y, rest.z, d.w};
        st32(self + LookAtModifier::kHold, ld32(self + LookAtModifier::kHoldLength));
      }
      if (ld32(self + LookAtModifier::kHold) != 0) {
        d = {rest.x, rest.y, rest.z, d.w};
        st32(self + LookAtModifier::kHold, ld32(self + LookAtModifier::kHold) - 1);
      }
      if (ld8(self + LookAtModifier::kRelease) != 0) d = {rest.x, rest.y, rest.z, d.w};
      d = normalise_look(d);

      // Look direction: a limited step towards d, or d itself when close.
      LookVec f = load_look_vec(self + LookAtModifier::kLook);
      LookVec cr = cross_look(f, d);
      float a = pose_math::clamped_acos(c, site(5), dot_look(d, f));
      LookVec f1 = d;
      if (a > ldf32(guest_data::FloatHundredth)) {
        float step = a > ldf32(self + LookAtModifier::kMaxTurn)
                         ? ldf32(self + LookAtModifier::kMaxTurn)
                         : a * ldf32(guest_data::FloatHalf);
        pose_math::put_vec4(v, cr.x, cr.y, cr.z, step);
        pose_math::axis_angle(c, site(6), r, v);
        pose_math::put_vec4(v, f.x, f.y, f.z, ldf32(guest_data::FloatOne));
        pose_math::transform(c, site(7), out, v, r);
        f1 = load_look_vec(out);
        f1.w = 0.0f;
        f1 = normalise_look(f1);
      }

      // Angle from rest.
      LookVec u = rest;
      LookVec n = normalise_look(cross_look(u, f1));
      float big_a = pose_math::clamped_acos(c, site(8), dot_look(f1, u));
      uint32_t flags = ld32(self + LookAtModifier::kLimitFlags) & ~0x3Fu;
      bool side0 = n.x * u.z > 0.0f;
      if (!side0) flags |= 0x10;
      if (n.y < 0.0f) flags |= 0x20;
      st32(self + LookAtModifier::kLimitFlags, flags);
      float h = std::fabs(n.y);

      // Each slot's share of the angle; they add up to 1. A missing slot array has none.
      uint32_t slots = ld32(self + LookAtModifier::kSlots);
      if (ld8(self + LookAtModifier::kComputeWeights) != 0 && slots != 0) {
        uint32_t count = ld32(self + LookAtModifier::kSlotCount);
        if (count <= 1) {
          st32(look_slot(self, 0) + LookAtSlot::kWeight, ld32(guest_data::FloatOne));
        } else {
          float wt = h;
          if (h < ldf32(guest_data::Float_30E270) && side0) wt = ldf32(guest_data::FloatOne);
          float nf = static_cast<float>(x87_step::fild_unsigned(c, count));
          for (uint32_t i = 0; i + 1 < count; ++i)
            stf32(look_slot(self, i) + LookAtSlot::kWeight, wt / nf);
          stf32(look_slot(self, count - 1) + LookAtSlot::kWeight,
                (nf - wt * (nf - ldf32(guest_data::FloatOne))) / nf);
        }
      }

      // Release: disabled once the look angle is inside the band.
      if (ld8(self + LookAtModifier::kRelease) != 0 && ldf32(guest_data::Float_318B8C) < big_a &&
          big_a < ldf32(guest_data::FloatThousandth)) {
        st8(self + LookAtModifier::kEnabled, 0);
        st8(self + LookAtModifier::kRelease, 0);
        break;
      }

      // Limit.
      float s_limit = side0 ? ldf32(self + LookAtModifier::kLimitSide0)
                            : ldf32(self + LookAtModifier::kLimitSide1);
      float v_limit = n.y < 0.0f ? ldf32(self + LookAtModifier::kLimitDown)
                                 : ldf32(self + LookAtModifier::kLimitUp);
      float limit = (ldf32(guest_data::FloatOne) - h) * s_limit + h * v_limit;
      LookVec look = f1;
      if (limit >= big_a) {
        st8(self + LookAtModifier::kHeld, 0);
      } else if (ld8(self + LookAtModifier::kHeld) == 0) {
        big_a = limit;
        uint32_t bit = std::fabs(n.x) > std::fabs(n.y) ? (side0 ? 0x01u : 0x02u) : (n.y < 0.0f ? 0x04u : 0x08u);
        st32(self + LookAtModifier::kLimitFlags, ld32(self + LookAtModifier::kLimitFlags) | bit);
        st8(self + LookAtModifier::kHeld, 1);
      } else {
        look = f;
        n = normalise_look(cross_look(u, f));
        big_a = pose_math::clamped_acos(c, site(9), dot_look(f, u));
        st32(self + LookAtModifier::kLimitFlags, saved);
      }
      store_look_vec(self + LookAtModifier::kLook, look);

      // Bones.
      uint32_t start =
          pose_math::find_bone(c, site(10), model, ld32(self + LookAtModifier::kStartBone));
      if (start == 0) start = pose_math::find_bone(c, site(11), model, BoneRecord::kIdBase);
      if (start == 0) {
        st8(self + LookAtModifier::kEnabled, 0);
        break;
      }
      // Without a slot array (its allocation failed) no bone can be matched or written.
      if (slots == 0) break;
      if (ld8(self + LookAtModifier::kResolveBones) != 0) {
        bool all = true;
        for (uint32_t i = 0; i < ld32(self + LookAtModifier::kSlotCount); ++i) {
          uint32_t b = pose_math::find_bone(c, site(12), model,
                                            ld32(look_slot(self, i) + LookAtSlot::kBoneId));
          if (b == 0) {
            all = false;
            break;
          }
          st32(look_slot(self, i) + LookAtSlot::kBoneNumber, ld16(b + BoneRecord::kNumber));
        }
        if (!all) break;
        st8(self + LookAtModifier::kResolveBones, 0);
      }
      st32(counter, 0);
      store_look_vec(axis, n);
      matrix4_put_identity(tmp);
      call_apply_to_bones(c, site(13), self, start, big_a, axis, tmp, counter);
    } while (false);
  }
  c.ret(8);
}
