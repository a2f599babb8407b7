// Poses given to a model instance (the rig) as a whole: the two-key blend of a track's sampled
// frame rows mixed into a target pose, and the shared pose buffer copied into the element records.
#include <array>

#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

using Vec4f = std::array<float, 4>;

// a + k (b - a), lane by lane.
Vec4f lerp4(const Vec4f& a, const Vec4f& b, float k) {
  Vec4f r;
  for (uint32_t l = 0; l < 4; ++l) r[l] = a[l] + k * (b[l] - a[l]);
  return r;
}

}  // namespace

// this = instance; (target pose, TrackSampleBlock*, element mask words 0 to 3). Pops 24; AL = 1
// when applied, 0 without model data. Each key's rotation and translation interpolated between
// its two frames, the keys by the blend fraction, the result mixed into the target by the weight;
// masked-out elements get the identity rotation and the default translation.
GUEST_FUNCTION(0x2110B0, TrackPose_ApplyBlend) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t block = c.arg(1);
  uint32_t mask = c.g_esp + 12;
  c.icall_this(site(1), guest_addr::PackageRef_Get116, ld32(block + TrackSampleBlock::kModelRef));
  uint32_t def = c.g_eax != 0 ? ld32(c.g_eax + RigPackageRef::kEntryRecord) : 0;
  if (def == 0) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  const float zero = ldf32(guest_data::FloatZero);
  const float one = ldf32(guest_data::FloatOne);
  uint32_t clip0 = ld32(block + TrackSampleBlock::kClip0);
  uint32_t clip1 = ld32(block + TrackSampleBlock::kClip1);
  uint32_t n = ld8(clip0 + AnimHeader::kRotationBlocks);
  uint32_t rows[4];
  for (uint32_t r = 0; r < 4; ++r) rows[r] = ld32(block + 4 * r) + AnimHeader::kBlocks;
  float f0 = ldf32(block + TrackSampleBlock::kFraction0);
  float f1 = ldf32(block + TrackSampleBlock::kFraction1);
  float b = ldf32(block + TrackSampleBlock::kBlend);
  float keep = one - ldf32(block + TrackSampleBlock::kWeight);
  uint32_t entries = ld32(target + RigPose::kEntries);
  if (n != 0) {
    {
      GuestLocal a(c, 16);
      GuestLocal cq(c, 16);
      GuestLocal q(c, 16);
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t rot = entries + i * RigPoseEntry::kSize + RigPoseEntry::kRotation;
        if (!rig_mask_bit(mask, i)) {
          GuestVec4{rot}.store({0.0f, 0.0f, 0.0f, one});
          continue;
        }
        uint32_t off = i * AnimHeader::kBlockSize;
        if (f0 != zero) {
          c.icall_this(site(2), guest_addr::QuatSlerp, rows[0] + off, a.addr(), rows[1] + off, f0);
        } else {
          GuestVec4{a.addr()}.copy_from(GuestVec4{rows[0] + off});
        }
        if (f1 != zero) {
          c.icall_this(site(3), guest_addr::QuatSlerp, rows[2] + off, cq.addr(), rows[3] + off, f1);
        } else {
          GuestVec4{cq.addr()}.copy_from(GuestVec4{rows[2] + off});
        }
        c.icall_this(site(4), guest_addr::QuatSlerp, a.addr(), q.addr(), cq.addr(), b);
        if (keep != zero)
          c.icall_this(site(5), guest_addr::QuatSlerp, q.addr(), q.addr(), rot, keep);
        GuestVec4{rot}.copy_from(GuestVec4{q.addr()});
      }
    }
    uint32_t defaults = guest_self_relative(def + ModelDef::kRestTranslations);
    uint32_t trans[4];
    for (uint32_t r = 0; r < 4; ++r) trans[r] = rows[r] + n * AnimHeader::kBlockSize;
    uint32_t k0 = 0;
    uint32_t k1 = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t tr = entries + i * RigPoseEntry::kSize + RigPoseEntry::kTranslation;
      Vec4f d = GuestVec4{defaults + 16 * i}.load();
      Vec4f t;
      if (!rig_mask_bit(mask, i)) {
        t = d;
      } else {
        Vec4f ta = d;
        if (rig_mask_bit(clip0 + AnimHeader::kTranslationMask, i)) {
          ta = GuestVec4{trans[0] + 16 * k0}.load();
          if (f0 != zero) ta = lerp4(ta, GuestVec4{trans[1] + 16 * k0}.load(), f0);
          ++k0;
        }
        Vec4f tc = d;
        if (rig_mask_bit(clip1 + AnimHeader::kTranslationMask, i)) {
          tc = GuestVec4{trans[2] + 16 * k1}.load();
          if (f1 != zero) tc = lerp4(tc, GuestVec4{trans[3] + 16 * k1}.load(), f1);
          ++k1;
        }
        t = lerp4(ta, tc, b);
      }
      if (keep != zero) t = lerp4(t, GuestVec4{tr}.load(), keep);
      GuestVec4{tr}.store(t);
    }
  }
  c.icall_this(site(6), guest_addr::ModelRig_BlendChannels4, self, target, block);
  c.set_al(1);
  c.ret(24);
}

// this = instance. The shared pose buffer's entries copied into the element records (only the
// masked ones when the instance's mask is in use); matrices and prepared render data out of date.
GUEST_FUNCTION(0x2119F0, ModelInstance_CopySharedPose) {
  uint32_t self = c.g_ecx;
  uint32_t records = ld32(self + ModelRig::kNodeBlock);
  if (records == 0) {
    c.ret(0);
    return;
  }
  uint32_t source = ld32(guest_data::PoseAccum);
  int32_t count = lds32(self + ModelRig::kNodeCount);
  uint32_t mask_record = ld32(self + ModelRig::kMaskSource);
  bool masked =
      mask_record != 0 && (ld8(mask_record + RigMaskSource::kFlags) & RigMaskSource::kInUse) != 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t k = static_cast<uint32_t>(i);
    if (masked && !rig_mask_bit(mask_record + RigMaskSource::kMask, k)) continue;
    for (uint32_t w = 0; w < 8; ++w)
      st32(records + k * RigNode::kSize + RigNode::kTranslation + 4 * w,
           ld32(source + k * RigPoseEntry::kSize + 4 * w));
  }
  st8(self + ModelRig::kMatricesReady, 0);
  st8(self + ModelRig::kStateFlags, 0);
  c.ret(0);
}
