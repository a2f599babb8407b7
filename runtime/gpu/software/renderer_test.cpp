// The software renderer drawing into a colour surface in guest memory, compared pixel by pixel
// with images worked out by hand: coverage and edges, the clip's right border, the window clip,
// clipping at w < 0, depth and colour masks, the fragment operations, the surface guard, vertex
// fetch, the back-end hand-over, identical bytes on 1 and 16 raster threads and the same brightest
// pixel on any thread count, the fast row loops against the one-pixel path (surfaces off 4-byte
// boundaries too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_diag.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/cpu_vector.h"
#include "runtime/gpu/software/pipeline.h"
#include "runtime/gpu/software/raster.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/software/vertex.h"
#include "runtime/gpu/vsh.h"

namespace {

constexpr uint32_t kSurface = 0x80200000u;
constexpr uint32_t kVerts = 0x80600000u;

// A linear congruential sequence for the random-draw tests: 24 bits at a time, or a float in
// [0, 1) made of them.
struct Lcg {
  uint32_t seed;
  uint32_t bits() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  float unit() { return static_cast<float>(bits()) / static_cast<float>(1u << 24); }
};

// A software depth buffer of random depths over a 200x150 surface.
float* random_depths(Lcg& rng) {
  float* depth = soft_depth_buffer(true);
  for (uint32_t y = 0; y < 150; ++y)
    for (uint32_t x = 0; x < 200; ++x) depth[y * 1280 + x] = rng.unit();
  return depth;
}

// A random depth set-up: the test and the writes each on or off, any function, the pass count.
void random_depth_setup(Lcg& rng) {
  Nv2aState& s = nv2a_state();
  s.depth_test_enable = rng.bits() % 4 != 0;
  s.depth_mask = rng.bits() % 3 != 0;
  s.depth_func = 0x200 + rng.bits() % 8;
  s.zpass_count_enable = rng.bits() % 2;
}

// What a 200x150 draw left behind (its colour and depth bytes, with a depth buffer of 1280-float
// rows) and the renderer's counts, to hold a fast path to the one-pixel path.
struct DrawResult {
  std::vector<uint8_t> colour;
  std::vector<float> depth;
  uint64_t written, depth_failed, stored;
  uint32_t brightest, passed;
};

DrawResult draw_result(uint32_t surface, const float* depth) {
  DrawResult r;
  r.colour.assign(gpu_guest_ptr(surface), gpu_guest_ptr(surface) + 200 * 150 * 4);
  for (uint32_t y = 0; y < 150; ++y)
    r.depth.insert(r.depth.end(), depth + y * 1280, depth + y * 1280 + 200);
  const SwStats& stats = sw_stats();
  r.written = stats.pixels_written;
  r.depth_failed = stats.pixels_depth_failed;
  r.stored = stats.pixels_stored;
  r.brightest = stats.brightest;
  r.passed = nv2a_state().zpass_report_value;
  return r;
}

void expect_same_result(const DrawResult& fast, const DrawResult& plain) {
  EXPECT_TRUE(fast.colour == plain.colour);
  EXPECT_EQ(0, std::memcmp(fast.depth.data(), plain.depth.data(), fast.depth.size() * 4));
  EXPECT_EQ(fast.written, plain.written);
  EXPECT_EQ(fast.depth_failed, plain.depth_failed);
  EXPECT_EQ(fast.stored, plain.stored);
  EXPECT_EQ(fast.brightest, plain.brightest);
  EXPECT_EQ(fast.passed, plain.passed);
}

class RendererTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    use_renderer(renderer_config());
  }
  // The fixture's device on one raster thread.
  static GpuConfig renderer_config() {
    GpuConfig c = default_config();
    c.raster_threads = 1;
    return c;
  }
  // A new device with these switches, with the executor's defaults.
  static void use_renderer(const GpuConfig& config) {
    use_device(config);
    nv2a_method_execute(0, 0x100, 0);
  }
  // A linear 32-bit surface of w x h pixels.
  static void surface(uint32_t w, uint32_t h, uint32_t format = 0x108, uint32_t bpp = 4) {
    Nv2aState& s = nv2a_state();
    s.surface_format = format;
    s.surface_pitch = w * bpp;
    s.surface_color_offset = kSurface;
    s.clip_x = s.clip_y = 0;
    s.clip_w = w;
    s.clip_h = h;
    std::memset(gpu_guest_ptr(kSurface), 0, uint64_t{w} * h * bpp);
  }
  static uint32_t px(uint32_t x, uint32_t y) {
    return gpu_read32(kSurface + (y * nv2a_state().surface_pitch) + 4 * x);
  }
  static TransformedVertex tv(float x, float y, float z, float w, float r = 1, float g = 1,
                              float b = 1, float a = 1) {
    TransformedVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    v.diffuse[0] = r;
    v.diffuse[1] = g;
    v.diffuse[2] = b;
    v.diffuse[3] = a;
    return v;
  }
};

// Coverage: the pixels whose centres lie inside or on an edge, for either winding.
TEST_F(RendererTest, ScreenTriangleCoversPixelCentresOnAndInside) {
  surface(16, 16);
  for (bool reversed : {false, true}) {
    std::memset(gpu_guest_ptr(kSurface), 0, 16 * 16 * 4);
    float xs[3] = {0, 8, 0}, ys[3] = {0, 0, 8};
    if (reversed) std::swap(xs[1], xs[2]), std::swap(ys[1], ys[2]);
    raster_screen_triangle(xs, ys, 0xFF112233, nullptr);
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x)
        ASSERT_EQ(px(x, y), x + y <= 7 ? 0xFF112233u : 0u) << x << "," << y << " rev " << reversed;
  }
  // Two triangles sharing the diagonal both cover the pixels centred on it: with additive
  // blending those pixels take both colours.
  std::memset(gpu_guest_ptr(kSurface), 0, 16 * 16 * 4);
  Nv2aState& s = nv2a_state();
  s.blend_enable = 1;
  s.blend_sfactor = 1;
  s.blend_dfactor = 1;
  const float a_x[3] = {0, 4, 0}, a_y[3] = {0, 0, 4}, b_x[3] = {4, 4, 0}, b_y[3] = {0, 4, 4};
  raster_screen_triangle(a_x, a_y, 0xFF000010, nullptr);
  raster_screen_triangle(b_x, b_y, 0xFF000010, nullptr);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(px(x, y) & 0xFF, x + y == 3 ? 0x20u : 0x10u) << x << "," << y;
}

// Rasterised triangles stop at the clip's right edge and at column 1279.
TEST_F(RendererTest, BoundsStopAtTheClipAndTheDepthBufferWidth) {
  surface(1600, 4);
  Nv2aState& s = nv2a_state();
  raster_triangle_setup(tv(1200, 0, 0, 1), tv(1400, 0, 0, 1), tv(1400, 200, 0, 1));
  raster_flush();
  EXPECT_NE(px(1279, 0), 0u);
  EXPECT_EQ(px(1280, 0), 0u);
  EXPECT_EQ(px(1200, 1), 0u);
  s.clip_w = 1250;
  std::memset(gpu_guest_ptr(kSurface), 0, 1600 * 4 * 4);
  raster_triangle_setup(tv(1200, 0, 0, 1), tv(1400, 0, 0, 1), tv(1400, 200, 0, 1));
  raster_flush();
  EXPECT_NE(px(1249, 0), 0u);
  EXPECT_EQ(px(1250, 0), 0u);
}

// The summary's x, y and z ranges span the first vertex of each triangle that reaches the
// surface (the first one sets them; the other two vertices and dropped triangles do not count),
// and the report prints them.
TEST_F(RendererTest, SummaryRangesSpanTheFirstVertexOfEachTriangle) {
  surface(64, 64);
  raster_triangle_setup(tv(60, 60, 0.9f, 1), tv(61, 61, 0, 1), tv(62, 62, 0, 1));  // degenerate
  raster_triangle_setup(tv(63, 1, 0.1f, -1), tv(1, 1, 0, 1), tv(1, 63, 0, 1));    // behind the eye
  raster_triangle_setup(tv(10, 20, 0.5f, 1), tv(40, 20, 0, 1), tv(10, 50, 0, 1));
  raster_triangle_setup(tv(30, 8, 0.75f, 1), tv(2, 60, 0, 1), tv(55, 3, 0, 1));
  raster_triangle_setup(tv(5, 40, 0.25f, 1), tv(30, 40, 1, 1), tv(5, 63, 1, 1));
  raster_flush();
  const SwStats& st = sw_stats();
  EXPECT_EQ(st.tri_drawn, 3u);
  EXPECT_EQ(st.x_min, 5.0f);
  EXPECT_EQ(st.x_max, 30.0f);
  EXPECT_EQ(st.y_min, 8.0f);
  EXPECT_EQ(st.y_max, 40.0f);
  EXPECT_EQ(st.z_min, 0.25f);
  EXPECT_EQ(st.z_max, 0.75f);
  ::testing::internal::CaptureStderr();
  nv2a_report();
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find(" drawn; pixels "), std::string::npos) << report;
  EXPECT_NE(report.find(" depth-failed; x 5..30 y 8..40 z 0.25..0.75\n"), std::string::npos)
      << report;
}

// The title's scissor, the first window clip (minimum and inclusive maximum of each axis), keeps
// both kinds of triangle inside it; the window-clip type's bit 0, two zero words or a maximum
// below the minimum leave the surface clip alone.
TEST_F(RendererTest, TrianglesStayInsideTheWindowClip) {
  surface(32, 32);
  Nv2aState& s = nv2a_state();
  struct Case {
    uint32_t type, horizontal, vertical;
    uint32_t x0, y0, x1, y1;  // the pixels drawn: [x0, x1) x [y0, y1)
  };
  const Case cases[] = {
      {0, 4 | 9u << 16, 6 | 20u << 16, 4, 6, 10, 21},
      {1, 4 | 9u << 16, 6 | 20u << 16, 0, 0, 32, 32},
      {0, 0, 0, 0, 0, 32, 32},
      {0, 9 | 4u << 16, 6 | 20u << 16, 0, 0, 32, 32},
  };
  for (const Case& k : cases) {
    s.method_shadow[0x2B4 >> 2] = k.type;
    s.method_shadow[0x2C0 >> 2] = k.horizontal;
    s.method_shadow[0x2E0 >> 2] = k.vertical;
    for (bool screen : {false, true}) {
      std::memset(gpu_guest_ptr(kSurface), 0, 32 * 32 * 4);
      const float xs[4] = {-8, 40, -8, 40}, ys[4] = {-8, -8, 40, 40};
      for (int t = 0; t < 2; ++t) {
        if (screen) {
          const float tx[3] = {xs[t], xs[1 + t], xs[2 + t]}, ty[3] = {ys[t], ys[1 + t], ys[2 + t]};
          raster_screen_triangle(tx, ty, 0xFF112233, nullptr);
        } else {
          raster_triangle_setup(tv(xs[t], ys[t], 0, 1), tv(xs[1 + t], ys[1 + t], 0, 1),
                                tv(xs[2 + t], ys[2 + t], 0, 1));
        }
      }
      raster_flush();
      uint32_t wrong = 0;
      for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
          const bool inside = x >= k.x0 && x < k.x1 && y >= k.y0 && y < k.y1;
          wrong += (px(x, y) != 0) != inside ? 1 : 0;
        }
      EXPECT_EQ(wrong, 0u) << "type " << k.type << " clip " << std::hex << k.horizontal << " "
                           << k.vertical << (screen ? " screen" : " transformed");
    }
  }
}

// A vertex behind the eye clips the triangle to a quadrilateral drawn as two triangles; three
// vertices at w <= 0.001 drop it.
TEST_F(RendererTest, NearPlaneClipping) {
  GpuConfig no_clip = renderer_config();
  no_clip.clip_near_z = false;
  use_renderer(no_clip);
  surface(64, 64);
  SwStats& st = sw_stats();
  clip_near_triangle(tv(10, 10, 0, 2), tv(50, 10, 0, 2), tv(30, 50, 0, -1));
  raster_flush();
  EXPECT_EQ(st.tri_drawn, 2u);
  EXPECT_EQ(st.tri_behind_eye, 0u);
  // The part in front of the eye projects away from c, above the edge a-b.
  EXPECT_NE(px(30, 5), 0u);
  EXPECT_EQ(px(30, 11), 0u);
  clip_near_triangle(tv(10, 10, 0, 0.0005f), tv(50, 10, 0, -2), tv(30, 50, 0, 0.0001f));
  EXPECT_EQ(st.tri_behind_eye, 1u);
  EXPECT_EQ(st.tri_drawn, 2u);
  // w = 0.001 exactly is inside: drawn unclipped.
  clip_near_triangle(tv(10, 10, 0, 0.001f), tv(50, 10, 0, 0.001f), tv(30, 50, 0, 0.001f));
  EXPECT_EQ(st.tri_drawn, 3u);
}

// The depth test, the depth write mask and the colour mask: with every colour channel off, depth
// is still tested and written.
TEST_F(RendererTest, DepthAndColourMasks) {
  surface(8, 8);
  Nv2aState& s = nv2a_state();
  s.depth_test_enable = 1;
  s.depth_mask = 1;
  s.depth_func = 0x201;  // less
  float* depth = soft_depth_buffer(true);
  ASSERT_NE(depth, nullptr);
  s.color_mask = 0;
  raster_triangle_setup(tv(0, 0, 5, 1), tv(8, 0, 5, 1), tv(0, 8, 5, 1));
  raster_flush();
  EXPECT_EQ(px(0, 0), 0u);
  EXPECT_EQ(depth[0], 5.0f);
  s.color_mask = 0x00010101;  // alpha off: the destination's alpha byte stays
  wr(kSurface, 0x7F000000);
  raster_triangle_setup(tv(0, 0, 7, 1, 0, 0, 1, 1), tv(8, 0, 7, 1, 0, 0, 1, 1), tv(0, 8, 7, 1, 0, 0, 1, 1));
  raster_flush();
  EXPECT_EQ(px(0, 0), 0x7F000000u);  // depth 7 fails against 5
  EXPECT_EQ(sw_stats().pixels_depth_failed, 36u);
  raster_triangle_setup(tv(0, 0, 3, 1, 0, 0, 1, 1), tv(8, 0, 3, 1, 0, 0, 1, 1), tv(0, 8, 3, 1, 0, 0, 1, 1));
  raster_flush();
  EXPECT_EQ(px(0, 0), 0x7F0000FFu);
  EXPECT_EQ(depth[0], 3.0f);
  // With the depth test off the draw writes no depth, whatever the write mask says (the
  // console's rule, and Direct3D's), on the one-pixel, four-pixel and eight-pixel row loops.
  s.depth_test_enable = 0;
  s.color_mask = 0x01010101;
  for (const int path : {0, 1, 2}) {
    raster_fast_path_for_test(path != 0);
    raster_wide_path_for_test(path == 2);
    const uint32_t g = static_cast<uint32_t>(path) * 0x40;
    raster_triangle_setup(tv(0, 0, 1, 1, 0, g / 255.0f, 1, 1), tv(8, 0, 1, 1, 0, g / 255.0f, 1, 1),
                          tv(0, 8, 1, 1, 0, g / 255.0f, 1, 1));
    raster_flush();
    EXPECT_EQ(px(0, 0), 0xFF0000FFu | (g << 8)) << path;  // the colour is written
    EXPECT_EQ(depth[0], 3.0f) << path;
    EXPECT_EQ(depth[5], 3.0f) << path;
  }
}

TEST_F(RendererTest, FragmentOperations) {
  Nv2aState& s = nv2a_state();
  // Input mapping and output operations.
  EXPECT_FLOAT_EQ(combiner_map_input(0.25f, 7 << 5), -0.25f);
  EXPECT_FLOAT_EQ(combiner_map_input(1.5f, 1 << 5), 0.0f);
  EXPECT_FLOAT_EQ(combiner_map_input(-0.5f, 2 << 5), -1.0f);
  EXPECT_FLOAT_EQ(combiner_output_op(1.0f, 3), 1.0f);
  EXPECT_FLOAT_EQ(combiner_output_op(0.0f, 3), -1.0f);
  // Alpha reference: only the low byte counts.
  s.alpha_ref = 0x180;
  s.alpha_func = 0x202;
  EXPECT_TRUE(alpha_test_pass(128.0f / 255.0f));
  s.alpha_func = 0x201;
  EXPECT_FALSE(alpha_test_pass(128.0f / 255.0f));
  // A NaN alpha converts as the processor converts it (the integer indefinite, below every
  // reference): "less" passes, "greater" fails.
  EXPECT_TRUE(alpha_test_pass(std::nanf("")));
  s.alpha_func = 0x204;
  EXPECT_FALSE(alpha_test_pass(std::nanf("")));
  // Depth functions, NaN included.
  struct DepthCase {
    uint32_t func;
    float z, stored;
    bool pass;
  };
  const float nan = std::nanf("");
  const DepthCase depth[] = {{0x200, 0, 1, false}, {0x201, 0, 1, true},  {0x202, 1, 1, true},
                             {0x202, nan, nan, false}, {0x203, 1, 1, true}, {0x204, 1, 1, false},
                             {0x205, nan, 1, true},  {0x206, 2, 1, true},  {0x207, 9, 1, true}};
  for (const DepthCase& c : depth) {
    s.depth_func = c.func;
    EXPECT_EQ(depth_test_pass(c.z, c.stored), c.pass) << std::hex << c.func;
  }
  // Fog, linear and absolute.
  s.fog_enable = 1;
  s.fog_mode = 0x804;
  s.fog_bias = fbits(0.5f);
  s.fog_scale = fbits(-1.0f);
  EXPECT_FLOAT_EQ(fog_factor(0.25f), 0.75f);
  s.fog_mode = 0x800;
  s.fog_scale = fbits(0.0f);
  s.fog_bias = fbits(1.0f);
  EXPECT_FLOAT_EQ(fog_factor(3.0f), 0.5f);  // 2^0 + 1 - 1.5
  // Blending: (1, 0) stores the source; a 16-bit destination 0xFFFF reads as 0xFFF8FCF8.
  surface(4, 4, 0x103, 2);
  const BoundSurface* b = nullptr;
  ASSERT_TRUE(surface_bind_colour());
  b = &bound_surface();
  s.blend_enable = 1;
  s.blend_sfactor = 0;
  s.blend_dfactor = 1;  // result = destination
  std::memset(gpu_guest_ptr(kSurface), 0xFF, 32);
  pixel_write(*b, 1, 0, 0xFF000000, nullptr);
  EXPECT_EQ(*reinterpret_cast<uint16_t*>(gpu_guest_ptr(kSurface + 2)), 0xFFFF);
  float src[4] = {0.25f, 0.5f, 0.75f, 0.4f}, dst[4] = {0.1f, 0.2f, 0.3f, 0.9f}, out[4];
  struct BlendCase {
    uint32_t code;
    float expected[4];
  };
  s.blend_color = 0x80FF0000;
  const BlendCase blends[] = {
      {0x301, {0.75f, 0.5f, 0.25f, 0.6f}},
      {0x305, {0.1f, 0.1f, 0.1f, 0.1f}},
      {0x308, {0.1f, 0.1f, 0.1f, 1.0f}},
      {0x8002, {0.0f, 1.0f, 1.0f, 1.0f - 128.0f / 255.0f}},
      {0x1234, {1, 1, 1, 1}},
  };
  for (const BlendCase& c : blends) {
    blend_factor(c.code, src, dst, out);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.expected[k], 1e-6) << std::hex << c.code << " " << k;
  }
  // No general stage and no final combiner: (0, 0, 0, stage-0 alpha), or alpha 1 with mode 0.
  uint32_t block[54] = {};
  const float zero[4] = {}, tex[4][4] = {{0.1f, 0.2f, 0.3f, 0.4f}};
  float col[4];
  combiner_evaluate(block, zero, zero, zero, tex, col);
  EXPECT_FLOAT_EQ(col[3], 1.0f);
  block[53] = 1;
  combiner_evaluate(block, zero, zero, zero, tex, col);
  EXPECT_FLOAT_EQ(col[3], 0.4f);
  EXPECT_FLOAT_EQ(col[0], 0.0f);
  // One stage: spare 0 = diffuse x texture 0 (inputs A = register 4, B = register 8), written to
  // register 12 (spare 0) as a x b; a second write of the sum to register 0 changes nothing.
  block[52] = 1;
  block[0] = 0x04080000;
  block[16] = 0xC0;  // a x b to 12, sum to 0
  const float diffuse[4] = {0.5f, 1.0f, 0.25f, 1.0f};
  combiner_evaluate(block, diffuse, zero, zero, tex, col);
  EXPECT_FLOAT_EQ(col[0], 0.05f);
  EXPECT_FLOAT_EQ(col[1], 0.2f);
  EXPECT_FLOAT_EQ(col[2], 0.075f);
}

TEST_F(RendererTest, SurfaceGuardAndSwizzledSurfaces) {
  Nv2aState& s = nv2a_state();
  surface(16, 16);
  // A surface ending exactly at the main stack is allowed; one byte more is refused.
  s.surface_color_offset = 0x780000 - 16 * 16 * 4;
  EXPECT_TRUE(surface_bind_colour());
  s.surface_pitch += 1;
  EXPECT_FALSE(surface_bind_colour());
  // The last row's full width counts, not only pitch x rows: a clip wider than the pitch.
  s.surface_pitch = 16 * 4;
  s.clip_w = 17;
  EXPECT_FALSE(surface_bind_colour());
  // Swizzled: 8 x 8 surface, pixel (1, 1) is element 3; nothing beyond the 8 x 8 footprint.
  surface(16, 16, 0x03030208);
  ASSERT_TRUE(surface_bind_colour());
  EXPECT_EQ(surface_footprint_bytes(4), 256u);
  pixel_write(bound_surface(), 1, 1, 0xFFABCDEF, nullptr);
  pixel_write(bound_surface(), 8, 0, 0xFFABCDEF, nullptr);
  EXPECT_EQ(rd(kSurface + 12), 0xFFABCDEFu);
  for (uint32_t i = 0; i < 64; ++i) {
    if (i != 3) {
      ASSERT_EQ(rd(kSurface + 4 * i), 0u) << i;
    }
  }
  EXPECT_EQ(rd(kSurface + 256), 0u);
  GpuConfig linear_only = renderer_config();
  linear_only.swizzled_rt = false;
  use_renderer(linear_only);
  surface(16, 16, 0x03030208);
  ASSERT_TRUE(surface_bind_colour());
  pixel_write(bound_surface(), 1, 1, 0xFF000001, nullptr);
  EXPECT_EQ(rd(kSurface + 16 * 4 + 4), 0xFF000001u);
}

TEST_F(RendererTest, VertexFetchTypesAndRanges) {
  struct Case {
    uint32_t type, size;
    std::vector<uint8_t> bytes;
    float expected[4];
  };
  auto f = [](float v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  std::vector<uint8_t> f3 = f(1.5f), t;
  for (float v : {-2.0f, 3.0f}) {
    t = f(v);
    f3.insert(f3.end(), t.begin(), t.end());
  }
  const Case cases[] = {
      {0, 4, {0x10, 0x20, 0x30, 0x40}, {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x40 / 255.0f}},
      {2, 3, f3, {1.5f, -2.0f, 3.0f, 1.0f}},
      {2, 1, f3, {1.5f, 0.0f, 0.0f, 1.0f}},
      {1, 2, {0xFF, 0x7F, 0x01, 0x80}, {1.0f, -32767.0f / 32767.0f, 0.0f, 1.0f}},
      {5, 2, {0xFF, 0x7F, 0x01, 0x80}, {32767.0f, -32767.0f, 0.0f, 1.0f}},
      {4, 3, {0, 51, 255, 9}, {0.0f, 0.2f, 1.0f, 1.0f}},
      {6, 1, {0xFF, 0x07, 0x00, 0x00}, {-1.0f / 1023.0f, 0.0f, 0.0f, 1.0f}},
      {6, 1, {0x00, 0x00, 0x00, 0x80}, {0.0f, 0.0f, -512.0f / 511.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.bytes.size(); ++i) *gpu_guest_ptr(kVerts + i) = c.bytes[i];
    Nv2aVertexArray a{kVerts, c.type, c.size, 16};
    float out[4];
    ASSERT_TRUE(vertex_attr_fetch(a, 0, out)) << c.type;
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << "type " << c.type << " k " << k;
  }
  float out[4];
  EXPECT_FALSE(vertex_attr_fetch({kVerts, 3, 4, 16}, 0, out));
  EXPECT_FALSE(vertex_attr_fetch({0x03FFFFFE, 0, 4, 4}, 0, out));
  EXPECT_TRUE(vertex_attr_fetch({0x83FFFFFC, 0, 4, 4}, 0, out));
  EXPECT_FALSE(vertex_attr_fetch({0x83FFFFFC, 0, 4, 4}, 1, out));
  EXPECT_FALSE(vertex_attr_fetch({kVerts, 2, 4, 0}, 0, out));
  // The range of a vertex array: the 64 MB of RAM from guest 0 (the first pages included) or the
  // contiguous window, wholly.
  struct Range {
    uint32_t address, bytes;
    bool usable;
  };
  static const Range ranges[] = {{0x2000, 4, true},         {0x1000, 16, true},
                                 {0x3FFC, 4, true},         {0, 4, true},
                                 {0x03FFFFFC, 4, true},     {0x03FFFFFE, 4, false},
                                 {0x7FFFFFFC, 4, false},    {0x80000000, 16, true},
                                 {0x83FFFFFC, 4, true},     {0x83FFFFFD, 4, false},
                                 {0xFFFFFFFC, 8, false}};
  for (const Range& r : ranges)
    EXPECT_EQ(guest_phys_range_ok(r.address, r.bytes), r.usable)
        << std::hex << r.address << " + " << r.bytes;
  wr(0x2000, fbits(2.5f));
  ASSERT_TRUE(vertex_attr_fetch({0x2000, 2, 1, 4}, 0, out));
  EXPECT_EQ(out[0], 2.5f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[3], 1.0f);
  // Drawing from the inline words, the address is a byte offset into them and the words received
  // bound the fetch: an element whose first 4 bytes are the last word received is read (its
  // further components come from the words beyond, unwritten, so zero); one a byte further is not.
  {
    Nv2aState& s = nv2a_state();
    s.draw_from_inline = 1;
    s.inline_word_count = 3;
    s.inline_words[2] = fbits(7.5f);
    s.inline_words[3] = 0;
    struct InlineCase {
      uint32_t offset, index, stride;
      bool fetched;
    };
    static const InlineCase inline_cases[] = {
        {8, 0, 4, true}, {0, 2, 4, true}, {9, 0, 4, false}, {0, 3, 4, false}, {4, 1, 5, false}};
    for (const InlineCase& k : inline_cases) {
      const bool fetched = vertex_attr_fetch({k.offset, 2, 2, k.stride}, k.index, out);
      EXPECT_EQ(fetched, k.fetched) << k.offset << " + " << k.index << " x " << k.stride;
      if (k.fetched) {
        EXPECT_EQ(out[0], 7.5f);
        EXPECT_EQ(out[1], 0.0f);
        EXPECT_EQ(out[3], 1.0f);
      }
    }
    s.draw_from_inline = 0;
  }
  // The bulk fetch gives what the single fetch gives.
  for (uint32_t i = 0; i < 64; ++i) wr(kVerts + 4 * i, fbits(static_cast<float>(i)));
  float run[5][4];
  vertex_attr_fetch_run({kVerts, 2, 3, 12}, 2, 5, &run[0][0], 16);
  for (uint32_t i = 0; i < 5; ++i) {
    vertex_attr_fetch({kVerts, 2, 3, 12}, 2 + i, out);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(run[i][k], out[k]);
  }
}

// A fixed-function vertex with lights worked out by hand.
TEST_F(RendererTest, FixedFunctionTransformAndLighting) {
  Nv2aState& s = nv2a_state();
  // Composite matrix: x' = 2x, y' = 3y, z' = z, w' = 2 (w = 1) -> screen (x, 1.5y, z/2) + offset.
  const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
  for (int k = 0; k < 16; ++k) s.composite_matrix[k] = fbits(m[k]);
  s.composite_matrix_set = 1;
  float* o = vsh_constant_ptr(59);
  o[0] = 10;
  o[1] = 20;
  o[2] = 0.5f;
  const float pos[3] = {4, 8, 6}, normal[3] = {0, 0, 2};
  for (int k = 0; k < 3; ++k) {
    wr(kVerts + 4 * k, fbits(pos[k]));
    wr(kVerts + 0x100 + 4 * k, fbits(normal[k]));
  }
  s.vertex_arrays[0] = {kVerts, 2, 3, 12};
  s.vertex_arrays[2] = {kVerts + 0x100, 2, 3, 12};
  TransformedVertex v;
  ASSERT_TRUE(ffp_transform_vertex(0, &v));
  EXPECT_FLOAT_EQ(v.x, 14.0f);
  EXPECT_FLOAT_EQ(v.y, 32.0f);
  EXPECT_FLOAT_EQ(v.z, 3.5f);
  EXPECT_FLOAT_EQ(v.w, 2.0f);
  EXPECT_FLOAT_EQ(v.diffuse[0], 1.0f);  // no lighting, no colour array: white
  // Lighting: model-view identity; ambient (0.1, 0.1, 0.1); light 0 infinite along +z with
  // diffuse (0.5, 0.25, 1) and ambient (0.1, 0, 0); light 1 local at (4, 8, 10) with constant
  // attenuation 2 and diffuse (1, 1, 1).
  auto method = [&](uint32_t mm, float v2) { s.method_shadow[mm >> 2] = fbits(v2); };
  for (int r = 0; r < 3; ++r) method(0x480 + 16 * r + 4 * r, 1.0f);
  s.method_shadow[0x314 >> 2] = 1;
  method(0xA10, 0.1f);
  method(0xA14, 0.1f);
  method(0xA18, 0.1f);
  s.method_shadow[0x3BC >> 2] = 1 | 2 << 2;
  method(0x1000 + 0x3C, 1.0f);
  method(0x1000 + 0x0C, 0.5f);
  method(0x1000 + 0x10, 0.25f);
  method(0x1000 + 0x14, 1.0f);
  method(0x1000, 0.1f);
  const uint32_t l1 = 0x1080;
  method(l1 + 0x5C, 4.0f);
  method(l1 + 0x60, 8.0f);
  method(l1 + 0x64, 10.0f);
  method(l1 + 0x68, 2.0f);
  for (int k = 0; k < 3; ++k) method(l1 + 0x0C + 4 * k, 1.0f);
  method(0x3B4, 0.75f);
  float lit[4];
  ASSERT_TRUE(ffp_light_vertex(0, lit));
  // red 0.1 + (0.5 + 0.1) + 0.5 = 1.2 -> 1; green 0.1 + 0.25 + 0.5 = 0.85; blue 0.1 + 1 + 0.5.
  EXPECT_FLOAT_EQ(lit[0], 1.0f);
  EXPECT_FLOAT_EQ(lit[1], 0.85f);
  EXPECT_FLOAT_EQ(lit[2], 1.0f);
  EXPECT_FLOAT_EQ(lit[3], 0.75f);
  // Every light off: the scene ambient.
  s.method_shadow[0x3BC >> 2] = 0;
  ASSERT_TRUE(ffp_light_vertex(0, lit));
  EXPECT_FLOAT_EQ(lit[1], 0.1f);
  // w' of 1e-7 fails the vertex.
  s.composite_matrix[15] = fbits(1e-7f);
  EXPECT_FALSE(ffp_transform_vertex(0, &v));
}

TEST_F(RendererTest, TriangleAssembly) {
  struct Case {
    uint32_t prim, n;
    bool turn;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {6, 5, true, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {6, 5, false, {0, 1, 2, 1, 2, 3, 2, 3, 4}},
      {9, 4, false, {0, 1, 3, 0, 3, 2}},
      {8, 6, false, {0, 1, 2, 0, 2, 3}},
      {7, 4, false, {0, 1, 2, 0, 2, 3}},
      {5, 7, false, {0, 1, 2, 3, 4, 5}},
      {2, 6, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> out(64);
    out.resize(primitive_triangles(c.prim, c.n, c.turn, out.data(), 64));
    EXPECT_EQ(out, c.expected) << "primitive " << c.prim;
  }
}

// A draw of fixed-function quads with depth, transformed and rasterised on 1 and on 16 threads:
// the same bytes and pixel counts; a worker that cannot start leaves the draw on fewer threads.
TEST_F(RendererTest, ThreadCountsGiveIdenticalBytes) {
  std::vector<uint64_t> counts;
  bool wide = true;
  auto draw = [&](int threads, int fail_after) {
    raster_threads_for_test(threads);
    raster_fail_workers_after_for_test(-1);
    raster_wide_path_for_test(wide);
    if (fail_after >= 0) raster_fail_workers_after_for_test(fail_after);
    surface(320, 240);
    Nv2aState& s = nv2a_state();
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) s.composite_matrix[k] = fbits(m[k]);
    s.composite_matrix_set = 1;
    s.depth_test_enable = 1;
    s.depth_mask = 1;
    s.depth_func = 0x203;
    s.clear_depth_value = 0xFFFFFFFF;
    nv2a_soft_depth_clear();
    // Positions and colours: 12 overlapping quads at different depths.
    for (uint32_t q = 0; q < 12; ++q) {
      const float x0 = 7.0f * q, y0 = 5.0f * q, x1 = x0 + 200.3f, y1 = y0 + 150.7f;
      const float z = static_cast<float>((q * 7) % 12);
      const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t at = kVerts + (q * 4 + c) * 20;
        wr(at, fbits(corners[c][0]));
        wr(at + 4, fbits(corners[c][1]));
        wr(at + 8, fbits(z));
        wr(at + 12, 0xFF000000u | (q * 0x151515u) | c);
      }
    }
    s.vertex_arrays[0] = {kVerts, 2, 3, 20};
    s.vertex_arrays[3] = {kVerts + 12, 0, 4, 20};
    s.draw_primitive = 8;
    for (uint32_t i = 0; i < 48; ++i) s.draw_indices[i] = i;
    s.draw_index_count = 48;
    const SwStats before = sw_stats();
    sw_draw();
    const SwStats& after = sw_stats();
    counts.push_back(after.pixels_written - before.pixels_written);
    counts.push_back(after.pixels_depth_failed - before.pixels_depth_failed);
    counts.push_back(after.pixels_stored - before.pixels_stored);
    return std::vector<uint8_t>(gpu_guest_ptr(kSurface), gpu_guest_ptr(kSurface) + 320 * 240 * 4);
  };
  const std::vector<uint8_t> one = draw(1, -1);
  EXPECT_EQ(raster_thread_count(), 1);
  EXPECT_EQ(sw_stats().tri_drawn, 24u);
  size_t lit = 0;
  for (size_t i = 0; i < one.size(); i += 4) lit += one[i + 3] != 0;
  EXPECT_GT(lit, 30000u);
  const std::vector<uint8_t> sixteen = draw(16, -1);
  EXPECT_EQ(raster_thread_count(), 16);
  EXPECT_TRUE(one == sixteen);
  const std::vector<uint8_t> fewer = draw(16, 3);
  EXPECT_EQ(raster_thread_count(), 4);
  EXPECT_TRUE(one == fewer);
  // The pixels four at a time instead of eight at a time (where the processor has AVX2), on one
  // thread and on sixteen.
  wide = false;
  const std::vector<uint8_t> four = draw(1, -1);
  EXPECT_TRUE(one == four);
  const std::vector<uint8_t> sixteen_four = draw(16, -1);
  EXPECT_TRUE(one == sixteen_four);
  ASSERT_EQ(counts.size(), 15u);
  EXPECT_GT(counts[1], 10000u);  // the depth test fails somewhere
  for (size_t i = 3; i < 15; ++i) EXPECT_EQ(counts[i], counts[i % 3]) << i;
  test_setenv("RECOMP_RASTER_THREADS", "40");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_RASTER_THREADS", nullptr);
  EXPECT_EQ(raster_thread_count(), 16);
  test_setenv("RECOMP_RASTER_THREADS", "0");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_RASTER_THREADS", nullptr);
  EXPECT_EQ(raster_thread_count(), 1);
}

// The brightest pixel (by its low 24 bits) is the first drawn of the brightest colours whatever
// the thread count: with several threads each band of rows keeps its own, and the flush's is the
// band's that was drawn first, by queue order and then by row, not the topmost band's. Colours
// of equal red, green and blue told apart by alpha, on 1, 3 and 16 threads.
TEST_F(RendererTest, BrightestPixelIsTheFirstDrawnOnAnyThreadCount) {
  struct Rect {
    float y0, y1, red, alpha;  // the rows, all columns of a 320x240 surface, in one colour
  };
  struct Case {
    const char* what;
    std::vector<Rect> rects;  // drawn in this order, each as two triangles
    uint32_t brightest;
  };
  const Case cases[] = {
      {"the first drawn below the second", {{120, 240, 1, 0.25f}, {0, 120, 1, 0.75f}}, 0x40FFFFFF},
      {"the first drawn above the second", {{0, 120, 1, 0.25f}, {120, 240, 1, 0.75f}}, 0x40FFFFFF},
      {"a brighter colour drawn second, above", {{120, 240, 0.9f, 0.25f}, {0, 120, 1, 0.75f}},
       0xBFFFFFFF},
      // One triangle over every row, its alpha growing downwards: its top row is drawn first.
      {"one triangle over every band", {}, 0x40FFFFFF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const int threads : {1, 3, 16}) {
      SCOPED_TRACE(threads);
      raster_threads_for_test(threads);
      surface(320, 240);
      Nv2aState& s = nv2a_state();
      s.depth_test_enable = 0;
      s.depth_mask = 0;
      sw_stats() = SwStats{};
      for (const Rect& r : k.rects) {
        const TransformedVertex a = tv(0, r.y0, 0, 1, r.red, 1, 1, r.alpha);
        const TransformedVertex b = tv(320, r.y0, 0, 1, r.red, 1, 1, r.alpha);
        const TransformedVertex c = tv(320, r.y1, 0, 1, r.red, 1, 1, r.alpha);
        const TransformedVertex d = tv(0, r.y1, 0, 1, r.red, 1, 1, r.alpha);
        raster_triangle_setup(a, b, c);
        raster_triangle_setup(a, c, d);
      }
      if (k.rects.empty())
        raster_triangle_setup(tv(0, 0, 0, 1, 1, 1, 1, 0.25f), tv(320, 0, 0, 1, 1, 1, 1, 0.25f),
                              tv(0, 240, 0, 1, 1, 1, 1, 1));
      raster_flush();
      EXPECT_EQ(raster_thread_count(), threads);
      EXPECT_GT(sw_stats().pixels_written, 30000u);
      EXPECT_EQ(sw_stats().brightest, k.brightest);
    }
  }
  raster_threads_for_test(1);
}

// The rows' runs, found from a guess of where each edge value changes sign and the float test
// at and around it, cover exactly the pixels a test of every column covers: random triangles
// (fractional, huge, thin, both windings, edges from far away) give the same bytes either way.
TEST_F(RendererTest, RowRunsMatchTestingEveryColumn) {
  uint64_t written[2] = {};
  bool wide = false;
  auto draw = [&](bool runs) {
    sw_stats() = SwStats{};
    raster_span_skip_for_test(runs);
    raster_wide_path_for_test(wide);
    surface(200, 150);
    Lcg rng{12345};
    auto next = [&rng] { return rng.unit(); };
    for (int t = 0; t < 400; ++t) {
      const float scale = t % 7 == 0 ? 5000.0f : t % 5 == 0 ? 3.0f : 260.0f;
      TransformedVertex v[3];
      for (int k = 0; k < 3; ++k)
        v[k] = tv(next() * scale - 20.0f, next() * scale * 0.75f - 20.0f, next(), 1, next(),
                  next(), next(), 1);
      if (t % 11 == 0) v[2].x = v[1].x + 1e-3f;  // thin
      raster_triangle_setup(v[0], v[1], v[2]);
    }
    // Edges whose float values change sign away from where their exact zero lies, or a long way
    // off it: edges through the surface between far vertices (the differences to them rounded to
    // many columns), a far vertex, nearly horizontal and nearly vertical edges.
    for (int t = 0; t < 400; ++t) {
      const int kind = static_cast<int>(next() * 4.0f);
      const float far = kind == 0 ? 3e7f : kind == 1 ? 4e5f : kind == 2 ? 1e10f : 2e13f;
      TransformedVertex v[3];
      for (int k = 0; k < 3; ++k)
        v[k] = tv(next() * 240.0f - 20.0f, next() * 190.0f - 20.0f, next(), 1, next(), next(),
                  next(), 1);
      const float dx = next() * 2.0f - 1.0f, dy = next() * 2.0f - 1.0f;
      switch (static_cast<int>(next() * 4.0f)) {
        case 0:  // a far vertex
          v[0].x = v[1].x + dx * far;
          v[0].y = v[1].y + dy * far;
          break;
        case 3: {  // an edge between two far vertices through a point of the surface
          const float r = 0.5f + next();
          v[0].x = v[1].x + dx * far;
          v[0].y = v[1].y + dy * far;
          v[1].x = v[1].x - dx * far * r;
          v[1].y = v[1].y - dy * far * r;
          break;
        }
        case 1:  // a nearly horizontal edge
          v[1].x = v[0].x + dx * far;
          v[1].y = v[0].y + dy * 1e-3f;
          break;
        default:  // a nearly vertical edge
          v[1].x = v[0].x + dx * 1e-3f;
          v[1].y = v[0].y + dy * far;
          break;
      }
      raster_triangle_setup(v[0], v[1], v[2]);
    }
    raster_flush();
    written[runs] = sw_stats().pixels_written;  // later triangles hide earlier pixels' bytes
    return std::vector<uint8_t>(gpu_guest_ptr(kSurface), gpu_guest_ptr(kSurface) + 200 * 150 * 4);
  };
  // With the four-pixel and the eight-pixel row loops.
  for (const bool eight : {false, true}) {
    SCOPED_TRACE(eight ? "eight pixels" : "four pixels");
    wide = eight;
    const std::vector<uint8_t> runs = draw(true), columns = draw(false);
    size_t lit = 0;
    for (size_t i = 3; i < runs.size(); i += 4) lit += runs[i] != 0;
    EXPECT_GT(lit, 20000u);
    EXPECT_TRUE(runs == columns);
    EXPECT_EQ(written[1], written[0]);
  }
}

// Plain untextured draws go four pixels at a time; that path writes the same colour and depth
// bytes and the same counts as the one-pixel path, on random triangles (both windings, thin,
// partly off the surface, drawn twice so that depths compare equal) under every depth function,
// with the depth test, depth writes and the pass count each on or off, and colours beyond [0, 1]
// and NaN.
TEST_F(RendererTest, FourPixelPathMatchesOnePixelPath) {
  auto draw = [&](bool fast, bool wide = false) {
    sw_stats() = SwStats{};
    raster_fast_path_for_test(fast);
    raster_wide_path_for_test(wide);
    surface(200, 150);
    Nv2aState& s = nv2a_state();
    s.zpass_report_value = 0;
    Lcg rng{2024};
    auto bits = [&rng] { return rng.bits(); };
    auto next = [&rng] { return rng.unit(); };
    float* depth = random_depths(rng);
    for (int round = 0; round < 60; ++round) {
      random_depth_setup(rng);
      TransformedVertex v[8][3];
      for (int t = 0; t < 8; ++t) {
        const float scale = t % 5 == 0 ? 3.0f : 260.0f;
        for (int k = 0; k < 3; ++k)
          v[t][k] = tv(next() * scale - 20.0f, next() * scale * 0.75f - 20.0f, next(), 1,
                       next() * 1.4f - 0.2f, next(), next() * 2.0f - 1.0f, next());
        if (t == 3) v[t][2].x = v[t][1].x + 1e-3f;  // thin
        if (round % 13 == 0 && t == 6) v[t][1].diffuse[1] = std::nanf("");
        raster_triangle_setup(v[t][0], v[t][1], v[t][2]);
      }
      raster_flush();
      // The same triangles again under another function: depths equal to those just written.
      s.depth_func = 0x200 + bits() % 8;
      for (int t = 0; t < 8; ++t) raster_triangle_setup(v[t][0], v[t][1], v[t][2]);
      raster_flush();
    }
    return draw_result(kSurface, depth);
  };
  const DrawResult plain = draw(false);
  // Four pixels at a time, then eight where the processor has AVX2 (four and eight mixed along
  // each row's run).
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "eight pixels" : "four pixels");
    const DrawResult fast = draw(true, wide);
    raster_fast_path_for_test(true);
    EXPECT_GT(fast.written, 100000u);
    EXPECT_GT(fast.depth_failed, 10000u);
    expect_same_result(fast, plain);
  }
}

// Draws textured by stage 0 alone with a 32-bit A8R8G8B8 texture go four pixels at a time; that
// path writes the same colour and depth bytes and the same counts as the one-pixel path, for
// swizzled textures (square, wide, tall) and a linear one with a padded pitch, under each wrap
// mode, with random triangles whose texture coordinates run off the texture (far off, NaN), at
// perspective w, under every depth set-up, with colours beyond [0, 1].
TEST_F(RendererTest, TexturedFourPixelPathMatchesOnePixelPath) {
  constexpr uint32_t kTexture = 0x80700000u;
  struct Texture {
    uint32_t format, width, height, pitch, address_u, address_v;
  };
  const Texture textures[] = {
      {0x06, 64, 64, 0, 1, 1},   {0x06, 64, 16, 0, 1, 3},  {0x06, 8, 32, 0, 2, 1},
      {0x06, 1, 4, 0, 1, 2},     {0x12, 40, 24, 48 * 4, 1, 3}, {0x12, 16, 16, 16 * 4, 2, 2},
      {0x12, 20, 12, 24 * 4, 3, 3}, {0x12, 32, 8, 40 * 4, 1, 3},
  };
  for (const Texture& tex : textures) {
    SCOPED_TRACE(testing::Message() << "format " << tex.format << " " << tex.width << "x"
                                    << tex.height << " modes " << tex.address_u << ","
                                    << tex.address_v);
    auto draw = [&](bool fast, bool wide = false) {
      sw_stats() = SwStats{};
      raster_textured_path_for_test(fast);
      raster_wide_path_for_test(wide);
      surface(200, 150);
      Nv2aState& s = nv2a_state();
      s.zpass_report_value = 0;
      Lcg rng{77};
      auto bits = [&rng] { return rng.bits(); };
      auto next = [&rng] { return rng.unit(); };
      const uint32_t words = tex.format == 0x12 ? tex.pitch / 4 * tex.height : tex.width * tex.height;
      for (uint32_t i = 0; i < words; ++i) wr(kTexture + 4 * i, bits() * 2654435761u);
      Nv2aTextureStage& st = s.texture_stages[0];
      st = Nv2aTextureStage{};
      st.address = kTexture;
      st.width = tex.width;
      st.height = tex.height;
      st.pitch = tex.pitch;
      st.format = tex.format;
      st.address_u = tex.address_u;
      st.address_v = tex.address_v;
      st.mip_levels = 1;
      st.usable = 1;
      float* depth = random_depths(rng);
      for (int round = 0; round < 30; ++round) {
        random_depth_setup(rng);
        TransformedVertex v[6][3];
        for (int t = 0; t < 6; ++t) {
          const float scale = t % 5 == 0 ? 3.0f : 260.0f;
          for (int k = 0; k < 3; ++k) {
            v[t][k] = tv(next() * scale - 20.0f, next() * scale * 0.75f - 20.0f, next(),
                         0.25f + 2.0f * next(), next() * 1.4f - 0.2f, next(), next() * 2.0f - 1.0f,
                         next() * 1.2f);
            const float span = t == 2 ? 1e9f : 5.0f;  // far off: beyond the int range
            v[t][k].tex[0][0] = (next() - 0.4f) * span;
            v[t][k].tex[0][1] = (next() - 0.4f) * span;
          }
          if (round % 7 == 0 && t == 4) v[t][1].tex[0][0] = std::nanf("");
          raster_triangle_setup(v[t][0], v[t][1], v[t][2]);
        }
        raster_flush();
      }
      return draw_result(kSurface, depth);
    };
    const DrawResult plain = draw(false);
    // Four pixels at a time, then eight where the processor has AVX2 and the coordinates wrap at
    // a power of 2 or clamp.
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(wide ? "eight pixels" : "four pixels");
      const DrawResult fast = draw(true, wide);
      raster_textured_path_for_test(true);
      EXPECT_GT(fast.written, 40000u);
      EXPECT_GT(fast.depth_failed, 5000u);
      // Different texels reached the surface.
      std::set<uint32_t> seen;
      for (size_t i = 0; i < fast.colour.size() && seen.size() < 200; i += 4) {
        uint32_t c;
        std::memcpy(&c, &fast.colour[i], 4);
        seen.insert(c);
      }
      EXPECT_GE(seen.size(), 200u);
      expect_same_result(fast, plain);
    }
  }
}

// Draws through the register combiners go several pixels at a time through the flush's decoded
// program; that path writes the same colour and depth bytes and the same counts as the one-pixel
// path, for a table of combiner, texture-stage and fragment states (each input mapping, the mux by
// either select, dot products, scales and biases, blue into alpha, fog, specular through the final
// combiner's sum with its inversions and clamp, every texture-stage mode, texture formats, wraps,
// borders and filters, alpha tests, blending, colour masks, 16-bit and swizzled surfaces) and for
// random programs, with random triangles (perspective w, coordinates off the texture, q of 0,
// colours beyond [0, 1] and NaN) under every depth set-up, over SSE2 and (where the processor has
// them) AVX2 and AVX-512, and on sixteen raster threads.
TEST_F(RendererTest, CombinerProgramMatchesOnePixelPath) {
  constexpr uint32_t kTexture = 0x80700000u, kTextureBytes = 0x40000, kPalette = 0x807F0000u;
  Lcg fill{99};
  for (uint32_t i = 0; i < kTextureBytes; ++i) wr(kTexture + 4 * i, fill.bits() * 2654435761u);
  for (uint32_t i = 0; i < 256; ++i) wr(kPalette + 4 * i, fill.bits() * 2246822519u);
  // Stage t's texture: format, size, pitch, addressing and filter (min filter 6: bilinear).
  auto stage = [&](uint32_t t, uint32_t format, uint32_t w, uint32_t h, uint32_t address_u,
                   uint32_t address_v, uint32_t filter, uint32_t pitch = 0) {
    Nv2aTextureStage& st = nv2a_state().texture_stages[t];
    st = Nv2aTextureStage{};
    st.address = kTexture + t * kTextureBytes;
    st.width = w;
    st.height = h;
    st.pitch = pitch;
    st.format = format;
    st.address_u = address_u;
    st.address_v = address_v;
    st.palette = kPalette;
    st.mip_levels = 1;
    st.filter = filter;
    st.border_color = 0x80FF4020u;
    st.usable = 1;
    return &st;
  };
  constexpr uint32_t kBilinear = 0x02060000u;
  // General stage i's words: colour and alpha inputs, colour and alpha outputs.
  auto set_stage = [](Nv2aState& s, uint32_t i, uint32_t ci, uint32_t ai, uint32_t co,
                      uint32_t ao) {
    s.combiners[i] = ci;
    s.combiners[8 + i] = ai;
    s.combiners[16 + i] = co;
    s.combiners[24 + i] = ao;
  };
  // One stage: spare 0 = texture 0 x diffuse, colour and alpha; stage 0 samples in 2D.
  auto texture_times_diffuse = [&](Nv2aState& s) {
    set_stage(s, 0, 0x08040000, 0x18140000, 0xC0, 0xC0);
    s.combiners[52] = 1;
    s.combiners[53] = 1;
  };
  // A random program: inputs of any register, mapping and half, outputs to any register with
  // every flag and operation, 1 to 8 stages, and (mostly) a final combiner.
  auto random_program = [](uint32_t seed) {
    return [seed](Nv2aState& s) {
      Lcg r{seed};
      uint32_t* c = s.combiners;
      const uint32_t stages = 1 + r.bits() % 8;
      for (uint32_t i = 0; i < 8; ++i) {
        c[i] = r.bits() << 8 | (r.bits() & 0xFF);
        c[8 + i] = r.bits() << 8 | (r.bits() & 0xFF);
        c[16 + i] = r.bits() & 0xFFFFF;
        c[24 + i] = r.bits() & 0x3FFFF;
        c[32 + i] = r.bits() << 8 | (r.bits() & 0xFF);
        c[40 + i] = r.bits() << 8 | (r.bits() & 0xFF);
      }
      if (r.bits() % 4 != 0) {
        c[48] = r.bits() << 8 | (r.bits() & 0xFF);
        c[49] = ((r.bits() << 8) & 0xFFFFFF00u) | (r.bits() & 0xE0);
      }
      c[50] = r.bits() << 8 | (r.bits() & 0xFF);
      c[51] = r.bits() << 8 | (r.bits() & 0xFF);
      c[52] = stages | (r.bits() & 0x11100);
      s.shader_clip_plane_mode = r.bits();
    };
  };
  struct Case {
    const char* what;
    std::function<void(Nv2aState&)> set;
  };
  const Case cases[] = {
      {"the benchmark's: two stages with constants, bilinear texture, fog",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         set_stage(s, 0, 0x08040105, 0x18140000, 0x00000C00, 0x000000C0);
         set_stage(s, 1, 0x0C020128, 0x1C120000, 0x00010C00, 0x000000C0);
         c[32] = 0x40806020;
         c[33] = 0x30405060;
         c[40] = 0xFF90A0B0;
         c[41] = 0xC0E0A080;
         c[48] = 0x130C0300;
         c[49] = 0x00001C00;
         c[52] = 0x00011002;
         c[53] = 1;
         stage(0, 0x06, 64, 64, 1, 1, kBilinear);
         s.fog_enable = 1;
         s.fog_mode = 0x2601;
         s.fog_bias = fbits(1.0f);
         s.fog_scale = fbits(-0.01f);
         s.fog_color = 0x00806040;
       }},
      {"the title's view fill: blended, alpha-tested, a 16x16 clamped texture",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         set_stage(s, 0, 0x08040000, 0x18140000, 0x000100C0, 0x000000C0);
         c[52] = 1;
         c[53] = 1;
         stage(0, 0x06, 16, 16, 3, 3, kBilinear)->border_source = 1;
         s.blend_enable = 1;
         s.blend_sfactor = 0x302;
         s.blend_dfactor = 0x303;
         s.alpha_test_enable = 1;
         s.alpha_func = 0x204;
         s.alpha_ref = 0x40;
       }},
      {"every input mapping, both halves",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         c[0] = 0x04282C45;  // diffuse, 1 - texture 0, 1 - spare 0 alpha, expanded specular
         c[8] = 0x74981BB4;  // -diffuse blue, half-bias texture, texture alpha, negated half-bias
         c[16] = 0x00004DC8;  // a x b to 12, c x d to 8, the sum to 13
         c[24] = 0x00000DCC;
         c[1] = 0x6C8DA8C4;  // the other mappings on spare 0, spare 1, texture 0, diffuse
         c[9] = 0xDCE8F4BD;
         c[17] = 0x00000CD4;
         c[25] = 0x0000CD04;
         c[52] = 2;
         c[53] = 1;
         stage(0, 0x06, 32, 32, 1, 1, 0);
       }},
      {"dot products, blue into alpha, every operation, the mux by bit 0 and by one half",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         const uint32_t ops[8] = {0, 1, 2, 3, 4, 5, 6, 7};
         for (uint32_t i = 0; i < 8; ++i) {
           c[i] = 0x0C040805 + (i << 24);
           c[8 + i] = 0x1C14180D;
           c[16 + i] = (ops[i] << 15) | (i & 1 ? 0x3000 : 0x4000) | (i & 2 ? 0xC0000 : 0) |
                       (i == 5 ? 0xD00 : 0xCD0 + i % 3);
           c[24 + i] = (ops[7 - i] << 15) | (i & 1 ? 0x4000 : 0) | 0xC0D;
           c[32 + i] = 0x10203040u * (i + 1);
           c[40 + i] = 0x0F1E2D3Cu * (i + 3);
         }
         c[52] = 8 | 0x11000;
         c[53] = 1 | 1 << 5;
         stage(0, 0x06, 16, 64, 2, 1, kBilinear);
         stage(1, 0x12, 40, 24, 1, 3, 0, 48 * 4);
       }},
      {"the mux by one half",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         set_stage(s, 0, 0x0408050C, 0x14181C15, 0x00004C00, 0x00004C00);
         set_stage(s, 1, 0x0C040801, 0x1C141811, 0x00004C00, 0x00014C00);
         c[52] = 2 | 0x100;
         c[53] = 1;
         stage(0, 0x06, 64, 64, 1, 1, 0);
       }},
      {"the final combiner's sum: spare 0 and specular inverted and clamped, e x f",
       [&](Nv2aState& s) {
         texture_times_diffuse(s);
         uint32_t* c = s.combiners;
         c[48] = 0x0E0F2E04;  // a = spare 0 + specular, b = e x f, c = 1 - (the sum), d diffuse
         c[49] = 0x0805CEE0;  // e texture 0, f specular, g 1 - sum alpha; both inverted, clamped
         c[50] = 0x11223344;
         c[51] = 0x55667788;
         stage(0, 0x06, 64, 64, 1, 1, kBilinear);
       }},
      {"the final combiner's sum unclamped, fog colour and constants read",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         c[48] = 0x0E030102;
         c[49] = 0x00002300;
         c[50] = 0x80C04020;
         c[51] = 0xFF102030;
         c[52] = 0;
         c[53] = 1;
         stage(0, 0x06, 8, 8, 1, 1, 0);
         s.fog_enable = 1;
         s.fog_mode = 0x800;
         s.fog_bias = fbits(0.75f);
         s.fog_scale = fbits(0.05f);
         s.fog_color = 0x00FF8010;
       }},
      {"no stage, no final combiner: spare 0, alpha of texture 0",
       [&](Nv2aState& s) {
         s.combiners[52] = 0;
         s.combiners[53] = 1;
         stage(0, 0x06, 32, 32, 1, 1, 0);
       }},
      {"stage modes: projective, clip-plane kill, coordinates as colour, zero, cube (pixel by "
       "pixel)",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         set_stage(s, 0, 0x08090A0B, 0x18191A1B, 0x00000CD0, 0x00000C0D);
         c[1] = 0x0C0D0A0B;
         c[17] = 0x00000C00;
         c[52] = 2;
         c[53] = 2 | 5 << 5 | 4 << 10 | 3 << 15;
         s.shader_clip_plane_mode = 0x0536;
         stage(0, 0x06, 32, 32, 1, 2, kBilinear);
         stage(3, 0x06, 16, 16, 1, 1, 0)->cube_map = 1;
       }},
      {"stage modes above 5, mode 3 on a flat texture",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         c[0] = 0x08090A0B;
         c[16] = 0x00000C00;
         c[52] = 1;
         c[53] = 3 | 6 << 5 | 9 << 10 | 31 << 15;
         stage(0, 0x12, 48, 40, 2, 3, kBilinear, 64 * 4);
       }},
      {"formats: DXT1, R5G6B5, palette, A4R4G4B4 linear; wraps and mirrors at other sizes",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         set_stage(s, 0, 0x08090A0B, 0x18191A1B, 0x00000CD0, 0x00000C0D);
         set_stage(s, 1, 0x0C0D0408, 0x1C1D1418, 0x00000C00, 0x00000C00);
         c[52] = 2;
         c[53] = 1 | 1 << 5 | 1 << 10 | 1 << 15;
         stage(0, 0x0C, 32, 16, 1, 2, kBilinear);
         stage(1, 0x05, 16, 32, 2, 1, 0);
         stage(2, 0x0B, 64, 16, 1, 3, kBilinear);
         stage(3, 0x1D, 20, 12, 1, 2, kBilinear, 24 * 2);
       }},
      {"borders, a stage not usable, a format without a decoder",
       [&](Nv2aState& s) {
         uint32_t* c = s.combiners;
         // texture 0 x texture 1 + (1 - texture 2) x (1 - texture 3): the two stages without
         // texels give 1, so the sum is the bordered stages' product, not saturated.
         set_stage(s, 0, 0x08092A2B, 0x18193A3B, 0x00000CD0, 0x00000C0D);
         c[52] = 1;
         c[53] = 1 | 1 << 5 | 1 << 10 | 1 << 15;
         Nv2aTextureStage* a = stage(0, 0x06, 32, 32, 4, 1, kBilinear);
         a->border_source = 1;
         Nv2aTextureStage* b = stage(1, 0x12, 24, 16, 3, 4, 0, 32 * 4);
         b->border_source = 1;
         stage(2, 0x06, 32, 32, 1, 1, 0)->usable = 0;
         stage(3, 0x30, 32, 32, 1, 1, 0);
       }},
      {"a texture too large for the draw to decode",
       [&](Nv2aState& s) {
         texture_times_diffuse(s);
         stage(0, 0x06, 4096, 4096, 1, 1, kBilinear)->address = kTexture;
       }},
      {"alpha tests, blending (other factors, reverse subtract), a colour mask",
       [&](Nv2aState& s) {
         texture_times_diffuse(s);
         stage(0, 0x06, 64, 64, 1, 1, kBilinear);
         s.alpha_test_enable = 1;
         s.alpha_func = 0x203;
         s.alpha_ref = 0x1A0;
         s.blend_enable = 1;
         s.blend_sfactor = 0x8003;
         s.blend_dfactor = 0x308;
         s.blend_equation = 0x800B;
         s.blend_color = 0x60C08040;
         s.color_mask = 0x01000101;
       }},
      {"blending by min and max, alpha tests equal and not equal",
       [&](Nv2aState& s) {
         texture_times_diffuse(s);
         stage(0, 0x06, 64, 64, 1, 1, 0);
         s.alpha_test_enable = 1;
         s.alpha_func = 0x205;
         s.alpha_ref = 0x80;
         s.blend_enable = 1;
         s.blend_sfactor = 0x306;
         s.blend_dfactor = 0x8002;
         s.blend_equation = 0x8008;
       }},
      {"colour mask off (depth only), alpha test on",
       [&](Nv2aState& s) {
         texture_times_diffuse(s);
         s.combiners[53] = 1 | 5 << 5;
         s.shader_clip_plane_mode = 0x50;
         stage(0, 0x06, 64, 64, 1, 1, 0);
         s.color_mask = 0;
         s.alpha_test_enable = 1;
         s.alpha_func = 0x206;
         s.alpha_ref = 0x30;
       }},
      {"a 16-bit surface, blended",
       [&](Nv2aState& s) {
         texture_times_diffuse(s);
         stage(0, 0x06, 64, 64, 1, 1, kBilinear);
         surface(200, 150, 0x103, 2);
         s.blend_enable = 1;
         s.blend_sfactor = 0x302;
         s.blend_dfactor = 0x303;
       }},
      {"a swizzled surface",
       [&](Nv2aState& s) {
         texture_times_diffuse(s);
         stage(0, 0x06, 64, 64, 1, 1, 0);
         surface(256, 256);
         s.surface_format = 0x08080208;
         s.clip_w = 200;
         s.clip_h = 150;
       }},
      {"random program 1", random_program(1)},
      {"random program 2", random_program(2)},
      {"random program 3", random_program(3)},
      {"random program 4", random_program(4)},
      {"random program 5", random_program(5)},
      {"random program 6", random_program(6)},
      {"random program 7", random_program(7)},
      {"random program 8", random_program(8)},
      {"random program 9", random_program(9)},
      {"random program 10", random_program(10)},
      {"random program 11", random_program(11)},
      {"random program 12", random_program(12)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const bool random = std::strncmp(k.what, "random", 6) == 0;
    auto draw = [&](CombinerRows rows, int threads = 1) {
      sw_stats() = SwStats{};
      raster_combiner_path_for_test(rows);
      raster_threads_for_test(threads);
      surface(200, 150);
      Nv2aState& s = nv2a_state();
      std::memset(s.combiners, 0, sizeof(s.combiners));
      for (Nv2aTextureStage& st : s.texture_stages) st = Nv2aTextureStage{};
      s.combiner_control_set = 1;
      s.fog_enable = 0;
      s.blend_enable = 0;
      s.blend_equation = 0x8006;
      s.alpha_test_enable = 0;
      s.color_mask = 0x01010101;
      s.zpass_report_value = 0;
      s.shader_clip_plane_mode = 0;
      if (random) {
        // Every stage samples: projective, clip plane (mostly not killing), 2D, coordinates.
        s.combiners[53] = 1 | 5 << 5 | 3 << 10 | 4 << 15;
        stage(0, 0x06, 32, 32, 1, 1, kBilinear);
        stage(2, 0x12, 24, 20, 2, 3, 0, 24 * 4);
      }
      k.set(s);
      if (random) s.shader_clip_plane_mode &= ~0xF0u;
      // A case that sets a surface of its own keeps it.
      const uint32_t format = s.surface_format;
      Lcg rng{4242};
      auto next = [&rng] { return rng.unit(); };
      float* depth = random_depths(rng);
      for (int round = 0; round < 16; ++round) {
        random_depth_setup(rng);
        // The last eight rounds test each depth function in turn, with the depth writes on.
        if (round >= 8) {
          s.depth_test_enable = 1;
          s.depth_mask = 1;
          s.depth_func = 0x200 + static_cast<uint32_t>(round - 8);
        }
        // Stored depths that are NaN, which only "not equal" and "always" pass.
        for (uint32_t y = 0; y < 150; y += 3)
          for (uint32_t x = y % 7; x < 200; x += 7) depth[y * 1280 + x] = std::nanf("");
        TransformedVertex again[3];
        for (int t = 0; t < 6; ++t) {
          const float scale = t % 4 == 0 ? 6.0f : 170.0f;
          TransformedVertex v[3];
          for (int i = 0; i < 3; ++i) {
            v[i] = tv(next() * scale - 20.0f, next() * scale * 0.75f - 20.0f, next(),
                      0.25f + 2.0f * next(), next() * 1.4f - 0.2f, next(), next() * 2.0f - 1.0f,
                      next() * 1.2f);
            for (int k4 = 0; k4 < 4; ++k4) v[i].specular[k4] = next() * 1.4f - 0.2f;
            v[i].fog[0] = next() * 40.0f - 10.0f;
            const float span = t == 2 ? 1e9f : 3.0f;
            for (int set = 0; set < 4; ++set)
              for (int q = 0; q < 4; ++q) v[i].tex[set][q] = (next() - 0.4f) * span;
            v[i].tex[0][3] = round % 3 == 0 && i == 1 ? 0.0f : 0.5f + next();
          }
          if (round % 5 == 1 && t == 3) v[1].diffuse[1] = std::nanf("");
          if (round % 4 == 2 && t == 1) v[2].tex[0][0] = std::nanf("");
          if (round % 2 == 0 && t == 3) v[0].z = std::nanf("");  // a NaN vertex depth
          // The last triangle is the second again: its depths equal those it stored.
          if (t == 1) std::copy(v, v + 3, again);
          if (t == 5) std::copy(again, again + 3, v);
          raster_triangle_setup(v[0], v[1], v[2]);
        }
        raster_flush();
      }
      EXPECT_EQ(s.surface_format, format);
      return draw_result(kSurface, depth);
    };
    const DrawResult plain = draw(CombinerRows::kOnePixel);
    EXPECT_GT(plain.written + plain.passed, 500u);
    for (const CombinerRows rows :
         {CombinerRows::kSse2, CombinerRows::kAvx2, CombinerRows::kAvx512}) {
      SCOPED_TRACE(rows == CombinerRows::kAvx512 ? "AVX-512"
                   : rows == CombinerRows::kAvx2 ? "AVX2"
                                                 : "SSE2");
      const DrawResult fast = draw(rows);
      // The dispatcher's choice: the widest loop allowed that the processor runs.
      const CombinerRows widest = cpu_has_avx512f() ? CombinerRows::kAvx512
                                  : cpu_has_avx2()    ? CombinerRows::kAvx2
                                                      : CombinerRows::kSse2;
      EXPECT_EQ(raster_combiner_rows(), rows < widest ? rows : widest);
      expect_same_result(fast, plain);
    }
    // The widest loop on sixteen raster threads (each flush's bands shared between them).
    SCOPED_TRACE("16 threads");
    expect_same_result(draw(CombinerRows::kAvx512, 16), plain);
    EXPECT_EQ(raster_thread_count(), 16);
  }
  raster_combiner_path_for_test(CombinerRows::kAvx512);
  raster_threads_for_test(1);
}

// A 32-bit surface's pixels need not lie on 4-byte boundaries: a pitch of 402 (every other row
// 2 bytes past one), or a surface starting 1 or 2 bytes past one. Each row loop (through the
// combiners over SSE2, AVX2 and AVX-512, and the plain four- and eight-pixel loops) reads and
// writes such colours as the one-pixel path does: the same bytes over the whole footprint and the
// bytes around it, the same counts; with the stores alone, with blending (the destination read)
// and with a colour mask that keeps the destination's red.
TEST_F(RendererTest, RowLoopsStoreIntoSurfacesOffFourByteBoundaries) {
  constexpr uint32_t kWidth = 100, kHeight = 60;
  struct Placement {
    const char* what;
    uint32_t offset, pitch;
  };
  const Placement placements[] = {
      {"pitch 402", 0, 402}, {"one byte past", 1, 400}, {"two bytes past", 2, 400}};
  struct State {
    const char* what;
    bool combiners, blend;
    uint32_t colour_mask;
  };
  const State states[] = {
      {"combiners, stores alone", true, false, 0x01010101},
      {"combiners, blended", true, true, 0x01010101},
      {"combiners, red masked", true, false, 0x01000101},
      {"plain, stores alone", false, false, 0x01010101},
  };
  struct Path {
    const char* what;
    CombinerRows rows;
    bool fast, wide;
  };
  const Path paths[] = {{"SSE2, four pixels", CombinerRows::kSse2, true, false},
                        {"AVX2, eight pixels", CombinerRows::kAvx2, true, true},
                        {"AVX-512", CombinerRows::kAvx512, true, true}};
  // The bytes from kSurface to past the last row's end, which starts as random bytes.
  constexpr uint32_t kBytes = kHeight * 402 + 16;
  for (const Placement& at : placements) {
    SCOPED_TRACE(at.what);
    for (const State& k : states) {
      SCOPED_TRACE(k.what);
      auto draw = [&](CombinerRows rows, bool fast, bool wide) {
        sw_stats() = SwStats{};
        raster_combiner_path_for_test(rows);
        raster_fast_path_for_test(fast);
        raster_wide_path_for_test(wide);
        Nv2aState& s = nv2a_state();
        s.surface_format = 0x108;
        s.surface_pitch = at.pitch;
        s.surface_color_offset = kSurface + at.offset;
        s.clip_x = s.clip_y = 0;
        s.clip_w = kWidth;
        s.clip_h = kHeight;
        Lcg rng{777};
        for (uint32_t i = 0; i < kBytes; i += 4) wr(kSurface + i, rng.bits() * 2654435761u);
        // spare 0 = diffuse x 1 (zero inverted), colour and alpha.
        std::memset(s.combiners, 0, sizeof(s.combiners));
        s.combiners[0] = 0x04200000;
        s.combiners[8] = 0x14200000;
        s.combiners[16] = 0xC0;
        s.combiners[24] = 0xC0;
        s.combiners[52] = 1;
        s.combiner_control_set = k.combiners;
        s.blend_enable = k.blend;
        s.blend_sfactor = 0x302;
        s.blend_dfactor = 0x303;
        s.blend_equation = 0x8006;
        s.color_mask = k.colour_mask;
        s.depth_test_enable = 0;
        s.depth_mask = 0;
        for (int t = 0; t < 12; ++t) {
          const float scale = t % 4 == 0 ? 7.0f : 130.0f;
          TransformedVertex v[3];
          for (int i = 0; i < 3; ++i)
            v[i] = tv(rng.unit() * scale - 15.0f, rng.unit() * scale * 0.6f - 10.0f, rng.unit(), 1,
                      rng.unit() * 1.4f - 0.2f, rng.unit(), rng.unit(), rng.unit());
          raster_triangle_setup(v[0], v[1], v[2]);
        }
        raster_flush();
        DrawResult r{};
        r.colour.assign(gpu_guest_ptr(kSurface), gpu_guest_ptr(kSurface) + kBytes);
        r.written = sw_stats().pixels_written;
        r.stored = sw_stats().pixels_stored;
        r.brightest = sw_stats().brightest;
        return r;
      };
      const DrawResult plain = draw(CombinerRows::kOnePixel, false, false);
      EXPECT_GT(plain.written, 2000u);
      for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        const DrawResult fast = draw(p.rows, p.fast, p.wide);
        EXPECT_TRUE(fast.colour == plain.colour);
        EXPECT_EQ(fast.written, plain.written);
        EXPECT_EQ(fast.stored, plain.stored);
        EXPECT_EQ(fast.brightest, plain.brightest);
      }
    }
  }
}

// A texture's bytes changed between two draws of the same state are what the second draw samples
// (each flush decodes the textures it samples again).
TEST_F(RendererTest, CombinerProgramSamplesTexturesAsTheyAreAtEachDraw) {
  constexpr uint32_t kTexture = 0x80700000u;
  Nv2aState& s = nv2a_state();
  s.combiners[0] = 0x08040000;
  s.combiners[16] = 0x000000C0;
  s.combiners[52] = 1;
  s.combiners[53] = 1;
  s.combiner_control_set = 1;
  Nv2aTextureStage& st = s.texture_stages[0];
  st.address = kTexture;
  st.width = st.height = 16;
  st.format = 0x06;
  st.address_u = st.address_v = 1;
  st.mip_levels = 1;
  st.usable = 1;
  auto draw = [&](uint32_t texel) {
    for (uint32_t i = 0; i < 256; ++i) wr(kTexture + 4 * i, texel);
    surface(64, 64);
    TransformedVertex a = tv(0, 0, 0.5f, 1), b = tv(64, 0, 0.5f, 1), c = tv(0, 64, 0.5f, 1);
    b.tex[0][0] = 1.0f;
    c.tex[0][1] = 1.0f;
    for (TransformedVertex* v : {&a, &b, &c}) v->tex[0][3] = 1.0f;
    raster_triangle_setup(a, b, c);
    raster_flush();
    return px(2, 2);
  };
  EXPECT_EQ(draw(0xFF204060u), 0xFF204060u);
  EXPECT_EQ(draw(0x80C0A000u), 0x80C0A000u);
}

// With a back end installed the pipeline hands screen-space triangles over as GpuVertex records.
std::vector<GpuVertex> g_drawn;
GpuDrawArgs g_args;
GpuSurfaceDesc g_surface;
int record_draw(const GpuSurfaceDesc* surface, const GpuDrawArgs* args) {
  g_surface = *surface;
  g_args = *args;
  g_drawn.assign(args->vertices, args->vertices + args->vertex_count);
  return 0;
}

TEST_F(RendererTest, BackEndReceivesScreenSpaceTriangles) {
  GpuBackendOps ops;
  ops.draw = record_draw;
  gpu_set_backend(&ops);
  surface(64, 64);
  Nv2aState& s = nv2a_state();
  const float pos[4][2] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  for (uint32_t c = 0; c < 4; ++c) {
    wr(kVerts + c * 16, fbits(pos[c][0]));
    wr(kVerts + c * 16 + 4, fbits(pos[c][1]));
    wr(kVerts + c * 16 + 8, fbits(0.5f));
    wr(kVerts + c * 16 + 12, 0xFF00FF00u + c);
  }
  s.vertex_arrays[0] = {kVerts, 2, 3, 16};
  s.vertex_arrays[3] = {kVerts + 12, 0, 4, 16};
  s.draw_primitive = 8;
  for (uint32_t i = 0; i < 4; ++i) s.draw_indices[i] = i;
  s.draw_index_count = 4;
  g_drawn.clear();
  sw_draw();
  ASSERT_EQ(g_drawn.size(), 6u);
  EXPECT_EQ(g_drawn[2].x, 40.0f);
  EXPECT_EQ(g_drawn[2].y, 40.0f);
  EXPECT_EQ(g_drawn[2].z, 0.5f);
  EXPECT_EQ(g_drawn[2].diffuse, 0xFF00FF02u);
  EXPECT_EQ(g_drawn[5].diffuse, 0xFF00FF03u);
  EXPECT_EQ(g_args.batch, nullptr);
  EXPECT_EQ(g_args.combiners, nullptr);
  EXPECT_EQ(g_surface.address, kSurface);
  EXPECT_EQ(sw_stats().triangles_rasterised, 2u);
  EXPECT_EQ(rd(kSurface + 4 * 65), 0u);  // nothing was rasterised in software
  gpu_set_backend(nullptr);
}

// Float diffuse colours of the screen-space road are the title's floats: NaN and values no
// integer holds convert as the processor converts them (the integer indefinite, low byte 0).
TEST_F(RendererTest, FloatDiffuseColoursOutOfRangeConvertAsTheProcessorDoes) {
  const float colour[4] = {0.5f, std::nanf(""), 1e10f, -1e10f};  // r, g, b, a
  for (uint32_t k = 0; k < 4; ++k) wr(kVerts + 4 * k, fbits(colour[k]));
  nv2a_state().vertex_arrays[3] = {kVerts, 2, 4, 16};
  EXPECT_EQ(vertex_diffuse_argb(0), 0x007F0000u);
}

// Near-plane clipping of perspective vertices (w other than 1), handed to a back end so that the
// clipped vertices can be read. With the near depth at 0.1 a vertex (x, y, z, w) is in front of
// the plane when z·w >= 0.1·w, and a vertex made by clipping lies on it (z = 0.1 once divided by
// its w); in front of the eye plane when w >= 0.001, a vertex made there having w 0.001. Each
// case's vertices were worked out from those rules.
TEST_F(RendererTest, NearPlaneClipsPerspectiveTriangles) {
  GpuBackendOps ops{};
  ops.draw = record_draw;
  gpu_set_backend(&ops);
  surface(64, 64);
  raster_set_near_z(0.1f);
  struct Out {
    float x, y, z, w;
  };
  struct Case {
    const char* what;
    TransformedVertex a, b, c;
    std::vector<Out> drawn;  // three vertices per triangle, in the order handed over
    uint64_t behind;         // triangles counted as dropped behind the eye
  };
  const Case cases[] = {
      {"one triangle of the worked example", tv(100, 100, 0.05f, 1), tv(300, 120, 0.01f, 2),
       tv(180, 260, 0.6f, 1.5f),
       {{281.6949f, 141.3559f, 0.1f, 1.9032f},
        {180, 260, 0.6f, 1.5f},
        {107.2727f, 114.5455f, 0.1f, 1.03125f}},
       0},
      {"wholly in front", tv(10, 10, 0.15f, 0.5f), tv(50, 10, 0.2f, 0.5f), tv(30, 50, 0.3f, 0.5f),
       {{10, 10, 0.15f, 0.5f}, {50, 10, 0.2f, 0.5f}, {30, 50, 0.3f, 0.5f}},
       0},
      {"wholly behind", tv(10, 10, 0.05f, 4), tv(50, 10, 0.02f, 4), tv(30, 50, 0.09f, 4), {}, 1},
      {"one vertex behind: two triangles", tv(10, 10, 0.5f, 2), tv(50, 10, 0.4f, 3),
       tv(30, 50, 0.05f, 2),
       {{10, 10, 0.5f, 2},
        {50, 10, 0.4f, 3},
        {32.8571f, 44.2857f, 0.1f, 2.1f},
        {10, 10, 0.5f, 2},
        {32.8571f, 44.2857f, 0.1f, 2.1f},
        {27.7778f, 45.5556f, 0.1f, 2}},
       0},
      {"two vertices behind", tv(10, 10, 0.5f, 2), tv(50, 10, 0.08f, 3), tv(30, 50, 0.05f, 2),
       {{10, 10, 0.5f, 2}, {48.0952f, 10, 0.1f, 2.9302f}, {27.7778f, 45.5556f, 0.1f, 2}},
       0},
      {"a vertex exactly on the plane", tv(10, 10, 0.1f, 0.5f), tv(50, 10, 0.3f, 0.5f),
       tv(30, 50, 0.4f, 0.5f),
       {{10, 10, 0.1f, 0.5f}, {50, 10, 0.3f, 0.5f}, {30, 50, 0.4f, 0.5f}},
       0},
      // A vertex exactly on one plane, between two neighbours in front of it, while the polygon
      // is clipped at the other plane: it is kept, once.
      {"on the eye plane (w 0.001), clipped at the near plane", tv(10, 10, 0.5f, 0.001f),
       tv(50, 10, 0.5f, 1), tv(30, 50, 0.05f, 1),
       {{10, 10, 0.5f, 0.001f},
        {50, 10, 0.5f, 1},
        {32.2222f, 45.5556f, 0.1f, 1},
        {10, 10, 0.5f, 0.001f},
        {32.2222f, 45.5556f, 0.1f, 1},
        {27.7777f, 45.5553f, 0.1f, 0.008929f}},
       0},
      {"on the near plane, clipped at the eye plane", tv(10, 10, 0.1f, 2), tv(50, 10, 0.5f, 2),
       tv(30, 50, -0.5f, -1),
       {{10, 10, 0.1f, 2},
        {50, 10, 0.5f, 2},
        {13376.6699f, -26643.3320f, 666.833313f, 0.001f},
        {10, 10, 0.1f, 2},
        {13376.6699f, -26643.3320f, 666.833313f, 0.001f},
        {-13316.6650f, -26643.3301f, 399.899963f, 0.001f}},
       0},
      // A distance that is not a number drops the triangle (not counted as behind the eye).
      {"a depth not a number", tv(10, 10, std::nanf(""), 1), tv(50, 10, 0.3f, 1),
       tv(30, 50, 0.4f, 1), {}, 0},
  };
  for (const Case& k : cases) {
    g_drawn.clear();
    const uint64_t behind = sw_stats().tri_behind_eye;
    clip_near_triangle(k.a, k.b, k.c);
    sw_batch_flush(false);
    EXPECT_EQ(sw_stats().tri_behind_eye - behind, k.behind) << k.what;
    EXPECT_EQ(g_drawn.size(), k.drawn.size()) << k.what;
    if (g_drawn.size() != k.drawn.size()) continue;
    for (size_t i = 0; i < g_drawn.size(); ++i) {
      EXPECT_NEAR(g_drawn[i].x, k.drawn[i].x, 1e-3) << k.what << " vertex " << i;
      EXPECT_NEAR(g_drawn[i].y, k.drawn[i].y, 1e-3) << k.what << " vertex " << i;
      EXPECT_NEAR(g_drawn[i].z, k.drawn[i].z, 1e-6) << k.what << " vertex " << i;
      EXPECT_NEAR(1.0f / g_drawn[i].rhw, k.drawn[i].w, 1e-4) << k.what << " vertex " << i;
    }
  }
  gpu_set_backend(nullptr);
}

}  // namespace
