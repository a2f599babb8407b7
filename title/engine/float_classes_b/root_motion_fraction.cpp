// Root motion between two frames of a clip (from the cached rows when the frame before is cached,
// from the curves otherwise), and the elements of the clip's second element set, which are never
// cached.
#include <bit>

#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The context of a position between frames f and f + 1.
void put_between_frames_context(uint32_t ctx, uint32_t clip, int32_t f, uint32_t data) {
  // put_frame_sample_context puts f in both frame words (frame 6 gives 6 and 6), so the second
  // word is overwritten after that call; in the other order f + 1 would be lost.
  put_frame_sample_context(ctx, clip, static_cast<uint32_t>(f), data);
  st32(ctx + FrameSampleContext::kSecondFrame, static_cast<uint32_t>(f + 1));
}

// The decoding shared by the two element-set routines: the element's pose into out, or the
// neutral pose when the set has no such element; then the root motion taken out of the
// translation and the reference pose composed in. `frame_word` is the integer frame or the
// float position, `frame` the integer frame of the context.
bool extra_element(GuestContext& c, GuestSite site, bool fractional) {
  uint32_t clip = c.g_ecx;
  uint32_t frame_word = c.arg(0);
  int32_t element = static_cast<int32_t>(c.arg(1));
  uint32_t out = c.arg(2);
  uint32_t flags = c.arg(3);
  // A position of 6.5 gives frame 6 for the context, while the float itself still goes to the
  // sampler, which needs the fraction.
  int32_t frame = fractional ? sse_cvt_to_int32(std::bit_cast<float>(frame_word), 0, true)
                             : static_cast<int32_t>(frame_word);
  uint32_t k = ld16(clip + AnimClip::kExtraCount);
  // The count is capped before the range test, so in a set of 40 the elements 32 to 39 are treated
  // as missing.
  if (k > ExtraElements::kReachable) k = ExtraElements::kReachable;
  bool exists = k != 0 && element < static_cast<int32_t>(k);
  if (exists) {
    // Both offsets are relative: the first to the address of the field that holds it, the second
    // to the start of the block.
    uint32_t block = clip + AnimClip::kExtraSet + ld32(clip + AnimClip::kExtraSet);
    uint32_t data = block + ld32(block + ExtraElements::kCurves);
    // The sampler fills arrays indexed by element number, so whole arrays are reserved although a
    // single slot of each is copied out below.
    GuestLocal translations(c, ExtraElements::kArrayBytes, 4);
    GuestLocal rotations(c, ExtraElements::kArrayBytes, 4);
    GuestLocal request(c, ElementSet::kSize, 4);
    GuestLocal translated(c, ElementSet::kSize, 4);
    GuestLocal ctx(c, FrameSampleContext::kSize, 4);
    guest_fill32(request.addr(), 0, ElementSet::kWords);
    // Element 3 sets bit 3 of word 0, a request of 8, so the sampler is asked for that element
    // alone.
    st32(request.addr() + 4 * (static_cast<uint32_t>(element) / 32), 1u << (static_cast<uint32_t>(element) % 32));
    guest_fill32(translated.addr(), 0xFFFFFFFFu, ElementSet::kWords);
    if (fractional)
      put_between_frames_context(ctx.addr(), clip, frame, 0);
    else
      put_frame_sample_context(ctx.addr(), clip, static_cast<uint32_t>(frame), 0);
    c.icall_this(site(1), fractional ? guest_addr::AnimCurves_SamplePoseAtTime : guest_addr::AnimCurves_SamplePose,
                 clip, data, k, frame_word, request.addr(), translated.addr(), translations.addr(), rotations.addr(),
                 ctx.addr(), 1u);
    guest_copy(out + PoseTransform::kTranslation, translations.addr() + Vec4::kSize * static_cast<uint32_t>(element),
               Vec4::kSize);
    guest_copy(out + PoseTransform::kRotation, rotations.addr() + Vec4::kSize * static_cast<uint32_t>(element),
               Vec4::kSize);
  } else {
    // Words 0 to 6 are cleared and word 7, the rotation's w, becomes one: a zero translation with
    // the identity rotation.
    guest_fill32(out, 0, 7);
    st32(out + PoseTransform::kRotation + Vec4::kW, ld32(guest_data::FloatOne));
  }
  // This step also runs for a missing element, whose zero translation then ends up as minus the
  // root motion.
  uint32_t motion = flags & (RootMotion::kTranslation | RootMotion::kRotation);
  if (motion != 0) {
    GuestLocal r(c, PoseTransform::kSize, 4);
    c.icall_this(site(2), fractional ? guest_addr::AnimClip_SampleRootMotion : guest_addr::AnimClip_GetRootMotion,
                 clip, frame_word, r.addr(), ExtraElements::kRootMotionPass, motion);
    // The four translation words are reduced, w included: 7 less a root motion of 1 leaves 6. The
    // rotation in out stays as decoded.
    for (uint32_t i = 0; i < 4; ++i)
      stf32(out + 4 * i, ldf32(out + 4 * i) - ldf32(r.addr() + 4 * i));
  }
  uint32_t offset = ld32(clip + AnimClip::kReferencePose);
  // A zero offset means the clip has no reference pose; it has to be tested before the addition,
  // which would otherwise give the address of the offset field itself.
  if ((flags & RootMotion::kReference) != 0 && offset != 0)
    c.icall_std(site(3), guest_addr::Pose_ApplyReference, clip + AnimClip::kReferencePose + offset,
                out + PoseTransform::kTranslation, out + PoseTransform::kRotation, flags, 1u);
  return exists;
}

}  // namespace

// Hands a whole position to the integer routine. For a fraction it blends the raw roots of rows f
// and f + 1 when row f is decoded and a row for f + 1 can be had, and otherwise evaluates the
// curves at x. Either way out holds the raw root until the extraction at the end reduces it to the
// flagged parts.
GUEST_FUNCTION(0x21A470, AnimClip_SampleRootMotion) {
  uint32_t clip = c.g_ecx;
  float x = c.arg_f32(0);
  uint32_t out = c.arg(1);
  uint32_t ignored = c.arg(2);
  uint32_t flags = c.arg(3);
  int32_t f = sse_cvt_to_int32(static_cast<double>(x), 0, true);
  float u = x - static_cast<float>(f);
  // 10.0 leaves u = 0 and 10.25 leaves 0.25. The early return skips the extraction below because
  // AnimClip_GetRootMotion receives the flags itself.
  if (u == ldf32(guest_data::FloatZero)) {
    c.icall_this(site(1), guest_addr::AnimClip_GetRootMotion, clip, static_cast<uint32_t>(f), out, ignored, flags);
    c.ret(16);
    return;
  }
  c.icall_this(site(2), guest_addr::TaggedBlock_Find, clip + AnimClip::kTags,
               static_cast<uint32_t>(AnimClip::kTagDecoderData));
  uint32_t tag_data = c.g_eax;
  uint32_t data = clip + AnimClip::kCurves + ld32(clip + AnimClip::kCurves);
  uint32_t root = anim_clip_root(clip);
  {
    GuestLocal ctx(c, FrameSampleContext::kSize, 4);
    GuestLocal request(c, ElementSet::kSize, 4);
    GuestLocal translated(c, ElementSet::kSize, 4);
    GuestLocal slerp(c, Vec4::kSize, 4);
    put_between_frames_context(ctx.addr(), clip, f, tag_data);
    put_root_only_sets(request.addr(), translated.addr());
    // Frame f is looked up first, so without a decoded row for it no row for f + 1 is requested.
    c.icall_this(site(3), guest_addr::AnimClip_FindFrameRow, clip, root, static_cast<uint32_t>(f));
    uint32_t row_a = c.g_eax;
    bool done = false;
    if (row_a != 0 && ld8(row_a + AnimFrameRow::kElementsDecoded) != 0) {
      c.icall_this(site(4), guest_addr::AnimClip_GetFrameRow, clip, root, static_cast<uint32_t>(f + 1));
      uint32_t row_b = c.g_eax;
      if (row_b != 0) {
        // Bit 0 says that this row already holds its raw root, so a second position between the
        // same frames skips the decoding. The elements-decoded byte is left alone, since just the
        // root is decoded here.
        if ((ld32(row_b + AnimFrameRow::kDecodedSet) & 1u) == 0) {
          c.icall_this(site(5), guest_addr::BitSet_Set, row_b + AnimFrameRow::kDecodedSet, 0u);
          c.icall_this(site(6), guest_addr::AnimCurves_SamplePose, clip, data, 1u, static_cast<uint32_t>(f + 1),
                       request.addr(), translated.addr(), row_b + AnimFrameRow::kRawRootTranslation,
                       row_b + AnimFrameRow::kRawRootRotation, ctx.addr(), 0u);
        }
        // With u = 0.25, values of 4 and 8 give 4 + 0.25 * 4 = 5; w is blended like the other
        // components.
        for (uint32_t i = 0; i < 4; ++i) {
          float a = ldf32(row_a + AnimFrameRow::kRawRootTranslation + 4 * i);
          float b = ldf32(row_b + AnimFrameRow::kRawRootTranslation + 4 * i);
          stf32(out + PoseTransform::kTranslation + 4 * i, a + u * (b - a));
        }
        c.icall_this(site(7), guest_addr::QuatSlerp, row_a + AnimFrameRow::kRawRootRotation, slerp.addr(),
                     row_b + AnimFrameRow::kRawRootRotation, std::bit_cast<uint32_t>(u));
        guest_copy(out + PoseTransform::kRotation, c.g_eax, Vec4::kSize);
        done = true;
      }
    }
    // Reached when row f is absent or undecoded, or when no row came back for f + 1.
    if (!done)
      c.icall_this(site(8), guest_addr::AnimCurves_SamplePoseAtTime, clip, data, 1u, std::bit_cast<uint32_t>(x),
                   request.addr(), translated.addr(), out + PoseTransform::kTranslation,
                   out + PoseTransform::kRotation, ctx.addr(), 0u);
  }
  c.icall_this(site(9), guest_addr::AnimClip_ExtractRootMotion, clip, out, ignored, flags);
  c.ret(16);
}

// Leaves 1 in al when the set has the element and 0 when it has not; out is written in both cases.
GUEST_FUNCTION(0x21A6F0, AnimClip_SampleExtraElement) {
  bool exists = extra_element(c, site, true);
  c.set_al(exists ? 1 : 0);
  c.ret(16);
}

// Takes the first argument as an integer frame, so both frames of the context are the same and the
// root motion comes from AnimClip_GetRootMotion.
GUEST_FUNCTION(0x21A950, AnimClip_GetExtraElement) {
  bool exists = extra_element(c, site, false);
  c.set_al(exists ? 1 : 0);
  c.ret(16);
}
