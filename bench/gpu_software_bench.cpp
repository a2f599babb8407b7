// The software renderer on the build host: fill rate in pixels per second at 1 to 16 raster
// threads (counter "x_demand": the multiple of the 640 x 480 at 60 Hz demand, 18.4 Mpixels/s),
// the same through the register combiners with a texture and fog, primitives just under and just
// over the 8,192-pixel threshold of the threaded run, and the whole-image texel decode of 256 x 256
// images per format in bytes per second next to memcpy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gpu_bench_layout.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/pipeline.h"
#include "runtime/gpu/software/raster.h"
#include "runtime/gpu/software/texture_decode.h"

namespace {

constexpr uint32_t kSurface = 0x80200000u;
constexpr uint32_t kTexture = 0x80800000u;
constexpr double kDemand = 640.0 * 480.0 * 60.0;

// A 640 x 480 32-bit surface with a depth test that always passes and writes.
void surface_640x480() {
  nv2a_method_execute(0, 0x100, 0);
  Nv2aState& s = nv2a_state();
  s.surface_format = 0x108;
  s.surface_pitch = 640 * 4;
  s.surface_color_offset = kSurface;
  s.clip_x = s.clip_y = 0;
  s.clip_w = 640;
  s.clip_h = 480;
  s.depth_test_enable = 1;
  s.depth_mask = 1;
  s.depth_func = 0x207;
}

TransformedVertex vertex(float x, float y, float r) {
  TransformedVertex v{};
  v.x = x;
  v.y = y;
  v.z = 0.5f;
  v.w = 1.0f;
  v.diffuse[0] = r;
  v.diffuse[1] = 0.5f;
  v.diffuse[2] = 1.0f - r;
  v.diffuse[3] = 1.0f;
  return v;
}

void use_threads(int threads) {
  raster_threads_for_test(threads);
  raster_thread_count();
}

// Two triangles covering the whole surface, one primitive per iteration.
void BM_FillRate(benchmark::State& state) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  use_threads(static_cast<int>(state.range(0)));
  surface_640x480();
  for (auto _ : state) {
    raster_triangle_setup(vertex(0, 0, 0), vertex(640, 0, 1), vertex(640, 480, 0.5f));
    raster_triangle_setup(vertex(0, 0, 0), vertex(640, 480, 0.5f), vertex(0, 480, 1));
    raster_flush();
  }
  const double pixels = static_cast<double>(state.iterations()) * 640 * 480;
  state.SetItemsProcessed(static_cast<int64_t>(pixels));
  state.counters["x_demand"] =
      benchmark::Counter(pixels / kDemand, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillRate)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime();

// A 256 x 256 swizzled A8R8G8B8 texture of stage 0 (wrapping), read by a 2D stage program.
void texture_256x256_stage0(uint32_t filter) {
  uint32_t* texels = reinterpret_cast<uint32_t*>(gpu_guest_ptr(kTexture));
  for (uint32_t i = 0; i < 256 * 256; ++i) texels[i] = i * 2654435761u;
  Nv2aTextureStage& st = nv2a_state().texture_stages[0];
  st = Nv2aTextureStage{};
  st.address = kTexture;
  st.width = st.height = 256;
  st.format = 0x06;
  st.address_u = st.address_v = 1;
  st.mip_levels = 1;
  st.filter = filter;
  st.usable = 1;
}

// The same with a 256 x 256 swizzled A8R8G8B8 texture (nearest texel, wrapped twice across the
// surface) modulated by the vertex colour, no combiners, on one thread: four pixels at a time
// (argument 1) or through the one-pixel path (0).
void BM_FillRateTextured(benchmark::State& state) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  use_threads(1);
  raster_textured_path_for_test(state.range(0) != 0);
  surface_640x480();
  texture_256x256_stage0(0);
  Nv2aTextureStage& st = nv2a_state().texture_stages[0];
  auto textured = [](float x, float y, float r) {
    TransformedVertex v = vertex(x, y, r);
    v.tex[0][0] = x / 320.0f;
    v.tex[0][1] = y / 240.0f;
    return v;
  };
  for (auto _ : state) {
    raster_triangle_setup(textured(0, 0, 0), textured(640, 0, 1), textured(640, 480, 0.5f));
    raster_triangle_setup(textured(0, 0, 0), textured(640, 480, 0.5f), textured(0, 480, 1));
    raster_flush();
  }
  st = Nv2aTextureStage{};
  raster_textured_path_for_test(true);
  const double pixels = static_cast<double>(state.iterations()) * 640 * 480;
  state.SetItemsProcessed(static_cast<int64_t>(pixels));
  state.counters["x_demand"] =
      benchmark::Counter(pixels / kDemand, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillRateTextured)->Arg(0)->Arg(1)->UseRealTime();

// The same two triangles through the register combiners, textured by stage 0 (bilinear, the
// texture wrapped twice across the surface): two general stages with a constant pair each
// (spare 0 = texture x diffuse + constant 0 x specular, then (spare 0 x constant 1 + constant 0 x
// (1 - texture)) x 2), the final combiner mixing in the fog colour by the linear fog factor of the
// vertices' fog coordinates; with the widest row loop the combiners may use.
void fill_combiners(benchmark::State& state, int threads, CombinerRows rows) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  use_threads(threads);
  raster_combiner_path_for_test(rows);
  state.SetLabel(raster_combiner_rows() == CombinerRows::kAvx512 ? "AVX-512"
                 : raster_combiner_rows() == CombinerRows::kAvx2 ? "AVX2"
                 : raster_combiner_rows() == CombinerRows::kSse2 ? "SSE2"
                                                                 : "one pixel");
  surface_640x480();
  texture_256x256_stage0(0x02060000);
  Nv2aState& s = nv2a_state();
  uint32_t* c = s.combiners;
  std::memset(c, 0, sizeof(s.combiners));
  c[0] = 0x08040105;  // stage 0 colour: A texture 0, B diffuse, C constant 0, D specular
  c[8] = 0x18140000;  // stage 0 alpha: A texture 0 alpha, B diffuse alpha
  c[16] = 0x00000C00;  // the sum to spare 0
  c[24] = 0x000000C0;  // alpha a x b to spare 0
  c[1] = 0x0C020128;  // stage 1 colour: A spare 0, B constant 1, C constant 0, D 1 - texture 0
  c[9] = 0x1C120000;  // stage 1 alpha: A spare 0 alpha, B constant 1 alpha
  c[17] = 0x00010C00;  // the sum, times 2, to spare 0
  c[25] = 0x000000C0;
  c[32] = 0x40806020;  // constants 0 and 1 of both stages
  c[33] = 0x30405060;
  c[40] = 0xFF90A0B0;
  c[41] = 0xC0E0A080;
  c[48] = 0x130C0300;  // final: A fog alpha, B spare 0, C fog colour, D zero
  c[49] = 0x00001C00;  // G spare 0 alpha
  c[52] = 0x00011002;  // two stages, each with its own constants
  c[53] = 1;           // stage 0 samples in 2D
  s.combiner_control_set = 1;
  s.fog_enable = 1;
  s.fog_mode = 0x2601;  // linear: factor = scale x coordinate + bias - 1
  const float bias = 1.0f, scale = -1.0f / 800.0f;
  std::memcpy(&s.fog_bias, &bias, 4);
  std::memcpy(&s.fog_scale, &scale, 4);
  s.fog_color = 0x00806040;
  auto combined = [](float x, float y, float r) {
    TransformedVertex v = vertex(x, y, r);
    v.specular[0] = 0.25f;
    v.specular[1] = r;
    v.specular[2] = 0.75f;
    v.specular[3] = 1.0f;
    v.fog[0] = x;
    v.tex[0][0] = x / 320.0f;
    v.tex[0][1] = y / 240.0f;
    v.tex[0][3] = 1.0f;
    return v;
  };
  for (auto _ : state) {
    raster_triangle_setup(combined(0, 0, 0), combined(640, 0, 1), combined(640, 480, 0.5f));
    raster_triangle_setup(combined(0, 0, 0), combined(640, 480, 0.5f), combined(0, 480, 1));
    raster_flush();
  }
  s.texture_stages[0] = Nv2aTextureStage{};
  s.combiner_control_set = 0;
  s.fog_enable = 0;
  raster_combiner_path_for_test(CombinerRows::kAvx512);
  const double pixels = static_cast<double>(state.iterations()) * 640 * 480;
  state.SetItemsProcessed(static_cast<int64_t>(pixels));
  state.counters["x_demand"] =
      benchmark::Counter(pixels / kDemand, benchmark::Counter::kIsRate);
}

// Per raster-thread count, as BM_FillRate, the widest row loop this processor runs.
void BM_FillRateCombiners(benchmark::State& state) {
  fill_combiners(state, static_cast<int>(state.range(0)), CombinerRows::kAvx512);
}
BENCHMARK(BM_FillRateCombiners)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime();

// On one thread through each row loop: the one-pixel path (0), SSE2 (1), AVX2 (2) and AVX-512 (3),
// each where the processor runs it (else the widest it does, as the label says).
void BM_FillRateCombinersRows(benchmark::State& state) {
  fill_combiners(state, 1, static_cast<CombinerRows>(state.range(0)));
}
BENCHMARK(BM_FillRateCombinersRows)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseRealTime();

// The same on one thread with every column of the bounding box tested (no row runs).
void BM_FillRateEveryColumn(benchmark::State& state) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  use_threads(1);
  raster_span_skip_for_test(false);
  surface_640x480();
  for (auto _ : state) {
    raster_triangle_setup(vertex(0, 0, 0), vertex(640, 0, 1), vertex(640, 480, 0.5f));
    raster_triangle_setup(vertex(0, 0, 0), vertex(640, 480, 0.5f), vertex(0, 480, 1));
    raster_flush();
  }
  raster_span_skip_for_test(true);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_FillRateEveryColumn)->UseRealTime();

// A square of side pixels as two triangles, against the threshold on the sum of the triangles'
// bounding boxes: 63 x 63 (2 x 3,969 = 7,938) stays on the device thread, 65 x 65 (2 x 4,225 =
// 8,450) goes to the workers (16 threads).
void BM_Threshold(benchmark::State& state) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  use_threads(16);
  surface_640x480();
  const float side = static_cast<float>(state.range(0));
  for (auto _ : state) {
    raster_triangle_setup(vertex(0, 0, 0), vertex(side, 0, 1), vertex(side, side, 0.5f));
    raster_triangle_setup(vertex(0, 0, 0), vertex(side, side, 0.5f), vertex(0, side, 1));
    raster_flush();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * side * side));
}
BENCHMARK(BM_Threshold)->Arg(63)->Arg(65)->UseRealTime();

void BM_Memcpy256x256(benchmark::State& state) {
  std::vector<uint32_t> src(256 * 256, 0x12345678), dst(256 * 256);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 256 * 256 * 4);
}
BENCHMARK(BM_Memcpy256x256);

// Bytes are those of the decoded A8R8G8B8 image. The kernels are the best this processor runs
// (AVX-512 for palette, YUV, DXT, 16-bit and swizzled 32-bit where it has every feature they use,
// AVX2 where it has that); BM_TextureDecodeAvx2 measures the AVX2 ones alone that processors
// without those AVX-512 features run, BM_TextureDecodeSse2 the SSE2 ones that processors without
// AVX2 run.
void decode_image(benchmark::State& state, TextureDecodePath path) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  texture_decode_path_for_test(path);
  const uint32_t format = static_cast<uint32_t>(state.range(0));
  uint8_t* data = gpu_guest_ptr(kTexture);
  for (uint32_t i = 0; i < 256 * 256 * 4 + 1024; ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  GpuTextureDesc d{};
  d.address = kTexture;
  d.width = d.height = 256;
  d.format = format;
  d.pitch = 256 * tex_bytes_per_texel(format);
  d.levels = 1;
  d.palette = kTexture + 256 * 256 * 4;
  std::vector<uint32_t> out(256 * 256);
  for (auto _ : state) {
    if (!texture_decode_image(d, out.data())) {
      texture_decode_path_for_test(TextureDecodePath::kBest);
      return state.SkipWithError("decode");
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  texture_decode_path_for_test(TextureDecodePath::kBest);
  state.SetBytesProcessed(state.iterations() * 256 * 256 * 4);
}
void BM_TextureDecode(benchmark::State& state) { decode_image(state, TextureDecodePath::kBest); }
void BM_TextureDecodeSse2(benchmark::State& state) {
  decode_image(state, TextureDecodePath::kSse2);
}
void BM_TextureDecodeAvx2(benchmark::State& state) {
  decode_image(state, TextureDecodePath::kAvx2);
}
void decode_formats(benchmark::internal::Benchmark* b) {
  b->ArgName("format")
    ->Arg(0x06)   // A8R8G8B8, swizzled
    ->Arg(0x12)   // A8R8G8B8, linear
    ->Arg(0x05)   // R5G6B5, swizzled
    ->Arg(0x11)   // R5G6B5, linear
    ->Arg(0x04)   // A4R4G4B4, swizzled
    ->Arg(0x0B)   // 8-bit palette
    ->Arg(0x00)   // Y8, swizzled
    ->Arg(0x0C)   // DXT1
    ->Arg(0x0E)   // DXT3
    ->Arg(0x0F)   // DXT5
    ->Arg(0x24)   // YUV 4:2:2
    ->Arg(0x13)   // Y8, linear
    ->Arg(0x02)   // A1R5G5B5, swizzled
    ->Arg(0x03)   // X1R5G5B5, swizzled
    ->Arg(0x10)   // A1R5G5B5, linear
    ->Arg(0x1D)   // A4R4G4B4, linear
    ->Arg(0x25);  // YUV 4:2:2, the other byte order
}
BENCHMARK(BM_TextureDecode)->Apply(decode_formats);
BENCHMARK(BM_TextureDecodeSse2)->Apply(decode_formats);
BENCHMARK(BM_TextureDecodeAvx2)->Apply(decode_formats);

}  // namespace

BENCHMARK_MAIN();
