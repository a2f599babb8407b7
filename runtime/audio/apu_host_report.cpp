// The host-output timing report (RECOMP_AUDIO_HOST, or with RECOMP_APU_TRACE): how the blocks the
// APU thread hands to a queue-paced output (XAudio2) keep up with the device. From the first
// hand-over on, the device should have played 48 samples a millisecond; when it falls further
// behind that after an underrun, it starved. Spells of passes in which the front end held the
// processor are timed beside it. Only observes.
#include <cstdio>

#include "runtime/audio/apu.h"
#include "runtime/core/env_switches.h"

namespace {

constexpr int64_t kSecondUs = 1'000'000;
constexpr int64_t kLongSpellUs = 20'000;
constexpr uint32_t kRefusedLines = 100;

std::atomic<int> g_enabled{-1};

}  // namespace

struct ApuHostReport {
  // Since the first hand-over: its time, the device's count of samples played then, the samples
  // handed over, the time of the last hand-over.
  bool started = false;
  int64_t first_us = 0;
  uint64_t played_at_first = 0;
  uint64_t wav = 0;
  int64_t last_submit_us = 0;
  // Starvation: the underrun count last seen, whether an underrun since then has not yet been
  // measured (and when it was seen), and the peak of the device's lag behind the model.
  uint32_t underruns_seen = 0;
  bool after_underrun = false;
  int64_t underrun_us = 0;
  int64_t lag_peak = 0;
  // The front end's trap spell under way.
  bool in_spell = false;
  int64_t spell_start_us = 0;
  uint32_t refused_lines = 0;
  // This second: when it began and its figures, cleared for the next.
  int64_t second_start_us = 0;
  struct Second {
    uint32_t starves = 0;
    double starved_ms = 0;
    uint32_t refused = 0;
    double gap_max_ms = 0;
    bool have_queue_min = false;
    int queue_min = 0;
    uint32_t trap_spells = 0;
    uint32_t trap_long = 0;
    double trap_max_ms = 0;
  } sec;
};

namespace {

ApuHostReport& report(MCPXAPUState* s) {
  if (s->host_report == nullptr) s->host_report = new ApuHostReport;
  return *s->host_report;
}

uint64_t samples_played(const MCPXAPUState* s) {
  return s->out.samples_played != nullptr ? s->out.samples_played() : 0;
}

int queue_depth(const MCPXAPUState* s) { return s->out.queue_depth != nullptr ? s->out.queue_depth() : 0; }

bool queue_output(const MCPXAPUState* s) { return s->out.queue_active != nullptr && s->out.queue_active(); }

// The samples the device should have played since the first hand-over: 48 a millisecond.
int64_t expected_samples(const ApuHostReport& r, int64_t now_us) { return (now_us - r.first_us) * 48 / 1000; }

// Once a second after the first hand-over: the second's line and the last hand-over's.
void second_report(MCPXAPUState* s, ApuHostReport& r, int64_t now_us) {
  if (!r.started || now_us - r.second_start_us < kSecondUs) return;
  const uint64_t played = samples_played(s) - r.played_at_first;
  const int queued = queue_depth(s);
  const double gap_now = static_cast<double>(now_us - r.last_submit_us) / 1000.0;
  const double gap_max = gap_now > r.sec.gap_max_ms ? gap_now : r.sec.gap_max_ms;
  const int64_t deficit = expected_samples(r, now_us) - static_cast<int64_t>(r.wav);
  std::fprintf(stderr,
               "[AUDIO-HOST] wav=%llu played=%llu starves=%u starved_ms=%.1f pending_ms=%.1f deficit=%lld "
               "refused=%u gap_max_ms=%.1f q_min=%d trap_spells=%u trap_long=%u trap_max_ms=%.1f "
               "underruns=%u\n",
               static_cast<unsigned long long>(r.wav), static_cast<unsigned long long>(played), r.sec.starves,
               r.sec.starved_ms, queued / 48.0, static_cast<long long>(deficit), r.sec.refused, gap_max,
               r.sec.have_queue_min ? r.sec.queue_min : queued, r.sec.trap_spells, r.sec.trap_long,
               r.sec.trap_max_ms,
               apu_counters().underruns.load());
  std::fprintf(stderr, "[APU] last submit t=%.6f samples=%llu\n", static_cast<double>(r.last_submit_us) / 1e6,
               static_cast<unsigned long long>(r.wav));
  r.second_start_us = now_us;
  r.sec = {};
}

}  // namespace

bool apu_host_report_enabled() {
  return apu_switch_once(g_enabled, EnvSwitch::kAudioHost) || apu_trace_enabled();
}

void apu_host_report_switch_reset() { g_enabled.store(-1); }

void apu_host_report_submit(MCPXAPUState* s, int samples, bool accepted, int64_t now_us) {
  if (!apu_host_report_enabled() || !queue_output(s)) return;
  ApuHostReport& r = report(s);
  const uint64_t played_total = samples_played(s);
  const int queued = queue_depth(s);
  if (!r.started) {
    r.started = true;
    r.first_us = now_us;
    r.played_at_first = played_total;
    r.second_start_us = now_us;
    r.underruns_seen = apu_counters().underruns.load();
    std::fprintf(stderr, "[APU] first submit t=%.6f\n", static_cast<double>(now_us) / 1e6);
  } else {
    const double gap = static_cast<double>(now_us - r.last_submit_us) / 1000.0;
    if (gap > r.sec.gap_max_ms) r.sec.gap_max_ms = gap;
  }
  r.last_submit_us = now_us;
  if (samples > 0) r.wav += static_cast<uint64_t>(samples);
  if (!r.sec.have_queue_min || queued < r.sec.queue_min) {
    r.sec.queue_min = queued;
    r.sec.have_queue_min = true;
  }
  if (!accepted) {
    ++r.sec.refused;
    if (r.refused_lines < kRefusedLines) {
      ++r.refused_lines;
      std::fprintf(stderr, "[AUDIO-HOST] refused wav=%llu queued=%d\n", static_cast<unsigned long long>(r.wav),
                   queued);
    }
  }
  // The device's lag behind the model. Within a second after an underrun, a lag more than one
  // buffer above the peak before it is a starvation; otherwise the peak follows the lag up, so
  // that a lag that stays high (a device clock a little slower than the host's) is not taken
  // for one.
  const int64_t lag = expected_samples(r, now_us) - static_cast<int64_t>(played_total - r.played_at_first);
  const uint32_t underruns = apu_counters().underruns.load();
  if (underruns != r.underruns_seen) {
    r.underruns_seen = underruns;
    r.after_underrun = true;
    r.underrun_us = now_us;
  } else if (r.after_underrun && now_us - r.underrun_us > kSecondUs) {
    r.after_underrun = false;
  }
  if (r.after_underrun) {
    if (lag > r.lag_peak + s->out.buffer_samples) {
      const double ms = static_cast<double>(lag - r.lag_peak) / 48.0;
      ++r.sec.starves;
      r.sec.starved_ms += ms;
      std::fprintf(stderr, "[AUDIO-HOST] starve wav=%llu ms=%.1f queued=%d gap_ms=%.1f trapped=%d\n",
                   static_cast<unsigned long long>(r.wav), ms, queued, r.sec.gap_max_ms, r.in_spell ? 1 : 0);
      r.lag_peak = lag;
      r.after_underrun = false;
    }
  } else if (lag > r.lag_peak) {
    r.lag_peak = lag;
  }
  second_report(s, r, now_us);
}

void apu_host_report_pass(MCPXAPUState* s, bool fe_trapped, int64_t now_us) {
  if (!apu_host_report_enabled() || !queue_output(s)) return;
  ApuHostReport& r = report(s);
  if (fe_trapped) {
    if (!r.in_spell) {
      r.in_spell = true;
      r.spell_start_us = now_us;
    }
  } else if (r.in_spell) {
    r.in_spell = false;
    const int64_t spell = now_us - r.spell_start_us;
    const double ms = static_cast<double>(spell) / 1000.0;
    ++r.sec.trap_spells;
    if (spell > kLongSpellUs) {
      ++r.sec.trap_long;
      std::fprintf(stderr, "[AUDIO-HOST] trap spell %.1f ms ending at wav=%llu\n", ms,
                   static_cast<unsigned long long>(r.wav));
    }
    if (ms > r.sec.trap_max_ms) r.sec.trap_max_ms = ms;
  }
  second_report(s, r, now_us);
}

void apu_host_report_reset(MCPXAPUState* s) {
  if (s->host_report != nullptr) *s->host_report = ApuHostReport{};
}

void apu_host_report_free(ApuHostReport* r) { delete r; }
