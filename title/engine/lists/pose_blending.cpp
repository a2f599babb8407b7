// Pose blending: a channel's pose blended into the pose built so far (under its bone masks and
// the level of detail's), the channels sampled in layers into a small pose, and the root motion
// of the channels' animations from their first to their last frame.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

void pose_set_empty(uint32_t sample) {
  for (uint32_t n = 0; n < 4; ++n) stf32(sample + MotionSample::kPosition + 4 * n, 0.0f);
  for (uint32_t n = 0; n < 3; ++n) stf32(sample + MotionSample::kRotation + 4 * n, 0.0f);
  st32(sample + MotionSample::kRotation + Vec4::kW, ld32(guest_data::FloatOne));
}

// sample = sample + (other - sample) x t lane by lane; rotation slerped from sample's to
// other's at t through a temporary.
void pose_blend_sample(GuestContext& c, uint32_t ret, uint32_t sample, uint32_t other, float t,
                       uint32_t temp) {
  for (uint32_t n = 0; n < 4; ++n) {
    float a = ldf32(sample + MotionSample::kPosition + 4 * n);
    float b = ldf32(other + MotionSample::kPosition + 4 * n);
    stf32(sample + MotionSample::kPosition + 4 * n, a + (b - a) * t);
  }
  c.icall_this(ret, guest_addr::QuatSlerp, sample + MotionSample::kRotation, temp,
               other + MotionSample::kRotation, t);
  GuestVec4{sample + MotionSample::kRotation}.copy_from({temp});
}

// Whether channel i drives the root: weight not below the threshold (unordered counts as not
// below), root bone in its masks, and an item. Answers the head item or 0.
uint32_t pose_root_item(uint32_t self, uint32_t i, float* weight) {
  uint32_t channel = AnimatedModel::slot(self, i);
  float w = ldf32(channel + PoseBlend::kChannelWeight);
  *weight = w;
  if (w < ldf32(guest_data::FloatThousandth)) return 0;
  if ((ld32(channel + PoseBlend::kChannelMasks) & 1) == 0) return 0;
  uint32_t head = ld32(channel + List::kHead);
  return head != 0 ? head - 4 : 0;
}

}  // namespace

// Blends the channel's pose (PoseChannel) into the accumulated pose (PoseAccum) for count bones
// by the channel's weight; only the bones of its masks (all when they are empty), narrowed to the
// level of detail's bones when its code asks for that.
GUEST_FUNCTION(0x1FAAB0, AnimatedModel_BlendPoseBuffers) {
  uint32_t self = c.g_ecx;
  uint32_t channel = c.arg(0);
  uint32_t count = c.arg(1);
  float t = ldf32(channel + PoseBlend::kChannelWeight);
  uint32_t masks[4];
  for (uint32_t n = 0; n < 4; ++n) masks[n] = ld32(channel + PoseBlend::kChannelMasks + 4 * n);
  bool masked = (masks[0] | masks[1] | masks[2] | masks[3]) != 0;
  if (!masked)
    for (uint32_t& m : masks) m = 0xFFFFFFFFu;
  if ((ld8(self + AnimatedModel::kLevel) & PoseBlend::kLodMasked) != 0) {
    uint32_t entry = ld32(ld32(self + AnimatedModel::kInstance) + AnimatedModelNode::kInstanceLod);
    for (uint32_t n = 0; n < 4; ++n) masks[n] &= ld32(entry + PoseBlend::kLodMasks + 4 * n);
    masked = true;
  }
  uint32_t accum = ld32(guest_data::PoseAccum);
  uint32_t pose = ld32(guest_data::PoseChannel);
  {
    GuestLocal temp(c, 16, 4);
    for (uint32_t i = 0; i < count && i < MotionSample::kMaxBones; ++i) {
      if (masked && (masks[i >> 5] & (1u << (i & 31))) == 0) continue;
      pose_blend_sample(c, site(1), accum + MotionSample::kSize * i, pose + MotionSample::kSize * i,
                        t, temp.addr());
    }
  }
  c.ret(8);
}

// Samples the channels that drive the root into pose (count records, emptied first): the first
// such channel's head item writes the pose; each later one samples into a temporary that is
// blended over it by the channel's weight. AL = the first item's answer, or 2 when none.
// The title keeps a temporary of two records; it is made as large as count here so that a
// larger count cannot write past it.
GUEST_FUNCTION(0x1FB4F0, AnimatedModel_SampleChannels) {
  uint32_t self = c.g_ecx;
  uint32_t pose = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t key = c.arg(2);
  int32_t count = static_cast<int32_t>(c.arg(3));
  for (int32_t j = 0; j < count; ++j) pose_set_empty(pose + MotionSample::kSize * static_cast<uint32_t>(j));
  uint32_t records = count > static_cast<int32_t>(PoseBlend::kSampleTemporaries)
                         ? static_cast<uint32_t>(count)
                         : PoseBlend::kSampleTemporaries;
  if (records > MotionSample::kMaxBones) records = MotionSample::kMaxBones;
  uint8_t result = 2;
  uint32_t contributions = 0;
  {
    GuestLocal temp(c, MotionSample::kSize * records + 16, 4);
    uint32_t slerp = temp.addr() + MotionSample::kSize * records;
    for (uint32_t i = 0; i < ld8(self + AnimatedModel::kSlotsInUse); ++i) {
      float w;
      uint32_t item = pose_root_item(self, i, &w);
      if (item == 0) continue;
      uint32_t lod = ld8(self + AnimatedModel::kLevel);
      if (contributions == 0) {
        c.vcall(site(1), item, PoseBlend::kItemSlotSample, pose, flags, key, lod);
        result = c.al();
      } else {
        c.vcall(site(2), item, PoseBlend::kItemSlotSample, temp.addr(), flags, key, lod);
        for (uint32_t j = 0; j < static_cast<uint32_t>(count) && j < records; ++j)
          pose_blend_sample(c, site(3), pose + MotionSample::kSize * j,
                            temp.addr() + MotionSample::kSize * j, w, slerp);
      }
      ++contributions;
    }
  }
  c.set_al(result);
  c.ret(16);
}

// The root motion of the channels' animations from their first to their last frame, blended in
// layers by the channels' weights: out.position = end - start, out.rotation = end x start*. AL =
// 1, or 0 when a contributing channel's animation did not resolve.
GUEST_FUNCTION(0x1FADF0, AnimatedModel_GetChannelMotion) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  pose_set_empty(out);
  uint32_t contributions = 0;
  uint8_t complete = 1;
  {
    GuestLocal locals(c, MotionSample::kSize * 4 + 16, 4);
    uint32_t start = locals.addr();
    uint32_t end = start + MotionSample::kSize;
    uint32_t a = end + MotionSample::kSize;
    uint32_t b = a + MotionSample::kSize;
    uint32_t slerp = b + MotionSample::kSize;
    for (uint32_t i = 0; i < ld8(self + AnimatedModel::kSlotsInUse); ++i) {
      float w;
      uint32_t item = pose_root_item(self, i, &w);
      if (item == 0) continue;
      c.vcall(site(1), item, PoseBlend::kItemSlotDescriptor);
      if (!class_chain_contains(c.g_eax, guest_data::ClipPoseLayer_TypeDescriptor)) continue;
      uint32_t package = ld32(self + AnimatedModel::kPackageRef);
      uint32_t root = package != 0 ? ld32(package + AnimatedModelNode::kPackageRoot) : 0;
      uint32_t ref = ld32(item + PoseBlend::kItemRefs) +
                     PoseBlend::kRefSize * ld16(item + PoseBlend::kItemRefIndex);
      c.icall_this(site(2), guest_addr::TrackKey_GetRoot, ref, root);
      root = c.g_eax;
      c.icall_this(site(3), guest_addr::TrackKey_GetClip, ref, root);
      uint32_t data = c.g_eax;
      if (data == 0) {
        complete = 0;
        continue;
      }
      c.icall_this(site(4), guest_addr::AnimClip_GetRootMotion, data, 0u, a, PoseBlend::kSampleLanes,
                   PoseBlend::kSampleParts);
      uint32_t last = static_cast<uint32_t>(ld16(data + PoseBlend::kAnimFrames)) - 1;
      c.icall_this(site(5), guest_addr::AnimClip_GetRootMotion, data, last, b,
                   PoseBlend::kSampleLanes, PoseBlend::kSampleParts);
      if (contributions == 0) {
        guest_copy(start, a, MotionSample::kSize);
        guest_copy(end, b, MotionSample::kSize);
      } else {
        pose_blend_sample(c, site(6), start, a, w, slerp);
        pose_blend_sample(c, site(7), end, b, w, slerp);
      }
      ++contributions;
    }
    if (contributions != 0) {
      for (uint32_t n = 0; n < 4; ++n)
        stf32(out + 4 * n, ldf32(end + 4 * n) - ldf32(start + 4 * n));
      uint32_t sr = start + MotionSample::kRotation;
      uint32_t er = end + MotionSample::kRotation;
      float sx = ldf32(sr), sy = ldf32(sr + Vec4::kY), sz = ldf32(sr + Vec4::kZ),
            sw = ldf32(sr + Vec4::kW);
      float ex = ldf32(er), ey = ldf32(er + Vec4::kY), ez = ldf32(er + Vec4::kZ),
            ew = ldf32(er + Vec4::kW);
      uint32_t r = out + MotionSample::kRotation;
      stf32(r, ew * -sx + ex * sw + ey * -sz - ez * -sy);
      stf32(r + Vec4::kY, ew * -sy + ey * sw + ez * -sx - ex * -sz);
      stf32(r + Vec4::kZ, ew * -sz + ez * sw + ex * -sy - ey * -sx);
      stf32(r + Vec4::kW, ew * sw - ex * -sx - ey * -sy - ez * -sz);
    }
  }
  c.set_al(complete);
  c.ret(4);
}
