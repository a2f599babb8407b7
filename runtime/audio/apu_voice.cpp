// The voice processor: list walk, sample fetch (PCM and IMA ADPCM), rate conversion, voice off
// and notifications.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_host.h"

namespace {

constexpr int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kMaxAdpcmChannels = 32;
constexpr int kAdpcmBlockBytes = 36;
constexpr int kAdpcmFrames = 64;
constexpr int kResampleMax = 130;

struct ListRegs {
  uint32_t top, current, next;
};
constexpr ListRegs kLists[3] = {{0x2054, 0x2058, 0x205C}, {0x2060, 0x2064, 0x2068}, {0x206C, 0x2070, 0x2074}};

constexpr int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

float container_sample(uint32_t raw, uint32_t sample_size) {
  switch (sample_size) {
    case 0: return (static_cast<float>(raw & 0xFF) - 128.0f) / 128.0f;
    case 1: return static_cast<float>(static_cast<int16_t>(raw & 0xFFFF)) / 32768.0f;
    case 2: return static_cast<float>(static_cast<int32_t>(raw << 8)) * 0x1p-31f;
    default: return static_cast<float>(static_cast<int32_t>(raw)) * 0x1p-31f;
  }
}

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
  uint32_t page = 0xFFFFFFFF;
  const uint8_t* host = nullptr;  // null: the page has no memory

  uint32_t read(uint32_t offset, unsigned bytes) {
    const uint32_t in_page = offset & 0xFFF;
    if (in_page + bytes > 0x1000) return read_bytes_le(s, sge_translate(s, table, offset), bytes);
    if ((offset >> 12) != page) {
      page = offset >> 12;
      const uint32_t phys = sge_translate(s, table, offset & ~0xFFFu);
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

  // The bytes that read(offset + i, unit) gives for i = 0, unit, 2 unit, ... below size (a
  // multiple of unit), a page's run of units at a time.
  void read_span(uint32_t offset, uint8_t* dst, uint32_t size, unsigned unit) {
    uint32_t i = 0;
    while (i < size) {
      const uint32_t o = offset + i;
      const uint32_t in_page = o & 0xFFF;
      if (in_page + unit > 0x1000 || !map(o)) {
        const uint32_t w = read(o, unit);
        std::memcpy(dst + i, &w, unit);
        i += unit;
        continue;
      }
      uint32_t run = (0x1000 - in_page) / unit * unit;
      if (run > size - i) run = size - i;
      if (host != nullptr) std::memcpy(dst + i, host + in_page, run);
      else std::memset(dst + i, 0, run);
      i += run;
    }
  }

  // The host address of the size bytes at offset when they lie in one page whose memory is
  // there (read_span would copy them from it as they are); otherwise null.
  const uint8_t* direct(uint32_t offset, uint32_t size) {
    if ((offset & 0xFFF) + size > 0x1000 || !map(offset) || host == nullptr) return nullptr;
    return host + (offset & 0xFFF);
  }

 private:
  // The page of offset set up as read() does; false for an entry that is not page-aligned.
  bool map(uint32_t offset) {
    if ((offset >> 12) == page) return true;
    const uint32_t phys = sge_translate(s, table, offset & ~0xFFFu);
    if ((phys & 0xFFF) != 0) {
      page = 0xFFFFFFFF;
      host = nullptr;
      return false;
    }
    page = offset >> 12;
    host = apu_phys_to_host(s, phys, 0x1000);
    return true;
  }
};

// The IMA step of each index and nibble as a signed difference, and the next index: the same
// sums as the decoder's, looked up.
struct ImaTables {
  int32_t diff[89][16];
  uint8_t next[89][8];
};
constexpr ImaTables make_ima_tables() {
  ImaTables t{};
  for (int index = 0; index < 89; ++index) {
    for (int nibble = 0; nibble < 16; ++nibble) {
      const int step = kImaSteps[index];
      int diff = step >> 3;
      if (nibble & 1) diff += step >> 2;
      if (nibble & 2) diff += step >> 1;
      if (nibble & 4) diff += step;
      t.diff[index][nibble] = (nibble & 8) ? -diff : diff;
    }
    for (int nibble = 0; nibble < 8; ++nibble)
      t.next[index][nibble] = static_cast<uint8_t>(clamp_int(index + kImaIndex[nibble], 0, 88));
  }
  return t;
}
constexpr ImaTables kIma = make_ima_tables();

// Channels ch0 and ch1 of an IMA ADPCM block of `channels` channels (36 bytes each): their 65
// samples each, as adpcm_decode_block gives them for those channels; the two decoded side by
// side (ch0 == ch1 decodes one).
void adpcm_decode_channels(int16_t* out0, int16_t* out1, const uint8_t* block, int channels, int ch0, int ch1) {
  const uint8_t* h0 = block + 4 * ch0;
  const uint8_t* h1 = block + 4 * ch1;
  int p0 = static_cast<int16_t>(h0[0] | (h0[1] << 8));
  int p1 = static_cast<int16_t>(h1[0] | (h1[1] << 8));
  int i0 = clamp_int(h0[2], 0, 88);
  int i1 = clamp_int(h1[2], 0, 88);
  out0[0] = static_cast<int16_t>(p0);
  out1[0] = static_cast<int16_t>(p1);
  const uint8_t* data = block + 4 * channels;
  for (int g = 0; g < 8; ++g) {
    const uint8_t* g0 = data + (g * channels + ch0) * 4;
    const uint8_t* g1 = data + (g * channels + ch1) * 4;
    for (int b = 0; b < 8; ++b) {
      const int n0 = (b & 1) == 0 ? (g0[b >> 1] & 0x0F) : (g0[b >> 1] >> 4);
      const int n1 = (b & 1) == 0 ? (g1[b >> 1] & 0x0F) : (g1[b >> 1] >> 4);
      p0 = clamp_int(p0 + kIma.diff[i0][n0], -32768, 32767);
      p1 = clamp_int(p1 + kIma.diff[i1][n1], -32768, 32767);
      i0 = kIma.next[i0][n0 & 7];
      i1 = kIma.next[i1][n1 & 7];
      out0[1 + g * 8 + b] = static_cast<int16_t>(p0);
      out1[1 + g * 8 + b] = static_cast<int16_t>(p1);
    }
  }
}

// container_sample for one sample size, known when compiled.
template <uint32_t Size>
inline float sample_of(uint32_t raw) {
  if constexpr (Size == 0) return (static_cast<float>(raw & 0xFF) - 128.0f) / 128.0f;
  else if constexpr (Size == 1) return static_cast<float>(static_cast<int16_t>(raw & 0xFFFF)) / 32768.0f;
  else if constexpr (Size == 2) return static_cast<float>(static_cast<int32_t>(raw << 8)) * 0x1p-31f;
  else return static_cast<float>(static_cast<int32_t>(raw)) * 0x1p-31f;
}

// PCM frames of a buffer-mode voice from raw bytes: c channels of `Bytes` bytes in frames of
// `frame` bytes, read as samples of size `Size`.
template <unsigned Bytes, uint32_t Size>
void pcm_convert(float (*out)[2], const uint8_t* raw, int count, uint32_t frame, int c) {
  for (int q = 0; q < count; ++q) {
    const uint8_t* p = raw + q * frame;
    uint32_t w0 = 0;
    std::memcpy(&w0, p, Bytes);
    const float left = sample_of<Size>(w0);
    float right = left;
    if (c == 2) {
      uint32_t w1 = 0;
      std::memcpy(&w1, p + Bytes, Bytes);
      right = sample_of<Size>(w1);
    }
    out[q][0] = left;
    out[q][1] = right;
  }
}

using PcmConvert = void (*)(float (*)[2], const uint8_t*, int, uint32_t, int);
template <unsigned Bytes>
constexpr PcmConvert kPcmConvert[4] = {pcm_convert<Bytes, 0>, pcm_convert<Bytes, 1>, pcm_convert<Bytes, 2>,
                                       pcm_convert<Bytes, 3>};

}  // namespace

void apu_sge_read(MCPXAPUState* s, uint32_t table_base, uint32_t offset, uint8_t* dst, uint32_t size) {
  SgeReader sge{s, table_base};
  sge.read_span(offset, dst, size, 1);
}

int adpcm_decode_block(int16_t* out, const uint8_t* block, int bytes, int channels) {
  // The channel count is checked before 4 × channels is worked out, which a huge count would
  // overflow.
  if (channels < 1 || channels > kMaxAdpcmChannels || bytes < 4 * channels) return 0;
  int predictor[kMaxAdpcmChannels];
  int index[kMaxAdpcmChannels];
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t* h = block + 4 * ch;
    predictor[ch] = static_cast<int16_t>(h[0] | (h[1] << 8));
    index[ch] = clamp_int(h[2], 0, 88);
    out[ch] = static_cast<int16_t>(predictor[ch]);
  }
  const int groups = (bytes - 4 * channels) / (4 * channels);
  const uint8_t* data = block + 4 * channels;
  for (int g = 0; g < groups; ++g) {
    for (int ch = 0; ch < channels; ++ch) {
      const uint8_t* group = data + (g * channels + ch) * 4;
      for (int b = 0; b < 4; ++b) {
        for (int half = 0; half < 2; ++half) {
          const int nibble = half == 0 ? (group[b] & 0x0F) : (group[b] >> 4);
          const int step = kImaSteps[index[ch]];
          int diff = step >> 3;
          if (nibble & 1) diff += step >> 2;
          if (nibble & 2) diff += step >> 1;
          if (nibble & 4) diff += step;
          predictor[ch] += (nibble & 8) ? -diff : diff;
          predictor[ch] = clamp_int(predictor[ch], -32768, 32767);
          index[ch] = clamp_int(index[ch] + kImaIndex[nibble & 7], 0, 88);
          const int sample = 1 + g * 8 + b * 2 + half;
          out[sample * channels + ch] = static_cast<int16_t>(predictor[ch]);
        }
      }
    }
  }
  return 8 * groups + 1;
}

void voice_notify(MCPXAPUState* s, uint32_t voice, uint32_t set, uint8_t status) {
  const uint32_t record = apu_reg(s, kApuNotifierBase) + (voice & 0xFF) * 64 + 32 + (set & 1) * 16;
  uint8_t* p = apu_phys_to_host(s, record + 12, 4);
  if (p != nullptr) {
    p[3] = status;  // byte 15
    p[2] = 1;       // byte 14
  }
  apu_raise(s, kApuIntNotify);
}

void voice_off(MCPXAPUState* s, uint32_t voice) {
  voice_field_set(s, voice, kVdState, kVsActive, 0);
  const bool stream = voice_field_get(s, voice, kVdFormat, 1u << 24) != 0;
  voice_notify(s, voice, stream ? s->stream[voice & 0xFF].set : 0, 1);
}

void voice_state_reset(MCPXAPUState* s, uint32_t voice) {
  ApuVoiceHost& h = s->voice[voice & 0xFF];
  h.filter[0] = ApuFilterChannel{};
  h.filter[1] = ApuFilterChannel{};
  h.gain_valid = false;
  h.frac = 0;
  h.primed = 0;
  if (voice < kApuHrtfVoices) {
    ApuHrtfFilter& f = s->hrtf[voice];
    f.index = 0;
    std::memset(f.history, 0, sizeof f.history);
  }
}

int voice_fetch(MCPXAPUState* s, uint32_t voice, float (*out)[2], int wanted) {
  const uint32_t v = voice & 0xFF;
  const VoiceFields vf(s, v);
  const uint32_t format = vf.get(kVdFormat, 0xFFFFFFFF);
  vf.set(kVdState, kVsBit20, 0);
  const uint32_t state = vf.get(kVdState, 0xFFFFFFFF);
  if (state & kVsPaused) return -1;
  const int c = (format & (1u << 27)) ? 2 : 1;
  const int k = static_cast<int>((format >> 16) & 0x1F) + 1;
  const bool stream = (format & (1u << 24)) != 0;
  const bool persist = (format & (1u << 23)) != 0;
  const uint32_t sample_size = (format >> 28) & 3;
  uint32_t container = format >> 30;
  int64_t position = vf.get(kVdPosition, 0x00FFFFFF);
  const int64_t start = position;
  int64_t end = 0;
  uint32_t segment_address = 0;
  ApuStreamRecord& rec = s->stream[v];

  if (stream) {
    const uint32_t set = rec.set & 1;
    if (rec.count[set] == 0) {
      // The stream ran dry: a persistent voice waits for segments (and says so every frame); any
      // other voice stops.
      vf.set(kVdPosition, 0x00FFFFFF, 0);
      rec.segment = 0;
      if (!persist) {
        rec.set = 0;
        voice_off(s, v);
      } else {
        voice_notify(s, v, set, 1);
      }
      return -1;
    }
    const uint32_t entry = apu_reg(s, kApuSslBase) + (rec.base[set] + rec.segment) * 8;
    segment_address = apu_phys_read32(s, entry);
    const uint32_t word1 = apu_phys_read32(s, entry + 4);
    end = static_cast<int64_t>(word1 & 0xFFFF) - 1;
    if (((word1 >> 16) & 3) == 2) container = 2;
    else if (container == 2) container = 1;  // a PCM segment of a voice set up for ADPCM
  } else {
    end = vf.get(kVdEnd, 0x00FFFFFF);
  }
  const uint32_t base = vf.get(kVdBase, 0x00FFFFFF);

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
    uint8_t block[kAdpcmBlockBytes * kMaxAdpcmChannels + 4];
    int16_t local_pcm[2][65];
    const int16_t* left = nullptr;
    const int16_t* right = nullptr;
    int64_t decoded_block = -1;
    const int right_channel = (c == 2 && k > 1) ? 1 : 0;
    ApuVoiceHost& h = s->voice[v];
    while (produced < wanted && position <= end) {
      const int64_t b = position >> 6;
      if (b != decoded_block) {
        const uint32_t offset = static_cast<uint32_t>(b) * block_bytes;
        // The block's bytes: in place when they lie in one page, else gathered; missing memory
        // reads as zeros.
        const uint8_t* src = nullptr;
        if (stream) {
          src = apu_phys_to_host(s, segment_address + offset, block_bytes);
        } else {
          SgeReader sge{s, apu_reg(s, kApuSgeBase)};
          src = sge.direct(base + offset, block_bytes);
          if (src == nullptr) {
            sge.read_span(base + offset, block, block_bytes, 4);
            src = block;
          }
        }
        if (src == nullptr) {
          std::memset(block, 0, block_bytes);
          src = block;
        }
        // Decoded with the data's own channel count: the block holds k channels. Only the two
        // channels played are decoded, and a block whose bytes did not change is not decoded
        // again (the bytes are copied before they are decoded, so that what is kept is what was
        // decoded).
        if (block_bytes <= sizeof h.adpcm_raw) {
          if (h.adpcm_bytes != block_bytes || h.adpcm_right != right_channel ||
              std::memcmp(h.adpcm_raw, src, block_bytes) != 0) {
            std::memcpy(h.adpcm_raw, src, block_bytes);
            adpcm_decode_channels(h.adpcm_pcm[0], h.adpcm_pcm[1], h.adpcm_raw, k, 0, right_channel);
            h.adpcm_bytes = static_cast<uint16_t>(block_bytes);
            h.adpcm_right = static_cast<uint8_t>(right_channel);
          }
          left = h.adpcm_pcm[0];
          right = right_channel != 0 ? h.adpcm_pcm[1] : left;
        } else {
          if (src != block) {
            std::memcpy(block, src, block_bytes);
            src = block;
          }
          adpcm_decode_channels(local_pcm[0], local_pcm[1], block, k, 0, right_channel);
          left = local_pcm[0];
          right = right_channel != 0 ? local_pcm[1] : left;
        }
        apu_adpcm_check(s, v, static_cast<uint32_t>(b), src, c, k, !stream, base,
                        stream ? segment_address + offset : sge_translate(s, apu_reg(s, kApuSgeBase), base + offset));
        decoded_block = b;
      }
      // The rest of this block, up to the end and to what is wanted.
      const int i0 = static_cast<int>(position & 63);
      int64_t run = 64 - i0;
      if (run > wanted - produced) run = wanted - produced;
      if (run > end - position + 1) run = end - position + 1;
      for (int i = i0; i < i0 + run; ++i) {
        const float l = left[i] / 32768.0f;
        out[produced][0] = l;
        out[produced][1] = c == 2 ? right[i] / 32768.0f : l;
        ++produced;
      }
      position += run;
    }
  } else {
    const uint32_t bytes = container == 0 ? 1 : container == 1 ? 2 : 4;
    const uint32_t frame = bytes * k;
    SgeReader sge{s, apu_reg(s, kApuSgeBase)};
    if (stream) {
      while (produced < wanted && position <= end) {
        const uint32_t offset = static_cast<uint32_t>(position) * frame;
        float ch[2] = {0, 0};
        for (int j = 0; j < c; ++j)
          ch[j] = container_sample(read_bytes_le(s, segment_address + offset + j * bytes, bytes), sample_size);
        out[produced][0] = ch[0];
        out[produced][1] = c == 2 ? ch[1] : ch[0];
        ++produced;
        ++position;
      }
    } else {
      // Whole runs of frames through the table at once, then converted.
      uint8_t raw[2048];
      // A stereo voice of one sample per frame reads its right channel from the next frame.
      const uint32_t tail = static_cast<uint32_t>(c) * bytes > frame ? static_cast<uint32_t>(c) * bytes - frame : 0;
      const int per_run = static_cast<int>((sizeof raw - tail) / frame);
      while (produced < wanted && position <= end) {
        int64_t count = wanted - produced;
        if (count > end - position + 1) count = end - position + 1;
        if (count > per_run) count = per_run;
        const uint32_t offset = static_cast<uint32_t>(position) * frame;
        // A run ends at the page's end where a frame still fits before it, so that most runs are
        // converted in place.
        const uint32_t room = 0x1000 - ((base + offset) & 0xFFF);
        if (static_cast<uint32_t>(count) * frame + tail > room && room >= frame + tail) count = (room - tail) / frame;
        const uint32_t span = static_cast<uint32_t>(count) * frame + tail;
        const uint8_t* src = sge.direct(base + offset, span);
        if (src == nullptr) {
          sge.read_span(base + offset, raw, span, bytes);
          src = raw;
        }
        const int n = static_cast<int>(count);
        const PcmConvert convert = bytes == 1   ? kPcmConvert<1>[sample_size]
                                   : bytes == 2 ? kPcmConvert<2>[sample_size]
                                                : kPcmConvert<4>[sample_size];
        convert(out + produced, src, n, frame, c);
        produced += n;
        position += count;
      }
    }
  }

  if (produced > 0 && apu_voice_stats_active()) {
    // The guest physical address the first sample came from (its ADPCM block's start).
    const uint32_t frame_bytes = container == 2 ? kAdpcmBlockBytes * k : (container == 0 ? 1 : container == 1 ? 2 : 4) * k;
    const uint32_t offset = container == 2 ? static_cast<uint32_t>(start >> 6) * frame_bytes
                                           : static_cast<uint32_t>(start) * frame_bytes;
    const uint32_t phys = stream ? segment_address + offset : sge_translate(s, apu_reg(s, kApuSgeBase), base + offset);
    apu_voice_stats_fetch(v, out, produced, phys);
  }
  if (produced > 0 && !stream && container != 2 && (format & (1u << 25)) && apu_ring_enabled()) {
    const uint32_t frame = (container == 0 ? 1u : container == 1 ? 2u : 4u) * static_cast<uint32_t>(k);
    apu_ring_fetch(s, v, base, static_cast<uint32_t>(end), frame, static_cast<uint32_t>(start), out, produced);
  }
  if (position > end) {
    if (stream) {
      position = 0;
      rec.segment += 1;
      const uint32_t set = rec.set & 1;
      if (rec.segment >= rec.count[set]) {
        rec.set = set ^ 1;
        rec.segment = 0;
        voice_notify(s, v, set, 1);
      }
    } else if (format & (1u << 25)) {
      position = vf.get(kVdLoop, 0x00FFFFFF);
    } else {
      position = end;
      vf.set(kVdPosition, 0x00FFFFFF, static_cast<uint32_t>(position));
      voice_off(s, v);
      return produced;
    }
  }
  vf.set(kVdPosition, 0x00FFFFFF, static_cast<uint32_t>(position));
  return produced;
}

int voice_resample(MCPXAPUState* s, uint32_t voice, float (*out)[2], int wanted, float step) {
  ApuVoiceHost& h = s->voice[voice & 0xFF];
  if (!(step > 0.0f)) step = 1.0f;
  if (!h.primed) {
    float first[2][2];
    const int got = voice_fetch(s, voice, first, 2);
    if (got < 2) return got < 0 ? got : 0;
    h.prev[0] = first[0][0];
    h.prev[1] = first[0][1];
    h.cur[0] = first[1][0];
    h.cur[1] = first[1][1];
    h.frac = 0;
    h.primed = 1;
  }
  auto need_for = [&](int w) { return static_cast<int64_t>(std::floor(h.frac + static_cast<float>(w - 1) * step)); };
  int64_t need = need_for(wanted);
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
  if (need > 0) got = voice_fetch(s, voice, fetched, static_cast<int>(need));
  const bool fetch_failed = got < 0;
  if (got < 0) got = 0;
  const bool ended = VoiceFields(s, voice).get(kVdState, kVsActive) == 0;

  int used = 0;
  int produced = 0;
  bool stopped = false;
  float prev0 = h.prev[0], prev1 = h.prev[1], cur0 = h.cur[0], cur1 = h.cur[1], frac = h.frac;
  for (int n = 0; n < wanted; ++n) {
    while (frac >= 1.0f) {
      if (used >= got) {
        stopped = true;
        break;
      }
      prev0 = cur0;
      prev1 = cur1;
      cur0 = fetched[used][0];
      cur1 = fetched[used][1];
      ++used;
      frac -= 1.0f;
    }
    if (stopped) break;
    out[n][0] = prev0 + (cur0 - prev0) * frac;
    out[n][1] = prev1 + (cur1 - prev1) * frac;
    frac += step;
    ++produced;
  }
  h.prev[0] = prev0;
  h.prev[1] = prev1;
  h.cur[0] = cur0;
  h.cur[1] = cur1;
  h.frac = frac;
  // A voice whose data ended in this fetch still owes its last sample, which the interpolation
  // holds as the current one: play it once, so that a one-shot voice plays every sample.
  if (ended && stopped && produced < wanted && got > 0 && used == got) {
    out[produced][0] = h.cur[0];
    out[produced][1] = h.cur[1];
    ++produced;
  }
  if (produced > 0) return produced;
  if (got > 0) return 0;
  (void)fetch_failed;
  return ended ? -1 : 0;
}

void apu_voice_positions(MCPXAPUState* s) {
  if (!apu_trace_enabled() || s->frame_counter % 60 != 0) return;
  for (const ListRegs& list : kLists) {
    uint32_t v = apu_reg(s, list.top) & 0xFFFF;
    for (int n = 0; v < kApuVoices && n < kApuVoices; ++n) {
      if (voice_field_get(s, v, kVdState, kVsActive))
        std::fprintf(stderr, "[APU] voice %u pos=%u/%u\n", v, voice_field_get(s, v, kVdPosition, 0x00FFFFFF),
                     voice_field_get(s, v, kVdEnd, 0x00FFFFFF));
      v = voice_field_get(s, v, kVdLink, 0xFFFF);
    }
  }
}

void vp_process_lists(MCPXAPUState* s, ApuBins& bins) {
  // Voices are rendered up to their filters and held (locked) in a batch of up to sixteen, whose
  // filters then run four side by side before each voice is mixed, in list order. The batch is finished
  // first when the next voice reads the bins, is already in it, or an idle voice is handed to the
  // methods; with the voice statistics on (which record each voice's render in turn), a batch
  // holds one voice.
  constexpr int kBatch = 16;
  ApuPendingVoice pending[kBatch];
  ApuPendingVoice* batch[kBatch];
  int count = 0;
  auto finish = [&] {
    voice_render_filters(s, batch, count);
    for (int i = 0; i < count; ++i) {
      voice_render_back(s, bins, *batch[i]);
      voice_unlock(s, batch[i]->voice);
    }
    count = 0;
  };
  auto in_batch = [&](uint32_t v) {
    for (int i = 0; i < count; ++i)
      if (batch[i]->voice == v) return true;
    return false;
  };
  for (const ListRegs& list : kLists) {
    uint32_t current = apu_reg(s, list.top) & 0xFFFF;
    apu_reg_set(s, list.current, current);
    int visited = 0;
    // A link beyond the 256 voices ends the list like 0xFFFF.
    while (current < kApuVoices && visited < kApuVoices) {
      ++visited;
      const uint32_t next = voice_field_get(s, current, kVdLink, 0xFFFF);
      apu_reg_set(s, list.next, next);
      if (in_batch(current)) finish();
      if (voice_field_get(s, current, kVdState, kVsActive)) {
        voice_lock(s, current);
        voice_descriptor_resolve(s, current);
        if (count > 0 && voice_field_get(s, current, kVdFormat, 1u << 21) != 0) finish();
        ApuPendingVoice& pv = pending[count];
        const bool mix = voice_render_front(s, bins, current, pv);
        voice_descriptor_release();
        if (mix) {
          batch[count++] = &pv;
          if (count == kBatch || pv.stats) finish();
        } else {
          voice_unlock(s, current);
        }
      } else if ((apu_reg(s, kApuFectl) & 0xE0) != 0xE0) {
        finish();
        apu_method(s, 0x8000, current);
      }
      current = next;
      apu_reg_set(s, list.current, current);
    }
  }
  finish();
  apu_voice_positions(s);
  apu_voice_stats_frame(s);
  apu_ring_frame(s);
}
