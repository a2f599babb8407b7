// Envelopes, gains, ramps, headroom, the HRTF entry load, the mix-down, and whole frames of voices
// rendered from guest memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/audio/apu_test_fixture.h"
#include "runtime/core/testing/long_folders.h"
#include "runtime/core/testing/test_env.h"

namespace {

class ApuRender : public ApuTest {
 protected:
  // A mono 16-bit one-shot voice to bin 0 (slot 0) and bin 1 (slot 1) at full volume, the other
  // slots silent; voices 64 and up use the descriptor's bins.
  void plain_voice(uint32_t v, uint32_t end, bool loop = false) {
    buffer_voice(v, (1u << 28) | (1u << 30) | (loop ? 1u << 25 : 0), end);
    set_field(v, kVdBins, (0u << 0) | (1u << 5) | (2u << 10) | (2u << 16) | (2u << 21) | (2u << 26));
    set_field(v, kVdVol0, 0);                         // slots 0, 1: gain 1
    set_field(v, kVdVol1, 0xFFF0FFF0 | 0x000F000F);   // slots 2, 3 silent; slot 6/7 low nibble F
    set_field(v, kVdVol2, 0xFFF0FFF0 | 0x000F000F);
    set_field(v, kVdVol0, 0x000F000F);
    set_field(v, kVdLink, 0xFFFF);
  }
  std::vector<float> render_frame(uint32_t v, int bin = 0) {
    ApuBins bins = {};
    voice_render(s, bins, v);
    return std::vector<float>(bins[bin], bins[bin] + kApuFrameSamples);
  }
};

TEST_F(ApuRender, OneShotVoicePlaysEverySampleExactlyOnce) {
  for (uint32_t i = 0; i < 100; ++i) st16(kData + 2 * i, static_cast<uint16_t>((i + 1) * 64));
  plain_voice(100, 99);
  std::vector<float> heard;
  for (int frame = 0; frame < 6; ++frame) {
    if (!(field(100, kVdState) & kVsActive)) break;
    const std::vector<float> f = render_frame(100);
    heard.insert(heard.end(), f.begin(), f.end());
  }
  std::vector<float> nonzero;
  for (float x : heard)
    if (x != 0.0f) nonzero.push_back(x);
  ASSERT_EQ(nonzero.size(), 100u);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_FLOAT_EQ(nonzero[i], (i + 1) * 64 / 32768.0f) << i;
  EXPECT_FALSE(field(100, kVdState) & kVsActive);
}

// With a solo voice only that voice is mixed; voice 0 can be the solo one too.
TEST_F(ApuRender, OnlyTheSoloVoiceIsMixed) {
  for (uint32_t i = 0; i < 4096; ++i) st16(kData + 2 * i, 0x4000);
  const struct {
    int solo;
    bool heard;
  } cases[] = {{-1, true}, {100, true}, {101, false}, {0, false}};
  for (const auto& k : cases) {
    plain_voice(100, 4095, true);
    g_apu_solo_voice = k.solo;
    const std::vector<float> f = render_frame(100);
    EXPECT_EQ(f[0], k.heard ? 0.5f : 0.0f) << k.solo;
  }
  g_apu_solo_voice = -1;
}

TEST_F(ApuRender, GainsHeadroomAndRamps) {
  for (uint32_t i = 0; i < 4096; ++i) st16(kData + 2 * i, 0x4000);  // 0.5
  plain_voice(100, 4095, true);
  std::vector<float> f = render_frame(100);
  for (float x : f) EXPECT_FLOAT_EQ(x, 0.5f) << "the first frame takes its gain at once";
  EXPECT_EQ(f.size(), 32u);
  // Slot 0 to attenuation 1280 (gain 0.1): ramped over the frame, exact at its end.
  set_field(100, kVdVol0, (1280u << 4) | 0x000F000F);
  f = render_frame(100);
  for (int n = 0; n < 32; ++n) {
    const float g = 1.0f + static_cast<float>(n + 1) * (0.1f - 1.0f) / 32.0f;
    EXPECT_NEAR(f[n], g * 0.5f, 1e-6) << n;
  }
  EXPECT_NEAR(f[31], 0.05f, 1e-6);
  // Worked out by hand: (1 + (n + 1) x (0.1 - 1) / 32) x 0.5.
  EXPECT_NEAR(f[0], 0.4859375f, 1e-6);
  EXPECT_NEAR(f[15], 0.275f, 1e-6);
  // Headroom 7 on bin 0 divides by 128; volume 0xFFF silences.
  s->submix_headroom[0] = 7;
  set_field(100, kVdVol0, 0x000F000F);
  s->voice[100].gain_valid = false;
  f = render_frame(100);
  EXPECT_FLOAT_EQ(f[0], 0.5f / 128.0f);
  set_field(100, kVdVol0, (0xFFFu << 4) | 0x000F000F);
  s->voice[100].gain_valid = false;
  f = render_frame(100);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(attenuation_to_gain(0), 1.0f);
  EXPECT_EQ(attenuation_to_gain(0xFFF), 0.0f);
  EXPECT_NEAR(attenuation_to_gain(1280), 0.1f, 1e-7);
}

TEST_F(ApuRender, PausedVoiceIsFrozen) {
  plain_voice(100, 99);
  set_field(100, kVdState, kVsActive | kVsPaused | (2u << 28));
  const std::vector<float> f = render_frame(100);
  for (float x : f) EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(field(100, kVdPosition) & 0xFFFFFF, 0u);
  EXPECT_EQ(field(100, kVdState) >> 28, 2u) << "the envelope does not advance";
}

struct EnvCase {
  const char* what;
  uint32_t state, counter, rate0, rate1, release, level;  // rate0: attack|delay<<12; rate1: decay|hold<<12|sustain<<24
  float result;
  uint32_t new_state, new_counter, new_level;
};

TEST_F(ApuRender, AmplitudeEnvelopeSteps) {
  const EnvCase cases[] = {
      {"off: full level", 0, 7, 0, 0, 0, 0, 1.0f, 0, 0, 255},
      {"delay counting down", 1, 3, 0, 0, 0, 255, 0.0f, 1, 2, 0},
      {"delay done", 1, 0, 0, 0, 0, 255, 0.0f, 2, 0, 0},
      {"attack rate 0 completes at once", 2, 0, 0, 5u << 12, 0, 0, 1.0f, 3, 80, 255},
      {"attack halfway", 2, 8, 1, 0, 0, 0, 0.5f, 2, 9, 127},
      {"hold done", 3, 0, 0, 2, 0, 0, 1.0f, 4, 32, 255},
      {"decay rate 0 drops to sustain", 4, 0, 0, 0 | (100u << 24), 0, 200, 0.0f, 5, 0, 200},
      {"sustain", 5, 9, 0, 64u << 24, 0, 0, 64 / 255.0f, 5, 0, 64},
      {"release rate 0 ends", 6, 5, 0, 0, 0, 255, 0.0f, 7, 5, 255},
      {"release start", 6, 16, 0, 0, 1, 255, 1.0f, 6, 15, 255},
      {"decay from its start stays at full level", 4, 16, 0, 1, 0, 0, 1.0f, 4, 15, 255},
  };
  for (const EnvCase& c : cases) {
    set_field(100, kVdState, kVsActive | (c.state << 28));
    set_field(100, kVdCounters, c.counter);
    set_field(100, kVdEnvA0, c.rate0);
    set_field(100, kVdEnvA1, c.rate1);
    set_field(100, kVdRelease, c.release);
    set_field(100, kVdPosition, c.level << 24);
    EXPECT_NEAR(envelope_step(s, 100, ApuEnvelope::kAmplitude), c.result, 1e-6) << c.what;
    EXPECT_EQ(field(100, kVdState) >> 28, c.new_state) << c.what;
    EXPECT_EQ(field(100, kVdCounters) & 0xFFFF, c.new_counter) << c.what;
    EXPECT_EQ(field(100, kVdPosition) >> 24, c.new_level) << c.what;
  }
  // State 7 turns the voice off; the filter envelope's state 7 does nothing.
  set_field(100, kVdState, kVsActive | (7u << 28) | (7u << 24));
  EXPECT_EQ(envelope_step(s, 100, ApuEnvelope::kFilter), 0.0f);
  EXPECT_TRUE(field(100, kVdState) & kVsActive);
  EXPECT_EQ(envelope_step(s, 100, ApuEnvelope::kAmplitude), 0.0f);
  EXPECT_FALSE(field(100, kVdState) & kVsActive);
}

TEST_F(ApuRender, DecayFollowsItsCurve) {
  // Decay rate 1 from counter 16 (the start): 255 at once, then 255 x 0.999888^(4096 k).
  set_field(100, kVdState, kVsActive | (4u << 28));
  set_field(100, kVdEnvA1, 1);
  set_field(100, kVdCounters, 15);
  const float expected = 255.0f * std::pow(0.999888f, 4096.0f);
  const float result = envelope_step(s, 100, ApuEnvelope::kAmplitude);
  EXPECT_NEAR(result, expected / 255.0f, 1e-5);
  EXPECT_EQ(field(100, kVdPosition) >> 24, static_cast<uint32_t>(expected));
  EXPECT_EQ(field(100, kVdCounters) & 0xFFFF, 14u);
  // Worked out by hand: 255 x 0.999888^4096 = 161.17, so level byte 161 and 0.63206 of full level.
  EXPECT_NEAR(result, 0.63206f, 2e-5);
  EXPECT_EQ(field(100, kVdPosition) >> 24, 161u);
}

TEST_F(ApuRender, HrtfEntryLoadNormalisesEachEar) {
  float entry[63] = {};
  for (int t = 0; t < 31; ++t) entry[31 + t] = 0.5f;
  entry[62] = 100.0f;
  ApuHrtfFilter f;
  hrtf_load_entry(&f, entry);
  EXPECT_EQ(f.target[0][0], 0.0f);
  EXPECT_FLOAT_EQ(f.target[1][0], 0.5f / 15.5f);
  EXPECT_EQ(f.itd_target, 42.0f);
  EXPECT_EQ(f.current[1][0], 0.0f) << "the current coefficients glide later";
  // A unit impulse through a filter whose left ear is a single tap passes after the glide.
  float unit[63] = {};
  unit[0] = 1.0f;
  unit[31] = 1.0f;
  ApuHrtfFilter g;
  hrtf_load_entry(&g, unit);
  float frame[32][2];
  for (int n = 0; n < 32; ++n) frame[n][0] = frame[n][1] = 1.0f;
  hrtf_apply(&g, frame);
  EXPECT_NEAR(frame[0][0], 0.01f, 1e-6);
  EXPECT_GT(frame[31][0], frame[0][0]);
  // Worked out by hand: the one coefficient glides 1% a sample from 0 to 1, so on a constant 1
  // sample n gives 1 - 0.99^(n + 1) on both ears.
  EXPECT_NEAR(frame[1][0], 0.0199f, 1e-6);
  EXPECT_NEAR(frame[31][0], 0.2750197f, 1e-5);
  EXPECT_NEAR(frame[31][1], 0.2750197f, 1e-5);
}

// A delay with a fraction reads between two inputs, worked out by hand: an impulse through a
// single tap with the ITD gliding towards 2 (left ear delayed). Sample 0: coefficient 0.01, ITD
// 0.02, so 0.01 x 0.98 x 1; sample 1: coefficient 0.0199, ITD 0.0398, the impulse one back, so
// 0.0199 x 0.0398. The right ear is not delayed: 0.01, then nothing.
TEST_F(ApuRender, HrtfFractionalDelayReadsBetweenTwoInputs) {
  float unit[63] = {};
  unit[0] = 1.0f;
  unit[31] = 1.0f;
  unit[62] = 2.0f;
  ApuHrtfFilter g;
  hrtf_load_entry(&g, unit);
  float frame[32][2] = {};
  frame[0][0] = frame[0][1] = 1.0f;
  hrtf_apply(&g, frame);
  EXPECT_NEAR(frame[0][0], 0.0098f, 1e-7);
  EXPECT_NEAR(frame[1][0], 0.00079202f, 1e-8);
  EXPECT_NEAR(frame[0][1], 0.01f, 1e-7);
  EXPECT_EQ(frame[1][1], 0.0f);
}

TEST_F(ApuRender, MixDownFoldsAndClamps) {
  ApuBins bins;
  for (auto& b : bins)
    for (float& x : b) x = 1.0f;
  s->frame_counter = 3;
  apu_frame_mixdown(s, bins);
  EXPECT_EQ(s->staging[3][0][0], 32767);
  EXPECT_EQ(s->staging[3][31][1], 32767);
  ApuBins quiet = {};
  quiet[2][0] = 0.5f;   // shared: 0.7071 x 0.5 on both sides
  quiet[3][0] = 1.0f;   // not used
  quiet[0][1] = -2.0f;  // clamped
  quiet[9][2] = 0.25f;  // right only
  apu_frame_mixdown(s, quiet);
  EXPECT_EQ(s->staging[3][0][0], static_cast<int16_t>(0.7071f * 0.5f * 32767.0f));
  EXPECT_EQ(s->staging[3][0][1], static_cast<int16_t>(0.7071f * 0.5f * 32767.0f));
  EXPECT_EQ(s->staging[3][1][0], -32767);
  EXPECT_EQ(s->staging[3][2][0], 0);
  EXPECT_EQ(s->staging[3][2][1], static_cast<int16_t>(0.25f * 32767.0f));
  // Worked out by hand: 0.7071 x 0.5 x 32767 = 11,584.77 and 0.25 x 32767 = 8,191.75, truncated.
  EXPECT_EQ(s->staging[3][0][0], 11584);
  EXPECT_EQ(s->staging[3][2][1], 8191);
  // A NaN passes the clamp and is stored as the processor's truncating conversion stores it: the
  // low half of the integer indefinite, 0. Infinities clamp.
  ApuBins odd = {};
  odd[0][0] = std::numeric_limits<float>::quiet_NaN();
  odd[1][0] = std::numeric_limits<float>::infinity();
  odd[0][1] = -std::numeric_limits<float>::infinity();
  apu_frame_mixdown(s, odd);
  EXPECT_EQ(s->staging[3][0][0], 0);
  EXPECT_EQ(s->staging[3][0][1], 32767);
  EXPECT_EQ(s->staging[3][1][0], -32767);
}

}  // namespace

namespace {

TEST_F(ApuRender, BinEnergyReportEvery7500Frames) {
  test_setenv("RECOMP_APU_BINSTAT", "1");
  apu_diag_reset();
  ApuBins bins = {};
  for (float& x : bins[0]) x = 0.5f;
  for (float& x : bins[12]) x = -0.25f;
  testing::internal::CaptureStderr();
  for (int f = 0; f < 7499; ++f) apu_frame_mixdown(s, bins);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  apu_frame_mixdown(s, bins);
  // Left: 0.5 + 0.7071 x -0.25; right: 0.7071 x -0.25.
  const float l = 0.5f + 0.7071f * -0.25f;
  const float r = 0.7071f * -0.25f;
  char expected[200];
  std::snprintf(expected, sizeof expected, "[APU-BINSTAT] out L=%.4f R=%.4f bins: 0=0.5000 12=0.2500\n",
                std::fabs(l), std::fabs(r));
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(line, expected);
  // Worked out by hand: |0.5 - 0.176775| and |-0.176775|.
  EXPECT_EQ(line, "[APU-BINSTAT] out L=0.3232 R=0.1768 bins: 0=0.5000 12=0.2500\n");
  test_setenv("RECOMP_APU_BINSTAT", nullptr);
  apu_diag_reset();
}

}  // namespace

namespace {

// The HRTF filter worked out from the whole input so far (no ring): coefficients and delay glide
// 1% a sample towards their targets; tap t of an ear reads the input (delay + t) samples back,
// between two inputs when the delay has a fraction.
struct HrtfReference {
  std::vector<float> in[2];
  float cur[2][kApuHrtfTaps] = {};
  float itd = 0;
  void run(const ApuHrtfFilter& f, float (*frame)[2]) {
    for (int n = 0; n < kApuFrameSamples; ++n) {
      for (int ear = 0; ear < 2; ++ear)
        for (int t = 0; t < kApuHrtfTaps; ++t) cur[ear][t] += (f.target[ear][t] - cur[ear][t]) * 0.01f;
      itd += (f.itd_target - itd) * 0.01f;
      float out[2];
      for (int ear = 0; ear < 2; ++ear) {
        in[ear].push_back(frame[n][ear]);
        const float delay = ear == 0 ? std::fmax(0.0f, itd) : std::fmax(0.0f, -itd);
        const int di = static_cast<int>(delay);
        const float fr = delay - static_cast<float>(di);
        auto at = [&](int back) {
          const int i = static_cast<int>(in[ear].size()) - 1 - back;
          return i >= 0 ? in[ear][i] : 0.0f;
        };
        float acc = 0.0f;
        for (int t = 0; t < kApuHrtfTaps; ++t)
          acc += cur[ear][t] * (fr > 0.0f ? (1.0f - fr) * at(di + t) + fr * at(di + t + 1) : at(di + t));
        out[ear] = acc;
      }
      frame[n][0] = out[0];
      frame[n][1] = out[1];
    }
  }
};

}  // namespace

// Frames enough to wrap the 73-sample history several times, with whole and fractional delays on
// either ear: every output sample equals the one worked out from the plain input history.
TEST(ApuHrtf, FilterMatchesTheInputHistoryAcrossFrames) {
  struct Case {
    float itd;
  };
  for (const Case c : {Case{0.0f}, Case{3.0f}, Case{-2.5f}, Case{17.75f}, Case{-42.0f}, Case{42.0f}}) {
    SCOPED_TRACE(c.itd);
    ApuHrtfFilter f;
    float entry[63];
    for (int t = 0; t < 62; ++t) entry[t] = static_cast<float>((t * 7) % 13) - 6.0f;
    entry[62] = c.itd;
    hrtf_load_entry(&f, entry);
    HrtfReference ref;
    uint32_t x = 99;
    for (int frame_no = 0; frame_no < 12; ++frame_no) {
      float frame[kApuFrameSamples][2];
      for (auto& s : frame)
        for (float& v : s) {
          x = x * 1664525 + 1013904223;
          v = static_cast<float>(static_cast<int32_t>(x) >> 16) / 32768.0f;
        }
      float expect[kApuFrameSamples][2];
      std::memcpy(expect, frame, sizeof frame);
      ref.run(f, expect);
      hrtf_apply(&f, frame);
      for (int n = 0; n < kApuFrameSamples; ++n) {
        ASSERT_EQ(frame[n][0], expect[n][0]) << "frame " << frame_no << " sample " << n;
        ASSERT_EQ(frame[n][1], expect[n][1]) << "frame " << frame_no << " sample " << n;
      }
    }
  }
}

// A descriptor that runs past the end of guest memory is read field by field: the fields inside
// memory are used and written, the ones beyond read as 0 and are never written.
TEST_F(ApuRender, DescriptorRunningPastMemoryIsReadFieldByField) {
  const uint32_t base = kRamSize - 88;  // the state word is the last one in memory
  apu_reg_set(s, kApuVoiceBase, base);
  st32(base + kVdFormat, (1u << 28) | (1u << 30) | (1u << 25));
  st32(base + kVdBins, 0);
  st32(base + kVdHrtf, 0xFFFF);
  st32(base + kVdState, kVsActive | kVsBit20);
  apu_reg_set(s, kApuList1Top, 0);
  ApuBins bins = {};
  for (int i = 0; i < 3; ++i) vp_process_lists(s, bins);
  EXPECT_EQ(ld32(base + kVdState), kVsActive);  // fetched: bit 20 cleared, still playing
  EXPECT_EQ(voice_field_get(s, 0, kVdPosition, 0xFFFFFFFF), 0u);
  EXPECT_EQ(voice_field_get(s, 0, kVdVol0, 0xFFFFFFFF), 0u);
}

namespace {

class ApuVoiceStats : public ApuRender {
 protected:
  void TearDown() override {
    test_setenv("RECOMP_APU_TRACE", nullptr);
    test_setenv("RECOMP_APU_VOICE_DUMP", nullptr);
    test_setenv("RECOMP_APU_VOICE_DUMP_FILE", nullptr);
    apu_diag_reset();
    ApuRender::TearDown();
  }
  // Voice 5: 64 looping 16-bit samples of +0.5 and -0.5 in turn (a crossing at every sample).
  void alternating_voice() {
    for (uint32_t i = 0; i < 64; ++i) st16(kData + 2 * i, i % 2 == 0 ? 0x4000 : 0xC000);
    plain_voice(5, 63, true);
    apu_reg_set(s, kApuList1Top, 5);
  }
  // Dumps every voice to the files of `stem` while the alternating voice plays ten frames; gives
  // what was said meanwhile.
  std::string dump_every_voice(const std::string& stem) {
    test_setenv("RECOMP_APU_VOICE_DUMP", "all");
    test_setenv("RECOMP_APU_VOICE_DUMP_FILE", stem.c_str());
    restart();
    alternating_voice();
    testing::internal::CaptureStderr();
    ApuBins bins = {};
    for (int f = 0; f < 10; ++f) vp_process_lists(s, bins);
    return testing::internal::GetCapturedStderr();
  }
  static std::vector<int16_t> read_file(const std::string& name) {
    std::vector<int16_t> v;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return v;
    int16_t x;
    while (std::fread(&x, 2, 1, f) == 1) v.push_back(x);
    std::fclose(f);
    return v;
  }
};

// The dump holds every fetched sample once, in order, as stereo 16-bit (x 32767), whether one
// voice or every voice is dumped; its line names the file.
TEST_F(ApuVoiceStats, DumpWritesEveryFetchedSample) {
  // Files of this test's process, so that another run of the program at the same time keeps its own.
  const std::string dir = test_temp_path("apu_dump").string() + "_";
  struct Case {
    const char* value;
    std::string file_switch, file, line;
  };
  const Case cases[] = {
      {"5", dir + "one.raw", dir + "one.raw", "[APU] voice dump: voice 5 -> " + dir + "one.raw\n"},
      {"all", dir + "every", dir + "every.5.raw", "[APU] voice dump: every voice -> " + dir + "every.<voice>.raw\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::remove(c.file.c_str());
    test_setenv("RECOMP_APU_VOICE_DUMP", c.value);
    test_setenv("RECOMP_APU_VOICE_DUMP_FILE", c.file_switch.c_str());
    restart();
    alternating_voice();
    testing::internal::CaptureStderr();
    ApuBins bins = {};
    for (int f = 0; f < 10; ++f) vp_process_lists(s, bins);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    apu_diag_reset();  // closes the dump
    const std::vector<int16_t> dump = read_file(c.file);
    EXPECT_EQ(std::remove(c.file.c_str()), 0);  // nothing of the test stays behind
    ASSERT_EQ(dump.size(), 2u * (2 + 31 + 9 * 32));  // the rate converter's two, then one per sample
    for (size_t i = 0; i < dump.size(); ++i) ASSERT_EQ(dump[i], (i / 2) % 2 == 0 ? 16383 : -16383) << i;
  }
}

// The file of a voice in a dump of every voice is named whole, however long its stem: a stem in a
// folder whose name takes in byte 1,024 of the path is not cut to a file of the folder above.
TEST_F(ApuVoiceStats, ADumpOfEveryVoiceNamesItsFilesWhole) {
  LongFolders folders(test_temp_path("apu_long_dump").string());
  const std::string folder = folders.across(1024);
  const std::string stem = folder + LongFolders::kSeparator + "every";
  const std::string file = stem + ".5.raw";
  folders.note(file);
  dump_every_voice(stem);
  apu_diag_reset();  // closes the dump
  EXPECT_EQ(read_file(file).size(), 2u * (2 + 31 + 9 * 32));
  // Cut at 1,023 bytes, the name would have named a file of the folder above.
  const std::string cut = file.substr(0, 1023);
  folders.note(cut);
  std::FILE* cut_file = std::fopen(cut.c_str(), "rb");
  EXPECT_EQ(cut_file, nullptr) << "a file of the folder above";
  if (cut_file != nullptr) std::fclose(cut_file);
}

// A named dump file that cannot be made is reported, and nothing else fails.
TEST_F(ApuVoiceStats, DumpFileThatCannotBeOpened) {
  test_setenv("RECOMP_APU_VOICE_DUMP", "5");
  test_setenv("RECOMP_APU_VOICE_DUMP_FILE", (testing::TempDir() + "no/such/dir/x.raw").c_str());
  restart();
  alternating_voice();
  testing::internal::CaptureStderr();
  ApuBins bins = {};
  vp_process_lists(s, bins);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[APU] voice dump: voice 5 -> (open failed)\n");
}

// In a dump of every voice, a voice's file that cannot be made is told once, with the system's
// reason, however many frames the voice plays; nothing else fails.
TEST_F(ApuVoiceStats, ADumpOfEveryVoiceTellsAFileThatCannotBeMade) {
  const std::string stem = testing::TempDir() + "no/such/dir/every";
  const std::string log = dump_every_voice(stem);
  const std::string told = "[APU] voice dump: every voice -> " + stem +
                           ".<voice>.raw\n[APU] voice dump: voice 5 -> " + stem +
                           ".5.raw (open failed: ";
  EXPECT_EQ(log.substr(0, told.size()), told) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_EQ(log.substr(log.size() - 2), ")\n") << log;
}

// With the trace, every 1,500 frames a line per voice that fetched: its format fields, rate,
// level, slots 0 and 1 (an HRTF voice: the HRTF bins), the first address, and the second's samples, RMS and crossing rate.
TEST_F(ApuVoiceStats, SecondReportOfEachFetchingVoice) {
  test_setenv("RECOMP_APU_TRACE", "1");
  restart();
  alternating_voice();
  set_field(5, kVdVol0, (0x123u << 4) | 0x000F000F);
  ApuBins bins = {};
  testing::internal::CaptureStderr();
  for (int f = 0; f < 1499; ++f) vp_process_lists(s, bins);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("[APU-VSTAT]"), std::string::npos);
  testing::internal::CaptureStderr();
  vp_process_lists(s, bins);
  for (int f = 0; f < 1500; ++f) vp_process_lists(s, bins);
  out = testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  for (size_t p = out.find("[APU-VSTAT]"); p != std::string::npos; p = out.find("[APU-VSTAT]", p + 1))
    lines.push_back(out.substr(p, out.find('\n', p) + 1 - p));
  ASSERT_EQ(lines.size(), 2u);
  const std::string region = apu_phys_region_name(kData);
  // 2 + 31 samples in the first frame, 32 in each of the other 1,499; the second second 1,500 x 32.
  EXPECT_EQ(lines[0], "[APU-VSTAT] t=1s v=5 fmt=52000000 stream=0 st=0 ss=1 cs=1 spb=0 rate=1.000 ea=1.00 "
                      "vol=123/000 bin=0/0 addr=00200000 " + region + " frames=48001 rms=16384 zcr=1.00\n");
  EXPECT_EQ(lines[1], "[APU-VSTAT] t=2s v=5 fmt=52000000 stream=0 st=0 ss=1 cs=1 spb=0 rate=1.000 ea=1.00 "
                      "vol=123/000 bin=0/0 addr=00200000 " + region + " frames=48000 rms=16384 zcr=1.00\n");
}

}  // namespace
