// The software renderer and the Direct3D 11 back end (Wine's device, on a virtual display) drawing
// the same scenes: the same methods go through the executor and the draw pipeline once without a
// back end, into the colour surface in guest memory, and once with the back end installed, into its
// render target at scale 1, and the two pictures are compared pixel for pixel. Two scenes are also
// compared with pictures worked out by hand. Textured scenes go through the texture stages and the
// register combiners of both back ends, on the fixed-function road and through a vertex program.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/settings.h"
#include "runtime/gpu/d3d11/compiler_probe_win32_test.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/d3d11/vsh_test_program.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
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
    backend_ = gpu_d3d11_create(config(), GpuInputHooks{});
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
  // The switches of the test's back end.
  virtual GpuD3d11Config config() const { return GpuD3d11Config{}; }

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

namespace {

// --- textured and combined scenes -----------------------------------------------------------------

// An attribute that is an affine function of the screen position, so that both back ends
// interpolate it to the same value at every pixel centre of a quad and the test knows that value.
struct Affine {
  float c = 0, dx = 0, dy = 0;
  float at(float x, float y) const { return c + dx * x + dy * y; }
};
using Affine4 = std::array<Affine, 4>;
Affine4 constant4(float a, float b, float c, float d) { return {{{a}, {b}, {c}, {d}}}; }

// One axis-aligned quad of a scene (edges on quarter pixels, clear of every pixel centre), with
// its attributes: diffuse and specular colours per corner, the fog value and two coordinate sets.
struct SceneQuad {
  float x0, y0, x1, y1;
  std::array<uint32_t, 4> diffuse;  // corners (x0, y0), (x1, y0), (x1, y1), (x0, y1)
  uint32_t specular = 0;
  Affine fog = {};
  Affine4 tex0 = constant4(0, 0, 0, 1), tex1 = constant4(0, 0, 0, 1);
  Affine z = {};  // the depth, in the depth buffer's units
  float w = 1;    // the position's w at every corner (the vertex program passes it on)
};

// How a stage samples, for leaving out the pixels whose coordinate lies near a texel boundary
// (point sampling takes the texel the coordinate falls in; the back ends compute it at float
// precision each in its own order).
struct Sampled {
  int set = -1;           // the coordinate set, -1: none
  uint32_t width = 0, height = 0;
  bool normalized = true;  // coordinates 0..1 (power-of-two formats), else in texels
  bool projective = false;
  bool cube = false;
};

struct TexturedScene {
  const char* name;
  int tolerance;  // per channel: the difference the float arithmetic of the two back ends allows
  std::function<void()> state;  // texture, combiner and fog methods
  std::vector<SceneQuad> quads;
  std::vector<Sampled> sampled;
  bool drops_pixels = false;  // some pixels are dropped (not all of a quad is drawn)
};

constexpr uint32_t kTexVerts = 0x80640000u;
constexpr uint32_t kZeta = 0x80400000u;  // the depth surface; also the back end's depth buffer key
constexpr uint32_t kTexStride = 64;  // x y z w, diffuse, specular, fog, 0, tex0 (4), tex1 (4)
constexpr uint32_t kTextures = 0x80700000u;

// Guest words of a pseudo-random texture image (a lot of texels of every alpha).
void random_words(uint32_t address, uint32_t count, uint32_t seed) {
  uint32_t x = seed;
  for (uint32_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;
    gpu_write32(address + 4 * i, x ^ (x >> 13));
  }
}

// Texture stage `t`, point sampled and clamped: a power-of-two format of w × h texels, or (with a
// pitch) a linear one.
void texture(uint32_t t, uint32_t address, uint32_t format, uint32_t w, uint32_t h,
             uint32_t pitch = 0, uint32_t palette = 0, bool cube = false) {
  const uint32_t b = 0x1B00 + 64 * t;
  const uint32_t lw = static_cast<uint32_t>(std::countr_zero(w)),
                 lh = static_cast<uint32_t>(std::countr_zero(h));
  m(b + 0x00, address);
  m(b + 0x04, (format << 8) | (1u << 16) | (cube ? 4u : 0u) | (pitch ? 0 : (lw << 20) | (lh << 24)));
  m(b + 0x08, 3 | (3u << 8));
  m(b + 0x14, (1u << 24) | (1u << 16));
  if (pitch) {
    m(b + 0x10, pitch << 16);
    m(b + 0x1C, (w << 16) | h);
  }
  if (palette) m(b + 0x20, palette);
}

// One general stage: inputs (A, B, C, D bytes), outputs.
void stage(uint32_t i, uint32_t colour_in, uint32_t alpha_in, uint32_t colour_out,
           uint32_t alpha_out) {
  m(0xAC0 + 4 * i, colour_in);
  m(0x260 + 4 * i, alpha_in);
  m(0x1E40 + 4 * i, colour_out);
  m(0xAA0 + 4 * i, alpha_out);
}

// The pass-through program of the vertex-program road: the position from v0, the colours from v3
// and v4, the fog value from v5, the coordinates from v9 and v10.
std::vector<uint32_t> pass_through_program() {
  const uint32_t moves[6][2] = {{0, 0}, {3, 3}, {4, 4}, {5, 5}, {9, 9}, {10, 10}};
  std::vector<uint32_t> words;
  for (const auto& mv : moves) {
    VshTestInstruction i;
    i.mac = 1;
    i.input = mv[0];
    i.a = {2, 0, 0x1B, 0};
    i.out_mask = 0xF;
    i.out_index = mv[1];
    const std::vector<uint32_t> w = vsh_test_words({i});
    words.insert(words.end(), w.begin(), w.end());
  }
  words.back() |= 1;  // FINAL
  return words;
}

class TwoBackEndsTextured : public TwoBackEnds {
 protected:
  // A new GPU device (the back end installed or not) with the surface (and a depth buffer at
  // kZeta with `depth`, of 24 bits with a stencil or of 16 with `depth16`), the vertex arrays and
  // the road: the fixed-function one (an identity transform) or the pass-through vertex program.
  static void begin_scene(bool back_end, bool program, bool depth = false, bool depth16 = false) {
    GpuConfig config = default_config();
    config.raster_threads = 1;
    use_device(config);
    if (back_end) gpu_set_backend(gpu_backend_ops());
    m(0x200, kW << 16);
    m(0x204, kH << 16);
    m(0x208, !depth ? 0x108 : depth16 ? 0x118 : 0x128);  // linear A8R8G8B8, Z16 or Z24S8
    m(0x20C, kW * 4);
    m(0x210, kSurface);
    if (depth) m(0x214, kZeta);
    const uint32_t arrays[6][3] = {{0, 0, 2 | (4 << 4)},  {3, 16, 0 | (4 << 4)},
                                   {4, 20, 0 | (4 << 4)}, {5, 24, 2 | (1 << 4)},
                                   {9, 32, 2 | (4 << 4)}, {10, 48, 2 | (4 << 4)}};
    for (const auto& a : arrays) {
      m(0x1720 + 4 * a[0], kTexVerts + a[1]);
      m(0x1760 + 4 * a[0], a[2] | (kTexStride << 8));
    }
    if (program) {
      const std::vector<uint32_t> words = pass_through_program();
      m(0x1E9C, 0);
      for (uint32_t w : words) m(0xB00, w);
      m(0x1EA0, 0);
      m(0x1E94, 2);
    } else {
      for (uint32_t i = 0; i < 16; ++i) m(0x680 + 4 * i, fbits(i % 5 == 0 ? 1.0f : 0.0f));
    }
  }

  // The quads as one draw, their vertices written anew.
  static void draw_quads(const std::vector<SceneQuad>& quads) {
    uint32_t n = 0;
    for (const SceneQuad& q : quads) {
      const float corners[4][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
      for (int k = 0; k < 4; ++k, ++n) {
        const float x = corners[k][0], y = corners[k][1];
        const uint32_t a = kTexVerts + n * kTexStride;
        const float head[4] = {x, y, q.z.at(x, y), q.w};
        for (int i = 0; i < 4; ++i) wr(a + 4 * i, fbits(head[i]));
        wr(a + 16, q.diffuse[k]);
        wr(a + 20, q.specular);
        wr(a + 24, fbits(q.fog.at(x, y)));
        wr(a + 28, 0);
        for (int i = 0; i < 4; ++i) {
          wr(a + 32 + 4 * i, fbits(q.tex0[i].at(x, y)));
          wr(a + 48 + 4 * i, fbits(q.tex1[i].at(x, y)));
        }
      }
    }
    m(0x17FC, 8);  // quads
    for (uint32_t i = 0; i < n; ++i) m(0x1808, i);
    m(0x17FC, 0);
  }

  // The scene drawn by a new GPU device through the executor.
  static void draw_textured(const TexturedScene& sc, bool back_end, bool program) {
    begin_scene(back_end, program);
    sc.state();
    m(0x1D90, kBackground);
    m(0x1D94, 0xF0);
    draw_quads(sc.quads);
  }

  static std::vector<uint32_t> software_textured(const TexturedScene& sc, bool program) {
    draw_textured(sc, false, program);
    std::vector<uint32_t> p(kW * kH);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) p[y * kW + x] = rd(kSurface + (y * kW + x) * 4);
    return p;
  }
  static std::vector<uint32_t> back_end_textured(const TexturedScene& sc, bool program) {
    draw_textured(sc, true, program);
    std::vector<uint32_t> p;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gpu_backend_read_target(kSurface, &p, &w, &h));
    p.resize(kW * kH);
    return p;
  }
};

// Whether a coordinate lies within 1/16 texel of a texel boundary.
bool near_boundary(double texels) {
  const double f = texels - std::floor(texels);
  return f < 1.0 / 16 || f > 1 - 1.0 / 16;
}

// Whether the pixel centre (x + 0.5, y + 0.5) of a quad samples some stage near a texel boundary.
bool near_texel_boundary(const SceneQuad& q, const std::vector<Sampled>& sampled, uint32_t x,
                         uint32_t y) {
  const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
  for (const Sampled& st : sampled) {
    const Affine4& t = st.set == 0 ? q.tex0 : q.tex1;
    double s = t[0].at(px, py), u = t[1].at(px, py), r = t[2].at(px, py), w = t[3].at(px, py);
    if (st.cube) {
      // The face's coordinates: the two components other than the largest, over the largest.
      const double as = std::fabs(s), au = std::fabs(u), ar = std::fabs(r);
      double a, b, ma;
      if (as >= au && as >= ar) {
        a = r, b = u, ma = as;
      } else if (au >= ar) {
        a = s, b = r, ma = au;
      } else {
        a = s, b = u, ma = ar;
      }
      if (std::fabs(as - au) < 0.01 || std::fabs(as - ar) < 0.01 || std::fabs(au - ar) < 0.01)
        return true;  // near a face edge
      s = (a / ma + 1) / 2;
      u = (b / ma + 1) / 2;
    } else if (st.projective && w != 0) {
      s /= w;
      u /= w;
    }
    const double sx = st.normalized ? st.width : 1, sy = st.normalized ? st.height : 1;
    if (near_boundary(s * sx) || near_boundary(u * sy)) return true;
  }
  return false;
}

// The pixels where the two pictures differ by more than the tolerance in some channel, among the
// pixels not near a texel boundary; and the pixels of the quads the software renderer drew.
struct Comparison {
  Differences differences;
  int compared = 0, drawn = 0, inside = 0;
};
Comparison compare_textured(const TexturedScene& sc, const std::vector<uint32_t>& soft,
                            const std::vector<uint32_t>& d3d) {
  Comparison c;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const SceneQuad* in = nullptr;
      for (const SceneQuad& q : sc.quads)
        if (px > q.x0 && px < q.x1 && py > q.y0 && py < q.y1) in = &q;
      const uint32_t a = soft[y * kW + x], b = d3d[y * kW + x];
      if (in) {
        ++c.inside;
        c.drawn += a != kBackground;
        if (near_texel_boundary(*in, sc.sampled, x, y)) continue;
      }
      ++c.compared;
      int worst = 0;
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                         static_cast<int>((b >> shift) & 0xFF)));
      if (worst <= sc.tolerance) continue;
      if (++c.differences.count <= 8) {
        char line[64];
        std::snprintf(line, sizeof line, " (%u,%u) %08X/%08X", x, y, a, b);
        c.differences.first += line;
      }
    }
  return c;
}

// Input bytes: register r with mapping m (bits 5-7), alpha replicated (colour inputs) or the alpha
// read (alpha inputs) with `alpha`.
constexpr uint32_t in(uint32_t r, uint32_t m = 0, bool alpha = false) {
  return r | (alpha ? 0x10u : 0u) | (m << 5);
}
constexpr uint32_t inputs(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}
// Register numbers of the combiners.
enum : uint32_t { kZero = 0, kC0 = 1, kC1 = 2, kFog = 3, kDiffuse = 4, kSpecular = 5, kTex0 = 8,
                  kTex1 = 9, kR0 = 12, kR1 = 13, kSum = 14, kProduct = 15 };
// The stage-0 texture times the diffuse colour into R0, every channel; `modes` the stage modes.
void texture_times_diffuse(uint32_t modes = 1) {
  m(0x1E70, modes);
  stage(0, inputs(in(kTex0), in(kDiffuse), 0, 0), inputs(in(kTex0, 0, true), in(kDiffuse, 0, true), 0, 0),
        kR0 << 4, kR0 << 4);
  m(0x1E60, 1);
}

// A Gouraud quad of `size` pixels from (x0, y0) with a texture of `texels` over it, on both
// coordinate sets (0..1 for `normalized` coordinates, else in texels).
SceneQuad textured_quad(float x0, float y0, float size, float texels, bool normalized) {
  SceneQuad q{x0, y0, x0 + size, y0 + size, {0xFFFFFFFFu, 0xFF80FF40u, 0x80FF8020u, 0xC0C0C0FFu}};
  const float span = normalized ? 1.0f : texels;
  q.tex0[0] = {-x0 * span / size, span / size, 0};
  q.tex0[1] = {-y0 * span / size, 0, span / size};
  q.tex1 = q.tex0;
  return q;
}

std::vector<TexturedScene> textured_scenes() {
  std::vector<TexturedScene> scenes;
  const Sampled swizzled8{0, 8, 8};
  // Texture images: swizzled A8R8G8B8, linear A8R8G8B8 (16 × 8, pitch 64), DXT1 and DXT5,
  // palette indices with their palette, a cube map of six faces.
  const uint32_t swz = kTextures, lin = kTextures + 0x1000, dxt1 = kTextures + 0x2000,
                 dxt5 = kTextures + 0x3000, pal = kTextures + 0x4000, palette = kTextures + 0x5000,
                 cube = kTextures + 0x6000, swz2 = kTextures + 0x8000;
  random_words(swz, 64, 1);
  random_words(lin, 128, 2);
  random_words(dxt1, 8, 3);
  random_words(dxt5, 16, 4);
  random_words(pal, 16, 5);
  random_words(palette, 256, 6);
  random_words(cube, 6 * 64, 7);  // faces of 256 bytes (a multiple of 128)
  random_words(swz2, 64, 8);
  const SceneQuad quad = textured_quad(8.25f, 8.25f, 32, 8, true);
  const SceneQuad quad_b = textured_quad(52.25f, 16.25f, 32, 8, true);

  scenes.push_back({"swizzled A8R8G8B8 times the diffuse colour, no combiners", 1,
                    [=] { texture(0, swz, 0x06, 8, 8); }, {quad, quad_b}, {swizzled8}});
  for (const auto& [name, address, format] :
       {std::tuple{"swizzled A8R8G8B8 texture times the diffuse colour", swz, 0x06u},
        std::tuple{"DXT1 texture times the diffuse colour", dxt1, 0x0Cu},
        std::tuple{"DXT5 texture times the diffuse colour", dxt5, 0x0Fu},
        std::tuple{"palette texture times the diffuse colour", pal, 0x0Bu}})
    scenes.push_back({name, 1,
                      [=] {
                        texture(0, address, format, 8, 8, 0, format == 0x0B ? palette : 0);
                        texture_times_diffuse();
                      },
                      {quad, quad_b}, {swizzled8}});
  scenes.push_back({"linear A8R8G8B8 texture (texel coordinates) times the diffuse colour", 1,
                    [=] {
                      texture(0, lin, 0x12, 16, 8, 64);
                      texture_times_diffuse();
                    },
                    {textured_quad(8.25f, 8.25f, 32, 16, false)}, {{0, 16, 8, false}}});
  // A general stage with constants, mappings, scale and bias: R0 = expand(tex) · c0 +
  // invert(diffuse) · c1, then (x - 0.5) × 2; alpha tex.a × c0.a + diffuse.a × c1.a, × 2.
  scenes.push_back(
      {"a general stage with constants, input mappings, bias and scale", 2,
       [=] {
         texture(0, swz, 0x06, 8, 8);
         m(0x1E70, 1);
         m(0xA60, 0x80FF8040);
         m(0xA80, 0x40406080);
         stage(0, inputs(in(kTex0, 2), in(kC0), in(kDiffuse, 1), in(kC1)),
               inputs(in(kTex0, 0, true), in(kC0, 0, true), in(kDiffuse, 0, true), in(kC1, 0, true)),
               (kR0 << 8) | (3u << 15), (kR0 << 8) | (2u << 15));
         m(0x1E60, 1);
       },
       {quad, quad_b}, {swizzled8}});
  // The mux by R0's alpha (the texture's alpha at the start): by alpha >= 0.5 and by its low bit.
  for (const uint32_t select : {1u << 8, 0u})
    scenes.push_back({select ? "the mux form by R0 alpha >= 0.5" : "the mux form by R0 alpha's low bit", 1,
                      [=] {
                        texture(0, swz, 0x06, 8, 8);
                        m(0x1E70, 1);
                        m(0xA60, 0xFF20C0E0);
                        stage(0, inputs(in(kDiffuse), in(kTex0, 1), in(kC0), in(kTex0)),
                              inputs(in(kDiffuse, 0, true), in(kC0, 0, true), in(kTex0, 0, true),
                                     in(kC0, 0, true)),
                              (kR0 << 8) | (1u << 14), (kR0 << 8) | (1u << 14));
                        m(0x1E60, 1 | select);
                      },
                      {quad, quad_b}, {swizzled8}});
  // A dot product of the expanded texture and the expanded diffuse colour, in every colour
  // channel; the alpha of c×d with c·d as a dot product written to blue's alpha.
  scenes.push_back({"a dot product", 2,
                    [=] {
                      texture(0, swz, 0x06, 8, 8);
                      m(0x1E70, 1);
                      stage(0, inputs(in(kTex0, 2), in(kDiffuse, 2), in(kTex0), in(kC0, 1)),
                            inputs(in(kTex0, 0, true), in(kDiffuse, 0, true), 0, 0),
                            (kR0 << 4) | kR1 | (1u << 13) | (1u << 12) | (1u << 18), 0);
                      stage(1, inputs(in(kR0), in(kZero, 1), in(kR1, 0, true), in(kZero, 1)),
                            inputs(in(kR1, 0, true), in(kZero, 1, true), 0, 0), kR0 << 8, kR0 << 4);
                      m(0x1E60, 2);
                    },
                    {quad, quad_b}, {swizzled8}});
  // Two stages chained, two textures: R0 = tex0 × diffuse, then R0 = R0 × tex1 + c1 of stage 1
  // (constants per stage), alpha R0.a × tex1.a.
  scenes.push_back({"two chained stages over two textures", 2,
                    [=] {
                      texture(0, swz, 0x06, 8, 8);
                      texture(1, swz2, 0x06, 8, 8);
                      m(0x1E70, 1 | (1 << 5));
                      m(0xA80 + 4, 0x20302010);
                      stage(0, inputs(in(kTex0), in(kDiffuse), 0, 0),
                            inputs(in(kTex0, 0, true), in(kDiffuse, 0, true), 0, 0), kR0 << 4, kR0 << 4);
                      stage(1, inputs(in(kR0), in(kTex1), in(kC1), in(kZero, 1)),
                            inputs(in(kR0, 0, true), in(kTex1, 0, true), 0, 0), kR0 << 8, kR0 << 4);
                      m(0x1E60, 2 | (1u << 16));
                    },
                    {quad, quad_b}, {swizzled8, {1, 8, 8}}});
  // The final combiner: fog colour by the fog factor over R0 plus the specular colour, plus the
  // product of the specular colour and the texture (E × F); alpha from R0.
  auto fogged = [](SceneQuad q) {
    q.specular = 0xFF302010;
    q.fog = {0.25f, 0.004f, 0.006f};
    return q;
  };
  scenes.push_back(
      {"the final combiner with fog and the specular colour", 2,
       [=] {
         texture(0, swz, 0x06, 8, 8);
         texture_times_diffuse();
         m(0x2A4, 1);
         m(0x29C, 0x804);  // linear, absolute
         m(0x9C0, fbits(1.25f));
         m(0x9C4, fbits(-1.0f));
         m(0x2A8, 0x00406080);
         m(0x1E20, 0xFF000000);
         m(0x288, inputs(in(kFog, 0, true), in(kSum), in(kFog), in(kProduct)));
         m(0x28C, inputs(in(kSpecular), in(kTex0), in(kR0, 0, true), 0) | 0x80);
       },
       {fogged(quad), fogged(quad_b)}, {swizzled8}});
  // A projective coordinate: s and t over q, q rising from 1 to 2 across the quad (s / q from 0
  // to 0.75, t / q beyond 1 at the bottom left, clamped there).
  SceneQuad proj = quad;
  proj.tex0[0] = {-1.5f * quad.x0 / 32, 1.5f / 32, 0};
  proj.tex0[1] = {-1.5f * quad.y0 / 32, 0, 1.5f / 32};
  proj.tex0[3] = {1 - quad.x0 / 32, 1.0f / 32, 0};
  scenes.push_back({"a projective coordinate", 1,
                    [=] {
                      texture(0, swz, 0x06, 8, 8);
                      texture_times_diffuse(1);
                    },
                    {proj}, {{0, 8, 8, true, true}}});
  // A cube map: one quad on each of three faces, the direction's largest component constant.
  std::vector<SceneQuad> faces;
  const float spots[3][2] = {{4.25f, 4.25f}, {36.25f, 4.25f}, {20.25f, 34.25f}};
  for (int f = 0; f < 3; ++f) {
    SceneQuad q{spots[f][0], spots[f][1], spots[f][0] + 24, spots[f][1] + 24,
                {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    const Affine along = {-(spots[f][0] + 12) / 14, 1.0f / 14, 0};
    const Affine down = {-(spots[f][1] + 12) / 14, 0, 1.0f / 14};
    const Affine major = {f == 1 ? -1.0f : 1.0f};
    if (f == 0) q.tex0 = {major, down, along, Affine{1}};
    if (f == 1) q.tex0 = {major, down, along, Affine{1}};
    if (f == 2) q.tex0 = {along, major, down, Affine{1}};
    faces.push_back(q);
  }
  scenes.push_back({"a cube map", 1,
                    [=] {
                      texture(0, cube, 0x06, 8, 8, 0, 0, true);
                      texture_times_diffuse(3);
                    },
                    faces, {{0, 8, 8, true, false, true}}});
  // The pass-through stage (mode 4): coordinate set 1 clamped to 0..1 as a colour, times the
  // texture of stage 0.
  SceneQuad through = quad;
  through.tex1 = {Affine{-0.3f, 0.02f, 0}, Affine{1.2f, 0, -0.02f}, Affine{0.5f}, Affine{0.8f}};
  scenes.push_back({"a pass-through stage", 1,
                    [=] {
                      texture(0, swz, 0x06, 8, 8);
                      m(0x1E70, 1 | (4 << 5));
                      stage(0, inputs(in(kTex0), in(kTex1), 0, 0),
                            inputs(in(kTex0, 0, true), in(kTex1, 0, true), 0, 0), kR0 << 4, kR0 << 4);
                      m(0x1E60, 1);
                    },
                    {through}, {swizzled8}});
  // A clip-plane stage (mode 5) drops the pixels where coordinate set 1's s is below 0 (its bit
  // clear) or its t at or above 0 (its bit set); r and q are 1 and never drop (bits clear).
  SceneQuad clipped = quad;
  clipped.tex1 = {Affine{-20.3f / 16, 1.0f / 16, 0}, Affine{-30.3f / 16, 0, 1.0f / 16}, Affine{1},
                  Affine{1}};
  scenes.push_back({"a clip-plane stage dropping pixels", 1,
                    [=] {
                      texture(0, swz, 0x06, 8, 8);
                      texture_times_diffuse(1 | (5 << 5));
                      m(0x17F8, 1u << 5);
                    },
                    {clipped}, {swizzled8}, true});
  // The alpha test drops what the texture's alpha does not pass (the diffuse colour opaque, so
  // the alpha compared is a texel's own).
  SceneQuad opaque = quad;
  opaque.diffuse = {0xFFFFFFFFu, 0xFF80FF40u, 0xFFFF8020u, 0xFFC0C0FFu};
  scenes.push_back({"the alpha test", 1,
                    [=] {
                      texture(0, swz, 0x06, 8, 8);
                      texture_times_diffuse();
                      m(0x300, 1);
                      m(0x33C, 0x206);
                      m(0x340, 0x60);
                    },
                    {opaque}, {swizzled8}, true});
  return scenes;
}

// Every scene through both roads: the software renderer's picture and the back end's agree
// within each scene's tolerance wherever no coordinate lies near a texel boundary; no draw of the
// back end is skipped (a pixel shader that does not compile fails the case).
TEST_F(TwoBackEndsTextured, ScenesAgreeWithinTheirTolerance) {
  for (const TexturedScene& sc : textured_scenes())
    for (const bool program : {false, true}) {
      const std::string what = std::string(sc.name) + (program ? ", vertex program" : ", transformed");
      const uint32_t failures = gpu_backend_pixel_shader_failures();
      const std::vector<uint32_t> soft = software_textured(sc, program);
      const std::vector<uint32_t> d3d = back_end_textured(sc, program);
      EXPECT_EQ(gpu_backend_pixel_shader_failures(), failures) << what << ": a draw was skipped";
      EXPECT_EQ(gpu_backend_vertex_program_failures(), 0u) << what;
      const Comparison c = compare_textured(sc, soft, d3d);
      if (sc.drops_pixels)
        EXPECT_TRUE(c.drawn > c.inside / 8 && c.drawn < c.inside * 7 / 8) << what << ": " << c.drawn
                                                                          << " of " << c.inside;
      else
        EXPECT_EQ(c.drawn, c.inside) << what;
      EXPECT_GT(c.compared, static_cast<int>(kW * kH) / 2) << what;
      EXPECT_EQ(c.differences.count, 0) << what << " (software/Direct3D 11, tolerance "
                                        << sc.tolerance << "):" << c.differences.first;
    }
}

}  // namespace

namespace {

// --- alpha-tested scenes that write depth -------------------------------------------------------

// One draw of a depth scene: its methods (after the ones of the passes before) and its quads.
struct DepthPass {
  std::function<void()> state;
  std::vector<SceneQuad> quads;
  // Only the discard statement gives its pixels: where the compiler lacks it the back end skips
  // the draw (and counts it), and the software renderer's picture to compare is made without it;
  // on both roads, or on the vertex-program road only.
  bool needs_discard = false, program_needs_discard = false;
};

struct DepthScene {
  const char* name;
  uint32_t cleared;  // the depth the scene starts from, in the depth buffer's units
  std::vector<DepthPass> passes;
  int textured_pass = 0;  // the pass whose texture coordinates decide which pixels are compared
  bool drops_pixels = true;
  // The back end's depths after every pass are those after the first alone, bit for bit.
  bool keeps_first_depths = false;
  bool depth16 = false;  // a 16-bit depth buffer (depths in its units, 0 to 65,535)
};

// The depth test with a function, the depth writes on or off.
void depth_state(uint32_t func, bool write) {
  m(0x30C, 1);
  m(0x354, func);
  m(0x35C, write ? 1 : 0);
}
// The alpha test: the texel's alpha (the diffuse colours are opaque) greater than 0x80.
void alpha_greater() {
  m(0x300, 1);
  m(0x33C, 0x204);
  m(0x340, 0x80);
}
// The diffuse colour alone into R0 (the texture no longer read), the alpha test off.
void diffuse_only() {
  m(0x300, 0);
  m(0x1E70, 0);
  stage(0, inputs(in(kDiffuse), in(kZero, 1), 0, 0),
        inputs(in(kDiffuse, 0, true), in(kZero, 1, true), 0, 0), kR0 << 4, kR0 << 4);
  m(0x1E60, 1);
}

// A quad of pixels x0..x1 × y0..y1 (edges on quarter pixels) in one opaque colour, the 8 × 8
// texture stretched over it, at depth z.
SceneQuad depth_quad(float x0, float y0, float x1, float y1, uint32_t colour, Affine z) {
  SceneQuad q{x0, y0, x1, y1, {colour, colour, colour, colour}};
  q.tex0[0] = {-x0 / (x1 - x0), 1 / (x1 - x0), 0};
  q.tex0[1] = {-y0 / (y1 - y0), 0, 1 / (y1 - y0)};
  q.tex1 = q.tex0;
  q.z = z;
  return q;
}
std::vector<SceneQuad> recoloured(std::vector<SceneQuad> quads, uint32_t colour) {
  for (SceneQuad& q : quads) q.diffuse = {colour, colour, colour, colour};
  return quads;
}
// A quad over the whole surface, or its right half, in one colour at one depth.
SceneQuad over_all(uint32_t colour, float z) {
  return depth_quad(0, 0, static_cast<float>(kW), static_cast<float>(kH), colour, Affine{z});
}
SceneQuad right_half(uint32_t colour, float z) {
  return depth_quad(kW / 2, 0, static_cast<float>(kW), static_cast<float>(kH), colour, Affine{z});
}

// A colour drawn over the whole surface without depth (none tested, none written; its depth lies
// beyond every near plane of the scenes), after `before`: what a dropped pixel leaves showing.
DepthPass backdrop(const std::function<void()>& before = [] {}) {
  return {[=] {
            before();
            diffuse_only();
            depth_state(0x207, false);
          },
          {over_all(0xFF405060, 0xF00000)}};
}

std::vector<DepthScene> depth_scenes() {
  const uint32_t swz = kTextures + 0x9000;
  random_words(swz, 64, 9);
  auto textured = [=] { texture(0, swz, 0x06, 8, 8); texture_times_diffuse(); };
  constexpr uint32_t kFar = 0xFFFFFF, kMiddle = 0x800000;
  constexpr uint32_t kA = 0xFF60A0E0, kB = 0xFFE0C040, kWhite = 0xFFFFFFFF;
  // Quads at several depths and slopes (each depth within the buffer's range on the quad), none
  // square: no pixel centre lies on the diagonal the two triangles share (the software renderer
  // draws those from both sides, blending twice).
  const std::vector<SceneQuad> sloped = {
      depth_quad(4.25f, 4.25f, 36.25f, 28.25f, kA, {0x123456, 1000.3f, -500.7f}),
      depth_quad(44.25f, 4.25f, 76.25f, 35.25f, kA, {0xE00000, -40000.5f, 25000.25f}),
      depth_quad(8.25f, 36.25f, 40.25f, 60.25f, kA, {100.5f, 3.3f, 7.7f}),
      depth_quad(52.25f, 40.25f, 84.25f, 60.25f, kA, {0xFF0000, 100.125f, 99.75f})};
  const std::vector<SceneQuad> flat = {depth_quad(8.25f, 8.25f, 40.25f, 39.25f, kA, {0x400000}),
                                       depth_quad(52.25f, 16.25f, 84.25f, 47.25f, kA,
                                                  {0x380000, 2000.5f, 0})};
  std::vector<DepthScene> scenes;
  // Drawn again over its own depths: a kept pixel's depth equals what it stored, so "equal" and
  // "less or equal" pass for every kept pixel (and a dropped one leaves colour and depth).
  for (const uint32_t func : {0x202u, 0x203u})
    scenes.push_back({func == 0x202 ? "drawn again over its own depths, equal"
                                    : "drawn again over its own depths, less or equal",
                      kFar,
                      {{[] { diffuse_only(); depth_state(0x203, true); }, sloped},
                       {[=] { textured(); alpha_greater(); depth_state(func, true); },
                        recoloured(sloped, kB)}},
                      1, true, true});
  // Over a colour drawn without depth, the alpha-tested draw; then on the right half a later
  // draw at a depth between the draw's and the cleared one covers where no depth was written
  // (the left half shows the colour where a pixel was dropped).
  struct Later {
    const char* name;
    uint32_t func, cleared;
    float z;
    uint32_t later_func;
    float later_z;
  };
  for (const Later& l : {Later{"less", 0x201, kMiddle, 0x400000, 0x201, 0x600000},
                         Later{"less or equal over the cleared far depth", 0x203, kFar, 0x400000,
                               0x201, 0xC00000},
                         Later{"greater", 0x204, 0x200000, 0x600000, 0x204, 0x400000},
                         Later{"greater or equal", 0x206, 0, 0x600000, 0x204, 500}}) {
    std::vector<SceneQuad> quads = flat;
    for (SceneQuad& q : quads) q.z.c += l.z - 0x400000;
    scenes.push_back({l.name,
                      l.cleared,
                      {backdrop(),
                       {[=] { textured(); alpha_greater(); depth_state(l.func, true); }, quads},
                       {[=] { diffuse_only(); depth_state(l.later_func, false); },
                        {right_half(kWhite, l.later_z)}}},
                      1});
  }
  // Depth alone (no colour channel written), then the colour where the depth is the quads'.
  scenes.push_back({"a depth-only pass, then colour where its depth was written",
                    kFar,
                    {{[=] { textured(); alpha_greater(); depth_state(0x203, true); m(0x358, 0); },
                      flat},
                     {[] { diffuse_only(); depth_state(0x202, false); m(0x358, 0x01010101); },
                      recoloured(flat, kB)}},
                    0});
  // A clip-plane stage (stage 1, mode 5) drops what the coordinate set 1's s puts below 0, with
  // the depth written.
  std::vector<SceneQuad> clipped = flat;
  for (SceneQuad& q : clipped)
    q.tex1 = {Affine{-(q.x0 + 13.3f) / 16, 1.0f / 16, 0}, Affine{1}, Affine{1}, Affine{1}};
  scenes.push_back({"a clip-plane stage with depth written",
                    kFar,
                    {backdrop(),
                     {[=] {
                        textured();
                        texture_times_diffuse(1 | (5 << 5));
                        m(0x17F8, 0);
                        depth_state(0x203, true);
                      },
                      clipped},
                     {[] { diffuse_only(); depth_state(0x201, false); },
                      {right_half(kWhite, 0xC00000)}}},
                    1});
  // Blending with the factors the drop's choice reads, over a colour of alpha 0x60 and the far
  // depth (which "less or equal" passes where a pixel is dropped): a dropped pixel gets a colour
  // the blend turns into the stored one where there is one (saturated source alpha and one, and
  // one and one subtracted in reverse: transparent black; zero and the source colour, the stored
  // colour and zero: white), else it needs the discard statement (one and saturated source
  // alpha; the source alpha and zero).
  struct Blend {
    const char* name;
    uint32_t source, destination;
    bool needs_discard;
    uint32_t equation = 0x8006;
  };
  for (const Blend& b : {Blend{"blended by saturated source alpha and one", 0x308, 1, false},
                         Blend{"blended by zero and the source colour", 0, 0x300, false},
                         Blend{"blended by the stored colour and zero", 0x306, 0, false},
                         Blend{"blended by one and saturated source alpha", 1, 0x308, true},
                         Blend{"blended by the source alpha and zero", 0x302, 0, true},
                         Blend{"subtracted in reverse by one and one", 1, 1, false, 0x800B}}) {
    std::vector<SceneQuad> quads = recoloured(flat, 0xFFC08040);
    scenes.push_back({b.name,
                      kFar,
                      {{[] { diffuse_only(); depth_state(0x207, false); },
                        {over_all(0x60406080, 0x100)}},
                       {[=] {
                          textured();
                          alpha_greater();
                          depth_state(0x203, true);
                          m(0x304, 1);
                          m(0x344, b.source);
                          m(0x348, b.destination);
                          m(0x350, b.equation);
                        },
                        quads, b.needs_discard}},
                      1});
  }
  // The near depth: vertex-program constant 59's z.
  auto near_depth = [](float z) {
    m(0x1EA4, 59);
    for (const float v : {0.0f, 0.0f, z, 0.0f}) m(0xB80, fbits(v));
  };
  // The near plane at depth 0x300000: the quads reach in front of it, where both back ends clip
  // them, drawn plainly and alpha-tested, with depth written.
  auto near_plane = [=] { near_depth(static_cast<float>(0x300000)); };
  const std::vector<SceneQuad> crossing = {
      depth_quad(8.25f, 8.25f, 40.25f, 39.25f, kA, {0x200000 - 8.25f * 65536, 65536, 0}),
      depth_quad(52.25f, 16.25f, 84.25f, 47.25f, kA, {0x400000 - 16.25f * -40000, 0, -40000})};
  for (const bool alpha : {false, true})
    scenes.push_back({alpha ? "a vertex program's near-plane clip, alpha-tested"
                            : "a vertex program's near-plane clip",
                      kFar,
                      {backdrop(near_plane),
                       {[=] {
                          if (alpha) {
                            textured();
                            alpha_greater();
                          }
                          depth_state(0x203, true);
                        },
                        crossing},
                       {[] { diffuse_only(); depth_state(0x201, false); },
                        {right_half(kWhite, 0xC00000)}}},
                      1, alpha});
  // Between two fixed-function draws, a quad whose near-plane clip value is not a number (the
  // near depth is not a number) on the scene's road: both renderers drop it whole, so the first
  // draw's depths stay and the second draw, tested against them, covers them. The fixed-function
  // draws take that road themselves, and the finite near depth back.
  auto scene_road = std::make_shared<uint32_t>(0);
  auto fixed_road = [=] {
    for (uint32_t i = 0; i < 16; ++i) m(0x680 + 4 * i, fbits(i % 5 == 0 ? 1.0f : 0.0f));
    m(0x1E94, 0);
  };
  scenes.push_back({"a quad whose near-plane clip is not a number, between fixed-function draws",
                    kFar,
                    {{[=] {
                        *scene_road = nv2a_state().transform_mode;
                        fixed_road();
                        diffuse_only();
                        depth_state(0x201, true);
                      },
                      {over_all(kA, 0x200000)}},
                     {[=] {
                        m(0x1E94, *scene_road);
                        near_depth(std::nanf(""));
                      },
                      {depth_quad(8.25f, 8.25f, 72.25f, 56.25f, kB, {0x100000})}},
                     {[=] {
                        fixed_road();
                        near_depth(0);
                        depth_state(0x201, false);
                      },
                      {right_half(kWhite, 0x180000)}}},
                    1});
  // Depth written with the depth test off: neither back end writes depth then, so a later draw
  // behind the first covers it.
  scenes.push_back({"depth written with the depth test off",
                    kMiddle,
                    {{[] {
                        diffuse_only();
                        depth_state(0x201, true);
                        m(0x30C, 0);
                      },
                      flat},
                     {[] { depth_state(0x201, false); }, {over_all(kWhite, 0x600000)}}},
                    0, false});
  // Vertex programs at the eye, one draw each: a quad whose w lies below the eye plane's 0.001 at
  // every corner, or is -0 there, is dropped; one at 0.001 is drawn, and so is one at +0 (taken
  // as 1). On the fixed-function road both renderers transform them on the processor alike.
  auto at_w = [](SceneQuad q, float w) {
    q.w = w;
    return q;
  };
  auto plain = [] {
    diffuse_only();
    depth_state(0x207, false);
  };
  scenes.push_back(
      {"vertex programs at the eye plane",
       kFar,
       {backdrop(),
        {plain, {at_w(depth_quad(4.25f, 4.25f, 28.25f, 27.25f, kA, {0x400000}), 1)}},
        {plain, {at_w(depth_quad(36.25f, 4.25f, 60.25f, 27.25f, kB, {0x400000}), 0.0f)}},
        {plain, {at_w(depth_quad(68.25f, 4.25f, 92.25f, 27.25f, kWhite, {0x400000}), 0.001f)}},
        {plain, {at_w(depth_quad(4.25f, 36.25f, 44.25f, 59.25f, kB, {0x400000}), 0.0005f)}},
        {plain, {at_w(depth_quad(52.25f, 36.25f, 92.25f, 59.25f, kWhite, {0x400000}), -0.0f)}}},
       1});
  // A 16-bit depth buffer: its clear, its draws and its depths in the one unit of 1/65,535. The
  // quad's depth rises from 0x1000 at x = 0 to 0x5000 at x = 80; "less" keeps it where it lies
  // before the cleared 0x3000, left of column 40. (Its corners lie outside the surface: the
  // vertex program's mapping snaps a coordinate between 0 and 0.6 to 0.)
  scenes.push_back({"a 16-bit depth buffer, less",
                    0x3000,
                    {{[] { diffuse_only(); depth_state(0x201, true); },
                      {depth_quad(-0.75f, -0.75f, 80.25f, 64.75f, kA, {0x1000, 204.8f, 0})}}},
                    0, true, false, true});
  // A vertex program that changes the stencil: its near-plane clip needs the discard statement
  // unless no vertex lies before the plane (nothing is clipped then).
  for (const bool reaches : {false, true}) {
    std::vector<SceneQuad> quads = crossing;
    if (!reaches)
      for (SceneQuad& q : quads) q.z = {0x400000};
    scenes.push_back({reaches ? "a vertex program that writes the stencil before the near plane"
                              : "a vertex program that writes the stencil beyond the near plane",
                      kFar,
                      {backdrop(near_plane),
                       {[] {
                          depth_state(0x203, true);
                          m(0x32C, 1);
                          m(0x364, 0x207);
                          m(0x36C, 0xFF);
                          m(0x360, 0xFF);
                          m(0x368, 1);
                          m(0x378, 0x1E01);
                        },
                        quads, false, reaches},
                       {[] { depth_state(0x201, false); }, {right_half(kWhite, 0xC00000)}}},
                      1, false});
  }
  return scenes;
}

class TwoBackEndsDepth : public TwoBackEndsTextured {
 protected:
  // The scene's passes (those that need the discard statement only `with_discard`) over its
  // cleared colour and depth; the picture and the depths of the surface, in the depth buffer's
  // units.
  static void draw_depth_scene(const DepthScene& sc, bool back_end, bool program,
                               bool with_discard, size_t passes = SIZE_MAX) {
    begin_scene(back_end, program, true, sc.depth16);
    m(0x1D8C, sc.depth16 ? sc.cleared : sc.cleared << 8);
    m(0x1D90, kBackground);
    m(0x1D94, 0xF3);
    for (const DepthPass& p : sc.passes) {
      if (passes-- == 0) break;
      p.state();
      if ((p.needs_discard || (program && p.program_needs_discard)) && !with_discard && !back_end)
        continue;
      draw_quads(p.quads);
    }
  }
  struct Result {
    std::vector<uint32_t> picture;
    std::vector<double> depth;
  };
  static Result software_depth(const DepthScene& sc, bool program, bool with_discard) {
    draw_depth_scene(sc, false, program, with_discard);
    Result r;
    r.picture.resize(kW * kH);
    r.depth.resize(kW * kH);
    const float* z = soft_depth_buffer(false);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        r.picture[y * kW + x] = rd(kSurface + (y * kW + x) * 4);
        r.depth[y * kW + x] = z ? z[y * 1280 + x] : -1;
      }
    return r;
  }
  static Result back_end_depth(const DepthScene& sc, bool program, size_t passes = SIZE_MAX) {
    draw_depth_scene(sc, true, program, true, passes);
    Result r;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gpu_backend_read_target(kSurface, &r.picture, &w, &h));
    r.picture.resize(kW * kH);
    std::vector<uint32_t> z;
    EXPECT_TRUE(gpu_backend_read_depth(kZeta, &z, &w, &h));
    z.resize(kW * kH);
    // The depth buffer holds 24 bits; a 16-bit one's depths are read back in its own units.
    const double unit = sc.depth16 ? 65535.0 / 16777215.0 : 1.0;
    for (const uint32_t d : z) r.depth.push_back(d * unit);
    return r;
  }
};

// Every depth scene through both roads: the pictures agree as in the textured scenes, and so do
// the depths the two leave behind, wherever the picture is compared, within 4 units (each
// interpolates the depth in floats in its own order: under Wine they differ by at most 1 unit on
// the gentler quads and by up to 3 on the steepest, 40,000 units a pixel, at 3 of its pixels,
// 2 at some 30 more); no draw of the back end is skipped but those that need the
// discard statement where the compiler lacks it. Drawn again over its own depths, a kept pixel
// of the alpha-tested pass writes back the rasterizer's depth bit for bit.
TEST_F(TwoBackEndsDepth, ScenesAgreeInColourAndDepth) {
  constexpr double kDepthTolerance = 4;
  const bool with_discard = compiler_knows().discard;
  double worst_depth = 0;
  for (const DepthScene& sc : depth_scenes())
    for (const bool program : {false, true}) {
      const std::string what =
          std::string(sc.name) + (program ? ", vertex program" : ", transformed");
      const uint32_t failures = gpu_backend_pixel_shader_failures();
      const uint32_t skipped = gpu_backend_skipped_draws();
      const Result soft = software_depth(sc, program, with_discard);
      const Result d3d = back_end_depth(sc, program);
      uint32_t needs_discard = 0;
      for (const DepthPass& p : sc.passes)
        needs_discard += p.needs_discard || (program && p.program_needs_discard);
      EXPECT_EQ(gpu_backend_pixel_shader_failures(), failures) << what;
      EXPECT_EQ(gpu_backend_skipped_draws(), skipped + (with_discard ? 0 : needs_discard)) << what;
      EXPECT_EQ(gpu_backend_vertex_program_failures(), 0u) << what;
      const TexturedScene as_textured{sc.name, 1, [] {}, sc.passes[sc.textured_pass].quads,
                                      {{0, 8, 8}}, sc.drops_pixels};
      const Comparison c = compare_textured(as_textured, soft.picture, d3d.picture);
      EXPECT_GT(c.compared, static_cast<int>(kW * kH) / 2) << what;
      EXPECT_EQ(c.differences.count, 0)
          << what << " (software/Direct3D 11):" << c.differences.first;
      int depth_differences = 0;
      double scene_worst = 0;
      std::string first;
      for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
          const size_t i = y * kW + x;
          const double d = std::fabs(soft.depth[i] - d3d.depth[i]);
          const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
          bool near_boundary = false;
          for (const SceneQuad& q : as_textured.quads)
            near_boundary = near_boundary || (px > q.x0 && px < q.x1 && py > q.y0 && py < q.y1 &&
                            near_texel_boundary(q, as_textured.sampled, x, y));
          if (near_boundary) continue;
          worst_depth = std::max(worst_depth, d);
          scene_worst = std::max(scene_worst, d);
          if (d <= kDepthTolerance) continue;
          if (++depth_differences <= 8) {
            char line[80];
            std::snprintf(line, sizeof line, " (%u,%u) %.1f/%.0f", x, y, soft.depth[i],
                          d3d.depth[i]);
            first += line;
          }
        }
      EXPECT_EQ(depth_differences, 0) << what << " (software/Direct3D 11 depth, at most "
                                      << scene_worst << " apart):" << first;
      if (sc.keeps_first_depths) {
        const Result first_pass = back_end_depth(sc, program, 1);
        int changed = 0;
        for (size_t i = 0; i < d3d.depth.size(); ++i)
          changed += first_pass.depth[i] != d3d.depth[i];
        EXPECT_EQ(changed, 0) << what << ": depths the alpha-tested pass rewrote otherwise";
      }
    }
  std::printf("the depths differ by at most %g units\n", worst_depth);
}

}  // namespace
