// IMA ADPCM: the difference and next-index tables, the decoding of whole 32-byte blocks, and
// the ADPCM source's fill, which follows the voice's ring to its end or loop.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kAdpcmInterleaved = 1;
constexpr uint32_t kAdpcmRingScale = 224;  // frames per 128 ring bytes and channel: 56 per 32
constexpr uint32_t kAdpcmRingShift = 7;
constexpr int32_t kAdpcmLead = 3;          // frames the next request decodes again
constexpr uint32_t kAdpcmStateFinished = 0x21;

// Frames held by `bytes` of ring for `channels` channels.
int32_t adpcm_frames(uint32_t bytes, uint32_t channels) {
  // Multiplying before the shift keeps the 1.75 frames per byte in integer arithmetic: 3,200 ring
  // bytes give 5,600 mono frames or 2,800 stereo ones.
  return static_cast<int32_t>(((bytes * kAdpcmRingScale) >> kAdpcmRingShift) / channels);
}

}  // namespace

// Must run before Adpcm_DecodeBlocks, which looks up both results by step index * 16 + nibble and
// computes neither itself.
GUEST_FUNCTION(0x26D230, Adpcm_BuildTables) {
  for (uint32_t i = 0; i < AdpcmBlock::kSteps; ++i) {
    int32_t step = lds32(guest_data::AdpcmStepTable + 4 * i);
    for (uint32_t n = 0; n < AdpcmBlock::kNibbles; ++n) {
      // Each share of the step is truncated by itself and the sign comes last, so nibbles n and n
      // + 8 are exact opposites: step 7 gives 11 for nibble 7 and -11 for 15.
      int32_t d = step >> 3;
      if ((n & 4) != 0) d += step;
      if ((n & 2) != 0) d += step >> 1;
      if ((n & 1) != 0) d += step >> 2;
      if ((n & 8) != 0) d = -d;
      uint32_t at = 4 * (i * AdpcmBlock::kNibbles + n);
      st32(guest_data::AdpcmDiffTable + at, static_cast<uint32_t>(d));
      int32_t next = static_cast<int32_t>(i) + lds32(guest_data::AdpcmIndexAdjustTable + 4 * n);
      // Keeping the stored index within 0 to 88 lets the decoder use it for the next row without a
      // check of its own.
      if (next < 0) next = 0;
      if (next > AdpcmBlock::kMaxIndex) next = AdpcmBlock::kMaxIndex;
      st32(guest_data::AdpcmNextIndexTable + at, static_cast<uint32_t>(next));
    }
  }
  c.g_eax = 0;
  c.ret(0);
}

// cdecl (src, dst, bytes, channels, layout): bytes / 4 samples from whole blocks; stereo blocks
// alternate left, right and go either to the two halves of dst (planar) or to its even and odd
// floats (interleaved).
GUEST_FUNCTION(0x26D0C0, Adpcm_DecodeBlocks) {
  uint32_t src = c.arg(0);
  uint32_t dst = c.arg(1);
  // The byte count measures the float output, not the source: one 32-byte block counts as 224
  // bytes, or 56 samples.
  int32_t s = static_cast<int32_t>(c.arg(2)) / 4;
  bool stereo = c.arg(3) != 1;
  bool interleaved = c.arg(4) == kAdpcmInterleaved;
  uint32_t stride = stereo && interleaved ? 8 : 4;
  uint32_t write[2] = {dst, dst};
  if (stereo) write[1] = interleaved ? dst + 4 : dst + 4 * static_cast<uint32_t>(s / 2);
  // One pass turns one source byte into two samples, so 56 samples take 28 passes; an odd count is
  // rounded up.
  uint32_t passes = (static_cast<uint32_t>(s - 1) >> 1) + 1;
  uint32_t left = 0;
  uint32_t blocks = 0;
  uint32_t ch = 0;
  int32_t p = 0;
  uint32_t index = 0;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    // Every block header reseeds predictor and index, so decoding can start at any block and one p
    // and index serve both channels. Only the write positions carry over from block to block.
    if (left == 0) {
      ch = stereo ? blocks % 2 : 0;
      ++blocks;
      p = lds16(src + AdpcmBlock::kPredictor);
      index = ld8(src + AdpcmBlock::kIndex);
      if (index > static_cast<uint32_t>(AdpcmBlock::kMaxIndex)) index = 0;
      src += AdpcmBlock::kHeaderSize;
      left = AdpcmBlock::kDataBytes;
    }
    uint32_t b = ld8(src);
    ++src;
    --left;
    uint32_t w = write[ch];
    // The high nibble is the earlier sample. The difference must be read with the current index
    // before that index moves on.
    for (uint32_t nibble : {b >> 4, b & 15u}) {
      uint32_t at = 4 * (index * AdpcmBlock::kNibbles + nibble);
      p += lds32(guest_data::AdpcmDiffTable + at);
      index = ld32(guest_data::AdpcmNextIndexTable + at);
      stf32(w, static_cast<float>(p));
      w += stride;
    }
    write[ch] = w;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x26CAD0, AdpcmSource_Fill) {
  uint32_t self = c.g_ecx;
  uint32_t v = ld32(self + SampleSource::kVoice);
  uint32_t out = ld32(self + SampleSource::kBlock);
  int32_t wanted = lds32(self + SampleSource::kSourceFrames);
  uint32_t ch = ld32(v + SoundChannel::kDataChannels);
  int32_t frames = adpcm_frames(ld32(v + SoundChannel::kLength), ch);
  int32_t pos = lds32(self + AdpcmSource::kPosition);
  int32_t produced = 0;
  bool finished = false;
  while (produced < wanted) {
    int32_t n = wanted - produced;
    if (frames - pos < n) n = frames - pos;
    if (n < 1) break;
    int32_t blk = pos / AdpcmBlock::kFrames;
    int32_t off = pos % AdpcmBlock::kFrames;
    uint32_t src = ld32(v + SoundChannel::kData) + static_cast<uint32_t>(blk) * ch * AdpcmBlock::kSize;
    // Decoding can only begin at a block's start, so the destination moves back by the frames
    // already played and the first wanted frame lands on out. Position 100 is block 1, offset 44:
    // mono output starts 176 bytes before out.
    uint32_t dst = out - static_cast<uint32_t>(off) * ch * 4;
    int32_t bytes = ((off + n + AdpcmBlock::kFrames - 1) / AdpcmBlock::kFrames) *
                    static_cast<int32_t>(ch * kAdpcmRingScale);
    c.icall_cdecl(site(1), guest_addr::Adpcm_DecodeBlocks, src, dst, static_cast<uint32_t>(bytes),
                  ch, kAdpcmInterleaved);
    pos += n;
    out += static_cast<uint32_t>(n) * ch * 4;
    produced += n;
    if (pos >= frames) {
      c.icall_this(site(2), guest_addr::SoundChannel_GetStateLocked, v);
      if ((c.g_eax & SoundChannel::kStateLooping) != 0) {
        // Rounding the loop start down to a whole block makes the next offset 0, so that decode
        // does not write over frames already produced. Mono byte 40 is frame 70, which becomes 56.
        pos = adpcm_frames(ld32(v + SoundChannel::kLoopStart), ch) / AdpcmBlock::kFrames *
              AdpcmBlock::kFrames;
        continue;
      }
      c.icall_this(site(3), guest_addr::SoundChannel_SetStateLocked, v, kAdpcmStateFinished);
      // At least one frame was decoded in this turn, so the frame before out exists and can be
      // repeated up to the wanted count.
      uint32_t last = out - ch * 4;
      for (; produced < wanted; ++produced) {
        guest_copy(out, last, ch * 4);
        out += ch * 4;
      }
      pos = -kAdpcmLead;
      finished = true;
      break;
    }
  }
  // A position still negative after the request counts back from the ring's end: -2 in 5,600
  // frames becomes 5,595. The finished case has already stored its own step back.
  if (!finished) pos = pos < 0 ? frames + pos - kAdpcmLead : pos - kAdpcmLead;
  st32(self + AdpcmSource::kPosition, static_cast<uint32_t>(pos));
  // The inverse of adpcm_frames, rounded down: stereo frame 56 is byte 2 * 56 * 128 / 224 = 64.
  st32(v + SoundChannel::kPlayPosition, (ch * static_cast<uint32_t>(pos) * 128u) / kAdpcmRingScale);
  c.ret(0);
}
