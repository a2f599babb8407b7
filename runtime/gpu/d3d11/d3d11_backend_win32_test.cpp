// The Direct3D 11 back end on a real device (Wine's, on a virtual display): the four operations
// called with hand-built records, the render targets read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/frame_presented.h"
#include "runtime/core/host_path.h"
#include "runtime/core/process_end.h"
#include "runtime/core/host_file.h"
#include "runtime/core/settings.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/core/testing/long_folders.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/d3d11/combiner_hlsl.h"
#include "runtime/gpu/d3d11/compiler_probe_win32_test.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/texture_decode.h"
#include "runtime/kernel/files/io.h"
#include "runtime/core/testing/test_process_win32.h"

namespace {

bool have_display() { return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0; }

constexpr uint32_t kScale = 2;

// A draw of the vertices `v` with state `st` on the fixed path; callers add what else they need.
GpuDrawArgs draw_args(const std::vector<GpuVertex>& v, const GpuStateSnapshot& st) {
  GpuDrawArgs a{};
  a.vertices = v.data();
  a.vertex_count = static_cast<uint32_t>(v.size());
  a.state = &st;
  return a;
}
void draw(const GpuSurfaceDesc& s, const std::vector<GpuVertex>& v, const GpuStateSnapshot& st) {
  const GpuDrawArgs a = draw_args(v, st);
  gpu_backend_draw(&s, &a);
}

// A back end of these switches, current, with its device and window made; destroyed with the
// fixture.
class BackendScope {
 public:
  void make(const GpuD3d11Config& config = GpuD3d11Config{}) {
    end();
    backend_ = gpu_d3d11_create(config, GpuInputHooks{});
    gpu_d3d11_set_current(backend_);
    gpu_backend_device_init();
  }
  void end() {
    gpu_d3d11_destroy(backend_);
    backend_ = nullptr;
  }
  ~BackendScope() { end(); }

 private:
  GpuD3d11Backend* backend_ = nullptr;
};

class D3d11Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
    g_settings.render_scale = static_cast<int>(kScale);
    g_settings.window_width = 640;
    g_settings.window_height = 480;
    g_settings.fullscreen = 0;
    backend_.make(config());
    ASSERT_EQ(gpu_backend_scale(), kScale);
  }
  void TearDown() override { backend_.end(); }
  // The switches of the test's back end.
  virtual GpuD3d11Config config() const { return GpuD3d11Config{}; }
  // A new back end of these switches in place of the test's.
  void recreate(const GpuD3d11Config& config) {
    backend_.make(config);
    ASSERT_EQ(gpu_backend_scale(), kScale);
  }

  BackendScope backend_;

  static GpuSurfaceDesc surface(uint32_t address, uint32_t w, uint32_t h, uint32_t bpp = 4) {
    return GpuSurfaceDesc{address, w, h, w * bpp, bpp, 1, 1, 0};
  }
  // The guest pixel (x, y) of a target: the top-left texel of its scaled block.
  static uint32_t pixel(uint32_t address, uint32_t x, uint32_t y) {
    std::vector<uint32_t> p;
    uint32_t w = 0, h = 0;
    if (!gpu_backend_read_target(address, &p, &w, &h)) return 0xDEADBEEF;
    return p[size_t{y * kScale} * w + x * kScale];
  }
  static std::vector<uint32_t> read(uint32_t address, uint32_t* w, uint32_t* h) {
    std::vector<uint32_t> p;
    EXPECT_TRUE(gpu_backend_read_target(address, &p, w, h));
    return p;
  }
  static void clear(const GpuSurfaceDesc& s, uint32_t flags, uint32_t colour,
                    uint32_t rect_x = 0, uint32_t rect_y = 0) {
    GpuStateSnapshot st{};
    st.v[26] = rect_x;
    st.v[27] = rect_y;
    st.v[28] = 24;
    gpu_backend_clear(&s, &st, flags, colour, 0xFFFFFF00);
  }
  static GpuVertex vertex(float x, float y, uint32_t diffuse) {
    GpuVertex v{};
    v.x = x;
    v.y = y;
    v.rhw = 1.0f;
    v.diffuse = diffuse;
    return v;
  }
  // Two triangles covering [x0, x1) × [y0, y1) in guest pixels (pixel x is sampled at x + 0.5).
  static std::vector<GpuVertex> quad(float x0, float y0, float x1, float y1, uint32_t diffuse) {
    return {vertex(x0, y0, diffuse), vertex(x1, y0, diffuse), vertex(x1, y1, diffuse),
            vertex(x0, y0, diffuse), vertex(x1, y1, diffuse), vertex(x0, y1, diffuse)};
  }
  static GpuStateSnapshot plain_state() {
    GpuStateSnapshot st{};
    st.v[11] = 0x01010101;  // all channels written
    return st;
  }
  // Clears the colour and the 24-bit depth buffer at `zeta` (its stencil to 0).
  static void clear_with_depth(const GpuSurfaceDesc& s, uint32_t zeta, uint32_t colour,
                               uint32_t depth) {
    GpuStateSnapshot st{};
    st.v[15] = zeta;
    st.v[28] = 24;
    gpu_backend_clear(&s, &st, 0xF3, colour, depth << 8);
  }
  // A white quad over the whole surface at depth z, tested by `func` against the depth buffer at
  // `zeta` (not written): it covers where the stored depth passes.
  static void draw_white_over(const GpuSurfaceDesc& s, uint32_t zeta, uint32_t func, uint32_t z) {
    GpuStateSnapshot st = plain_state();
    st.v[15] = zeta;
    st.v[8] = 1;
    st.v[9] = func;
    std::vector<GpuVertex> v = quad(0, 0, static_cast<float>(s.width),
                                    static_cast<float>(s.height), 0xFFFFFFFF);
    for (GpuVertex& q : v) q.z = static_cast<float>(z);
    draw(s, v, st);
  }

  // A program that copies attribute 0 to the position and attribute 3 to the diffuse colour.
  static constexpr uint64_t kPassThroughHash = 0x1234567890ABCDEFull;
  static constexpr uint32_t kPassThroughInputs = (1u << 0) | (1u << 3);
  static std::vector<uint32_t> pass_through_program() {
    auto mov = [](uint32_t input, uint32_t output) {
      return std::vector<uint32_t>{0, (1u << 21) | (input << 9) | 0x1B, (2u << 26),
                                   (0xFu << 12) | (1u << 11) | (output << 3)};
    };
    std::vector<uint32_t> words = mov(0, 0);
    const std::vector<uint32_t> colour = mov(3, 3);
    words.insert(words.end(), colour.begin(), colour.end());
    return words;
  }
  static int prepare_pass_through() {
    const std::vector<uint32_t> words = pass_through_program();
    return gpu_backend_prepare_vertex_program(kPassThroughHash, words.data(), 2,
                                              kPassThroughInputs);
  }
  // The quad [x0, x1) × [y0, y1) in guest pixels through the pass-through program, at depth z
  // and w, in one colour (red, green, blue, alpha); the batch's near plane at depth `near_z`.
  static void draw_program_quad(const GpuSurfaceDesc& s, float x0, float y0, float x1, float y1,
                                float z, float w, const float rgba[4], const GpuStateSnapshot& st,
                                float near_z = -1) {
    const float depths[4] = {z, z, z, z};
    draw_sloped_program_quad(s, x0, y0, x1, y1, depths, w, rgba, st, near_z);
  }
  // The same with a depth at each corner: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
  static void draw_sloped_program_quad(const GpuSurfaceDesc& s, float x0, float y0, float x1,
                                       float y1, const float z[4], float w, const float rgba[4],
                                       const GpuStateSnapshot& st, float near_z = -1) {
    float vertices[4][8];
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
      const float v[8] = {corners[i][0], corners[i][1], z[i],    w,
                          rgba[0],       rgba[1],       rgba[2], rgba[3]};
      std::memcpy(vertices[i], v, sizeof v);
    }
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<float> constants(192 * 4, 0.0f);
    VertexProgramBatch b{};
    b.program_hash = kPassThroughHash;
    b.vertices = &vertices[0][0];
    b.vertex_count = 4;
    b.attribute_count = 2;
    b.input_mask = kPassThroughInputs;
    b.indices = indices;
    b.index_count = 6;
    b.constants = constants.data();
    b.x_factor = b.y_factor = 1;
    b.near_z = near_z;
    GpuDrawArgs a{};
    a.state = &st;
    a.batch = &b;
    gpu_backend_draw(&s, &a);
  }
};

// The program's device registration fills start-up's install point; installing hands the
// back end's operations to the executor. The program installs the back end before the memory
// layout makes the front end's device: the device made then starts with it.
TEST(D3d11Register, FillsTheStartupInstallPoint) {
  StartupHooks hooks;
  gpu_d3d11_register(hooks);
  EXPECT_EQ(hooks.gpu_backend_install, &gpu_backend_install);
  ASSERT_EQ(gpu_current(), nullptr);
  hooks.gpu_backend_install();
  GpuDevice* device = gpu_create(GpuConfig{});
  gpu_set_backend(nullptr);  // no device yet: the next one made starts without a back end
  gpu_set_current(device);
  EXPECT_EQ(nv2a_state().backend_ops, gpu_backend_ops());
  gpu_set_current(nullptr);
  gpu_destroy(device);
  gpu_d3d11_destroy(gpu_d3d11_current());
}

// Without a current back end the operations do nothing and the queries answer nothing.
TEST(D3d11Record, OperationsWithoutABackEnd) {
  ASSERT_EQ(gpu_d3d11_current(), nullptr);
  const GpuSurfaceDesc s{0x00100000, 16, 16, 64, 4, 1, 1, 0};
  GpuStateSnapshot st{};
  GpuDrawArgs a{};
  a.state = &st;
  EXPECT_EQ(gpu_backend_draw(&s, &a), 0);
  EXPECT_EQ(gpu_backend_clear(&s, &st, 0xF3, 0, 0), 0);
  gpu_backend_present();
  EXPECT_EQ(gpu_backend_prepare_vertex_program(1, nullptr, 0, 0), 0);
  EXPECT_EQ(gpu_backend_target_count(), 0);
  EXPECT_EQ(gpu_backend_frame(), 0u);
  EXPECT_EQ(gpu_backend_window(), nullptr);
  std::vector<uint32_t> p;
  uint32_t w = 1, h = 1;
  EXPECT_FALSE(gpu_backend_read_target(s.address, &p, &w, &h));
  gpu_backend_target_size(s.address, &w, &h);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
}

// Each back end has its own window and targets; destroying the current one leaves none current.
TEST(D3d11Record, TwoBackEndsOneAfterTheOther) {
  if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
  g_settings.render_scale = 1;
  g_settings.window_width = 320;
  g_settings.window_height = 240;
  GpuD3d11Backend* first = gpu_d3d11_create(GpuD3d11Config{}, GpuInputHooks{});
  gpu_d3d11_set_current(first);
  gpu_backend_device_init();
  void* const first_window = gpu_backend_window();
  ASSERT_NE(first_window, nullptr);
  GpuStateSnapshot st{};
  const GpuSurfaceDesc s{0x00100000, 16, 16, 64, 4, 1, 1, 0};
  gpu_backend_clear(&s, &st, 0xF0, 0xFF112233, 0);
  const uint64_t shown = frames_presented();
  gpu_backend_present();
  EXPECT_EQ(gpu_backend_target_count(), 1);
  EXPECT_EQ(gpu_backend_frame(), 1u);
  EXPECT_EQ(frames_presented(), shown + 1) << "the present is noted as a frame shown";
  gpu_d3d11_destroy(first);
  EXPECT_EQ(gpu_d3d11_current(), nullptr);
  EXPECT_FALSE(IsWindow(static_cast<HWND>(first_window))) << "its window is gone";

  GpuD3d11Config wide;
  wide.scale = 2;  // the switch replaces the setting
  GpuD3d11Backend* second = gpu_d3d11_create(wide, GpuInputHooks{});
  gpu_d3d11_set_current(second);
  gpu_backend_device_init();
  EXPECT_EQ(gpu_backend_scale(), 2u);
  EXPECT_EQ(gpu_backend_target_count(), 0) << "nothing of the first";
  EXPECT_EQ(gpu_backend_frame(), 0u);
  gpu_d3d11_destroy(second);
}

TEST_F(D3d11Backend, WholeAndPartialClears) {
  const GpuSurfaceDesc s = surface(0x00100000, 64, 48);
  clear(s, 0xF3, 0xFF102030);
  EXPECT_EQ(pixel(s.address, 0, 0), 0xFF102030u);
  EXPECT_EQ(pixel(s.address, 63, 47), 0xFF102030u);
  // Rectangle (10, 10)-(19, 19): exactly 10 × 10 guest pixels, as the software renderer clears.
  clear(s, 0xF0, 0xFFFF0000, (19u << 16) | 10, (19u << 16) | 10);
  uint32_t w, h;
  const std::vector<uint32_t> p = read(s.address, &w, &h);
  ASSERT_EQ(w, 64 * kScale);
  size_t red = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const bool inside = x >= 10 * kScale && x < 20 * kScale && y >= 10 * kScale && y < 20 * kScale;
      if (p[size_t{y} * w + x] == 0xFFFF0000u) ++red;
      if (inside) {
        EXPECT_EQ(p[size_t{y} * w + x], 0xFFFF0000u) << x << "," << y;
      }
    }
  EXPECT_EQ(red, 10u * 10 * kScale * kScale);
  // Flags 0x70: alpha is not cleared, so a quad is drawn that keeps it.
  clear(s, 0x70, 0x00405060);
  EXPECT_EQ(pixel(s.address, 0, 0), 0xFF405060u);
  EXPECT_EQ(pixel(s.address, 15, 15), 0xFF405060u);
  // Only blue.
  clear(s, 0x40, 0x00FFFFFF);
  EXPECT_EQ(pixel(s.address, 5, 5), 0xFF4050FFu);
}

TEST_F(D3d11Backend, SixteenBitClearColourIsWidened) {
  const GpuSurfaceDesc s = surface(0x00200000, 32, 32, 2);
  clear(s, 0xF0, 0x000007E0);  // pure green in R5G6B5
  EXPECT_EQ(pixel(s.address, 3, 3), 0xFF00FF00u);
}

// A draw not made (here one without vertices, beyond the upload limits whatever the compiler
// knows) is counted for the run and reported by its reason at its 1st, 10th, 100th... time, and
// its target counts only the draws made: the first present's "[gpt]" line gives each target's
// draws and triangles so far.
TEST_F(D3d11Backend, SkippedDrawsAreCountedAndNotDrawn) {
  const GpuSurfaceDesc s = surface(0x00380000, 32, 32);
  clear(s, 0xF0, 0xFF000000);
  const GpuStateSnapshot st = plain_state();
  const std::vector<GpuVertex> v = quad(0, 0, 16, 16, 0xFF00FF00), none;
  const uint32_t skipped = gpu_backend_skipped_draws();
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    draw(s, v, st);
    draw(s, none, st);
  }
  gpu_backend_present();
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gpu_backend_skipped_draws(), skipped + 2);
  EXPECT_NE(messages.find("[gpu] draw skipped: its vertices or indices are beyond the upload "
                          "limits (1 so far)\n"),
            std::string::npos)
      << messages;
  EXPECT_EQ(messages.find("(2 so far)"), std::string::npos) << messages;
  char counts[32];
  std::snprintf(counts, sizeof counts, " %08X=2d/4t", s.address);
  EXPECT_NE(messages.find(counts), std::string::npos) << messages;
  EXPECT_EQ(pixel(s.address, 8, 8), 0xFF00FF00u);
}

TEST_F(D3d11Backend, FixedDrawWithBlend) {
  const GpuSurfaceDesc s = surface(0x00300000, 64, 64);
  clear(s, 0xF0, 0xFF000000);
  GpuStateSnapshot st = plain_state();
  std::vector<GpuVertex> v = quad(0, 0, 32, 32, 0xFF00FF00);
  GpuDrawArgs a = draw_args(v, st);
  gpu_backend_draw(&s, &a);
  EXPECT_EQ(pixel(s.address, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(s.address, 31, 31), 0xFF00FF00u);
  EXPECT_EQ(pixel(s.address, 32, 31), 0xFF000000u);  // the quad ends at column 31
  // Additive blending: one + one.
  st.v[0] = 1;
  st.v[1] = 1;
  st.v[2] = 1;
  st.v[3] = 0x8006;
  v = quad(0, 0, 16, 16, 0x00800000);
  a.vertices = v.data();
  gpu_backend_draw(&s, &a);
  EXPECT_EQ(pixel(s.address, 8, 8), 0xFF80FF00u);
}

// The alpha test "greater than 0x80" drops alpha 0x80 and draws 0x81, whatever the draw writes
// besides its colour: the dropped pixel leaves colour and depth as they were. Without depth
// written the shader drops it without the discard statement (by a second colour output, or a
// colour the blending turns into the stored one); with depth written it takes the discard
// statement, or where the compiler lacks it (Wine's) writes back the rasterizer's depth and gives
// a dropped pixel the far depth, which "less or equal" then fails over the middle depth. A draw
// that changes the stencil needs the discard statement: where the compiler lacks it, each of its
// draws is skipped and counted, and no shader is compiled for it.
TEST_F(D3d11Backend, AlphaTestDropsPixels) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int, uint32_t>> words;
    bool writes_depth, needs_discard;
  };
  const Case cases[] = {
      {"no blending", {}, false, false},
      {"alpha blending", {{0, 1}, {1, 0x302}, {2, 0x303}}, false, false},
      {"adding", {{0, 1}, {1, 1}, {2, 1}}, false, false},
      {"depth tested, not written", {{8, 1}, {9, 0x203}}, false, false},
      {"depth tested and written", {{8, 1}, {9, 0x203}, {10, 1}}, true, false},
      {"depth tested and written, alpha blending", {{0, 1}, {1, 0x302}, {2, 0x303}, {8, 1},
       {9, 0x203}, {10, 1}}, true, false},
      {"stencil replaced", {{18, 1}, {19, 0x207}, {21, 0xFF}, {22, 0xFF}, {25, 0x1E01}}, false,
       true},
  };
  const GpuSurfaceDesc s = surface(0x00300000, 32, 32);
  uint32_t address = 0x00310000;
  for (const Case& c : cases) {
    clear_with_depth(s, address += 0x10000, 0xFF00FF00, 0x800000);  // the middle
    GpuStateSnapshot st = plain_state();
    st.v[15] = address;
    for (const auto& [i, v] : c.words) st.v[i] = v;
    st.v[5] = 1;
    st.v[6] = 0x204;
    st.v[7] = 0x80;
    const uint32_t failures = gpu_backend_pixel_shader_failures();
    const uint32_t skipped = gpu_backend_skipped_draws();
    const bool drawn = !c.needs_discard || compiler_knows().discard;
    uint32_t x = 0;
    for (const uint32_t alpha : {0x40u, 0x80u, 0x81u}) {
      std::vector<GpuVertex> v = quad(x, 0, x + 4, 32, (alpha << 24) | 0x0000FF);
      for (GpuVertex& q : v) q.z = static_cast<float>(0x400000);
      draw(s, v, st);
      const uint32_t want = alpha <= 0x80 || !drawn ? 0xFF00FF00u
                            : st.v[0] == 0      ? 0x810000FFu
                            : st.v[2] == 1      ? 0xFF00FFFFu  // green plus blue
                                                : 0;
      const uint32_t got = pixel(s.address, x + 1, 16);
      if (want != 0) {
        EXPECT_EQ(got, want) << c.what << ", alpha " << std::hex << alpha;
      } else {  // blue over green by 0x81 / 255
        EXPECT_NEAR(static_cast<int>(got & 0xFF), 0x81, 1) << c.what;
        EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 0x7E, 1) << c.what;
      }
      x += 8;
    }
    EXPECT_EQ(gpu_backend_pixel_shader_failures(), failures) << c.what;
    EXPECT_EQ(gpu_backend_skipped_draws(), skipped + (drawn ? 0 : 3)) << c.what;
    // A draw between the quads' depth and the cleared one covers every pixel where no depth was
    // written: the dropped ones always, the drawn one unless the draw writes depth.
    draw_white_over(s, address, 0x201, 0x600000);
    EXPECT_EQ(pixel(s.address, 1, 16), 0xFFFFFFFFu) << c.what << ": dropped";
    EXPECT_EQ(pixel(s.address, 9, 16), 0xFFFFFFFFu) << c.what << ": dropped";
    EXPECT_EQ(pixel(s.address, 17, 16) == 0xFFFFFFFFu, !c.writes_depth) << c.what << ": drawn";
    EXPECT_EQ(pixel(s.address, 25, 16), 0xFFFFFFFFu) << c.what << ": not drawn";
  }
}

TEST_F(D3d11Backend, ScissorFollowsTheSurfaceClip) {
  const GpuSurfaceDesc s = surface(0x00380000, 64, 64);
  clear(s, 0xF0, 0xFF000000);
  GpuStateSnapshot st = plain_state();
  st.v[36] = 8;
  st.v[37] = 8;
  st.v[38] = 8;
  st.v[39] = 8;
  std::vector<GpuVertex> v = quad(0, 0, 64, 64, 0xFFFFFFFF);
  draw(s, v, st);
  EXPECT_EQ(pixel(s.address, 7, 7), 0xFF000000u);
  EXPECT_EQ(pixel(s.address, 8, 8), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(s.address, 15, 15), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(s.address, 16, 16), 0xFF000000u);
}

TEST_F(D3d11Backend, DepthTestAgainstAClearedBuffer) {
  const GpuSurfaceDesc s = surface(0x00400000, 32, 32);
  GpuStateSnapshot st{};
  st.v[15] = 0x00500000;
  st.v[28] = 24;
  gpu_backend_clear(&s, &st, 0xF3, 0xFF000000, 0x80000000);  // depth 0x800000: the middle
  st = plain_state();
  st.v[15] = 0x00500000;
  st.v[8] = 1;       // depth test
  st.v[9] = 0x201;   // less
  std::vector<GpuVertex> near_quad = quad(0, 0, 16, 32, 0xFFFF0000);
  std::vector<GpuVertex> far_quad = quad(16, 0, 32, 32, 0xFF0000FF);
  for (auto& v : near_quad) v.z = static_cast<float>(0x400000);
  for (auto& v : far_quad) v.z = static_cast<float>(0xC00000);
  draw(s, near_quad, st);
  draw(s, far_quad, st);
  EXPECT_EQ(pixel(s.address, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(pixel(s.address, 20, 4), 0xFF000000u);
}

// A 16-bit depth buffer is cleared, drawn and cleared in part in its own unit (1/65,535): a
// draw passes "less" by its depth in that unit against the cleared depth, and a partial clear's
// quad stores its depth in it too.
TEST_F(D3d11Backend, SixteenBitDepthIsClearedAndTestedInItsOwnUnit) {
  const GpuSurfaceDesc s = surface(0x00440000, 32, 32);
  constexpr uint32_t kZeta16 = 0x00540000;
  GpuStateSnapshot st{};
  st.v[15] = kZeta16;
  st.v[28] = 16;
  gpu_backend_clear(&s, &st, 0xF3, 0xFF000000, 0x3000);
  st = plain_state();
  st.v[15] = kZeta16;
  st.v[28] = 16;
  st.v[8] = 1;      // depth test
  st.v[9] = 0x201;  // less
  st.v[10] = 1;     // depth written
  auto at = [](std::vector<GpuVertex> v, uint32_t z) {
    for (GpuVertex& q : v) q.z = static_cast<float>(z);
    return v;
  };
  draw(s, at(quad(0, 0, 16, 32, 0xFFFF0000), 0x2F00), st);
  draw(s, at(quad(16, 0, 32, 32, 0xFF00FF00), 0x3100), st);
  EXPECT_EQ(pixel(s.address, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(pixel(s.address, 20, 4), 0xFF000000u);
  // Columns 0..7 cleared to 0x3800 by a quad (depth only); a draw at 0x3400 passes only there.
  GpuStateSnapshot part{};
  part.v[15] = kZeta16;
  part.v[28] = 16;
  part.v[26] = 7u << 16;
  part.v[27] = 31u << 16;
  gpu_backend_clear(&s, &part, 0x01, 0, 0x3800);
  st.v[10] = 0;
  draw(s, at(quad(0, 0, 32, 32, 0xFF0000FF), 0x3400), st);
  EXPECT_EQ(pixel(s.address, 4, 4), 0xFF0000FFu);
  EXPECT_EQ(pixel(s.address, 12, 4), 0xFFFF0000u);
  EXPECT_EQ(pixel(s.address, 20, 4), 0xFF000000u);
}

TEST_F(D3d11Backend, CombinerShaderMultipliesDiffuseByAConstant) {
  const GpuSurfaceDesc s = surface(0x00600000, 16, 16);
  clear(s, 0xF0, 0xFF000000);
  CombinerState cs{};
  cs.control = 1;
  // Stage 0: A = diffuse, B = constant 0 (register 1); the product A*B goes to R0 (register 12).
  cs.color_input[0] = 0x04010000;
  cs.alpha_input[0] = 0x14110000;
  cs.color_output[0] = 0x000000C0;
  cs.alpha_output[0] = 0x000000C0;
  cs.constant0[0] = 0x80FF8000;
  GpuStateSnapshot st = plain_state();
  std::vector<GpuVertex> v = quad(0, 0, 16, 16, 0xFF8080FF);
  GpuDrawArgs a = draw_args(v, st);
  a.combiners = &cs;
  const uint32_t failures = gpu_backend_pixel_shader_failures();
  gpu_backend_draw(&s, &a);
  ASSERT_EQ(gpu_backend_pixel_shader_failures(), failures) << "the combiner shader compiles";
  const uint32_t c = pixel(s.address, 8, 8);
  auto channel = [](uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); };
  EXPECT_NEAR(channel(c, 24), 0x80, 1);  // 1.0 × 0.50
  EXPECT_NEAR(channel(c, 16), 0x80, 1);  // 0.50 × 1.0
  EXPECT_NEAR(channel(c, 8), 0x40, 1);   // 0.50 × 0.50
  EXPECT_NEAR(channel(c, 0), 0x00, 1);   // 1.0 × 0
  // A changed constant colour uses the same shader.
  const uint32_t shaders = gpu_backend_pixel_shader_count();
  cs.constant0[0] = 0xFFFFFFFF;
  gpu_backend_draw(&s, &a);
  EXPECT_EQ(gpu_backend_pixel_shader_count(), shaders);
  EXPECT_EQ(pixel(s.address, 8, 8), 0xFF8080FFu);
}

TEST_F(D3d11Backend, TargetGrowsKeepingItsPicture) {
  const uint32_t address = 0x00700000;
  clear(surface(address, 16, 16), 0xF0, 0xFFFF0000);
  GpuStateSnapshot st = plain_state();
  std::vector<GpuVertex> v = quad(0, 0, 1, 1, 0xFF00FF00);
  GpuDrawArgs a = draw_args(v, st);
  const GpuSurfaceDesc big = surface(address, 32, 24);
  gpu_backend_draw(&big, &a);  // grows the target, then draws one pixel
  uint32_t w, h;
  gpu_backend_target_size(address, &w, &h);
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 24u);
  EXPECT_EQ(pixel(address, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(address, 15, 15), 0xFFFF0000u);  // the old picture
  EXPECT_EQ(pixel(address, 16, 0), 0xFF000000u);   // new area: opaque black
  EXPECT_EQ(pixel(address, 0, 16), 0xFF000000u);
  // A surface whose rows do not hold its width (swizzled) never grows the target.
  GpuSurfaceDesc swizzled = surface(address, 64, 64);
  swizzled.pitch = 64;
  gpu_backend_draw(&swizzled, &a);
  gpu_backend_target_size(address, &w, &h);
  EXPECT_EQ(w, 32u);
}

TEST_F(D3d11Backend, RenderTargetSampledAsATexture) {
  const GpuSurfaceDesc src = surface(0x00800000, 16, 16);
  clear(src, 0xF0, 0xFF00FFFF);
  const GpuSurfaceDesc dst = surface(0x00900000, 16, 16);
  clear(dst, 0xF0, 0xFF000000);
  GpuTextureDesc tex{};
  tex.address = src.address;
  tex.width = tex.height = 16;
  tex.normalized = 1;
  GpuStateSnapshot st = plain_state();
  std::vector<GpuVertex> v = quad(0, 0, 16, 16, 0xFFFFFFFF);
  for (auto& x : v) {
    x.tex[0][0] = x.x / 16;
    x.tex[0][1] = x.y / 16;
  }
  GpuDrawArgs a = draw_args(v, st);
  a.simple_texture = &tex;
  gpu_backend_draw(&dst, &a);
  EXPECT_EQ(pixel(dst.address, 8, 8), 0xFF00FFFFu);
  // Sampling the target being drawn reads a copy made at that moment.
  tex.address = dst.address;
  for (auto& x : v) x.diffuse = 0xFF808080;
  gpu_backend_draw(&dst, &a);
  const uint32_t c = pixel(dst.address, 8, 8);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 0x80, 1);
  EXPECT_EQ((c >> 16) & 0xFF, 0u);
}

// Surfaces sized 0 or beyond the limits get no target; each draw onto one is counted as skipped
// and reported by that reason.
TEST_F(D3d11Backend, GuestSizesOutOfRangeAreSkipped) {
  const int before = gpu_backend_target_count();
  const uint32_t skipped = gpu_backend_skipped_draws();
  GpuStateSnapshot st = plain_state();
  ::testing::internal::CaptureStderr();
  for (const GpuSurfaceDesc& s : {surface(0x00A00000, 0, 480), surface(0x00A10000, 640, 0),
                                   surface(0x00A20000, 100000, 16),
                                   surface(0x00A30000, 16, 0x40000000)}) {
    gpu_backend_clear(&s, &st, 0xF3, 0, 0);
    std::vector<GpuVertex> v = quad(0, 0, 4, 4, 0xFFFFFFFF);
    draw(s, v, st);
  }
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gpu_backend_target_count(), before);
  EXPECT_EQ(gpu_backend_skipped_draws(), skipped + 4);
  EXPECT_NE(messages.find("[gpu] draw skipped: its surface's size is out of range (1 so far)\n"),
            std::string::npos)
      << messages;
  // A depth surface out of range leaves the draw without depth.
  GpuStateSnapshot deep = plain_state();
  deep.v[15] = 0x00A40000;
  const GpuSurfaceDesc s = surface(0x00A50000, 16, 16);
  std::vector<GpuVertex> v = quad(0, 0, 4, 4, 0xFFFFFFFF);
  draw(s, v, deep);
  EXPECT_EQ(pixel(s.address, 1, 1), 0xFFFFFFFFu);
}

TEST_F(D3d11Backend, StateObjectsAreReusedForTheSameState) {
  const GpuSurfaceDesc s = surface(0x00B00000, 8, 8);
  GpuStateSnapshot st = plain_state();
  std::vector<GpuVertex> v = quad(0, 0, 8, 8, 0xFFFFFFFF);
  GpuDrawArgs a = draw_args(v, st);
  gpu_backend_draw(&s, &a);
  const uint32_t made = gpu_backend_state_objects_made();
  for (int i = 0; i < 100; ++i) gpu_backend_draw(&s, &a);
  EXPECT_EQ(gpu_backend_state_objects_made(), made);
  // More distinct states than the cache holds: made, drawn, and no failure.
  for (uint32_t i = 0; i < 600; ++i) {
    st.v[0] = 1;
    st.v[4] = i;
    st.v[1] = 0x8001;
    st.v[2] = (i & 1) ? 0x302 : 0x303;
    st.v[11] = i;  // write masks
    gpu_backend_draw(&s, &a);
  }
  EXPECT_GT(gpu_backend_state_objects_made(), made);
}

TEST_F(D3d11Backend, TargetTableEvictsTheOldestButNeverTheBoundOne) {
  for (uint32_t i = 0; i < 70; ++i) clear(surface(0x01000000 + i * 0x10000, 4, 4), 0xF0, i);
  EXPECT_EQ(gpu_backend_target_count(), 64);
  uint32_t w, h;
  gpu_backend_target_size(0x01000000 + 69 * 0x10000, &w, &h);
  EXPECT_EQ(w, 4u);
}

TEST_F(D3d11Backend, PresentShowsTheLargestTargetLetterboxed) {
  const GpuSurfaceDesc s = surface(0x02000000, 320, 240);
  clear(s, 0xF0, 0xFF202020);
  GpuStateSnapshot st = plain_state();
  // A test frame: a red square in the middle and a white band on top.
  std::vector<GpuVertex> v = quad(110, 70, 210, 170, 0xFFE03020);
  std::vector<GpuVertex> band = quad(0, 0, 320, 20, 0xFFFFFFFF);
  v.insert(v.end(), band.begin(), band.end());
  draw(s, v, st);
  const uint32_t frame = gpu_backend_frame();
  // Left in the working folder, to be looked at.
  const std::string path = "gpu_d3d11_shot.bmp";
  DeleteFileA(path.c_str());
  gpu_backend_screenshot_at_next_present(path.c_str());
  gpu_backend_present();
  EXPECT_EQ(gpu_backend_frame(), frame + 1);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bmp.size(), 54u);
  int32_t bw, bh;
  std::memcpy(&bw, &bmp[18], 4);
  std::memcpy(&bh, &bmp[22], 4);
  bh = -bh;
  ASSERT_GT(bw, 0);
  ASSERT_GT(bh, 0);
  auto at = [&](int x, int y) {
    uint32_t p;
    std::memcpy(&p, &bmp[54 + (size_t{static_cast<size_t>(y)} * bw + x) * 4], 4);
    return p;
  };
  EXPECT_EQ(at(bw / 2, bh / 2), 0xFFE03020u);
  // 640 × 480 client area showing a 4:3 picture: no bars; the band fills the top rows.
  EXPECT_EQ(bw, 640);
  EXPECT_EQ(bh, 480);
  EXPECT_EQ(at(bw / 2, 5), 0xFFFFFFFFu);
  EXPECT_EQ(at(5, bh - 5), 0xFF202020u);
}

}  // namespace

namespace {

// Closing the game window waits until file writes have settled before the process ends with 0.
// The close happens in a child run of this program (DISABLED_ keeps it out of ordinary runs):
// a thread writes for a while and then writes the file the parent checks; the window closes
// while those writes are still going on.
constexpr char kChildVariable[] = "GPU_D3D11_CLOSE_CHILD";

TEST(D3d11Window, DISABLED_CloseChild) {
  char path[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableA(kChildVariable, path, MAX_PATH), 0u);
  g_settings.render_scale = 1;
  g_settings.window_width = 320;
  g_settings.window_height = 240;
  gpu_d3d11_set_current(gpu_d3d11_create(GpuD3d11Config{}, GpuInputHooks{}));
  gpu_backend_device_init();
  static std::string target;
  target = path;
  HANDLE writer = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        for (int i = 0; i < 6; ++i) {
          Sleep(100);
          file_note_write();
        }
        std::ofstream(target, std::ios::binary) << "complete";
        file_note_write();
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(writer, nullptr);
  Sleep(50);
  file_note_write();
  PostMessageA(static_cast<HWND>(gpu_backend_window()), WM_CLOSE, 0, 0);
  gpu_backend_present();  // pumps the close: does not return
  FAIL() << "the window close returned";
}

// The window answers its close while nothing is presented: the device thread's idle pumps it.
void close_without_a_present() {
  g_settings.render_scale = 1;
  g_settings.window_width = 320;
  g_settings.window_height = 240;
  gpu_d3d11_set_current(gpu_d3d11_create(GpuD3d11Config{}, GpuInputHooks{}));
  gpu_backend_device_init();
  PostMessageA(static_cast<HWND>(gpu_backend_window()), WM_CLOSE, 0, 0);
  gpu_backend_idle();  // pumps the close: does not return
  FAIL() << "the window close was not answered";
}
TEST(D3d11Window, DISABLED_CloseWithoutAPresentChild) { close_without_a_present(); }
// The same close once the program has told the player of a failure (a stop whose box waits).
TEST(D3d11Window, DISABLED_CloseAfterAFailureToldChild) {
  failure_told(3);
  close_without_a_present();
}

// Runs one of the children above and answers its exit code (99 when it did not end); with
// `err`, its standard error goes to that file.
DWORD run_child(const char* filter, const std::string& err = std::string()) {
  char self[MAX_PATH];
  EXPECT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  std::string command =
      std::string("\"") + self + "\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE err_file = INVALID_HANDLE_VALUE;
  if (!err.empty()) {
    err_file = CreateFileA(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(err_file, INVALID_HANDLE_VALUE) << err;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = err_file;
  }
  PROCESS_INFORMATION pi{};
  EXPECT_TRUE(test_start_process([&] {
    return CreateProcessA(nullptr, command.data(), nullptr, nullptr, !err.empty(), 0, nullptr,
                          nullptr, &si, &pi);
  }));
  if (err_file != INVALID_HANDLE_VALUE) CloseHandle(err_file);
  if (pi.hProcess == nullptr) return 99;
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 98);
    WaitForSingleObject(pi.hProcess, 5000);
    ADD_FAILURE() << "the child did not end within 120 s";
  }
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// The close is answered, and said on standard error before the end waits for the writes.
TEST(D3d11Window, CloseIsAnsweredWithoutAPresent) {
  if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
  const std::string err = test_temp_path("gpu_d3d11_close_err").string() + ".txt";
  EXPECT_EQ(run_child("D3d11Window.DISABLED_CloseWithoutAPresentChild", err), 0u);
  std::ifstream in(err, std::ios::binary);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  EXPECT_NE(said.find("[gpu] window closed: exiting"), std::string::npos) << said;
  DeleteFileA(err.c_str());
}

// A failure the program told (a title stop, exit code 3) ends the program with its code also when
// the player closes the game window while the failure's box waits.
TEST(D3d11Window, CloseAfterAFailureToldEndsWithItsCode) {
  if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
  EXPECT_EQ(run_child("D3d11Window.DISABLED_CloseAfterAFailureToldChild"), 3u);
}

// One pump dispatches at most kPumpMessageLimit messages, however many keep coming: here each
// message handled posts the next, up to a chain far longer than the limit.
int s_chain = 0;
LRESULT CALLBACK chain_window(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) {
    if (++s_chain < 100000) PostMessageA(w, WM_APP, 0, 0);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

TEST_F(D3d11Backend, APumpDispatchesAtMostItsLimit) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = chain_window;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "D3d11PumpChain";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, wc.lpszClassName, "chain", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  s_chain = 0;
  PostMessageA(w, WM_APP, 0, 0);
  gpu_backend_present();
  EXPECT_GE(s_chain, 1);
  EXPECT_LE(s_chain, kPumpMessageLimit);
  DestroyWindow(w);
}

TEST(D3d11Window, CloseWaitsForPendingWritesAndExitsWithZero) {
  if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
  const std::string marker = test_temp_path("gpu_d3d11_close_marker").string() + ".txt";
  DeleteFileA(marker.c_str());
  SetEnvironmentVariableA(kChildVariable, marker.c_str());
  const DWORD code = run_child("D3d11Window.DISABLED_CloseChild");
  SetEnvironmentVariableA(kChildVariable, nullptr);
  EXPECT_EQ(code, 0u);
  std::ifstream in(marker, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "complete") << "the process ended before the writes settled";
  in.close();
  DeleteFileA(marker.c_str());
}

}  // namespace

namespace {

// Textures uploaded from guest memory, next to the software renderer's decoder.
class D3d11Textures : public GpuTest {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
    GpuTest::SetUp();
    g_settings.render_scale = 2;
    g_settings.window_width = 640;
    g_settings.window_height = 480;
    backend_.make();
  }
  void TearDown() override {
    backend_.end();
    if (have_display()) GpuTest::TearDown();
  }
  BackendScope backend_;
  // Draws the 8 × 8 texture over an 8 × 8 target, one texel per guest pixel, point sampled,
  // and reads the guest pixels back.
  static std::vector<uint32_t> draw_texture(uint32_t target, const GpuTextureDesc& tex) {
    const GpuSurfaceDesc s{target, 8, 8, 32, 4, 1, 1, 0};
    GpuStateSnapshot st{};
    st.v[11] = 0x01010101;
    std::vector<GpuVertex> v;
    const float c[6][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 0}, {8, 8}, {0, 8}};
    for (const auto& p : c) {
      GpuVertex x{};
      x.x = p[0];
      x.y = p[1];
      x.rhw = 1;
      x.diffuse = 0xFFFFFFFF;
      x.tex[0][0] = p[0] / 8;
      x.tex[0][1] = p[1] / 8;
      v.push_back(x);
    }
    GpuDrawArgs a = draw_args(v, st);
    a.simple_texture = &tex;
    gpu_backend_draw(&s, &a);
    std::vector<uint32_t> p;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gpu_backend_read_target(target, &p, &w, &h));
    std::vector<uint32_t> guest(64);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) guest[y * 8 + x] = p[size_t{y * 2} * w + x * 2];
    return guest;
  }
};

GpuTextureDesc swizzled_texture(uint32_t address, uint32_t format) {
  GpuTextureDesc t{};
  t.address = address;
  t.width = t.height = 8;
  t.format = format;
  t.address_u = t.address_v = 3;
  t.levels = 1;
  t.filter = (1u << 24) | (1u << 16);  // point
  t.normalized = 1;
  return t;
}

TEST_F(D3d11Textures, UploadsMatchTheSoftwareDecoder) {
  struct Case {
    const char* what;
    uint32_t format;
    uint32_t bytes;
  };
  const Case cases[] = {{"A8R8G8B8", 0x06, 256}, {"R5G6B5", 0x05, 128}, {"A4R4G4B4", 0x04, 128},
                        {"DXT1", 0x0C, 32}};
  uint32_t target = 0x03000000;
  for (const Case& c : cases) {
    const GpuTextureDesc t = swizzled_texture(0x00C00000 + (target & 0xFF0000), c.format);
    for (uint32_t i = 0; i < c.bytes / 4; ++i) wr(t.address + i * 4, 0x9E3779B9u * (i + 1) ^ 0xFF00FF00u);
    std::vector<uint32_t> want(64);
    ASSERT_TRUE(texture_decode_image(t, want.data())) << c.what;
    const std::vector<uint32_t> got = draw_texture(target, t);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(got[i], want[i]) << c.what << " texel " << i;
    target += 0x10000;
  }
}

TEST_F(D3d11Textures, ContentIsHashedOncePerFrame) {
  const GpuTextureDesc t = swizzled_texture(0x00D00000, 0x06);
  for (uint32_t i = 0; i < 64; ++i) wr(t.address + i * 4, 0xFF112233);
  EXPECT_EQ(draw_texture(0x03800000, t)[0], 0xFF112233u);
  for (uint32_t i = 0; i < 64; ++i) wr(t.address + i * 4, 0xFF445566);
  EXPECT_EQ(draw_texture(0x03800000, t)[0], 0xFF112233u) << "same frame: not hashed again";
  gpu_backend_present();
  EXPECT_EQ(draw_texture(0x03800000, t)[0], 0xFF445566u) << "next frame: re-uploaded";
  // A format the decoder does not know samples white and is not tried again.
  const GpuTextureDesc odd = swizzled_texture(0x00D10000, 0x3F);
  EXPECT_EQ(draw_texture(0x03810000, odd)[5], 0xFFFFFFFFu);
}

}  // namespace

namespace {

// A vertex program drawn as an indexed batch, translated for the compiler at hand: with the
// clip distance where it knows it, else with the near-plane clip in the pixel shader (Wine's).
TEST_F(D3d11Backend, VertexProgramBatch) {
  ASSERT_EQ(prepare_pass_through(), 1);
  // The answer for a hash never changes and the program is translated once.
  EXPECT_EQ(prepare_pass_through(), 1);
  EXPECT_EQ(gpu_backend_vertex_program_failures(), 0u);
  const GpuSurfaceDesc s = surface(0x00C80000, 16, 16);
  clear(s, 0xF0, 0xFF000000);
  const float green[4] = {0, 1, 0, 1};
  draw_program_quad(s, 0, 0, 8, 8, 0, 1, green, plain_state());
  // Guest pixels 0..7 in both directions, as the software renderer places them.
  for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{7u, 0u}, std::pair{0u, 7u},
                             std::pair{4u, 4u}, std::pair{7u, 7u}})
    EXPECT_EQ(pixel(s.address, x, y), 0xFF00FF00u) << x << "," << y;
  for (const auto& [x, y] : {std::pair{8u, 0u}, std::pair{0u, 8u}, std::pair{8u, 8u},
                             std::pair{12u, 12u}})
    EXPECT_EQ(pixel(s.address, x, y), 0xFF000000u) << x << "," << y;
}

// The HLSL text of each program translated goes into the shader dump folder, of any name, as
// "vsh<number>_<count>ins.hlsl", up to the system's 259 characters; where the dump paths are
// longer, one line says so and nothing is written, neither there nor where a shortened path
// would lead.
TEST_F(D3d11Backend, ShaderDumpsUpToTheSystemsLimit) {
  LongFolders folders(test_temp_path("vsh_dump").string());
  const std::string file = "\\vsh000_2ins.hlsl";  // 17 characters
  // The text written into `folder` and what the back end said.
  auto dump_into = [&](const std::string& folder, std::string* log) {
    GpuD3d11Config config;
    config.vsh_dump = true;
    config.vsh_dump_dir = folder;
    recreate(config);
    folders.note(folder + file);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prepare_pass_through(), 1);
    *log = ::testing::internal::GetCapturedStderr();
    std::ifstream in(host_fs_path(folder + file));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const char* refused = "[gpu] RECOMP_VSH_DUMP_DIR ";
  const std::string cjk = "\xE8\xAA\x9E";  // 3 bytes

  std::string log;
  const std::string kept = folders.folder(cjk, 259 - 17);
  const std::string text = dump_into(kept, &log);
  EXPECT_NE(text.find("O main(I i) {"), std::string::npos) << "nothing written in " << kept;
  EXPECT_EQ(log.find(refused), std::string::npos) << log;

  const std::string over = folders.folder(cjk, 260 - 17);
  EXPECT_EQ(dump_into(over, &log), "");
  EXPECT_NE(log.find(refused + over + ": a shader dump's path there passes 259 characters"),
            std::string::npos)
      << log;

  // A path cut to 841 bytes would name a file in the folder above.
  const std::string deep = folders.across(841);
  const std::string cut = (deep + file).substr(0, 841);
  folders.note(cut);
  EXPECT_EQ(dump_into(deep, &log), "");
  EXPECT_NE(log.find(refused + deep), std::string::npos) << log;
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(host_fs_path(cut), ec)) << cut;
}

// A vertex-program quad whose near-plane clip value is not a number or infinite (the batch's
// near depth is not a number, or minus infinity) is dropped whole, as the software renderer drops
// it, between two fixed-function draws: the depths the first one wrote stay, and the second one,
// tested against them, covers every pixel.
TEST_F(D3d11Backend, VertexProgramQuadWithAClipValueNotFiniteIsDropped) {
  ASSERT_EQ(prepare_pass_through(), 1);
  constexpr uint32_t kW = 64, kH = 56;
  const GpuSurfaceDesc s = surface(0x00DD0000, kW, kH);
  uint32_t zeta = 0x00DE0000;
  for (const float near_z : {std::nanf(""), -HUGE_VALF}) {
    clear_with_depth(s, zeta += 0x10000, 0xFF000000, 0xFFFFFF);
    GpuStateSnapshot st = plain_state();
    st.v[15] = zeta;
    st.v[28] = 24;
    st.v[8] = 1;
    st.v[9] = 0x201;  // less
    st.v[10] = 1;
    std::vector<GpuVertex> first = quad(0, 0, kW, kH, 0xFFFF0000);
    for (GpuVertex& v : first) v.z = static_cast<float>(0x200000);
    draw(s, first, st);
    const float green[4] = {0, 1, 0, 1};
    draw_program_quad(s, 0, 0, kW, kH, static_cast<float>(0x100000), 1, green, st, near_z);
    draw_white_over(s, zeta, 0x201, 0x180000);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> colours = read(s.address, &w, &h);
    std::vector<uint32_t> depths;
    ASSERT_TRUE(gpu_backend_read_depth(zeta, &depths, &w, &h));
    ASSERT_EQ(colours.size(), size_t{kW * kScale} * kH * kScale);
    ASSERT_EQ(depths.size(), colours.size());
    int drawn = 0, deeper = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
      drawn += colours[i] != 0xFFFFFFFFu;
      deeper += depths[i] != 0x200000u;
    }
    EXPECT_EQ(drawn, 0) << "pixels of the quad, near depth " << near_z;
    EXPECT_EQ(deeper, 0) << "depths other than the first draw's, near depth " << near_z;
  }
  EXPECT_EQ(gpu_backend_skipped_draws(), 0u);
}

// A w-buffered draw (its depth the shader's own, 1000 units) drops the pixels the alpha test fails
// by the far depth, leaving colour and depth as they were: "less" fails it for every stored depth;
// "less or equal" and "greater or equal" pass it only where the stored depth is that far depth,
// which it writes unchanged while the colour is dropped by the second colour output.
TEST_F(D3d11Backend, AlphaTestDropsPixelsByTheFarDepth) {
  ASSERT_EQ(prepare_pass_through(), 1);
  struct Case {
    const char* what;
    uint32_t func, cleared;       // the draw's depth function, the depth cleared (24 bits)
    uint32_t later_func, later_z;  // a later draw that covers where no depth was written
  };
  const Case cases[] = {{"less", 0x201, 0x800000, 0x201, 0x600000},
                        {"less or equal", 0x203, 0xFFFFFF, 0x201, 0xC00000},
                        {"greater or equal", 0x206, 0, 0x204, 500}};
  const GpuSurfaceDesc s = surface(0x00C90000, 32, 32);
  uint32_t zeta = 0x00CA0000;
  for (const Case& c : cases) {
    clear_with_depth(s, zeta += 0x10000, 0xFF00FF00, c.cleared);
    GpuStateSnapshot st = plain_state();
    st.v[15] = zeta;
    st.v[28] = 24;
    st.v[8] = 1;
    st.v[9] = c.func;
    st.v[10] = 1;
    st.v[32] = 0x10000;  // w-buffered
    st.v[16] = fbits(0.0f);
    st.v[17] = fbits(16777215.0f);
    st.v[5] = 1;
    st.v[6] = 0x204;
    st.v[7] = 0x80;
    const uint32_t failures = gpu_backend_pixel_shader_failures();
    float x = 0;
    for (const float alpha : {0x40 / 255.0f, 0x80 / 255.0f, 0x81 / 255.0f}) {
      const float blue[4] = {0, 0, 1, alpha};
      draw_program_quad(s, x, 0, x + 4, 32, 0, 1000, blue, st);
      x += 8;
    }
    EXPECT_EQ(gpu_backend_pixel_shader_failures(), failures) << c.what << ": no discard statement";
    EXPECT_EQ(pixel(s.address, 1, 16), 0xFF00FF00u) << c.what;
    EXPECT_EQ(pixel(s.address, 9, 16), 0xFF00FF00u) << c.what;
    EXPECT_EQ(pixel(s.address, 17, 16), 0x810000FFu) << c.what;
    // Depth 1000 units was written where the quad was drawn, none where it was dropped.
    draw_white_over(s, zeta, c.later_func, c.later_z);
    EXPECT_EQ(pixel(s.address, 1, 16), 0xFFFFFFFFu) << c.what;
    EXPECT_EQ(pixel(s.address, 9, 16), 0xFFFFFFFFu) << c.what;
    EXPECT_EQ(pixel(s.address, 17, 16), 0x810000FFu) << c.what;
  }
}

// A vertex-program draw with a polygon offset keeps it where its pixel shader writes the
// rasterizer's depth back (the alpha test on, where the compiler lacks the discard statement):
// the depths it stores are those of the same draw without the alpha test, bit for bit, and
// differ from those without the offset.
TEST_F(D3d11Backend, PolygonOffsetKeptWithTheShadersDepth) {
  ASSERT_EQ(prepare_pass_through(), 1);
  const GpuSurfaceDesc s = surface(0x00D80000, 32, 32);
  const float z[4] = {0x200000, 0x280000, 0x500000, 0x300000};
  const float white[4] = {1, 1, 1, 1};
  auto depths = [&](uint32_t zeta, bool alpha_test, uint32_t offset_on) {
    clear_with_depth(s, zeta, 0xFF000000, 0xFFFFFF);
    GpuStateSnapshot st = plain_state();
    st.v[15] = zeta;
    st.v[28] = 24;
    st.v[8] = 1;
    st.v[9] = 0x203;
    st.v[10] = 1;
    st.v[29] = offset_on;
    st.v[30] = fbits(2.0f);
    st.v[31] = fbits(300.0f);
    st.v[5] = alpha_test ? 1 : 0;
    st.v[6] = 0x204;  // alpha 1 passes
    draw_sloped_program_quad(s, 1.25f, 1.25f, 30.25f, 29.25f, z, 1, white, st);
    std::vector<uint32_t> d;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gpu_backend_read_depth(zeta, &d, &w, &h));
    return d;
  };
  const std::vector<uint32_t> plain = depths(0x00D90000, false, 1);
  const std::vector<uint32_t> tested = depths(0x00DA0000, true, 1);
  const std::vector<uint32_t> no_offset = depths(0x00DB0000, false, 0);
  ASSERT_EQ(plain.size(), tested.size());
  int differing = 0, offset = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    differing += plain[i] != tested[i];
    offset += plain[i] != no_offset[i];
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(offset, static_cast<int>(plain.size()) / 2);
  EXPECT_EQ(gpu_backend_skipped_draws(), 0u);
}

}  // namespace

namespace {

// A timed screenshot lands at the path named, however long: a prefix in a folder of 284
// characters, beyond the narrow calls' 260, gives its picture there. One into a folder that does
// not exist is not written, and a line says so.
TEST_F(D3d11Backend, TimedScreenshotsAtAPathLongerThan260Characters) {
  const std::string parent = test_temp_path("d3d11_shot_test").string();
  std::vector<std::string> folders = {parent};
  while (folders.back().size() < 284) {
    folders.push_back(folders.back() + "\\" + std::string(60, 'd'));
  }
  for (const std::string& f : folders) {
    ASSERT_TRUE(CreateDirectoryW(host_long_path(f.c_str()).c_str(), nullptr)) << f;
  }
  GpuD3d11Config config;
  config.shot_prefix = folders.back() + "\\window";
  config.shot_seconds = {0};
  recreate(config);
  clear(surface(0x00E80000, 16, 8), 0xF0, 0xFF336699);
  gpu_backend_present();
  const std::string shot = config.shot_prefix + "-0.bmp";
  std::string bmp;
  EXPECT_EQ(host_file_read(shot.c_str(), &bmp), HostFileRead::kRead) << shot;
  EXPECT_EQ(bmp.size(), 54u + 640 * 480 * 4);
  EXPECT_TRUE(host_file_remove(shot.c_str()));

  config.shot_prefix = parent + "\\absent\\window";
  recreate(config);
  ::testing::internal::CaptureStderr();
  gpu_backend_present();
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string missing = config.shot_prefix + "-0.bmp";
  EXPECT_NE(said.find("  [gpu] " + missing + " was not written: its new copy " + missing +
                      ".new-" + host_file_writer_id() + " could not be made ("),
            std::string::npos)
      << said;
  for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
    EXPECT_TRUE(RemoveDirectoryW(host_long_path(f->c_str()).c_str())) << *f;
  }
}

// The trigger file beside the program asks for one traced frame with its targets dumped.
TEST_F(D3d11Backend, DumpTriggerTracesOneFrame) {
  const std::string parent = test_temp_path("d3d11_dump_test").string();
  const std::string dir = parent + "\\dumps";
  const std::string trigger = parent + "\\dump.now";
  CreateDirectoryA(parent.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  GpuD3d11Config config;
  config.dump_dir = dir;
  recreate(config);
  DeleteFileA((dir + "\\frame.txt").c_str());
  std::ofstream(trigger) << "";
  gpu_backend_present();  // sees the trigger: the next frame is traced
  EXPECT_EQ(GetFileAttributesA(trigger.c_str()), INVALID_FILE_ATTRIBUTES) << "trigger consumed";
  const GpuSurfaceDesc s = surface(0x00E00000, 16, 8);
  clear(s, 0xF0, 0xFF336699);
  GpuStateSnapshot st = plain_state();
  std::vector<GpuVertex> v = quad(0, 0, 4, 4, 0xFFFFFFFF);
  draw(s, v, st);
  gpu_backend_present();  // ends the trace
  std::ifstream in(dir + "\\frame.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  EXPECT_NE(text.find("clear rt 00E00000 zeta 00000000 flags F0 argb FF336699"), std::string::npos)
      << text;
  EXPECT_NE(text.find("draw rt 00E00000 ds 00000000 n 6 p0 0.0 0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("present 00E00000\ntarget 00E00000 16x8 pitch 64 bpp 4\n"),
            std::string::npos)
      << text;
  const std::string tga = dir + "\\00E00000.tga";
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  ASSERT_TRUE(GetFileAttributesExA(tga.c_str(), GetFileExInfoStandard, &fa));
  EXPECT_EQ(fa.nFileSizeLow, 18u + 16 * kScale * 8 * kScale * 4);
  // No trigger: no trace.
  DeleteFileA((dir + "\\frame.txt").c_str());
  gpu_backend_present();
  gpu_backend_present();
  EXPECT_EQ(GetFileAttributesA((dir + "\\frame.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(tga.c_str());
  RemoveDirectoryA(dir.c_str());
  RemoveDirectoryA(parent.c_str());
}

}  // namespace
