/*
 * Checks the arithmetic of the back end against numbers worked out by hand, without creating a
 * Direct3D device. Most tests build a state snapshot from a few index and value pairs, or a small
 * table of targets, pass it to a function and compare the result. Two tests call functions in
 * sequence: pacing feeds each deadline into the next call, and the clear quad is drawn twice into
 * the same vertices and state. The fence test at the end is the one that needs guest memory, so it
 * runs on a fixture and writes the device pointer and semaphore word before each lookup. Tables of
 * cases name or print the failing input.
 */
#include "runtime/gpu/d3d11/d3d11_logic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/memory_layout.h"
#include "runtime/gpu/gpu_test_fixture.h"

namespace {

// State words that are not listed stay zero, so a test states only the words it is about, and the
// functions under test must give zero words a sensible meaning (no clip, no blending, 24-bit
// depth).
GpuStateSnapshot snapshot(std::initializer_list<std::pair<int, uint32_t>> words) {
  GpuStateSnapshot s{};
  for (auto [i, v] : words) s.v[i] = v;
  return s;
}

// The surface clip is words 36 to 39 (left, top, width, height). The window clip packs its
// inclusive maximum in the high half and its minimum in the low half of words 34 (x) and 35 (y).
TEST(D3d11Scissor, SurfaceClipAndWindowClip) {
  struct Case {
    const char* what;
    uint32_t scale;
    GpuStateSnapshot s;
    Rect32 want;
  };
  // The window clip at scale 2: x from 10 to 99 gives left 10 × 2 = 20 and right (99 + 1) × 2 =
  // 200, the one added before scaling so that the last guest column keeps all its scaled pixels.
  // For the disjoint pair, the surface clip ends at 10 and the window clip starts at 50, so the
  // right edge is raised to the left one, 50, instead of lying before it.
  const Case cases[] = {
      {"no clip: the whole target", 2, snapshot({}), {0, 0, 1280, 960}},
      {"surface clip, scaled", 2, snapshot({{36, 10}, {37, 20}, {38, 100}, {39, 50}}),
       {20, 40, 220, 140}},
      {"surface clip past the edge is cut", 1, snapshot({{36, 600}, {37, 0}, {38, 100}, {39, 480}}),
       {600, 0, 640, 480}},
      {"surface clip starting outside is ignored", 1, snapshot({{36, 700}, {38, 10}, {39, 10}}),
       {0, 0, 640, 480}},
      {"window clip of 0 in both words leaves the surface clip", 1,
       snapshot({{36, 5}, {37, 6}, {38, 10}, {39, 10}}), {5, 6, 15, 16}},
      {"window clip narrows, max inclusive", 2,
       snapshot({{34, (99u << 16) | 10}, {35, (49u << 16) | 20}}), {20, 40, 200, 100}},
      {"window clip ignored with bit 0 of the mode", 1,
       snapshot({{33, 1}, {34, (99u << 16) | 10}, {35, (49u << 16) | 20}}), {0, 0, 640, 480}},
      {"window clip whose maximum is below its minimum is ignored", 1,
       snapshot({{34, (5u << 16) | 10}, {35, (49u << 16) | 20}}), {0, 0, 640, 480}},
      {"disjoint clips give an empty rectangle", 1,
       snapshot({{36, 0}, {37, 0}, {38, 10}, {39, 10}, {34, (99u << 16) | 50},
                 {35, (99u << 16) | 50}}),
       {50, 50, 50, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(scissor_rect(c.scale, 640, 480, c.s), c.want) << c.what;
}

TEST(D3d11Present, LetterboxKeepsTheSourceAspect) {
  // The height is the limit here: 720 × 4 / 3 = 960 columns, leaving bars of (1280 − 960) / 2 =
  // 160 at each side.
  const Viewport v = letterbox(1280, 720, 640, 480, false);
  EXPECT_FLOAT_EQ(v.x, 160);
  EXPECT_FLOAT_EQ(v.y, 0);
  EXPECT_FLOAT_EQ(v.width, 960);
  EXPECT_FLOAT_EQ(v.height, 720);
  // Widescreen replaces the source's 4:3 with 16:9, which fills this client area. 16/9 has no
  // exact float, hence the tolerance.
  const Viewport w = letterbox(1280, 720, 640, 480, true);
  EXPECT_NEAR(w.width, 1280, 0.01);
  EXPECT_NEAR(w.height, 720, 0.01);
  // The width is the limit: 640 × 3 / 4 = 480 rows, and (1000 − 480) / 2 = 260 above.
  const Viewport tall = letterbox(640, 1000, 640, 480, false);  // bars above and below
  EXPECT_FLOAT_EQ(tall.width, 640);
  EXPECT_FLOAT_EQ(tall.height, 480);
  EXPECT_FLOAT_EQ(tall.y, 260);
}

TEST(D3d11Device, AutomaticRenderScale) {
  // 1440 / 480 = 3, and the width counted as 1440 × 4 / 3 = 1920 over 640 is 3 as well; the real
  // 2560 columns would have given 4.
  EXPECT_EQ(auto_render_scale(2560, 1440, false), 3u);
  // 2160 / 480 = 4.5, rounded up to 5 before the clamp to 4.
  EXPECT_EQ(auto_render_scale(3840, 2160, false), 4u);  // 5, clamped
  EXPECT_EQ(auto_render_scale(1920, 1080, true), 3u);   // 1920/640 = 3
  EXPECT_EQ(auto_render_scale(1920, 1080, false), 3u);  // 1440 wide: 3 and 3
  EXPECT_EQ(auto_render_scale(640, 480, false), 1u);
  EXPECT_EQ(auto_render_scale(0, 0, false), 3u);  // no monitor information: 1920 × 1080
}

TEST(D3d11Device, RenderScaleIsBoundedByTheTextureLimit) {
  EXPECT_EQ(bounded_render_scale(4, 640, 480), 4u);
  EXPECT_EQ(bounded_render_scale(100, 640, 480), 25u);   // 640 × 25 = 16,000
  EXPECT_EQ(bounded_render_scale(2, 16384, 16), 1u);     // already at the limit
  // 16,384 / 65,535 is 0 in whole numbers, which must be raised to 1: a scale of 0 would make an
  // empty target.
  EXPECT_EQ(bounded_render_scale(3, 65535, 65535), 1u);  // never below 1
  EXPECT_EQ(bounded_render_scale(0, 640, 480), 1u);
}

TEST(D3d11Present, PacingHoldsPresentsToTheConsolePeriod) {
  const int64_t f = 10'000'000;  // 100 ns ticks
  const int64_t period = pace_period(f);
  // 10,000,000 × 1001 / 60,000 = 166,833.3, cut to whole ticks.
  EXPECT_EQ(period, 166833);  // 16.683 ms
  // A fake producer presents every 5 ms: each present ends at its deadline, one period apart.
  int64_t now = 1'000'000, deadline = 0;
  std::vector<int64_t> ends;
  for (int i = 0; i < 6; ++i) {
    // With a deadline of 0 the first present counts as more than a period late, so its deadline is
    // `now` and it does not wait. After that each result must be passed back in, as the function
    // keeps no state of its own.
    deadline = pace_next_deadline(deadline, now, period, false);
    if (deadline > now) now = deadline;  // the wait
    ends.push_back(now);
    now += 50'000;  // 5 ms of work
  }
  // The 5 ms of work fits inside the period, so each wait absorbs it and the gaps are exact;
  // measuring from the end of the work would add 50,000 ticks to each gap.
  for (size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], period) << i;
  // 40 ms late: no wait, and the next present is held one period after it.
  now = ends.back() + 400'000;
  // One period after the old deadline would still lie 400,000 − 166,833 = 233,167 ticks in the
  // past. Restarting from `now` stops the missed periods from being made up by a burst of presents
  // without waits.
  deadline = pace_next_deadline(deadline, now, period, false);
  EXPECT_EQ(deadline, now);
  const int64_t late_end = now;
  now += 10'000;
  deadline = pace_next_deadline(deadline, now, period, false);
  EXPECT_EQ(deadline, late_end + period);
  // Without pacing, never held.
  EXPECT_EQ(pace_next_deadline(deadline, now, period, true), now);
  // Sleep in whole milliseconds until 2 ms before the deadline, then spin.
  EXPECT_EQ(pace_sleep_ms(now + 100'000, now, f), 8);
  // 25,000 ticks are 2.5 ms; less the 2 ms kept for spinning, 0.5 ms remains, which is no whole
  // millisecond.
  EXPECT_EQ(pace_sleep_ms(now + 25'000, now, f), 0);
}

TEST(D3d11Clear, PlanOfRectangleDepthAndColour) {
  GpuSurfaceDesc s32{0x1000, 640, 480, 2560, 4, 1, 1, 0};
  // Zero rectangle words mean the whole target. With 24-bit depth, `zs` splits into depth in the
  // upper 24 bits (0xABCDEF) and stencil in the low 8 (0x12).
  ClearPlan p = clear_plan(640, 480, s32, snapshot({}), 0x11223344, 0xABCDEF12);
  EXPECT_TRUE(p.whole);
  EXPECT_EQ(p.x2, 639u);
  EXPECT_EQ(p.y2, 479u);
  EXPECT_EQ(p.depth, 0xABCDEFu);
  EXPECT_EQ(p.depth_bits, 24u);
  EXPECT_EQ(p.stencil, 0x12u);
  EXPECT_EQ(p.colour, 0x11223344u);
  // Words 26 and 27 hold the last column or row in the high half and the first in the low half,
  // both inclusive: 10 to 19 is ten pixels.
  p = clear_plan(640, 480, s32, snapshot({{26, (19u << 16) | 10}, {27, (19u << 16) | 10}}), 0, 0);
  EXPECT_FALSE(p.whole);
  EXPECT_EQ(p.x1, 10u);
  EXPECT_EQ(p.x2, 19u);
  // 16-bit depth, in its own units, and a 16-bit colour surface.
  GpuSurfaceDesc s16{0x1000, 640, 480, 1280, 2, 1, 1, 0};
  // On a 2-byte surface only the low half of the colour counts: 0xF800 is full red in R5G6B5. With
  // 16 depth bits, the depth is the low half of `zs` and there is no stencil, so the 0x1234 above
  // it must not leak into either.
  p = clear_plan(640, 480, s16, snapshot({{28, 16}}), 0xFFFFF800, 0x1234FFFF);
  EXPECT_EQ(p.depth, 0xFFFFu);
  EXPECT_EQ(p.depth_bits, 16u);
  EXPECT_EQ(clear_depth_value(p), 1.0f);
  EXPECT_EQ(p.stencil, 0u);
  EXPECT_EQ(p.colour, 0xFFFF0000u);
  p = clear_plan(640, 480, s16, snapshot({{28, 16}}), 0, 0x3000);
  // The divisor must be the 16-bit maximum. Over 16,777,215 this depth would come out as about
  // 0.0007 instead of 0.1875.
  EXPECT_EQ(clear_depth_value(p), static_cast<float>(0x3000 / 65535.0));
  EXPECT_EQ(r5g6b5_to_argb(0x07E0), 0xFF00FF00u);
  // Red and blue are 16 of 31 and widen to 0x84; green has six bits, so its 32 of 63 widens to
  // 0x82.
  EXPECT_EQ(r5g6b5_to_argb(0x8410), 0xFF848284u);
}

TEST(D3d11Clear, WholeClearsOfAllOrNoColourChannelsUseTheViews) {
  // The default member value leaves `depth_bits` at 24, which is why 0xFFFFFF below is a depth of
  // exactly 1.
  ClearPlan p{};
  p.whole = true;
  EXPECT_TRUE(clear_by_views(p, 0xF3));
  EXPECT_TRUE(clear_by_views(p, 0xF0));
  EXPECT_TRUE(clear_by_views(p, 0x03));  // depth and stencil only
  EXPECT_FALSE(clear_by_views(p, 0x70));  // alpha kept: the quad
  EXPECT_FALSE(clear_by_views(p, 0x83));
  // ClearRenderTargetView and ClearDepthStencilView take no rectangle, so a partial clear must go
  // through the quad even when it touches depth and stencil alone.
  p.whole = false;
  EXPECT_FALSE(clear_by_views(p, 0xF3));
  EXPECT_FALSE(clear_by_views(p, 0x03));
  p.depth = 0xFFFFFF;
  EXPECT_EQ(clear_depth_value(p), 1.0f);
  p.depth = 0;
  EXPECT_EQ(clear_depth_value(p), 0.0f);
}

TEST(D3d11Clear, QuadStateWritesDepthAndReplacesStencil) {
  // The list stops before `depth_bits`, which keeps its default of 24 and is checked further down
  // in word 28.
  ClearPlan p{10, 10, 19, 19, false, 0x800000, 0x5A, 0x80FF0000};
  GpuVertex v[6];
  GpuStateSnapshot s;
  // Flags 0x73 ask for depth (0x01), stencil (0x02) and red, green and blue (0x70), without alpha
  // (0x80).
  clear_quad(p, 0x73, 0x2000, true, v, &s);
  EXPECT_EQ(s.v[11], 0x00010101u);  // alpha not written
  EXPECT_EQ(s.v[15], 0x2000u);
  EXPECT_EQ(s.v[8], 1u);
  EXPECT_EQ(s.v[10], 1u);
  // Function 0x207 translates to 8, Direct3D's "always": with any other, the depths already in the
  // buffer could reject parts of the clear.
  EXPECT_EQ(s.v[9], 0x207u);
  EXPECT_EQ(s.v[18], 1u);
  EXPECT_EQ(s.v[20], 0x5Au);
  // 0x1E01 translates to 3, Direct3D's "replace", so the reference in word 20 (0x5A) is what ends
  // up in the stencil.
  EXPECT_EQ(s.v[25], 0x1E01u);
  EXPECT_EQ(s.v[0], 0u);  // no blending
  EXPECT_EQ(v[0].diffuse, 0x80FF0000u);
  // Corners (x1, y1) and (x2 + 1, y2 + 1): the pixels 10..19 whose centres lie inside.
  EXPECT_EQ(v[0].x, 10.0f);
  EXPECT_EQ(v[0].y, 10.0f);
  EXPECT_EQ(v[2].x, 20.0f);
  EXPECT_EQ(v[2].y, 20.0f);
  // The vertex depth is in the buffer's units, not 0..1, so word 28 must agree with it for the
  // draw to scale it rightly.
  EXPECT_EQ(v[2].z, static_cast<float>(0x800000));
  EXPECT_EQ(v[5].rhw, 1.0f);
  EXPECT_EQ(s.v[28], 24u);
  // A 16-bit buffer's quad: its depth in the buffer's units, drawn with them.
  p.depth = 0x3000;
  p.depth_bits = 16;
  clear_quad(p, 0x01, 0x2000, true, v, &s);
  EXPECT_EQ(v[0].z, static_cast<float>(0x3000));
  EXPECT_EQ(s.v[28], 16u);
}

TEST(D3d11State, BlendAndDepthStencilKeys) {
  // Factors and equation do not split the key while blending is off.
  EXPECT_EQ(std::memcmp(blend_key(snapshot({{1, 0x302}, {11, 0x01010101}})).w,
                        blend_key(snapshot({{1, 0x303}, {11, 0x01010101}})).w, 20),
            0);
  // With word 0 set, blending is on and the source factor has to tell the two states apart.
  EXPECT_NE(blend_key(snapshot({{0, 1}, {1, 0x302}})).w[1],
            blend_key(snapshot({{0, 1}, {1, 0x303}})).w[1]);
  const GpuStateSnapshot st = snapshot({{8, 1}, {9, 0x203}, {10, 1}, {18, 1}, {19, 0x207},
                                        {21, 0x1FF}, {22, 0x80}, {23, 0x1E01}, {24, 0x1E02},
                                        {25, 0x8507}});
  DepthStencilKey k = depth_stencil_key(st, true);
  EXPECT_EQ(k.w[0], 7u);
  EXPECT_EQ(k.w[1], 0x203u);
  // Both masks share one word, each cut to 8 bits as Direct3D's stencil masks are: 0x1FF in word
  // 21 gives 0xFF in the low byte, and 0x80 in word 22 goes into the next byte.
  EXPECT_EQ(k.w[3], 0x80FFu);
  EXPECT_EQ(k.w[5], (0x8507u << 16) | 0x1E02u);
  // Without a depth buffer the whole key is zero, whatever the depth and stencil words say, so all
  // such draws share one state.
  k = depth_stencil_key(st, false);
  for (uint32_t w : k.w) EXPECT_EQ(w, 0u);
  GpuStateSnapshot no_stencil = st;
  no_stencil.v[18] = 0;
  k = depth_stencil_key(no_stencil, true);
  // Bit 2 of the flags is the stencil test: 7 drops to 3 without it. The stencil words then become
  // zero, so leftover masks and operations do not split the key.
  EXPECT_EQ(k.w[0], 3u);
  EXPECT_EQ(k.w[2] | k.w[3] | k.w[4] | k.w[5], 0u);
}

TEST(D3d11State, TranslationTables) {
  struct Factor {
    uint32_t guest;
    int colour, alpha;
  };
  // The two columns differ for 0x300, 0x301, 0x306 and 0x307, because Direct3D 11 refuses colour
  // factors in the alpha channel and the matching alpha factor must stand in. Constant colour and
  // constant alpha both give 14 (15 inverted), as there is a single blend factor;
  // blend_factor_colour makes the difference between them. An unknown factor counts as one (2).
  const Factor factors[] = {{0, 1, 1},         {0x300, 3, 5},     {0x301, 4, 6},
                            {0x302, 5, 5},     {0x303, 6, 6},     {0x304, 7, 7},
                            {0x305, 8, 8},     {0x306, 9, 7},     {0x307, 10, 8},
                            {0x308, 11, 11},   {0x8001, 14, 14},  {0x8003, 14, 14},
                            {0x8002, 15, 15},  {0x8004, 15, 15},  {1, 2, 2},
                            {0x1234, 2, 2}};
  for (const Factor& f : factors) {
    EXPECT_EQ(d3d_blend_factor(f.guest, false), f.colour) << std::hex << f.guest;
    EXPECT_EQ(d3d_blend_factor(f.guest, true), f.alpha) << std::hex << f.guest;
  }
  EXPECT_EQ(d3d_blend_op(0x8006), 1);
  EXPECT_EQ(d3d_blend_op(0x8007), 4);
  EXPECT_EQ(d3d_blend_op(0x8008), 5);
  EXPECT_EQ(d3d_blend_op(0x800A), 2);
  EXPECT_EQ(d3d_blend_op(0x800B), 3);
  // Guest 0 means zero (2), while a value not in the table falls back to keep (1), which leaves
  // the stencil as it is.
  const std::pair<uint32_t, int> ops[] = {{0, 2},      {0x1E00, 1}, {0x1E01, 3}, {0x1E02, 4},
                                          {0x1E03, 5}, {0x150A, 6}, {0x8507, 7}, {0x8508, 8},
                                          {0x9999, 1}};
  for (auto [g, d] : ops) EXPECT_EQ(d3d_stencil_op(g), d) << std::hex << g;
  EXPECT_EQ(d3d_comparison(0x200), 1);
  EXPECT_EQ(d3d_comparison(0x207), 8);
  // The guest mask has one byte per channel in ARGB order, so red and blue change ends: red at bit
  // 16 becomes 1 and blue at bit 0 becomes 4.
  EXPECT_EQ(d3d_write_mask(0x01000000), 8u);
  EXPECT_EQ(d3d_write_mask(0x00010000), 1u);
  EXPECT_EQ(d3d_write_mask(0x00000100), 2u);
  EXPECT_EQ(d3d_write_mask(0x00000001), 4u);
}

TEST(D3d11State, ConstantAlphaBlendFactor) {
  float f[4];
  // Word 1 is the source factor and word 4 the ARGB blend colour. With constant alpha, all four
  // floats become 0x80 / 255 = 0.50196, although red is 0xFF.
  blend_factor_colour(snapshot({{1, 0x8003}, {4, 0x80FF0000}}), f);
  for (float c : f) EXPECT_NEAR(c, 0.50196f, 1e-5f);
  // With constant colour the channels stay as they are.
  blend_factor_colour(snapshot({{1, 0x8001}, {4, 0x80FF0000}}), f);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[1], 0.0f);
}

// Each byte of an ARGB word over 255, in the order red, green, blue, alpha.
TEST(D3d11State, ArgbWordAsFloats) {
  float f[4];
  argb_to_floats(0x80FF4001u, f);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 64.0f / 255.0f);
  EXPECT_EQ(f[2], 1.0f / 255.0f);
  EXPECT_EQ(f[3], 128.0f / 255.0f);
  argb_to_floats(0u, f);
  for (float c : f) EXPECT_EQ(c, 0.0f);
}

// Adding a half and rounding down would turn −1.5 into −1. The huge values and NaN need their own
// handling, since converting a float outside the integer's range is undefined in C++.
TEST(D3d11State, PolygonOffsetBiasRoundsHalvesAwayFromZero) {
  const std::pair<float, int32_t> cases[] = {{1.5f, 2},   {-1.5f, -2}, {2.4f, 2},     {-2.6f, -3},
                                             {0.0f, 0},   {1e20f, INT_MAX}, {-1e20f, INT_MIN},
                                             {NAN, 0}};
  for (auto [u, want] : cases) EXPECT_EQ(polygon_offset_bias(u), want) << u;
}

TEST(D3d11Rings, UploadsWrapOnlyPastTheEnd) {
  constexpr uint64_t kRing = 0x4000000;
  struct Case {
    const char* what;
    uint64_t pos, bytes, stride, want;
  };
  // The ring ends at 67,108,864, and 67,108,200 + 664 is exactly that. From 67,108,201 the stride
  // raises the position to 67,108,300, and 600 more bytes run past the end. Strides such as 100
  // and 48 are not powers of two, so the rounding has to divide rather than mask bits.
  const Case cases[] = {
      {"aligned up to the stride", 150, 300, 100, 200},
      {"ends exactly at the end: stays", 67108200, 664, 100, 67108200},
      {"one byte more: restarts at 0", 67108200, 665, 100, 0},
      {"the alignment pushes it past the end", 67108201, 600, 100, 0},
      {"program stride of 48 bytes", 100, 96, 48, 144},
      {"index ring, no alignment", 0x1000000 - 12, 12, 1, 0x1000000 - 12},
  };
  for (const Case& c : cases) {
    // Stride 1 marks the index case, which uses a smaller ring of 0x1000000 bytes.
    const uint64_t capacity = c.stride == 1 ? 0x1000000 : kRing;
    EXPECT_EQ(ring_place(c.pos, c.bytes, c.stride, capacity), c.want) << c.what;
  }
}

TEST(D3d11Targets, TextureLookupByAddressAndInside) {
  std::vector<TargetInfo> t = {{0x100000, 2560, 4, 640, 480, 1000},
                               {0x400000, 2560, 4, 640, 480, 700},
                               {0x500000, 2560, 4, 640, 480, 699}};
  float ox = -1, oy = -1;
  // 4096 bytes into a pitch of 2560 is row 1 with 1536 bytes left, and 1536 / 4 = column 384.
  EXPECT_EQ(target_for_texture(t.data(), 3, 1000, 0x100000 + 4096, &ox, &oy), 0);
  EXPECT_EQ(ox, 384.0f);
  EXPECT_EQ(oy, 1.0f);
  EXPECT_EQ(target_for_texture(t.data(), 3, 1000, 0x400000, &ox, &oy), 1);  // 300 frames ago
  EXPECT_EQ(ox, 0.0f);
  // Target 2 starts here but was last used 301 frames ago; target 1 holds the address.
  EXPECT_EQ(target_for_texture(t.data(), 3, 1000, 0x500000, &ox, &oy), 1);
  // Target 1 covers 2560 × 480 = 0x12C000 bytes from 0x400000, so 0x500000 lies inside it, at row
  // 409.
  EXPECT_EQ(oy, static_cast<float>(0x100000 / 2560));
  EXPECT_EQ(target_for_texture(t.data(), 3, 1001, 0x400000, &ox, &oy), -1);  // too old
  EXPECT_EQ(target_for_texture(t.data(), 3, 1000, 0x9000, &ox, &oy), -1);
}

TEST(D3d11Targets, VictimIsTheOldestUnprotected) {
  std::vector<TargetInfo> t = {{1, 0, 0, 0, 0, 5}, {2, 0, 0, 0, 0, 1}, {3, 0, 0, 0, 0, 1},
                               {4, 0, 0, 0, 0, 9}};
  // The ages at frame 10 are 5, 9, 9 and 1. An excluded index of −1 matches no entry.
  EXPECT_EQ(target_victim(t.data(), 4, 10, -1, -1), 1);  // lowest index among the oldest
  EXPECT_EQ(target_victim(t.data(), 4, 10, 1, -1), 2);
  EXPECT_EQ(target_victim(t.data(), 4, 10, 1, 2), 0);
  // Ages are unsigned: a frame counter that wrapped still orders correctly.
  std::vector<TargetInfo> w = {{1, 0, 0, 0, 0, 0xFFFFFFF0u}, {2, 0, 0, 0, 0, 3}};
  // 5 − 0xFFFFFFF0 wraps to 21, against an age of 2 for the other entry. Comparing the frame
  // numbers themselves would evict the newer one.
  EXPECT_EQ(target_victim(w.data(), 2, 5, -1, -1), 0);
  EXPECT_EQ(target_victim(w.data(), 1, 5, 0, -1), -1);
}

TEST(D3d11Targets, SurfaceSizesTheBackEndHolds) {
  const struct {
    uint32_t w, h, scale;
    bool fits;
  } cases[] = {{0, 10, 1, false},      {10, 0, 1, false},     {4096, 4096, 4, true},
               {4096, 4096, 5, false}, {4097, 1, 1, false},   {1, 4097, 1, false},
               {3277, 100, 5, false},  {3276, 100, 5, true},  {100, 3277, 5, false},
               {640, 480, 0xFFFF, false}};
  for (const auto& c : cases)
    EXPECT_EQ(surface_size_fits(c.w, c.h, c.scale), c.fits)
        << c.w << "x" << c.h << " at " << c.scale;
}

TEST(D3d11Targets, SurfaceServedByItsTargetOrGrown) {
  const TargetInfo t{0x100000, 2560, 4, 640, 480, 7};
  auto surface = [](uint32_t w, uint32_t h, uint32_t pitch) {
    return GpuSurfaceDesc{0x100000, w, h, pitch, 4, 1, 1, 0};
  };
  EXPECT_TRUE(target_serves(t, surface(640, 480, 2560)));
  EXPECT_TRUE(target_serves(t, surface(320, 240, 1280)));
  // 641 × 4 = 2564 equals the pitch, so this surface is not swizzled and really needs the extra
  // column.
  EXPECT_FALSE(target_serves(t, surface(641, 480, 2564)));
  EXPECT_FALSE(target_serves(t, surface(640, 481, 2560)));
  // Swizzled: a row of its width is wider than its pitch; it never grows the target.
  EXPECT_TRUE(target_serves(t, surface(1024, 1024, 64)));
  // 0x40000000 × 4 is 2^32, which is 0 in 32 bits. The surface would then look linear and far too
  // wide, so the row size needs 64 bits.
  EXPECT_TRUE(target_serves(t, surface(0x40000000, 1024, 0x1000)));  // no 32-bit wrap

  const GpuSurfaceDesc wider{0x200000, 800, 200, 3200, 4, 1, 1, 0};
  // Address and pitch come from the new surface, while each side is the larger of the two, so
  // growing in width does not lose height.
  const TargetInfo g = target_grown(t, wider, 9);
  EXPECT_EQ(g.address, 0x200000u);
  EXPECT_EQ(g.pitch, 3200u);
  EXPECT_EQ(g.bytes_per_pixel, 4u);
  EXPECT_EQ(g.width, 800u);
  EXPECT_EQ(g.height, 480u);  // the old target's taller side stays
  EXPECT_EQ(g.last_frame, 9u);
  const TargetInfo fresh = target_grown(TargetInfo{}, wider, 3);
  EXPECT_EQ(fresh.width, 800u);
  EXPECT_EQ(fresh.height, 200u);
  EXPECT_TRUE(depth_serves(640, 480, 640, 480));
  EXPECT_FALSE(depth_serves(640, 480, 641, 480));
  EXPECT_FALSE(depth_serves(640, 480, 640, 481));
}

TEST(D3d11Present, SourceFollowsTheDisplayPitch) {
  // The areas with pitch 1280 are 76,800 at index 1, 153,600 at 2 and 4, and 307,200 at 3; the
  // last is the largest but belongs to frame 9, so it wins only when that frame is asked for.
  const std::vector<TargetInfo> t = {{0xA, 2560, 4, 640, 480, 10},
                                     {0xB, 1280, 4, 320, 240, 10},
                                     {0xC, 1280, 4, 320, 480, 10},
                                     {0xD, 1280, 4, 640, 480, 9},  // not drawn this frame
                                     {0xE, 1280, 4, 480, 320, 10}};
  const int n = static_cast<int>(t.size());
  EXPECT_EQ(present_source_for_pitch(t.data(), n, 10, 0, 0), 0);     // pitch unknown
  EXPECT_EQ(present_source_for_pitch(t.data(), n, 10, 1280, -1), -1);  // no source yet
  EXPECT_EQ(present_source_for_pitch(t.data(), n, 10, 2560, 0), 0);  // the source's own pitch
  // The largest of this frame with the pitch; C and E are equal, C comes first.
  EXPECT_EQ(present_source_for_pitch(t.data(), n, 10, 1280, 0), 2);
  EXPECT_EQ(present_source_for_pitch(t.data(), n, 10, 999, 0), 0);   // none: kept
  EXPECT_EQ(present_source_for_pitch(t.data(), n, 9, 1280, 0), 3);
}

TEST(D3d11Draw, StagesThatSample) {
  GpuTextureDesc tex[4] = {};
  CombinerState cs{};
  // Each stage has 5 bits, stage 0 lowest: the modes are 1, 0, 3 and 4. All four textures are
  // bound, so a null result below comes from the mode alone.
  cs.stage_program = 1u | (0u << 5) | (3u << 10) | (4u << 15);
  GpuDrawArgs a{};
  for (int i = 0; i < 4; ++i) a.stages[i] = &tex[i];
  a.combiners = &cs;
  EXPECT_EQ(draw_stage_texture(a, 0), &tex[0]);
  EXPECT_EQ(draw_stage_texture(a, 1), nullptr);  // mode 0
  EXPECT_EQ(draw_stage_texture(a, 2), &tex[2]);
  EXPECT_EQ(draw_stage_texture(a, 3), nullptr);  // mode 4
  cs.stage_program = 2u << 5;
  a.stages[1] = nullptr;
  EXPECT_EQ(draw_stage_texture(a, 1), nullptr);  // a mode but no texture
  // Without combiners, stage 0 samples the simple texture and the others nothing.
  GpuDrawArgs plain{};
  plain.stages[0] = &tex[1];
  // A texture bound to the stage is ignored without combiners; only `simple_texture` counts.
  EXPECT_EQ(draw_stage_texture(plain, 0), nullptr);
  plain.simple_texture = &tex[3];
  EXPECT_EQ(draw_stage_texture(plain, 0), &tex[3]);
  EXPECT_EQ(draw_stage_texture(plain, 1), nullptr);
}

TEST(D3d11Draw, RenderTargetSampledAsATexture) {
  GpuTextureDesc tex{};
  tex.width = 256;
  tex.height = 128;
  tex.normalized = 1;
  float st[4];
  // Scale 256 / 512 and 128 / 256, offsets 64 / 512 and 32 / 256: a coordinate of 1 lands at 0.5 +
  // 0.125 = 0.625 of the target.
  target_sample_transform(tex, 512, 256, 64, 32, st);
  EXPECT_EQ(st[0], 0.5f);
  EXPECT_EQ(st[1], 0.5f);
  EXPECT_EQ(st[2], 0.125f);
  EXPECT_EQ(st[3], 0.125f);
  tex.normalized = 0;  // coordinates already in texels
  target_sample_transform(tex, 512, 256, 0, 0, st);
  EXPECT_EQ(st[0], 1.0f / 512);
  EXPECT_EQ(st[1], 1.0f / 256);
  EXPECT_EQ(st[2], 0.0f);
  EXPECT_EQ(st[3], 0.0f);
}

TEST(D3d11Shaders, InputStubText) {
  char text[512];
  // Mask 0x5 has bits 0 and 2 set. Each input keeps its bit number as register name and semantic
  // index, so skipping v1 does not renumber v2.
  input_stub_hlsl(0x5, text, sizeof text);
  EXPECT_STREQ(text,
               "struct I { float4 v0 : V0; float4 v2 : V2; }; float4 main(I i) : SV_Position { "
               "return 0; }");
}

// The title's semaphore is handed over once its graphics device exists and the word it holds is
// an aligned address of the contiguous window.
class D3d11Fence : public GpuTest {};

TEST_F(D3d11Fence, SemaphoreOfTheTitlesDevice) {
  EXPECT_EQ(title_fence_semaphore(), 0u) << "no device yet";
  wr(kTitleDevicePointer, 0x8000);
  // The word is a valid semaphore, so the 0 that follows can come only from the device pointer
  // being too low.
  wr(0x8000 + kDeviceSemaphoreOffset, 0x80012340);
  EXPECT_EQ(title_fence_semaphore(), 0u) << "a device pointer below 0x10000";
  wr(kTitleDevicePointer, 0x00100000);
  const struct {
    // 0x83FFFFFC is the last aligned word of the window and 0x84000000 the first address past it;
    // 0x80012342 lies inside but is not a multiple of 4.
    uint32_t word;
    uint32_t semaphore;
  } cases[] = {{0x80012340, 0x80012340}, {0x83FFFFFC, 0x83FFFFFC}, {0x80000000, 0x80000000},
               {0x7FFFFFFC, 0},          {0x84000000, 0},          {0x80012342, 0},
               {0, 0}};
  for (const auto& c : cases) {
    wr(0x00100000 + kDeviceSemaphoreOffset, c.word);
    EXPECT_EQ(title_fence_semaphore(), c.semaphore) << std::hex << c.word;
  }
  // A device whose semaphore word lies past the end of RAM.
  wr(kTitleDevicePointer, static_cast<uint32_t>(mem_ram_size()) - 8);
  // The pointer is 8 bytes before the end of RAM, which puts the semaphore word 40 bytes beyond
  // it; the answer must be 0, as for a missing device.
  EXPECT_EQ(title_fence_semaphore(), 0u);
}

}  // namespace
