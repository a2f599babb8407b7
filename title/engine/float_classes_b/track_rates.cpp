// The phase of a blend track placed from a time or a frame of its current key's clip, and the
// rates at which the track's blended clips run. The arithmetic is the x87's, under its precision
// control.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/track_access.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

double clip_rate(uint32_t clip) { return static_cast<double>(ld16(clip + AnimClip::kFrameRate)); }

}  // namespace

// Uses the current key, not the blend segment. With keepPrevious the range from the old phase to
// the new one is left for the next event scan.
GUEST_FUNCTION(0x214510, BlendTrack_SetPhaseFromSeconds) {
  uint32_t self = c.g_ecx;
  float seconds = c.arg_f32(0);
  bool keep = (c.arg(1) & 0xFF) != 0;
  if (keep)
    st32(self + BlendTrack::kPreviousPhase, ld32(self + AnimTrack::kPhase));
  else
    stf32(self + AnimTrack::kPhase, 0.0f);
  uint32_t root = blend_track_root(self);
  if (root != 0) {
    uint32_t key = blend_track_key(self, ld16(self + BlendTrack::kKeyIndex));
    uint32_t clip = blend_track_key_clip(c, site(1), key, root);
    if (clip != 0) {
      double per_frame =
          c.fprec_div(clip_rate(clip), static_cast<double>(blend_track_key_span(key, clip)));
      stf32(self + AnimTrack::kPhase, static_cast<float>(c.fprec(static_cast<double>(seconds) * per_frame)));
    }
  }
  if (!keep) st32(self + BlendTrack::kPreviousPhase, ld32(self + AnimTrack::kPhase));
  c.ret(8);
}

GUEST_FUNCTION(0x2145A0, BlendTrack_SetPhaseFromFrame) {
  uint32_t self = c.g_ecx;
  float frame = c.arg_f32(0);
  stf32(self + AnimTrack::kPhase, 0.0f);
  uint32_t root = blend_track_root(self);
  if (root != 0) {
    uint32_t key = blend_track_key(self, ld16(self + BlendTrack::kKeyIndex));
    uint32_t clip = blend_track_key_clip(c, site(1), key, root);
    if (clip != 0)
      stf32(self + AnimTrack::kPhase,
            static_cast<float>(c.fprec_div(static_cast<double>(frame),
                                           static_cast<double>(blend_track_key_span(key, clip)))));
  }
  st32(self + BlendTrack::kPreviousPhase, ld32(self + AnimTrack::kPhase));
  c.ret(4);
}

// The blended frame span and frames per tick (times the speed) of the track's segment; AL = 1
// when the segment's first key has a clip.
GUEST_FUNCTION(0x2148B0, BlendTrack_GetSpanAndRate) {
  uint32_t self = c.g_ecx;
  uint32_t frames = c.arg(0);
  uint32_t per_tick = c.arg(1);
  stf32(frames, 0.0f);
  st32(per_tick, ld32(self + AnimTrack::kSpeed));
  uint32_t root = blend_track_root(self);
  if (root == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  BlendSegment seg = blend_track_segment(c, site(1), self);
  uint32_t key1 = blend_track_key(self, seg.index);
  uint32_t clip1 = blend_track_key_clip(c, site(2), key1, root);
  if (clip1 == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  stf32(frames, static_cast<float>(blend_track_key_span(key1, clip1)));
  stf32(per_tick, static_cast<float>(clip_rate(clip1)));
  if (seg.fraction != 0.0f) {
    uint32_t key2 = blend_track_key(self, seg.index + 1);
    uint32_t clip2 = blend_track_key_clip(c, site(3), key2, root);
    if (clip2 != 0) {
      double f = static_cast<double>(seg.fraction);
      double n = static_cast<double>(ldf32(frames));
      double d = c.fprec_sub(static_cast<double>(blend_track_key_span(key2, clip2)), n);
      stf32(frames, static_cast<float>(c.fprec(c.fprec(d * f) + n)));
      double r = static_cast<double>(ldf32(per_tick));
      double dr = c.fprec(clip_rate(clip2) - r);
      stf32(per_tick, static_cast<float>(c.fprec(c.fprec(dr * f) + r)));
    }
  }
  double ticks = x87_step::fild_unsigned(c, ld32(guest_data::TickRate));
  float per = static_cast<float>(c.fprec_div(static_cast<double>(ldf32(per_tick)), ticks));
  stf32(per_tick, static_cast<float>(c.fprec(static_cast<double>(per) * static_cast<double>(ldf32(self + AnimTrack::kSpeed)))));
  c.set_al(1);
  c.ret(8);
}

// ST0 = the blended clip frame rate per tick; 1 without a clip (undivided).
GUEST_FUNCTION(0x214A10, BlendTrack_GetFrameRate) {
  uint32_t self = c.g_ecx;
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  uint32_t root = blend_track_root(self);
  uint32_t clip1 = 0;
  BlendSegment seg{0, 0.0f};
  if (root != 0) {
    seg = blend_track_segment(c, site(1), self);
    clip1 = blend_track_key_clip(c, site(2), blend_track_key(self, seg.index), root);
  }
  if (clip1 == 0) {
    c.fpush(one);
    c.ret(0);
    return;
  }
  double rate = clip_rate(clip1);
  double f = static_cast<double>(seg.fraction);
  if (f != zero) {
    uint32_t clip2 = blend_track_key_clip(c, site(3), blend_track_key(self, seg.index + 1), root);
    if (clip2 != 0) {
      double a = c.fprec(clip_rate(clip2) * f);
      double b = c.fprec(clip_rate(clip1) * c.fprec(one - f));
      rate = c.fprec(a + b);
    }
  }
  uint32_t tick_rate = ld32(guest_data::TickRate);
  double ticks = x87_step::fild_unsigned(c, tick_rate);
  double scale = c.fprec_div(one, ticks);
  if (static_cast<double>(static_cast<float>(ticks)) == zero) scale = 0.0;
  c.fpush(c.fprec(rate * scale));
  c.ret(0);
}
