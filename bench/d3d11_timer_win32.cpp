// Stand-alone timer for the Direct3D 11 back end, run by hand under Wine on a virtual display:
//
//   xvfb-run -a build/windows/wine-run.sh build/windows/bench/d3d11_timer.exe [frames]
//
// Reports (1) draws per second of a small two-triangle draw with unchanged state and with the
// blend state changing every draw (eight states, all cached after the first round); (2) the cost
// per draw of a draw through the register combiners, whose pixel shader is found in the cache by
// hashing and comparing its 232-byte key, next to the plain draw, and the first draw of a new
// combiner configuration, which writes, compiles and creates its pixel shader (a one-stage and a
// four-stage configuration, each timed over 16 new ones); (3) a draw that writes depth with the
// alpha test on (a 20 x 20 and a 256 x 256 quad over a cleared far depth, "less or equal"): drawn
// with the discard statement, or where the compiler lacks it with the rasterizer's depth written
// back by its pixel shader, beside the same draw without the alpha test and the same draw
// changing the stencil, which the discard statement alone gives (skipped where the compiler lacks
// it, as every alpha-tested draw that wrote depth was before); (4) present pacing: `frames`
// presents (default 300) from a producer that draws a frame in well under a period, with the
// mean and 99th percentile of the interval between presents against the console's 16.683 ms, and
// the processor time of the presenting thread per frame.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/core/settings.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

GpuVertex vertex(float x, float y, uint32_t colour) {
  GpuVertex v{};
  v.x = x;
  v.y = y;
  v.rhw = 1.0f;
  v.diffuse = colour;
  return v;
}

uint64_t thread_cpu_100ns() {
  FILETIME c, e, k, u;
  GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
  return ((uint64_t{k.dwHighDateTime} << 32) | k.dwLowDateTime) +
         ((uint64_t{u.dwHighDateTime} << 32) | u.dwLowDateTime);
}

// Nanoseconds per draw over `count` draws (the device is flushed and waited on at the end by
// reading one pixel back).
double time_draws(const GpuSurfaceDesc& s, GpuDrawArgs& a, GpuStateSnapshot& st, int count,
                  bool change_blend) {
  std::vector<uint32_t> pixels;
  uint32_t w, h;
  const auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (change_blend) {
      st.v[0] = 1;
      st.v[1] = 0x300 + static_cast<uint32_t>(i & 7);
      st.v[2] = 0x303;
    }
    gpu_backend_draw(&s, &a);
  }
  gpu_backend_read_target(s.address, &pixels, &w, &h);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / count;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(std::atoi(argv[1]), 10) : 300;
  g_settings.render_scale = 2;
  g_settings.window_width = 640;
  g_settings.window_height = 480;
  g_settings.vsync = 0;
  GpuD3d11Backend* backend = gpu_d3d11_create(gpu_d3d11_config_from_switches(), GpuInputHooks{});
  gpu_d3d11_set_current(backend);
  gpu_backend_device_init();

  const GpuSurfaceDesc s{0x00100000, 640, 480, 2560, 4, 1, 1, 0};
  GpuStateSnapshot st{};
  st.v[11] = 0x01010101;
  std::vector<GpuVertex> v = {vertex(10, 10, 0xFFFF0000), vertex(30, 10, 0xFFFF0000),
                              vertex(30, 30, 0xFFFF0000), vertex(10, 10, 0xFFFF0000),
                              vertex(30, 30, 0xFFFF0000), vertex(10, 30, 0xFFFF0000)};
  GpuDrawArgs a{};
  a.vertices = v.data();
  a.vertex_count = 6;
  a.state = &st;
  time_draws(s, a, st, 2000, true);  // warm up: every state made once
  const int n = 20000;
  const double same = time_draws(s, a, st, n, false);
  const double changing = time_draws(s, a, st, n, true);
  std::printf("draws, unchanged state:   %8.0f ns/draw  (%.0f draws/s)\n", same, 1e9 / same);
  std::printf("draws, blend every draw:  %8.0f ns/draw  (%.0f draws/s)\n", changing,
              1e9 / changing);

  CombinerState cs{};
  cs.control = 1;
  cs.color_output[0] = 0x000000C0;
  st = GpuStateSnapshot{};
  st.v[11] = 0x01010101;
  a.combiners = &cs;
  time_draws(s, a, st, 100, false);
  const double combined = time_draws(s, a, st, n, false);
  a.combiners = nullptr;
  const double plain = time_draws(s, a, st, n, false);
  std::printf("draws with combiners:     %8.0f ns/draw  (cache hit; plain %.0f ns, %s)\n", combined,
              plain,
              gpu_backend_pixel_shader_failures() ? "the shader did not compile here: the draws "
                                                    "stop after the lookup"
                                                  : "drawn");
  // New configurations: each differs from the others in the mapping of one input, so each first
  // draw makes a pixel shader.
  for (const uint32_t stages : {1u, 4u}) {
    double total = 0, longest = 0;
    const uint32_t failures = gpu_backend_pixel_shader_failures();
    for (uint32_t k = 0; k < 16; ++k) {
      CombinerState fresh{};
      fresh.control = stages;
      fresh.stage_program = 1;  // stage 0 samples a texture
      for (uint32_t i = 0; i < stages; ++i) {
        fresh.color_input[i] = 0x04080000u | ((k + 16 * stages) << 21) | (i << 5);
        fresh.alpha_input[i] = 0x14180000u;
        fresh.color_output[i] = 0x00000C00u | (i == 2 ? 1u << 14 : 0u);
        fresh.alpha_output[i] = 0x000000C0u;
      }
      fresh.final0 = 0x0000000C;
      fresh.final1 = 0x00001C00;
      a.combiners = &fresh;
      const double ns = time_draws(s, a, st, 1, false);
      total += ns;
      longest = std::max(longest, ns);
    }
    std::printf("first draw, new shader, %u stage%s: %8.2f ms mean, %.2f ms longest over 16%s\n",
                stages, stages == 1 ? " " : "s", total / 16 / 1e6, longest / 1e6,
                gpu_backend_pixel_shader_failures() != failures ? " (some did not compile)" : "");
  }
  a.combiners = nullptr;

  // Alpha-tested draws that write depth.
  const uint32_t zeta = 0x00400000;
  GpuStateSnapshot clear_state{};
  clear_state.v[15] = zeta;
  clear_state.v[28] = 24;
  gpu_backend_clear(&s, &clear_state, 0xF3, 0xFF000000, 0xFFFFFF00);
  for (const float size : {20.0f, 256.0f}) {
    std::vector<GpuVertex> q = {vertex(40, 40, 0xFF20C040),
                                vertex(40 + size, 40, 0xFF20C040),
                                vertex(40 + size, 40 + size, 0xFF20C040),
                                vertex(40, 40, 0xFF20C040),
                                vertex(40 + size, 40 + size, 0xFF20C040),
                                vertex(40, 40 + size, 0xFF20C040)};
    for (GpuVertex& x : q) x.z = 0x400000;
    GpuDrawArgs d{};
    d.vertices = q.data();
    d.vertex_count = 6;
    d.state = &st;
    auto depth_state = [&](bool alpha_test, bool stencil) {
      st = GpuStateSnapshot{};
      st.v[11] = 0x01010101;
      st.v[15] = zeta;
      st.v[28] = 24;
      st.v[8] = 1;
      st.v[9] = 0x203;
      st.v[10] = 1;
      st.v[5] = alpha_test ? 1 : 0;
      st.v[6] = 0x204;
      st.v[7] = 0x80;
      if (stencil) {
        st.v[18] = 1;
        st.v[19] = 0x207;
        st.v[21] = st.v[22] = 0xFF;
        st.v[25] = 0x1E01;
      }
    };
    const int count = size > 100 ? 2000 : n;
    depth_state(false, false);
    time_draws(s, d, st, 100, false);
    const double plain_depth = time_draws(s, d, st, count, false);
    depth_state(true, false);
    time_draws(s, d, st, 100, false);
    const uint32_t skipped = gpu_backend_skipped_draws();
    const double tested = time_draws(s, d, st, count, false);
    const bool tested_drawn = gpu_backend_skipped_draws() == skipped;
    depth_state(true, true);
    time_draws(s, d, st, 100, false);
    const uint32_t skipped_before = gpu_backend_skipped_draws();
    const double stencil = time_draws(s, d, st, count, false);
    const bool stencil_drawn = gpu_backend_skipped_draws() == skipped_before;
    std::printf("%3.0fx%-3.0f quad writing depth: %8.0f ns/draw plain, %8.0f ns alpha-tested (%s), "
                "%8.0f ns alpha-tested changing the stencil (%s)\n",
                size, size, plain_depth, tested, tested_drawn ? "drawn" : "skipped", stencil,
                stencil_drawn ? "drawn" : "skipped");
  }

  std::vector<double> intervals;
  gpu_backend_present();
  auto last = Clock::now();
  const uint64_t cpu0 = thread_cpu_100ns();
  for (int f = 0; f < frames; ++f) {
    for (int d = 0; d < 50; ++d) gpu_backend_draw(&s, &a);
    gpu_backend_present();
    const auto now = Clock::now();
    intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  const double cpu_ms = static_cast<double>(thread_cpu_100ns() - cpu0) / 1e4 / frames;
  double mean = 0;
  for (double i : intervals) mean += i;
  mean /= static_cast<double>(intervals.size());
  std::sort(intervals.begin(), intervals.end());
  const double p99 = intervals[intervals.size() * 99 / 100];
  std::printf("present interval over %d frames: mean %.3f ms, 99th percentile %.3f ms (console "
              "16.683 ms)\n",
              frames, mean, p99);
  std::printf("processor time of the presenting thread: %.3f ms per frame (50 draws, present and "
              "pacing)\n",
              cpu_ms);
  gpu_d3d11_destroy(backend);
  return 0;
}
