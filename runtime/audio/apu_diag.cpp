// Diagnostics of the mix and of the ADPCM data: the mix-bin energy report and the ADPCM block
// header check. Both only print; neither changes the audio.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/audio/apu.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"

namespace {

// Two independent diagnostics share one pattern: a cached switch where -1 means not read yet, and
// counters that persist between calls. The mix report sums squared samples over 7500 frames,
// prints root mean squares and starts again; the ADPCM check prints at most 40 blocks.
// apu_diag_reset clears both and makes the next call read the switches afresh.
std::atomic<int> g_binstat{-1};
std::atomic<int> g_adpcm_check{-1};

struct BinStat {
  double bins[kApuBins] = {};
  double out[2] = {};
  uint32_t frames = 0;
};
BinStat g_bins;
uint32_t g_adpcm_reports = 0;

}  // namespace

// Racing threads may each read the switch, but nothing else is published through the cache, so
// relaxed order is enough.
bool apu_switch_once(std::atomic<int>& cache, EnvSwitch s) {
  int v = cache.load(std::memory_order_relaxed);
  if (v < 0) {
    v = env_flag(s) ? 1 : 0;
    cache.store(v, std::memory_order_relaxed);
  }
  return v != 0;
}

void apu_diag_reset() {
  g_binstat.store(-1);
  g_adpcm_check.store(-1);
  g_bins = BinStat{};
  g_adpcm_reports = 0;
  apu_voice_stats_reset();
  apu_ring_switch_reset();
  apu_host_report_switch_reset();
}

void apu_binstat_frame(const ApuBins& bins, const float (*out)[2]) {
  if (!apu_switch_once(g_binstat, EnvSwitch::kApuBinstat)) return;
  for (int b = 0; b < kApuBins; ++b)
    for (int n = 0; n < kApuFrameSamples; ++n) g_bins.bins[b] += static_cast<double>(bins[b][n]) * bins[b][n];
  for (int n = 0; n < kApuFrameSamples; ++n) {
    g_bins.out[0] += static_cast<double>(out[n][0]) * out[n][0];
    g_bins.out[1] += static_cast<double>(out[n][1]) * out[n][1];
  }
  if (++g_bins.frames < 7500) return;
  char line[1100];
  // The divisor 240000 is 7500 frames of 32 samples, whereas the bins below take the frame size
  // from kApuFrameSamples; change them together.
  int len = std::snprintf(line, sizeof line, "[APU-BINSTAT] out L=%.4f R=%.4f bins:",
                          std::sqrt(g_bins.out[0] / 240000.0), std::sqrt(g_bins.out[1] / 240000.0));
  const double samples = static_cast<double>(g_bins.frames) * kApuFrameSamples;
  for (int b = 0; b < kApuBins && len < 1000; ++b) {
    const double rms = std::sqrt(g_bins.bins[b] / samples);
    // Near-silent bins are left out, and the loop stops once len reaches 1000 of the 1100 bytes.
    if (rms > 0.00001) len += std::snprintf(line + len, sizeof line - len, " %d=%.4f", b, rms);
  }
  std::fprintf(stderr, "%s\n", line);
  g_bins = BinStat{};
}

void apu_adpcm_check(MCPXAPUState* s, uint32_t voice, uint32_t block_index, const uint8_t* block, int c,
                     int k, bool buffer_mode, uint32_t base, uint32_t block_phys) {
  if (!apu_switch_once(g_adpcm_check, EnvSwitch::kApuAdpcmCheck) || g_adpcm_reports >= 40) return;
  bool good = true;
  // Each channel has a 4-byte header: the step index, at most 88 in IMA ADPCM, then a zero byte.
  // With k = 2, bytes 2, 3, 6 and 7 are tested.
  for (int ch = 0; ch < k; ++ch)
    if (block[4 * ch + 2] > 88 || block[4 * ch + 3] != 0) good = false;
  // Good blocks are printed only at index 0, and they too use up the 40 reports.
  if (good && block_index != 0) return;
  ++g_adpcm_reports;
  std::fprintf(stderr,
               "[ADPCM] v%u %s block %u ba %08X ch %u spb %u: %02X %02X %02X %02X %02X %02X %02X %02X | "
               "%02X %02X %02X %02X\n",
               voice, good ? "ok" : "BAD", block_index, base, static_cast<unsigned>(c), static_cast<unsigned>(k),
               block[0], block[1], block[2], block[3], block[4], block[5], block[6], block[7], block[36], block[37],
               block[38], block[39]);
  if (!buffer_mode) return;
  const uint32_t page = (block_phys & 0x0FFFFFFF) >> 12;
  // 9 marks a page beyond the map: 0x04000000 gives page 16384, one past the last.
  const unsigned named = page < 16384 ? phys_page_map()[page] : 9;
  const unsigned contig = page < kContigMapPages ? contig_page_map()[page] : 9;
  uint8_t window[8] = {};
  const uint32_t g = kContigWindow + (block_phys & 0x3FFFFFF);
  // If the window can't be read, its bytes print as zeros.
  if (s->ram != nullptr && (s->guest_ok == nullptr || s->guest_ok(g, 8))) std::memcpy(window, s->ram + g, 8);
  std::fprintf(stderr, "[ADPCM]   pa %08X named %u contig %u; window: %02X %02X %02X %02X %02X %02X %02X %02X\n",
               block_phys, named, contig, window[0], window[1], window[2], window[3], window[4], window[5], window[6],
               window[7]);
}
