#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/reverb_unit.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace sound_mixer_test {

constexpr uint32_t kMixer = 0x500000;
constexpr uint32_t kManager = 0x600000;
constexpr uint32_t kUnit = 0x520000;     // a bare reverb unit
constexpr uint32_t kBuffers = 0x540000;  // small filter buffers of the bare unit
constexpr uint32_t kBlocks = 0x560000;   // float blocks of the channels
constexpr uint32_t kVtable = 0x570000;

namespace a = guest_addr;

uint32_t channel(uint32_t i) {
  return kManager + SoundChannelManager::kChannels + i * SoundChannel::kSize;
}

class SoundMixerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F078C, 32767.0f);
    stf32(guest_data::PadStickClampLow, -32768.0f);
    stf32(guest_data::ReverbInputGain, 0.015f);
    st32(guest_data::SoundChannelManagerInstance, kManager);
  }

  // A mixer with a constructed reverb (return level 0), running, cursor at `cursor`.
  void running_mixer(uint32_t cursor) {
    c.g_ecx = kMixer + SoundMixer::kReverb;
    c.call(kTestReturn, ReverbUnit_Init);
    st32(kMixer + SoundMixer::kRunning, 1);
    st32(kMixer + SoundMixer::kWriteCursor, cursor);
  }

  // Channel i in the mono (1 data channel) or stereo list, reading from `block`.
  void listed_channel(uint32_t i, uint32_t data_channels, uint32_t block, std::vector<float> gains) {
    uint32_t ch = channel(i);
    st32(ch + SoundChannel::kDataChannels, data_channels);
    st32(ch + SoundChannel::kReadPointer, block);
    for (uint32_t g = 0; g < gains.size(); ++g) stf32(ch + SoundChannel::kGains + 4 * g, gains[g]);
    bool mono = data_channels == 1;
    uint32_t list = kMixer + (mono ? SoundMixer::kMonoList : SoundMixer::kStereoList);
    uint32_t count = kMixer + (mono ? SoundMixer::kMonoCount : SoundMixer::kStereoCount);
    uint32_t n = ld32(count);
    st32(list + 4 * n, ch);
    st32(count, n + 1);
  }
  void mono_channel(uint32_t i, uint32_t block, std::vector<float> gains) {
    listed_channel(i, 1, block, gains);
  }
  void stereo_channel(uint32_t i, uint32_t block, std::vector<float> gains) {
    listed_channel(i, 2, block, gains);
  }

  int mix(uint32_t frames) {
    st32(kMixer + SoundMixer::kFillFrames, frames);
    uint32_t cursor = ld32(kMixer + SoundMixer::kWriteCursor);
    uint32_t ch[5];
    for (uint32_t k = 0; k < 5; ++k) ch[k] = guest_data::SoundOutputRings + 0x2000 * k + cursor;
    return call_this(SoundMixer_MixOutput, kMixer, ch[0], ch[1], ch[2], ch[3], ch[4]);
  }

  int16_t ring(uint32_t k, uint32_t frame) {
    return static_cast<int16_t>(ld16(guest_data::SoundOutputRings + 0x2000 * k + 2 * frame));
  }
};

// --- construction ---------------------------------------------------------------------------

TEST_F(SoundMixerTest, ConstructorBuildsTheBaseAndSetsTheReverbDefaultsInOrder) {
  auto& init = fake(a::ReverbUnit_Init, "Init");
  auto& room = fake(a::ReverbUnit_SetRoomSize, "Room").pops(4);
  auto& width = fake(a::ReverbUnit_SetWidth, "Width").pops(4);
  auto& damp = fake(a::ReverbUnit_SetDamping, "Damping").pops(4);
  auto& mode = fake(a::ReverbUnit_SetMode, "Mode").pops(4);
  auto& pre = fake(a::ReverbUnit_SetPreDelay, "PreDelay").pops(4);
  auto& update = fake(a::ReverbUnit_Update, "Update");
  st32(kMixer + SoundMixer::kRunning, 7);
  stf32(kMixer + SoundMixer::kReverbReturn, 3.0f);
  st32(kMixer + SoundMixer::kFillFrames, 9);
  st32(kMixer + SoundMixer::kWriteCursor, 0x88);

  EXPECT_EQ(call_this(SoundMixerBase_ctor, kMixer), 0);
  EXPECT_EQ(c.g_eax, kMixer);
  EXPECT_EQ(ld32(kMixer), guest_data::SoundMixerBase_vtable);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kRunning), 0u);
  EXPECT_EQ(ldf32(kMixer + SoundMixer::kReverbReturn), 0.0f);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kOutputRate), 44100u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kRingLength), 4096u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kBlockWord), 0x4000u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kFillFrames), 0u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0x88u);  // not set here

  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "Room", "Width", "Damping", "Mode",
                                                  "PreDelay", "Update"}));
  uint32_t unit = kMixer + SoundMixer::kReverb;
  for (auto* f : {&init, &room, &width, &damp, &mode, &pre, &update}) EXPECT_EQ(f->call(0).ecx, unit);
  EXPECT_EQ(room.call(0).arg_f32(0), 0.75f);
  EXPECT_EQ(width.call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(damp.call(0).arg_f32(0), 0.8f);
  EXPECT_EQ(mode.call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(pre.call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(init.call(0).ret, a::SoundMixerBase_ctor + 1);
}

// --- the fill ---------------------------------------------------------------------------------

TEST_F(SoundMixerTest, FillDoesNothingWhileNotRunning) {
  auto& get = fake(a::SoundChannel_GetStateLocked, "Get").returns(5);
  st32(kMixer + SoundMixer::kFillFrames, 3);
  EXPECT_EQ(call_this(SoundMixer_Fill, kMixer, 100u), 4);
  EXPECT_EQ(get.count(), 0u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kFillFrames), 3u);
}

// Channel states decide who is gathered: 0 skipped, a stop request becomes 0x41, only
// active-and-playing ones are updated and listed by their channel count.
TEST_F(SoundMixerTest, FillGathersPlayingChannelsAndPreparesEachList) {
  put_vtable(kVtable, {0, 0, a::SoundMixer_Render});
  st32(kMixer, kVtable);
  st32(kMixer + SoundMixer::kRunning, 1);
  st32(kMixer + SoundMixer::kMonoCount, 9);
  struct Case { uint32_t state; uint32_t channels; uint32_t source; };
  // channel 0..6
  const Case cases[] = {{0, 1, 0},     {0x25, 1, 0x700}, {0x05, 2, 0x710}, {0x01, 1, 0x720},
                        {0x04, 1, 0},  {0x0D, 1, 0x730}, {0x07, 1, 0}};
  for (uint32_t i = 0; i < 32; ++i) {
    uint32_t ch = channel(i);
    const Case k = i < 7 ? cases[i] : Case{0, 1, 0};
    st32(ch + SoundChannel::kState, k.state);
    st32(ch + SoundChannel::kDataChannels, k.channels);
    st32(ch + SoundChannel::kSource, k.source);
    st32(ch + SoundChannel::kFloatBlock, kBlocks + 0x1000 * i);
    st32(ch + SoundChannel::kReadPointer, 0xDEAD);
  }
  auto& get = fake(a::SoundChannel_GetStateLocked, "Get")
                  .does([](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx); });
  auto& set = fake(a::SoundChannel_SetStateLocked, "Set").pops(4);
  auto& update = fake(a::SoundChannel_Update, "Update");
  auto& prepare = fake(a::SampleSource_Prepare, "Prepare").pops(8);
  auto& mono = fake(a::SampleSource_ResampleMono, "Mono").pops(4);
  auto& stereo = fake(a::SampleSource_ResampleStereo, "Stereo").pops(4);
  auto& render = fake(a::SoundMixer_Render, "Render");

  EXPECT_EQ(call_this(SoundMixer_Fill, kMixer, 64u), 4);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kFillFrames), 64u);
  // Channel 1: stop request -> 0x41, not mixed.
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set.call(0).ecx, channel(1));
  EXPECT_EQ(set.call(0).args[0], 0x41u);
  // Gathered: 5 (mono), 6 (mono) and 2 (stereo).
  ASSERT_EQ(update.count(), 3u);
  EXPECT_EQ(update.call(0).ecx, channel(2));
  EXPECT_EQ(update.call(1).ecx, channel(5));
  EXPECT_EQ(update.call(2).ecx, channel(6));
  EXPECT_EQ(ld32(kMixer + SoundMixer::kMonoCount), 2u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kMonoList), channel(5));
  EXPECT_EQ(ld32(kMixer + SoundMixer::kMonoList + 4), channel(6));
  EXPECT_EQ(ld32(kMixer + SoundMixer::kStereoCount), 1u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kStereoList), channel(2));
  // One read for a zero state, two for the stop request, three for the others.
  EXPECT_EQ(get.count(), 32u + 6u + 5u);
  // Mono list first (5 has a source, 6 none), then the stereo list.
  ASSERT_EQ(prepare.count(), 2u);
  EXPECT_EQ(prepare.call(0).ecx, 0x730u);
  EXPECT_EQ(prepare.call(0).args[0], channel(5));
  EXPECT_EQ(prepare.call(0).args[1], 64u);
  EXPECT_EQ(prepare.call(1).ecx, 0x710u);
  ASSERT_EQ(mono.count(), 1u);
  EXPECT_EQ(mono.call(0).args[0], kBlocks + 0x5000);
  ASSERT_EQ(stereo.count(), 1u);
  EXPECT_EQ(stereo.call(0).ecx, 0x710u);
  EXPECT_EQ(stereo.call(0).args[0], kBlocks + 0x2000);
  for (uint32_t i : {2u, 5u, 6u})
    EXPECT_EQ(ld32(channel(i) + SoundChannel::kReadPointer), kBlocks + 0x1000 * i);
  EXPECT_EQ(ld32(channel(3) + SoundChannel::kReadPointer), 0xDEADu);
  ASSERT_EQ(render.count(), 1u);
  EXPECT_EQ(render.call(0).ecx, kMixer);
  EXPECT_EQ(call_log().back(), "Render");
}

// --- mixing -----------------------------------------------------------------------------------

TEST_F(SoundMixerTest, MonoChannelReachesEachOutputWithItsGain) {
  running_mixer(0x100);
  stf32(kBlocks, 100.0f);
  stf32(kBlocks + 4, -10.0f);
  mono_channel(0, kBlocks, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f});
  EXPECT_EQ(mix(2), 20);
  uint32_t base = 0x100 / 2;
  const int16_t want0[] = {100, 200, 300, 400, 500};
  const int16_t want1[] = {-10, -20, -30, -40, -50};
  for (uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(ring(k, base), want0[k]) << k;
    EXPECT_EQ(ring(k, base + 1), want1[k]) << k;
  }
  EXPECT_EQ(ld32(channel(0) + SoundChannel::kReadPointer), kBlocks + 8);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0x104u);
  EXPECT_EQ(ldf32(guest_data::SoundMixBus + SoundMixBus::kBuses), -10.0f);
}

TEST_F(SoundMixerTest, StereoChannelSplitsItsSidesAndFeedsNoSend) {
  running_mixer(0);
  stf32(kBlocks, 0.25f);
  stf32(kBlocks + 4, 0.25f);
  stereo_channel(0, kBlocks, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 9.0f});
  mix(1);
  for (uint32_t k = 0; k < 4; ++k)
    EXPECT_EQ(ldf32(guest_data::SoundMixBus + SoundMixBus::kBuses + 4 * k), 0.25f);
  EXPECT_EQ(ldf32(guest_data::SoundMixBus + SoundMixBus::kBuses + 16), 0.5f);
  EXPECT_EQ(ldf32(guest_data::SoundMixBus + SoundMixBus::kSend), 0.0f);
  EXPECT_EQ(ld32(channel(0) + SoundChannel::kReadPointer), kBlocks + 8);

  // Left to outputs 0 and 3, right to 1 and 2, their sum to 4.
  stf32(kBlocks + 8, 1000.0f);
  stf32(kBlocks + 12, 20.0f);
  mix(1);
  const int16_t want[] = {1000, 20, 20, 1000, 1020};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ring(k, 1), want[k]) << k;
}

TEST_F(SoundMixerTest, OutputsAreClampedAndTruncated) {
  running_mixer(0);
  const float samples[] = {40000.0f, -40000.0f, 1.9f, -1.9f,
                           std::numeric_limits<float>::quiet_NaN()};
  const int16_t want[] = {32767, -32768, 1, -1, 0};
  for (uint32_t f = 0; f < 5; ++f) stf32(kBlocks + 4 * f, samples[f]);
  mono_channel(0, kBlocks, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  mix(5);
  for (uint32_t f = 0; f < 5; ++f) EXPECT_EQ(ring(0, f), want[f]) << f;
}

TEST_F(SoundMixerTest, CursorWrapsAtTheEndOfTheRingsAndStaysForNoFrames) {
  running_mixer(8188);
  mix(2);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0u);
  st32(kMixer + SoundMixer::kWriteCursor, 0x40);
  st16(guest_data::SoundOutputRings + 0x40, 0x1234);
  mix(0);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0x40u);
  EXPECT_EQ(ld16(guest_data::SoundOutputRings + 0x40), 0x1234u);
}

// With no channel the outputs carry only the reverb tail, scaled by the return level: the send
// of one frame comes back later through the combs.
TEST_F(SoundMixerTest, ReverbReturnIsScaledAndRoutedToTheOutputs) {
  running_mixer(0);
  uint32_t unit = kMixer + SoundMixer::kReverb;
  stf32(unit + ReverbUnit::kGain, 1.0f);
  stf32(unit + ReverbUnit::kWet1, 1.0f);
  stf32(unit + ReverbUnit::kWet2, 0.0f);
  // Preload comb 0's next output and the right all-pass's next read.
  stf32(ld32(unit + ReverbUnit::kComb0 + ReverbComb::kBuffer), 4000.0f);
  stf32(kMixer + SoundMixer::kReverbReturn, 0.5f);
  mix(1);
  // inL = 0.5 x 4000 = 2000, left all-pass out = 0 - 2000; right = 0.
  float left = ldf32(guest_data::SoundMixBus + SoundMixBus::kReverbLeft);
  EXPECT_EQ(left, -1000.0f);
  EXPECT_EQ(ldf32(guest_data::SoundMixBus + SoundMixBus::kReverbRight), 0.0f);
  const int16_t want[] = {-1000, 0, 0, -1000, -500};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ring(k, 0), want[k]) << k;
}

// --- the reverb step --------------------------------------------------------------------------

class ReverbStepTest : public SoundMixerTest {
 protected:
  // Combs and all-passes with buffers of `len` samples each, zeroed.
  void bare_unit(int32_t len, float gain, float wet1, float wet2) {
    const uint32_t combs[] = {ReverbUnit::kComb0, ReverbUnit::kComb1, ReverbUnit::kComb2,
                              ReverbUnit::kComb3};
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t r = kUnit + combs[k];
      st32(r + ReverbComb::kBuffer, comb_buffer(k));
      st32(r + ReverbComb::kLength, static_cast<uint32_t>(len));
      stf32(r + ReverbComb::kFeedback, 0.5f);
      stf32(r + ReverbComb::kDamp1, 0.5f);
      stf32(r + ReverbComb::kDamp2, 0.5f);
    }
    st32(kUnit + ReverbUnit::kAllpassLeft + ReverbAllpass::kBuffer, kBuffers + 0x400);
    st32(kUnit + ReverbUnit::kAllpassLeft + ReverbAllpass::kLength, static_cast<uint32_t>(len));
    st32(kUnit + ReverbUnit::kAllpassRight + ReverbAllpass::kBuffer, kBuffers + 0x500);
    st32(kUnit + ReverbUnit::kAllpassRight + ReverbAllpass::kLength, static_cast<uint32_t>(len));
    stf32(kUnit + ReverbUnit::kGain, gain);
    stf32(kUnit + ReverbUnit::kWet1, wet1);
    stf32(kUnit + ReverbUnit::kWet2, wet2);
  }
  static uint32_t comb_buffer(uint32_t k) { return kBuffers + 0x100 * k; }
  static constexpr uint32_t kLeft = 0x530000;
  static constexpr uint32_t kRight = 0x530004;
  int step(float in) { return call_this(ReverbUnit_ProcessSample, kUnit, in, kLeft, kRight); }
};

TEST_F(ReverbStepTest, SilenceGivesSilenceAndOnlyMovesTheIndices) {
  bare_unit(3, 1.0f, 1.0f, 0.5f);
  EXPECT_EQ(step(0.0f), 12);
  EXPECT_EQ(ldf32(kLeft), 0.0f);
  EXPECT_EQ(ldf32(kRight), 0.0f);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kPreDelayWrite), 1u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kComb3 + ReverbComb::kIndex), 1u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kAllpassLeft + ReverbAllpass::kIndex), 1u);
  step(0.0f);
  step(0.0f);  // length 3 wraps to 0
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kComb0 + ReverbComb::kIndex), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kAllpassRight + ReverbAllpass::kIndex), 0u);
}

// Combs 0 and 1 feed the left side, 2 and 3 the right; the width mix crosses them.
TEST_F(ReverbStepTest, CombPairsFeedTheirSidesThroughTheAllPasses) {
  bare_unit(1, 0.0f, 1.0f, 0.5f);
  const float preload[] = {1.0f, 2.0f, 4.0f, 8.0f};
  for (uint32_t k = 0; k < 4; ++k) stf32(comb_buffer(k), preload[k]);
  step(0.0f);
  // inL = 0.5 x 3 = 1.5, inR = 0.5 x 12 = 6; all-passes empty: outL = -1.5, outR = -6.
  EXPECT_EQ(ldf32(kLeft), -1.5f + 0.5f * -6.0f);
  EXPECT_EQ(ldf32(kRight), 0.5f * -1.5f + -6.0f);
  EXPECT_EQ(ldf32(kBuffers + 0x400), 1.5f);  // bufferL = inL + 0 x K
  EXPECT_EQ(ldf32(kBuffers + 0x500), 6.0f);
  // Comb 0: state = 1 x 0.5 + 0 = 0.5; buffer = 0 + 0.5 x 0.5; length 1 keeps the index at 0.
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kComb0 + ReverbComb::kState), 0.5f);
  EXPECT_EQ(ldf32(comb_buffer(0)), 0.25f);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kComb0 + ReverbComb::kIndex), 0u);
  // Second step: the all-pass buffers now answer: bL = 1.5, new inL from comb outputs 0.25, 0.5.
  step(0.0f);
  float in_l = 0.5f * (0.25f + 0.5f);
  float in_r = 0.5f * (1.0f + 2.0f);
  float out_l = 1.5f - in_l, out_r = 6.0f - in_r;
  EXPECT_EQ(ldf32(kLeft), out_l + 0.5f * out_r);
  EXPECT_EQ(ldf32(kRight), 0.5f * out_l + out_r);
  EXPECT_EQ(ldf32(kBuffers + 0x400), in_l + 1.5f * 0.5f);
}

TEST_F(ReverbStepTest, PreDelayHoldsTheInputForItsLength) {
  for (uint32_t d : {0u, 2u, 4098u}) {
    guest_fill32(kUnit, 0, ReverbUnit::kComb0Buffer / 4);
    guest_fill32(kBuffers, 0, 0x200);
    bare_unit(4, 1.0f, 1.0f, 0.0f);
    for (uint32_t k = 0; k < 4; ++k) stf32(kUnit + ReverbUnit::kComb0 + 56 * k + ReverbComb::kFeedback, 0.0f);
    st32(kUnit + ReverbUnit::kPreDelayLength, d);
    step(1.0f);
    step(0.0f);
    step(0.0f);
    // Comb 0 stores x + state x 0 at each index: x shows where the input arrived.
    uint32_t at = d % 4096;
    for (uint32_t i = 0; i < 3; ++i)
      EXPECT_EQ(ldf32(comb_buffer(0) + 4 * i), i == at ? 1.0f : 0.0f) << d << " " << i;
  }
}

TEST_F(ReverbStepTest, DenormalsReadFromBuffersAndStatesAreFlushed) {
  bare_unit(1, 0.0f, 1.0f, 0.0f);
  float denormal = std::numeric_limits<float>::denorm_min() * 8;
  stf32(comb_buffer(0), denormal);
  stf32(kBuffers + 0x400, denormal);
  step(0.0f);
  EXPECT_EQ(ldf32(kLeft), 0.0f);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kComb0 + ReverbComb::kState), 0.0f);

  // A comb run alone: ST0 is the flushed read; a denormal state becomes 0.0.
  uint32_t comb = kUnit + ReverbUnit::kComb1;
  stf32(comb_buffer(1), 3.0f);
  stf32(comb + ReverbComb::kDamp2, denormal);
  stf32(comb + ReverbComb::kDamp1, 0.0f);
  EXPECT_EQ(call_this(ReverbComb_Process, comb, 2.0f), 4);
  EXPECT_EQ(c.fpop(), 3.0);
  EXPECT_EQ(ldf32(comb + ReverbComb::kState), 0.0f);
  EXPECT_EQ(ldf32(comb_buffer(1)), 2.0f);
}

// The step stores each value it names as a float and keeps the sums and products inside its
// formulas on the x87 stack (worked out apart, with the all-pass constant 0.3 of this test's
// image), with wet gains 0.61 and 0.96: from comb outputs -0.3, -0.4, 0.6, -1.6 and all-pass
// contents 0.3 (left) and -1.3 (right) the kept sums and products move both all-pass buffers and
// the right output at 53 bits; from 1.4, -1.4, 0.3, -0.5 and 0.4, -1.5 they move both outputs. An input x gain of 0x10AC6759 x 0x2E19D48F is a float denormal, 0x0019E63A
// through the 24-bit step at 0x007F: it reaches every comb buffer. From comb outputs -0.3, -0.4,
// -1.9, 0.8 the right sum comb2 + comb3 kept for its product moves the right all-pass buffer and
// both outputs at 53 bits (0xBF3851EB, 0xBF1EBEDF and 0xBDD119D0 with the sum rounded).
TEST_F(ReverbStepTest, StepKeepsItsSumsAndProductsUntilTheNamedValuesAreStored) {
  const struct {
    uint16_t cw;
    uint32_t input, gain;
    std::vector<float> combs;
    float ap_left, ap_right;
    std::vector<uint32_t> want;  // comb buffers 0-3, left and right all-pass buffers, left, right
  } cases[] = {
      {0x037F, 0x3F000000, 0x3E800000, {-0.3f, -0.4f, 0.6f, -1.6f}, 0.3f, -1.3f,
       {0x3D4CCCCC, 0x3CCCCCCC, 0x3E8CCCCD, 0xBE8CCCCD, 0xBDF5C290, 0xBF30A3D7, 0xBF261E4E, 0xBDF69446}},
      {0x007F, 0x3F000000, 0x3E800000, {-0.3f, -0.4f, 0.6f, -1.6f}, 0.3f, -1.3f,
       {0x3D4CCCCC, 0x3CCCCCCC, 0x3E8CCCCD, 0xBE8CCCCD, 0xBDF5C292, 0xBF30A3D8, 0xBF261E4E, 0xBDF6943C}},
      {0x037F, 0x3F000000, 0x3E800000, {1.4f, -1.4f, 0.3f, -0.5f}, 0.4f, -1.5f,
       {0x3EF33333, 0xBE666666, 0x3E4CCCCD, 0, 0x3DF5C290, 0xBF028F5C, 0xBF91B717, 0xBEFD2201}},
      {0x007F, 0x3F000000, 0x3E800000, {1.4f, -1.4f, 0.3f, -0.5f}, 0.4f, -1.5f,
       {0x3EF33333, 0xBE666666, 0x3E4CCCCD, 0, 0x3DF5C290, 0xBF028F5C, 0xBF91B718, 0xBEFD2200}},
      {0x007F, 0x10AC6759, 0x2E19D48F, {0, 0, 0, 0}, 0.3f, -1.3f,
       {0x0019E63A, 0x0019E63A, 0x0019E63A, 0x0019E63A, 0x3DB851EC, 0xBEC7AE15, 0xBF8851EB, 0xBF0147AE}},
      {0x037F, 0x10AC6759, 0x2E19D48F, {0, 0, 0, 0}, 0.3f, -1.3f,
       {0x0019E63B, 0x0019E63B, 0x0019E63B, 0x0019E63B, 0x3DB851EC, 0xBEC7AE15, 0xBF8851EB, 0xBF0147AE}},
      {0x037F, 0x3F000000, 0x3E800000, {-0.3f, -0.4f, -1.9f, 0.8f}, 0.3f, -1.3f,
       {0x3D4CCCCC, 0x3CCCCCCC, 0xBEB33333, 0x3EA66666, 0xBDF5C290, 0xBF3851EC, 0xBF1EBEDE, 0xBDD119CB}},
      {0x007F, 0x3F000000, 0x3E800000, {-0.3f, -0.4f, -1.9f, 0.8f}, 0.3f, -1.3f,
       {0x3D4CCCCC, 0x3CCCCCCC, 0xBEB33333, 0x3EA66666, 0xBDF5C292, 0xBF3851EC, 0xBF1EBEDE, 0xBDD119CC}},
  };
  const uint32_t combs[] = {ReverbUnit::kComb0, ReverbUnit::kComb1, ReverbUnit::kComb2, ReverbUnit::kComb3};
  stf32(guest_data::FloatHalf, 0.3f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    bare_unit(1, 0.0f, 0.61f, 0.96f);
    st32(kUnit + ReverbUnit::kGain, k.gain);
    for (uint32_t n = 0; n < 4; ++n) {
      stf32(comb_buffer(n), k.combs[n]);
      st32(kUnit + combs[n] + ReverbComb::kState, 0);
      st32(kUnit + combs[n] + ReverbComb::kIndex, 0);
    }
    stf32(kBuffers + 0x400, k.ap_left);
    stf32(kBuffers + 0x500, k.ap_right);
    for (uint32_t side : {ReverbUnit::kAllpassLeft, ReverbUnit::kAllpassRight})
      st32(kUnit + side + ReverbAllpass::kIndex, 0);
    st32(kUnit + ReverbUnit::kPreDelayWrite, 0);
    step(std::bit_cast<float>(k.input));
    std::vector<uint32_t> got;
    for (uint32_t n = 0; n < 4; ++n) got.push_back(ld32(comb_buffer(n)));
    got.push_back(ld32(kBuffers + 0x400));
    got.push_back(ld32(kBuffers + 0x500));
    got.push_back(ld32(kLeft));
    got.push_back(ld32(kRight));
    EXPECT_EQ(got, k.want) << std::hex << k.cw << " " << k.input;
  }
}

// A comb's two products stay on the x87 stack until the state is stored, and the feedback product
// until the buffer is written (worked out apart, input 0.2, output and damp1 1/3, damp2 1 - 1/3,
// feedback 1/3): from the state 1/3 both differ at 53 bits; from the state 0.7 the state rounds
// alike and only the buffer shows the kept product. An output of 2^127 with damp2 4 and the state
// -2^127 with damp1 3.5 pass the float range on the way to the state 2^126, at both words.
TEST_F(ReverbStepTest, CombKeepsItsProductsForTheSums) {
  const float third = 1.0f / 3.0f;
  const struct {
    uint16_t cw;
    float out, state, damp1, damp2;
    float new_state, written;
  } cases[] = {
      {0x007F, third, third, third, 1.0f - third, 0x1.555554p-2f, 0x1.3e93e8p-2f},
      {0x037F, third, third, third, 1.0f - third, 0x1.555556p-2f, 0x1.3e93eap-2f},
      {0x007F, third, 0.7f, third, 1.0f - third, 0x1.d27d28p-2f, 0x1.684bdcp-2f},
      {0x037F, third, 0.7f, third, 1.0f - third, 0x1.d27d28p-2f, 0x1.684bdap-2f},
      {0x007F, 0x1p127f, -0x1p127f, 3.5f, 4.0f, 0x1p126f, 0x1.555556p124f},
      {0x037F, 0x1p127f, -0x1p127f, 3.5f, 4.0f, 0x1p126f, 0x1.555556p124f},
  };
  uint32_t comb = kUnit + ReverbUnit::kComb1;
  bare_unit(1, 0.0f, 1.0f, 0.0f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(comb_buffer(1), k.out);
    stf32(comb + ReverbComb::kState, k.state);
    stf32(comb + ReverbComb::kDamp1, k.damp1);
    stf32(comb + ReverbComb::kDamp2, k.damp2);
    stf32(comb + ReverbComb::kFeedback, third);
    call_this(ReverbComb_Process, comb, 0.2f);
    EXPECT_EQ(c.fpop(), static_cast<double>(k.out));
    EXPECT_EQ(bits(ldf32(comb + ReverbComb::kState)), bits(k.new_state)) << std::hex << k.cw << " " << k.state;
    EXPECT_EQ(bits(ldf32(comb_buffer(1))), bits(k.written)) << std::hex << k.cw << " " << k.state;
  }
}

}  // namespace sound_mixer_test
