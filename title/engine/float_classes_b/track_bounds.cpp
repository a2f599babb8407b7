// The box a blend track's animation occupies at its phase: each clip's own box placed by the part
// of its root pose that is not handed out as root motion, blended over the segment's keys.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/track_access.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Leaves out as it was when the track has no root or when no key of the segment yields a clip. A
// single contributing key has its placed box copied unblended; two are mixed by the segment's
// fraction.
void track_bounds(GuestContext& c, GuestSite site, uint32_t self, uint32_t out) {
  uint32_t root = blend_track_root(self);
  if (root == 0) return;
  BlendSegment seg = blend_track_segment(c, site(1), self);
  uint32_t keys = seg.fraction > ldf32(guest_data::FloatThousandth) ? 2 : 1;
  GuestLocal boxes(c, 2 * ClipBox::kSize, 4);
  uint32_t count = 0;
  for (uint32_t k = 0; k < keys; ++k) {
    uint32_t key = blend_track_key(self, seg.index + k);
    uint32_t clip = blend_track_key_clip(c, site(2), key, root);
    // A key without a clip is skipped, so count rather than k picks the slot, and a second key
    // contributing alone still lands in slot 0.
    if (clip == 0) continue;
    KeyFrames frames = blend_track_key_frames(key, clip);
    double r = blend_track_key_offset(c, site(3), self, frames.span);
    // Truncates toward zero: first frame -20 with an offset of 8.5 gives -11.5 and so frame -11.
    int32_t frame = sse_cvt_to_int32(c.fprec_add(static_cast<double>(frames.first), r), 0, true);
    uint32_t w = ((ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagKeysLoaded) != 0
                      ? ld16(self + BlendTrack::kKeyListBits)
                      : ld16(clip + AnimClip::kRootMotionFlags)) &
                 RootMotion::kMask;
    // Asks for just the axes not handed out as root motion. The subtrahend is a subset of
    // kPoseAxes, so nothing borrows: clip flags 0x8100 mask to 0x0100 and leave 0x3E00.
    uint32_t m = RootMotion::kPoseAxes - (w & RootMotion::kPoseAxes);
    GuestLocal pose(c, PoseTransform::kSize, 4);
    c.icall_this(site(4), guest_addr::AnimClip_GetRootMotion, clip, static_cast<uint32_t>(frame), pose.addr(),
                 ExtraElements::kRootMotionPass, m);
    uint32_t reference = ld32(clip + AnimClip::kReferencePose);
    // The stored offset counts from its own field, and 0 means no reference pose. The pose has to
    // be changed here, before the matrix is built from it.
    if ((w & RootMotion::kReference) != 0 && reference != 0)
      c.icall_std(site(5), guest_addr::Pose_ApplyReference, clip + AnimClip::kReferencePose + reference,
                  pose.addr() + PoseTransform::kTranslation, pose.addr() + PoseTransform::kRotation, w, 1u);
    GuestLocal placing(c, Matrix4::kSize, 4);
    c.icall_this(site(6), guest_addr::QuatToMatrix, placing.addr(), pose.addr() + PoseTransform::kRotation);
    // Follows QuatToMatrix so that whatever it left in the translation row is replaced; w is
    // stored separately because only x, y and z are copied.
    guest_copy(placing.addr() + Matrix4::kTranslation, pose.addr() + PoseTransform::kTranslation, 12);
    st32(placing.addr() + Matrix4::kTranslation + Vec4::kW, ld32(guest_data::FloatOne));
    c.vcall(site(7), clip, AnimClip::kSlotBox);
    uint32_t box = boxes.addr() + ClipBox::kSize * count;
    // Aabb_Transform works on the box in place, so it gets a copy and the clip's own box stays
    // unchanged.
    guest_copy(box, c.g_eax, ClipBox::kSize);
    c.icall_this(site(8), guest_addr::Aabb_Transform, box, placing.addr());
    ++count;
  }
  if (count == 1) {
    guest_copy(out, boxes.addr(), ClipBox::kSize);
  } else if (count == 2) {
    double f = static_cast<double>(seg.fraction);
    // The fourth components are blended as well. With f 0.25, values -1 and -3 give -1 + 0.25 x -2
    // = -1.5.
    for (uint32_t i = 0; i < ClipBox::kFloats; ++i) {
      double a = static_cast<double>(ldf32(boxes.addr() + 4 * i));
      double b = static_cast<double>(ldf32(boxes.addr() + ClipBox::kSize + 4 * i));
      stf32(out + 4 * i, static_cast<float>(c.fprec_add(a, c.fprec_mul(f, c.fprec_sub(b, a)))));
    }
  }
}

}  // namespace

// The second argument is not read.
GUEST_FUNCTION(0x216050, BlendTrack_GetBounds) {
  track_bounds(c, site, c.g_ecx, c.arg(0));
  c.ret(8);
}
