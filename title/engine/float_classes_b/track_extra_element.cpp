// The pose of a named element of a clip's second element set at a blend track's phase: found by
// ID in the clips of the segment's keys (or answered by the model for a clip without it), sampled
// and blended, with the values its descriptor carries.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/track_access.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

inline constexpr uint32_t kFlagRootMotion = 0x1;   // apply root-motion flags to the samples
inline constexpr uint32_t kFlagAskModel = 0x2;     // the model answers for a clip without the element
// This bit lies outside RootMotion::kMask, so it selects the source without reaching the sampler:
// an argument of 0x8F01 passes on 0x0F00.
inline constexpr uint32_t kFlagOwnRootMotion = 0x8000;  // the root-motion flags are this argument's
inline constexpr uint32_t kModelPoseMode = 4;      // the model's pose left in the model's frame

// The descriptor of the element in the clip's second set, 0 when the set lacks it.
uint32_t find_descriptor(uint32_t clip, uint32_t id, uint32_t* index) {
  // Either a zero count or a zero offset means an empty set. The offset counts from the kExtraSet
  // field itself, not from the start of the clip.
  uint32_t size = ld16(clip + AnimClip::kExtraCount);
  uint32_t offset = ld32(clip + AnimClip::kExtraSet);
  if (size == 0 || offset == 0) return 0;
  uint32_t first = clip + AnimClip::kExtraSet + offset + ExtraElementDesc::kFirst;
  for (uint32_t i = 0; i < size; ++i) {
    uint32_t desc = first + ExtraElementDesc::kSize * i;
    // The first match wins, and index is written only then.
    if (ld32(desc + ExtraElementDesc::kId) == id) {
      *index = i;
      return desc;
    }
  }
  return 0;
}

// Returns the address of the record that supplied the values: the first contributing key's
// descriptor, or the scratch record once the model has answered. Returns 0 when nothing was found;
// out is then unwritten, because the writes to it come after the loop.
uint32_t sample_extra_element(GuestContext& c, GuestSite site, uint32_t self, uint32_t model, uint32_t id,
                              uint32_t out, uint32_t flags) {
  uint32_t root = blend_track_root(self);
  if (root == 0) return 0;
  BlendSegment seg = blend_track_segment(c, site(1), self);
  uint8_t model_flags = ld8(model + TrackOwner::kPoseFlags);
  uint32_t keys = 1;
  if ((model_flags & TrackOwner::kPoseSingleClip) != 0)
    seg.fraction = 0.0f;
  else if (seg.fraction > ldf32(guest_data::FloatThousandth))
    keys = 2;
  GuestLocal samples(c, 2 * PoseTransform::kSize, 4);
  GuestLocal scratch(c, ElementPose::kSize, 4);
  GuestLocal cursor(c, 4, 4);
  uint32_t count = 0;
  uint32_t supplier = 0;
  bool found = false;
  for (uint32_t k = 0; k < keys; ++k) {
    uint32_t key = blend_track_key(self, seg.index + k);
    uint32_t clip = blend_track_key_clip(c, site(2), key, root);
    // One key without a clip ends the whole call, even if an earlier key was already sampled.
    if (clip == 0) return 0;
    uint32_t sample = samples.addr() + PoseTransform::kSize * count;
    uint32_t index = 0;
    uint32_t desc = find_descriptor(clip, id, &index);
    if (desc != 0) {
      KeyFrames frames = blend_track_key_frames(key, clip);
      int32_t end = frames.first + frames.span;
      double r = blend_track_key_offset(c, site(3), self, frames.span);
      // Narrowed to float first, so the frame, the whole-frame test and the sub-frame sampler all
      // work from the same position.
      float x = static_cast<float>(c.fprec_add(static_cast<double>(frames.first), r));
      int32_t frame = sse_cvt_to_int32(static_cast<double>(x), 0, true);
      uint32_t m = 0;
      if ((flags & kFlagRootMotion) != 0) {
        uint32_t source = (flags & kFlagOwnRootMotion) != 0 ? flags
                          : (ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagKeysLoaded) != 0
                              ? ld16(self + BlendTrack::kKeyListBits)
                              : ld16(clip + AnimClip::kRootMotionFlags);
        m = source & RootMotion::kMask;
      }
      // A sub-frame sample needs a position past the frame and a following frame below end. With a
      // range of 0 to 10, x 9.5 gives frame 9, and 9 + 1 is not below 10, so frame 9 is taken
      // whole.
      bool whole = (model_flags & TrackOwner::kPoseWholeFrames) != 0 ||
                   !(c.fprec_sub(static_cast<double>(x), static_cast<double>(frame)) >
                     static_cast<double>(ldf32(guest_data::FloatZero))) ||
                   !(frame + 1 < end);
      if (whole)
        c.icall_this(site(4), guest_addr::AnimClip_GetExtraElement, clip, static_cast<uint32_t>(frame), index, sample, m);
      else
        c.icall_this(site(5), guest_addr::AnimClip_SampleExtraElement, clip, std::bit_cast<uint32_t>(x), index, sample,
                     m);
      // The count moves on only when the sampler answers, so the slot of a refused sample is
      // reused by the next key.
      if (c.al() != 0) {
        ++count;
        // The first contributing key supplies the values; a later descriptor adds only its frame
        // byte. Clearing kByte46 here gives the OR below a known start.
        if (supplier == 0) {
          st16(scratch.addr() + ElementPose::kWord44, ld16(desc + ExtraElementDesc::kWord));
          st8(scratch.addr() + ElementPose::kByte47, ld8(desc + ExtraElementDesc::kByte));
          guest_copy(scratch.addr() + ElementPose::kFloats, desc + ExtraElementDesc::kFloats, 12);
          st8(scratch.addr() + ElementPose::kByte46, 0);
          found = true;
          supplier = desc;
        }
        // A self-relative offset to one byte per frame, 0 when there are none. The bytes of both
        // keys are ORed, so 0x10 and 0x02 give 0x12.
        uint32_t bytes = ld32(desc + ExtraElementDesc::kFrameBytes);
        if (bytes != 0) {
          uint32_t b = desc + ExtraElementDesc::kFrameBytes + bytes + static_cast<uint32_t>(frame);
          st8(scratch.addr() + ElementPose::kByte46, ld8(scratch.addr() + ElementPose::kByte46) | ld8(b));
        }
      }
    } else if ((flags & kFlagAskModel) != 0) {
      // The cursor is reset for each key, so the second query does not continue from where the
      // first one stopped.
      st32(cursor.addr(), 0);
      c.icall_this(site(6), guest_addr::AnimatedModel_FindTablePoint, model, id, scratch.addr(), kModelPoseMode,
                   cursor.addr());
      if (c.g_eax != 0) {
        // The model writes into the same scratch record that holds the descriptor values, so its
        // answer takes over as supplier even after an earlier key had set one.
        guest_copy(sample, scratch.addr(), PoseTransform::kSize);
        ++count;
        found = true;
        supplier = scratch.addr();
      }
    }
  }
  if (!found) return supplier;
  uint32_t s0 = samples.addr();
  // A true found implies at least one sample, so the other branch has exactly two.
  if (count == 1) {
    guest_copy(out, s0, PoseTransform::kSize);
  } else {
    uint32_t s1 = s0 + PoseTransform::kSize;
    double f = static_cast<double>(seg.fraction);
    for (uint32_t i = 0; i < 4; ++i) {
      double a = static_cast<double>(ldf32(s0 + PoseTransform::kTranslation + 4 * i));
      double b = static_cast<double>(ldf32(s1 + PoseTransform::kTranslation + 4 * i));
      stf32(out + ElementPose::kTranslation + 4 * i,
            static_cast<float>(c.fprec_add(a, c.fprec_mul(f, c.fprec_sub(b, a)))));
    }
    c.icall_this(site(7), guest_addr::QuatSlerp, s0 + PoseTransform::kRotation, out + ElementPose::kRotation,
                 s1 + PoseTransform::kRotation, std::bit_cast<uint32_t>(seg.fraction));
  }
  // Replaces the fourth component that the copy or the blend carried over from the samples.
  st32(out + ElementPose::kTranslation + Vec4::kW, ld32(guest_data::FloatOne));
  // One copy takes everything from kFloats to the end of the record: the floats, kWord44, kByte46
  // and kByte47.
  guest_copy(out + ElementPose::kFloats, scratch.addr() + ElementPose::kFloats, ElementPose::kSize - ElementPose::kFloats);
  return supplier;
}

}  // namespace

GUEST_FUNCTION(0x215A20, BlendTrack_SampleExtraElement) {
  c.g_eax = sample_extra_element(c, site, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), c.arg(3));
  c.ret(16);
}
