// The draw pipeline's roads (vertex-program batches to a recording back end, the reasons that
// send a primitive to the processor), texture sampling by stage programs, the alpha test, fog and
// the register combiners on rasterised pixels, the clear's raster self-test and the renderer's
// summary in the GPU report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/dump_path_testing.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_diag.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/pipeline.h"
#include "runtime/gpu/software/raster.h"
#include "runtime/gpu/software/sw_diag.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/vsh.h"

namespace {

constexpr uint32_t kSurface = 0x80200000u;
constexpr uint32_t kVerts = 0x80600000u;
constexpr uint32_t kTex = 0x80700000u;

struct Recorded {
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<float> batch_vertices;
  bool had_batch = false;
  uint32_t batch_vertex_count = 0, attribute_count = 0;
};
std::vector<Recorded> g_draws;
int g_prepare_answer = 1;
int g_prepares = 0;

int record_draw(const GpuSurfaceDesc*, const GpuDrawArgs* a) {
  Recorded r;
  r.vertices.assign(a->vertices, a->vertices + a->vertex_count);
  if (a->batch) {
    r.had_batch = true;
    r.indices.assign(a->batch->indices, a->batch->indices + a->batch->index_count);
    r.batch_vertex_count = a->batch->vertex_count;
    r.attribute_count = a->batch->attribute_count;
    r.batch_vertices.assign(a->batch->vertices,
                            a->batch->vertices + 4 * a->batch->vertex_count * a->batch->attribute_count);
  }
  g_draws.push_back(r);
  return 0;
}
int record_prepare(uint64_t, const uint32_t*, uint32_t, uint32_t) {
  ++g_prepares;
  return g_prepare_answer;
}

class PipelineTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    for (const char* n : kSwitches) test_setenv(n, nullptr);
    use_device(pipeline_config());
    prepare();
  }
  // The fixture's device on one raster thread.
  static GpuConfig pipeline_config() {
    GpuConfig c = default_config();
    c.raster_threads = 1;
    return c;
  }
  // The executor's defaults and a cleared 64 x 64 surface in the current device.
  static void prepare() {
    nv2a_method_execute(0, 0x100, 0);
    g_draws.clear();
    g_prepare_answer = 1;
    g_prepares = 0;
    Nv2aState& s = nv2a_state();
    s.surface_format = 0x108;
    s.surface_pitch = 64 * 4;
    s.surface_color_offset = kSurface;
    s.clip_w = s.clip_h = 64;
    std::memset(gpu_guest_ptr(kSurface), 0, 64 * 64 * 4);
  }
  void TearDown() override {
    gpu_set_backend(nullptr);
    for (const char* n : kSwitches) test_setenv(n, nullptr);
    GpuTest::TearDown();
  }
  // A device whose texture dumps take `prefix`, with its stage 0 a linear A8R8G8B8 texture of
  // 3 x 2 texels at kTex that no draw used yet.
  static void dump_prefix(const std::string& prefix) {
    GpuConfig config = pipeline_config();
    config.tex_dump = prefix;
    use_device(config);
    prepare();
    const uint32_t texels[2][3] = {{0xFF102030, 0x80FF0000, 0x00FFFFFF},
                                   {0xFF000000, 0xFFFFFFFF, 0x40808080}};
    for (uint32_t i = 0; i < 6; ++i) wr(kTex + 4 * i, texels[i / 3][i % 3]);
    Nv2aTextureStage& st = nv2a_state().texture_stages[0];
    st = Nv2aTextureStage{};
    st.address = kTex;
    st.format = 0x12;  // linear A8R8G8B8
    st.width = 3;
    st.height = 2;
    st.pitch = 12;
    st.usable = 1;
  }
  // The dump folder, which the Direct3D 11 back end reads too, is read where a dump is written.
  static constexpr const char* kSwitches[] = {"RECOMP_GPU_DUMP_DIR"};
  // A one-instruction program: the position is input 0.
  static void position_program() {
    vsh_program_load(0);
    const uint32_t w[4] = {0, 0x1B | (1u << 21), (0x1Bu << 2) | (0x1Bu << 17) | (2u << 26),
                           1u | (1u << 11) | (0xFu << 12)};
    for (uint32_t x : w) vsh_program_upload(x);
    vsh_program_start(0);
    nv2a_state().transform_mode = 2;
  }
  static void positions(std::initializer_list<std::initializer_list<float>> ps) {
    uint32_t i = 0;
    for (const auto& p : ps) {
      uint32_t k = 0;
      for (float f : p) wr(kVerts + 16 * i + 4 * k++, fbits(f));
      ++i;
    }
    nv2a_state().vertex_arrays[0] = {kVerts, 2, 4, 16};
  }
  static void indices(uint32_t primitive, std::initializer_list<uint32_t> list) {
    Nv2aState& s = nv2a_state();
    s.draw_primitive = primitive;
    s.draw_index_count = 0;
    for (uint32_t i : list) s.draw_indices[s.draw_index_count++] = i;
  }
  static uint32_t px(uint32_t x, uint32_t y) { return rd(kSurface + 256 * y + 4 * x); }
};

TEST_F(PipelineTest, VertexProgramBatchGoesToTheBackEnd) {
  GpuBackendOps ops;
  ops.draw = record_draw;
  ops.prepare_vertex_program = record_prepare;
  gpu_set_backend(&ops);
  position_program();
  positions({{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}, {4, 4, 4, 1}, {5, 5, 5, 1},
             {6, 6, 6, 1}, {7, 7, 7, 1}});
  // A strip of 5 on indices 3..7: turned every second triangle, rebased to index 3.
  indices(6, {3, 4, 5, 6, 7});
  sw_draw();
  ASSERT_EQ(g_draws.size(), 1u);
  const Recorded& r = g_draws[0];
  ASSERT_TRUE(r.had_batch);
  EXPECT_EQ(r.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
  EXPECT_EQ(r.batch_vertex_count, 5u);
  EXPECT_EQ(r.attribute_count, 1u);
  EXPECT_EQ(r.batch_vertices[4 * 2 + 0], 5.0f);  // vertex 5, x
  EXPECT_EQ(sw_stats().program_batches, 1u);
  EXPECT_EQ(sw_stats().triangles_rasterised, 3u);

  // Indices 5 and 0x20005: too many vertices; the processor transforms each referenced index and
  // the back end gets pre-transformed vertices.
  for (uint32_t i = 0; i < 4; ++i) wr(kVerts + 16 * 0x20005 + 4 * i, fbits(i == 3 ? 1.0f : 9.0f));
  positions({{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}, {4, 4, 4, 1}, {10, 0, 0, 1}});
  indices(5, {5, 0x20005, 1});
  sw_draw();
  ASSERT_EQ(g_draws.size(), 2u);
  EXPECT_FALSE(g_draws[1].had_batch);
  ASSERT_EQ(g_draws[1].vertices.size(), 3u);
  EXPECT_EQ(g_draws[1].vertices[0].x, 10.0f);
  EXPECT_EQ(g_draws[1].vertices[1].x, 9.0f);
  EXPECT_EQ(sw_stats().cpu_transform_reasons[6][0], 1u);
  EXPECT_EQ(sw_stats().cpu_transform_reasons[6][1], 3u);

  // A refused program is drawn on the processor; so is every program with RECOMP_GPU_VSH=0,
  // counted as fixed-function.
  g_prepare_answer = 0;
  indices(5, {0, 1, 2});
  sw_draw();
  EXPECT_EQ(sw_stats().cpu_transform_reasons[5][0], 1u);
  sw_stats() = SwStats{};
  sw_pipeline_gpu_vsh_for_test(false);
  const int prepares = g_prepares;
  sw_draw();
  EXPECT_EQ(g_prepares, prepares);
  EXPECT_EQ(sw_stats().cpu_transform_reasons[0][0], 1u);
  // Lines draw nothing on any road.
  const size_t draws = g_draws.size();
  indices(2, {0, 1, 2, 3});
  sw_draw();
  EXPECT_EQ(g_draws.size(), draws);
}

// A transformed vertex as a back end gets it: the position with 1/w, the colours packed, stage 0's
// coordinates in texels for an image whose size its format gives (swizzled or compressed: s by
// the width, t by the height; each side its own) and as they are for a linear one, and the four
// coordinate sets unchanged.
TEST_F(PipelineTest, TransformedVerticesCarryStageZeroCoordinatesInTexels) {
  TransformedVertex v{};
  v.x = 10.0f;
  v.y = 20.0f;
  v.z = 0.5f;
  v.w = 4.0f;
  const float diffuse[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float specular[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  std::memcpy(v.diffuse, diffuse, sizeof diffuse);
  std::memcpy(v.specular, specular, sizeof specular);
  const float tex[4][4] = {{0.5f, 0.25f, 0.75f, 1.0f},
                           {0.125f, 2.0f, 0.0f, 1.0f},
                           {3.0f, 4.0f, 5.0f, 6.0f},
                           {-1.0f, -2.0f, -3.0f, -4.0f}};
  std::memcpy(v.tex, tex, sizeof tex);
  struct Case {
    uint32_t format, width, height;
    float u, v;
  };
  const Case cases[] = {
      {0x06, 64, 16, 32.0f, 4.0f},     // swizzled A8R8G8B8, wider than high
      {0x0C, 8, 128, 4.0f, 32.0f},     // DXT1, higher than wide
      {0x12, 64, 16, 0.5f, 0.25f},     // linear A8R8G8B8: as given
  };
  for (const Case& k : cases) {
    Nv2aTextureStage& st = nv2a_state().texture_stages[0];
    st = Nv2aTextureStage{};
    st.format = k.format;
    st.width = k.width;
    st.height = k.height;
    GpuVertex out;
    std::memset(&out, 0xCD, sizeof out);
    gpu_vertex_from_transformed(v, &out);
    EXPECT_EQ(out.u, k.u) << std::hex << k.format;
    EXPECT_EQ(out.v, k.v) << std::hex << k.format;
    EXPECT_EQ(out.x, 10.0f);
    EXPECT_EQ(out.y, 20.0f);
    EXPECT_EQ(out.z, 0.5f);
    EXPECT_EQ(out.rhw, 0.25f);
    EXPECT_EQ(out.diffuse, 0xFFFF0000u);
    EXPECT_EQ(out.specular, 0x000000FFu);
    EXPECT_EQ(std::memcmp(out.tex, tex, sizeof tex), 0) << std::hex << k.format;
  }
}

// Without a back end the program runs in the interpreter and the triangle is rasterised.
TEST_F(PipelineTest, InterpretedProgramIsRasterised) {
  position_program();
  positions({{2, 2, 0, 1}, {30, 2, 0, 1}, {2, 30, 0, 1}});
  const uint32_t diffuse = 0xFF204080;
  for (uint32_t i = 0; i < 3; ++i) wr(kVerts + 0x100 + 4 * i, diffuse);
  nv2a_state().vertex_arrays[3] = {kVerts + 0x100, 0, 4, 4};
  indices(5, {0, 1, 2});
  sw_draw();
  // The program writes no colour: oD0 stays (0, 0, 0, 1).
  EXPECT_EQ(px(5, 5), 0xFF000000u);
  EXPECT_EQ(px(40, 40), 0u);
  EXPECT_EQ(sw_stats().tri_drawn, 1u);
  float last[3][4];
  ASSERT_TRUE(sw_last_positions(last));
  EXPECT_EQ(last[1][0], 30.0f);
}

TEST_F(PipelineTest, StageProgramsSample) {
  Nv2aState& s = nv2a_state();
  Nv2aTextureStage& st = s.texture_stages[0];
  // A linear 2 x 2 ARGB texture, nearest and bilinear.
  wr(kTex, 0xFF000000);
  wr(kTex + 4, 0xFFFF0000);
  wr(kTex + 8, 0xFF0000FF);
  wr(kTex + 12, 0xFFFFFFFF);
  st = Nv2aTextureStage{};
  st.address = kTex;
  st.format = 0x12;
  st.width = st.height = 2;
  st.pitch = 8;
  st.address_u = st.address_v = 3;
  st.usable = 1;
  s.combiners[53] = 1;  // stage 0: projective 2D
  float out[4];
  const float at[4] = {1.0f, 0.5f, 0, 1};
  ASSERT_TRUE(texture_stage_sample(0, at, out));
  EXPECT_FLOAT_EQ(out[0], 1.0f);  // nearest: texel (1, 0)
  st.filter = 2u << 24;
  ASSERT_TRUE(texture_stage_sample(0, at, out));
  EXPECT_FLOAT_EQ(out[0], 0.5f);  // halfway between (0, 0) and (1, 0)
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  const float middle[4] = {1.0f, 1.0f, 0, 1};
  texture_stage_sample(0, middle, out);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
  // q = 0 samples at (s, t); q = 2 divides.
  st.filter = 0;
  const float q0[4] = {1.5f, 1.5f, 0, 0}, q2[4] = {3.0f, 0.0f, 0, 2};
  texture_stage_sample(0, q0, out);
  EXPECT_FLOAT_EQ(out[1], 1.0f);  // texel (1, 1) is white
  texture_stage_sample(0, q2, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);  // texel (1, 0)
  // Coordinates no integer holds (NaN, far beyond the int range) convert as the processor
  // converts them, to the integer indefinite, which the clamp takes to column 0: texel (0, 1),
  // blue, by nearest and (but for NaN, whose weights are NaN) by linear filtering.
  for (const uint32_t filter : {0u, 2u << 24}) {
    st.filter = filter;
    for (const float far : {std::nanf(""), 1e10f, -1e10f}) {
      const float c[4] = {far, 1.5f, 0, 1};
      ASSERT_TRUE(texture_stage_sample(0, c, out));
      if (filter != 0 && std::isnan(far)) continue;
      EXPECT_FLOAT_EQ(out[0], 0.0f) << far << " filter " << filter;
      EXPECT_FLOAT_EQ(out[2], 1.0f) << far << " filter " << filter;
    }
  }
  st.filter = 0;
  // An unusable stage samples white.
  st.usable = 0;
  texture_stage_sample(0, at, out);
  EXPECT_FLOAT_EQ(out[2], 1.0f);
  // Cube map: a 4 x 4 swizzled face takes 128 bytes; +t picks face 2 at its centre.
  st = Nv2aTextureStage{};
  st.address = kTex;
  st.format = 0x06;
  st.width = st.height = 4;
  st.cube_map = 1;
  st.usable = 1;
  st.address_u = st.address_v = 3;
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t i = 0; i < 16; ++i) wr(kTex + 128 * face + 4 * i, 0xFF000000u | face);
  s.combiners[53] = 3;
  struct CubeCase {
    float s, t, r;
    uint32_t face;
  };
  const CubeCase cube[] = {{2, 0.5f, 0.5f, 0}, {-2, 0.5f, 0.5f, 1}, {0.1f, 3, 0.5f, 2},
                           {0.1f, -3, 0.5f, 3}, {0.1f, 0.5f, 4, 4}, {0.1f, 0.5f, -4, 5},
                           {1, 1, 1, 0}};
  for (const CubeCase& c : cube) {
    const float coords[4] = {c.s, c.t, c.r, 1};
    texture_stage_sample(0, coords, out);
    EXPECT_FLOAT_EQ(out[2] * 255.0f, static_cast<float>(c.face)) << c.s << " " << c.t << " " << c.r;
  }
  // Clip plane: bit set kills at >= 0, clear kills at < 0.
  s.combiners[53] = 5;
  s.shader_clip_plane_mode = 1;
  const float positive[4] = {0.5f, 0, 0, 0}, negative[4] = {-0.5f, 0, 0, 0};
  EXPECT_FALSE(texture_stage_sample(0, positive, out));
  s.shader_clip_plane_mode = 0;
  EXPECT_TRUE(texture_stage_sample(0, positive, out));
  EXPECT_FALSE(texture_stage_sample(0, negative, out));
  // Mode 4 passes the coordinates through, clamped.
  s.combiners[53] = 4;
  const float through[4] = {2, -1, 0.25f, 0.5f};
  texture_stage_sample(0, through, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);
}

// Rasterised pixels: the alpha test discards, and fog mixes the fog colour in through the final
// combiner (out = fog.a * diffuse + (1 - fog.a) * fog.rgb).
TEST_F(PipelineTest, AlphaTestAndFogThroughTheCombiners) {
  Nv2aState& s = nv2a_state();
  auto tri = [](float alpha, float fog) {
    TransformedVertex v[3] = {};
    const float xy[3][2] = {{0, 0}, {16, 0}, {0, 16}};
    for (int i = 0; i < 3; ++i) {
      v[i].x = xy[i][0];
      v[i].y = xy[i][1];
      v[i].w = 1;
      v[i].diffuse[0] = v[i].diffuse[1] = v[i].diffuse[2] = 1;
      v[i].diffuse[3] = alpha;
      v[i].fog[0] = fog;
    }
    raster_triangle_setup(v[0], v[1], v[2]);
    raster_flush();
  };
  s.alpha_test_enable = 1;
  s.alpha_func = 0x204;  // greater
  s.alpha_ref = 0x80;
  tri(0.25f, 0);
  EXPECT_EQ(px(1, 1), 0u);
  tri(0.75f, 0);
  EXPECT_EQ(px(1, 1), 0xBFFFFFFFu);
  s.alpha_test_enable = 0;

  s.combiner_control_set = 1;
  s.combiners[52] = 0;
  s.combiners[48] = 0x13040300;  // a = fog alpha, b = diffuse, c = fog colour, d = zero
  s.combiners[49] = 0x00001400;  // g = diffuse alpha
  s.fog_enable = 1;
  s.fog_mode = 0;  // linear: scale x c + bias - 1
  s.fog_scale = fbits(1.0f);
  s.fog_bias = fbits(1.0f);
  s.fog_color = 0x000000FF;  // red in the low byte
  tri(1.0f, 0.25f);
  EXPECT_EQ(px(1, 1), 0xFFFF4040u);
  raster_no_combiners_for_test(true);
  tri(1.0f, 0.25f);
  EXPECT_EQ(px(1, 1), 0xFFFFFFFFu);
}

// The software clear's raster self-test draws its magenta triangle after the clear.
TEST_F(PipelineTest, ClearRasterSelfTest) {
  GpuConfig config = pipeline_config();
  config.raster_test = true;
  use_device(config);
  prepare();
  Nv2aState& s = nv2a_state();
  s.clear_color = 0xFF102030;
  ::testing::internal::CaptureStderr();
  nv2a_clear(0xF0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("  [GPU] raster self-test: triangle (32,10) (54,54) (10,54) into 0x80200000 4bpp"),
            std::string::npos)
      << log;
  EXPECT_EQ(px(32, 40), 0xFFFF00FFu);
  EXPECT_EQ(px(2, 2), 0xFF102030u);
}

// The renderer's lines in the GPU report, with the counters of a screen-space draw.
TEST_F(PipelineTest, ReportCarriesTheRendererSummary) {
  positions({{0, 0, 0, 1}, {40, 0, 0, 1}, {0, 40, 0, 1}});
  indices(5, {0, 1, 2});
  sw_draw();
  ::testing::internal::CaptureStderr();
  nv2a_report();
  const std::string log = ::testing::internal::GetCapturedStderr();
  for (const char* line :
       {"[GPU] brightest pixel written 0xFFFFFFFF\n",
        "[GPU] 820 pixels written; draw surface 0x80200000 -> 0x80200000",
        "[GPU] rasterised 1 triangles; 0 batches skipped as not screen-space, 0 triangles fully "
        "off-surface\n",
        "[GPU] batches: 0 textured, 1 with no texcoords, 0 with texcoords but no usable stage\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A new stage-0 texture is dumped as a 24-bit bottom-up BMP, read back whole: the header's words,
// then each texel over mid-grey by its alpha, rows of three pixels padded by three bytes.
TEST_F(PipelineTest, TextureDumpIsABottomUpBitmapOverGrey) {
  const std::filesystem::path folder = test_temp_path("tex_dumps");
  std::filesystem::create_directories(folder);
  const std::string prefix = (folder / "t").string();
  dump_prefix(prefix);
  ::testing::internal::CaptureStderr();
  tex_use_track();
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string file = prefix + "00_80700000_fmt12.bmp";
  EXPECT_EQ(log, "  [TEXDUMP] " + file + " (3x2 fmt 0x12)\n");
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  in.close();
  const std::vector<uint8_t> want = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file size, reserved, pixel offset
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,  // info size, width, height, planes, bits
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // The second row first (blue, green, red), then the first.
      0, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 0,
      48, 32, 16, 63, 63, 191, 128, 128, 128, 0, 0, 0};
  EXPECT_EQ(b, want);
  std::filesystem::remove_all(folder);
}

// A texture dump's path up to the system's 259 characters is written; from a prefix that makes
// it longer none is, neither there nor where a path cut short would lead, and one line says so
// the first time.
TEST_F(PipelineTest, TextureDumpPathsUpToTheSystemsLimit) {
  std::string prefix;
  uint32_t dumps = 0;
  dump_path_limit_cases(
      {.units = 23,  // the separator, "t" and "00_80700000_fmt12.bmp"
       .start =
           [&](const std::string& folder) {
             prefix = folder + LongFolders::kSeparator + "t";
             dumps = 0;
             dump_prefix(prefix);
             return prefix;
           },
       .next =
           [&] {
             char name[32];
             std::snprintf(name, sizeof name, "%02u_80700000_fmt12.bmp", dumps);
             return prefix + name;
           },
       .dump = [&] { tex_dump(dumps++); },
       .written =
           [](const std::string& path) { return "  [TEXDUMP] " + path + " (3x2 fmt 0x12)\n"; },
       .who = "  [TEXDUMP] RECOMP_TEX_DUMP",
       .why = "a texture dump's path from that prefix passes 259 characters; the texture dumps "
              "are not written",
       .cut = 1023},
      test_temp_path("tex_dump_limit").string());
}

// A spike dump's path in the dump folder up to the system's 259 characters is written; from a
// folder that makes it longer none is, neither there nor where a path cut short would lead, and
// one line says so the first time.
TEST_F(PipelineTest, SpikeDumpPathsUpToTheSystemsLimit) {
  dump_path_limit_cases(
      {.units = 13,  // the separator and "spk0_hit.txt"
       .start =
           [](const std::string& folder) {
             test_setenv("RECOMP_GPU_DUMP_DIR", folder.c_str());
             use_device(pipeline_config());
             prepare();
             return folder;
           },
       .next = [] { return gpu_dump_path("spk0_hit.txt"); },
       .dump = [] { spike_dump(0x1234, 30, "hit", 0, nullptr, 0); },
       .written = [](const std::string&) { return std::string(); },
       .who = "[spike] RECOMP_GPU_DUMP_DIR",
       .why = "a spike dump's path there passes 259 characters; the spike dumps are not written",
       .cut = 1023},
      test_temp_path("spike_dump_limit").string());
}

// The spike detector reports a stretched triangle of a vertex-program batch and dumps the far
// vertex's inputs, the constants and the program into the dump folder.
TEST_F(PipelineTest, SpikeDetectorReportsAStretchedTriangle) {
  // A folder of this test's process, so that another run of the program at the same time keeps
  // its own dumps.
  const std::filesystem::path folder = test_temp_path("spike_dumps");
  std::filesystem::create_directories(folder);
  GpuConfig config = pipeline_config();
  config.spike = true;
  use_device(config);
  prepare();
  test_setenv("RECOMP_GPU_DUMP_DIR", folder.string().c_str());
  std::remove(gpu_dump_path("spk0_hit.txt").c_str());
  GpuBackendOps ops;
  ops.draw = record_draw;
  ops.prepare_vertex_program = record_prepare;
  gpu_set_backend(&ops);
  position_program();
  Nv2aState& s = nv2a_state();
  s.draw_primitive = 5;
  s.draw_index_count = 30;
  for (uint32_t t = 0; t < 10; ++t) {
    const float x = t < 9 ? 10.0f + 20.0f * static_cast<float>(t) : 100.0f;
    const float corners[3][2] = {{x, 100}, {x + 2, 100}, {t < 9 ? x : 500.0f, t < 9 ? 102.0f : 102.0f}};
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t v = 3 * t + c;
      wr(kVerts + 16 * v, fbits(corners[c][0]));
      wr(kVerts + 16 * v + 4, fbits(corners[c][1]));
      wr(kVerts + 16 * v + 8, 0);
      wr(kVerts + 16 * v + 12, fbits(1.0f));
      s.draw_indices[v] = v;
    }
  }
  s.vertex_arrays[0] = {kVerts, 2, 4, 16};
  ::testing::internal::CaptureStderr();
  sw_draw();
  const std::string log = ::testing::internal::GetCapturedStderr();
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llX",
                static_cast<unsigned long long>(vsh_program_info().hash));
  const std::string line = std::string("[spike] prog ") + hash +
                           " batch 30 verts tri 9/10 avg edge 2.0 long 402.0: fv vertex 29 (guest "
                           "29) at 500.0 102.0 0.0 w 1.00000; others 100.0 100.0, 102.0 100.0\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_NE(log.find("  in0 500 102 0 1\n"), std::string::npos) << log;
  std::ifstream dump(gpu_dump_path("spk0_hit.txt"));
  ASSERT_TRUE(dump.good());
  std::string first, second;
  std::getline(dump, first);
  std::getline(dump, second);
  EXPECT_EQ(first, std::string("prog ") + hash + " nverts 30 vertex 29");
  EXPECT_EQ(second, "in0 500 102 0 1");
  ASSERT_EQ(g_draws.size(), 1u);  // the batch still went to the back end
  dump.close();
  std::filesystem::remove_all(folder);
}

}  // namespace
