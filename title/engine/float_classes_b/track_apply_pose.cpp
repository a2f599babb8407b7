// A blend track's contribution to its model's pose: the one or two keys of the current blend
// segment sampled at the track's phase (element rows, then scalar rows), handed to the model
// instance's single-key or two-key pose routine; then the scalar channels of the frame keys whose
// range holds the current frame.
#include <bit>

#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/track_access.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_lists.h"

namespace {

constexpr uint32_t kNoId = 0xFFFFFFFFu;
constexpr uint32_t kPoseApplied = 0xC000;   // in the pose update flags: a track applied a pose
constexpr uint32_t kMaskWordOffset = 8;     // the mask source's four words
constexpr uint32_t kRootModelRef = 132;     // the package root's own model-data PackageRef
constexpr uint32_t kScalarIdHalfShift = 16;
constexpr uint32_t kMaskWordSize = 4;

uint32_t mask_word(uint32_t masks, uint32_t w) { return ld32(masks + w * kMaskWordSize); }

// The track's weight: its eased weight (ST0) when asked for, else the full weight.
float apply_weight(GuestContext& c, uint32_t ret, uint32_t self, bool use_weight) {
  // Without the weight request no guest call is made and the FPU stack is not touched.
  if (!use_weight) return ldf32(guest_data::FloatOne);
  c.icall_this(ret, guest_addr::PoseLayer_GetEasedWeight, self);
  // The pop takes the result off the FPU stack; leaving it there would unbalance the stack for
  // later code.
  return static_cast<float>(c.fpop());
}

// The frame after `frame` for a second sample: wrapped for a looping track, else the last one.
int32_t next_frame(uint32_t self, int32_t frame, int32_t span, int32_t end) {
  // The end is exclusive. For frames 0 to 19 (span 20, end 20), frame 19 is followed by 19 + 1 -
  // 20 = 0 when looping and by 19 again when not.
  int32_t next = frame + 1;
  if (next >= end) {
    next = (ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagLoop) != 0 ? frame + 1 - span : end - 1;
  }
  return next;
}

// Whether a second frame is sampled: a fraction above the title's threshold and more than one frame.
bool wants_next(float fraction, int32_t span) {
  // A key of one frame has nothing to move towards, whatever the fraction.
  return fraction > ldf32(guest_data::FloatThousandth) && span > 1;
}

}  // namespace

namespace {

// The pose application's body (its stack locals released before the routine returns).
void apply_pose(GuestContext& c, GuestSite site, uint32_t self, uint32_t model, uint32_t target, bool use_weight) {
  const uint32_t instance = ld32(model + TrackOwner::kModelInstance);
  // These conditions are tested before any guest call is made. Only key 0's clip ID is looked at
  // here; a later key fails through its own clip lookup in the loop.
  if (ld32(blend_track_key(self, 0) + TrackKey::kClipRef + PackageRef::kId) == kNoId ||
      ld32(model + TrackOwner::kPackageRef + PackageRef::kId) == kNoId || instance == 0) {
    return;
  }
  const uint8_t pose_flags = ld8(model + TrackOwner::kPoseFlags);
  GuestLocal masks(c, ElementSet::kSize, 4);
  // The masks start fully open, so without the element-mask flag every element is requested. With
  // it, the AND below narrows them in place.
  guest_fill32(masks.addr(), 0xFFFFFFFFu, ElementSet::kWords);
  if ((pose_flags & TrackOwner::kPoseElementMasks) != 0) {
    c.icall_this(site(1), guest_addr::BitMask128_And, masks.addr(),
                 ld32(instance + ModelRig::kMaskSource) + kMaskWordOffset);
  }
  const float weight = apply_weight(c, site(2), self, use_weight);
  BlendSegment seg = blend_track_segment(c, site(3), self);
  const uint32_t root = blend_track_root(self);
  if (root == 0) {
    return;
  }
  uint32_t keys = 2;
  // The single-clip flag clears the blend fraction as well as the second key. A fraction at or
  // below the threshold also drops the second key, but the value itself still goes into the block.
  if ((pose_flags & TrackOwner::kPoseSingleClip) != 0) {
    seg.fraction = 0.0f;
    keys = 1;
  } else if (!(seg.fraction > ldf32(guest_data::FloatThousandth))) {
    keys = 1;
  }
  GuestLocal block(c, TrackSampleBlock::kSize, 4);
  // Slots that are not filled later must read as zero: the second key's when there is one key, and
  // the scalar slots when no scalar clip is found.
  guest_fill32(block.addr(), 0, TrackSampleBlock::kSize / 4);
  // These tables map key number to block slots. Key 0 fills rows A and B, key 1 rows C and D, the
  // first of each pair being the current frame and the second the one after it.
  static constexpr uint32_t kRows[2] = {TrackSampleBlock::kRowA, TrackSampleBlock::kRowC};
  static constexpr uint32_t kNextRows[2] = {TrackSampleBlock::kRowB, TrackSampleBlock::kRowD};
  static constexpr uint32_t kClips[2] = {TrackSampleBlock::kClip0, TrackSampleBlock::kClip1};
  static constexpr uint32_t kFractions[2] = {TrackSampleBlock::kFraction0, TrackSampleBlock::kFraction1};
  static constexpr uint32_t kScalarRows[2] = {TrackSampleBlock::kScalarRowA, TrackSampleBlock::kScalarRowC};
  static constexpr uint32_t kScalarNextRows[2] = {TrackSampleBlock::kScalarRowB, TrackSampleBlock::kScalarRowD};
  static constexpr uint32_t kScalarClips[2] = {TrackSampleBlock::kScalarClip0, TrackSampleBlock::kScalarClip1};
  const uint32_t track_package = ld32(self + AnimTrack::kSequenceRef + PackageRef::kPackage);
  // A return from inside this loop happens before the pose routine is called, so a failure on the
  // second key also discards the first key's samples.
  for (uint32_t k = 0; k < keys; ++k) {
    const uint32_t key = blend_track_key(self, seg.index + k);
    c.icall_this(site(4), guest_addr::PackageRef_Get108, key + TrackKey::kClipRef);
    const uint32_t entry = c.g_eax;
    // The lookup answers an entry and not the clip; the clip pointer is read from the entry, and a
    // missing entry counts as a missing clip.
    const uint32_t clip = entry != 0 ? ld32(entry + TrackRoot::kEntryObject) : 0;
    if (clip == 0) {
      return;
    }
    st32(block + kClips[k], clip);
    const uint32_t model_id = ld32(clip + AnimClip::kModelDataId);
    // The block holds one model reference for both keys, so with two keys the last one handled
    // decides it. A clip with its own model ID gets a reference built inside the block, which
    // lives only until this routine returns.
    if (model_id != kNoId) {
      const uint32_t ref = block + TrackSampleBlock::kInlineModelRef;
      st32(ref + PackageRef::kPackage, track_package);
      st32(ref + PackageRef::kId, model_id);
      st32(ref + PackageRef::kGeneration, PackageRef::kUnresolved);
      st32(ref + PackageRef::kEntry, 0);
      st32(block + TrackSampleBlock::kModelRef, ref);
    } else {
      st32(block + TrackSampleBlock::kModelRef, root + kRootModelRef);
    }
    const KeyFrames frames = blend_track_key_frames(key, clip);
    // The end is exclusive: a first frame of 100 and a span of 30 give 130, so the highest frame
    // sampled is 129.
    const int32_t end = frames.first + frames.span;
    const double j = blend_track_key_offset(c, site(5), self, frames.span);
    // The offset counts from the key's first frame. An offset of 12.5 in a key starting at 100
    // gives position 112.5, so frame 112 and fraction 0.5.
    const float position = static_cast<float>(c.fprec_add(static_cast<double>(frames.first), j));
    int32_t frame = sse_cvt_to_int32(static_cast<double>(position), 0, true);
    if (frame > end - 1) frame = end - 1;
    // With whole frames requested the zero fraction also keeps the second row from being fetched
    // below.
    float fraction = (pose_flags & TrackOwner::kPoseWholeFrames) != 0
                         ? 0.0f
                         : static_cast<float>(c.fprec_sub(static_cast<double>(position), static_cast<double>(frame)));
    st32(block + kFractions[k], std::bit_cast<uint32_t>(fraction));
    // The root-motion bits come from the track once its keys are loaded, and from the clip itself
    // otherwise; either way only the masked bits are passed on.
    const uint32_t motion = ((ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagKeysLoaded) != 0
                                 ? ld16(self + BlendTrack::kKeyListBits)
                                 : ld16(clip + AnimClip::kRootMotionFlags)) &
                            RootMotion::kMask;
    // Both fetches share the clip, motion bits and masks, and differ only in call site and frame.
    // The row comes back in eax, so it is read before another guest call can replace it.
    auto pose_row = [&](uint32_t ret, int32_t at) {
      c.icall_this(ret, guest_addr::AnimClip_GetFramePose, clip, static_cast<uint32_t>(at), motion,
                   mask_word(masks.addr(), 0), mask_word(masks.addr(), 1),
                   mask_word(masks.addr(), 2), mask_word(masks.addr(), 3));
      return c.g_eax;
    };
    const uint32_t row = pose_row(site(6), frame);
    if (row == 0) {
      return;
    }
    const bool second = wants_next(fraction, frames.span);
    // Equals the current frame when no second sample is wanted; the scalar part below relies on
    // that.
    const int32_t after = second ? next_frame(self, frame, frames.span, end) : frame;
    // With one sample both slots point to the same row, so the next-row slot is never left empty
    // for a key that was sampled.
    uint32_t next_row = row;
    if (second) {
      next_row = pose_row(site(7), after);
      if (next_row == 0) {
        return;
      }
    }
    st32(block + kRows[k], row);
    st32(block + kNextRows[k], next_row);
    // The clip's scalar channels, when it names a scalar clip of its own.
    const uint32_t scalar_id = ld32(clip + AnimClip::kScalarClipId);
    const uint32_t package_key = ld32(clip + AnimClip::kScalarPackageKey);
    // A scalar ID counts only if its low half differs from the high half of the extra-count word:
    // 0x0B000007 names a clip when that half is 0, but not when it is 7. A package key is enough
    // by itself.
    const bool named = (scalar_id != kNoId && (scalar_id & 0xFFFF) != (ld32(clip + AnimClip::kExtraCount) >>
                                                                       kScalarIdHalfShift)) ||
                       package_key != kNoId;
    if (named) {
      uint32_t package;
      // The package key takes precedence; without one the package comes from the animation key,
      // with the track's root passed along.
      if (package_key != kNoId) {
        c.icall_cdecl(site(8), guest_addr::SortedKeyTable_Find, package_key);
        package = c.g_eax;
      } else {
        c.icall_this(site(9), guest_addr::TrackKey_GetRoot, key, root);
        package = c.g_eax;
      }
      c.icall_this(site(10), guest_addr::DataPackage_FindObject32, package, scalar_id);
      const uint32_t scalar_clip = c.g_eax;
      // Unlike a missing clip or pose row, a missing scalar clip does not stop the pose; its slots
      // just stay zero.
      if (scalar_clip != 0) {
        st32(block + kScalarClips[k], scalar_clip);
        c.icall_this(site(11), guest_addr::AnimClip_GetFrameScalars, scalar_clip, static_cast<uint32_t>(frame), 0u);
        const uint32_t scalar_row = c.g_eax;
        uint32_t scalar_next = scalar_row;
        // Also false for a track that does not loop and stands on its last frame, where the second
        // frame is the same one and its row is reused.
        if (after != frame) {
          c.icall_this(site(12), guest_addr::AnimClip_GetFrameScalars, scalar_clip, static_cast<uint32_t>(after), 0u);
          scalar_next = c.g_eax;
        }
        st32(block + kScalarRows[k], scalar_row);
        st32(block + kScalarNextRows[k], scalar_next);
      }
    }
  }
  stf32(block + TrackSampleBlock::kWeight, weight);
  stf32(block + TrackSampleBlock::kBlend, seg.fraction);
  // The number of keys picks the routine: ModelRig_BlendPose2 takes the one-key block,
  // TrackPose_ApplyBlend the two-key block. Both receive the same arguments.
  c.icall_this(site(13), keys == 1 ? guest_addr::ModelRig_BlendPose2 : guest_addr::TrackPose_ApplyBlend, instance,
               target, block.addr(), mask_word(masks.addr(), 0), mask_word(masks.addr(), 1),
                   mask_word(masks.addr(), 2), mask_word(masks.addr(), 3));
  // The bits are raised only when the routine reports success, and are ORed in so that what other
  // tracks recorded is kept.
  if (c.al() != 0) st32(guest_data::PoseUpdateFlags, ld32(guest_data::PoseUpdateFlags) | kPoseApplied);
  // Follows the pose whether or not the pose routine reported success, but is not reached after an
  // early return above.
  if (ld8(self + BlendTrack::kFrameKeyCount) > 0) {
    c.call_this(site(14), BlendTrack_ApplyFrameKeys, self, model, target, static_cast<uint32_t>(use_weight));
  }
  if ((pose_flags & TrackOwner::kPosePostApply) != 0) c.icall_this(site(15), guest_addr::ModelRig_ScaleChannels, instance, 0u);
}

// The frame keys' scalar rows (see BlendTrack_ApplyFrameKeys).
void apply_frame_keys(GuestContext& c, GuestSite site, uint32_t self, uint32_t model, uint32_t target,
                      bool use_weight);

}  // namespace

// (model, unused, target, useWeight), thiscall, pops 16.
GUEST_FUNCTION(0x216DF0, BlendTrack_ApplyPose) {
  // Only the low byte of the weight argument counts; the upper bits of the word are ignored.
  apply_pose(c, site, c.g_ecx, c.arg(0), c.arg(2), (c.arg(3) & 0xFF) != 0);
  c.ret(16);
}


namespace {

void apply_frame_keys(GuestContext& c, GuestSite site, uint32_t self, uint32_t model, uint32_t target,
                      bool use_weight) {
  const float weight = apply_weight(c, site(1), self, use_weight);
  const uint32_t root = blend_track_root(self);
  if (root == 0) return;
  // The offset is measured over the track's whole frame span and not one key's, so the resulting
  // frame can be compared directly with every key's range.
  const int32_t span = static_cast<int32_t>(ld16(self + BlendTrack::kFrameSpan));
  const double j = blend_track_key_offset(c, site(2), self, span);
  const int32_t frame = sse_cvt_to_int32(j, 0, true);
  const float fraction = static_cast<float>(c.fprec_sub(j, static_cast<double>(frame)));
  const uint32_t first_key = ld16(self + BlendTrack::kKeyIndex);
  const uint32_t count = ld8(self + BlendTrack::kFrameKeyCount);
  // Not cleared, because the fields set below are written afresh before each use.
  GuestLocal block(c, FrameKeyScalarBlock::kSize, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = blend_track_key(self, first_key + i);
    const int32_t first = lds16(key + TrackKey::kFirstFrame);
    const int32_t last = lds16(key + TrackKey::kLastFrame);
    // Both ends are inclusive. At frame 10 a key of 5 to 15 applies, as does one of 10 to 10,
    // while one of 11 to 15 is skipped.
    if (!(first <= frame && frame <= last)) continue;
    const uint32_t own = ld32(key + TrackKey::kClipRef + PackageRef::kPackage);
    // A key without a package of its own is looked up in the track's root.
    const uint32_t key_root = own != 0 ? package_file_root(own) : root;
    // The key's lookup ID wins over the ID in its clip reference, which is used only when no
    // lookup ID is set.
    uint32_t id = ld32(key + TrackKey::kLookupId);
    if (id == TrackKey::kNoLookup) id = ld32(key + TrackKey::kClipRef + PackageRef::kId);
    c.icall_cdecl(site(3), guest_addr::IdTable_Find, id, key_root + TrackRoot::kClips, TrackRoot::kClipEntrySize);
    // The index is read as signed because a negative answer means the ID was not found.
    const int32_t index = static_cast<int32_t>(c.g_eax);
    const uint32_t entries = id_table_entry_base(key_root + TrackRoot::kClips);
    // Index 3 with 32-byte entries and the object pointer at 12 reads the word at entries + 108.
    const uint32_t clip =
        index < 0 || entries == 0
            ? 0
            : ld32(entries + static_cast<uint32_t>(index) * TrackRoot::kClipEntrySize + TrackRoot::kEntryObject);
    // A missing clip skips this key alone, whereas a missing row below ends the loop; keys already
    // applied stay applied.
    if (clip == 0) continue;
    c.icall_this(site(4), guest_addr::AnimClip_GetFrameScalars, clip, static_cast<uint32_t>(frame), 0u);
    const uint32_t row = c.g_eax;
    if (row == 0) break;
    uint32_t next_row = row;
    if (wants_next(fraction, span)) {
      int32_t next = frame + 1;
      if (next >= last) {
        next = (ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagLoop) != 0 ? frame + 1 - span : last - 1;
      }
      c.icall_this(site(5), guest_addr::AnimClip_GetFrameScalars, clip, static_cast<uint32_t>(next), 0u);
      next_row = c.g_eax;
    }
    // Without an instance the rows are fetched but nothing is applied.
    const uint32_t instance = ld32(model + TrackOwner::kModelInstance);
    if (instance != 0) {
      st32(block + FrameKeyScalarBlock::kRow, row);
      st32(block + FrameKeyScalarBlock::kNextRow, next_row);
      st32(block + FrameKeyScalarBlock::kKey, key);
      stf32(block + FrameKeyScalarBlock::kFraction, fraction);
      stf32(block + FrameKeyScalarBlock::kWeight, weight);
      // Called once for each matching key, so keys with overlapping ranges are applied one after
      // another in key order.
      c.icall_this(site(6), guest_addr::ModelRig_BlendChannels2, instance, target, block.addr(), 0u);
    }
  }
}

}  // namespace

// (model, target, useWeight), thiscall, pops 12: each frame key whose range holds the current
// frame has its clip's scalar rows applied to the model instance.
GUEST_FUNCTION(0x216480, BlendTrack_ApplyFrameKeys) {
  // The target is the second argument here, but the third in BlendTrack_ApplyPose, which has an
  // unused word before it.
  apply_frame_keys(c, site, c.g_ecx, c.arg(0), c.arg(1), (c.arg(2) & 0xFF) != 0);
  c.ret(12);
}
