// One APU frame of 256 voices (voices 0-63 with the HRTF filter, mixed 16-bit PCM and ADPCM, all
// looping) and the mix-down, as CPU time and as a share of the frame's real-time budget
// (32 samples at 48 kHz = 0.667 ms); the goal is at most 2% on one core.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/audio/apu.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"

namespace {

constexpr uint32_t kRam = 0x1000000;
constexpr uint32_t kVoices = 0x100000;
constexpr uint32_t kSge = 0x110000;
constexpr uint32_t kData = 0x200000;
constexpr uint32_t kDataBytes = 0x100000;
constexpr double kBudgetNs = 1e9 * 32 / 48000;

bool ram_ok(uint32_t guest, uint32_t size) { return guest >= 0x10000 && uint64_t{guest} + size <= kRam; }

struct Setup {
  MCPXAPUState* s = nullptr;
  Setup() {
    static uint8_t* space = guest_space_reserve();
    guest_space_commit(space, 0, kRam);
    guest_base = space;
    s = apu_state_create(space);
    s->guest_ok = ram_ok;
    apu_reg_set(s, kApuVoiceBase, kVoices);
    apu_reg_set(s, kApuSgeBase, kSge);
    for (uint32_t p = 0; p < kDataBytes / 0x1000; ++p) st32(kSge + p * 8, kData + p * 0x1000);
    // A noise-like sample pattern (valid ADPCM too: step indexes stay in range).
    uint32_t x = 12345;
    for (uint32_t i = 0; i < kDataBytes; i += 4) {
      x = x * 1664525 + 1013904223;
      st32(kData + i, x);
    }
    float entry[63];
    for (int t = 0; t < 62; ++t) entry[t] = (t % 31) == 0 ? 0.5f : 0.01f;
    entry[62] = 3.5f;
    for (uint32_t v = 0; v < kApuVoices; ++v) {
      const uint32_t d = kVoices + v * 128;
      const bool adpcm = v % 2 == 1;
      const bool stereo = v % 4 < 2;
      uint32_t format = (1u << 25) | (stereo ? (1u << 27) | (1u << 16) : 0);
      format |= adpcm ? (2u << 30) | (1u << 28) : (1u << 30) | (1u << 28);
      st32(d + kVdBins, (v % 32) | (((v + 1) % 32) << 5) | (2u << 10) | (3u << 16) | (4u << 21) | (5u << 26));
      st32(d + kVdFormat, format);
      st32(d + kVdEnvF2, (v % 3 == 0 ? 1u : 0u) << 16);
      st32(d + kVdHrtf, v < kApuHrtfVoices ? 0 : 0xFFFF);
      st32(d + kVdBase, (v * 0x800) % (kDataBytes / 2));
      st32(d + kVdLoop, 0);
      st32(d + kVdEnd, 0x3FFF);
      st32(d + kVdVol0, 0x10001000);
      st32(d + kVdVol1, 0x20002000);
      st32(d + kVdVol2, 0x30003000);
      st32(d + kVdFilter0, 0x4000F000);
      st32(d + kVdFilter1, 0x4000F800);
      st32(d + kVdLink, (static_cast<uint32_t>(static_cast<int16_t>((v % 9) * 300 - 1200)) << 16) |
                            (v + 1 < kApuVoices ? v + 1 : 0xFFFF));
      st32(d + kVdState, kVsActive);
      if (v < kApuHrtfVoices) {
        hrtf_load_entry(&s->hrtf[v], entry);
      }
    }
    apu_reg_set(s, kApuList1Top, 0);
    apu_reg_set(s, 0x2060, 0xFFFF);
    apu_reg_set(s, 0x206C, 0xFFFF);
  }
};

// One frame: the voice lists into cleared bins, then the mix-down.
void run_frame(MCPXAPUState* s, ApuBins& bins) {
  std::memset(bins, 0, sizeof bins);
  vp_process_lists(s, bins);
  apu_frame_mixdown(s, bins);
  s->frame_counter += 1;
  benchmark::DoNotOptimize(bins);
}

// Elapsed time over (iterations x budget): the share of real time one core spends on frames.
void report_budget_share(benchmark::State& state) {
  state.counters["budget_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBudgetNs / 1e9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ApuFrame256Voices(benchmark::State& state) {
  static Setup setup;
  MCPXAPUState* s = setup.s;
  static ApuBins bins;
  for (auto _ : state) run_frame(s, bins);
  report_budget_share(state);
}
BENCHMARK(BM_ApuFrame256Voices)->Unit(benchmark::kMicrosecond);

// The same frame with moving HRTF sources: voices 0-63 get a new HRTF entry every frame, two
// entries in turn whose coefficients and delays differ (delays on either ear, between samples),
// so the tap coefficients and the delay glide on every sample instead of having settled.
void BM_ApuFrame256VoicesMovingHrtf(benchmark::State& state) {
  static Setup setup;
  MCPXAPUState* s = setup.s;
  static ApuBins bins;
  float entries[2][63];
  for (int t = 0; t < 62; ++t) {
    entries[0][t] = (t % 31) == 0 ? 0.5f : 0.01f;
    entries[1][t] = (t % 31) == 3 ? 0.4f : 0.02f * static_cast<float>(t % 5);
  }
  entries[0][62] = 3.5f;
  entries[1][62] = -7.25f;
  for (auto _ : state) {
    const float* entry = entries[s->frame_counter & 1];
    for (uint32_t v = 0; v < kApuHrtfVoices; ++v) hrtf_load_entry(&s->hrtf[v], entry);
    run_frame(s, bins);
  }
  report_budget_share(state);
}
BENCHMARK(BM_ApuFrame256VoicesMovingHrtf)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
