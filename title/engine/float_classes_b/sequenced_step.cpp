// The per-update step of a sequenced track: the event records passed since the last step run,
// the segment holding the sequence position supplies the keys and, through its time warp, the
// clip phase; the advance moves the sequence position by one tick and wraps or stops at the ends.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/track_access.h"
#include "title/engine/scene_base/rate_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// The track's SequenceDef, 0 when its reference does not resolve.
uint32_t sequence_def(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::PackageRef_Get124, self + AnimTrack::kSequenceRef);
  uint32_t entry = c.g_eax;
  return entry == 0 ? 0 : ld32(entry + TrackRoot::kEntryObject);
}

// The sequence position limited to [0, 1].
float clamped_position(uint32_t self) {
  float one = ldf32(guest_data::FloatOne);
  float p = ldf32(self + SequencedTrack::kPosition);
  if (p >= one) return one;
  if (p <= 0.0f) return 0.0f;
  return p;
}

float warp(GuestContext& c, uint32_t ret, uint32_t curve, uint32_t count, float x) {
  GuestLocal scratch(c, TimeWarp::kScratchSize, 4);
  guest_fill32(scratch.addr(), 0, TimeWarp::kScratchSize / 4);
  c.icall_cdecl(ret, guest_addr::AnimTrack_MapTime, curve, scratch.addr(), std::bit_cast<uint32_t>(x), count);
  return static_cast<float>(c.fpop());
}

void sequenced_step(GuestContext& c, GuestSite site, uint32_t self, uint32_t node, bool quiet) {
  uint32_t def = sequence_def(c, site(1), self);
  if (def == 0) return;
  c.icall_this(site(2), guest_addr::BlendTrack_GetFrameRate, self);
  double rate = c.fpop();
  double inner = c.fprec_mul(ldf32(self + AnimTrack::kSpeed), ldf32(node + RateNode::kRate));
  double scaled = c.fprec_mul(ldf32(guest_data::ScaledTickOverFrameRate), inner);
  float step = static_cast<float>(c.fprec_mul(rate, scaled));
  if (step != 0.0f) {
    int8_t direction = step < 0.0f ? -1 : 1;
    if (static_cast<int8_t>(ld8(self + BlendTrack::kDirection)) != direction) {
      st8(self + BlendTrack::kDirection, static_cast<uint8_t>(direction));
      st32(self + BlendTrack::kPreviousPhase, ld32(self + AnimTrack::kPhase));
      st32(self + SequencedTrack::kPreviousPosition, ld32(self + SequencedTrack::kPosition));
    }
  }
  double frames = static_cast<double>(lds32(def + SequenceDef::kFrameCount));
  float cur = static_cast<float>(c.fprec_mul(frames, clamped_position(self)));
  float prev = static_cast<float>(c.fprec_mul(frames, ldf32(self + SequencedTrack::kPreviousPosition)));
  if (!quiet && (ld32(def + SequenceDef::kRecordKinds) & SequenceDef::kRecordPassKinds) != 0) {
    c.icall_this(site(3), guest_addr::SequencedTrack_RunRecords, self, node, def, std::bit_cast<uint32_t>(step),
                 std::bit_cast<uint32_t>(prev), std::bit_cast<uint32_t>(cur));
    if (c.al() == 0) {
      // A record moved the sequence position: once more over the new window.
      cur = static_cast<float>(c.fprec_mul(frames, clamped_position(self)));
      prev = static_cast<float>(c.fprec_mul(frames, ldf32(self + SequencedTrack::kPreviousPosition)));
      c.icall_this(site(4), guest_addr::SequencedTrack_RunRecords, self, node, def, std::bit_cast<uint32_t>(step),
                   std::bit_cast<uint32_t>(prev), std::bit_cast<uint32_t>(cur));
    }
  }
  // The last segment starting at or before the position. A record of size 0 ends the walk: the
  // title steps by the size unchecked, and a damaged stream with a size of 0 would hold its walk
  // on that record for ever (a well-formed stream has no size of 0 and ends in its end record).
  uint32_t stream = def + SequenceDef::kRecords;
  uint32_t segment = 0;
  float start = 0.0f;
  for (uint32_t rec = stream;;) {
    uint8_t kind = ld8(rec + SequenceRecord::kKind);
    if (kind == SequenceRecord::kSegment) {
      float at = static_cast<float>(lds16(rec + SequenceRecord::kFrame));
      if (at > cur) break;
      segment = rec;
      start = at;
    } else if (kind == SequenceRecord::kEnd) {
      break;
    }
    uint8_t size = ld8(rec + SequenceRecord::kSize);
    if (size == 0) break;
    rec += size;
  }
  if (segment == 0) return;
  uint32_t root = blend_track_root(self);
  uint32_t offset = segment - stream;
  uint32_t keys_def = segment + SequenceRecord::kKeyList;
  if (offset != ld32(self + SequencedTrack::kLoadedRecord)) {
    uint32_t key0 = ld32(self + BlendTrack::kKeys);
    if (ld32(key0 + TrackKey::kClipRef + PackageRef::kId) != ld32(segment + SequenceRecord::kFirstItemId)) {
      st32(self + SequencedTrack::kLoadedRecord, offset);
      c.icall_this(site(5), guest_addr::BlendTrack_LoadKeys, self, root, keys_def);
    }
    st16(self + BlendTrack::kKeyIndex, ld8(keys_def + KeyListDef::kInitialKey));
    uint32_t flags = ld32(self + AnimTrack::kFlags) & ~AnimTrack::kFlagNoBlend;
    if ((ld8(keys_def + KeyListDef::kFlags) & 1) != 0) flags |= AnimTrack::kFlagNoBlend;
    st32(self + AnimTrack::kFlags, flags);
  }
  uint32_t clip = blend_track_key_clip(c, site(6), blend_track_key(self, ld16(self + BlendTrack::kKeyIndex)), root);
  float at = static_cast<float>(c.fprec_sub(cur, start));
  float span = static_cast<float>(ld16(self + BlendTrack::kFrameSpan));
  // A time-warp offset of 0 means the sequence has no table: the warp is skipped. The title reads
  // the table regardless and would take the sequence definition's own words for a table
  // entry and the self-relative offset of a warp object, a read at a wild address; a well-formed
  // package gives a table to every sequence whose segments use one.
  uint32_t warps = ld32(def + SequenceDef::kTimeWarps);
  if (warps != 0) {
    uint32_t entry = def + SequenceDef::kTimeWarps + warps + 4 * ld16(segment + SequenceRecord::kTimeWarp);
    uint32_t object = entry + ld32(entry);
    uint32_t curves = ld32(object + TimeWarp::kCurveFlags);
    uint32_t count = ld32(object + TimeWarp::kCount);
    uint32_t curve = object + TimeWarp::kCurves;
    if ((curves & 1) != 0) {
      at = warp(c, site(7), curve, count, at);
      curve += TimeWarp::kCurveSize;
    }
    if ((curves & 2) != 0) at = warp(c, site(8), curve, count, at);
  }
  if (clip != 0) {
    double clip_rate = static_cast<double>(ld16(clip + AnimClip::kFrameRate));
    double seq_rate = static_cast<double>(ldf32(def + SequenceDef::kFrameRate));
    if (clip_rate != seq_rate) at = static_cast<float>(c.fprec_mul(c.fprec_div(clip_rate, seq_rate), at));
  }
  st32(self + BlendTrack::kPreviousPhase, ld32(self + AnimTrack::kPhase));
  if ((ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagLoop) != 0) {
    if (span != 0.0f) {
      c.fpush(static_cast<double>(at));
      c.fpush(static_cast<double>(span));
      c.icall(site(9), guest_addr::Crt_fmod);
      at = static_cast<float>(c.fpop());
    } else {
      at = 0.0f;
    }
  } else if (at < 0.0f) {
    at = 0.0f;
  } else if (at > span) {
    at = span;
  }
  stf32(self + AnimTrack::kPhase, static_cast<float>(c.fprec_div(at, span)));
  c.icall_this(site(10), guest_addr::BlendTrack_FireClipEvents, self, node, std::bit_cast<uint32_t>(step));
}

}  // namespace

GUEST_FUNCTION(0x217320, SequencedTrack_Step) {
  sequenced_step(c, site, c.g_ecx, c.arg(0), (c.arg(1) & 0xFF) != 0);
  c.ret(8);
}

GUEST_FUNCTION(0x217680, SequencedTrack_Advance) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t def = sequence_def(c, site(1), self);
  if (def == 0) {
    c.ret(4);
    return;
  }
  float frames;
  float per_tick;
  {
    GuestLocal frames_out(c, 4, 4);
    GuestLocal rate_out(c, 4, 4);
    c.icall_this(site(2), guest_addr::BlendTrack_GetSpanAndRate, self, frames_out.addr(), rate_out.addr());
    frames = ldf32(frames_out.addr());
    per_tick = ldf32(rate_out.addr());
  }
  uint32_t flags = ld32(self + AnimTrack::kFlags);
  uint32_t span = ld16(self + BlendTrack::kFrameSpan);
  if (c.al() == 0 || span == 0) {
    c.ret(4);
    return;
  }
  double step = c.fprec_mul(ldf32(guest_data::ScaledTickOverFrameRate), ldf32(node + RateNode::kRate));
  if ((flags & AnimTrack::kFlagNoRateFactor) == 0) step = c.fprec_mul(per_tick, step);
  float one = ldf32(guest_data::FloatOne);
  st32(self + SequencedTrack::kPreviousPosition, std::bit_cast<uint32_t>(clamped_position(self)));
  uint32_t count = ld32(def + SequenceDef::kFrameCount);
  float pos = ldf32(self + SequencedTrack::kPosition);
  if (count > 1) {
    double per_frame = c.fprec_div(static_cast<double>(span), frames);
    double steps = c.fprec_sub(x87_step::fild_unsigned(c, count), one);
    pos = static_cast<float>(c.fprec_add(pos, c.fprec_mul(c.fprec_div(per_frame, steps), step)));
  }
  bool event = true;
  bool loop = (flags & AnimTrack::kFlagLoop) != 0;
  if (pos >= one) {
    if (loop) {
      flags |= AnimTrack::kFlagWrapped;
      pos = static_cast<float>(c.fprec_sub(pos, one));
    } else {
      flags |= AnimTrack::kFlagEnded;
      if ((flags & AnimTrack::kFlagUnclamped) == 0) pos = one;
    }
  } else if (pos < 0.0f) {
    if (loop) {
      flags |= AnimTrack::kFlagWrapped;
      pos = static_cast<float>(c.fprec_add(pos, one));
    } else if ((flags & AnimTrack::kFlagUnclamped) == 0) {
      pos = 0.0f;
    }
  } else {
    event = false;
  }
  stf32(self + SequencedTrack::kPosition, pos);
  if (event && (flags & AnimTrack::kFlagRaiseOnEnd) != 0) flags |= AnimTrack::kFlagEndRaised;
  st32(self + AnimTrack::kFlags, flags);
  if (event && (flags & AnimTrack::kFlagRaiseOnEnd) != 0) c.call_this(site(3), SequencedTrack_Step, self, node, 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x217800, SequencedTrack_StepQuiet) {
  c.call_this(site(1), SequencedTrack_Step, c.g_ecx, c.arg(0), 1u);
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x217820, SequencedTrack_Update) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  if ((ld8(node + TrackOwner::kState) & TrackOwner::kFrozen) == 0) {
    c.call_this(site(1), SequencedTrack_Step, self, node, 0u);
    if ((ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagPlaying) != 0)
      c.call_this(site(2), SequencedTrack_Advance, self, node);
  }
  c.ret(4);
}
