// Root motion of a clip: the flagged axes of the root's pose are the motion the game applies to
// the object itself. Extraction keeps those axes, removal clears them from a frame row's root, and
// the clip's reference pose is taken out of the one and put into the other.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// (0, 0, 0, 1): a cleared translation or the identity rotation.
void put_unit_w(uint32_t v) {
  st32(v + Vec4::kX, 0);
  st32(v + Vec4::kY, 0);
  st32(v + Vec4::kZ, 0);
  st32(v + Vec4::kW, ld32(guest_data::FloatOne));
}

// The clip's reference pose, 0 when it has none.
uint32_t reference_pose(uint32_t clip) {
  uint32_t offset = ld32(clip + AnimClip::kReferencePose);
  return offset == 0 ? 0 : clip + AnimClip::kReferencePose + offset;
}

// The rotation rebuilt from its Euler angles (in the order the flags pick) with the angles that
// `zero_when_set` names (or, with it false, those the flags do not name) set to 0.
void rotation_with_angles_cleared(GuestContext& c, uint32_t ret_angles, uint32_t ret_rebuild, uint32_t rotation,
                                  uint32_t flags, bool zero_when_set) {
  uint32_t order = ld8(guest_data::RootMotionOrderTable + ((flags >> RootMotion::kOrderShift) & RootMotion::kOrderMask));
  GuestLocal angles(c, Vec4::kSize, 4);
  c.icall_this(ret_angles, guest_addr::Transform_GetAngles, rotation, angles.addr(), order);
  const uint32_t bits[3] = {RootMotion::kAngle1, RootMotion::kAngle2, RootMotion::kAngle3};
  for (uint32_t i = 0; i < 3; ++i) {
    bool set = (flags & bits[i]) != 0;
    if (set == zero_when_set) stf32(angles.addr() + 4 * i, 0.0f);
  }
  c.icall_this(ret_rebuild, guest_addr::QuatFromEuler, rotation, angles.addr(), order);
}

}  // namespace

// Moves a pose into (compose) or out of the reference pose's frame: P from the pose, R from the
// reference's rotation and its flagged translation axes; the pose becomes P R, or R^-1 P.
GUEST_FUNCTION(0x219D70, Pose_ApplyReference) {
  uint32_t reference = c.arg(0);
  uint32_t translation = c.arg(1);
  uint32_t rotation = c.arg(2);
  uint32_t flags = c.arg(3);
  bool compose = (c.arg(4) & 0xFF) != 0;
  uint32_t one = ld32(guest_data::FloatOne);
  {
    GuestLocal p(c, Matrix4::kSize, 4);
    GuestLocal r(c, Matrix4::kSize, 4);
    GuestLocal inv(c, Matrix4::kSize, 4);
    GuestLocal m(c, Matrix4::kSize, 4);
    c.icall_this(site(1), guest_addr::QuatToMatrix, p.addr(), rotation);
    st32(p.addr() + Matrix4::element(3, 0), ld32(translation + Vec4::kX));
    st32(p.addr() + Matrix4::element(3, 1), ld32(translation + Vec4::kY));
    st32(p.addr() + Matrix4::element(3, 2), ld32(translation + Vec4::kZ));
    st32(p.addr() + Matrix4::element(3, 3), one);
    c.icall_this(site(2), guest_addr::QuatToMatrix, r.addr(), reference + PoseTransform::kRotation);
    uint32_t ref_t = reference + PoseTransform::kTranslation;
    st32(r.addr() + Matrix4::element(3, 0), (flags & RootMotion::kX) != 0 ? ld32(ref_t + Vec4::kX) : 0u);
    st32(r.addr() + Matrix4::element(3, 1), (flags & RootMotion::kY) != 0 ? ld32(ref_t + Vec4::kY) : 0u);
    st32(r.addr() + Matrix4::element(3, 2), (flags & RootMotion::kZ) != 0 ? ld32(ref_t + Vec4::kZ) : 0u);
    st32(r.addr() + Matrix4::element(3, 3), one);
    if (compose) {
      c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, m.addr(), p.addr(), r.addr());
    } else {
      c.icall_this(site(4), guest_addr::Matrix4_InverseRigid, r.addr(), inv.addr());
      c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply, m.addr(), inv.addr(), p.addr());
    }
    c.icall_this(site(6), guest_addr::Matrix_GetQuat, m.addr(), rotation);
    guest_copy(translation, m.addr() + Matrix4::kTranslation, Vec4::kSize);
  }
  c.ret(20);
}

// Keeps only the flagged axes of a root pose (the motion handed to the caller).
GUEST_FUNCTION(0x219F10, AnimClip_ExtractRootMotion) {
  uint32_t clip = c.g_ecx;
  uint32_t pose = c.arg(0);
  uint32_t flags = c.arg(2);
  uint32_t t = pose + PoseTransform::kTranslation;
  uint32_t q = pose + PoseTransform::kRotation;
  uint32_t g = flags & RootMotion::kTranslation;
  if (g == 0) {
    put_unit_w(t);
  } else if (g != RootMotion::kTranslation) {
    if ((flags & RootMotion::kX) == 0) stf32(t + Vec4::kX, 0.0f);
    if ((flags & RootMotion::kY) == 0) stf32(t + Vec4::kY, 0.0f);
    if ((flags & RootMotion::kZ) == 0) stf32(t + Vec4::kZ, 0.0f);
  }
  uint32_t h = flags & RootMotion::kRotation;
  if (h == 0)
    put_unit_w(q);
  else if (h != RootMotion::kRotation)
    rotation_with_angles_cleared(c, site(1), site(2), q, flags, false);
  uint32_t reference = reference_pose(clip);
  if ((flags & RootMotion::kReference) != 0 && reference != 0)
    c.call_std(site(3), Pose_ApplyReference, reference, t, q, flags, 0u);
  c.ret(12);
}

// Restores a row's root from its raw copies and clears the flagged axes from it (the motion that
// stays in the pose).
GUEST_FUNCTION(0x21A050, AnimClip_RemoveRootMotion) {
  uint32_t clip = c.g_ecx;
  uint32_t row = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t n = ld8(clip + AnimClip::kElementCount);
  uint32_t t = row + AnimFrameRow::kRotations + 16 * n;
  uint32_t q = row + AnimFrameRow::kRotations;
  guest_copy(t, row + AnimFrameRow::kRawRootTranslation, Vec4::kSize);
  guest_copy(q, row + AnimFrameRow::kRawRootRotation, Vec4::kSize);
  uint32_t g = flags & RootMotion::kTranslation;
  if (g == RootMotion::kTranslation) {
    put_unit_w(t);
  } else if (g != 0) {
    if ((flags & RootMotion::kX) != 0) stf32(t + Vec4::kX, 0.0f);
    if ((flags & RootMotion::kY) != 0) stf32(t + Vec4::kY, 0.0f);
    if ((flags & RootMotion::kZ) != 0) stf32(t + Vec4::kZ, 0.0f);
  }
  uint32_t h = flags & RootMotion::kRotation;
  if (h == RootMotion::kRotation)
    put_unit_w(q);
  else if (h != 0)
    rotation_with_angles_cleared(c, site(1), site(2), q, flags, true);
  uint32_t reference = reference_pose(clip);
  if ((flags & RootMotion::kReference) != 0 && reference != 0)
    c.call_std(site(3), Pose_ApplyReference, reference, t, q, flags, 1u);
  c.ret(8);
}

// The raw root pose of an integer frame (the tag-0 record for frame 0, a decoded row, or a
// decode of the root alone), reduced to its root motion.
GUEST_FUNCTION(0x21A310, AnimClip_GetRootMotion) {
  uint32_t clip = c.g_ecx;
  uint32_t frame = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t ignored = c.arg(2);
  uint32_t flags = c.arg(3);
  if (frame == 0 && (ld8(clip + AnimClip::kTags) & (1u << AnimClip::kTagRootPose)) != 0) {
    c.icall_this(site(1), guest_addr::TaggedBlock_Find, clip + AnimClip::kTags,
                 static_cast<uint32_t>(AnimClip::kTagRootPose));
    guest_copy(out, c.g_eax, PoseTransform::kSize);
  } else {
    uint32_t root = anim_clip_root(clip);
    c.icall_this(site(2), guest_addr::AnimClip_FindFrameRow, clip, root, frame);
    uint32_t row = c.g_eax;
    if (row != 0 && ld8(row + AnimFrameRow::kElementsDecoded) != 0) {
      guest_copy(out + PoseTransform::kTranslation, row + AnimFrameRow::kRawRootTranslation, Vec4::kSize);
      guest_copy(out + PoseTransform::kRotation, row + AnimFrameRow::kRawRootRotation, Vec4::kSize);
    } else {
      c.icall_this(site(3), guest_addr::TaggedBlock_Find, clip + AnimClip::kTags,
                   static_cast<uint32_t>(AnimClip::kTagDecoderData));
      uint32_t tag_data = c.g_eax;
      GuestLocal ctx(c, FrameSampleContext::kSize, 4);
      GuestLocal request(c, ElementSet::kSize, 4);
      GuestLocal translated(c, ElementSet::kSize, 4);
      put_frame_sample_context(ctx.addr(), clip, frame, tag_data);
      put_root_only_sets(request.addr(), translated.addr());
      uint32_t data = clip + AnimClip::kCurves + ld32(clip + AnimClip::kCurves);
      c.icall_this(site(4), guest_addr::AnimCurves_SamplePose, clip, data, 1u, frame, request.addr(),
                   translated.addr(), out + PoseTransform::kTranslation, out + PoseTransform::kRotation, ctx.addr(),
                   0u);
    }
  }
  c.call_this(site(5), AnimClip_ExtractRootMotion, clip, out, ignored, flags);
  c.ret(16);
}
