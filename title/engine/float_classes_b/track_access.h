// What the blend-track routines read of a track again and again: its package root, its keys and
// their clips and spans, and the blend segment of its parameter.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

// The root of the track's package, 0 without a package or a loaded root.
inline uint32_t blend_track_root(uint32_t self) {
  return package_file_root(ld32(self + AnimTrack::kSequenceRef + PackageRef::kPackage));
}

inline uint32_t blend_track_key(uint32_t self, uint32_t i) {
  return ld32(self + BlendTrack::kKeys) + i * TrackKey::kSize;
}

// The key's clip in the root, or 0 (TrackKey_GetClip).
inline uint32_t blend_track_key_clip(GuestContext& c, uint32_t ret, uint32_t key, uint32_t root) {
  c.icall_this(ret, guest_addr::TrackKey_GetClip, key, root);
  return c.g_eax;
}

// last - first when above 0, else the clip's frame count.
inline int32_t blend_track_key_span(uint32_t key, uint32_t clip) {
  int32_t span = lds16(key + TrackKey::kLastFrame) - lds16(key + TrackKey::kFirstFrame);
  return span > 0 ? span : static_cast<int32_t>(ld16(clip + AnimClip::kFrameCount));
}

// The blend segment of the track's parameter (searched on a copy): key index and fraction.
struct BlendSegment {
  uint32_t index;
  float fraction;
};

inline BlendSegment blend_track_segment(GuestContext& c, uint32_t ret, uint32_t self) {
  GuestLocal f(c, 4, 4);
  st32(f.addr(), ld32(ld32(self + BlendTrack::kBlendSource)));
  c.icall_this(ret, guest_addr::BlendTrack_FindSegment, self, f.addr());
  return {c.g_eax, ldf32(f.addr())};
}

// The key's frame range: its first frame and its span (last - first, or the clip's frame count
// when the key gives no range).
struct KeyFrames {
  int32_t first;
  int32_t span;
};

inline KeyFrames blend_track_key_frames(uint32_t key, uint32_t clip) {
  int32_t first = lds16(key + TrackKey::kFirstFrame);
  int32_t span = lds16(key + TrackKey::kLastFrame) - first;
  if (span == 0) span = static_cast<int32_t>(ld16(clip + AnimClip::kFrameCount));
  return {first, span};
}

// The track's position in a key's frames, relative to its first frame: the phase, limited to
// [0, 1], times the span, brought onto the quantisation step of the title's double constant (a
// remainder below one hundredth is dropped, one above the upper threshold rounds up by a half).
// The remainder goes through the title runtime's floating remainder at `ret`.
inline double blend_track_key_offset(GuestContext& c, uint32_t ret, uint32_t self, int32_t span) {
  float one = ldf32(guest_data::FloatOne);
  float p = ldf32(self + AnimTrack::kPhase);
  if (p >= one)
    p = one;
  else if (p <= 0.0f)
    p = 0.0f;
  float j = static_cast<float>(c.fprec_mul(static_cast<double>(p), static_cast<double>(span)));
  c.fpush(static_cast<double>(j));
  c.fpush(ldf64(guest_data::Double_33AAA0));
  c.icall(ret, guest_addr::Crt_fmod);
  double r = c.fpop();
  if (r < static_cast<double>(ldf32(guest_data::FloatHundredth))) return c.fprec_sub(j, r);
  if (r > static_cast<double>(ldf32(guest_data::Float_33AA9C)))
    return c.fprec_add(c.fprec_sub(j, r), static_cast<double>(ldf32(guest_data::FloatHalf)));
  return static_cast<double>(j);
}
