// The sound mixer: gathering the playing channels, preparing their float blocks, and mixing them
// frame by frame into the five 16-bit output rings through the reverb send; and the reverb's
// per-sample step.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/reverb_unit.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Zero and denormal values leave the feedback paths as 0.0.
float reverb_flush(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  // An exponent field of zero covers both zeros and all denormals, and -0.0 comes out as +0.0.
  // Without this a decaying tail would linger in denormals; infinities and NaN pass through.
  return (b & 0x7F800000u) == 0 ? 0.0f : v;
}

// Truncation toward zero into 32 bits; NaN and values out of range give 0x80000000.
uint32_t mixer_truncate(float v) {
  // Written as a negated range test so that NaN, which fails both comparisons, lands here too and
  // never reaches the cast, where it would be undefined.
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// One all-pass step; the buffer keeps its raw value, the read is flushed. The feedback product
// stays on the x87 stack for the sum.
float reverb_allpass(GuestContext& c, uint32_t ap, float in, float k) {
  uint32_t buf = ld32(ap + ReverbAllpass::kBuffer);
  int32_t index = lds32(ap + ReverbAllpass::kIndex);
  uint32_t at = buf + static_cast<uint32_t>(index) * 4;
  float b = reverb_flush(ldf32(at));
  // The delayed sample was read from this same place, so the read must come first. What is stored
  // now comes back after as many steps as the filter is long.
  stf32(at, static_cast<float>(c.fprec_add(in, c.fprec_mul(b, k))));
  float out = static_cast<float>(c.fprec_sub(b, in));
  ++index;
  if (index >= lds32(ap + ReverbAllpass::kLength)) index = 0;
  st32(ap + ReverbAllpass::kIndex, static_cast<uint32_t>(index));
  return out;
}

}  // namespace

// Returns the sample written one buffer length ago, so the input is first heard 1116 calls later
// in comb 0. That sample is smoothed into the state, and the state times the feedback is written
// back with the input. With damping factors 0.25 and 0.75, feedback 0.84 and an old state of 0, a
// delayed 1.0 makes the state 0.75 and adds 0.63 to the input.
GUEST_FUNCTION(0x269810, ReverbComb_Process) {
  uint32_t self = c.g_ecx;
  float input = c.arg_f32(0);
  uint32_t buf = ld32(self + ReverbComb::kBuffer);
  int32_t index = lds32(self + ReverbComb::kIndex);
  uint32_t at = buf + static_cast<uint32_t>(index) * 4;
  float out = reverb_flush(ldf32(at));
  // Each product stays on the x87 stack until the sum is stored (the state is flushed as stored).
  float state = static_cast<float>(
      c.fprec_add(c.fprec_mul(out, ldf32(self + ReverbComb::kDamp2)),
                  c.fprec_mul(ldf32(self + ReverbComb::kState), ldf32(self + ReverbComb::kDamp1))));
  // Flushed before it is used, so neither the stored state nor the feedback product starts from a
  // denormal.
  state = reverb_flush(state);
  stf32(self + ReverbComb::kState, state);
  stf32(at, static_cast<float>(
                c.fprec_add(input, c.fprec_mul(state, ldf32(self + ReverbComb::kFeedback)))));
  ++index;
  if (index >= lds32(self + ReverbComb::kLength)) index = 0;
  st32(self + ReverbComb::kIndex, static_cast<uint32_t>(index));
  // The result is left on the x87 stack, and the caller must pop it.
  c.fpush(static_cast<double>(out));
  c.ret(4);
}

// Turns one mono input into a left and a right sample, written to the two guest addresses passed
// in. The delayed, scaled input goes to all four combs; combs 0 and 1 feed the left all-pass,
// combs 2 and 3 the right. Each call moves every line on by one sample, so it must run exactly
// once per output frame.
GUEST_FUNCTION(0x2698A0, ReverbUnit_ProcessSample) {
  uint32_t self = c.g_ecx;
  float input = c.arg_f32(0);
  uint32_t left_out = c.arg(1);
  uint32_t right_out = c.arg(2);
  float k = ldf32(guest_data::FloatHalf);

  uint32_t w = ld32(self + ReverbUnit::kPreDelayWrite);
  uint32_t line = self + ReverbUnit::kPreDelayLine;
  // Written before the read, so a pre-delay of 0 returns the present input.
  stf32(line + 4 * w, input);
  // The unsigned difference may wrap, but 4096 divides 2^32, so the mask still gives the right
  // entry: w = 5 with length 409 gives -404, which masks to 3692.
  uint32_t r = (w - ld32(self + ReverbUnit::kPreDelayLength)) & ReverbUnit::kPreDelayMask;
  // Every named value of the step is stored as a float; the sums and products inside a formula
  // stay on the x87 stack.
  float x = static_cast<float>(c.fprec_mul(ldf32(line + 4 * r), ldf32(self + ReverbUnit::kGain)));
  st32(self + ReverbUnit::kPreDelayWrite, (w + 1) & ReverbUnit::kPreDelayMask);

  auto comb = [&](uint32_t n, uint32_t rec) {
    c.call_this(site(n), ReverbComb_Process, self + rec, x);
    return static_cast<float>(c.fpop());
  };
  float c0 = comb(1, ReverbUnit::kComb0);
  float c1 = comb(2, ReverbUnit::kComb1);
  // With k at one half this is the mean of the two combs; the same k serves as the all-pass
  // feedback below.
  float in_l = static_cast<float>(c.fprec_mul(k, c.fprec_add(c0, c1)));
  float c2 = comb(3, ReverbUnit::kComb2);
  float c3 = comb(4, ReverbUnit::kComb3);
  float in_r = static_cast<float>(c.fprec_mul(k, c.fprec_add(c2, c3)));

  float out_r = reverb_allpass(c, self + ReverbUnit::kAllpassRight, in_r, k);
  float out_l = reverb_allpass(c, self + ReverbUnit::kAllpassLeft, in_l, k);
  float wet1 = ldf32(self + ReverbUnit::kWet1);
  float wet2 = ldf32(self + ReverbUnit::kWet2);
  // wet1 carries each side to its own output and wet2 to the opposite one; when wet2 is 0 the
  // sides do not mix.
  stf32(left_out, static_cast<float>(c.fprec_add(c.fprec_mul(wet1, out_l), c.fprec_mul(wet2, out_r))));
  stf32(right_out, static_cast<float>(c.fprec_add(c.fprec_mul(wet2, out_l), c.fprec_mul(wet1, out_r))));
  c.ret(12);
}

GUEST_FUNCTION(0x269A60, SoundMixerBase_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t unit = self + SoundMixer::kReverb;
  st32(self, guest_data::SoundMixerBase_vtable);
  // Must come before the setters, because it writes its own defaults over the same fields and sets
  // the pre-delay to 0.
  c.icall_this(site(1), guest_addr::ReverbUnit_Init, unit);
  // SoundMixer_Fill does nothing while this is zero.
  st32(self + SoundMixer::kRunning, 0);
  // The mix multiplies the reverb's output by this, so the reverb stays silent until the level is
  // raised.
  stf32(self + SoundMixer::kReverbReturn, 0.0f);
  st32(self + SoundMixer::kOutputRate, SoundOutputRings::kSampleRate);
  st32(self + SoundMixer::kRingLength, SoundOutputRings::kFrames);
  st32(self + SoundMixer::kBlockWord, SoundMixer::kBlockWordValue);
  st32(self + SoundMixer::kFillFrames, 0);
  c.icall_this(site(2), guest_addr::ReverbUnit_SetRoomSize, unit, 0.75f);
  c.icall_this(site(3), guest_addr::ReverbUnit_SetWidth, unit, 1.0f);
  c.icall_this(site(4), guest_addr::ReverbUnit_SetDamping, unit, 0.8f);
  c.icall_this(site(5), guest_addr::ReverbUnit_SetMode, unit, 0.5f);
  c.icall_this(site(6), guest_addr::ReverbUnit_SetPreDelay, unit, 0.1f);
  // The setters only store, so the combs and wet gains would keep the defaults' values without
  // this second update. The pre-delay needs no update, as the per-sample step reads it directly.
  c.icall_this(site(7), guest_addr::ReverbUnit_Update, unit);
  c.g_eax = self;
  c.ret(0);
}

// Sorts the playing channels into a mono and a stereo list, has each source prepare its float
// block, then calls the render slot. The frame count and both lists stay in the mixer, where
// SoundMixer_MixOutput reads them.
GUEST_FUNCTION(0x269AF0, SoundMixer_Fill) {
  uint32_t self = c.g_ecx;
  uint32_t frames = c.arg(0);
  if (ld32(self + SoundMixer::kRunning) == 0) {
    c.ret(4);
    return;
  }
  st32(self + SoundMixer::kFillFrames, frames);
  // The lists are rebuilt on each fill; entries past the counts are leftovers and are not read.
  st32(self + SoundMixer::kMonoCount, 0);
  st32(self + SoundMixer::kStereoCount, 0);
  for (uint32_t i = 0; i < SoundChannelManager::kChannelCount; ++i) {
    uint32_t ch = ld32(guest_data::SoundChannelManagerInstance) + SoundChannelManager::kChannels +
                  i * SoundChannel::kSize;
    // The state is fetched again before each of the three tests, so a change made in between is
    // seen by the next one.
    c.icall_this(site(1), guest_addr::SoundChannel_GetStateLocked, ch);
    if (c.g_eax == 0) continue;
    c.icall_this(site(2), guest_addr::SoundChannel_GetStateLocked, ch);
    if ((c.g_eax & SoundChannel::kStateStopRequested) != 0) {
      // A channel asked to stop gets its new state here and is left out of this fill.
      c.icall_this(site(3), guest_addr::SoundChannel_SetStateLocked, ch, 0x41u);
      continue;
    }
    c.icall_this(site(4), guest_addr::SoundChannel_GetStateLocked, ch);
    uint32_t want = SoundChannel::kStateActive | SoundChannel::kStatePlaying;
    // Both bits must be set; a channel with only one of them is passed over.
    if ((c.g_eax & want) != want) continue;
    c.icall_this(site(5), guest_addr::SoundChannel_Update, ch);
    // Any channel count other than 1 is treated as stereo.
    bool mono = ld32(ch + SoundChannel::kDataChannels) == 1;
    uint32_t list = self + (mono ? SoundMixer::kMonoList : SoundMixer::kStereoList);
    uint32_t count = self + (mono ? SoundMixer::kMonoCount : SoundMixer::kStereoCount);
    uint32_t n = ld32(count);
    st32(list + 4 * n, ch);
    st32(count, n + 1);
  }
  // Mono list first, then the stereo list; each prepared with the routine of its own width.
  const uint32_t lists[2][2] = {{SoundMixer::kMonoList, SoundMixer::kMonoCount},
                                {SoundMixer::kStereoList, SoundMixer::kStereoCount}};
  for (uint32_t l = 0; l < 2; ++l) {
    uint32_t list = self + lists[l][0];
    for (uint32_t j = 0; j < ld32(self + lists[l][1]); ++j) {
      uint32_t ch = ld32(list + 4 * j);
      uint32_t source = ld32(ch + SoundChannel::kSource);
      if (source != 0) {
        // The site numbers are 6 to 8 for the mono list and 9 to 11 for the stereo list.
        c.icall_this(site(6 + 3 * l), guest_addr::SampleSource_Prepare, source, ch, frames);
        uint32_t block = ld32(ch + SoundChannel::kFloatBlock);
        if (ld32(ch + SoundChannel::kDataChannels) == 1)
          c.icall_this(site(7 + 3 * l), guest_addr::SampleSource_ResampleMono, source, block);
        else
          c.icall_this(site(8 + 3 * l), guest_addr::SampleSource_ResampleStereo, source, block);
      }
      // The mix advances this pointer frame by frame, so it has to be set back to the start of the
      // block before every render.
      st32(ch + SoundChannel::kReadPointer, ld32(ch + SoundChannel::kFloatBlock));
    }
  }
  c.vcall(site(12), self, SoundMixer::kSlotRender);
  c.ret(4);
}

// Takes the five ring write addresses as arguments. For each frame it sums the channels into the
// buses, runs the reverb on bus 5, adds its return to the outputs, then clamps and stores 16-bit
// samples.
GUEST_FUNCTION(0x269C70, SoundMixer_MixOutput) {
  uint32_t self = c.g_ecx;
  uint32_t out[SoundOutputRings::kRings];
  for (uint32_t k = 0; k < SoundOutputRings::kRings; ++k) out[k] = c.arg(static_cast<int>(k));
  uint32_t n = ld32(self + SoundMixer::kFillFrames);
  uint32_t mono = self + SoundMixer::kMonoList;
  uint32_t stereo = self + SoundMixer::kStereoList;
  uint32_t mono_count = ld32(self + SoundMixer::kMonoCount);
  uint32_t stereo_count = ld32(self + SoundMixer::kStereoCount);
  uint32_t unit = self + SoundMixer::kReverb;
  uint32_t bus = guest_data::SoundMixBus;
  float k_sum = ldf32(guest_data::FloatHalf);
  float high = ldf32(guest_data::Float_2F078C);
  float low = ldf32(guest_data::PadStickClampLow);
  float level = ldf32(self + SoundMixer::kReverbReturn);
  for (uint32_t f = 0; f < n; ++f) {
    float b[SoundMixBus::kBusCount] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // One mono sample goes to every bus through that bus's own gain, including bus 5, the reverb's
    // input.
    for (uint32_t j = 0; j < mono_count; ++j) {
      uint32_t ch = ld32(mono + 4 * j);
      uint32_t rp = ld32(ch + SoundChannel::kReadPointer);
      float s = ldf32(rp);
      st32(ch + SoundChannel::kReadPointer, rp + 4);
      for (uint32_t g = 0; g < SoundMixBus::kBusCount; ++g) {
        float p = ldf32(ch + SoundChannel::kGains + 4 * g) * s;
        b[g] = b[g] + p;
      }
    }
    // Left goes to buses 0 and 3, right to 1 and 2, and their sum to 4. Nothing is added to bus 5,
    // so only mono channels feed the reverb.
    for (uint32_t j = 0; j < stereo_count; ++j) {
      uint32_t ch = ld32(stereo + 4 * j);
      uint32_t rp = ld32(ch + SoundChannel::kReadPointer);
      float left = ldf32(rp + SoundStereoFrame::kLeft);
      float right = ldf32(rp + SoundStereoFrame::kRight);
      st32(ch + SoundChannel::kReadPointer, rp + SoundStereoFrame::kSize);
      float p0 = ldf32(ch + SoundChannel::kGainOut0) * left;
      b[0] = b[0] + p0;
      float p1 = ldf32(ch + SoundChannel::kGainOut1) * right;
      b[1] = b[1] + p1;
      float p2 = ldf32(ch + SoundChannel::kGainOut2) * right;
      b[2] = b[2] + p2;
      float p3 = ldf32(ch + SoundChannel::kGainOut3) * left;
      b[3] = b[3] + p3;
      float p4 = ldf32(ch + SoundChannel::kGainOut4) * (left + right);
      b[4] = b[4] + p4;
    }
    for (uint32_t g = 0; g < SoundMixBus::kBusCount; ++g)
      stf32(bus + SoundMixBus::kBuses + 4 * g, b[g]);
    // Runs even when both lists are empty, so the tail goes on decaying through frames without
    // input.
    c.call_this(site(1), ReverbUnit_ProcessSample, unit, b[5], bus + SoundMixBus::kReverbLeft,
                bus + SoundMixBus::kReverbRight);
    float left = ldf32(bus + SoundMixBus::kReverbLeft) * level;
    stf32(bus + SoundMixBus::kReverbLeft, left);
    float right = ldf32(bus + SoundMixBus::kReverbRight) * level;
    stf32(bus + SoundMixBus::kReverbRight, right);
    // The return follows the stereo channels' layout: left on 0 and 3, right on 1 and 2. Output 4
    // gets half the sum, so 100 and 60 add 80.
    float o[SoundOutputRings::kRings] = {b[0] + left, b[1] + right, b[2] + right, b[3] + left,
                                         b[4] + k_sum * (right + left)};
    for (uint32_t k = 0; k < SoundOutputRings::kRings; ++k) {
      float v = o[k];
      // The clamp comes before the 16-bit store, which keeps just the low half of the integer and
      // would wrap a larger sum. NaN fails both tests and truncates to 0x80000000, whose low half
      // is 0, so it is stored as silence.
      if (v > high)
        v = high;
      else if (v < low)
        v = low;
      st16(out[k], static_cast<uint16_t>(mixer_truncate(v)));
      // Advances without wrapping, so each ring receives n samples in a row from its given
      // address.
      out[k] += 2;
    }
  }
  uint32_t cursor = ld32(self + SoundMixer::kWriteCursor);
  // The cursor counts bytes, two per sample, and is shared by the five rings: 512 frames move it
  // by 1024 before the mask wraps it.
  st32(self + SoundMixer::kWriteCursor, (cursor + 2 * n) & SoundMixer::kCursorMask);
  c.ret(20);
}
