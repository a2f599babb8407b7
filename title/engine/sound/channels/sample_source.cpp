// A channel's sample source: the base object, the request of one block of source frames, and
// the linear resampling of that block to the output rate.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/symbols/engine_sound.h"

namespace {

// Linear interpolation of `n` frames of `width` floats each (1 mono, 2 interleaved stereo); the
// channel keeps only the fraction of its position, since every block starts its data at 0.
void sample_source_resample(uint32_t self, uint32_t out, uint32_t width) {
  uint32_t voice = ld32(self + SampleSource::kVoice);
  uint32_t in = ld32(self + SampleSource::kBlock);
  int32_t n = lds32(self + SampleSource::kFrames);
  int32_t pos = lds32(voice + SoundChannel::kSourceProgress);
  int32_t step = lds32(voice + SoundChannel::kStep);
  // At 1024 each output frame takes exactly one source frame, so frames are copied without float
  // arithmetic and a fraction already in pos does not affect the samples.
  if (step == SampleSource::kSameRateStep) {
    for (int32_t i = 0; i < n; ++i) {
      uint32_t at = 4 * width * static_cast<uint32_t>(i);
      guest_copy(out + at, in + at, 4 * width);
      pos += step;
    }
  } else {
    float scale = ldf32(guest_data::SampleSourceFractionScale);
    for (int32_t i = 0; i < n; ++i) {
      // With 10 fraction bits, pos 1792 gives k = 1 and a fraction of 768, which a scale of 1/1024
      // turns into 0.75.
      uint32_t k = static_cast<uint32_t>(pos >> SampleSource::kFractionBits);
      float f = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(pos) &
                                                        SampleSource::kFractionMask)) *
                scale;
      for (uint32_t s = 0; s < width; ++s) {
        float a = ldf32(in + 4 * (width * k + s));
        // Frame k + 1 is read even when f is 0, so the block needs a valid frame after the last
        // position reached.
        float b = ldf32(in + 4 * (width * (k + 1) + s));
        stf32(out + 4 * (width * static_cast<uint32_t>(i) + s), (b - a) * f + a);
      }
      pos += step;
    }
  }
  st32(voice + SoundChannel::kSourceProgress, static_cast<uint32_t>(pos) & SampleSource::kFractionMask);
}

}  // namespace

GUEST_FUNCTION(0x26C870, SampleSource_ctor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::SampleSource_vtable);
  // Every source gets the same block address here, so a filled block must be resampled before
  // another source fills it.
  st32(self + SampleSource::kBlock, guest_data::SampleSourceBlock);
  guest_fill32(self + SampleSource::kDerivedWords, 0, SampleSource::kDerivedWordCount);
  st32(self + SampleSource::kClearedWord, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x26C8B0, SampleSource_dtor) {
  // Only the table pointer goes back to the base one; the memory is released by the caller, as
  // SoundChannel_Start does with MemFree.
  st32(c.g_ecx, guest_data::SampleSource_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x26C8C0, SampleSource_Prepare) {
  uint32_t self = c.g_ecx;
  uint32_t voice = c.arg(0);
  uint32_t frames = c.arg(1);
  st32(self + SampleSource::kFrames, frames);
  st32(self + SampleSource::kVoice, voice);
  // From progress 1000, 160 frames at step 1280 span 205800, or 200 whole frames, so 203 are
  // requested. The progress itself is left for the resampler to advance.
  uint32_t span = ld32(voice + SoundChannel::kSourceProgress) + frames * ld32(voice + SoundChannel::kStep);
  st32(self + SampleSource::kSourceFrames,
       (span >> SampleSource::kFractionBits) + SampleSource::kLeadFrames);
  stf32(self + SampleSource::kGain,
        ldf32(voice + SoundChannel::kDefaultFloatA) * ldf32(voice + SoundChannel::kDefaultFloatB));
  // The fill call receives nothing but the source, so the request fields must be stored first.
  c.vcall(site(1), self, SampleSource::kSlotFill);
  c.g_eax = ld32(self + SampleSource::kBlock);
  c.ret(8);
}

GUEST_FUNCTION(0x26C910, SampleSource_ResampleMono) {
  sample_source_resample(c.g_ecx, c.arg(0), 1);
  c.ret(4);
}

GUEST_FUNCTION(0x26C9D0, SampleSource_ResampleStereo) {
  sample_source_resample(c.g_ecx, c.arg(0), 2);
  c.ret(4);
}
