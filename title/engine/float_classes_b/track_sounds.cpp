// The sounds a clip places on its frames, started when the track's phase passes them (in either
// direction and across a wrap), and the model node a sequenced track creates for its sequence.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"

namespace {

// Whether an event at te lies in the range the phase passed; comparisons with a value that is not
// a number fail.
bool sound_event_passed(int32_t direction, float prev, float phase, float te) {
  if (direction > 0) return phase >= prev ? (prev < te && te <= phase) : (te > prev || te <= phase);
  if (direction < 0) return prev >= phase ? (phase <= te && te < prev) : (te < prev || te >= phase);
  return false;
}

}  // namespace

GUEST_FUNCTION(0x213ED0, BlendTrack_FireSoundEvents) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  int32_t direction = static_cast<int32_t>(c.arg(1));
  uint32_t clip = c.arg(2);
  c.icall_this(site(1), guest_addr::TaggedBlock_Find, clip + AnimClip::kTags,
               static_cast<uint32_t>(AnimClip::kTagSounds));
  uint32_t block = c.g_eax;
  uint32_t count = block == 0 ? 0 : ld32(block + ClipSoundEvents::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = block + ClipSoundEvents::kEntries + i * ClipSoundEvents::kEntrySize;
    double frame = x87_step::fild_unsigned(c, ld32(entry + ClipSoundEvents::kFrame));
    float te = static_cast<float>(
        c.fprec_div(frame, static_cast<double>(ld16(clip + AnimClip::kFrameCount))));
    if (!sound_event_passed(direction, ldf32(self + BlendTrack::kPreviousPhase), ldf32(self + AnimTrack::kPhase), te))
      continue;
    GuestLocal position(c, Vec4::kSize, 4);
    GuestLocal zero(c, Vec4::kSize, 4);
    guest_copy(position.addr(), node + TrackOwner::kSoundPosition, Vec4::kSize);
    guest_fill32(zero.addr(), 0, 4);
    c.icall_this(site(2), guest_addr::SoundQueue_StartOnList2, self + BlendTrack::kSounds,
                 ld32(entry + ClipSoundEvents::kSoundId), position.addr(), zero.addr(),
                 ld32(entry + ClipSoundEvents::kParamA), ld32(entry + ClipSoundEvents::kParamB),
                 static_cast<uint32_t>(ld8(entry + ClipSoundEvents::kByteParam)), 0u);
    if (c.g_eax != 0) stf32(c.g_eax + ClipSoundEvents::kItemClear, 0.0f);
  }
  c.ret(12);
}

// Creates the sequence's node once (taken from the node pool, loaded from the owner's package
// reference, linked under the owner), then hands it the sequence's current value.
GUEST_FUNCTION(0x2142D0, SequencedTrack_AttachModel) {
  uint32_t self = c.g_ecx;
  uint32_t owner = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t value = c.arg(2);
  uint32_t mask = c.arg(3);
  if (ld32(self + SequencedTrack::kRateNode) == 0) {
    c.icall_cdecl(site(1), guest_addr::RateNode_CreateForId, SequenceNode::kTypedId, 0u);
    uint32_t node = c.g_eax;
    st32(self + SequencedTrack::kRateNode, node);
    if (node != 0) {
      c.vcall(site(2), node, SequenceNode::kSlotLoad, ld32(owner + TrackOwner::kPackageRef + PackageRef::kPackage),
              ld32(owner + TrackOwner::kPackageRef + PackageRef::kId));
      if (c.al() == 0) {
        c.icall_cdecl(site(3), guest_addr::RateNode_Release, node);
        st32(self + SequencedTrack::kRateNode, 0);
      }
    }
    node = ld32(self + SequencedTrack::kRateNode);
    if (node != 0) {
      st32(node + SequenceNode::kRecordMask, mask);
      st32(node + SequenceNode::kOwner, owner);
      uint32_t flags = ld32(self + AnimTrack::kFlags) | SequenceNode::kTrackFlagNode;
      if ((ld16(def + SequenceDef::kFlags) & SequenceNode::kDefFlagNode) != 0) flags |= SequenceNode::kTrackFlagNodeFlag;
      st32(self + AnimTrack::kFlags, flags);
      st8(owner + TrackOwner::kHasSequenceNode, 1);
      uint32_t object = ld32(owner + TrackOwner::kSequenceObject);
      st32(node + SequenceNode::kObject, object != 0 ? object : guest_data::SequenceNodeFallbackObject);
    }
  }
  uint32_t node = ld32(self + SequencedTrack::kRateNode);
  if (node != 0) c.icall_this(site(4), guest_addr::ModelItem_ApplyIfResolved, node, value);
  c.ret(16);
}
