// The executor against the graphics-state record: primitives, clears, flips, semaphores,
// surfaces, textures, reports and the unhandled-method table.
#include "runtime/gpu/nv2a_exec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/memory_layout.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/kernel/console.h"

namespace {

struct DrawSeen {
  std::vector<uint32_t> indices;
  uint32_t primitive, from_inline, inline_words;
  Nv2aVertexArray array0;
};
std::vector<DrawSeen> s_draws;

struct HookCalls {
  std::vector<std::pair<uint32_t, uint32_t>> addresses, captures;
  std::vector<uint32_t> row_factors, flips;
  int window_starts = 0;
  int presents = 0;
  std::vector<GpuSurfaceDesc> clears;
  uint32_t clear_flags = 0, clear_color = 0;
};
HookCalls s_calls;

class ExecTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    s_draws.clear();
    s_calls = HookCalls{};
    gpu_set_draw_pipeline([] {
      const Nv2aState& s = nv2a_state();
      s_draws.push_back({std::vector<uint32_t>(s.draw_indices, s.draw_indices + s.draw_index_count),
                         s.draw_primitive, s.draw_from_inline, s.inline_word_count,
                         s.vertex_arrays[0]});
    });
    ConsoleHooks& h = console_hooks();
    h.fb_set_address = [](uint32_t a, uint32_t p) { s_calls.addresses.push_back({a, p}); };
    h.fb_window_start = [] { return ++s_calls.window_starts; };
    h.fb_note_flip = [](uint32_t draws) { s_calls.flips.push_back(draws); };
    h.fb_set_row_factor = [](uint32_t f) {
      s_calls.row_factors.push_back(f);
      return f;
    };
    h.fb_capture_surface = [](uint32_t a, uint32_t p) { s_calls.captures.push_back({a, p}); };
  }
  static void m(uint32_t method, uint32_t v, uint32_t sub = 0) {
    nv2a_method_execute(sub, method, v);
  }
};

TEST_F(ExecTest, IndexListsBecomeDraws) {
  m(0x17FC, 0);  // no primitive open: nothing is drawn
  EXPECT_TRUE(s_draws.empty());
  m(0x17FC, 5);
  m(0x1810, 0x02000010);  // DRAW_ARRAYS: 16, 17, 18
  m(0x1800, 0x00050004);  // ARRAY_ELEMENT16: 4, then 5
  m(0x1808, 0x12345);     // ARRAY_ELEMENT32
  m(0x17FC, 0);
  ASSERT_EQ(s_draws.size(), 1u);
  EXPECT_EQ(s_draws[0].indices, (std::vector<uint32_t>{16, 17, 18, 4, 5, 0x12345}));
  EXPECT_EQ(s_draws[0].primitive, 5u);
  EXPECT_EQ(nv2a_state().draw_count, 1u);
  EXPECT_EQ(nv2a_state().index_total, 6u);
  EXPECT_EQ(nv2a_state().draw_primitive, 0u);
}

TEST_F(ExecTest, ImmediateVerticesDrawFromInlineWords) {
  m(0x17FC, 8);
  for (int v = 0; v < 8; ++v)
    for (uint32_t c = 0; c < 4; ++c) m(0x1518 + 4 * c, fbits(static_cast<float>(10 * v + c)));
  EXPECT_EQ(nv2a_state().immediate_vertex_count, 8u);
  m(0x17FC, 0);
  ASSERT_EQ(s_draws.size(), 1u);
  EXPECT_EQ(s_draws[0].indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s_draws[0].from_inline, 1u);
  EXPECT_EQ(s_draws[0].inline_words, 8u * 64);
  EXPECT_EQ(s_draws[0].array0.stride, 256u);
  EXPECT_EQ(s_draws[0].array0.type, 2u);
  // The vertex of the seventh position sits at word 64 * 7; the records are restored.
  float x;
  std::memcpy(&x, &nv2a_state().inline_words[64 * 7], 4);
  EXPECT_EQ(x, 70.0f);
  EXPECT_EQ(nv2a_state().vertex_arrays[0].stride, 0u);
  EXPECT_EQ(nv2a_state().draws_with_coordinates, 1u);
  EXPECT_EQ(nv2a_state().draw_y_max, 1.0f);
}

TEST_F(ExecTest, InlineArraysPackTheEnabledArrays) {
  m(0x1760, 0x00000032);       // array 0: float, 3 components
  m(0x1760 + 12, 0x00000040);  // array 3: packed colour
  m(0x17FC, 5);
  for (uint32_t i = 0; i < 12; ++i) m(0x1818, i);  // 3 vertices of 16 bytes
  m(0x17FC, 0);
  ASSERT_EQ(s_draws.size(), 1u);
  EXPECT_EQ(s_draws[0].indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(s_draws[0].array0.stride, 16u);
  EXPECT_EQ(nv2a_state().vertex_arrays[3].offset, 0u);  // restored
  // Two vertices are not drawn.
  m(0x17FC, 5);
  for (uint32_t i = 0; i < 8; ++i) m(0x1818, i);
  m(0x17FC, 0);
  EXPECT_EQ(s_draws.size(), 1u);
}

// The index list holds 65,536 indices: an index pair that would pass the end is dropped whole,
// a single index still fits, and nothing goes beyond.
TEST_F(ExecTest, IndexListStopsAt65536) {
  for (const uint32_t before : {65534u, 65535u}) {
    m(0x17FC, 5);
    uint32_t n = 0;
    for (; n + 256 <= before; n += 256) m(0x1810, 0xFF000000u);  // 256 indices of 0
    if (n < before) m(0x1810, (before - n - 1) << 24);
    ASSERT_EQ(nv2a_state().draw_index_count, before);
    m(0x1800, 0x00070006);  // the pair 6, 7
    m(0x1808, 9);
    m(0x1810, 0x00000008);
    m(0x17FC, 0);
    ASSERT_FALSE(s_draws.empty());
    const std::vector<uint32_t>& seen = s_draws.back().indices;
    ASSERT_EQ(seen.size(), 65536u) << before;
    if (before == 65534u) {
      EXPECT_EQ(seen[65534], 6u);
      EXPECT_EQ(seen[65535], 7u);
    } else {
      EXPECT_EQ(seen[65535], 9u);
    }
  }
}

// Inline words beyond 65,536 are dropped; an inline array of 65,536 one-word vertices is drawn,
// one of 3 vertices too, one of 2 not.
TEST_F(ExecTest, InlineWordsStopAt65536) {
  m(0x1760, 0x00000012);  // array 0: float, 1 component: one word a vertex
  const struct {
    uint32_t words;
    uint32_t drawn;  // vertices drawn, 0 for none
  } cases[] = {{65537, 65536}, {65536, 65536}, {3, 3}, {2, 0}};
  for (const auto& k : cases) {
    s_draws.clear();
    m(0x17FC, 5);
    for (uint32_t i = 0; i < k.words; ++i) m(0x1818, i);
    EXPECT_EQ(nv2a_state().inline_word_count, std::min(k.words, 65536u)) << k.words;
    m(0x17FC, 0);
    if (k.drawn == 0) {
      EXPECT_TRUE(s_draws.empty()) << k.words;
    } else {
      ASSERT_EQ(s_draws.size(), 1u) << k.words;
      EXPECT_EQ(s_draws[0].indices.size(), k.drawn);
    }
  }
}

// One primitive holds at most 1,024 immediate vertices, and fewer than 3 draw nothing.
TEST_F(ExecTest, ImmediateVerticesStopAt1024) {
  const struct {
    uint32_t vertices, kept;
    bool drawn;
  } cases[] = {{1025, 1024, true}, {3, 3, true}, {2, 2, false}};
  for (const auto& k : cases) {
    s_draws.clear();
    m(0x17FC, 8);
    for (uint32_t v = 0; v < k.vertices; ++v)
      for (uint32_t c = 0; c < 4; ++c) m(0x1518 + 4 * c, fbits(static_cast<float>(v)));
    EXPECT_EQ(nv2a_state().immediate_vertex_count, k.kept) << k.vertices;
    m(0x17FC, 0);
    EXPECT_EQ(s_draws.size(), k.drawn ? 1u : 0u) << k.vertices;
    if (k.drawn && !s_draws.empty()) {
      EXPECT_EQ(s_draws[0].indices.size(), k.kept);
    }
  }
}

TEST_F(ExecTest, FlipsCountAndWrapAtTheModulo) {
  static int presents = 0;
  presents = 0;
  static const GpuBackendOps ops = {.present = [] { ++presents; }};
  gpu_set_backend(&ops);
  m(0x128, 3);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    m(0x12C, 0);
    seen.push_back(nv2a_state().flip_write_index);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0, 1}));
  EXPECT_EQ(nv2a_state().flip_count, 4u);
  EXPECT_EQ(presents, 4);
}

TEST_F(ExecTest, FlipStallShowsTheSurface) {
  m(0x208, 0x2005);  // 32-bit colour, vertical anti-aliasing 2
  m(0x20C, 0x00400A00);
  m(0x210, 0x00100000);
  m(0x17FC, 5);
  m(0x1810, 0x02000000);
  m(0x17FC, 0);
  m(0x124, 3);
  m(0x130, 0);
  EXPECT_EQ(nv2a_state().flip_read_index, 3u);
  EXPECT_EQ(s_calls.flips, (std::vector<uint32_t>{1}));
  ASSERT_EQ(s_calls.addresses.size(), 1u);
  EXPECT_EQ(s_calls.addresses[0], std::make_pair(nv2a_dma_to_guest(0x00100000), 0xA00u));
  EXPECT_EQ(s_calls.captures, s_calls.addresses);
  EXPECT_EQ(s_calls.row_factors, (std::vector<uint32_t>{2}));
  EXPECT_EQ(nv2a_state().new_frame, 1u);
}

TEST_F(ExecTest, SurfaceMethods) {
  EXPECT_EQ(nv2a_state().aa_scale_x, 0.0f);  // the record starts zeroed...
  m(0x20C, 0x00400280);
  EXPECT_EQ(nv2a_state().aa_scale_y, 1.0f);  // ...and the first call applies the defaults
  EXPECT_EQ(nv2a_state().clip_w, 0u);
  EXPECT_EQ(nv2a_state().surface_pitch, 0x280u);
  EXPECT_EQ(nv2a_state().color_mask, 0x01010101u);
  EXPECT_EQ(nv2a_state().method_shadow[0x364 >> 2], 0x207u);
  m(0x200, (320u << 16) | 8);
  m(0x204, (240u << 16) | 4);
  m(0x208, 0x1000);  // anti-aliasing mode 1: twice as wide
  EXPECT_EQ(nv2a_state().clip_x, 16u);
  EXPECT_EQ(nv2a_state().clip_w, 640u);
  EXPECT_EQ(nv2a_state().clip_y, 4u);
  EXPECT_EQ(nv2a_state().clip_h, 240u);
  m(0x208, 0x2000);
  EXPECT_EQ(nv2a_state().clip_h, 480u);
  EXPECT_EQ(nv2a_state().aa_scale_y, 2.0f);
}

// The software clear in each pixel size, over a small linear surface in the contiguous window.
TEST_F(ExecTest, SoftwareClearsWriteTheClearColour) {
  struct Case {
    uint32_t format, bpp, expected;
  } cases[] = {{0x5, 4, 0xFF00FF00}, {0x3, 2, 0x07E0}, {0xA, 2, 0x07E0}, {0x9, 1, 0xEE}};
  for (const Case& c : cases) {
    std::memset(reinterpret_cast<uint8_t*>(mem_guest_base()) + 0x80100000, 0xEE, 0x1000);
    m(0x208, c.format);
    m(0x200, (4u << 16) | 1);
    m(0x204, (2u << 16) | 1);
    m(0x20C, 64);
    m(0x210, 0x00100000 + 0x80000000);  // a guest address in the window
    m(0x1D90, 0xFF00FF00);
    m(0x1D94, 0xF0);
    const uint32_t row1 = 0x80100000 + 64;
    uint32_t got = 0, before = 0, after = 0;
    std::memcpy(&got, mem_guest_base() + row1 + c.bpp, c.bpp);
    std::memcpy(&before, mem_guest_base() + row1, c.bpp);
    std::memcpy(&after, mem_guest_base() + row1 + 5 * c.bpp, c.bpp);
    const uint32_t mask = c.bpp == 4 ? 0xFFFFFFFF : c.bpp == 2 ? 0xFFFF : 0xFF;
    EXPECT_EQ(got, c.expected) << c.format;
    EXPECT_EQ(before, 0xEEEEEEEE & mask) << c.format;  // outside the clip
    EXPECT_EQ(after, 0xEEEEEEEE & mask) << c.format;
  }
  EXPECT_EQ(s_calls.window_starts, 4);  // the one-byte format writes nothing but still clears
  EXPECT_EQ(nv2a_state().clear_count, 4u);
}

TEST_F(ExecTest, BytesPerPixelOfEveryColourFormat) {
  m(0x200, 100u << 16);
  m(0x20C, 300);
  const uint32_t expected[16] = {3, 2, 2, 2, 4, 4, 4, 4, 4, 1, 2, 3, 3, 3, 3, 3};
  for (uint32_t f = 0; f < 16; ++f) {
    m(0x208, f);
    EXPECT_EQ(nv2a_surface_bytes_per_pixel(), expected[f]) << f;  // others: pitch / width
  }
  m(0x200, 0);
  m(0x208, 0);
  EXPECT_EQ(nv2a_surface_bytes_per_pixel(), 0u);
}

// A swizzled 4 x 4 surface: the clear rectangle (1..2, 1..2) lands on the interleaved elements.
TEST_F(ExecTest, SwizzledClearsWriteTheInterleavedElements) {
  std::memset(mem_guest_base() + 0x80300000, 0, 64);
  m(0x208, 0x5 | (2u << 8) | (2u << 16) | (2u << 24));
  m(0x200, 4u << 16);
  m(0x204, 4u << 16);
  m(0x20C, 16);
  m(0x210, 0x80300000);
  m(0x1D98, (2u << 16) | 1);
  m(0x1D9C, (2u << 16) | 1);
  m(0x1D90, 0x11223344);
  m(0x1D94, 0xF0);
  for (uint32_t e = 0; e < 16; ++e) {
    const bool cleared = e == 3 || e == 6 || e == 9 || e == 12;
    EXPECT_EQ(rd(0x80300000 + 4 * e), cleared ? 0x11223344u : 0u) << e;
  }
}

// Device addresses that would land on the title's image, the main stack or outside guest memory
// are taken as contiguous-window offsets.
TEST_F(ExecTest, DeviceAddressesAvoidTheImageAndTheStack) {
  ASSERT_LE(contig_high_water(), 0x11000u);  // the arena has handed out little so far
  const uint32_t stack = layout_info().main_stack_base;
  const uint32_t heap = stack + layout_info().main_stack_size + 0x1000;
  const struct {
    uint32_t device, guest;
  } cases[] = {{0x11000, 0x80011000}, {0x20FFF, 0x80020FFF}, {stack, stack + 0x80000000},
               {0x100, 0x80000100},   {heap, heap},          {0x3FFFFFF, 0x3FFFFFF},
               {0x5000000, 0x5000000}};
  for (const auto& c : cases)
    EXPECT_EQ(nv2a_dma_to_guest(c.device), c.guest) << std::hex << c.device;
  phys_high_alias = 1;
  EXPECT_EQ(nv2a_dma_to_guest(0x4000000 + heap), heap);
  phys_high_alias = 0;
}

TEST_F(ExecTest, ASoftwareClearOutsideGuestMemoryIsRefused) {
  m(0x208, 0x5);
  m(0x200, 640u << 16);
  m(0x204, 480u << 16);
  m(0x20C, 0xA00);
  m(0x210, 0x83FFF000);  // rows run past the end of the window
  ::testing::internal::CaptureStderr();
  m(0x1D94, 0xF0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("  [GPU] REFUSING to clear surface 0x83FFF000..0x8412B000"), std::string::npos)
      << log;
  EXPECT_EQ(nv2a_state().clear_count, 0u);
}

TEST_F(ExecTest, ABackEndClearGetsTheSurfaceRecord) {
  static GpuSurfaceDesc seen{};
  static uint32_t seen_flags = 0, seen_mask = 0;
  static const GpuBackendOps ops = {.clear = [](const GpuSurfaceDesc* d, const GpuStateSnapshot* st,
                                                uint32_t flags, uint32_t, uint32_t) {
    seen = *d;
    seen_flags = flags | (st->v[28] << 8);
    seen_mask = st->v[11];
    return 0;
  }};
  gpu_set_backend(&ops);
  m(0x208, 0x15);  // 32-bit colour, 16-bit depth
  m(0x200, 640u << 16);
  m(0x204, 480u << 16);
  m(0x20C, 0xA00);
  m(0x1D94, 0xF3);
  EXPECT_EQ(seen.width, 640u);
  EXPECT_EQ(seen.height, 480u);
  EXPECT_EQ(seen.pitch, 0xA00u);
  EXPECT_EQ(seen.bytes_per_pixel, 4u);
  EXPECT_EQ(seen_flags, 0xF3u | (16u << 8));
  EXPECT_EQ(nv2a_state().clear_count, 1u);
  // The colour mask the back end gets starts as the software renderer's (every channel) before
  // the title writes method 0x358, then follows it.
  EXPECT_EQ(seen_mask, 0x01010101u);
  m(0x358, 0x00010001);
  m(0x1D94, 0xF3);
  EXPECT_EQ(seen_mask, 0x00010001u);
  m(0x358, 0);
  m(0x1D94, 0xF3);
  EXPECT_EQ(seen_mask, 0u);
}

// The game program installs the back end at start-up, before the memory layout's device thread
// makes the device: the device made later starts with that back end.
TEST_F(ExecTest, ABackEndInstalledBeforeAnyDeviceIsTheNextDevicesOwn) {
  static const GpuBackendOps ops = {.present = [] {}};
  GpuDevice* fixture_device = gpu_current();
  gpu_set_current(nullptr);
  gpu_set_backend(&ops);
  GpuDevice* later = gpu_create(default_config());
  gpu_set_backend(nullptr);  // still no device: the next one made starts without a back end
  GpuDevice* after = gpu_create(default_config());
  gpu_set_current(later);
  EXPECT_EQ(nv2a_state().backend_ops, &ops);
  gpu_set_current(after);
  EXPECT_EQ(nv2a_state().backend_ops, nullptr);
  gpu_set_current(nullptr);
  gpu_destroy(later);
  gpu_destroy(after);
  gpu_set_current(fixture_device);
}

TEST_F(ExecTest, SemaphoresAndUnhandledMethods) {
  m(0x1D70, 5);  // before the hand-over: unhandled
  EXPECT_EQ(nv2a_state().unhandled_count, 1u);
  gpu_set_semaphore(0x80002000);
  m(0x1D70, 6);
  EXPECT_EQ(rd(0x80002000), 6u);
  EXPECT_EQ(nv2a_state().unhandled_count, 1u);
  // A semaphore outside guest memory is never written.
  gpu_set_semaphore(0x90000000);
  ::testing::internal::CaptureStderr();
  m(0x1D70, 7);
  ::testing::internal::GetCapturedStderr();
  // One entry per method number, whatever the subchannel.
  m(0x1234, 1, 3);
  m(0x1234, 2, 4);
  const Nv2aState& s = nv2a_state();
  EXPECT_EQ(s.unhandled_entries, 2u);
  EXPECT_EQ(s.unhandled_methods[1].count, 2u);
  EXPECT_EQ(s.unhandled_methods[1].last, 2u);
}

TEST_F(ExecTest, TexturesAreUsableOnlyWhenWhollyInGuestMemory) {
  m(0x1B00, 0x80010000);
  m(0x1B04, 0x12 << 8);  // a linear format
  m(0x1B1C, (64u << 16) | 64);
  EXPECT_EQ(nv2a_state().texture_stages[0].usable, 0u);  // pitch 0
  m(0x1B10, 256u << 16);
  EXPECT_EQ(nv2a_state().texture_stages[0].usable, 1u);
  EXPECT_EQ(nv2a_state().texture0_shadow[4], 256u << 16);
  // A swizzled 256 x 256 texture whose image runs past the window.
  m(0x1B40, 0x83FF0000);
  m(0x1B44, (8u << 20) | (8u << 24) | (0x06 << 8));
  EXPECT_EQ(nv2a_state().texture_stages[1].width, 256u);
  ::testing::internal::CaptureStderr();
  m(0x1B48, 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(nv2a_state().texture_stages[1].usable, 0u);
  // A swizzled 32768 x 32768 texture of 4-byte texels: 4 GB, a size that wraps to 0 in 32 bits,
  // refused for what it is.
  m(0x1B80, 0x80010000);
  ::testing::internal::CaptureStderr();
  m(0x1B84, (15u << 20) | (15u << 24) | (0x06 << 8));
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(nv2a_state().texture_stages[2].width, 32768u);
  EXPECT_EQ(nv2a_state().texture_stages[2].usable, 0u);
  EXPECT_NE(line.find("texture at 0x80010000 (4294967296 bytes) lies outside guest memory"),
            std::string::npos)
      << line;
}

TEST_F(ExecTest, ReportsWriteTheirRecordInsideGuestMemoryOnly) {
  m(0x17D0, 0x3000);
  m(0x17D0, 0x3000);
  const uint32_t a = nv2a_dma_to_guest(0x3000);
  uint64_t time;
  std::memcpy(&time, mem_guest_base() + a, 8);
  EXPECT_EQ(time, 1000u);
  EXPECT_EQ(nv2a_state().report_count, 2u);
  ::testing::internal::CaptureStderr();
  m(0x17D0, 0xFFFFFF);  // the last 16 bytes below 16 MB are RAM; nothing outside is written
  ::testing::internal::GetCapturedStderr();
}

TEST_F(ExecTest, TheFifthZetaOffsetReusesTheFirstDepthBuffer) {
  float* first = nullptr;
  for (uint32_t z = 1; z <= 5; ++z) {
    nv2a_state().surface_zeta_offset = z * 0x1000;
    float* b = soft_depth_buffer(true);
    ASSERT_NE(b, nullptr);
    if (z == 1) first = b;
    b[0] = 1.0f;
  }
  EXPECT_EQ(soft_depth_buffer(false), first);
  EXPECT_EQ(nv2a_state().soft_depth_key[0], 0x5000u);
  uint32_t bits;
  std::memcpy(&bits, &first[1], 4);
  EXPECT_EQ(bits, kSoftDepthFar);
  // A clear of the 24-bit depth fills the buffer with the value / 256.
  m(0x1D8C, 0xFFFF00);
  m(0x1D94, 1);
  EXPECT_EQ(first[7], static_cast<float>(0xFFFF));
}

}  // namespace
