// The frame-row cache in front of a clip's curve decoders: one row per integer frame, allocated
// 32 frames at a time, elements decoded on demand, scalars once, the root post-processed by the
// root-motion flags only when they change.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"

namespace {

uint32_t frame_row_size(uint32_t clip) {
  uint32_t n = ld8(clip + AnimClip::kElementCount);
  uint32_t t = ld8(clip + AnimClip::kTranslatedCount);
  uint32_t s = ld16(clip + AnimClip::kScalarCount);
  return (16 * (n + t) + 4 * s + AnimFrameRow::kRoundUp) & ~15u;
}

// Frames at or past the last one read the last one; negative frames read frame 0.
int32_t clamp_clip_frame(uint32_t clip, int32_t frame) {
  int32_t last = static_cast<int32_t>(ld16(clip + AnimClip::kFrameCount)) - 1;
  if (frame >= last) return last;
  return frame < 0 ? 0 : frame;
}

uint32_t chunk_entry(uint32_t clip, int32_t frame) {
  return clip + AnimClip::kChunks + 4 * static_cast<uint32_t>(frame / static_cast<int32_t>(AnimClip::kFramesPerChunk));
}

uint32_t row_in_chunk(uint32_t chunk, int32_t frame, uint32_t row_size) {
  return chunk + (static_cast<uint32_t>(frame) & (AnimClip::kFramesPerChunk - 1)) * row_size;
}

uint32_t scalar_slots(uint32_t clip, uint32_t row) {
  uint32_t n = ld8(clip + AnimClip::kElementCount);
  uint32_t t = ld8(clip + AnimClip::kTranslatedCount);
  return row + AnimFrameRow::kFixedBytes + 16 * (n + t);
}

}  // namespace

// The row of a frame, its chunk allocated (and its rows marked empty) on first use; every lookup
// tags the chunk. The root argument is not read.
GUEST_FUNCTION(0x219BD0, AnimClip_GetFrameRow) {
  uint32_t clip = c.g_ecx;
  uint32_t r = frame_row_size(clip);
  int32_t frame = clamp_clip_frame(clip, static_cast<int32_t>(c.arg(1)));
  uint32_t entry = chunk_entry(clip, frame);
  uint32_t chunk = ld32(entry);
  if (chunk == 0) {
    c.icall_this(site(1), guest_addr::Heap_AllocTrackedAutoFree_Entry1D9500, ld32(guest_data::HeapTableSlot1),
                 AnimClip::kFramesPerChunk * r, static_cast<uint32_t>(static_cast<int32_t>(AnimClip::kChunkTag)),
                 entry, 0u);
    chunk = c.g_eax;
    if (chunk == 0) {
      c.g_eax = 0;
      c.ret(8);
      return;
    }
    for (uint32_t i = 0; i < AnimClip::kFramesPerChunk; ++i) {
      uint32_t row = chunk + i * r;
      st8(row + AnimFrameRow::kElementsDecoded, 0);
      st8(row + AnimFrameRow::kScalarsDecoded, 0);
      st16(row + AnimFrameRow::kRootFlags, AnimFrameRow::kNoRootFlags);
      guest_fill32(row + AnimFrameRow::kDecodedSet, 0, ElementSet::kWords);
    }
  }
  c.icall_cdecl(site(2), guest_addr::MemSetRecordCount, chunk,
                static_cast<uint32_t>(static_cast<int32_t>(AnimClip::kChunkUseTag)));
  c.g_eax = row_in_chunk(chunk, frame, r);
  c.ret(8);
}

// The row of a frame when its chunk exists; never allocates.
GUEST_FUNCTION(0x219CA0, AnimClip_FindFrameRow) {
  uint32_t clip = c.g_ecx;
  uint32_t r = frame_row_size(clip);
  int32_t frame = clamp_clip_frame(clip, static_cast<int32_t>(c.arg(1)));
  uint32_t chunk = ld32(chunk_entry(clip, frame));
  c.g_eax = chunk == 0 ? 0 : row_in_chunk(chunk, frame, r);
  c.ret(8);
}

// Decodes the requested elements of a frame into a row (the decoder writes every element) and
// keeps a raw copy of the root for the root-motion rules.
GUEST_FUNCTION(0x219A30, AnimClip_DecodeFrameElements) {
  uint32_t clip = c.g_ecx;
  uint32_t frame = c.arg(0);
  uint32_t row = c.arg(1);
  uint32_t request = c.arg(2);
  uint32_t n = ld8(clip + AnimClip::kElementCount);
  c.icall_this(site(1), guest_addr::TaggedBlock_Find, clip + AnimClip::kTags,
               static_cast<uint32_t>(AnimClip::kTagDecoderData));
  uint32_t tag_data = c.g_eax;
  uint32_t data = clip + AnimClip::kCurves + ld32(clip + AnimClip::kCurves);
  uint32_t translations = row + AnimFrameRow::kRotations + 16 * n;
  {
    GuestLocal ctx(c, FrameSampleContext::kSize, 4);
    GuestLocal translated(c, ElementSet::kSize, 4);
    put_frame_sample_context(ctx.addr(), clip, frame, tag_data);
    guest_copy(translated.addr(), clip + AnimClip::kTranslatedSet, ElementSet::kSize);
    c.icall_this(site(2), guest_addr::AnimCurves_SamplePose, clip, data, n, frame, request, translated.addr(),
                 translations, row + AnimFrameRow::kRotations, ctx.addr(), 1u);
  }
  guest_copy(row + AnimFrameRow::kRawRootTranslation, translations, Vec4::kSize);
  guest_copy(row + AnimFrameRow::kRawRootRotation, row + AnimFrameRow::kRotations, Vec4::kSize);
  for (uint32_t w = 0; w < ElementSet::kWords; ++w)
    st32(row + AnimFrameRow::kDecodedSet + 4 * w, ld32(row + AnimFrameRow::kDecodedSet + 4 * w) | ld32(request + 4 * w));
  st16(row + AnimFrameRow::kRootFlags, AnimFrameRow::kNoRootFlags);
  c.ret(12);
}

// Evaluates every scalar curve of a frame into out.
GUEST_FUNCTION(0x219B50, AnimClip_DecodeFrameScalars) {
  uint32_t clip = c.g_ecx;
  uint32_t frame = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t offset = ld32(clip + AnimClip::kScalars);
  uint32_t data = offset == 0 ? 0 : clip + AnimClip::kScalars + offset;
  {
    GuestLocal ctx(c, FrameSampleContext::kSize, 4);
    GuestLocal request(c, ElementSet::kSize, 4);
    put_frame_sample_context(ctx.addr(), clip, frame, 0);
    guest_fill32(request.addr(), 0xFFFFFFFFu, ElementSet::kWords);
    c.icall_this(site(1), guest_addr::AnimCurves_SampleFloats, clip, data,
                 static_cast<uint32_t>(ld16(clip + AnimClip::kScalarCount)), frame, request.addr(), out, ctx.addr(),
                 1u);
  }
  c.ret(8);
}

// The row of a frame with its scalars decoded (once); the second argument is not read.
GUEST_FUNCTION(0x219D10, AnimClip_GetFrameScalars) {
  uint32_t clip = c.g_ecx;
  uint32_t frame = c.arg(0);
  c.call_this(site(1), AnimClip_GetFrameRow, clip, anim_clip_root(clip), frame);
  uint32_t row = c.g_eax;
  if (row != 0 && ld8(row + AnimFrameRow::kScalarsDecoded) == 0) {
    st8(row + AnimFrameRow::kScalarsDecoded, 1);
    if (ld16(clip + AnimClip::kScalarCount) != 0)
      c.call_this(site(2), AnimClip_DecodeFrameScalars, clip, frame, scalar_slots(clip, row));
  }
  c.g_eax = row;
  c.ret(8);
}

// The row of a frame with (at least) the requested elements and the root decoded, the scalars
// decoded once, and the root post-processed for the flags when they differ from the last ones.
GUEST_FUNCTION(0x21A1C0, AnimClip_GetFramePose) {
  uint32_t clip = c.g_ecx;
  uint32_t frame = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t mask[ElementSet::kWords] = {c.arg(2) | 1u, c.arg(3), c.arg(4), c.arg(5)};
  c.call_this(site(1), AnimClip_GetFrameRow, clip, anim_clip_root(clip), frame);
  uint32_t row = c.g_eax;
  if (row == 0) {
    c.ret(24);
    return;
  }
  bool decode = true;
  if (ld8(row + AnimFrameRow::kElementsDecoded) != 0) {
    uint32_t missing = 0;
    for (uint32_t w = 0; w < ElementSet::kWords; ++w)
      missing |= mask[w] & ~ld32(row + AnimFrameRow::kDecodedSet + 4 * w);
    if (missing == 0) {
      decode = false;
    } else {
      for (uint32_t w = 0; w < ElementSet::kWords; ++w) mask[w] |= ld32(row + AnimFrameRow::kDecodedSet + 4 * w);
    }
  }
  if (decode) {
    st8(row + AnimFrameRow::kElementsDecoded, 1);
    if (ld8(clip + AnimClip::kElementCount) != 0) {
      GuestLocal request(c, ElementSet::kSize, 4);
      for (uint32_t w = 0; w < ElementSet::kWords; ++w) st32(request.addr() + 4 * w, mask[w]);
      c.call_this(site(2), AnimClip_DecodeFrameElements, clip, frame, row, request.addr());
    }
    if (ld16(clip + AnimClip::kScalarCount) != 0 && ld8(row + AnimFrameRow::kScalarsDecoded) == 0) {
      c.call_this(site(3), AnimClip_DecodeFrameScalars, clip, frame, scalar_slots(clip, row));
      st8(row + AnimFrameRow::kScalarsDecoded, 1);
    }
  }
  if (static_cast<uint32_t>(ld16(row + AnimFrameRow::kRootFlags)) != flags) {
    c.icall_this(site(4), guest_addr::AnimClip_RemoveRootMotion, clip, row, flags);
    st16(row + AnimFrameRow::kRootFlags, static_cast<uint16_t>(flags));
  }
  c.g_eax = row;
  c.ret(24);
}
