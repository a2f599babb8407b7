// The model rig's poses: its float channels blended from the sources of an animation blend and
// scaled, its bind pose written into a pose buffer, and one animation layer blended into a pose
// (rotations by spherical interpolation, translations linearly, then mixed over the earlier
// layers by the layer's strength). Single-precision arithmetic; "moving v towards a by w" is
// v = (a - v) w + v.
#include <array>

#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The rig's own ModelDef (through PackageRef_Get116 on +24), or 0.
uint32_t rig_model_def(GuestContext& c, uint32_t ret, uint32_t rig) {
  c.icall_this(ret, guest_addr::PackageRef_Get116, rig + ModelRig::kModelRef);
  return c.g_eax != 0 ? ld32(c.g_eax + RigPackageRef::kEntryRecord) : 0;
}

float towards(float v, float a, float w) { return (a - v) * w + v; }

// The first channel value of source s: (h20 + h21 + 5) blocks into its key pose data.
uint32_t channel_values(uint32_t blend, uint32_t s) {
  uint32_t header = ld32(blend + AnimBlend::kChannelHeader + 4 * s);
  uint32_t blocks = ld8(header + AnimHeader::kRotationBlocks) +
                    ld8(header + AnimHeader::kExtraBlocks) + AnimHeader::kChannelSkip;
  return ld32(blend + AnimBlend::kChannelData + 4 * s) + blocks * AnimHeader::kBlockSize;
}

}  // namespace

// this = rig; (unused, AnimBlend*, ModelDef* or 0). Pops 12. Source 0 moved towards source 1 by
// the weight when it is positive, then towards the previous value by one - strength.
GUEST_FUNCTION(0x20E980, ModelRig_BlendChannels2) {
  uint32_t rig = c.g_ecx;
  uint32_t blend = c.arg(1);
  uint32_t def = c.arg(2);
  if (def == 0) {
    def = rig_model_def(c, site(1), rig);
    if (def == 0 || ld32(def + ModelDef::kChannelCount) == 0) {
      c.ret(12);
      return;
    }
  }
  uint32_t count = ld32(def + ModelDef::kChannelCount);
  float w = ldf32(blend + AnimBlend::kWeight01);
  float k = ldf32(guest_data::FloatOne) - ldf32(blend + AnimBlend::kStrength);
  uint32_t s0 = channel_values(blend, 0);
  uint32_t s1 = w > 0.0f ? channel_values(blend, 1) : 0;
  uint32_t out = ld32(rig + ModelRig::kChannels);
  for (uint32_t j = 0; j < count; ++j) {
    float v = ldf32(s0 + 4 * j);
    if (w > 0.0f) v = towards(v, ldf32(s1 + 4 * j), w);
    if (k != 0.0f) v = towards(v, ldf32(out + 4 * j), k);
    stf32(out + 4 * j, v);
  }
  c.ret(12);
}

// this = rig; (unused, AnimBlend*). Pops 8. Two pairs, each blended by its weight, the first
// moved towards the second by the pair weight, then towards the previous value.
GUEST_FUNCTION(0x20EC40, ModelRig_BlendChannels4) {
  uint32_t rig = c.g_ecx;
  uint32_t blend = c.arg(1);
  uint32_t def = rig_model_def(c, site(1), rig);
  if (def == 0 || ld32(def + ModelDef::kChannelCount) == 0) {
    c.ret(8);
    return;
  }
  uint32_t count = ld32(def + ModelDef::kChannelCount);
  float w0 = ldf32(blend + AnimBlend::kWeight01);
  float w1 = ldf32(blend + AnimBlend::kWeight23);
  float m = ldf32(blend + AnimBlend::kWeightPairs);
  float k = ldf32(guest_data::FloatOne) - ldf32(blend + AnimBlend::kStrength);
  uint32_t s0 = channel_values(blend, 0);
  uint32_t s1 = w0 > 0.0f ? channel_values(blend, 1) : 0;
  uint32_t s2 = channel_values(blend, 2);
  uint32_t s3 = w1 > 0.0f ? channel_values(blend, 3) : 0;
  uint32_t out = ld32(rig + ModelRig::kChannels);
  for (uint32_t j = 0; j < count; ++j) {
    float v = ldf32(s0 + 4 * j);
    if (w0 > 0.0f) v = towards(v, ldf32(s1 + 4 * j), w0);
    if (m != 0.0f) {
      float u = ldf32(s2 + 4 * j);
      if (w1 > 0.0f) u = towards(u, ldf32(s3 + 4 * j), w1);
      v = towards(v, u, m);
    }
    if (k != 0.0f) v = towards(v, ldf32(out + 4 * j), k);
    stf32(out + 4 * j, v);
  }
  c.ret(8);
}

// this = rig; (float factor). Pops 4. Every channel times the factor.
GUEST_FUNCTION(0x20F140, ModelRig_ScaleChannels) {
  uint32_t rig = c.g_ecx;
  float factor = c.arg_f32(0);
  uint32_t def = rig_model_def(c, site(1), rig);
  if (def != 0) {
    uint32_t count = ld32(def + ModelDef::kChannelCount);
    uint32_t out = ld32(rig + ModelRig::kChannels);
    for (uint32_t j = 0; j < count; ++j) stf32(out + 4 * j, ldf32(out + 4 * j) * factor);
  }
  c.ret(4);
}

// this = rig; (pose owner). Pops 4. The rig's node count of entries: the model's rest translation
// and the unit rotation.
GUEST_FUNCTION(0x20F200, ModelRig_WriteBindPose) {
  uint32_t rig = c.g_ecx;
  uint32_t owner = c.arg(0);
  uint32_t def = rig_model_def(c, site(1), rig);
  if (def != 0) {
    uint32_t out = ld32(owner + RigPose::kEntries);
    uint32_t count = ld32(rig + ModelRig::kNodeCount);
    uint32_t rest = model_def_table(def, ModelDef::kRestTranslations);
    const uint32_t one = ld32(guest_data::FloatOne);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t e = out + i * RigPoseEntry::kSize;
      GuestVec4{e + RigPoseEntry::kTranslation}.copy_from(GuestVec4{rest + 16 * i});
      guest_fill32(e + RigPoseEntry::kRotation, 0u, 3);
      st32(e + RigPoseEntry::kRotation + Vec4::kW, one);
    }
  }
  c.ret(4);
}

// this = rig; (pose owner, AnimBlend*, node mask words 0 to 3). Pops 24; AL = 1 when blended, 0
// without model data. Nodes outside the mask get the rest pose. The translation blocks are one
// per node with translation keys, in node order; a node the mask leaves out passes over its
// block, so every later node reads its own.
GUEST_FUNCTION(0x210AD0, ModelRig_BlendPose2) {
  uint32_t rig = c.g_ecx;
  uint32_t owner = c.arg(0);
  uint32_t blend = c.arg(1);
  uint32_t mask = c.g_esp + 12;  // the mask words on the stack, word 0 first
  c.icall_this(site(1), guest_addr::PackageRef_Get116, ld32(blend + AnimBlend::kModelRef));
  uint32_t anim_def = c.g_eax != 0 ? ld32(c.g_eax + RigPackageRef::kEntryRecord) : 0;
  if (anim_def == 0) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  uint32_t rig_def = rig_model_def(c, site(2), rig);
  if (rig_def == 0) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  const float one = ldf32(guest_data::FloatOne);
  uint32_t header = ld32(blend + AnimBlend::kHeader);
  uint32_t n = ld8(header + AnimHeader::kRotationBlocks);
  uint32_t out = ld32(owner + RigPose::kEntries);
  float wk = ldf32(blend + AnimBlend::kWeight01);
  float wl = one - ldf32(blend + AnimBlend::kStrength);
  uint32_t data0 = ld32(blend + AnimBlend::kPoseData0) + AnimHeader::kBlocks;
  uint32_t data1 = ld32(blend + AnimBlend::kPoseData1) + AnimHeader::kBlocks;
  {
    GuestLocal q(c, 16);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t rot = out + i * RigPoseEntry::kSize + RigPoseEntry::kRotation;
      if (!rig_mask_bit(mask, i)) {
        guest_fill32(rot, 0u, 3);
        stf32(rot + Vec4::kW, one);
        continue;
      }
      uint32_t block0 = data0 + i * AnimHeader::kBlockSize;
      if (wk == ldf32(guest_data::FloatZero)) {
        GuestVec4{q.addr()}.copy_from(GuestVec4{block0});
      } else {
        c.icall_this(site(3), guest_addr::QuatSlerp, block0, q.addr(),
                     data1 + i * AnimHeader::kBlockSize, wk);
      }
      if (!(wl == ldf32(guest_data::FloatZero)))
        c.icall_this(site(4), guest_addr::QuatSlerp, q.addr(), q.addr(), rot, wl);
      GuestVec4{rot}.copy_from(GuestVec4{q.addr()});
    }
  }
  uint32_t anim_rest = model_def_table(anim_def, ModelDef::kRestTranslations);
  uint32_t rig_rest = model_def_table(rig_def, ModelDef::kRestTranslations);
  float ratio = one;
  if (ldf32(anim_rest + Vec4::kY) != 0.0f)
    // An x87 quotient (rounded with the x87's wide exponent), stored as the float ratio.
    ratio = static_cast<float>(c.fprec_div(ldf32(rig_rest + Vec4::kY), ldf32(anim_rest + Vec4::kY)));
  uint32_t t_mask = header + AnimHeader::kTranslationMask;
  uint32_t a = data0 + n * AnimHeader::kBlockSize;
  uint32_t b = data1 + n * AnimHeader::kBlockSize;
  for (uint32_t j = 0; j < n; ++j) {
    uint32_t tr = out + j * RigPoseEntry::kSize + RigPoseEntry::kTranslation;
    uint32_t rest = rig_rest + 16 * j;
    bool keyed = rig_mask_bit(t_mask, j);
    if (!rig_mask_bit(mask, j)) {
      GuestVec4{tr}.copy_from(GuestVec4{rest});
      if (keyed) {
        a += AnimHeader::kBlockSize;
        b += AnimHeader::kBlockSize;
      }
      continue;
    }
    std::array<float, 4> t;
    if (!keyed) {
      t = GuestVec4{rest}.load();
    } else {
      t = GuestVec4{a}.load();
      if (wk != 0.0f) {
        std::array<float, 4> tb = GuestVec4{b}.load();
        for (uint32_t l = 0; l < 4; ++l) t[l] = t[l] + (tb[l] - t[l]) * wk;
      }
      if (j == 0) t[1] = t[1] * ratio;
      a += AnimHeader::kBlockSize;
      b += AnimHeader::kBlockSize;
    }
    if (wl != 0.0f) {
      std::array<float, 4> prev = GuestVec4{tr}.load();
      for (uint32_t l = 0; l < 4; ++l) t[l] = t[l] + (prev[l] - t[l]) * wl;
    }
    GuestVec4{tr}.store(t);
  }
  if (ld32(rig_def + ModelDef::kChannelCount) != 0)
    c.call_this(site(5), ModelRig_BlendChannels2, rig, owner, blend, rig_def);
  c.set_al(1);
  c.ret(24);
}
