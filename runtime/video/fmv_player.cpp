#include "runtime/video/fmv_player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/movie_feed.h"
#include "runtime/video/video_bmp.h"
#include "runtime/video/video_output.h"

namespace {

FmvDevice* current_fmv() {
  VideoOutput* o = video_output_current();
  return o != nullptr ? &o->fmv : nullptr;
}

}  // namespace

int fmv_host_start(const char* path) {
  VideoOutput* o = video_output_current();
  if (o == nullptr || path == nullptr || path[0] == '\0') return -1;
  FmvDevice& fmv = o->fmv;
  // A longer path would be cut into the name of another file: refused instead.
  const size_t length = std::strlen(path);
  if (length > kFmvPathChars) return -1;
  int idle = 0;
  if (!fmv.playing.compare_exchange_strong(idle, 1)) return -1;
  std::memcpy(fmv.path, path, length + 1);
  fmv.stop.store(0);
  movie_feed_set_playing(true);
  if (fmv.ops.start_thread == nullptr || !fmv.ops.start_thread(o)) {
    fmv_playing_clear();
    return -1;
  }
  return 0;
}

int fmv_host_playing() {
  const FmvDevice* fmv = current_fmv();
  return fmv != nullptr && fmv->playing.load() != 0 ? 1 : 0;
}

const char* fmv_path() {
  const FmvDevice* fmv = current_fmv();
  return fmv != nullptr ? fmv->path : "";
}

void fmv_playing_clear() {
  if (FmvDevice* fmv = current_fmv()) fmv->playing.store(0);
  movie_feed_set_playing(false);
}

void fmv_request_stop() {
  if (FmvDevice* fmv = current_fmv()) fmv->stop.store(1);
}

// --- the frame clock ---------------------------------------------------------------------------

double fmv_frame_duration(bool has_rate, uint32_t numerator, uint32_t denominator) {
  if (has_rate && numerator != 0 && denominator != 0) {
    const double d = static_cast<double>(denominator) / static_cast<double>(numerator);
    if (std::isfinite(d) && d > 0) return d;
  }
  return 1.0 / 30;
}

double fmv_duration_seconds(bool has_duration, uint64_t hundred_ns) {
  return has_duration ? static_cast<double>(hundred_ns) / 1e7 : 60.0;
}

double fmv_elapsed_seconds(uint64_t now_ms, uint64_t last_ms) {
  return static_cast<double>(now_ms - last_ms) / 1000.0;
}

int fmv_advance(FmvClock& c, double dt, const FmvSampleSource& source) {
  if (source.read_frame == nullptr || c.end_of_stream) return -1;
  c.clock += dt;
  while (c.next_frame_time <= c.clock) {
    if (source.read_frame(source.context) < 0) {
      c.end_of_stream = true;
      return -1;
    }
    c.next_frame_time += c.frame_duration;
    if (!(c.clock >= c.next_frame_time) || c.end_of_stream) break;
  }
  if (!c.frame_ready) return 0;
  if (source.upload != nullptr) source.upload(source.context);
  return 1;
}

uint32_t next_power_of_two(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// --- colour conversion -------------------------------------------------------------------------

uint32_t fmv_yuv_pixel(int y, int u, int v) {
  const int r = std::clamp(y + ((351 * v - 44928) >> 8), 0, 255);
  const int g = std::clamp(y - ((86 * u + 179 * v - 33920) >> 8), 0, 255);
  const int b = std::clamp(y + ((443 * u - 56704) >> 8), 0, 255);
  return 0xFF000000u | static_cast<uint32_t>(r << 16 | g << 8 | b);
}

bool fmv_convert_nv12(const FmvSample& s, uint32_t width, uint32_t height, uint32_t* frame) {
  const uint64_t stride = s.stride;
  const uint64_t even_width = (uint64_t{width} + 1) & ~uint64_t{1};
  if (s.bytes == nullptr || width == 0 || height == 0 || stride < even_width) return false;
  const uint64_t rows_held = s.length / stride;
  uint64_t luma_rows = rows_held * 2 / 3;
  if (luma_rows < height) luma_rows = height;
  const uint64_t chroma = luma_rows * stride;
  const uint64_t chroma_rows = (uint64_t{height} + 1) / 2;
  if (chroma + (chroma_rows - 1) * stride + even_width > s.length) return false;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* luma = s.bytes + y * stride;
    const uint8_t* uv = s.bytes + chroma + (y / 2) * stride;
    uint32_t* out = frame + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) {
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
    const uint64_t from = bottom_up ? rows - 1 - i : i;
    std::memcpy(frame + i * width, s.bytes + from * stride, size_t{width} * 4);
  }
  return true;
}

// --- the player loop ---------------------------------------------------------------------------

uint32_t fmv_play_loop(const FmvLoopOps& ops, const char* dump_prefix) {
  uint32_t presented = 0;
  uint64_t last = ops.now_ms();
  const FmvDevice* fmv = current_fmv();
  while (fmv != nullptr && fmv->playing.load() != 0 && fmv->stop.load() == 0) {
    ops.pump_messages();
    const uint64_t now = ops.now_ms();
    if (ops.advance(fmv_elapsed_seconds(now, last)) < 0) break;
    ops.draw();
    const uint32_t number = presented + 1;
    if (dump_prefix != nullptr && dump_prefix[0] != '\0' && (number == 60 || number == 80)) {
      char path[600];
      std::snprintf(path, sizeof path, "%s.%u.bmp", dump_prefix, number);
      ops.write_bmp(path);
    }
    ops.sleep_ms(1);
    ++presented;
    last = now;
  }
  return presented;
}

bool fmv_write_bmp(const char* path, const uint32_t* frame, uint32_t width, uint32_t height,
                   bool frame_ready) {
  if (!frame_ready || frame == nullptr || width == 0 || height == 0) return false;
  if (!bmp24_write(path, frame, width, height)) return false;
  std::fprintf(stderr, "  [VIDEO] wrote %s (%ux%u)\n", path, width, height);
  return true;
}
