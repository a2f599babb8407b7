// The device record, the layers, primitive tables, fan and quad expansion, the vertex ring and
// statistics.
#include "runtime/video/device/d3d8_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/video/device/d3d8_test_layer.h"
#include "runtime/video/device/d3d8_vsh.h"

namespace {

// Checks the draw rules together with the device record and the layers that hold it. The fixture
// tests go through accessors that act on the current layer, and they use counts small enough to
// work out by hand. The last test makes its own layers and switches between them, so it is a plain
// TEST and leaves no layer current at its end. Some tests clear the record fields they changed
// before they finish.
class D3D8Record : public D3D8LayerTest {};
class D3D8Draw : public D3D8LayerTest {};

TEST_F(D3D8Record, DefaultsAndAccessors) {
  // With live at 0 d3d8_device_get answers null although the device object exists; with live at 1,
  // further down, both give the same pointer.
  d3d8_record().live = 0;
  EXPECT_EQ(d3d8_device_get(), nullptr);
  EXPECT_NE(d3d8_device_object(), nullptr);
  d3d8_record_reset(640, 480);
  const uint32_t* rs = d3d8_render_states();
  EXPECT_EQ(rs[kRsZEnable], 1u);
  EXPECT_EQ(rs[kRsFillMode], 3u);
  EXPECT_EQ(rs[kRsCullMode], 3u);
  EXPECT_EQ(rs[kRsZFunc], 4u);
  EXPECT_EQ(rs[kRsAlphaFunc], 8u);
  EXPECT_EQ(rs[kRsColorWriteEnable], 15u);
  EXPECT_EQ(rs[kRsLighting], 0u);
  // A stage starts with its own number as coordinate index, while its colour op starts at 0, which
  // d3d8_ffp_fill_pixel replaces with a default.
  EXPECT_EQ(d3d8_stage_states()[3][kTssTexCoordIndex], 3u);
  EXPECT_EQ(d3d8_stage_states()[0][kTssColorOp], 0u);
  // One diagonal and one off-diagonal element are sampled to recognise the identity; 511 is the
  // last valid slot.
  EXPECT_EQ(d3d8_transform(511)->m[2][2], 1.0f);
  EXPECT_EQ(d3d8_transform(256)->m[0][1], 0.0f);
  EXPECT_EQ(d3d8_transform(512), nullptr);
  EXPECT_NE(d3d8_light(7), nullptr);
  EXPECT_EQ(d3d8_light(8), nullptr);
  EXPECT_EQ(d3d8_record().s.viewport.width, 640u);
  EXPECT_EQ(d3d8_record().s.viewport.max_z, 1.0f);
  EXPECT_EQ(d3d8_backbuffer_height(), 480u);
  d3d8_record().live = 1;
  EXPECT_EQ(d3d8_device_get(), d3d8_device_object());
  d3d8_record().live = 0;
}

// The accessors read the current layer's record and answer nothing past the last stage or light.
TEST_F(D3D8Record, StageTexturesLightsAndMaterialOfTheRecord) {
  d3d8_record_reset(640, 480);
  auto* texture = reinterpret_cast<D3D8BaseTexture*>(&layer_->palettes[0][0]);  // any address
  d3d8_record().stage_textures[3] = texture;
  EXPECT_EQ(d3d8_texture_on_stage(3), texture);
  EXPECT_EQ(d3d8_texture_on_stage(0), nullptr);
  EXPECT_EQ(d3d8_texture_on_stage(kD3D8Stages), nullptr);
  // Read as a signed number this index would be -1, so it must fail the bound check too.
  EXPECT_EQ(d3d8_texture_on_stage(0xFFFFFFFFu), nullptr);

  EXPECT_EQ(d3d8_light_count(), 8u);
  EXPECT_EQ(d3d8_light_enabled(7), 0);
  d3d8_record().s.light_enabled[7] = 5;  // any nonzero word is on
  EXPECT_EQ(d3d8_light_enabled(7), 1);
  EXPECT_EQ(d3d8_light_enabled(8), 0);
  EXPECT_EQ(d3d8_light_enabled(0xFFFFFFFFu), 0);

  d3d8_record().s.material.power = 12.5f;
  // The accessor gives the record's own material and not a copy, so a write to the record shows
  // through it.
  EXPECT_EQ(d3d8_material(), &d3d8_record().s.material);
  EXPECT_EQ(d3d8_material()->power, 12.5f);
  // A reset zeroes what the record held.
  d3d8_record_reset(640, 480);
  EXPECT_EQ(d3d8_light_enabled(7), 0);
  EXPECT_EQ(d3d8_material()->power, 0.0f);
  // The address is palette memory and not a texture, so the stage is emptied before the test ends.
  d3d8_record().stage_textures[3] = nullptr;
}

TEST_F(D3D8Draw, PrimitiveTable) {
  struct Case {
    uint32_t type, topology, vertices;
  };
  // Rows are worked out for 5 primitives: quads give 6 x 5 = 30 vertices, a triangle strip 5 + 2 =
  // 7, and types 0 and 7 give nothing.
  const Case cases[] = {{1, kTopologyPointList, 5},     {2, kTopologyLineList, 10},
                        {3, kTopologyLineStrip, 6},     {4, kTopologyTriangleList, 15},
                        {5, kTopologyTriangleStrip, 7}, {6, kTopologyTriangleList, 15},
                        {8, kTopologyTriangleList, 30}, {7, kTopologyNone, 0},
                        {0, kTopologyNone, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(d3d8_primitive_topology(c.type), c.topology);
    EXPECT_EQ(d3d8_primitive_vertices(c.type, 5), c.vertices);
  }
}

// Runs the expansion over numbered vertices and returns the source index found in each output
// vertex, so that tests compare plain index lists.
std::vector<uint32_t> expand(uint32_t type, uint32_t count) {
  // Vertices of 8 bytes whose first word is their index.
  const uint64_t n = d3d8_source_vertices(type, count);
  // Two words make one 8-byte vertex, hence the doubled sizes here and for dst.
  std::vector<uint32_t> src(2 * n);
  for (uint32_t i = 0; i < n; ++i) src[2 * i] = i, src[2 * i + 1] = 0xEE;
  std::vector<uint32_t> dst(2 * d3d8_primitive_vertices(type, count));
  d3d8_expand_primitives(type, count, reinterpret_cast<const uint8_t*>(src.data()), 8,
                         reinterpret_cast<uint8_t*>(dst.data()));
  std::vector<uint32_t> order;
  // Steps over the 0xEE filler word, which is not compared.
  for (size_t i = 0; i < dst.size(); i += 2) order.push_back(dst[i]);
  return order;
}

TEST_F(D3D8Draw, FanAndQuadExpansion) {
  // Three fan triangles share vertex 0 and use 3 + 2 = 5 source vertices, 0 to 4.
  EXPECT_EQ(expand(6, 3), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  EXPECT_EQ(expand(8, 2), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(D3D8Draw, RingPlacement) {
  uint32_t cursor = 0, offset = 0;
  // Starts as true so that the EXPECT_FALSE below shows that the call wrote it.
  bool discard = true;
  ASSERT_TRUE(d3d8_ring_place(&cursor, 100, &offset, &discard));
  EXPECT_EQ(offset, 0u);
  EXPECT_FALSE(discard);
  EXPECT_EQ(cursor, 112u);  // the next multiple of 16
  // 112 + 96 = 208 is already a multiple of 16, so no padding is added.
  ASSERT_TRUE(d3d8_ring_place(&cursor, 96, &offset, &discard));
  EXPECT_EQ(offset, 112u);
  EXPECT_EQ(cursor, 208u);
  // A block that would pass the end starts again at 0 with a discard.
  cursor = kD3D8RingBytes - 32;
  ASSERT_TRUE(d3d8_ring_place(&cursor, 64, &offset, &discard));
  EXPECT_TRUE(discard);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(cursor, 64u);
  // A block that ends exactly at the end fits.
  cursor = kD3D8RingBytes - 64;
  ASSERT_TRUE(d3d8_ring_place(&cursor, 64, &offset, &discard));
  EXPECT_FALSE(discard);
  EXPECT_EQ(offset, kD3D8RingBytes - 64);
  // One byte too many fails and leaves the cursor at the ring's end, where the previous block put
  // it. The full-size block after it fits only by going back to 0.
  EXPECT_FALSE(d3d8_ring_place(&cursor, kD3D8RingBytes + 1ull, &offset, &discard));
  EXPECT_TRUE(d3d8_ring_place(&cursor, kD3D8RingBytes, &offset, &discard));
}

TEST_F(D3D8Draw, SampleCountsAndFallback) {
  // Each hex digit is a factor and 0 counts as 1: 0x22 is 2 x 2 = 4 and 0x30 is 1 x 3 = 3.
  EXPECT_EQ(d3d8_sample_count(0x11), 1u);
  EXPECT_EQ(d3d8_sample_count(0x22), 4u);
  EXPECT_EQ(d3d8_sample_count(0x00), 1u);
  EXPECT_EQ(d3d8_sample_count(0x30), 3u);
  // These lambdas must stay without captures, because d3d8_msaa_choose takes a plain function
  // pointer.
  auto two_only = [](uint32_t n, void*) { return n == 2 || n == 1; };
  auto one_only = [](uint32_t n, void*) { return n == 1; };
  auto none = [](uint32_t, void*) { return false; };
  // 4 is refused, and 9, 8 and 4 are not below it, so the first fallback asked is 2.
  EXPECT_EQ(d3d8_msaa_choose(4, two_only, nullptr), 2u);
  EXPECT_EQ(d3d8_msaa_choose(4, one_only, nullptr), 1u);
  EXPECT_EQ(d3d8_msaa_choose(4, none, nullptr), 0u);
  EXPECT_EQ(d3d8_msaa_choose(2, two_only, nullptr), 2u);
}

TEST_F(D3D8Draw, FvfPositions) {
  // The mask 0xE looks at the position bits alone, so the texture count in 0x100 makes no
  // difference.
  EXPECT_TRUE(d3d8_fvf_pretransformed(0x104));
  EXPECT_FALSE(d3d8_fvf_pretransformed(0x102));
  EXPECT_EQ(d3d8_fvf_position_size(0x000), 0u);
  EXPECT_EQ(d3d8_fvf_position_size(0x002), 12u);
  EXPECT_EQ(d3d8_fvf_position_size(0x004), 16u);
  EXPECT_EQ(d3d8_fvf_position_size(0x006), 16u);  // type 3: one blend weight
  EXPECT_EQ(d3d8_fvf_position_size(0x00E), 32u);  // type 7
}

TEST_F(D3D8Draw, StatisticsEveryTwoSeconds) {
  D3D8DeviceRecord& r = d3d8_record();
  // Clearing the flag makes the next present start the clock, whatever tick the record held.
  r.report_tick_set = false;
  r.stats = {};
  char line[256];
  EXPECT_FALSE(d3d8_stats_present(r, 1000, line, sizeof line));
  r.stats.draw = 7;
  r.stats.clear = 2;
  // 1999 ms have passed, one short of a report.
  EXPECT_FALSE(d3d8_stats_present(r, 2999, line, sizeof line));
  EXPECT_TRUE(d3d8_stats_present(r, 3000, line, sizeof line));
  // Both the present that started the clock and the one that reports are counted: 3 in 2.0 seconds
  // is 1.5 fps.
  EXPECT_EQ(std::string(line),
            "  [D3D] 2.0s: 3 present (1.5 fps), 0 begin, 0 end, 2 clear, 7 draw, 0 xform, 0 rs, "
            "0 tex\n");
  EXPECT_EQ(r.stats.draw, 0u);
  EXPECT_EQ(r.stats.present, 0u);
  // The next period runs from the report at 3000, so this is 1999 ms again.
  EXPECT_FALSE(d3d8_stats_present(r, 4999, line, sizeof line));
  r.report_tick_set = false;
  r.stats = {};
}

// Each layer has its own state; without a current layer the device answers null.
TEST(D3D8Layer, LayersKeepTheirOwnStateAndStartFromDefaults) {
  D3D8Layer* first = d3d8_layer_create(D3D8LayerOps{});
  D3D8Layer* second = d3d8_layer_create(D3D8LayerOps{});
  EXPECT_EQ(d3d8_layer_current(), nullptr);  // a new layer is not current
  EXPECT_EQ(d3d8_device_object(), nullptr);
  EXPECT_EQ(d3d8_device_get(), nullptr);

  d3d8_layer_set_current(first);
  D3D8PaletteEntry red[256];
  for (auto& e : red) e = {255, 0, 0, 255};
  d3d8_stage_palette_set(1, red);
  // An all-zero ramp is not the identity, so this layer must answer true to
  // d3d8_gamma_non_identity and the other one false.
  D3D8GammaRamp dark{};
  d3d8_gamma_set(&dark);
  const uint32_t one[4] = {0x3F800000u, 0, 0, 0};
  // The handle is kept to ask both layers for it later; only the layer that created the program
  // may find it.
  uint32_t handle = 0;
  ASSERT_EQ(d3d8_vsh_create_program(one, 1, &handle), 0);
  d3d8_record_reset(320, 240);
  d3d8_record().live = 1;
  EXPECT_EQ(d3d8_device_get(), &first->device.object);

  // Nothing set above may show here, and the width is 0 because only the first layer's record was
  // reset to a size.
  d3d8_layer_set_current(second);
  EXPECT_EQ(d3d8_device_get(), nullptr);
  EXPECT_EQ(d3d8_stage_palette(1)[7].red, 7);  // the grey ramp
  EXPECT_EQ(d3d8_stage_palette(1)[7].alpha, 255);
  EXPECT_FALSE(d3d8_gamma_non_identity());
  D3D8GammaRamp ramp{};
  d3d8_gamma_get(&ramp);
  EXPECT_EQ(ramp.green[255], 65535);
  EXPECT_EQ(d3d8_vsh_program(handle), nullptr);
  EXPECT_EQ(d3d8_backbuffer_width(), 0u);

  // Switching back must find palette, gamma, program and size as they were left.
  d3d8_layer_set_current(first);
  EXPECT_EQ(d3d8_stage_palette(1)[7].red, 255);
  EXPECT_TRUE(d3d8_gamma_non_identity());
  EXPECT_NE(d3d8_vsh_program(handle), nullptr);
  EXPECT_EQ(d3d8_backbuffer_width(), 320u);

  // Destroying the current layer leaves none current; another layer stays current.
  d3d8_layer_destroy(first);
  EXPECT_EQ(d3d8_layer_current(), nullptr);
  d3d8_layer_set_current(second);
  // Destroying null is allowed and leaves the current layer in place.
  d3d8_layer_destroy(nullptr);
  EXPECT_EQ(d3d8_layer_current(), second);
  d3d8_layer_destroy(second);
  EXPECT_EQ(d3d8_layer_current(), nullptr);
}

}  // namespace
