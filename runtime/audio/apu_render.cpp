// Voice rendering: envelopes, pitch, voice filter, HRTF, mixing into the bins, and the mix-down
// of the bins into the frame the host output plays.
#include <cmath>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>

#include "runtime/audio/apu.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_helpers.h"

namespace {

std::atomic<int> g_hrtf{-1};
std::atomic<int> g_mixdown_all{-1};

struct EnvelopeFields {
  uint32_t state_shift;  // in the state word (+84)
  uint32_t counter_mask; // in +52
  uint32_t rates0;       // attack rate / delay word
  uint32_t rates1;       // decay rate / hold / sustain word
  uint32_t release;      // release word (bits 0-11)
  uint32_t level_word;   // +88 or +92 (bits 24-31)
};
constexpr EnvelopeFields kAmp = {28, 0x0000FFFF, kVdEnvA0, kVdEnvA1, kVdRelease, kVdPosition};
constexpr EnvelopeFields kFilt = {24, 0xFFFF0000, kVdEnvF0, kVdEnvF1, kVdEnvF2, kVdEnd};

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// n floats (n small, the pieces of a filter's history): four at a time, then one at a time, with
// no library call.
inline void copy_floats(float* dst, const float* src, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(dst + i, _mm_loadu_ps(src + i));
  for (; i < n; ++i) dst[i] = src[i];
}

}  // namespace

bool apu_hrtf_enabled() { return apu_switch_once(g_hrtf, EnvSwitch::kApuHrtf); }

bool apu_mixdown_all() { return apu_switch_once(g_mixdown_all, EnvSwitch::kApuMixdownAll); }

void apu_switches_reset() {
  g_hrtf.store(-1);
  g_mixdown_all.store(-1);
}

namespace {
float attenuation_gain_of(uint32_t a) {
  if (a == 0xFFF) return 0.0f;
  return std::pow(10.0f, -static_cast<float>(a) / 1280.0f);
}
}  // namespace

float attenuation_to_gain(uint32_t a) {
  // All 4,096 attenuations worked out once, by the same function.
  struct Table {
    float gain[0x1000];
    Table() {
      for (uint32_t i = 0; i < 0x1000; ++i) gain[i] = attenuation_gain_of(i);
    }
  };
  static const Table table;
  return table.gain[a & 0xFFF];
}

float envelope_step(MCPXAPUState* s, uint32_t voice, ApuEnvelope which) {
  const VoiceFields vf(s, voice);
  const EnvelopeFields& f = which == ApuEnvelope::kAmplitude ? kAmp : kFilt;
  const uint32_t state_mask = 0xFu << f.state_shift;
  const uint32_t state = vf.get(kVdState, state_mask);
  uint32_t counter = vf.get(kVdCounters, f.counter_mask);
  const uint32_t r = vf.get(f.rates0, 0x00000FFF);
  const uint32_t d = vf.get(f.rates1, 0x00000FFF);
  const uint32_t h = vf.get(f.rates1, 0x00FFF000);
  const uint32_t sus = vf.get(f.rates1, 0xFF000000);
  const uint32_t rel = vf.get(f.release, 0x00000FFF);
  auto set_state = [&](uint32_t st) { vf.set(kVdState, state_mask, st); };
  auto set_counter = [&](uint32_t c) { vf.set(kVdCounters, f.counter_mask, c); };
  auto set_level = [&](uint32_t l) { vf.set(f.level_word, 0xFF000000, l); };

  switch (state) {
    case 0:
      set_counter(0);
      set_level(255);
      return 1.0f;
    case 1:
      set_level(0);
      if (counter == 0) set_state(2);
      else set_counter(counter - 1);
      return 0.0f;
    case 2: {
      float L = 255.0f;
      if (r != 0 && counter <= 16 * r) L = static_cast<float>(counter) * 255.0f / static_cast<float>(16 * r);
      set_level(static_cast<uint32_t>(L));
      if (counter == 16 * r) {
        set_state(3);
        set_counter(h * 16);
      } else {
        set_counter(counter + 1);
      }
      return L / 255.0f;
    }
    case 3:
      set_level(255);
      if (counter == 0) {
        set_state(4);
        set_counter(d * 16);
      } else {
        set_counter(counter - 1);
      }
      return 1.0f;
    case 4: {
      float L = 0.0f;
      if (d != 0) {
        const float e = static_cast<float>(static_cast<int32_t>(16 * d) - static_cast<int32_t>(counter)) *
                        4096.0f / static_cast<float>(d);
        L = 255.0f * std::pow(0.999888f, e);
      }
      if (L <= static_cast<float>(sus) + 0.2f || L > 255.0f) {
        set_state(5);
      } else {
        set_counter(counter - 1);
        set_level(static_cast<uint32_t>(L));
      }
      return L / 255.0f;
    }
    case 5:
      set_counter(0);
      set_level(sus);
      return static_cast<float>(sus) / 255.0f;
    case 6: {
      const uint32_t c = rel == 0 ? 0 : counter;
      if (c == 0) {
        set_state(7);
        return 0.0f;
      }
      const uint32_t level = vf.get(f.level_word, 0xFF000000);
      const float x = clampf(1.0f - static_cast<float>(c) / static_cast<float>(16 * rel), 0.0f, 1.0f);
      set_counter(counter - 1);
      return static_cast<float>(level) * std::exp(-6.91f * x) / 255.0f;
    }
    case 7:
      if (which == ApuEnvelope::kAmplitude) voice_off(s, voice);
      return 0.0f;
    default:
      std::fprintf(stderr, "[APU] Unknown envelope state 0x%x\n", state);
      return 0.0f;
  }
}

void hrtf_load_entry(ApuHrtfFilter* f, const float* entry) {
  f->itd_target = clampf(entry[62], -42.0f, 42.0f);
  for (int ear = 0; ear < 2; ++ear) {
    const float* src = entry + ear * kApuHrtfTaps;
    float sum = 0.0f;
    for (int t = 0; t < kApuHrtfTaps; ++t) sum += std::fabs(src[t]);
    for (int t = 0; t < kApuHrtfTaps; ++t)
      f->target[ear][t] = (sum != 0.0f && sum != 1.0f) ? src[t] / sum : src[t];
  }
}

namespace {

// The filter sample by sample over the circular history: the form for delays whose taps reach all
// the way round to the sample just written.
void hrtf_apply_circular(ApuHrtfFilter* f, float (*frame)[2]) {
  // Each ear's history twice in a row, so that the taps walk downwards from (index - delay)
  // without wrapping: line[i] == line[i + 73] == history[i].
  float line[2][2 * kApuHrtfHistory];
  for (int ear = 0; ear < 2; ++ear) {
    std::memcpy(line[ear], f->history[ear], sizeof f->history[ear]);
    std::memcpy(line[ear] + kApuHrtfHistory, f->history[ear], sizeof f->history[ear]);
  }
  for (int n = 0; n < kApuFrameSamples; ++n) {
    for (int ear = 0; ear < 2; ++ear)
      for (int t = 0; t < kApuHrtfTaps; ++t)
        f->current[ear][t] += (f->target[ear][t] - f->current[ear][t]) * 0.01f;
    f->itd_current += (f->itd_target - f->itd_current) * 0.01f;
    float result[2];
    for (int ear = 0; ear < 2; ++ear) {
      float* lin = line[ear];
      const float x = frame[n][ear];
      f->history[ear][f->index] = x;
      lin[f->index] = x;
      lin[f->index + kApuHrtfHistory] = x;
      const float delay = ear == 0 ? std::fmax(0.0f, f->itd_current) : std::fmax(0.0f, -f->itd_current);
      const int di = static_cast<int>(delay);
      const float fr = delay - static_cast<float>(di);
      float acc = 0.0f;
      // History index of tap t: (index - di - t) mod 73, walked downwards.
      int k = (f->index - di) % kApuHrtfHistory;
      if (k < 0) k += kApuHrtfHistory;
      const float* h = lin + k + kApuHrtfHistory;
      const float* cur = f->current[ear];
      if (fr > 0.0f) {
        const float keep = 1.0f - fr;
        for (int t = 0; t < kApuHrtfTaps; ++t) acc += cur[t] * (keep * h[-t] + fr * h[-t - 1]);
      } else {
        for (int t = 0; t < kApuHrtfTaps; ++t) acc += cur[t] * h[-t];
      }
      result[ear] = acc;
    }
    f->index = f->index + 1 == kApuHrtfHistory ? 0 : f->index + 1;
    frame[n][0] = result[0];
    frame[n][1] = result[1];
  }
}

}  // namespace

namespace {

// out[n] = sum over taps t = 0..30, in that order, of coefficient(t, n) x term(t, n), the 32
// samples side by side in eight vectors (eight independent sums, so one tap's adds do not wait
// on each other). The coefficients of tap t are at coef + t * tap_stride, one per sample, or
// one four times over for all (Shared); the terms are at src + t * term_stride + n.
template <bool Shared>
inline void hrtf_taps(float* out, const float* coef, int tap_stride, const float* src, int term_stride) {
  __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
  for (int t = 0; t < kApuHrtfTaps; ++t) {
    const float* c = coef + t * tap_stride;
    const float* p = src + t * term_stride;
    __m128 c0, c1, c2, c3, c4, c5, c6, c7;
    if constexpr (Shared) {
      c0 = c1 = c2 = c3 = c4 = c5 = c6 = c7 = _mm_load_ps(c);
    } else {
      c0 = _mm_load_ps(c);
      c1 = _mm_load_ps(c + 4);
      c2 = _mm_load_ps(c + 8);
      c3 = _mm_load_ps(c + 12);
      c4 = _mm_load_ps(c + 16);
      c5 = _mm_load_ps(c + 20);
      c6 = _mm_load_ps(c + 24);
      c7 = _mm_load_ps(c + 28);
    }
    a0 = _mm_add_ps(a0, _mm_mul_ps(c0, _mm_loadu_ps(p)));
    a1 = _mm_add_ps(a1, _mm_mul_ps(c1, _mm_loadu_ps(p + 4)));
    a2 = _mm_add_ps(a2, _mm_mul_ps(c2, _mm_loadu_ps(p + 8)));
    a3 = _mm_add_ps(a3, _mm_mul_ps(c3, _mm_loadu_ps(p + 12)));
    a4 = _mm_add_ps(a4, _mm_mul_ps(c4, _mm_loadu_ps(p + 16)));
    a5 = _mm_add_ps(a5, _mm_mul_ps(c5, _mm_loadu_ps(p + 20)));
    a6 = _mm_add_ps(a6, _mm_mul_ps(c6, _mm_loadu_ps(p + 24)));
    a7 = _mm_add_ps(a7, _mm_mul_ps(c7, _mm_loadu_ps(p + 28)));
  }
  _mm_store_ps(out, a0);
  _mm_store_ps(out + 4, a1);
  _mm_store_ps(out + 8, a2);
  _mm_store_ps(out + 12, a3);
  _mm_store_ps(out + 16, a4);
  _mm_store_ps(out + 20, a5);
  _mm_store_ps(out + 24, a6);
  _mm_store_ps(out + 28, a7);
}

}  // namespace

// The same filter four samples at a time (one per SSE lane), each sample's taps summed in the
// same order as the circular form. The history is laid out straight, oldest first, with the
// frame's samples after it, so sample n's tap t at delay d reads line[73 + n - d - t]; the tap
// coefficients' trajectory over the frame is worked out first (taps side by side), then turned
// so that each tap holds four samples.
void hrtf_apply(ApuHrtfFilter* f, float (*frame)[2]) {
  constexpr int N = kApuFrameSamples, H = kApuHrtfHistory, T = kApuHrtfTaps;
  static_assert(N == 32 && T <= 32);
  alignas(16) int di[2][N];
  alignas(16) float fr[2][N];
  alignas(16) float keep[2][N];
  float itd = f->itd_current;
  // A delay that a step no longer moves stays put for the frame: the first sample's delays hold
  // for all.
  const float itd_next = itd + (f->itd_target - itd) * 0.01f;
  const int delay_samples = std::memcmp(&itd_next, &itd, sizeof itd) == 0 ? 1 : N;
  for (int n = 0; n < delay_samples; ++n) {
    itd += (f->itd_target - itd) * 0.01f;
    for (int ear = 0; ear < 2; ++ear) {
      // fmax(0, +-itd): which zero a zero delay is, or a NaN's 0, makes no difference below.
      const float signed_itd = ear == 0 ? itd : -itd;
      const float delay = signed_itd > 0.0f ? signed_itd : 0.0f;
      di[ear][n] = static_cast<int>(delay);
      fr[ear][n] = delay - static_cast<float>(di[ear][n]);
      keep[ear][n] = 1.0f - fr[ear][n];
      // The straight line holds 73 samples before the current one; a tap 73 back is the current
      // sample itself in the circular history.
      if (di[ear][n] + T - 1 + (fr[ear][n] > 0.0f ? 1 : 0) >= H) {
        hrtf_apply_circular(f, frame);
        return;
      }
    }
  }
  for (int ear = 0; ear < 2 && delay_samples == 1; ++ear) {
    for (int n = 0; n < N; n += 4) {
      _mm_store_si128(reinterpret_cast<__m128i*>(&di[ear][n]), _mm_set1_epi32(di[ear][0]));
      _mm_store_ps(&fr[ear][n], _mm_set1_ps(fr[ear][0]));
      _mm_store_ps(&keep[ear][n], _mm_set1_ps(keep[ear][0]));
    }
  }
  f->itd_current = itd;

  // Tap coefficients after each sample's step towards the target: curt[ear][t][n]. The four
  // samples n0.. of tap t are read at coef[ear] + t * tap_stride[ear] + n0 * sample_stride[ear]:
  // coefficients that stay put for the frame are kept once per tap, four times over.
  alignas(16) float curt[2][32][N];
  alignas(16) float fixed_coef[2][32][4];
  const float* coef[2] = {&curt[0][0][0], &curt[1][0][0]};
  int tap_stride[2] = {N, N};
  int sample_stride[2] = {1, 1};
  const __m128 rate = _mm_set1_ps(0.01f);
  for (int ear = 0; ear < 2; ++ear) {
    alignas(16) float c[32] = {}, g[32] = {};
    std::memcpy(c, f->current[ear], sizeof f->current[ear]);
    std::memcpy(g, f->target[ear], sizeof f->target[ear]);
    __m128 cv[8], gv[8];
    for (int b = 0; b < 8; ++b) {
      cv[b] = _mm_load_ps(c + 4 * b);
      gv[b] = _mm_load_ps(g + 4 * b);
    }
    // Coefficients that have come as close to their targets as single precision lets them do
    // not move with a step, so they hold for the whole frame: a step that changes no bit is the
    // same step the next time.
    int moved = 0;
    for (int b = 0; b < 8; ++b) {
      const __m128 next = _mm_add_ps(cv[b], _mm_mul_ps(_mm_sub_ps(gv[b], cv[b]), rate));
      moved |= _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(next), _mm_castps_si128(cv[b]))) ^ 0xFFFF;
    }
    if (moved == 0) {
      for (int t = 0; t < T; ++t) _mm_store_ps(fixed_coef[ear][t], _mm_set1_ps(c[t]));
      coef[ear] = &fixed_coef[ear][0][0];
      tap_stride[ear] = 4;
      sample_stride[ear] = 0;
      continue;
    }
    for (int n0 = 0; n0 < N; n0 += 4) {
      for (int b = 0; b < 8; ++b) {
        __m128 r0 = cv[b] = _mm_add_ps(cv[b], _mm_mul_ps(_mm_sub_ps(gv[b], cv[b]), rate));
        __m128 r1 = cv[b] = _mm_add_ps(cv[b], _mm_mul_ps(_mm_sub_ps(gv[b], cv[b]), rate));
        __m128 r2 = cv[b] = _mm_add_ps(cv[b], _mm_mul_ps(_mm_sub_ps(gv[b], cv[b]), rate));
        __m128 r3 = cv[b] = _mm_add_ps(cv[b], _mm_mul_ps(_mm_sub_ps(gv[b], cv[b]), rate));
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(&curt[ear][4 * b + 0][n0], r0);
        _mm_store_ps(&curt[ear][4 * b + 1][n0], r1);
        _mm_store_ps(&curt[ear][4 * b + 2][n0], r2);
        _mm_store_ps(&curt[ear][4 * b + 3][n0], r3);
      }
    }
    for (int b = 0; b < 8; ++b) _mm_store_ps(c + 4 * b, cv[b]);
    std::memcpy(f->current[ear], c, sizeof f->current[ear]);
  }

  // The straight history: line[i] for i < 73 is the sample 73 - i before the frame's first.
  float line[2][H + N + 4];  // four spare at the end: read by the blends' last vector
  const int index = f->index;
  for (int ear = 0; ear < 2; ++ear) {
    copy_floats(line[ear], f->history[ear] + index, H - index);
    copy_floats(line[ear] + (H - index), f->history[ear], index);
    for (int n = 0; n < N; ++n) line[ear][H + n] = frame[n][ear];
    _mm_storeu_ps(line[ear] + H + N, _mm_setzero_ps());
  }

  // Each ear's 32 sums run side by side, eight vectors of four samples, so that the adds of one
  // tap do not wait on each other: every sample's taps are still summed in order, t = 0..30.
  // Where all the samples read one array at their own offset (a blend or the plain history at a
  // delay that stays put), the taps read it directly; otherwise each tap's terms are worked out
  // first, per group of four samples, and summed the same way.
  alignas(16) float out[2][N];
  const __m128 zero = _mm_setzero_ps();
  for (int ear = 0; ear < 2; ++ear) {
    const float* lin = line[ear];
    // A delay that stays the same over the frame, between two samples: each history sample's
    // blend with the one before it is the same for every tap that reads it, so it is worked out
    // once per sample, and the taps read the blends.
    alignas(16) float blend[H + N + 4];
    bool fixed_delay = true;
    for (int n = 1; n < N && fixed_delay && delay_samples != 1; ++n)
      fixed_delay = di[ear][n] == di[ear][0] && std::memcmp(&fr[ear][n], &fr[ear][0], sizeof(float)) == 0;
    const float* direct = nullptr;  // sample n's tap t reads direct[n - t], when set
    if (fixed_delay && fr[ear][0] > 0.0f) {
      const float k0 = keep[ear][0], f0 = fr[ear][0];
      // Four at a time from the first blend read; the last few past the read ones are spare.
      const __m128 kv = _mm_set1_ps(k0), fv = _mm_set1_ps(f0);
      for (int i = H - di[ear][0] - (T - 1); i <= H + N - 1 - di[ear][0]; i += 4)
        _mm_storeu_ps(blend + i, _mm_add_ps(_mm_mul_ps(kv, _mm_loadu_ps(lin + i)), _mm_mul_ps(fv, _mm_loadu_ps(lin + i - 1))));
      direct = blend + H - di[ear][0];
    } else if (fixed_delay && !(fr[ear][0] > 0.0f)) {
      direct = lin + H - di[ear][0];
    }
    // terms[t][n]: what sample n's tap t multiplies, when the samples do not share one array.
    alignas(16) float terms[T][N];
    if (direct == nullptr) {
      for (int n0 = 0; n0 < N; n0 += 4) {
        const int* d = &di[ear][n0];
        const __m128 frv = _mm_load_ps(&fr[ear][n0]);
        const __m128 keepv = _mm_load_ps(&keep[ear][n0]);
        const __m128 interp = _mm_cmpgt_ps(frv, zero);
        const int interp_mask = _mm_movemask_ps(interp);
        const bool same_delay = d[0] == d[1] && d[0] == d[2] && d[0] == d[3];
        if (same_delay) {
          const float* p = lin + H + n0 - d[0];
          if (interp_mask == 0xF) {
            for (int t = 0; t < T; ++t)
              _mm_store_ps(&terms[t][n0], _mm_add_ps(_mm_mul_ps(keepv, _mm_loadu_ps(p - t)),
                                                     _mm_mul_ps(frv, _mm_loadu_ps(p - t - 1))));
          } else if (interp_mask != 0) {
            for (int t = 0; t < T; ++t) {
              const __m128 h0 = _mm_loadu_ps(p - t);
              const __m128 h1 = _mm_loadu_ps(p - t - 1);
              const __m128 mixed = _mm_add_ps(_mm_mul_ps(keepv, h0), _mm_mul_ps(frv, h1));
              _mm_store_ps(&terms[t][n0], _mm_or_ps(_mm_and_ps(interp, mixed), _mm_andnot_ps(interp, h0)));
            }
          } else {
            for (int t = 0; t < T; ++t) _mm_store_ps(&terms[t][n0], _mm_loadu_ps(p - t));
          }
        } else {
          const float* p0 = lin + H + n0 + 0 - d[0];
          const float* p1 = lin + H + n0 + 1 - d[1];
          const float* p2 = lin + H + n0 + 2 - d[2];
          const float* p3 = lin + H + n0 + 3 - d[3];
          for (int t = 0; t < T; ++t) {
            const __m128 h0 = _mm_setr_ps(p0[-t], p1[-t], p2[-t], p3[-t]);
            const __m128 h1 = _mm_setr_ps(p0[-t - 1], p1[-t - 1], p2[-t - 1], p3[-t - 1]);
            const __m128 mixed = _mm_add_ps(_mm_mul_ps(keepv, h0), _mm_mul_ps(frv, h1));
            _mm_store_ps(&terms[t][n0], _mm_or_ps(_mm_and_ps(interp, mixed), _mm_andnot_ps(interp, h0)));
          }
        }
      }
    }
    const float* cp = coef[ear];
    const int ts = tap_stride[ear];
    if (direct != nullptr) {
      if (sample_stride[ear] == 0) hrtf_taps<true>(out[ear], cp, ts, direct, -1);
      else hrtf_taps<false>(out[ear], cp, ts, direct, -1);
    } else {
      if (sample_stride[ear] == 0) hrtf_taps<true>(out[ear], cp, ts, &terms[0][0], N);
      else hrtf_taps<false>(out[ear], cp, ts, &terms[0][0], N);
    }
  }

  // The frame's samples go to history[index...], wrapping once at most.
  const int first = N < H - index ? N : H - index;
  for (int ear = 0; ear < 2; ++ear) {
    copy_floats(f->history[ear] + index, line[ear] + H, first);
    copy_floats(f->history[ear], line[ear] + H + first, N - first);
  }
  f->index = (index + N) % H;
  for (int n = 0; n < N; ++n) {
    frame[n][0] = out[0][n];
    frame[n][1] = out[1][n];
  }
}

namespace {

// The voice filter of both channels, sample by sample; the two channels' steps interleaved.
struct FilterStep {
  float F, Q, D, hp, bp, lp;
  FilterStep(ApuVoiceHost& h, int ch, uint32_t coeff) {
    if (!h.filter_known[ch] || h.filter_coeff[ch] != coeff) {
      const float cutoff = static_cast<float>(static_cast<int16_t>(coeff & 0xFFFF));
      const float f = clampf(std::exp2(cutoff / 4096.0f), 0.003906f, 1.0f);
      const float q = clampf(static_cast<float>(coeff >> 16) / 32768.0f, 0.079407f, 1.0f);
      h.filter_fqd[ch][0] = f;
      h.filter_fqd[ch][1] = q;
      h.filter_fqd[ch][2] = std::sqrt(0.5f * q + 0.01f);
      h.filter_coeff[ch] = coeff;
      h.filter_known[ch] = true;
    }
    F = h.filter_fqd[ch][0];
    Q = h.filter_fqd[ch][1];
    D = h.filter_fqd[ch][2];
  }
  float run(float x) {
    bp = bp - bp * bp * bp * 0.001f;
    hp = x * D - lp - Q * bp;
    bp = F * hp + bp;
    lp = F * bp + lp;
    return clampf(lp, -1.0f, 1.0f);
  }
  void save(ApuFilterChannel& st) const {
    st.F = F;
    st.Q = Q;
    st.D = D;
    st.hp = hp;
    st.bp = bp;
    st.lp = lp;
    st.lp_plus_hp = lp + hp;
    st.lp_minus_hp = lp - hp;
  }
};

void filter_channels(ApuVoiceHost& h, uint32_t coeff0, uint32_t coeff1, float (*frame)[2]) {
  ApuFilterChannel* st = h.filter;
  FilterStep a(h, 0, coeff0), b(h, 1, coeff1);
  a.hp = st[0].hp;
  a.bp = st[0].bp;
  a.lp = st[0].lp;
  b.hp = st[1].hp;
  b.bp = st[1].bp;
  b.lp = st[1].lp;
  for (int n = 0; n < kApuFrameSamples; ++n) {
    frame[n][0] = a.run(frame[n][0]);
    frame[n][1] = b.run(frame[n][1]);
  }
  a.save(st[0]);
  b.save(st[1]);
}

uint32_t slot_bin(MCPXAPUState* s, uint32_t voice, int k, uint32_t bins0, uint32_t format) {
  if (voice < kApuHrtfVoices && k < 4) return s->hrtf_bins[k] & 31;
  static constexpr int kShift[6] = {0, 5, 10, 16, 21, 26};
  if (k < 6) return (bins0 >> kShift[k]) & 31;
  return (format >> (k == 6 ? 0 : 5)) & 31;
}

uint32_t slot_volume(uint32_t v0, uint32_t v1, uint32_t v2, int k) {
  switch (k) {
    case 0: return (v0 >> 4) & 0xFFF;
    case 1: return (v0 >> 20) & 0xFFF;
    case 2: return (v1 >> 4) & 0xFFF;
    case 3: return (v1 >> 20) & 0xFFF;
    case 4: return (v2 >> 4) & 0xFFF;
    case 5: return (v2 >> 20) & 0xFFF;
    default: {
      const int sh = k == 6 ? 0 : 16;
      return (((v2 >> sh) & 0xF) << 8) | (((v1 >> sh) & 0xF) << 4) | ((v0 >> sh) & 0xF);
    }
  }
}

}  // namespace

namespace {
// n + 1 for the samples of a frame.
alignas(16) constexpr float kRamp[kApuFrameSamples] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                       12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                       23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
}  // namespace

bool voice_render_front(MCPXAPUState* s, ApuBins& bins, uint32_t voice, ApuPendingVoice& pv) {
  const uint32_t v = voice & 0xFF;
  const VoiceFields vf(s, v);
  const uint32_t format = vf.get(kVdFormat, 0xFFFFFFFF);
  const bool paused = vf.get(kVdState, kVsPaused) != 0;
  const bool stats = apu_voice_stats_active();
  if (stats) apu_voice_stats_render(v, paused, (format & (1u << 27)) != 0);
  if (paused) return false;
  const int c = (format & (1u << 27)) ? 2 : 1;

  const float fenv = clampf(envelope_step(s, v, ApuEnvelope::kFilter), 0.0f, 1.0f);
  const float p = static_cast<float>(static_cast<int16_t>(vf.get(kVdLink, 0xFFFF0000)));
  const float m = static_cast<float>(static_cast<int8_t>(vf.get(kVdEnvA0, 0xFF000000)));
  const float exponent = (p + m * 32.0f * fenv) / 4096.0f;
  ApuVoiceHost& h = s->voice[v];
  uint32_t exponent_bits;
  std::memcpy(&exponent_bits, &exponent, 4);
  if (!h.pitch_known || h.pitch_bits != exponent_bits) {
    h.pitch_step = std::exp2(exponent);
    h.pitch_bits = exponent_bits;
    h.pitch_known = true;
  }
  const float step = h.pitch_step;
  const float amp = clampf(envelope_step(s, v, ApuEnvelope::kAmplitude), 0.0f, 1.0f);

  float (*frame)[2] = pv.frame;
  int have = 0;
  if (format & (1u << 21)) {
    const uint32_t src = (format >> 16) & 31;
    for (int n = 0; n < kApuFrameSamples; ++n) frame[n][0] = frame[n][1] = bins[src][n];
    if (format & (1u << 26)) std::memset(bins[src], 0, sizeof bins[src]);
    have = kApuFrameSamples;
  } else {
    int zero_calls = 0;
    while (have < kApuFrameSamples && vf.get(kVdState, kVsActive)) {
      const int got = voice_resample(s, v, frame + have, kApuFrameSamples - have, step);
      if (got < 0) break;
      if (got == 0 && ++zero_calls > 4) break;
      have += got;
    }
  }
  // A voice that stopped before producing anything this frame is silent; one whose data ended
  // inside the frame still plays the samples it produced (the rest are 0).
  if (!vf.get(kVdState, kVsActive) && have == 0) return false;
  for (int n = have; n < kApuFrameSamples; ++n) frame[n][0] = frame[n][1] = 0.0f;

  pv.bins0 = vf.get(kVdBins, 0xFFFFFFFF);
  pv.vol0 = vf.get(kVdVol0, 0xFFFFFFFF);
  pv.vol1 = vf.get(kVdVol1, 0xFFFFFFFF);
  pv.vol2 = vf.get(kVdVol2, 0xFFFFFFFF);

  if (g_apu_solo_voice >= 0 && static_cast<uint32_t>(g_apu_solo_voice) != v) return false;

  const uint32_t mode = vf.get(kVdEnvF2, 0x00030000);
  pv.filter = v < kApuHrtfVoices ? mode == 1 : (c == 2 ? mode == 1 : (mode == 1 || mode == 3));
  if (pv.filter) {
    pv.coeff[0] = vf.get(kVdFilter0, 0xFFFFFFFF);
    pv.coeff[1] = vf.get(kVdFilter0 + 4 * (1 % c), 0xFFFFFFFF);
  }
  pv.hrtf = apu_hrtf_enabled() && v < kApuHrtfVoices && vf.get(kVdHrtf, 0xFFFF) != 0xFFFF;
  pv.voice = v;
  pv.format = format;
  pv.channels = c;
  pv.step = step;
  pv.amp = amp;
  pv.stats = stats;
  return true;
}

namespace {
// The filters of up to four voices, one per lane.
void filter_lanes(MCPXAPUState* s, ApuPendingVoice* const* pv, int count);
}  // namespace

void voice_render_filters(MCPXAPUState* s, ApuPendingVoice* const* pv, int count) {
  // The filtering voices, four at a time.
  ApuPendingVoice* group[4];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (!pv[i]->filter) continue;
    group[n++] = pv[i];
    if (n == 4) {
      filter_lanes(s, group, n);
      n = 0;
    }
  }
  if (n == 1) filter_channels(s->voice[group[0]->voice], group[0]->coeff[0], group[0]->coeff[1], group[0]->frame);
  else if (n > 1) filter_lanes(s, group, n);
}

namespace {
void filter_lanes(MCPXAPUState* s, ApuPendingVoice* const* pv, int count) {
  // Lanes: the voices; one vector per channel. A lane without a voice runs on zeros and is not
  // written back.
  constexpr int kLanes = 4;
  alignas(16) float F[2][kLanes] = {}, Q[2][kLanes] = {}, D[2][kLanes] = {};
  alignas(16) float hp[2][kLanes] = {}, bp[2][kLanes] = {}, lp[2][kLanes] = {};
  bool on[kLanes] = {};
  int filtering = 0;
  for (int i = 0; i < count && i < kLanes; ++i) {
    if (!pv[i]->filter) continue;
    on[i] = true;
    ++filtering;
    ApuVoiceHost& h = s->voice[pv[i]->voice];
    for (int ch = 0; ch < 2; ++ch) {
      const FilterStep f(h, ch, pv[i]->coeff[ch]);
      F[ch][i] = f.F;
      Q[ch][i] = f.Q;
      D[ch][i] = f.D;
      hp[ch][i] = h.filter[ch].hp;
      bp[ch][i] = h.filter[ch].bp;
      lp[ch][i] = h.filter[ch].lp;
    }
  }
  if (filtering == 0) return;
  const __m128 cube_scale = _mm_set1_ps(0.001f);
  const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f);
  __m128 vF[2], vQ[2], vD[2], vhp[2], vbp[2], vlp[2];
  for (int ch = 0; ch < 2; ++ch) {
    vF[ch] = _mm_load_ps(F[ch]);
    vQ[ch] = _mm_load_ps(Q[ch]);
    vD[ch] = _mm_load_ps(D[ch]);
    vhp[ch] = _mm_load_ps(hp[ch]);
    vbp[ch] = _mm_load_ps(bp[ch]);
    vlp[ch] = _mm_load_ps(lp[ch]);
  }
  static const float kZeroFrame[kApuFrameSamples][2] = {};
  float (*frames[kLanes])[2];
  const float (*inputs[kLanes])[2];
  for (int i = 0; i < kLanes; ++i) {
    frames[i] = i < count && on[i] ? pv[i]->frame : nullptr;
    inputs[i] = frames[i] != nullptr ? frames[i] : kZeroFrame;
  }
  for (int n = 0; n < kApuFrameSamples; ++n) {
    alignas(16) float result[2][kLanes];
    for (int ch = 0; ch < 2; ++ch) {
      // The scalar filter's steps, lane by lane.
      const __m128 x = _mm_setr_ps(inputs[0][n][ch], inputs[1][n][ch], inputs[2][n][ch], inputs[3][n][ch]);
      __m128 b = vbp[ch];
      b = _mm_sub_ps(b, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(b, b), b), cube_scale));
      const __m128 hpn = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(x, vD[ch]), vlp[ch]), _mm_mul_ps(vQ[ch], b));
      b = _mm_add_ps(_mm_mul_ps(vF[ch], hpn), b);
      const __m128 l = _mm_add_ps(_mm_mul_ps(vF[ch], b), vlp[ch]);
      vhp[ch] = hpn;
      vbp[ch] = b;
      vlp[ch] = l;
      // clampf(l, -1, 1): below -1 gives -1, above 1 gives 1, anything else (NaN too) itself.
      const __m128 below = _mm_cmplt_ps(l, lo);
      const __m128 above = _mm_cmpgt_ps(l, hi);
      const __m128 upper = _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, l));
      _mm_store_ps(result[ch], _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, upper)));
    }
    for (int i = 0; i < kLanes; ++i) {
      if (frames[i] == nullptr) continue;
      frames[i][n][0] = result[0][i];
      frames[i][n][1] = result[1][i];
    }
  }
  for (int ch = 0; ch < 2; ++ch) {
    _mm_store_ps(hp[ch], vhp[ch]);
    _mm_store_ps(bp[ch], vbp[ch]);
    _mm_store_ps(lp[ch], vlp[ch]);
  }
  for (int i = 0; i < count; ++i) {
    if (!on[i]) continue;
    ApuVoiceHost& h = s->voice[pv[i]->voice];
    for (int ch = 0; ch < 2; ++ch) {
      FilterStep f(h, ch, pv[i]->coeff[ch]);
      f.hp = hp[ch][i];
      f.bp = bp[ch][i];
      f.lp = lp[ch][i];
      f.save(h.filter[ch]);
    }
  }
}

}  // namespace

void voice_render_back(MCPXAPUState* s, ApuBins& bins, ApuPendingVoice& pv) {
  const uint32_t v = pv.voice;
  ApuVoiceHost& h = s->voice[v];
  float (*frame)[2] = pv.frame;
  const int c = pv.channels;
  if (pv.hrtf) hrtf_apply(&s->hrtf[v], frame);

  alignas(16) float channel[2][kApuFrameSamples];
  for (int n = 0; n < kApuFrameSamples; ++n) {
    channel[0][n] = frame[n][0];
    channel[1][n] = frame[n][1];
  }
  for (int k = 0; k < 8; ++k) {
    const uint32_t bin = slot_bin(s, v, k, pv.bins0, pv.format);
    const uint8_t headroom = (v < kApuHrtfVoices && k < 4) ? s->hrtf_headroom : s->submix_headroom[bin];
    const float g = attenuation_to_gain(slot_volume(pv.vol0, pv.vol1, pv.vol2, k)) /
                    static_cast<float>(1u << (headroom & 7)) * pv.amp;
    const float g0 = h.gain_valid ? h.prev_gain[k] : g;
    h.prev_gain[k] = g;
    // bins += (g0 + (n + 1) (g - g0) / 32) x, four samples at a time (the / 32 is exact).
    const float* x = channel[k % c];
    const __m128 g0v = _mm_set1_ps(g0);
    const __m128 dv = _mm_set1_ps(g - g0);
    const __m128 eighth = _mm_set1_ps(0.03125f);
    float* row = bins[bin];
    // A gain that does not move: g0 + (n + 1) x 0 / 32 is g0 itself for a finite g0 that is not
    // -0, so the ramp's sums are left out.
    uint32_t g_bits, g0_bits;
    std::memcpy(&g_bits, &g, 4);
    std::memcpy(&g0_bits, &g0, 4);
    if (g_bits == g0_bits && (g_bits & 0x7F800000u) != 0x7F800000u && g_bits != 0x80000000u) {
      for (int n = 0; n < kApuFrameSamples; n += 4)
        _mm_storeu_ps(row + n, _mm_add_ps(_mm_loadu_ps(row + n), _mm_mul_ps(g0v, _mm_load_ps(x + n))));
      continue;
    }
    for (int n = 0; n < kApuFrameSamples; n += 4) {
      const __m128 gain = _mm_add_ps(g0v, _mm_mul_ps(_mm_mul_ps(_mm_load_ps(kRamp + n), dv), eighth));
      _mm_storeu_ps(row + n, _mm_add_ps(_mm_loadu_ps(row + n), _mm_mul_ps(gain, _mm_load_ps(x + n))));
    }
  }
  h.gain_valid = true;
  if (pv.stats) {
    uint32_t slot_bins[8], slot_volumes[8];
    for (int k = 0; k < 8; ++k) {
      slot_bins[k] = slot_bin(s, v, k, pv.bins0, pv.format);
      slot_volumes[k] = slot_volume(pv.vol0, pv.vol1, pv.vol2, k);
    }
    apu_voice_stats_mix(v, slot_bins, slot_volumes, pv.step, pv.amp);
  }
}

void voice_render(MCPXAPUState* s, ApuBins& bins, uint32_t voice) {
  ApuPendingVoice pv;
  if (!voice_render_front(s, bins, voice, pv)) return;
  if (pv.filter) filter_channels(s->voice[pv.voice], pv.coeff[0], pv.coeff[1], pv.frame);
  voice_render_back(s, bins, pv);
}

void apu_frame_mixdown(MCPXAPUState* s, ApuBins& bins) {
  const bool all = apu_mixdown_all();
  int16_t (*slot)[2] = s->staging[s->frame_counter % kApuBlockFrames];
  float out[kApuFrameSamples][2];
  for (int n = 0; n < kApuFrameSamples; ++n) {
    float l, r;
    if (all) {
      l = bins[0][n] + bins[4][n] + bins[6][n] + bins[8][n];
      r = bins[1][n] + bins[5][n] + bins[7][n] + bins[9][n];
      float shared = bins[2][n];
      for (int b = 10; b < kApuBins; ++b) shared += bins[b][n];
      shared = 0.7071f * shared;
      l += shared;
      r += shared;
    } else {
      l = bins[0][n];
      r = bins[1][n];
    }
    out[n][0] = clampf(l, -1.0f, 1.0f);
    out[n][1] = clampf(r, -1.0f, 1.0f);
    // A NaN sample passes the clamp; the conversion gives it the integer indefinite, as the
    // processor's truncating conversion does, whose low 16 bits are 0.
    slot[n][0] = static_cast<int16_t>(sse_cvt_to_int32(out[n][0] * 32767.0f, 0, true));
    slot[n][1] = static_cast<int16_t>(sse_cvt_to_int32(out[n][1] * 32767.0f, 0, true));
  }
  apu_binstat_frame(bins, out);
}
