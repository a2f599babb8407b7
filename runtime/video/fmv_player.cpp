/*
 * Runs one host movie at a time on the current video output, from claiming the playing flag to
 * counting the last presented frame. A start claims the flag, stores the path, clears the stop
 * request and then has a host service start the player thread. That thread's loop measures the
 * time between passes and passes it to the frame clock, which reads due samples through callbacks;
 * the converters turn a decoded sample's bytes into 32-bit pixels. Starter and player share the
 * flags and path in the output's device, so the path and stop request are settled before the
 * thread starts.
 */
#include "runtime/video/fmv_player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <emmintrin.h>

#include "runtime/core/movie_feed.h"
#include "runtime/video/video_bmp.h"
#include "runtime/video/video_output.h"

namespace {

// Points into the current output, which owns the device, and is looked up anew on each call.
// Callers handle null as "nothing plays".
FmvDevice* current_fmv() {
  VideoOutput* o = video_output_current();
  return o != nullptr ? &o->fmv : nullptr;
}

}  // namespace

int fmv_host_start(const char* path) {
  VideoOutput* o = video_output_current();
  if (o == nullptr || path == nullptr || path[0] == '\0') return -1;
  FmvDevice& fmv = o->fmv;
  // A longer path would be cut into the name of another file (and the player's file calls take
  // none longer): refused instead, with a line.
  const size_t length = std::strlen(path);
  // Two separate limits: the bytes must leave room in the buffer for the terminating zero, and the
  // UTF-16 units must stay within the character limit. Text outside ASCII takes more bytes than
  // units, so neither check covers the other.
  if (length >= sizeof fmv.path || host_path_units(path) > kFmvPathChars) {
    std::fprintf(stderr, "  [VIDEO] %s is not played: its path passes %zu characters\n", path,
                 kFmvPathChars);
    return -1;
  }
  int idle = 0;
  // The exchange from 0 to 1 lets one of several simultaneous callers win. The losers return
  // before the path is touched, so the running movie keeps its own.
  if (!fmv.playing.compare_exchange_strong(idle, 1)) return -1;
  std::memcpy(fmv.path, path, length + 1);
  // A close request from the previous movie may still be set; left there, it would end this one
  // before its first pass.
  fmv.stop.store(0);
  // Set before the thread exists: a player that ended at once would otherwise clear the feed
  // first, and this line would then leave it marked as playing.
  movie_feed_set_playing(true);
  if (fmv.ops.start_thread == nullptr || !fmv.ops.start_thread(o)) {
    // Undoes both the claimed flag and the feed's state, so a later start can succeed.
    fmv_playing_clear();
    return -1;
  }
  return 0;
}

int fmv_host_playing() {
  const FmvDevice* fmv = current_fmv();
  return fmv != nullptr && fmv->playing.load() != 0 ? 1 : 0;
}

// Returns the device's own buffer, not a copy. The text outlives the movie's end and is
// overwritten by the next successful claim.
const char* fmv_path() {
  const FmvDevice* fmv = current_fmv();
  return fmv != nullptr ? fmv->path : "";
}

void fmv_playing_clear() {
  if (FmvDevice* fmv = current_fmv()) fmv->playing.store(0);
  movie_feed_set_playing(false);
}

// Sets a request and returns without waiting. It stays set until the next start clears it.
void fmv_request_stop() {
  if (FmvDevice* fmv = current_fmv()) fmv->stop.store(1);
}

// --- the frame clock ---------------------------------------------------------------------------

double fmv_frame_duration(bool has_rate, uint32_t numerator, uint32_t denominator) {
  // Both zeros are ruled out before the division. A rate of 30000/1001 gives 1001 / 30000, about
  // 0.03337 s.
  if (has_rate && numerator != 0 && denominator != 0) {
    const double d = static_cast<double>(denominator) / static_cast<double>(numerator);
    if (std::isfinite(d) && d > 0) return d;
  }
  return 1.0 / 30;
}

double fmv_duration_seconds(bool has_duration, uint64_t hundred_ns) {
  return has_duration ? static_cast<double>(hundred_ns) / 1e7 : 60.0;
}

// The subtraction is done on unsigned integers, so now_ms must not lie before last_ms. Converting
// afterwards keeps the fraction: 1016 - 1000 gives 0.016.
double fmv_elapsed_seconds(uint64_t now_ms, uint64_t last_ms) {
  return static_cast<double>(now_ms - last_ms) / 1000.0;
}

// Once the end is recorded, later calls return -1 without touching the reader. The callback sets
// frame_ready through its own access to the clock; nothing here clears it, so a frame once ready
// is uploaded again on each later pass, even one that read no sample.
int fmv_advance(FmvClock& c, double dt, const FmvSampleSource& source) {
  if (source.read_frame == nullptr || c.end_of_stream) return -1;
  c.clock += dt;
  while (c.next_frame_time <= c.clock) {
    if (source.read_frame(source.context) < 0) {
      c.end_of_stream = true;
      return -1;
    }
    // Due times advance by whole frame durations rather than from the current clock, so lateness
    // does not accumulate. A read that gave no frame (0) uses up its slot too.
    c.next_frame_time += c.frame_duration;
    // The reader may also set end_of_stream itself while returning a frame; the loop then stops,
    // the frame is still uploaded, and the next call returns -1.
    if (!(c.clock >= c.next_frame_time) || c.end_of_stream) break;
  }
  if (!c.frame_ready) return 0;
  if (source.upload != nullptr) source.upload(source.context);
  return 1;
}

// Above 0x80000000 the result stays at 0x80000000, because one more shift would overflow to 0 and
// the loop would not end.
uint32_t next_power_of_two(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// --- colour conversion -------------------------------------------------------------------------

uint32_t fmv_yuv_pixel(int y, int u, int v) {
  // Fixed-point factors in 1/256 steps; each bias is the factor sum times 128, so neutral chroma
  // adds nothing. For (76, 85, 255) red is 76 + (44577 >> 8) = 250. The shift rounds negative
  // terms down: blue is 76 + (-19049 >> 8) = 76 - 75 = 1.
  const int r = std::clamp(y + ((351 * v - 44928) >> 8), 0, 255);
  const int g = std::clamp(y - ((86 * u + 179 * v - 33920) >> 8), 0, 255);
  const int b = std::clamp(y + ((443 * u - 56704) >> 8), 0, 255);
  return 0xFF000000u | static_cast<uint32_t>(r << 16 | g << 8 | b);
}

namespace {

// Pixels [0, n) of one NV12 row, n a multiple of 16, sixteen at a time with the integer steps of
// fmv_yuv_pixel: the chroma pairs' terms as word multiply-adds of (u, v) in 32 bits, shifted and
// narrowed to 16 bits, each pair's terms for both its pixels; luma plus term saturated to a byte
// is the clamp to 0-255.
void nv12_row_sse2(const uint8_t* luma, const uint8_t* uv, uint32_t* out, uint32_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i r_coeff = _mm_set1_epi32(351 << 16);       // v x 351
  const __m128i g_coeff = _mm_set1_epi32(179 << 16 | 86);  // u x 86 + v x 179
  const __m128i b_coeff = _mm_set1_epi32(443);             // u x 443
  const __m128i r_bias = _mm_set1_epi32(44928);
  const __m128i g_bias = _mm_set1_epi32(33920);
  const __m128i b_bias = _mm_set1_epi32(56704);
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  for (uint32_t x = 0; x < n; x += 16) {
    // One chroma pair takes two bytes and serves two pixels, so the chroma byte offset equals the
    // pixel offset x.
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(uv + x));
    const __m128i pairs_lo = _mm_unpacklo_epi8(pairs, zero);  // pairs 0-3: u, v words
    const __m128i pairs_hi = _mm_unpackhi_epi8(pairs, zero);  // pairs 4-7
    const auto term = [&](__m128i coeff, __m128i bias) {
      const __m128i lo = _mm_srai_epi32(_mm_sub_epi32(_mm_madd_epi16(pairs_lo, coeff), bias), 8);
      const __m128i hi = _mm_srai_epi32(_mm_sub_epi32(_mm_madd_epi16(pairs_hi, coeff), bias), 8);
      return _mm_packs_epi32(lo, hi);  // one word per pair, within -256 to 256
    };
    const __m128i r_term = term(r_coeff, r_bias);
    const __m128i g_term = term(g_coeff, g_bias);
    const __m128i b_term = term(b_coeff, b_bias);
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x));
    const __m128i y_lo = _mm_unpacklo_epi8(y, zero);
    const __m128i y_hi = _mm_unpackhi_epi8(y, zero);
    // Doubling each word gives both pixels of a pair the same term. Green is subtracted after its
    // term was shifted, as in the scalar formula; negating before the shift would round
    // differently.
    const auto channel = [&](__m128i t, bool minus) {
      const __m128i t_lo = _mm_unpacklo_epi16(t, t);  // pixels 0-7
      const __m128i t_hi = _mm_unpackhi_epi16(t, t);  // pixels 8-15
      return minus ? _mm_packus_epi16(_mm_sub_epi16(y_lo, t_lo), _mm_sub_epi16(y_hi, t_hi))
                   : _mm_packus_epi16(_mm_add_epi16(y_lo, t_lo), _mm_add_epi16(y_hi, t_hi));
    };
    const __m128i r = channel(r_term, false);
    const __m128i g = channel(g_term, true);
    const __m128i b = channel(b_term, false);
    // Interleaving b with g and r with alpha, then the two results by words, lays each pixel out
    // as the bytes B, G, R, A, which is 0xAARRGGBB in little-endian memory.
    const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
    const __m128i ra_lo = _mm_unpacklo_epi8(r, alpha), ra_hi = _mm_unpackhi_epi8(r, alpha);
    auto* dst = reinterpret_cast<__m128i*>(out + x);
    _mm_storeu_si128(dst, _mm_unpacklo_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
    _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
  }
}

}  // namespace

bool fmv_convert_nv12(const FmvSample& s, uint32_t width, uint32_t height, uint32_t* frame) {
  const uint64_t stride = s.stride;
  // An odd width still reads a full last U, V pair: width 5 needs 6 bytes. Checking the stride
  // against this also rules out a zero divisor below.
  const uint64_t even_width = (uint64_t{width} + 1) & ~uint64_t{1};
  if (s.bytes == nullptr || width == 0 || height == 0 || stride < even_width) return false;
  const uint64_t rows_held = s.length / stride;
  uint64_t luma_rows = rows_held * 2 / 3;
  // A last chroma row cut to its pixels makes the estimate too low. Stride 10, width 4, height 4
  // and 54 bytes hold 5 whole rows, giving 3; raised to 4, the chroma starts at 40 and ends at
  // exactly 54.
  if (luma_rows < height) luma_rows = height;
  const uint64_t chroma = luma_rows * stride;
  const uint64_t chroma_rows = (uint64_t{height} + 1) / 2;
  if (chroma + (chroma_rows - 1) * stride + even_width > s.length) return false;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* luma = s.bytes + y * stride;
    const uint8_t* uv = s.bytes + chroma + (y / 2) * stride;
    uint32_t* out = frame + size_t{y} * width;
    // The vector part takes the whole blocks of 16 and the scalar loop the rest: width 47 splits
    // into 32 and 15. Its 16-byte loads therefore stay within the row.
    const uint32_t wide = width & ~15u;
    nv12_row_sse2(luma, uv, out, wide);
    for (uint32_t x = wide; x < width; ++x) {
      const uint32_t pair = x & ~1u;
      out[x] = fmv_yuv_pixel(luma[x], uv[pair], uv[pair + 1]);
    }
  }
  return true;
}

bool fmv_convert_yuy2(const FmvSample& s, uint32_t width, uint32_t height, uint32_t* frame) {
  const uint64_t stride = s.stride;
  const uint64_t row_bytes = ((uint64_t{width} + 1) & ~uint64_t{1}) * 2;
  if (s.bytes == nullptr || width == 0 || height == 0 || stride < row_bytes) return false;
  if ((uint64_t{height} - 1) * stride + row_bytes > s.length) return false;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = s.bytes + y * stride;
    uint32_t* out = frame + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) {
      // Four bytes hold two pixels. For x = 5 the group starts at byte 8 and the luma is its byte
      // 2.
      const uint8_t* group = row + (x & ~1u) * 2;
      out[x] = fmv_yuv_pixel(group[(x & 1) * 2], group[1], group[3]);
    }
  }
  return true;
}

bool fmv_copy_rgb32(const FmvSample& s, uint32_t width, uint32_t height, bool bottom_up,
                    uint32_t* frame) {
  const uint64_t stride = s.stride;
  if (s.bytes == nullptr || width == 0 || stride < uint64_t{width} * 4) return false;
  uint64_t rows = s.length / stride;
  if (rows > height) rows = height;
  for (uint64_t i = 0; i < rows; ++i) {
    // Bottom-up order counts from the last row the buffer holds, not from height. Frame rows
    // beyond those held keep their old contents.
    const uint64_t from = bottom_up ? rows - 1 - i : i;
    std::memcpy(frame + i * width, s.bytes + from * stride, size_t{width} * 4);
  }
  return true;
}

// --- the player loop ---------------------------------------------------------------------------

uint32_t fmv_play_loop(const FmvLoopOps& ops, const char* dump_prefix) {
  uint32_t presented = 0;
  uint64_t last = ops.now_ms(ops.context);
  const FmvDevice* fmv = current_fmv();
  while (fmv != nullptr && fmv->playing.load() != 0 && fmv->stop.load() == 0) {
    ops.pump_messages(ops.context);
    const uint64_t now = ops.now_ms(ops.context);
    // An ended stream leaves before drawing, so that pass is not counted. A 0 still draws and
    // counts.
    if (ops.advance(ops.context, fmv_elapsed_seconds(now, last)) < 0) break;
    ops.draw(ops.context);
    const uint32_t number = presented + 1;
    if (dump_prefix != nullptr && dump_prefix[0] != '\0' && (number == 60 || number == 80)) {
      // Built whole from the prefix, however long (the dump is written in the long form).
      const std::string path = std::string(dump_prefix) + "." + std::to_string(number) + ".bmp";
      ops.write_bmp(ops.context, path.c_str());
    }
    ops.sleep_ms(ops.context, 1);
    ++presented;
    // Keeps the time taken at the top of the pass, so drawing, dumping and sleeping are charged to
    // the next step.
    last = now;
  }
  return presented;
}

bool fmv_write_bmp(const char* path, const uint32_t* frame, uint32_t width, uint32_t height,
                   bool frame_ready, bool* failure_told) {
  // Nothing to write is not a failed write: it returns silently and leaves failure_told alone.
  if (!frame_ready || frame == nullptr || width == 0 || height == 0) return false;
  if (!bmp24_write_telling(path, frame, width, height, "VIDEO", "an earlier file there stays",
                           failure_told)) {
    return false;
  }
  std::fprintf(stderr, "  [VIDEO] wrote %s (%ux%u)\n", path, width, height);
  return true;
}
