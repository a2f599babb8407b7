#include "runtime/gpu/software/raster.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "runtime/core/guest_helpers.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/combiner_rows.h"
#include "runtime/gpu/software/cpu_vector.h"
#include "runtime/gpu/software/pipeline.h"
#include "runtime/gpu/software/raster_rows.h"
#include "runtime/gpu/software/texture_decode.h"

namespace {

constexpr uint32_t kDepthRow = 1280, kDepthRows = 1024;

struct RasterJob {
  BoundSurface surface;
  float rw[3];          // 1/w of a, b, c
  float st0[3][2];      // stage-0 (s * sx / w, t * sy / w)
  float coords[3][16];  // the four coordinate sets / w (combiners only)
  float fog[3];         // fog factors (combiners only)
  float fog_colour[3];
  float inv_d;
  float* depth;
  int x0, x1, y0, y1;
  bool combiners;
  bool textured;
  TransformedVertex v[3];
};

// The raster workers. A flush cuts the rows its jobs cover into bands of neighbouring rows; the
// device thread and every worker claim bands one at a time from one counter until none is left,
// and each band is drawn by one thread with every job in queue order, so each pixel sees the jobs
// in the same order whichever thread draws it and however many there are. The device thread does
// not wait for a worker to wake: a worker that wakes late finds the bands taken, or takes its
// share of the next flush. Counts are kept per band and added in band order; of equally bright
// pixels of several bands the flush keeps the one a single thread would have drawn first (the
// one of the earliest job, then of the topmost band).
struct Workers {
  int count = 0;  // N, 0 until decided
  std::vector<std::thread> threads;
  // Waking: the flush number, and the workers asleep on the condition variable.
  std::mutex m;
  std::condition_variable cv;
  std::atomic<int> sleepers{0};
  std::atomic<uint32_t> flushes{0};
  std::atomic<bool> quit{false};
  // Each thread's own run of neighbouring bands, as (end << 32) | next band: a thread draws its
  // own run first (the same rows as in the flush before, still in its caches when the surface is
  // drawn again), then takes bands from the others' runs. A claim whose band is below its run's
  // end belongs to the flush being drawn, which lasts until every claimed band is finished. The
  // device thread's run is the first, worker k's the (k + 1)th.
  struct alignas(64) Run {
    std::atomic<uint64_t> claim{0};
  };
  Run runs[kRasterMaxThreads];
  alignas(64) std::atomic<uint32_t> finished{0};
  // The flush being drawn, written before its claim counter is published.
  alignas(64) const RasterJob* jobs = nullptr;
  uint32_t job_count = 0;
  int top = 0, bottom = 0, band_rows = 1;
  PixelCounts band_counts[kDepthRows] = {};
  uint32_t band_brightest_job[kDepthRows] = {};  // the job that drew the band's brightest pixel
};

}  // namespace

// The rasteriser's part of the GPU device: the device thread's (the workers read the path
// switches while they draw a flush the device thread has published, and the test thread sets them
// between flushes).
struct SwRasterState {
  Workers* workers = nullptr;  // made at the first flush that asks for the thread count
  std::vector<RasterJob>* queue = nullptr;
  uint64_t pixel_estimate = 0;
  bool untextured = false;
  float near_z = 0.0f;
  bool clip_near = false;     // clipping at the near depth
  bool no_combiners = false;  // the register combiners are ignored
  int threads = -1;           // the thread count asked for (-1: the processor's count less 4)
  int fail_after = -1;
  bool span_skip = true;
  bool fast_path = true;
  bool wide_path = true;
  bool textured_path = true;
  CombinerRows combiner_path = CombinerRows::kAvx512;  // the widest the combiners may use
  // The flush's combiner program, decoded before its rows are drawn when a job goes through the
  // combiners, and the textures it samples.
  bool program_ready = false;
  CombinerProgram program = {};
  CombinerImages* images = nullptr;
};

namespace {

SwRasterState& raster() { return *gpu_device().raster; }

void workers_stop(SwRasterState& r) {
  if (!r.workers) return;
  Workers* w = r.workers;
  w->quit.store(true);
  {
    std::lock_guard<std::mutex> lock(w->m);
    w->cv.notify_all();
  }
  for (std::thread& t : w->threads) t.join();
  delete w;
  r.workers = nullptr;
}

// Set lanes of a four-lane mask (the processor's population count is not assumed).
constexpr uint8_t kLanes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The per-draw values of the four-pixel path, each as four equal lanes.
struct QuadConstants {
  __m128 aby, bcy, cay, ax, bx, cx, inv_d, az, bz, cz;
  __m128 da[4], db[4], dc[4];  // the vertices' diffuse channels
  bool depth_test, depth_mask, zpass;
  uint32_t depth_func;
};

// Stage 0's texture for the textured four-pixel path: a 32-bit A8R8G8B8 image (swizzled or
// linear) lying wholly in guest memory, read without the texel fetch's per-texel checks. The
// texel of (u, v) is the one texel_fetch_stage gives: the same wrap of each coordinate and the
// same swizzled index, whose bits are those of x and y interleaved (x first) while both have
// bits left, then the rest of the larger one's.
struct TexelView {
  const uint8_t* host;
  uint32_t width, height, pitch, mode_u, mode_v;
  uint32_t mask_u, mask_v;  // width - 1 and height - 1 where the coordinate wraps at a power of 2
  int low_bits;             // swizzled: bits of x and y interleaved (-1: linear)
};

// The bits of v (below 2^16) spread to the even bit positions.
inline uint32_t spread_bits(uint32_t v) {
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  return (v | (v << 1)) & 0x55555555u;
}

bool pow2(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

int log2_of(uint32_t n) {
  int k = 0;
  while ((1u << k) < n) ++k;
  return k;
}

// Fills the view where stage 0 qualifies; false otherwise (the one-pixel path draws then).
bool texel_view_of(const Nv2aTextureStage& st, TexelView* v) {
  if (!st.usable || st.width == 0 || st.height == 0 || st.width > kTextureMaxSize ||
      st.height > kTextureMaxSize)
    return false;
  if (st.border_source && (st.address_u == 4 || st.address_v == 4)) return false;
  uint64_t bytes;
  if (st.format == 0x06) {
    if (!pow2(st.width) || !pow2(st.height)) return false;
    v->low_bits = std::min(log2_of(st.width), log2_of(st.height));
    bytes = uint64_t{st.width} * st.height * 4;
  } else if (st.format == 0x12) {
    v->low_bits = -1;
    bytes = uint64_t{st.height - 1} * st.pitch + uint64_t{st.width} * 4;
  } else {
    return false;
  }
  if (bytes > 0xFFFFFFFFu || !gpu_guest_range_ok(st.address, static_cast<uint32_t>(bytes)))
    return false;
  v->host = gpu_guest_ptr(st.address);
  v->width = st.width;
  v->height = st.height;
  v->pitch = st.pitch;
  v->mode_u = st.address_u;
  v->mode_v = st.address_v;
  v->mask_u = st.address_u == 1 && pow2(st.width) ? st.width - 1 : 0;
  v->mask_v = st.address_v == 1 && pow2(st.height) ? st.height - 1 : 0;
  return true;
}

// texcoord_wrap, with the wrap at a power of 2 and the clamp done here.
[[gnu::always_inline]] inline uint32_t wrap_coord(int a, uint32_t n, uint32_t mode, uint32_t mask) {
  if (mask != 0 || n == 1) return static_cast<uint32_t>(a) & mask;
  if (mode == 1 || mode == 2)
    return static_cast<uint32_t>(texcoord_wrap(a, static_cast<int>(n), mode));
  if (a < 0) return 0;
  return static_cast<uint32_t>(a) < n - 1 ? static_cast<uint32_t>(a) : n - 1;
}

[[gnu::always_inline]] inline uint32_t view_texel(const TexelView& t, int u, int v) {
  const uint32_t x = wrap_coord(u, t.width, t.mode_u, t.mask_u);
  const uint32_t y = wrap_coord(v, t.height, t.mode_v, t.mask_v);
  uint64_t at;
  if (t.low_bits < 0) {
    at = uint64_t{y} * t.pitch + uint64_t{x} * 4;
  } else {
    const int k = t.low_bits;
    const uint32_t low = (1u << k) - 1;
    at = (uint64_t{spread_bits(x & low) | spread_bits(y & low) << 1 |
                   ((x >> k) | (y >> k)) << (2 * k)}) * 4;
  }
  uint32_t texel;
  std::memcpy(&texel, t.host + at, 4);
  return texel;
}

// floor(x) converted to int as the one-pixel path does (a truncating conversion of the floor,
// which gives INT_MIN for NaN and values out of range), four lanes.
inline __m128i floor_to_int(__m128 x) {
  const __m128i i = _mm_cvttps_epi32(x);
  // One less where truncation went up (negative non-integers), except below -2^31 where the
  // conversion already gives INT_MIN.
  const __m128 up = _mm_and_ps(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), x),
                               _mm_cmpge_ps(x, _mm_set1_ps(-2147483648.0f)));
  return _mm_add_epi32(i, _mm_castps_si128(up));
}

// The per-draw values of the textured four-pixel path besides those of the plain one.
struct TexturedConstants {
  __m128 rw[3], su[3], sv[3];
  TexelView view;
};

// Four neighbouring pixels x .. x + 3 of a row with the plain colour (no combiners, no alpha
// test, no blending, every channel, a linear 32-bit surface): the edge values, weights, depth and
// colour with the same single-precision operations in the same order as the one-pixel path, lane
// by lane, so every byte written and every count is the same. Textured, the colour is the texel
// of stage 0 alone at floor(s / g), floor(t / g) (nearest) modulated by the diffuse colour.
// The depth comparison is fixed per row loop: Func 0 to 6 are the functions 0x200 to 0x206, 7 any
// other (always passes), 8 no depth test.
template <int Func, bool Textured>
[[gnu::always_inline]] inline void pixels4(const QuadConstants& q, const TexturedConstants& tq,
                                           int x, __m128 px, __m128 row_ab, __m128 row_bc,
                                           __m128 row_ca, float* depth_row, uint8_t* colour_row,
                                           RowCounts& rc) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 e_ab = _mm_sub_ps(row_ab, _mm_mul_ps(q.aby, _mm_sub_ps(px, q.ax)));
  const __m128 e_bc = _mm_sub_ps(row_bc, _mm_mul_ps(q.bcy, _mm_sub_ps(px, q.bx)));
  const __m128 e_ca = _mm_sub_ps(row_ca, _mm_mul_ps(_mm_sub_ps(px, q.cx), q.cay));
  const __m128 pos = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(e_ab, zero), _mm_cmpge_ps(e_bc, zero)),
                                _mm_cmpge_ps(e_ca, zero));
  const __m128 neg = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(e_ab, zero), _mm_cmple_ps(e_bc, zero)),
                                _mm_cmple_ps(e_ca, zero));
  int m = _mm_movemask_ps(_mm_or_ps(pos, neg));
  if (m == 0) return;
  const __m128 wa = _mm_mul_ps(e_bc, q.inv_d), wb = _mm_mul_ps(e_ca, q.inv_d);
  const __m128 wc = _mm_mul_ps(e_ab, q.inv_d);
  if (depth_row) {
    float* cell = depth_row + x;
    const __m128 z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(wa, q.az), _mm_mul_ps(wb, q.bz)),
                                _mm_mul_ps(wc, q.cz));
    if (Func != 8) {
      const __m128 stored = _mm_loadu_ps(cell);
      __m128 pass;
      if (Func == 0) {
        pass = zero;
      } else if (Func == 1) {
        pass = _mm_cmplt_ps(z, stored);
      } else if (Func == 2) {
        pass = _mm_cmpeq_ps(z, stored);
      } else if (Func == 3) {
        pass = _mm_cmple_ps(z, stored);
      } else if (Func == 4) {
        pass = _mm_cmpgt_ps(z, stored);
      } else if (Func == 5) {
        pass = _mm_cmpneq_ps(z, stored);
      } else if (Func == 6) {
        pass = _mm_cmpge_ps(z, stored);
      } else {
        pass = _mm_castsi128_ps(_mm_set1_epi32(-1));
      }
      const int passed = _mm_movemask_ps(pass);
      rc.depth_failed += kLanes[m & ~passed & 15];
      m &= passed;
      if (m == 0) return;
    }
    if (q.depth_mask) {
      if (m == 15) {
        _mm_storeu_ps(cell, z);
      } else {
        float zs[4];
        _mm_storeu_ps(zs, z);
        for (int i = 0; i < 4; ++i)
          if (m & (1 << i)) cell[i] = zs[i];
      }
    }
  }
  const uint32_t count = kLanes[m];
  if (q.zpass) rc.passed += count;
  __m128i texel = _mm_setzero_si128();
  if (Textured) {
    auto sum3 = [&](const __m128 (&k)[3]) __attribute__((always_inline)) {
      return _mm_add_ps(_mm_add_ps(_mm_mul_ps(wa, k[0]), _mm_mul_ps(wb, k[1])),
                        _mm_mul_ps(wc, k[2]));
    };
    const __m128 g = sum3(tq.rw);
    alignas(16) int32_t us[4], vs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(us), floor_to_int(_mm_div_ps(sum3(tq.su), g)));
    _mm_store_si128(reinterpret_cast<__m128i*>(vs), floor_to_int(_mm_div_ps(sum3(tq.sv), g)));
    alignas(16) uint32_t texels[4] = {};
    for (int i = 0; i < 4; ++i)
      if (m & (1 << i)) texels[i] = view_texel(tq.view, us[i], vs[i]);
    texel = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
  }
  auto channel = [&](int k, int shift) __attribute__((always_inline)) {
    __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(wa, q.da[k]), _mm_mul_ps(wb, q.db[k])),
                          _mm_mul_ps(wc, q.dc[k]));
    if (Textured) {
      // The texel's channel / 255 times the diffuse channel.
      const __m128i byte = _mm_and_si128(_mm_srli_epi32(texel, shift), _mm_set1_epi32(0xFF));
      d = _mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(byte), _mm_set1_ps(255.0f)), d);
    }
    // max(d, 0) gives 0 for NaN as d > 0 ? d : 0 does; min(v, 1) is v < 1 ? v : 1.
    const __m128 v = _mm_min_ps(_mm_max_ps(d, zero), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
  };
  const __m128i red = channel(0, 16), green = channel(1, 8), blue = channel(2, 0);
  const __m128i alpha = channel(3, 24);
  const __m128i colour =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), _mm_slli_epi32(red, 16)),
                   _mm_or_si128(_mm_slli_epi32(green, 8), blue));
  rc.written += count;
  const __m128i rgb = _mm_and_si128(colour, _mm_set1_epi32(0xFFFFFF));
  const __m128i brighter =
      _mm_cmpgt_epi32(rgb, _mm_set1_epi32(static_cast<int>(rc.brightest & 0xFFFFFF)));
  if (_mm_movemask_ps(_mm_castsi128_ps(brighter)) & m) {
    uint32_t c[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), colour);
    for (int i = 0; i < 4; ++i)
      if ((m & (1 << i)) && (c[i] & 0xFFFFFF) > (rc.brightest & 0xFFFFFF)) rc.brightest = c[i];
  }
  uint8_t* out = colour_row + uint64_t(x) * 4;
  if (m == 15) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), colour);
  } else {
    uint32_t c[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), colour);
    for (int i = 0; i < 4; ++i)
      if (m & (1 << i)) std::memcpy(out + 4 * i, &c[i], 4);
  }
}

// The edges', depths' and diffuse colours' values of a job for the row loops.
RowDraw row_draw_of(const RasterJob& j) {
  const TransformedVertex &a = j.v[0], &b = j.v[1], &c = j.v[2];
  RowDraw d{};
  d.aby = b.y - a.y;
  d.bcy = c.y - b.y;
  d.cay = a.y - c.y;
  d.ax = a.x;
  d.bx = b.x;
  d.cx = c.x;
  d.inv_d = j.inv_d;
  d.az = a.z;
  d.bz = b.z;
  d.cz = c.z;
  for (int ch = 0; ch < 4; ++ch) {
    d.da[ch] = a.diffuse[ch];
    d.db[ch] = b.diffuse[ch];
    d.dc[ch] = c.diffuse[ch];
  }
  return d;
}

// Rows [ya, yb) of the job (those inside its bounds).
void rasterise_rows(const RasterJob& j, int ya, int yb, PixelCounts* pc) {
  const Nv2aState& s = nv2a_state();
  const TransformedVertex &a = j.v[0], &b = j.v[1], &c = j.v[2];
  const bool depth_test = s.depth_test_enable != 0;
  const uint32_t depth_func = s.depth_func;
  const bool colour_any = (s.color_mask & 0x01010101) != 0;
  const bool alpha_test = s.alpha_test_enable != 0;
  const bool need_colour = colour_any || alpha_test;
  // The plain store (no blending, every channel, a linear 32-bit surface) is done here; the
  // bounds are inside the clip already, so it writes what pixel_write would.
  const bool blending = s.blend_enable && !(s.blend_sfactor == 1 && s.blend_dfactor == 0);
  const bool plain_store = !blending && (s.color_mask & 0x01010101) == 0x01010101 &&
                           !j.surface.swizzled && j.surface.bytes_per_pixel == 4;
  // The four-pixel path steps its pixel centres by 4, exact for columns within +-2^22.
  const SwRasterState& paths = raster();
  const bool fast = paths.fast_path && !j.combiners && !j.textured && !alpha_test && plain_store &&
                    j.x0 > -(1 << 22);
  // The same for a draw textured by stage 0 alone where its texture qualifies.
  TexturedConstants tq{};
  const bool fast_textured = paths.fast_path && paths.textured_path && !j.combiners && j.textured &&
                             !alpha_test && plain_store && j.x0 > -(1 << 22) &&
                             texel_view_of(s.texture_stages[0], &tq.view);
  RowTexture rt{};
  bool wide_textured = false;
  if (fast_textured) {
    for (int i = 0; i < 3; ++i) {
      tq.rw[i] = _mm_set1_ps(j.rw[i]);
      tq.su[i] = _mm_set1_ps(j.st0[i][0]);
      tq.sv[i] = _mm_set1_ps(j.st0[i][1]);
      rt.rw[i] = j.rw[i];
      rt.su[i] = j.st0[i][0];
      rt.sv[i] = j.st0[i][1];
    }
    // Eight at a time where each coordinate wraps at a power of 2 or clamps (a mirror or a wrap
    // at another size goes four at a time) and the image's byte offsets fit the gather's.
    const TexelView& tv = tq.view;
    rt.host = tv.host;
    rt.width = tv.width;
    rt.height = tv.height;
    rt.pitch = tv.pitch;
    rt.mask_u = tv.mask_u;
    rt.mask_v = tv.mask_v;
    rt.and_u = tv.mask_u != 0 || tv.width == 1;
    rt.and_v = tv.mask_v != 0 || tv.height == 1;
    rt.low_bits = tv.low_bits;
    const uint64_t bytes = tv.low_bits < 0
                               ? uint64_t{tv.height - 1} * tv.pitch + uint64_t{tv.width} * 4
                               : uint64_t{tv.width} * tv.height * 4;
    wide_textured = paths.wide_path && cpu_has_avx2() && bytes < (uint64_t{1} << 31) &&
                    (rt.and_u || (tv.mode_u != 1 && tv.mode_u != 2)) &&
                    (rt.and_v || (tv.mode_v != 1 && tv.mode_v != 2));
  }
  // A draw through the combiners goes several pixels at a time through the flush's program.
  const bool combined = j.combiners && paths.program_ready;
  CombinerJob cj{};
  if (combined) {
    cj.draw = row_draw_of(j);
    for (int i = 0; i < 3; ++i) {
      std::memcpy(cj.specular[i], j.v[i].specular, 16);
      cj.rw[i] = j.rw[i];
      cj.fog[i] = j.fog[i];
      cj.fog_rgb[i] = j.fog_colour[i];
    }
    std::memcpy(cj.coords, j.coords, sizeof(cj.coords));
    cj.surface = &j.surface;
    cj.lane_store = j.surface.swizzled || j.surface.bytes_per_pixel != 4;
  }
  // Its rows go to the program a batch at a time.
  constexpr int kCombinedRows = 64;
  CombinerRow combined_rows[kCombinedRows];
  int combined_count = 0;
  const CombinerRows rows_kind = raster_combiner_rows();
  const auto combiner_rows = rows_kind == CombinerRows::kAvx512 ? combiner_rows_avx512
                             : rows_kind == CombinerRows::kAvx2 ? combiner_rows_avx2
                                                                : combiner_rows_sse2;
  auto draw_combined = [&] {
    CombinerCounts cc{0, 0, 0, 0, pc->brightest};
    combiner_rows(paths.program, cj, combined_rows, combined_count, &cc);
    pc->written += cc.written;
    pc->depth_failed += cc.depth_failed;
    pc->stored += cc.stored;
    pc->passed += cc.passed;
    pc->brightest = cc.brightest;
    combined_count = 0;
  };
  QuadConstants q{};
  if (fast || fast_textured) {
    const TransformedVertex* v[3] = {&a, &b, &c};
    q.aby = _mm_set1_ps(b.y - a.y);
    q.bcy = _mm_set1_ps(c.y - b.y);
    q.cay = _mm_set1_ps(a.y - c.y);
    q.ax = _mm_set1_ps(a.x);
    q.bx = _mm_set1_ps(b.x);
    q.cx = _mm_set1_ps(c.x);
    q.inv_d = _mm_set1_ps(j.inv_d);
    q.az = _mm_set1_ps(a.z);
    q.bz = _mm_set1_ps(b.z);
    q.cz = _mm_set1_ps(c.z);
    for (int ch = 0; ch < 4; ++ch) {
      q.da[ch] = _mm_set1_ps(v[0]->diffuse[ch]);
      q.db[ch] = _mm_set1_ps(v[1]->diffuse[ch]);
      q.dc[ch] = _mm_set1_ps(v[2]->diffuse[ch]);
    }
    q.depth_test = depth_test;
    q.depth_mask = s.depth_mask != 0;
    q.zpass = s.zpass_count_enable != 0;
    q.depth_func = depth_func;
  }
  const bool wide = fast && paths.wide_path && cpu_has_avx2();
  RowDraw rd{};
  if (wide || wide_textured) {
    rd = row_draw_of(j);
    rd.depth_mask = s.depth_mask != 0;
    rd.zpass = s.zpass_count_enable != 0;
  }
  const int depth_case = !depth_test                              ? 8
                         : depth_func >= 0x200 && depth_func <= 0x206 ? static_cast<int>(depth_func - 0x200)
                                                                   : 7;
  const int row_end = std::min(yb, j.y1);
  // The edge values as the set-up defines them; the products that depend on the row only are
  // taken once per row (the same operations in the same order).
  const float abx = b.x - a.x, aby = b.y - a.y, bcx = c.x - b.x, bcy = c.y - b.y;
  const float cax = a.x - c.x, cay = a.y - c.y;
  // Along a row each edge value is a monotone function of x (each float operation is), so the
  // columns where it is >= 0 (or <= 0) form one run at an end of the row, found by bisection; the
  // covered columns lie in the union of two runs. Only for coordinates whose products cannot
  // overflow (no infinities, no NaN); otherwise every column is tested.
  const bool spans = paths.span_skip && std::fabs(a.x) < 1e15f && std::fabs(a.y) < 1e15f &&
                     std::fabs(b.x) < 1e15f && std::fabs(b.y) < 1e15f && std::fabs(c.x) < 1e15f &&
                     std::fabs(c.y) < 1e15f;
  // Where each edge value is zero along a row: column ax - 0.5 + row / slope (a guess only).
  const double zero_base[3] = {a.x - 0.5, b.x - 0.5, c.x - 0.5};
  const double zero_scale[3] = {1.0 / aby, 1.0 / bcy, 1.0 / cay};
  for (int y = std::max(ya, j.y0); y < row_end; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const float row_ab = abx * (py - a.y), row_bc = bcx * (py - b.y), row_ca = cax * (py - c.y);
    int run_x0 = j.x0, run_x1 = j.x1;
    int neg_x0 = j.x1, neg_x1 = j.x1;  // the second run (all <= 0), empty unless found
    if (spans) {
      const float row_value[3] = {row_ab, row_bc, row_ca};
      auto edge = [&](int e, int x) {
        const float px = static_cast<float>(x) + 0.5f;
        if (e == 0) return row_ab - aby * (px - a.x);
        if (e == 1) return row_bc - bcy * (px - b.x);
        return row_ca - (px - c.x) * cay;
      };
      // The run [lo, hi) of columns where the edge's sign test holds. Where it changes inside
      // the row, the column where it changes is guessed from the edge's zero in double precision
      // and then found exactly by the float test itself: stepping from the guess while the test
      // says the change lies further on (a few steps at most for ordinary coordinates), and by
      // bisection of what is left where it does not come within a few steps.
      // Within the columns [L, H) (H > L), which the runs of the edges before narrowed down:
      // a run of an edge inside them is its run over the row cut to them, so each edge is
      // searched only where the others hold.
      auto run = [&](int e, bool positive, int L, int H, int* lo, int* hi) {
        auto holds = [&](int x) {
          const float v = edge(e, x);
          return positive ? v >= 0.0f : v <= 0.0f;
        };
        const bool first_holds = holds(L), last_holds = holds(H - 1);
        if (first_holds == last_holds) {
          *lo = L;
          *hi = first_holds ? H : L;
          return;
        }
        // holds(l) == first_holds, holds(h) != first_holds: find the first column that differs.
        int l = L, h = H - 1;
        const double zero = zero_base[e] + static_cast<double>(row_value[e]) * zero_scale[e];
        int g = zero > l && zero < h ? static_cast<int>(zero) + 1 : (zero >= h ? h : l + 1);
        if (g <= l) g = l + 1;
        if (g > h) g = h;
        for (int step = 0; step < 4 && h - l > 1; ++step) {
          if (holds(g) != first_holds) {
            h = g;
            g = g - 1;
          } else {
            l = g;
            g = g + 1;
          }
          if (g <= l || g >= h) break;
        }
        while (h - l > 1) {
          const int m = l + (h - l) / 2;
          (holds(m) == first_holds ? l : h) = m;
        }
        if (first_holds) {
          *lo = L;
          *hi = h;
        } else {
          *lo = h;
          *hi = H;
        }
      };
      // The columns where all three edge values hold one sign: the runs intersected edge by
      // edge, stopping at the first that leaves none.
      auto runs = [&](bool positive, int* lo, int* hi) {
        *lo = j.x0;
        *hi = j.x1;
        for (int e = 0; e < 3 && *lo < *hi; ++e) run(e, positive, *lo, *hi, lo, hi);
      };
      runs(true, &run_x0, &run_x1);
      runs(false, &neg_x0, &neg_x1);
      if (run_x0 >= run_x1) run_x0 = run_x1 = neg_x0;  // only the second run
      if (neg_x0 >= neg_x1) neg_x0 = neg_x1 = run_x0;
      const int from = std::min(run_x0, neg_x0), to = std::max(run_x1, neg_x1);
      run_x0 = from;
      run_x1 = to;
    }
    // One pixel, every case.
    auto pixel = [&](int x) __attribute__((always_inline)) {
      const float px = static_cast<float>(x) + 0.5f;
      const float e_ab = row_ab - aby * (px - a.x);
      const float e_bc = row_bc - bcy * (px - b.x);
      const float e_ca = row_ca - (px - c.x) * cay;
      const bool inside = (e_ab >= 0.0f && e_bc >= 0.0f && e_ca >= 0.0f) ||
                          (e_ab <= 0.0f && e_bc <= 0.0f && e_ca <= 0.0f);
      if (!inside) return;
      const float wa = e_bc * j.inv_d, wb = e_ca * j.inv_d, wc = e_ab * j.inv_d;
      const float z = wa * a.z + wb * b.z + wc * c.z;
      float* cell = j.depth ? j.depth + static_cast<uint32_t>(y) * kDepthRow + x : nullptr;
      if (cell && depth_test && !depth_compare(depth_func, z, *cell)) {
        ++pc->depth_failed;
        return;
      }
      uint32_t colour = 0;
      if (need_colour) {
        float diffuse[4];
        for (int q = 0; q < 4; ++q)
          diffuse[q] = wa * a.diffuse[q] + wb * b.diffuse[q] + wc * c.diffuse[q];
        const float g = wa * j.rw[0] + wb * j.rw[1] + wc * j.rw[2];
        float out[4];
        if (!j.combiners) {
          colour = float4_to_argb(diffuse);
          if (j.textured) {
            const float u = std::floor((wa * j.st0[0][0] + wb * j.st0[1][0] + wc * j.st0[2][0]) / g);
            const float v = std::floor((wa * j.st0[0][1] + wb * j.st0[1][1] + wc * j.st0[2][1]) / g);
            uint32_t t;
            if (tex0_texel_fetch(sse_cvt_to_int32(u, 0, true), sse_cvt_to_int32(v, 0, true), &t))
              colour = argb_modulate(t, diffuse);
          }
          if (alpha_test && !alpha_test_pass(static_cast<float>(colour >> 24) / 255.0f)) return;
        } else {
          float specular[4], fog[4], tex[4][4];
          for (int q = 0; q < 4; ++q)
            specular[q] = wa * a.specular[q] + wb * b.specular[q] + wc * c.specular[q];
          fog[0] = j.fog_colour[0];
          fog[1] = j.fog_colour[1];
          fog[2] = j.fog_colour[2];
          fog[3] = wa * j.fog[0] + wb * j.fog[1] + wc * j.fog[2];
          bool killed = false;
          for (uint32_t t = 0; t < 4 && !killed; ++t) {
            if (((s.combiners[53] >> (5 * t)) & 31) == 0) {
              tex[t][0] = tex[t][1] = tex[t][2] = 0.0f;
              tex[t][3] = 1.0f;
              continue;
            }
            float cc[4];
            for (int q = 0; q < 4; ++q)
              cc[q] = (wa * j.coords[0][4 * t + q] + wb * j.coords[1][4 * t + q] +
                       wc * j.coords[2][4 * t + q]) / g;
            killed = !texture_stage_sample(t, cc, tex[t]);
          }
          if (killed) return;
          combiner_evaluate(s.combiners, diffuse, specular, fog, tex, out);
          if (alpha_test && !alpha_test_pass(out[3])) return;
          colour = float4_to_argb(out);
        }
      }
      if (cell && s.depth_mask) *cell = z;
      if (s.zpass_count_enable) ++pc->passed;
      if (colour_any) {
        ++pc->written;
        if (plain_store) {
          ++pc->stored;
          if ((colour & 0xFFFFFF) > (pc->brightest & 0xFFFFFF)) pc->brightest = colour;
          std::memcpy(j.surface.host + uint64_t(y) * j.surface.pitch + uint64_t(x) * 4, &colour, 4);
        } else {
          pixel_write(j.surface, static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour, pc);
        }
      }
    };
    int x = run_x0;
    if (combined) {
      if (run_x0 < run_x1) {
        float* depth_row = j.depth ? j.depth + static_cast<uint32_t>(y) * kDepthRow : nullptr;
        combined_rows[combined_count++] =
            CombinerRow{y,      run_x0, run_x1, row_ab, row_bc, row_ca, depth_row,
                        j.surface.host + uint64_t(y) * j.surface.pitch};
        if (combined_count == kCombinedRows) draw_combined();
      }
      continue;
    }
    if (fast || fast_textured) {
      float* depth_row = j.depth ? j.depth + static_cast<uint32_t>(y) * kDepthRow : nullptr;
      uint8_t* colour_row = j.surface.host + uint64_t(y) * j.surface.pitch;
      const __m128 row_ab4 = _mm_set1_ps(row_ab), row_bc4 = _mm_set1_ps(row_bc);
      const __m128 row_ca4 = _mm_set1_ps(row_ca);
      RowCounts rc{0, 0, 0, pc->brightest};
      if (wide_textured)
        x = raster_row8_textured_avx2(rd, rt, depth_case, x, run_x1, row_ab, row_bc, row_ca,
                                      depth_row, colour_row, &rc);
      else if (wide)
        x = raster_row8_avx2(rd, depth_case, x, run_x1, row_ab, row_bc, row_ca, depth_row,
                             colour_row, &rc);
      // The pixel centres x + 0.5 step by 4 exactly (whole numbers and halves below 2^22).
      __m128 px = _mm_add_ps(
          _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3))),
          _mm_set1_ps(0.5f));
      const __m128 four = _mm_set1_ps(4.0f);
      auto row = [&](auto func, auto textured) __attribute__((always_inline)) {
        for (; x + 4 <= run_x1; x += 4) {
          pixels4<decltype(func)::value, decltype(textured)::value>(
              q, tq, x, px, row_ab4, row_bc4, row_ca4, depth_row, colour_row, rc);
          px = _mm_add_ps(px, four);
        }
      };
      auto rows = [&](auto textured) __attribute__((always_inline)) {
        switch (depth_case) {
          case 0: row(std::integral_constant<int, 0>(), textured); break;
          case 1: row(std::integral_constant<int, 1>(), textured); break;
          case 2: row(std::integral_constant<int, 2>(), textured); break;
          case 3: row(std::integral_constant<int, 3>(), textured); break;
          case 4: row(std::integral_constant<int, 4>(), textured); break;
          case 5: row(std::integral_constant<int, 5>(), textured); break;
          case 6: row(std::integral_constant<int, 6>(), textured); break;
          case 7: row(std::integral_constant<int, 7>(), textured); break;
          default: row(std::integral_constant<int, 8>(), textured); break;
        }
      };
      if (fast_textured)
        rows(std::true_type());
      else
        rows(std::false_type());
      pc->written += rc.written;
      pc->stored += rc.written;
      pc->depth_failed += rc.depth_failed;
      pc->passed += rc.passed;
      pc->brightest = rc.brightest;
    }
    for (; x < run_x1; ++x) pixel(x);
  }
  if (combined_count > 0) draw_combined();
}

void add_counts(const PixelCounts& c) {
  SwStats& st = sw_stats();
  st.pixels_written += c.written;
  st.pixels_depth_failed += c.depth_failed;
  st.pixels_stored += c.stored;
  if ((c.brightest & 0xFFFFFF) > (st.brightest & 0xFFFFFF)) st.brightest = c.brightest;
  nv2a_state().zpass_report_value += c.passed;
}

// One band: its rows of every job in order.
void draw_band(Workers* w, uint32_t band) {
  const int ya = w->top + static_cast<int>(band) * w->band_rows;
  const int yb = std::min(ya + w->band_rows, w->bottom);
  PixelCounts pc{};
  uint32_t brightest_job = 0;
  for (uint32_t i = 0; i < w->job_count; ++i) {
    const RasterJob& j = w->jobs[i];
    if (j.y0 >= yb || j.y1 <= ya) continue;
    const uint32_t before = pc.brightest & 0xFFFFFF;
    rasterise_rows(j, ya, yb, &pc);
    if ((pc.brightest & 0xFFFFFF) != before) brightest_job = i;
  }
  w->band_counts[band] = pc;
  w->band_brightest_job[band] = brightest_job;
  w->finished.fetch_add(1, std::memory_order_release);
}

// Claims and draws bands of the flush being drawn until none is left, the thread's own run first.
void draw_bands(Workers* w, uint32_t home) {
  for (uint32_t r = 0; r < kRasterMaxThreads; ++r) {
    std::atomic<uint64_t>& run = w->runs[(home + r) % kRasterMaxThreads].claim;
    for (;;) {
      const uint64_t seen = run.load(std::memory_order_relaxed);
      if (static_cast<uint32_t>(seen) >= static_cast<uint32_t>(seen >> 32)) break;
      const uint64_t claim = run.fetch_add(1, std::memory_order_acq_rel);
      const uint32_t band = static_cast<uint32_t>(claim), end = static_cast<uint32_t>(claim >> 32);
      if (band >= end) break;
      draw_band(w, band);
    }
  }
}

// A worker spins a little after each flush (flushes come in bursts, one per primitive) before it
// sleeps until the next.
constexpr int kWorkerSpin = 2000;

void worker_main(Workers* w, uint32_t home) {
  uint32_t seen = 0;
  for (;;) {
    bool woken = false;
    for (int i = 0; i < kWorkerSpin && !woken; ++i) {
      // Now and then the core is handed to another thread: on a core shared with the device
      // thread or other workers, spinning would hold up the drawing.
      if (i % 64 == 63)
        std::this_thread::yield();
      else
        _mm_pause();
      woken = w->flushes.load(std::memory_order_acquire) != seen ||
              w->quit.load(std::memory_order_acquire);
    }
    if (!woken) {
      std::unique_lock<std::mutex> lock(w->m);
      w->sleepers.fetch_add(1);
      w->cv.wait(lock, [&] { return w->flushes.load() != seen || w->quit.load(); });
      w->sleepers.fetch_sub(1);
    }
    if (w->quit.load()) return;
    seen = w->flushes.load();
    draw_bands(w, home);
  }
}

void wake_workers(Workers* w) {
  w->flushes.fetch_add(1);
  if (w->sleepers.load() > 0) {
    std::lock_guard<std::mutex> lock(w->m);
    w->cv.notify_all();
  }
}

// Decodes the combiner program of a flush whose jobs go through the combiners (the state is the
// same for every job of it), before any row is drawn.
void prepare_program(SwRasterState& r, const RasterJob* jobs, uint32_t count) {
  r.program_ready = false;
  if (raster_combiner_rows() == CombinerRows::kOnePixel) return;
  uint64_t pixels = 0;
  bool combined = false;
  for (uint32_t i = 0; i < count; ++i) {
    combined = combined || jobs[i].combiners;
    pixels += uint64_t(jobs[i].y1 - jobs[i].y0) * uint64_t(jobs[i].x1 - jobs[i].x0);
  }
  if (!combined) return;
  if (!r.images) r.images = combiner_images_make();
  r.program_ready = combiner_program_build(&r.program, r.images, pixels);
}

void raster_dispatch(const RasterJob* jobs, uint32_t count, uint64_t estimate) {
  prepare_program(raster(), jobs, count);
  const int n = raster_thread_count();
  if (n < 2 || estimate < kRasterSingleThreadPixels) {
    PixelCounts pc{};
    for (uint32_t i = 0; i < count; ++i) rasterise_rows(jobs[i], jobs[i].y0, jobs[i].y1, &pc);
    add_counts(pc);
    return;
  }
  Workers* w = raster().workers;
  int top = jobs[0].y0, bottom = jobs[0].y1;
  for (uint32_t i = 1; i < count; ++i) {
    top = std::min(top, jobs[i].y0);
    bottom = std::max(bottom, jobs[i].y1);
  }
  // About eight bands per thread, so that a thread that is held up leaves its share to the
  // others, and at least 8 rows each.
  const int rows = bottom - top;
  const int band_rows = std::max(8, (rows + 8 * n - 1) / (8 * n));
  const uint32_t bands = static_cast<uint32_t>((rows + band_rows - 1) / band_rows);
  w->jobs = jobs;
  w->job_count = count;
  w->top = top;
  w->bottom = bottom;
  w->band_rows = band_rows;
  w->finished.store(0, std::memory_order_relaxed);
  for (int r = 0; r < n; ++r) {
    const uint64_t from = uint64_t{bands} * r / n, to = uint64_t{bands} * (r + 1) / n;
    w->runs[r].claim.store(to << 32 | from, std::memory_order_release);
  }
  wake_workers(w);
  draw_bands(w, 0);
  for (int spin = 0; w->finished.load(std::memory_order_acquire) < bands; ++spin) {
    if (spin < 4096)
      _mm_pause();
    else
      std::this_thread::yield();
  }
  // The brightest pixel as one thread drawing the jobs in order finds it: of equal ones the
  // earliest job's, and of one job's the topmost band's (the bands are added top down).
  PixelCounts total{};
  uint32_t total_job = 0;
  for (uint32_t b = 0; b < bands; ++b) {
    const PixelCounts& c = w->band_counts[b];
    total.written += c.written;
    total.depth_failed += c.depth_failed;
    total.stored += c.stored;
    total.passed += c.passed;
    const uint32_t rgb = c.brightest & 0xFFFFFF, best = total.brightest & 0xFFFFFF;
    const uint32_t job = w->band_brightest_job[b];
    if (rgb > best || (rgb == best && job < total_job)) {
      total.brightest = c.brightest;
      total_job = job;
    }
  }
  add_counts(total);
}

void queue_job(const RasterJob& job) {
  SwRasterState& r = raster();
  std::vector<RasterJob>*& queue = r.queue;
  if (!queue) {
    queue = new (std::nothrow) std::vector<RasterJob>();
    if (queue) {
      try {
        queue->reserve(kRasterJobCapacity);
      } catch (const std::bad_alloc&) {
        delete queue;
        queue = nullptr;
      }
    }
    if (!queue) {
      raster_dispatch(&job, 1, 0);
      return;
    }
  }
  if (queue->size() >= kRasterJobCapacity) raster_flush();
  queue->push_back(job);
  r.pixel_estimate += uint64_t(job.y1 - job.y0) * uint64_t(job.x1 - job.x0);
}

void note_range(const TransformedVertex& a) {
  SwStats& st = sw_stats();
  if (!st.range_set) {
    st.range_set = true;
    st.x_min = st.x_max = a.x;
    st.y_min = st.y_max = a.y;
    st.z_min = st.z_max = a.z;
    return;
  }
  if (a.x < st.x_min) st.x_min = a.x;
  if (a.x > st.x_max) st.x_max = a.x;
  if (a.y < st.y_min) st.y_min = a.y;
  if (a.y > st.y_max) st.y_max = a.y;
  if (a.z < st.z_min) st.z_min = a.z;
  if (a.z > st.z_max) st.z_max = a.z;
}

// A triangle's pixel bounds [x0, x1) x [y0, y1) kept inside the surface clip and inside the
// first window clip (methods 0x2C0 and 0x2E0: minimum in bits 0-11, inclusive maximum in bits
// 16-27), which the title's scissor sets, unless the window-clip type (0x2B4) has bit 0 or both
// words are 0; a window clip whose maximum does not pass its minimum is ignored, as the back end's
// scissor does.
void clip_bounds(const Nv2aState& s, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
  if (x0 < s.clip_x) x0 = s.clip_x;
  if (y0 < s.clip_y) y0 = s.clip_y;
  if (x1 > int64_t{s.clip_x} + s.clip_w) x1 = int64_t{s.clip_x} + s.clip_w;
  if (y1 > int64_t{s.clip_y} + s.clip_h) y1 = int64_t{s.clip_y} + s.clip_h;
  const uint32_t h = s.method_shadow[0x2C0 >> 2], v = s.method_shadow[0x2E0 >> 2];
  if ((s.method_shadow[0x2B4 >> 2] & 1) != 0 || (h == 0 && v == 0)) return;
  const int64_t xmin = h & 0xFFF, xmax = ((h >> 16) & 0xFFF) + 1;
  const int64_t ymin = v & 0xFFF, ymax = ((v >> 16) & 0xFFF) + 1;
  if (xmax <= xmin || ymax <= ymin) return;
  if (x0 < xmin) x0 = xmin;
  if (y0 < ymin) y0 = ymin;
  if (x1 > xmax) x1 = xmax;
  if (y1 > ymax) y1 = ymax;
}

// Plane distances of a vertex in homogeneous form (x, y, z already multiplied by w): the near
// plane's is the homogeneous z less w times the near depth, so a vertex made on the plane (its z
// set to nz·w) measures 0.
float plane_distance(const TransformedVertex& v, int plane, float nz) {
  if (plane == 0) return v.w - 0.001f;
  return v.z - v.w * nz;
}

// One Sutherland-Hodgman pass over a polygon of at most 8 vertices.
uint32_t clip_pass(const TransformedVertex* in, uint32_t n, TransformedVertex* out, int plane,
                   float nz) {
  uint32_t m = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const TransformedVertex& p = in[i];
    const TransformedVertex& q = in[(i + 1) % n];
    const float dp = plane_distance(p, plane, nz), dq = plane_distance(q, plane, nz);
    if (dp >= 0.0f && m < 8) out[m++] = p;
    if ((dp >= 0.0f) != (dq >= 0.0f) && m < 8) {
      const float t = dp / (dp - dq);
      const float* pw = &p.x;
      const float* qw = &q.x;
      TransformedVertex r;
      float* rw = &r.x;
      for (int k = 0; k < 32; ++k) rw[k] = pw[k] + t * (qw[k] - pw[k]);
      if (plane == 0)
        r.w = 0.001f;
      else
        r.z = nz * r.w;  // z * w = nz * w exactly
      out[m++] = r;
    }
  }
  return m;
}

}  // namespace

SwRasterState* sw_raster_state_make(const GpuConfig& config) {
  auto* r = new SwRasterState;
  r->clip_near = config.clip_near_z;
  r->no_combiners = config.no_combiners;
  r->threads = config.raster_threads;
  return r;
}

void sw_raster_state_free(SwRasterState* r) {
  if (r == nullptr) return;
  workers_stop(*r);
  delete r->queue;
  combiner_images_free(r->images);
  delete r;
}

void raster_set_untextured(bool untextured) { raster().untextured = untextured; }
void raster_set_near_z(float nz) { raster().near_z = nz; }

int raster_thread_count() {
  SwRasterState& r = raster();
  if (r.workers && r.workers->count > 0) return r.workers->count;
  int n = r.threads >= 0 ? r.threads : static_cast<int>(std::thread::hardware_concurrency()) - 4;
  if (n < 1) n = 1;
  if (n > static_cast<int>(kRasterMaxThreads)) n = kRasterMaxThreads;
  if (!r.workers) r.workers = new Workers();
  Workers* w = r.workers;
  if (n >= 2) {
    int started = 0;
    for (int k = 0; k < n - 1; ++k) {
      if (r.fail_after >= 0 && started >= r.fail_after) break;
      try {
        w->threads.emplace_back(worker_main, w, static_cast<uint32_t>(k + 1));
        ++started;
      } catch (const std::system_error&) {
        break;
      }
    }
    // The bands are shared by the threads that did start.
    n = started + 1;
  }
  w->count = n;
  return n;
}

void raster_triangle_setup(const TransformedVertex& a, const TransformedVertex& b,
                           const TransformedVertex& c) {
  const Nv2aState& s = nv2a_state();
  SwStats& st = sw_stats();
  const uint32_t bpp = surface_bytes_per_pixel();
  if (bpp != 2 && bpp != 4) return;
  if (a.w <= 0.0f || b.w <= 0.0f || c.w <= 0.0f) {
    ++st.tri_behind_eye;
    return;
  }
  const float d = (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
  if (d == 0.0f || std::isnan(d)) {
    ++st.tri_degenerate;
    return;
  }
  if (backend_can_draw()) {
    GpuVertex* out = gpu_vertex_alloc();
    if (!out) return;
    gpu_vertex_from_transformed(a, &out[0]);
    gpu_vertex_from_transformed(b, &out[1]);
    gpu_vertex_from_transformed(c, &out[2]);
    gpu_vertex_pending_add(3);
    return;
  }
  note_range(a);
  if (!surface_bind_colour()) return;
  RasterJob j;
  j.surface = bound_surface();
  // The depth test off writes no depth either, whatever the write mask (as Direct3D's depth
  // buffering off, which the title's graphics library sets for it).
  j.depth = s.depth_test_enable ? soft_depth_buffer(true) : nullptr;
  j.v[0] = a;
  j.v[1] = b;
  j.v[2] = c;
  const Nv2aTextureStage& t0 = s.texture_stages[0];
  const bool pow2 = tex_format_pow2(t0.format);
  const float sx = pow2 ? static_cast<float>(t0.width) : 1.0f;
  const float sy = pow2 ? static_cast<float>(t0.height) : 1.0f;
  for (int i = 0; i < 3; ++i) {
    j.rw[i] = 1.0f / j.v[i].w;
    j.st0[i][0] = j.v[i].tex[0][0] * sx / j.v[i].w;
    j.st0[i][1] = j.v[i].tex[0][1] * sy / j.v[i].w;
  }
  const SwRasterState& r = raster();
  j.textured = t0.usable && !r.untextured;
  j.combiners = s.combiner_control_set && !r.no_combiners;
  if (j.combiners) {
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 16; ++k) j.coords[i][k] = (&j.v[i].tex[0][0])[k] / j.v[i].w;
      j.fog[i] = fog_factor(j.v[i].fog[0]);
    }
    j.fog_colour[0] = static_cast<float>(s.fog_color & 0xFF) / 255.0f;
    j.fog_colour[1] = static_cast<float>((s.fog_color >> 8) & 0xFF) / 255.0f;
    j.fog_colour[2] = static_cast<float>((s.fog_color >> 16) & 0xFF) / 255.0f;
  }
  const float minx = std::fmin(a.x, std::fmin(b.x, c.x)), maxx = std::fmax(a.x, std::fmax(b.x, c.x));
  const float miny = std::fmin(a.y, std::fmin(b.y, c.y)), maxy = std::fmax(a.y, std::fmax(b.y, c.y));
  // Bounds in 64-bit so that far-away vertices cannot overflow.
  int64_t x0 = static_cast<int64_t>(std::fmax(std::floor(minx), -1e9f));
  int64_t x1 = static_cast<int64_t>(std::fmin(std::ceil(maxx), 1e9f));
  int64_t y0 = static_cast<int64_t>(std::fmax(std::floor(miny), -1e9f));
  int64_t y1 = static_cast<int64_t>(std::fmin(std::ceil(maxy), 1e9f));
  clip_bounds(s, x0, y0, x1, y1);
  if (x1 > kDepthRow) x1 = kDepthRow;
  if (y1 > kDepthRows) y1 = kDepthRows;
  if (x0 >= x1 || y0 >= y1) {
    ++st.triangles_off_surface;
    ++st.tri_off_surface;
    return;
  }
  ++st.tri_drawn;
  j.x0 = static_cast<int>(x0);
  j.x1 = static_cast<int>(x1);
  j.y0 = static_cast<int>(y0);
  j.y1 = static_cast<int>(y1);
  j.inv_d = 1.0f / d;
  queue_job(j);
  ++st.triangles_rasterised;
  present_candidate_note();
}

void clip_near_triangle(const TransformedVertex& a, const TransformedVertex& b,
                        const TransformedVertex& c) {
  TransformedVertex poly[8], next[8];
  poly[0] = a;
  poly[1] = b;
  poly[2] = c;
  for (int i = 0; i < 3; ++i) {
    poly[i].x *= poly[i].w;
    poly[i].y *= poly[i].w;
    poly[i].z *= poly[i].w;
  }
  const SwRasterState& r = raster();
  const bool near_on = r.clip_near;
  const float nz = r.near_z;
  bool all_inside = true;
  for (int i = 0; i < 3; ++i)
    for (int plane = 0; plane < (near_on ? 2 : 1); ++plane) {
      const float dist = plane_distance(poly[i], plane, nz);
      if (!std::isfinite(dist)) return;
      if (dist < 0.0f) all_inside = false;
    }
  if (all_inside) {
    raster_triangle_setup(a, b, c);
    return;
  }
  uint32_t n = clip_pass(poly, 3, next, 0, nz);
  TransformedVertex* cur = next;
  if (near_on && n > 0) {
    n = clip_pass(next, n, poly, 1, nz);
    cur = poly;
  }
  if (n < 3) {
    ++sw_stats().tri_behind_eye;
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    cur[i].x /= cur[i].w;
    cur[i].y /= cur[i].w;
    cur[i].z /= cur[i].w;
  }
  for (uint32_t i = 2; i < n; ++i) raster_triangle_setup(cur[0], cur[i - 1], cur[i]);
}

void raster_flush() {
  SwRasterState& r = raster();
  if (!r.queue || r.queue->empty()) return;
  raster_dispatch(r.queue->data(), static_cast<uint32_t>(r.queue->size()), r.pixel_estimate);
  r.queue->clear();
  r.pixel_estimate = 0;
}

void raster_screen_triangle(const float xs[3], const float ys[3], uint32_t colour,
                            const float (*uv)[2]) {
  const Nv2aState& s = nv2a_state();
  const uint32_t bpp = surface_bytes_per_pixel();
  if (bpp != 2 && bpp != 4) return;
  const float d = (ys[2] - ys[0]) * (xs[1] - xs[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
  if (d == 0.0f || std::isnan(d)) return;
  if (!surface_bind_colour()) return;
  const BoundSurface surface = bound_surface();
  const float minx = std::fmin(xs[0], std::fmin(xs[1], xs[2]));
  const float maxx = std::fmax(xs[0], std::fmax(xs[1], xs[2]));
  const float miny = std::fmin(ys[0], std::fmin(ys[1], ys[2]));
  const float maxy = std::fmax(ys[0], std::fmax(ys[1], ys[2]));
  int64_t x0 = static_cast<int64_t>(std::fmax(std::floor(minx), -1e9f));
  int64_t x1 = static_cast<int64_t>(std::fmin(std::ceil(maxx), 1e9f));
  int64_t y0 = static_cast<int64_t>(std::fmax(std::floor(miny), -1e9f));
  int64_t y1 = static_cast<int64_t>(std::fmin(std::ceil(maxy), 1e9f));
  clip_bounds(s, x0, y0, x1, y1);
  SwStats& st = sw_stats();
  if (x0 >= x1 || y0 >= y1) {
    ++st.triangles_off_surface;
    return;
  }
  const float inv_d = 1.0f / d;
  const bool textured = uv != nullptr && s.texture_stages[0].usable;
  PixelCounts pc{};
  for (int64_t y = y0; y < y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    for (int64_t x = x0; x < x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float e_ab = (xs[1] - xs[0]) * (py - ys[0]) - (ys[1] - ys[0]) * (px - xs[0]);
      const float e_bc = (xs[2] - xs[1]) * (py - ys[1]) - (ys[2] - ys[1]) * (px - xs[1]);
      const float e_ca = (xs[0] - xs[2]) * (py - ys[2]) - (px - xs[2]) * (ys[0] - ys[2]);
      const bool inside = (e_ab >= 0.0f && e_bc >= 0.0f && e_ca >= 0.0f) ||
                          (e_ab <= 0.0f && e_bc <= 0.0f && e_ca <= 0.0f);
      if (!inside) continue;
      uint32_t c = colour;
      if (textured) {
        const float wa = e_bc * inv_d, wb = e_ca * inv_d, wc = e_ab * inv_d;
        float u = wa * uv[0][0] + wb * uv[1][0] + wc * uv[2][0];
        float v = wa * uv[0][1] + wb * uv[1][1] + wc * uv[2][1];
        if (!(u > 0.0f)) u = 0.0f;
        if (!(v > 0.0f)) v = 0.0f;
        uint32_t t;
        if (tex0_texel_fetch(static_cast<int>(std::fmin(u, 2e9f)), static_cast<int>(std::fmin(v, 2e9f)), &t)) c = t;
      }
      pixel_write(surface, static_cast<uint32_t>(x), static_cast<uint32_t>(y), c, &pc);
    }
  }
  add_counts(pc);
  ++st.triangles_rasterised;
  present_candidate_note();
}

void raster_threads_for_test(int threads) {
  SwRasterState& r = raster();
  workers_stop(r);
  r.threads = threads;
}
void raster_no_combiners_for_test(bool on) { raster().no_combiners = on; }
void raster_fail_workers_after_for_test(int started) { raster().fail_after = started; }
void raster_span_skip_for_test(bool on) { raster().span_skip = on; }
void raster_fast_path_for_test(bool on) { raster().fast_path = on; }
void raster_wide_path_for_test(bool on) { raster().wide_path = on; }
void raster_textured_path_for_test(bool on) { raster().textured_path = on; }
void raster_combiner_path_for_test(CombinerRows widest) { raster().combiner_path = widest; }
CombinerRows raster_combiner_rows() {
  const SwRasterState& r = raster();
  if (r.combiner_path == CombinerRows::kOnePixel) return CombinerRows::kOnePixel;
  if (r.combiner_path >= CombinerRows::kAvx512 && cpu_has_avx512f()) return CombinerRows::kAvx512;
  if (r.combiner_path >= CombinerRows::kAvx2 && cpu_has_avx2()) return CombinerRows::kAvx2;
  return CombinerRows::kSse2;
}
bool raster_wide_path_available() { return cpu_has_avx2(); }
