// The software renderer and the Direct3D 11 back end (Wine's device, on a virtual display) drawing
// the same scenes: the same methods go through the executor and the draw pipeline once without a
// back end, into the colour surface in guest memory, and once with the back end installed, into its
// render target at scale 1, and the two pictures are compared pixel for pixel. Two scenes are also
// compared with pictures worked out by hand.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/settings.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/software/pipeline.h"

namespace {

bool have_display() { return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0; }

constexpr uint32_t kW = 96, kH = 64;
constexpr uint32_t kSurface = 0x80200000u;  // the colour surface; also the back end's target key
constexpr uint32_t kVerts = 0x80600000u;
constexpr uint32_t kStride = 20;  // x, y, z, w floats and a packed colour
constexpr uint32_t kBackground = 0xFF203040u;

struct SceneVertex {
  float x, y;
  uint32_t argb;
};

struct Scene {
  const char* name;
  bool transformed;  // an identity composite matrix: the processor's fixed-function transform
  uint32_t primitive;  // 5 triangles, 7 fan, 8 quads
  std::optional<uint32_t> colour_mask;  // method 0x358 before the draw, or never written
  bool same_shading;  // both back ends shade alike (not a Gouraud draw in screen space, which the
                      // software renderer fills with its first vertex's colour)
  std::vector<SceneVertex> vertices;
};

// The triangles of a scene as vertex numbers (the executor's assembly of these primitives).
std::vector<std::array<size_t, 3>> triangles(const Scene& s) {
  std::vector<std::array<size_t, 3>> t;
  const size_t n = s.vertices.size();
  if (s.primitive == 5)
    for (size_t i = 0; i + 2 < n; i += 3) t.push_back({i, i + 1, i + 2});
  if (s.primitive == 7)
    for (size_t i = 2; i < n; ++i) t.push_back({0, i - 1, i});
  if (s.primitive == 8)
    for (size_t i = 0; i + 3 < n; i += 4) {
      t.push_back({i, i + 1, i + 2});
      t.push_back({i, i + 2, i + 3});
    }
  return t;
}

// Whether every pixel centre of the surface near the triangle lies at least 1/128 pixel from the
// lines of its edges. Closer than that, coverage is decided by what the back ends are allowed to do
// differently: the software renderer covers a centre on an edge from both sides, Direct3D by its
// top-left rule, and Direct3D snaps vertices to 1/256 pixel. The scenes' coordinates are
// multiples of 1/16, so these sums are exact.
bool clear_of_edges(const SceneVertex& a, const SceneVertex& b, const SceneVertex& c) {
  const SceneVertex* v[3] = {&a, &b, &c};
  const double x0 = std::floor(std::min({a.x, b.x, c.x})) - 1, x1 = std::max({a.x, b.x, c.x}) + 1;
  const double y0 = std::floor(std::min({a.y, b.y, c.y})) - 1, y1 = std::max({a.y, b.y, c.y}) + 1;
  for (int e = 0; e < 3; ++e) {
    const SceneVertex& p = *v[e];
    const SceneVertex& q = *v[(e + 1) % 3];
    const double dx = q.x - p.x, dy = q.y - p.y, length = std::sqrt(dx * dx + dy * dy);
    for (double y = std::max(0.0, y0); y <= y1 && y < kH; ++y)
      for (double x = std::max(0.0, x0); x <= x1 && x < kW; ++x) {
        const double value = dx * (y + 0.5 - p.y) - dy * (x + 0.5 - p.x);
        if (std::fabs(value) < length / 128) return false;
      }
  }
  return true;
}

// Random triangles on a 1/16-pixel grid reaching a little past the surface, with an area of at
// least 6 pixels and clear of every pixel centre; one colour per triangle (flat) or per vertex.
std::vector<SceneVertex> random_triangles(uint32_t seed, int count, bool flat) {
  uint32_t state = seed;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  auto coordinate = [&](uint32_t span) { return static_cast<float>(next(span * 16)) / 16 - 4; };
  auto colour = [&] { return 0xFF000000u | (next(0x1000000) | 0x808080u); };
  std::vector<SceneVertex> v;
  while (static_cast<int>(v.size()) < 3 * count) {
    SceneVertex t[3];
    const uint32_t shared = colour();
    for (SceneVertex& p : t) p = {coordinate(kW + 8), coordinate(kH + 8), flat ? shared : colour()};
    const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    if (std::fabs(area) < 12 || !clear_of_edges(t[0], t[1], t[2])) continue;
    v.insert(v.end(), t, t + 3);
  }
  return v;
}

// A fan of 12 triangles around (48.25, 32.25), closed by repeating its first rim point.
std::vector<SceneVertex> fan() {
  const float rim[12][2] = {{74.25f, 32.25f},    {70.6875f, 44.3125f}, {60.9375f, 52.9375f},
                            {48.25f, 56.25f},    {35.25f, 53.0625f},   {25.75f, 44.3125f},
                            {22.3125f, 32.25f},  {25.8125f, 20.1875f}, {35.25f, 11.4375f},
                            {48.25f, 8.25f},     {61.1875f, 11.5f},    {70.8125f, 20.3125f}};
  std::vector<SceneVertex> v{{48.25f, 32.25f, 0xFF30C0A0u}};
  for (int i = 0; i <= 12; ++i) v.push_back({rim[i % 12][0], rim[i % 12][1], 0xFF30C0A0u});
  return v;
}

// The Gouraud quad of pixels 4..83 × 4..59: red rises by 2 a pixel to the right and green by 4 a
// row down from 0 at its top-left corner, so each pixel centre's colour is a whole number.
constexpr uint32_t kQuadBlue = 0x40;
std::vector<SceneVertex> gouraud_quad() {
  auto at = [](float x, float y) {
    const uint32_t r = static_cast<uint32_t>(2 * (x - 4)), g = static_cast<uint32_t>(4 * (y - 4));
    return SceneVertex{x, y, 0xFF000000u | (r << 16) | (g << 8) | kQuadBlue};
  };
  return {at(4, 4), at(84, 4), at(84, 60), at(4, 60)};
}
uint32_t gouraud_quad_pixel(uint32_t x, uint32_t y) {
  if (x < 4 || x >= 84 || y < 4 || y >= 60) return kBackground;
  return 0xFF000000u | ((2 * x - 7) << 16) | ((4 * y - 14) << 8) | kQuadBlue;
}

// The flat triangle (8.25, 8.25), (40.25, 8.25), (8.25, 40.25): the centres (x + 0.5, y + 0.5)
// inside it are those of x >= 8, y >= 8 and x + y <= 47 (none lies on an edge).
constexpr uint32_t kCornerColour = 0xFFC08020u;
std::vector<SceneVertex> corner_triangle() {
  return {{8.25f, 8.25f, kCornerColour}, {40.25f, 8.25f, kCornerColour},
          {8.25f, 40.25f, kCornerColour}};
}
uint32_t corner_triangle_pixel(uint32_t x, uint32_t y) {
  return x >= 8 && y >= 8 && x + y <= 47 ? kCornerColour : kBackground;
}

void m(uint32_t method, uint32_t v) { nv2a_method_execute(0, method, v); }

class TwoBackEnds : public GpuTest {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
    GpuTest::SetUp();
    g_settings.render_scale = 1;
    g_settings.window_width = 320;
    g_settings.window_height = 240;
    g_settings.fullscreen = 0;
    backend_ = gpu_d3d11_create(GpuD3d11Config{}, GpuInputHooks{});
    gpu_d3d11_set_current(backend_);
    gpu_backend_device_init();
    ASSERT_EQ(gpu_backend_scale(), 1u);
    sw_pipeline_register();
  }
  void TearDown() override {
    if (!have_display()) return;
    gpu_set_backend(nullptr);
    gpu_d3d11_destroy(backend_);
    GpuTest::TearDown();
  }

  // The scene drawn by a new GPU device (the executor's defaults as at start-up) through the
  // executor: the surface, the vertex arrays (position in array 0, colour in array 3), the
  // transform, the colour mask, a clear and the primitive; with the back end installed or not.
  static void draw(const Scene& s, bool back_end) {
    GpuConfig config = default_config();
    config.raster_threads = 1;
    use_device(config);
    if (back_end) gpu_set_backend(gpu_backend_ops());
    for (size_t i = 0; i < s.vertices.size(); ++i) {
      const uint32_t a = kVerts + static_cast<uint32_t>(i) * kStride;
      wr(a, fbits(s.vertices[i].x));
      wr(a + 4, fbits(s.vertices[i].y));
      wr(a + 8, fbits(0.0f));
      wr(a + 12, fbits(1.0f));
      wr(a + 16, s.vertices[i].argb);
    }
    m(0x200, kW << 16);
    m(0x204, kH << 16);
    m(0x208, 0x108);  // linear A8R8G8B8
    m(0x20C, kW * 4);
    m(0x210, kSurface);
    m(0x1720, kVerts);
    m(0x1760, 2 | (4 << 4) | (kStride << 8));  // four floats
    m(0x172C, kVerts + 16);
    m(0x176C, 0 | (4 << 4) | (kStride << 8));  // packed colour bytes
    if (s.transformed)
      for (uint32_t i = 0; i < 16; ++i) m(0x680 + 4 * i, fbits(i % 5 == 0 ? 1.0f : 0.0f));
    if (s.colour_mask) m(0x358, *s.colour_mask);
    m(0x1D90, kBackground);
    m(0x1D94, 0xF0);
    m(0x17FC, s.primitive);
    for (size_t i = 0; i < s.vertices.size(); ++i) m(0x1808, static_cast<uint32_t>(i));
    m(0x17FC, 0);
  }

  static std::vector<uint32_t> software_picture(const Scene& s) {
    draw(s, false);
    std::vector<uint32_t> p(kW * kH);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) p[y * kW + x] = rd(kSurface + (y * kW + x) * 4);
    return p;
  }
  static std::vector<uint32_t> back_end_picture(const Scene& s) {
    draw(s, true);
    std::vector<uint32_t> p;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gpu_backend_read_target(kSurface, &p, &w, &h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    p.resize(kW * kH);
    return p;
  }

  GpuD3d11Backend* backend_ = nullptr;
};

// The pixels where two pictures differ (only in whether they are drawn, for `coverage`): their
// number and the first few.
struct Differences {
  int count = 0;
  std::string first;
};
Differences differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                        bool coverage) {
  Differences d;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const uint32_t pa = a[y * kW + x], pb = b[y * kW + x];
      const bool differ = coverage ? (pa == kBackground) != (pb == kBackground) : pa != pb;
      if (!differ) continue;
      if (++d.count <= 8) {
        char line[64];
        std::snprintf(line, sizeof line, " (%u,%u) %08X/%08X", x, y, pa, pb);
        d.first += line;
      }
    }
  return d;
}

std::vector<uint32_t> picture_of(uint32_t (*pixel)(uint32_t, uint32_t)) {
  std::vector<uint32_t> p(kW * kH);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) p[y * kW + x] = pixel(x, y);
  return p;
}

TEST_F(TwoBackEnds, ScenesCoverTheSamePixels) {
  const Scene scenes[] = {
      {"flat screen-space triangle, mask never written", false, 5, std::nullopt, true,
       corner_triangle()},
      {"Gouraud quad, transformed", true, 8, 0x01010101u, true, gouraud_quad()},
      {"flat fan of 12, transformed, red and green written", true, 7, 0x00010100u, true, fan()},
      {"40 Gouraud screen-space triangles, mask never written", false, 5, std::nullopt, false,
       random_triangles(0x116, 40, false)},
      {"40 flat transformed triangles", true, 5, 0x01010101u, true,
       random_triangles(0x5EED, 40, true)},
  };
  for (const Scene& s : scenes) {
    for (const auto& t : triangles(s))
      ASSERT_TRUE(clear_of_edges(s.vertices[t[0]], s.vertices[t[1]], s.vertices[t[2]]))
          << s.name << ": a pixel centre lies on an edge";
    const std::vector<uint32_t> soft = software_picture(s);
    const std::vector<uint32_t> d3d = back_end_picture(s);
    int drawn = 0;
    for (uint32_t p : soft) drawn += p != kBackground;
    EXPECT_GT(drawn, 200) << s.name;
    const Differences d = differences(soft, d3d, !s.same_shading);
    EXPECT_EQ(d.count, 0) << s.name << " (software/Direct3D 11):" << d.first;
  }
}

// Two scenes against pictures worked out by hand: the triangle's pixels are those whose centres
// (x + 0.5, y + 0.5) lie inside it, in its own colour, drawn before the title writes the colour
// mask; the quad's colours are its corners' interpolated at those centres.
TEST_F(TwoBackEnds, ScenesWorkedOutByHand) {
  struct Case {
    Scene scene;
    uint32_t (*pixel)(uint32_t, uint32_t);
  };
  const Case cases[] = {
      {{"flat screen-space triangle", false, 5, std::nullopt, true, corner_triangle()},
       corner_triangle_pixel},
      {{"flat transformed triangle", true, 5, std::nullopt, true, corner_triangle()},
       corner_triangle_pixel},
      {{"Gouraud quad, transformed", true, 8, 0x01010101u, true, gouraud_quad()},
       gouraud_quad_pixel},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> want = picture_of(c.pixel);
    const Differences soft = differences(software_picture(c.scene), want, false);
    EXPECT_EQ(soft.count, 0) << c.scene.name << " (software/by hand):" << soft.first;
    const Differences d3d = differences(back_end_picture(c.scene), want, false);
    EXPECT_EQ(d3d.count, 0) << c.scene.name << " (Direct3D 11/by hand):" << d3d.first;
  }
}

}  // namespace
