// The renderer and mixer against the plain scalar forms they were first written in: on many
// random voices (every PCM size, ADPCM, streams, loops, pitch extremes, envelopes, gain ramps,
// filters, HRTF, memory that is missing or unaligned), every bin sample, voice record and
// descriptor word must come out bit for bit the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/audio/apu_test_fixture.h"

namespace {
namespace ref {

// Quantiser steps indexed by index[ch]. The 89 entries are why the decoder clamps that index to
// 0..88 both when it loads a header and after each code.
constexpr int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three bits of a code, without the sign bit: small codes move the step index
// down by one, large ones raise it by up to 8, so the step follows the signal.
constexpr int kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kMaxAdpcmChannels = 32;
// Per channel: a 4-byte header and 32 bytes of codes. Fetching multiplies it by the data's channel
// count.
constexpr int kAdpcmBlockBytes = 36;
constexpr int kAdpcmFrames = 64;
// Size of the resampler's input buffer. It shortens its request until the input it needs fits, so
// a larger value needs no other change, but changes how a fast voice's frame is split into calls.
constexpr int kResampleMax = 130;

struct ListRegs {
  uint32_t top, current, next;
};
// One triple per voice list, processed in this order. The order matters because voices add to
// shared bins and some voices read those bins back.
constexpr ListRegs kLists[3] = {{0x2054, 0x2058, 0x205C}, {0x2060, 0x2064, 0x2068}, {0x206C, 0x2070, 0x2074}};

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Converts by sample_size, which the format holds apart from the container width. Size 0 is
// unsigned around 128, so 0 gives -1.0, 128 gives 0 and 255 gives 0.9921875; the others are
// signed.
float container_sample(uint32_t raw, uint32_t sample_size) {
  switch (sample_size) {
    case 0: return (static_cast<float>(raw & 0xFF) - 128.0f) / 128.0f;
    case 1: return static_cast<float>(static_cast<int16_t>(raw & 0xFFFF)) / 32768.0f;
    // The shift drops the top byte of the container and brings bit 23 up to the sign bit, so
    // 0x800000 becomes -1.0 without a separate sign extension.
    case 2: return static_cast<float>(static_cast<int32_t>(raw << 8)) * 0x1p-31f;
    default: return static_cast<float>(static_cast<int32_t>(raw)) * 0x1p-31f;
  }
}

// Memory that does not map reads as 0. At most 4 bytes fit in v, and a shorter read leaves the
// upper bytes 0.
uint32_t read_bytes_le(MCPXAPUState* s, uint32_t phys, unsigned bytes) {
  const uint8_t* p = apu_phys_to_host(s, phys, bytes);
  if (p == nullptr) return 0;
  uint32_t v = 0;
  std::memcpy(&v, p, bytes);
  return v;
}

// Reads of a buffer-mode voice's data by offset in the SGE address space, remembering the host
// page of the last offset (the physical mapping works page by page, so a page maps whole).
struct SgeReader {
  MCPXAPUState* s;
  uint32_t table;
  // A value no offset can produce, as offset >> 12 is at most 0xFFFFF, so the first read always
  // translates.
  uint32_t page = 0xFFFFFFFF;
  const uint8_t* host = nullptr;  // null: the page has no memory

  uint32_t read(uint32_t offset, unsigned bytes) {
    const uint32_t in_page = offset & 0xFFF;
    // A read that crosses a page, such as 4 bytes at 0xFFE, goes round the cached page and is read
    // from the physical address of its first byte.
    if (in_page + bytes > 0x1000) return read_bytes_le(s, sge_translate(s, table, offset), bytes);
    if ((offset >> 12) != page) {
      page = offset >> 12;
      const uint32_t phys = sge_translate(s, table, offset & ~0xFFFu);
      // A null result for an aligned page is remembered too, so further reads in a page without
      // memory return 0 with no new translation.
      host = (phys & 0xFFF) == 0 ? apu_phys_to_host(s, phys, 0x1000) : nullptr;
      if (host == nullptr && (phys & 0xFFF) != 0) {
        page = 0xFFFFFFFF;  // an entry that is not page-aligned: read it the long way
        return read_bytes_le(s, sge_translate(s, table, offset), bytes);
      }
    }
    if (host == nullptr) return 0;
    uint32_t v = 0;
    std::memcpy(&v, host + in_page, bytes);
    return v;
  }
};

// Decodes one block into interleaved frames and returns the frames per channel. The first frame is
// the header's predictor itself, then each 4-byte group adds 8. For 36 bytes and one channel: (36
// - 4) / 4 = 8 groups, so 65 frames. Bad sizes or counts return 0 and leave out untouched.
int ref_adpcm_decode_block(int16_t* out, const uint8_t* block, int bytes, int channels) {
  if (channels < 1 || bytes < 4 * channels) return 0;
  int predictor[kMaxAdpcmChannels];
  int index[kMaxAdpcmChannels];
  if (channels > kMaxAdpcmChannels) return 0;
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t* h = block + 4 * ch;
    predictor[ch] = static_cast<int16_t>(h[0] | (h[1] << 8));
    // The header byte can be up to 255; without the clamp it would index past the step table.
    index[ch] = clamp_int(h[2], 0, 88);
    out[ch] = static_cast<int16_t>(predictor[ch]);
  }
  const int groups = (bytes - 4 * channels) / (4 * channels);
  const uint8_t* data = block + 4 * channels;
  for (int g = 0; g < groups; ++g) {
    for (int ch = 0; ch < channels; ++ch) {
      // Groups alternate between channels every 4 bytes: with two channels, group 1 of channel 0
      // starts at data byte 8.
      const uint8_t* group = data + (g * channels + ch) * 4;
      for (int b = 0; b < 4; ++b) {
        for (int half = 0; half < 2; ++half) {
          // The low half of each byte comes first in time.
          const int nibble = half == 0 ? (group[b] & 0x0F) : (group[b] >> 4);
          const int step = kImaSteps[index[ch]];
          // Builds the difference by shifts, each rounding down by itself, so one multiplication
          // would not give the same result. With step 16 and code 7 it is 2 + 4 + 8 + 16 = 30.
          int diff = step >> 3;
          if (nibble & 1) diff += step >> 2;
          if (nibble & 2) diff += step >> 1;
          if (nibble & 4) diff += step;
          predictor[ch] += (nibble & 8) ? -diff : diff;
          // Clamped after each code, since the next code builds on this value and the output is 16
          // bits wide.
          predictor[ch] = clamp_int(predictor[ch], -32768, 32767);
          index[ch] = clamp_int(index[ch] + kImaIndex[nibble & 7], 0, 88);
          // Frame 0 is the header's, hence the 1. The last code of a 36-byte block, with g 7, b 3
          // and half 1, lands on frame 64.
          const int sample = 1 + g * 8 + b * 2 + half;
          out[sample * channels + ch] = static_cast<int16_t>(predictor[ch]);
        }
      }
    }
  }
  return 8 * groups + 1;
}

// Reads up to wanted frames from the voice's position and writes the new position back. It stops
// at the end of a segment or buffer, so a short count is normal and the caller asks again for what
// follows the loop or segment change. It returns -1 when the voice is paused or its stream has no
// segments.
int ref_voice_fetch(MCPXAPUState* s, uint32_t voice, float (*out)[2], int wanted) {
  const uint32_t v = voice & 0xFF;
  const uint32_t format = voice_field_get(s, v, kVdFormat, 0xFFFFFFFF);
  // Cleared before the state is read and the pause checked, so it happens for a paused voice too.
  voice_field_set(s, v, kVdState, kVsBit20, 0);
  const uint32_t state = voice_field_get(s, v, kVdState, 0xFFFFFFFF);
  if (state & kVsPaused) return -1;
  const int c = (format & (1u << 27)) ? 2 : 1;
  // The data holds k channels a frame (1 to 32) while the voice plays c of them, so k sets the
  // stride and c the number of reads.
  const int k = static_cast<int>((format >> 16) & 0x1F) + 1;
  const bool stream = (format & (1u << 24)) != 0;
  const bool persist = (format & (1u << 23)) != 0;
  const uint32_t sample_size = (format >> 28) & 3;
  uint32_t container = format >> 30;
  int64_t position = voice_field_get(s, v, kVdPosition, 0x00FFFFFF);

  int64_t end = 0;
  uint32_t segment_address = 0;
  ApuStreamRecord& rec = s->stream[v];

  if (stream) {
    const uint32_t set = rec.set & 1;
    if (rec.count[set] == 0) {
      // The stream ran dry: a persistent voice waits for segments (and says so every frame); any
      // other voice stops.
      voice_field_set(s, v, kVdPosition, 0x00FFFFFF, 0);
      rec.segment = 0;
      if (!persist) {
        rec.set = 0;
        voice_off(s, v);
      } else {
        voice_notify(s, v, set, 1);
      }
      return -1;
    }
    // Segment entries take 8 bytes: the data's physical address, then a word with the length in
    // bits 0-15 and the container in bits 16-17.
    const uint32_t entry = apu_reg(s, kApuSslBase) + (rec.base[set] + rec.segment) * 8;
    segment_address = apu_phys_read32(s, entry);
    const uint32_t word1 = apu_phys_read32(s, entry + 4);
    // The end is the last frame played, not one past it. A length of 0 gives -1, which needs the
    // signed type: nothing is then read and the code below steps to the next segment.
    end = static_cast<int64_t>(word1 & 0xFFFF) - 1;
    if (((word1 >> 16) & 3) == 2) container = 2;
    else if (container == 2) container = 1;  // a PCM segment of a voice set up for ADPCM
  } else {
    end = voice_field_get(s, v, kVdEnd, 0x00FFFFFF);
  }
  const uint32_t base = voice_field_get(s, v, kVdBase, 0x00FFFFFF);

  int produced = 0;
  if (container == 2) {
    if (k > kMaxAdpcmChannels) {
      if (!s->adpcm_refused[v]) {
        s->adpcm_refused[v] = true;
        std::fprintf(stderr, "[APU] voice %u: ADPCM samples per block %u is above %d; voice skipped\n",
                     v, static_cast<unsigned>(k), kMaxAdpcmChannels);
      }
      return -1;
    }
    const uint32_t block_bytes = kAdpcmBlockBytes * k;
    uint8_t block[kAdpcmBlockBytes * kMaxAdpcmChannels + 4] = {};
    int16_t decoded[65 * kMaxAdpcmChannels];
    // No real block number, so the first pass always decodes. Later frames of the same block reuse
    // the result, which matters because a block can only be decoded from its header on.
    int64_t decoded_block = -1;
    // A two-channel voice over one-channel data plays channel 0 on both sides.
    const int right_channel = (c == 2 && k > 1) ? 1 : 0;
    while (produced < wanted && position <= end) {
      // 64 frames to a block: position 130 is block 2, frame 2. The decoder's 65th frame is never
      // picked, as the index is masked to 0..63.
      const int64_t b = position >> 6;
      if (b != decoded_block) {
        const uint32_t offset = static_cast<uint32_t>(b) * block_bytes;
        if (stream) {
          // Stream segments are physically addressed and bypass the scatter-gather table. A block
          // that does not map whole decodes from zeros.
          const uint8_t* p = apu_phys_to_host(s, segment_address + offset, block_bytes);
          if (p != nullptr) std::memcpy(block, p, block_bytes);
          else std::memset(block, 0, block_bytes);
        } else {
          SgeReader sge{s, apu_reg(s, kApuSgeBase)};
          // Read word by word because a block can run across pages that are not neighbours in
          // physical memory.
          for (uint32_t i = 0; i < block_bytes; i += 4) {
            const uint32_t w = sge.read(base + offset + i, 4);
            std::memcpy(block + i, &w, 4);
          }
        }
        // Decoded with the data's own channel count: the block holds k channels.
        ref_adpcm_decode_block(decoded, block, static_cast<int>(block_bytes), k);
        decoded_block = b;
      }
      const int i = static_cast<int>(position & 63);
      out[produced][0] = decoded[i * k] / 32768.0f;
      out[produced][1] = c == 2 ? decoded[i * k + right_channel] / 32768.0f : out[produced][0];
      ++produced;
      ++position;
    }
  } else {
    const uint32_t bytes = container == 0 ? 1 : container == 1 ? 2 : 4;
    // Distance between frames in bytes: 16-bit data with k = 2 has frames 4 bytes apart.
    const uint32_t frame = bytes * k;
    SgeReader sge{s, apu_reg(s, kApuSgeBase)};
    while (produced < wanted && position <= end) {
      const uint32_t offset = static_cast<uint32_t>(position) * frame;
      float ch[2] = {0, 0};
      for (int j = 0; j < c; ++j) {
        const uint32_t raw = stream ? read_bytes_le(s, segment_address + offset + j * bytes, bytes)
                                    : sge.read(base + offset + j * bytes, bytes);
        ch[j] = container_sample(raw, sample_size);
      }
      out[produced][0] = ch[0];
      out[produced][1] = c == 2 ? ch[1] : ch[0];
      ++produced;
      ++position;
    }
  }

  // True after the last frame was read, and also when the position started beyond the end, in
  // which case produced is still 0.
  if (position > end) {
    if (stream) {
      position = 0;
      rec.segment += 1;
      const uint32_t set = rec.set & 1;
      // The set's last segment is done: play moves to the other set and the notifier of the
      // finished one is raised. Moving between segments of the same set notifies nobody.
      if (rec.segment >= rec.count[set]) {
        rec.set = set ^ 1;
        rec.segment = 0;
        voice_notify(s, v, set, 1);
      }
    } else if (format & (1u << 25)) {
      position = voice_field_get(s, v, kVdLoop, 0x00FFFFFF);
    } else {
      // A one-shot voice stays on its last frame. The position is stored before voice_off and the
      // function returns here, so nothing writes the descriptor after the voice is off.
      position = end;
      voice_field_set(s, v, kVdPosition, 0x00FFFFFF, static_cast<uint32_t>(position));
      voice_off(s, v);
      return produced;
    }
  }
  voice_field_set(s, v, kVdPosition, 0x00FFFFFF, static_cast<uint32_t>(position));
  return produced;
}

// Linear interpolation between prev and cur, with frac as the place between them; all three last
// across calls, so frames join without a click. Returns the samples written, 0 when none came but
// the voice may go on, and a negative value when it cannot.
int ref_voice_resample(MCPXAPUState* s, uint32_t voice, float (*out)[2], int wanted, float step) {
  ApuVoiceHost& h = s->voice[voice & 0xFF];
  // Written as a negated comparison so that a NaN step also becomes 1.
  if (!(step > 0.0f)) step = 1.0f;
  // Interpolation needs two frames before its first output. Until a fetch gives both, the voice
  // stays unprimed and produces nothing.
  if (!h.primed) {
    float first[2][2];
    const int got = ref_voice_fetch(s, voice, first, 2);
    if (got < 2) return got < 0 ? got : 0;
    h.prev[0] = first[0][0];
    h.prev[1] = first[0][1];
    h.cur[0] = first[1][0];
    h.cur[1] = first[1][1];
    h.frac = 0;
    h.primed = 1;
  }
  // How many input frames must be passed to reach output w. With frac 0.5, step 1.5 and w = 4:
  // floor(0.5 + 4.5) = 5. No more than this is fetched, because fetched frames left unused would
  // be lost: the position has already moved past them.
  auto need_for = [&](int w) { return static_cast<int64_t>(std::floor(h.frac + static_cast<float>(w - 1) * step)); };
  int64_t need = need_for(wanted);
  // Halves the request until its input fits. With frac 0, step 8 and 32 outputs the need is 248;
  // 16 outputs need 120, which fits, and the caller asks again for the rest. A single output that
  // needs more keeps the remainder in frac.
  while (need > kResampleMax) {
    if (wanted > 1) {
      wanted /= 2;
      need = need_for(wanted);
    } else {
      need = kResampleMax;
    }
  }
  if (need < 0) need = 0;
  float fetched[kResampleMax][2];
  int got = 0;
  if (need > 0) got = ref_voice_fetch(s, voice, fetched, static_cast<int>(need));
  const bool fetch_failed = got < 0;
  if (got < 0) got = 0;
  // Read after the fetch, which may itself have turned the voice off.
  const bool ended = voice_field_get(s, voice, kVdState, kVsActive) == 0;

  int used = 0;
  int produced = 0;
  bool stopped = false;
  for (int n = 0; n < wanted; ++n) {
    // Moves on one input frame for each whole unit in frac. This can run before the first output,
    // as frac may be carried over at 1 or above.
    while (h.frac >= 1.0f) {
      // Also covers rounding: frac is built up by repeated additions and subtractions, so it can
      // need a frame more than need_for computed.
      if (used >= got) {
        stopped = true;
        break;
      }
      h.prev[0] = h.cur[0];
      h.prev[1] = h.cur[1];
      h.cur[0] = fetched[used][0];
      h.cur[1] = fetched[used][1];
      ++used;
      h.frac -= 1.0f;
    }
    if (stopped) break;
    out[n][0] = h.prev[0] + (h.cur[0] - h.prev[0]) * h.frac;
    out[n][1] = h.prev[1] + (h.cur[1] - h.prev[1]) * h.frac;
    h.frac += step;
    ++produced;
  }
  // A voice whose data ended in this fetch still owes its last sample, which the interpolation
  // holds as the current one: play it once, so that a one-shot voice plays every sample.
  if (ended && stopped && produced < wanted && got > 0 && used == got) {
    out[produced][0] = h.cur[0];
    out[produced][1] = h.cur[1];
    ++produced;
  }
  if (produced > 0) return produced;
  // Input was used up without reaching an output, so the answer is 0 and not the end, even if the
  // voice has just been turned off.
  if (got > 0) return 0;
  (void)fetch_failed;
  return ended ? -1 : 0;
}

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Attenuation in 1/64 dB steps: 64 gives 10^-0.05, about 0.891, and 384 about 0.501. The largest
// code is full silence, whereas 0xFFE would still give about 0.0006.
float ref_attenuation_to_gain(uint32_t a) {
  a &= 0xFFF;
  if (a == 0xFFF) return 0.0f;
  return std::pow(10.0f, -static_cast<float>(a) / 1280.0f);
}

// Each sample first moves the coefficients and the delay 1% towards their targets, then filters
// each ear over its own history. This order counts, since the new values apply to the same sample.
void ref_hrtf_apply(ApuHrtfFilter* f, float (*frame)[2]) {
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
      // Stored before the taps are read, because tap 0 with no delay is this very sample. The
      // record's history is kept up to date for the next frame, the doubled line for this one.
      f->history[ear][f->index] = x;
      lin[f->index] = x;
      lin[f->index + kApuHrtfHistory] = x;
      // The sign picks the ear that lags: positive delays ear 0, negative ear 1, and the other ear
      // gets 0.
      const float delay = ear == 0 ? std::fmax(0.0f, f->itd_current) : std::fmax(0.0f, -f->itd_current);
      const int di = static_cast<int>(delay);
      const float fr = delay - static_cast<float>(di);
      float acc = 0.0f;
      // History index of tap t: (index - di - t) mod 73, walked downwards.
      int k = (f->index - di) % kApuHrtfHistory;
      if (k < 0) k += kApuHrtfHistory;
      // Points into the second copy, which leaves room to walk down. Index 5 with a delay of 8
      // gives -3, wrapped to 70, so h starts at line[143].
      const float* h = lin + k + kApuHrtfHistory;
      const float* cur = f->current[ear];
      if (fr > 0.0f) {
        // A delay of 2.25 weights the sample 2 back by 0.75 and the one 3 back by 0.25, for each
        // tap.
        const float keep = 1.0f - fr;
        for (int t = 0; t < kApuHrtfTaps; ++t) acc += cur[t] * (keep * h[-t] + fr * h[-t - 1]);
      } else {
        for (int t = 0; t < kApuHrtfTaps; ++t) acc += cur[t] * h[-t];
      }
      result[ear] = acc;
    }
    // Moves on only after both ears, as they share the index.
    f->index = f->index + 1 == kApuHrtfHistory ? 0 : f->index + 1;
    frame[n][0] = result[0];
    frame[n][1] = result[1];
  }
}

// A state-variable filter run in place over one channel. The state carries over between frames,
// while F, Q and D are worked out anew on each call.
void filter_channel(ApuFilterChannel& st, uint32_t coeff, float (*frame)[2], int ch) {
  const float cutoff = static_cast<float>(static_cast<int16_t>(coeff & 0xFFFF));
  // 4096 units an octave: -8192 gives 0.25, and 0 or more is held at 1.
  st.F = clampf(std::exp2(cutoff / 4096.0f), 0.003906f, 1.0f);
  st.Q = clampf(static_cast<float>(coeff >> 16) / 32768.0f, 0.079407f, 1.0f);
  st.D = std::sqrt(0.5f * st.Q + 0.01f);
  for (int n = 0; n < kApuFrameSamples; ++n) {
    const float x = frame[n][ch];
    // The steps build on each other: hp uses the damped bp, bp the new hp, and lp the new bp.
    // Reordering them changes the sound and the bits.
    st.bp = st.bp - st.bp * st.bp * st.bp * 0.001f;
    st.hp = x * st.D - st.lp - st.Q * st.bp;
    st.bp = st.F * st.hp + st.bp;
    st.lp = st.F * st.bp + st.lp;
    // Not used for the output, but part of the filter record, which the test compares whole.
    st.lp_plus_hp = st.lp + st.hp;
    st.lp_minus_hp = st.lp - st.hp;
    // Only the output is limited; the stored lp keeps its full value.
    frame[n][ch] = clampf(st.lp, -1.0f, 1.0f);
  }
}

// The target bin of mix slot k. On the first kApuHrtfVoices voices, slots 0-3 come from global
// registers instead of the descriptor.
uint32_t slot_bin(MCPXAPUState* s, uint32_t voice, int k, uint32_t bins0, uint32_t format) {
  if (voice < kApuHrtfVoices && k < 4) return s->hrtf_bins[k] & 31;
  // Five-bit fields, three in each half of the word; bits 15 and 31 are skipped, hence the jump
  // from 10 to 16.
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
      // Slots 6 and 7 have their 12 bits spread over the nibbles the other slots leave free, the
      // high nibble in the third word. Low nibbles 3, 2 and 1 in v0, v1 and v2 give 0x123 for slot
      // 6.
      const int sh = k == 6 ? 0 : 16;
      return (((v2 >> sh) & 0xF) << 8) | (((v1 >> sh) & 0xF) << 4) | ((v0 >> sh) & 0xF);
    }
  }
}

// Renders one frame of a voice: envelopes, pitch, samples, filter, HRTF, then the mix into eight
// bins. A paused voice returns before any of it, so its envelopes stand still.
void ref_voice_render(MCPXAPUState* s, ApuBins& bins, uint32_t voice) {
  const uint32_t v = voice & 0xFF;
  const uint32_t format = voice_field_get(s, v, kVdFormat, 0xFFFFFFFF);
  const bool paused = voice_field_get(s, v, kVdState, kVsPaused) != 0;
  if (paused) return;
  const int c = (format & (1u << 27)) ? 2 : 1;

  // Each envelope steps once a frame. The filter envelope comes first because its value bends the
  // pitch below.
  const float fenv = clampf(envelope_step(s, v, ApuEnvelope::kFilter), 0.0f, 1.0f);
  const float p = static_cast<float>(static_cast<int16_t>(voice_field_get(s, v, kVdLink, 0xFFFF0000)));
  const float m = static_cast<float>(static_cast<int8_t>(voice_field_get(s, v, kVdEnvA0, 0xFF000000)));
  // 4096 units an octave: 4096 doubles the speed and -4096 halves it. The envelope can add almost
  // one octave: m = 127 at full level is 4064 units.
  const float step = std::exp2((p + m * 32.0f * fenv) / 4096.0f);
  const float amp = clampf(envelope_step(s, v, ApuEnvelope::kAmplitude), 0.0f, 1.0f);

  float frame[kApuFrameSamples][2] = {};
  int have = 0;
  if (format & (1u << 21)) {
    const uint32_t src = (format >> 16) & 31;
    for (int n = 0; n < kApuFrameSamples; ++n) frame[n][0] = frame[n][1] = bins[src][n];
    // Cleared after the copy and before the mix, so a voice that also sends to its source bin
    // leaves its own output there.
    if (format & (1u << 26)) std::memset(bins[src], 0, sizeof bins[src]);
    have = kApuFrameSamples;
  } else {
    int zero_calls = 0;
    while (have < kApuFrameSamples && voice_field_get(s, v, kVdState, kVsActive)) {
      const int got = ref_voice_resample(s, v, frame + have, kApuFrameSamples - have, step);
      if (got < 0) break;
      // Gives up at the fifth empty result, so a voice that stays active without giving data, such
      // as a dry persistent stream, cannot hold up the frame.
      if (got == 0 && ++zero_calls > 4) break;
      have += got;
    }
  }
  // A voice that stopped before producing anything this frame is silent; one whose data ended
  // inside the frame still plays the samples it produced (the rest stay 0).
  if (!voice_field_get(s, v, kVdState, kVsActive) && have == 0) return;

  const uint32_t bins0 = voice_field_get(s, v, kVdBins, 0xFFFFFFFF);
  const uint32_t vol0 = voice_field_get(s, v, kVdVol0, 0xFFFFFFFF);
  const uint32_t vol1 = voice_field_get(s, v, kVdVol1, 0xFFFFFFFF);
  const uint32_t vol2 = voice_field_get(s, v, kVdVol2, 0xFFFFFFFF);

  // Placed after fetching and envelopes, so voices silenced by the solo setting keep their place
  // in time; their filter state and gains do not move.
  if (g_apu_solo_voice >= 0 && static_cast<uint32_t>(g_apu_solo_voice) != v) return;

  ApuVoiceHost& h = s->voice[v];
  const uint32_t mode = voice_field_get(s, v, kVdEnvF2, 0x00030000);
  // Mode 3 turns the filter on only for one-channel voices outside the HRTF range; mode 1 does so
  // for every voice.
  const bool filter_on = v < kApuHrtfVoices ? mode == 1 : (c == 2 ? mode == 1 : (mode == 1 || mode == 3));
  if (filter_on) {
    for (int ch = 0; ch < 2; ++ch) {
      // A one-channel voice uses the first coefficient word on both sides, a two-channel voice one
      // word each.
      const uint32_t coeff = voice_field_get(s, v, kVdFilter0 + 4 * (ch % c), 0xFFFFFFFF);
      filter_channel(h.filter[ch], coeff, frame, ch);
    }
  }
  if (apu_hrtf_enabled() && v < kApuHrtfVoices && voice_field_get(s, v, kVdHrtf, 0xFFFF) != 0xFFFF)
    ref_hrtf_apply(&s->hrtf[v], frame);

  for (int k = 0; k < 8; ++k) {
    const uint32_t bin = slot_bin(s, v, k, bins0, format);
    const uint8_t headroom = (v < kApuHrtfVoices && k < 4) ? s->hrtf_headroom : s->submix_headroom[bin];
    // Headroom divides by a power of two, from 1 to 128. An attenuation of 384 with headroom 1 and
    // full amplitude gives about 0.25.
    const float g = ref_attenuation_to_gain(slot_volume(vol0, vol1, vol2, k)) / static_cast<float>(1u << (headroom & 7)) * amp;
    // With no earlier gain there is nothing to ramp from, so the first frame starts at its full
    // level.
    const float g0 = h.gain_valid ? h.prev_gain[k] : g;
    h.prev_gain[k] = g;
    // On a two-channel voice even slots take channel 0 and odd slots channel 1; otherwise all take
    // channel 0.
    const int ch = k % c;
    // The factor n + 1 makes the ramp end exactly on g: from 0 to 1 it starts at 0.03125 and the
    // last sample has gain 1, where the next frame picks up.
    for (int n = 0; n < kApuFrameSamples; ++n)
      bins[bin][n] += (g0 + static_cast<float>(n + 1) * (g - g0) * 0.03125f) * frame[n][ch];  // = / 32, exactly
  }
  h.gain_valid = true;
}

void ref_vp_process_lists(MCPXAPUState* s, ApuBins& bins) {
  for (const ListRegs& list : kLists) {
    uint32_t current = apu_reg(s, list.top) & 0xFFFF;
    apu_reg_set(s, list.current, current);
    // Counts visits so that a list linked into a circle still ends.
    int visited = 0;
    // A link beyond the 256 voices ends the list like 0xFFFF.
    while (current < kApuVoices && visited < kApuVoices) {
      ++visited;
      // Taken before the voice is handled, so whatever rendering does to the descriptor cannot
      // change where this walk goes.
      const uint32_t next = voice_field_get(s, current, kVdLink, 0xFFFF);
      apu_reg_set(s, list.next, next);
      if (voice_field_get(s, current, kVdState, kVsActive)) {
        // Lock and resolve come before rendering and are undone in reverse order.
        voice_lock(s, current);
        voice_descriptor_resolve(s, current);
        ref_voice_render(s, bins, current);
        voice_descriptor_release();
        voice_unlock(s, current);
      } else if ((apu_reg(s, kApuFectl) & 0xE0) != 0xE0) {
        apu_method(s, 0x8000, current);
      }
      current = next;
      apu_reg_set(s, list.current, current);
    }
  }
}

}  // namespace ref

// Holds two APU states over the same guest memory: s runs the renderer under test, r the plain
// form. Descriptors and notifiers are therefore shared and have to be rewound between the two
// runs, while host-side records exist twice and are copied once per seed.
class ApuRenderExact : public ApuTest {
 protected:
  static constexpr uint32_t kDescBytes = kApuVoices * 128;
  static constexpr uint32_t kNotifierBytes = kApuVoices * 64;

  void SetUp() override {
    ApuTest::SetUp();
    r = apu_state_create(guest_base);
    ASSERT_NE(r, nullptr);
    r->guest_ok = ram_ok;
    // Both states must find the same voices, tables and notifiers, and those addresses live in
    // registers, which each state has of its own.
    for (uint32_t reg : {uint32_t{kApuVoiceBase}, uint32_t{kApuSgeBase}, uint32_t{kApuSslBase}, uint32_t{kApuNotifierBase}, 0x2054u, 0x2060u, 0x206Cu})
      apu_reg_set(r, reg, apu_reg(s, reg));
  }
  void TearDown() override {
    apu_state_destroy(r);
    ApuTest::TearDown();
  }

  // Gives 0 to n - 1; n must not be 0.
  uint32_t rnd(uint32_t n) { return static_cast<uint32_t>(rng() % n); }
  float rndf(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

  // Random samples, tables and voices, the same in both records.
  void randomise(uint32_t seed) {
    // Seeding here makes each round independent of the ones before it. The library's shuffle and
    // float distribution also shape the data, so a seed may give other voices with another
    // standard library.
    rng.seed(seed);
    for (uint32_t i = 0; i < kDataPages * 0x1000; i += 4) st32(kData + i, static_cast<uint32_t>(rng()));
    // Scatter-gather entries: mostly pages in order, some unaligned, some to missing memory.
    for (uint32_t i = 0; i < kDataPages; ++i) {
      uint32_t page = kData + i * 0x1000;
      const uint32_t pick = rnd(16);
      if (pick == 0) page += 1 + rnd(0xFFF);
      else if (pick == 1) page = 0x3000;
      else if (pick == 2) page = kData + rnd(kDataPages) * 0x1000;
      st32(kSge + i * 8, page);
    }
    // Stream segments: a start in the data, a length and a container (2: ADPCM).
    for (uint32_t e = 0; e < 512; ++e) {
      st32(kSsl + e * 8, kData + rnd(kDataPages * 0x1000 - 0x8000) + (rnd(4) == 0 ? 0x40000 + rnd(0x1000) : 0));
      st32(kSsl + e * 8 + 4, (1 + rnd(rnd(2) ? 0x80 : 0x800)) | (rnd(3) << 16));
    }
    // A shuffled permutation cut in three, so each voice is linked from exactly one place before
    // any loop back.
    std::vector<uint32_t> order(kApuVoices);
    for (uint32_t v = 0; v < kApuVoices; ++v) order[v] = v;
    std::shuffle(order.begin(), order.end(), rng);
    // Three lists of about a third each.
    const uint32_t cut1 = 80 + rnd(20), cut2 = 170 + rnd(20);
    const uint32_t tops[3] = {order[0], order[cut1], order[cut2]};
    for (uint32_t i = 0; i < kApuVoices; ++i) {
      const uint32_t v = order[i];
      const bool last = i + 1 == cut1 || i + 1 == cut2 || i + 1 == kApuVoices;
      // Now and then the last list links back into itself: its voices come round again until
      // the walk's limit.
      const bool loop_back = i + 1 == kApuVoices && seed % 3 == 0;
      // The loop target is one of the last six voices of the order, which all lie in the third
      // list as cut2 is at most 189.
      random_voice(v, loop_back ? order[kApuVoices - 1 - rnd(6)] : last ? 0xFFFF : order[i + 1]);
    }
    for (int l = 0; l < 3; ++l) apu_reg_set(s, 0x2054 + 12 * l, tops[l]);
    // Full random bytes, though only the low 3 bits of headroom and 5 bits of a bin number count:
    // this checks the masking as well.
    s->hrtf_headroom = static_cast<uint8_t>(rnd(256));
    for (uint8_t& b : s->hrtf_bins) b = static_cast<uint8_t>(rnd(256));
    for (uint8_t& h : s->submix_headroom) h = static_cast<uint8_t>(rnd(4) == 0 ? rnd(256) : 0);
    // Must come last, once the host records and the list tops are final.
    copy_records();
  }

  void random_voice(uint32_t v, uint32_t next) {
    uint32_t format = static_cast<uint32_t>(rng());
    // These fields are cleared to be set again at chosen odds; left random, half the voices would
    // be streams or mix a bin.
    format &= ~((1u << 21) | (1u << 24) | (31u << 16));
    static constexpr uint32_t kBlockSizes[8] = {0, 0, 0, 1, 1, 1, 2, 3};
    format |= (rnd(8) == 0 ? rnd(32) : kBlockSizes[rnd(8)]) << 16;
    if (rnd(10) == 0) format |= 1u << 21;  // mixes a bin
    const bool stream = rnd(4) == 0;
    if (stream) format |= 1u << 24;
    set_field(v, kVdFormat, format);
    set_field(v, kVdBins, static_cast<uint32_t>(rng()));
    set_field(v, kVdEnvA0, static_cast<uint32_t>(rng()));
    set_field(v, kVdEnvA1, static_cast<uint32_t>(rng()) & 0xFF03F03F);
    set_field(v, kVdEnvF0, static_cast<uint32_t>(rng()));
    set_field(v, kVdEnvF1, static_cast<uint32_t>(rng()) & 0xFF03F03F);
    set_field(v, kVdEnvF2, static_cast<uint32_t>(rng()));
    set_field(v, kVdHrtf, rnd(4) == 0 ? 0xFFFF : rnd(kApuHrtfEntries));
    set_field(v, kVdBase, rnd(2) ? rnd(0x30000) : rnd(0x100) * 0x100);
    // A third of the voices end within 64 frames, so that loops and ends often fall inside a
    // single rendered frame.
    const uint32_t end = rnd(3) == 0 ? rnd(64) : rnd(0x4000);
    set_field(v, kVdEnd, end);
    set_field(v, kVdLoop, rnd(end + 1));
    // The random top byte lies outside the position mask; the byte comparison shows whether a
    // position update leaves it alone.
    set_field(v, kVdPosition, rnd(end + 1) | (rnd(256) << 24));
    uint32_t state = kVsActive | (rnd(8) << 28) | (rnd(8) << 24) | (rnd(16) == 0 ? kVsPaused : 0);
    // Some idle voices stay in the lists to take the walk's other branch.
    if (rnd(12) == 0) state &= ~kVsActive;
    set_field(v, kVdState, state);
    set_field(v, kVdCounters, static_cast<uint32_t>(rng()) & 0x03FF03FF);
    set_field(v, kVdVol0, static_cast<uint32_t>(rng()));
    set_field(v, kVdVol1, static_cast<uint32_t>(rng()));
    set_field(v, kVdVol2, static_cast<uint32_t>(rng()));
    set_field(v, kVdRelease, static_cast<uint32_t>(rng()));
    set_field(v, kVdFilter0, static_cast<uint32_t>(rng()));
    set_field(v, kVdFilter1, static_cast<uint32_t>(rng()));
    // The extremes give steps of 1/256 and just under 256, the second forcing the resampler to
    // split its requests.
    static constexpr int16_t kPitches[6] = {-32768, 32767, 0, -4096, 4096, 12000};
    // The subtraction wraps in unsigned arithmetic and the cast brings it back: the range is
    // -10000 to 6383.
    const int16_t pitch = rnd(3) == 0 ? kPitches[rnd(6)] : static_cast<int16_t>(rnd(16384) - 10000);
    set_field(v, kVdLink, (static_cast<uint32_t>(static_cast<uint16_t>(pitch)) << 16) | next);

    ApuVoiceHost& h = s->voice[v];
    h = ApuVoiceHost{};
    if (rnd(2)) {
      h.primed = 1;
      // Values of 1 and above make the resampler take input before its first output.
      h.frac = rndf(0.0f, 1.5f);
      for (float& x : h.prev) x = rndf(-1, 1);
      for (float& x : h.cur) x = rndf(-1, 1);
    }
    if (rnd(2)) {
      h.gain_valid = true;
      for (float& g : h.prev_gain) g = rndf(0, 1);
    }
    for (ApuFilterChannel& f : h.filter) {
      f.bp = rndf(-0.5f, 0.5f);
      f.lp = rndf(-0.5f, 0.5f);
    }
    ApuStreamRecord& rec = s->stream[v];
    rec = ApuStreamRecord{};
    if (stream) {
      rec.set = rnd(2);
      for (int i = 0; i < 2; ++i) {
        // With at most 8 segments from a base below 400, entries stay under 408, inside the 512
        // written above.
        rec.base[i] = rnd(400);
        rec.count[i] = static_cast<uint8_t>(rnd(5) == 0 ? 0 : 1 + rnd(8));
      }
      // Keeps the segment below its count, and avoids rnd(0), a division by zero, for an empty
      // set.
      rec.segment = rec.count[rec.set & 1] == 0 ? 0 : rnd(rec.count[rec.set & 1]);
    }
    if (v < kApuHrtfVoices) {
      ApuHrtfFilter& f = s->hrtf[v];
      float entry[63];
      for (int t = 0; t < 62; ++t) entry[t] = rndf(-1, 1);
      entry[62] = rnd(5) == 0 ? 0.0f : rndf(-50, 50);
      if (rnd(6) == 0) entry[62] = rnd(2) ? 42.0f : -42.0f;
      hrtf_load_entry(&f, entry);
      // Index, history and current values are set after the load, so they hold whatever it wrote
      // there.
      f.index = static_cast<int>(rnd(kApuHrtfHistory));
      for (auto& ear : f.history)
        for (float& x : ear) x = rndf(-1, 1);
      for (auto& ear : f.current)
        for (float& x : ear) x = rndf(-1, 1);
      // Coefficients at their targets, or as near as the steps take them (they stay there), for
      // one ear or both.
      for (int ear = 0; ear < 2; ++ear) {
        const uint32_t pick = rnd(4);
        if (pick == 0) std::memcpy(f.current[ear], f.target[ear], sizeof f.current[ear]);
        for (int t = 0; pick == 1 && t < kApuHrtfTaps; ++t)
          for (int i = 0; i < 4000; ++i) f.current[ear][t] += (f.target[ear][t] - f.current[ear][t]) * 0.01f;
      }
      f.itd_current = rnd(6) == 0 ? (rnd(2) ? 42.0f : -42.0f) : rndf(-42, 42);
      // A delay beyond the target's range (the record is the host's): taps that wrap round.
      if (rnd(10) == 0) f.itd_current = rnd(2) ? rndf(42, 60) : -rndf(42, 60);
      // A delay that has settled on its target.
      if (rnd(3) == 0)
        for (int i = 0; i < 4000; ++i) f.itd_current += (f.itd_target - f.itd_current) * 0.01f;
    }
  }

  void copy_records() {
    for (int v = 0; v < kApuVoices; ++v) {
      r->voice[v] = s->voice[v];
      r->stream[v] = s->stream[v];
    }
    for (int v = 0; v < kApuHrtfVoices; ++v) r->hrtf[v] = s->hrtf[v];
    r->hrtf_headroom = s->hrtf_headroom;
    std::memcpy(r->hrtf_bins, s->hrtf_bins, sizeof r->hrtf_bins);
    std::memcpy(r->submix_headroom, s->submix_headroom, sizeof r->submix_headroom);
    // The tops are new for each seed, unlike the base registers copied in SetUp.
    for (uint32_t reg : {0x2054u, 0x2060u, 0x206Cu}) apu_reg_set(r, reg, apu_reg(s, reg));
  }

  // Descriptors first, then notifiers, so a failing byte index can be placed: below kDescBytes,
  // index 300 is byte 44 of voice 2.
  std::vector<uint8_t> memory() const {
    std::vector<uint8_t> m(kDescBytes + kNotifierBytes);
    std::memcpy(m.data(), guest_base + kVoices, kDescBytes);
    std::memcpy(m.data() + kDescBytes, guest_base + kNotifiers, kNotifierBytes);
    return m;
  }
  void set_memory(const std::vector<uint8_t>& m) {
    std::memcpy(guest_base + kVoices, m.data(), kDescBytes);
    std::memcpy(guest_base + kNotifiers, m.data() + kDescBytes, kNotifierBytes);
  }

  // Compares bits, not values: 0 and -0 differ, while two NaNs with the same bits match, the
  // reverse of ==.
  static bool same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

  // One frame through both, and a failure at the first difference in the bins, the descriptors
  // and notifiers, or the voice records.
  void frame_both(int frame) {
    const std::vector<uint8_t> before = memory();
    static ApuBins got, want;
    // Bins the bin-mixing voices read: the same random start in both.
    for (int b = 0; b < kApuBins; ++b)
      for (int n = 0; n < kApuFrameSamples; ++n) got[b][n] = want[b][n] = rndf(-1, 1);
    vp_process_lists(s, got);
    const std::vector<uint8_t> after = memory();
    // Rewinds positions, envelopes and notifiers so the plain form starts where the renderer did.
    // Afterwards guest memory holds its result, found equal below, and the next frame goes on from
    // there.
    set_memory(before);
    ref::ref_vp_process_lists(r, want);
    for (int b = 0; b < kApuBins; ++b)
      for (int n = 0; n < kApuFrameSamples; ++n)
        ASSERT_TRUE(same(&got[b][n], &want[b][n], 4))
            << "frame " << frame << " bin " << b << " sample " << n << ": " << got[b][n] << " vs " << want[b][n];
    const std::vector<uint8_t> ref_after = memory();
    for (size_t i = 0; i < after.size(); ++i)
      ASSERT_EQ(after[i], ref_after[i]) << "frame " << frame << " guest byte " << i;
    for (int v = 0; v < kApuVoices; ++v) {
      const ApuVoiceHost &a = s->voice[v], &b = r->voice[v];
      // Byte comparison of the carried state catches a difference that has not reached a bin yet.
      ASSERT_TRUE(same(a.prev, b.prev, sizeof a.prev) && same(a.cur, b.cur, sizeof a.cur) &&
                  same(&a.frac, &b.frac, 4) && a.primed == b.primed && a.gain_valid == b.gain_valid &&
                  same(a.prev_gain, b.prev_gain, sizeof a.prev_gain) &&
                  same(a.filter, b.filter, sizeof a.filter))
          << "frame " << frame << " voice " << v;
      const ApuStreamRecord &x = s->stream[v], &y = r->stream[v];
      ASSERT_TRUE(x.set == y.set && x.segment == y.segment) << "frame " << frame << " stream " << v;
    }
    for (int v = 0; v < kApuHrtfVoices; ++v) {
      const ApuHrtfFilter &a = s->hrtf[v], &b = r->hrtf[v];
      ASSERT_TRUE(a.index == b.index && same(a.history, b.history, sizeof a.history) &&
                  same(a.current, b.current, sizeof a.current) && same(&a.itd_current, &b.itd_current, 4))
          << "frame " << frame << " HRTF " << v;
    }
  }

  MCPXAPUState* r = nullptr;
  // Shared by the setup and the frames, so adding or removing a draw changes all the data that
  // follows.
  std::mt19937 rng;
};

TEST_F(ApuRenderExact, RandomVoicesRenderBitForBitAsThePlainForm) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    randomise(seed);
    // State carries on from frame to frame, which lets ramps, loops, stream changes and envelopes
    // play out.
    for (int frame = 0; frame < 24; ++frame) {
      // Now and then new volumes (gain ramps), pitches and filters, the same in both.
      if (frame % 5 == 4) {
        for (uint32_t v = 0; v < kApuVoices; v += 1 + rnd(8)) {
          set_field(v, kVdVol0 + 4 * rnd(3), static_cast<uint32_t>(rng()));
          // Keeps the low half, the link to the next voice, so a new pitch cannot break the lists.
          // Descriptors are in shared guest memory, so both states see the change without a copy.
          set_field(v, kVdLink, (field(v, kVdLink) & 0xFFFF) | (rnd(0x10000) << 16));
          if (rnd(2)) set_field(v, kVdFilter0 + 4 * rnd(2), static_cast<uint32_t>(rng()));
        }
      }
      frame_both(frame);
      // A fatal assertion leaves only frame_both, so without this check the later frames would run
      // on from states that already differ.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
