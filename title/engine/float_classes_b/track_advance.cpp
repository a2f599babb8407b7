// The per-update advance of a playing blend track: the phase moves by the model's step in clip
// frames, wraps or stops at the ends (raising the event bits), and the clip's sound events in the
// range passed are fired.
#include <bit>

#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/track_access.h"
#include "title/engine/scene_base/rate_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

// Pops its one argument, the node, on both paths. Advance is reached through its guest address, so
// a routine installed there is the one that runs.
GUEST_FUNCTION(0x217300, BlendTrack_UpdateIfPlaying) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  if ((ld8(node + TrackOwner::kState) & TrackOwner::kFrozen) == 0 &&
      (ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagPlaying) != 0)
    c.icall_this(site(1), guest_addr::BlendTrack_Advance, self, node);
  c.ret(4);
}

// The sign of the phase step picks the scan direction; events are scanned in the first key's clip
// of the blend segment when it has sound events.
GUEST_FUNCTION(0x214B40, BlendTrack_FireClipEvents) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  float step = c.arg_f32(1);
  // While the resync flag is set, Advance leaves the previous phase alone, so the phase difference
  // no longer spans one update and the step itself gives the sign.
  float delta = ld8(guest_data::TrackResyncFlag) != 0
                    ? step
                    : ldf32(self + AnimTrack::kPhase) - ldf32(self + BlendTrack::kPreviousPhase);
  int32_t direction;
  if (delta > 0.0f)
    direction = 1;
  else if (delta == 0.0f)
    direction = 0;
  else
    direction = -1;
  uint32_t root = blend_track_root(self);
  if (direction != 0 && root != 0) {
    BlendSegment seg = blend_track_segment(c, site(1), self);
    // Only the segment's index is used here; its blend fraction plays no part in choosing the
    // clip.
    uint32_t clip = blend_track_key_clip(c, site(2), blend_track_key(self, seg.index), root);
    if (clip != 0 && (ld8(clip + AnimClip::kTags) & ClipSoundEvents::kTagBit) != 0)
      c.icall_this(site(3), guest_addr::BlendTrack_FireSoundEvents, self, node, static_cast<uint32_t>(direction),
                   clip);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x216CC0, BlendTrack_Advance) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  float frames;
  float per_tick;
  {
    GuestLocal frames_out(c, 4, 4);
    GuestLocal rate_out(c, 4, 4);
    // The callee writes both floats through pointers to stack locals, so they are copied out
    // before the closing brace releases the locals. Its success answer stays in al and is tested
    // just after.
    c.icall_this(site(1), guest_addr::BlendTrack_GetSpanAndRate, self, frames_out.addr(), rate_out.addr());
    frames = ldf32(frames_out.addr());
    per_tick = ldf32(rate_out.addr());
  }
  // On this exit the phase, previous phase, direction and flags all keep their old values, and no
  // events fire.
  if (c.al() == 0) {
    c.ret(4);
    return;
  }
  uint32_t flags = ld32(self + AnimTrack::kFlags);
  // With a tick factor of 1.5, a node rate of 2 and a per-tick rate of 0.5 the step is 1.5 frames,
  // which is 0.05 of the phase for a 30-frame span.
  float step = ldf32(guest_data::ScaledTickOverFrameRate) * ldf32(node + RateNode::kRate);
  if ((flags & AnimTrack::kFlagNoRateFactor) == 0) step = per_tick * step;
  // A zero step has no sign, so the last direction is kept.
  if (step != 0.0f) {
    int8_t direction = step < 0.0f ? -1 : 1;
    if (static_cast<int8_t>(ld8(self + BlendTrack::kDirection)) != direction)
      st8(self + BlendTrack::kDirection, static_cast<uint8_t>(direction));
  }
  // Must come before the new phase is stored: BlendTrack_FireClipEvents takes the difference of
  // the two.
  if (ld8(guest_data::TrackResyncFlag) == 0)
    st32(self + BlendTrack::kPreviousPhase, ld32(self + AnimTrack::kPhase));
  double period = static_cast<double>(ldf32(guest_data::FloatOne));
  double last = static_cast<double>(ldf32(guest_data::Float_31D7D4));
  // The quotient and the sum are each rounded to the guest FPU's current precision. Merging them
  // into one expression would change the low bits of the stored phase.
  double phase = c.fprec(static_cast<double>(ldf32(self + AnimTrack::kPhase)) +
                         c.fprec(static_cast<double>(step) / static_cast<double>(frames)));
  bool loop = (flags & AnimTrack::kFlagLoop) != 0;
  bool end = false;
  if (phase >= last) {
    end = true;
    if (loop) {
      flags |= AnimTrack::kFlagWrapped;
      phase = c.fprec(phase - period);
    } else {
      flags |= AnimTrack::kFlagEnded;
      phase = last;
    }
  } else if (phase < 0.0) {
    // Stopping at 0 does not set the ended bit, but it still counts as an end for the raise bit
    // below.
    end = true;
    if (loop) {
      flags |= AnimTrack::kFlagWrapped;
      phase = c.fprec(phase + period);
    } else {
      phase = 0.0;
    }
  }
  // One period may not bring the phase into range: 2.5 wraps to 1.5 and is held at the last phase,
  // and 0.9995 with a last phase of 0.999 wraps to -0.0005 and becomes 0. The negated test also
  // turns a NaN into 0.
  if (phase >= last)
    phase = last;
  else if (!(phase > 0.0))
    phase = 0.0;
  stf32(self + AnimTrack::kPhase, static_cast<float>(phase));
  if (end && (flags & AnimTrack::kFlagRaiseOnEnd) != 0) flags |= AnimTrack::kFlagEndRaised;
  st32(self + AnimTrack::kFlags, flags);
  // Runs last because it reads the stored phase back from the track. The step travels as its raw
  // bits.
  c.call_this(site(2), BlendTrack_FireClipEvents, self, node, std::bit_cast<uint32_t>(step));
  c.ret(4);
}
