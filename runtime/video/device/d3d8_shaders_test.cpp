// The portable halves of the shader and state modules: input layouts, matrices, constant-buffer
// contents, generated shader texts, state rules, gamma ramps, combiner configurations and vertex
// programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/video/device/d3d8_combiner.h"
#include "runtime/video/device/d3d8_ffp.h"
#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_gamma.h"
#include "runtime/video/device/d3d8_record.h"
#include "runtime/video/device/d3d8_states.h"
#include "runtime/video/device/d3d8_test_layer.h"
#include "runtime/video/device/d3d8_vsh.h"

namespace {

// Pins down the device-free code of the shader and state modules by calling it with hand-made
// inputs and comparing layouts, constants, descriptions and generated text with literal values.
// The tests for constant buffers and states work through the shared device record, so they reset
// it to 640 by 480 before and after use; the gamma and vertex-program tests likewise clear their
// own module's state first. Generated shaders are checked by searching for exact lines, so a
// change in spacing or names in a generator breaks them.
class D3D8Ffp : public D3D8LayerTest {};
class D3D8States : public D3D8LayerTest {};
class D3D8Gamma : public D3D8LayerTest {};
class D3D8Combiner : public D3D8LayerTest {};
class D3D8Vsh : public D3D8LayerTest {};

TEST_F(D3D8Ffp, InputLayoutOffsets) {
  D3D8InputElement e[8];
  // The transformed position takes four floats, 16 bytes, which is where the coordinate in element
  // 4 starts.
  d3d8_ffp_layout(0x104, e);  // XYZRHW, one two-float coordinate: the movie player's quad
  EXPECT_STREQ(e[0].semantic, "POSITION");
  EXPECT_EQ(e[0].dxgi, kDxgiR32G32B32A32Float);
  EXPECT_EQ(e[4].offset, 16u);
  EXPECT_EQ(e[4].dxgi, kDxgiR32G32Float);
  // Elements the format lacks still exist in the array, with offset 0, so an offset of 0 alone
  // does not mean the element comes first in the vertex.
  for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(e[i].offset, 0u) << i;

  // XYZ | NORMAL | DIFFUSE | SPECULAR, two coordinates: 3 floats then 1, the second 2 by default.
  d3d8_ffp_layout(0x2D2 | (3u << 16) | (1u << 18), e);
  EXPECT_EQ(e[0].dxgi, kDxgiR32G32B32Float);
  // Offsets accumulate in element order: position 12, normal 12 more to 24, each packed colour 4
  // more to 28 and 32, then the three-float coordinate 12 more to 44.
  EXPECT_EQ(e[1].offset, 12u);
  EXPECT_EQ(e[2].offset, 24u);
  EXPECT_EQ(e[3].offset, 28u);
  EXPECT_EQ(e[4].offset, 32u);
  EXPECT_EQ(e[4].dxgi, kDxgiR32G32B32Float);
  EXPECT_EQ(e[5].offset, 44u);
  EXPECT_EQ(e[5].dxgi, kDxgiR32Float);
  EXPECT_EQ(e[6].offset, 0u);
  // Position type 4 (XYZB2) starts the running offset at 20.
  d3d8_ffp_layout(0x008 | 0x40, e);
  // Three position floats and two blend weights make 12 + 8 = 20 bytes, so diffuse, element 2,
  // lands directly behind them.
  EXPECT_EQ(e[2].offset, 20u);
}

TEST_F(D3D8Ffp, MatrixOperations) {
  D3D8Matrix a = {{{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {1, 2, 3, 1}}};
  D3D8Matrix inv, prod;
  d3d8_matrix_inverse(&inv, a);
  // The product is compared with a tolerance because the inverse is computed in floats.
  // Translation sits in row 3, so the inverse holds -1 / 2 = -0.5 at m[3][0].
  d3d8_matrix_multiply(&prod, a, inv);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f);
  }
  EXPECT_FLOAT_EQ(inv.m[3][0], -0.5f);
  // A singular matrix gives its transpose.
  D3D8Matrix s = {{{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  d3d8_matrix_inverse(&inv, s);
  EXPECT_EQ(inv.m[0][1], 2.0f);
  EXPECT_EQ(inv.m[1][0], 2.0f);
  // This is the telling entry: the source has 4 at [0][3] and 0 at [3][0], so a plain copy would
  // fail here, while the 2 at [0][1] and [1][0] is the same either way round.
  EXPECT_EQ(inv.m[3][0], 4.0f);
}

TEST_F(D3D8Ffp, ConstantBuffersFollowTheStates) {
  d3d8_record_reset(640, 480);
  D3D8DeviceState& s = d3d8_record().s;
  D3D8TransformCB t;
  // This format carries a transformed position and is filled straight after the reset, so its
  // flags share no bit with those of the lit and fogged 0x012 case below.
  d3d8_ffp_fill_transform(0x144, &t);
  EXPECT_EQ(t.flags, 1u | 2u);
  EXPECT_EQ(t.screen_size[0], 640.0f);
  EXPECT_EQ(t.eye_pos[3], 0.0f);
  // World translation reaches the shader transposed: the translation row becomes column 3.
  s.transforms[256].m[3][0] = 5.0f;
  s.render_states[kRsLighting] = 1;
  s.render_states[kRsFogEnable] = 1;
  const float fog[3] = {1.0f, 10.0f, 0.5f};
  // Render states are 32-bit integers, and float states are kept as raw bits. The copy fills three
  // neighbouring states from kRsFogStart on, so it depends on their numbers being consecutive; the
  // 10.0 in the middle comes back as fog_params[1].
  std::memcpy(&s.render_states[kRsFogStart], fog, 12);
  s.render_states[kRsFogVertexMode] = 3;
  d3d8_ffp_fill_transform(0x012, &t);
  EXPECT_EQ(t.flags, 8u | 16u);
  EXPECT_EQ(t.world[3], 5.0f);
  EXPECT_EQ(t.fog_params[1], 10.0f);
  EXPECT_EQ(t.fog_params[3], 3.0f);
  EXPECT_EQ(t.eye_pos[3], 1.0f);
  // Table fog takes precedence over vertex fog: the vertex mode is still 3 in the states, yet the
  // transform constants must now report 0 so that fog is not worked out per vertex.
  s.render_states[kRsFogTableMode] = 1;
  d3d8_ffp_fill_transform(0x012, &t);
  EXPECT_EQ(t.fog_params[3], 0.0f);

  // Pixel constants: stage defaults, alpha test, table fog.
  s.render_states[kRsAlphaTestEnable] = 1;
  s.render_states[kRsAlphaRef] = 51;
  s.render_states[kRsRangeFogEnable] = 1;
  s.render_states[kRsFogColor] = 0x00FF0000u;
  // Only stage 1 gets an operation here. Stages 0 and 2 stay unset and show that the default
  // depends on the stage: the first modulates, a later one is disabled.
  s.stage_states[1][kTssColorOp] = 7;
  const uint32_t alpha_only[4] = {0, 0, 1, 0};
  D3D8PixelCB p;
  d3d8_ffp_fill_pixel(alpha_only, &p);
  EXPECT_EQ(p.stage_color[0][0], 4u);  // MODULATE when never set
  EXPECT_EQ(p.stage_color[0][1], 2u);
  EXPECT_EQ(p.stage_color[0][3], 2u);
  EXPECT_EQ(p.stage_color[1][0], 7u);
  EXPECT_EQ(p.stage_color[2][0], 1u);  // DISABLE when never set
  EXPECT_EQ(p.stage_alpha[3][1], 1u);
  EXPECT_EQ(p.alpha_only[2], 1u);
  // The reference is a byte scaled to the 0 to 1 range: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(p.alpha_ref, 0.2f);
  EXPECT_EQ(p.alpha_func, 8u);
  EXPECT_EQ(p.ps_flags, 1u | 8u | 16u);
  EXPECT_EQ(p.fog_color[0], 1.0f);
  // The fog colour state has an alpha byte of 0, yet the fourth component is expected as 1, so
  // that byte does not reach the shader.
  EXPECT_EQ(p.fog_color[3], 1.0f);

  // Enabled lights are packed from entry 0.
  s.light_enabled[5] = 1;
  s.lights[5].type = 3;
  s.lights[5].theta = 0.0f;
  D3D8LightingCB l;
  d3d8_ffp_fill_lighting(&l);
  EXPECT_EQ(l.num_lights, 1u);
  EXPECT_EQ(l.lights[0].pos_type[3], 3.0f);
  // A theta of 0 arrives as 1, so the buffer holds a value derived from the angle and not the
  // angle itself.
  EXPECT_EQ(l.lights[0].spot[0], 1.0f);
  d3d8_record_reset(640, 480);
}

TEST_F(D3D8Ffp, PixelShaderTextPerSignature) {
  const uint32_t kinds[4] = {0, 1, 2, 0};
  // Each stage's texture kind takes two bits, with stage 0 lowest: 0 + (1 << 2) + (2 << 4) + 0 =
  // 0x24.
  const uint8_t sig = d3d8_ffp_signature(kinds);
  EXPECT_EQ(sig, 0x24);
  std::vector<char> buf(16384);
  ASSERT_GT(d3d8_ffp_ps_source(sig, buf.data(), buf.size()), 0u);
  const std::string text = buf.data();
  EXPECT_NE(text.find("Texture2D tex0 : register(t0);\n"), std::string::npos);
  EXPECT_NE(text.find("TextureCube tex1 : register(t1);\n"), std::string::npos);
  EXPECT_NE(text.find("Texture3D tex2 : register(t2);\n"), std::string::npos);
  EXPECT_NE(text.find("    texels[1] = tex1.Sample(samp1, input.tex1.xyz);\n"), std::string::npos);
  // Stage 3 has kind 0, a 2D texture, and samples with two components, where the cube map in stage
  // 1 needs all three.
  EXPECT_NE(text.find("    texels[3] = tex3.Sample(samp3, input.tex3.xy);\n"), std::string::npos);
  EXPECT_NE(text.find("    if (AlphaOnly[2]) texels[2].rgb = 1.0;\n"), std::string::npos);
  // A buffer that is too small gives nothing rather than a cut text.
  char small[64];
  // Callers can rely on the zero return and on the terminator: even on failure the buffer holds a
  // valid, empty string.
  EXPECT_EQ(d3d8_ffp_ps_source(0, small, sizeof small), 0u);
  EXPECT_EQ(small[0], '\0');
}

TEST_F(D3D8States, KeysMappingsAndDescriptions) {
  d3d8_record_reset(640, 480);
  uint32_t* rs = d3d8_record().s.render_states;
  const D3D8BlendDesc b = d3d8_blend_desc(rs);
  EXPECT_EQ(b.enable, 0u);
  EXPECT_EQ(b.src, 2u);   // ONE
  EXPECT_EQ(b.dest, 1u);  // ZERO
  EXPECT_EQ(b.op, 1u);    // ADD
  EXPECT_EQ(b.write_mask, 0xFu);
  const D3D8DepthDesc z = d3d8_depth_desc(rs);
  EXPECT_EQ(z.depth_enable, 1u);
  EXPECT_EQ(z.depth_write_all, 1u);
  EXPECT_EQ(z.depth_func, 4u);
  EXPECT_EQ(z.front.fail, 1u);  // KEEP for 0
  const D3D8RasterDesc r = d3d8_raster_desc(rs);
  EXPECT_EQ(r.fill, 3u);
  EXPECT_EQ(r.cull, 3u);
  // Keys are built from the raw states, not the mapped ones. Write mask 15, operation 0,
  // destination 1, source 2 and enable 0 give 0xF0120, although the description above reports
  // operation 1.
  EXPECT_EQ(d3d8_blend_key(rs), ((((15u << 4) ^ 0) << 4 ^ 1) << 4 ^ 2) << 4 ^ 0);
  EXPECT_EQ(d3d8_raster_key(rs), (3u << 4) ^ 3u);
  // Only STENCILREF changing keeps every description.
  rs[kRsStencilRef] = 9;
  const D3D8DepthDesc z2 = d3d8_depth_desc(rs);
  // The description consists of 32-bit integers only, so it has no padding that could upset a byte
  // comparison. The reference value is absent from it because it is supplied when the object is
  // bound.
  EXPECT_EQ(0, std::memcmp(&z, &z2, sizeof z));
  rs[kRsSrcBlend] = 3;
  EXPECT_EQ(d3d8_blend_desc(rs).src_alpha, 5u);  // SRC_COLOR becomes SRC_ALPHA
  rs[kRsZFunc] = 0;
  EXPECT_EQ(d3d8_depth_desc(rs).depth_func, 4u);
  rs[kRsFillMode] = 1;
  rs[kRsCullMode] = 2;
  EXPECT_EQ(d3d8_raster_desc(rs).fill, 2u);
  EXPECT_EQ(d3d8_raster_desc(rs).cull, 2u);

  struct Map {
    uint32_t (*fn)(uint32_t);
    uint32_t in, out;
  };
  // The rows cover values inside each accepted range, its edges, and values just outside that must
  // fall back, such as blend factor 11 kept but 12 turned into 2.
  const Map maps[] = {
      {d3d8_map_blend, 0, 2},        {d3d8_map_blend, 1, 1},       {d3d8_map_blend, 11, 11},
      {d3d8_map_blend, 12, 2},       {d3d8_map_alpha_blend, 4, 6}, {d3d8_map_alpha_blend, 9, 7},
      {d3d8_map_alpha_blend, 10, 8}, {d3d8_map_alpha_blend, 5, 5}, {d3d8_map_blend_op, 0, 1},
      {d3d8_map_blend_op, 5, 5},     {d3d8_map_blend_op, 6, 1},    {d3d8_map_compare, 9, 4},
      {d3d8_map_stencil_op, 8, 8},   {d3d8_map_stencil_op, 9, 1},  {d3d8_map_address, 1, 1},
      {d3d8_map_address, 3, 3},      {d3d8_map_blend_op, 2, 2},    {d3d8_map_blend_op, 1, 1},
      {d3d8_map_compare, 1, 1},      {d3d8_map_compare, 8, 8},     {d3d8_map_compare, 0, 4},
      {d3d8_map_stencil_op, 2, 2},   {d3d8_map_stencil_op, 0, 1},  {d3d8_map_address, 2, 2},
      {d3d8_map_address, 5, 5},      {d3d8_map_address, 6, 1}};
  for (const Map& m : maps) EXPECT_EQ(m.fn(m.in), m.out) << m.in;

  struct Filter {
    uint32_t mag, min, mip, want;
  };
  // The second row shows that a linear mip filter is ignored once magnification is not linear, and
  // the last two that a 3 in either magnification or minification selects 0x55.
  const Filter filters[] = {{2, 2, 2, 0x15}, {1, 2, 2, 0x10}, {2, 2, 1, 0x14}, {2, 1, 0, 0x04},
                            {1, 1, 1, 0x00}, {3, 1, 1, 0x55}, {1, 3, 1, 0x55}};
  for (const Filter& f : filters) EXPECT_EQ(d3d8_sampler_filter(f.mag, f.min, f.mip), f.want);
  uint32_t ss[32] = {};
  const D3D8SamplerDesc sd = d3d8_sampler_desc(ss);
  // Zeroed stage states must still describe a usable sampler, so both the anisotropy and the
  // address mode are raised from 0 to 1.
  EXPECT_EQ(sd.max_anisotropy, 1u);
  EXPECT_EQ(sd.address_u, 1u);
  d3d8_record_reset(640, 480);
}

TEST_F(D3D8Gamma, IdentityAndRamps) {
  D3D8GammaRamp r;
  d3d8_gamma_reset_flags();
  d3d8_gamma_get(&r);
  EXPECT_EQ(r.red[255], 65535);
  // The identity ramp maps entry i to i * 257, which spreads 0 to 255 evenly over 16 bits: 255 *
  // 257 = 65535.
  EXPECT_EQ(r.blue[1], 257);
  EXPECT_FALSE(d3d8_gamma_non_identity());
  r.green[3] = 0;
  d3d8_gamma_set(&r);
  EXPECT_TRUE(d3d8_gamma_non_identity());
  float c[256][4];
  d3d8_gamma_constants(c);
  // Constants are the ramp scaled to 0 to 1, one row per entry with red, green and blue first; the
  // fourth component is padding held at 0.
  EXPECT_EQ(c[3][1], 0.0f);
  EXPECT_EQ(c[255][0], 1.0f);
  EXPECT_EQ(c[10][3], 0.0f);
  // Restoring the one altered entry to 771 must clear the flag again, so it reflects the ramp's
  // contents and not merely that a ramp was set.
  r.green[3] = 3 * 257;
  d3d8_gamma_set(&r);
  EXPECT_FALSE(d3d8_gamma_non_identity());
  d3d8_gamma_set(nullptr);  // nothing happens
  EXPECT_FALSE(d3d8_gamma_non_identity());
}

TEST_F(D3D8Combiner, ConfigurationAndText) {
  uint32_t rs[256] = {};
  D3D8CombinerConfig c;
  d3d8_combiner_build(0x00000000, rs, &c);
  EXPECT_EQ(c.stage_count, 1u);
  d3d8_combiner_build(0x0000000C, rs, &c);
  // The count is held between 1 and 8: a control value of 0 still gives one stage, and 12 gives
  // eight.
  EXPECT_EQ(c.stage_count, 8u);
  d3d8_combiner_build(0x00000002, rs, &c);
  EXPECT_EQ(c.stage_count, 2u);
  std::vector<char> buf(16384);
  ASSERT_GT(d3d8_combiner_hlsl(c, buf.data(), buf.size()), 0u);
  std::string text = buf.data();
  EXPECT_NE(text.find("/* ---- Stage 1 ---- */"), std::string::npos);
  // Stages are numbered from 0, so a two-stage configuration has text for stage 1 but none for
  // stage 2.
  EXPECT_EQ(text.find("/* ---- Stage 2 ---- */"), std::string::npos);
  EXPECT_NE(text.find("float3 a_rgb = max(r_zero.rgb, 0.0);"), std::string::npos);
  EXPECT_EQ(text.find("r_r0.rgb ="), std::string::npos);  // no writes
  EXPECT_NE(text.find("result.a = max(r_zero.a, 0.0);"), std::string::npos);

  // Two configurations differing only in constant 1 of stage 3 hash apart.
  D3D8CombinerConfig a, b;
  // The control value asks for four stages so that stage 3 takes part; the hash then runs over the
  // raw bytes of the whole structure.
  d3d8_combiner_build(0x4, rs, &a);
  rs[243 + 3] = 0x12345678;
  d3d8_combiner_build(0x4, rs, &b);
  EXPECT_NE(fnv1a32(&a, sizeof a), fnv1a32(&b, sizeof b));

  // A colour output with AB destination 12 writes r_r0; the sum multiplexes on r_r0.a.
  uint32_t rs2[256] = {};
  // Input B is the byte 0x34: register 4, plus 0x10 for alpha replication, plus 0x20 for mapping
  // 1, which inverts the value. That is why the text reads 1.0 - r_v0.aaa.
  rs2[210] = 0x08 | (0x34 << 8);           // A = r_t0, B = r_v0 alpha replicated, mapping 1
  rs2[218] = 12 | (1 << 14) | (2u << 15);  // AB -> r_r0, mux, output * 2
  d3d8_combiner_build(0x1, rs2, &c);
  EXPECT_EQ(c.stages[0].colour[1].alpha_replicate, 1u);
  EXPECT_EQ(c.stages[0].colour[1].mapping, 1u);
  ASSERT_GT(d3d8_combiner_hlsl(c, buf.data(), buf.size()), 0u);
  text = buf.data();
  EXPECT_NE(text.find("float3 b_rgb = max(1.0 - r_v0.aaa, 0.0);"), std::string::npos) << text;
  EXPECT_NE(text.find("r_r0.rgb = (ab_rgb * 2.0);"), std::string::npos) << text;
  EXPECT_NE(text.find("if (r_r0.a >= 0.5) sum_rgb = ab_rgb;"), std::string::npos) << text;
}

TEST_F(D3D8Vsh, ConstantsStoreAndTranslation) {
  d3d8_vsh_store_clear();
  std::vector<float> data(5 * 4, 1.5f);
  // The store ends at register 191, so of the five registers offered only 190 and 191 are written.
  d3d8_vsh_set_constants(190, data.data(), 5);
  EXPECT_EQ(d3d8_vsh_constants()[190][0], 1.5f);
  EXPECT_EQ(d3d8_vsh_constants()[191][3], 1.5f);
  EXPECT_EQ(d3d8_vsh_constants()[189][3], 0.0f);
  // A negative start drops the whole call instead of clipping it. Clipping would have put 1.5 into
  // registers 0 to 3, and register 1 is later seen to be 0.
  d3d8_vsh_set_constants(-1, data.data(), 5);
  d3d8_vsh_set_constants(192, data.data(), 5);  // nothing past the end
  d3d8_vsh_set_constants(0, data.data(), 1);      // the first register
  EXPECT_EQ(d3d8_vsh_constants()[0][3], 1.5f);
  EXPECT_EQ(d3d8_vsh_constants()[1][0], 0.0f);

  EXPECT_EQ(d3d8_vsh_program(0x10005), nullptr);
  // One instruction: MAC MOV of input 3 (operand A, identity swizzle) to oD0, all components;
  // final.
  uint32_t w[4] = {};
  w[0] = (1u << 21) | (3u << 9) | (1u << 6);  // MOV, input 3, A type input
  // Each component has two bits with x highest, so the identity swizzle 0, 1, 2, 3 packs to 0x1B.
  w[1] = (1u << 4) | (2u << 2) | 3u;          // A swizzle x y z w: 0 1 2 3
  w[2] = (0xFu << 8) | (3u << 6);             // mask xyzw, output register... (bits 6-9)
  w[3] = 1u;                                  // final
  const D3D8VshInstruction in = d3d8_vsh_decode(w);
  EXPECT_EQ(in.mac, 1u);
  EXPECT_EQ(in.input, 3u);
  EXPECT_EQ(in.a.type, 1u);
  EXPECT_EQ(in.a.swizzle[0], 0u);
  EXPECT_EQ(in.a.swizzle[3], 3u);
  EXPECT_EQ(in.final, 1u);
  uint32_t handle = 0;
  ASSERT_EQ(d3d8_vsh_create_program(w, 1, &handle), 0);
  EXPECT_EQ(handle, 0x10000u);
  ASSERT_NE(d3d8_vsh_program(handle), nullptr);
  std::vector<char> buf(16384);
  uint32_t mask = 0;
  ASSERT_GT(d3d8_vsh_hlsl(w, 1, buf.data(), buf.size(), &mask), 0u);
  // The mask has one bit per input register the program reads, here register 3 alone, matching the
  // ATTR3 declaration in the text.
  EXPECT_EQ(mask, 1u << 3);
  const std::string text = buf.data();
  EXPECT_NE(text.find("    float4 v3 : ATTR3;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("/* Instruction 0 */"), std::string::npos);
  EXPECT_EQ(d3d8_vsh_create_program(nullptr, 1, &handle), kD3D8InvalidArg);
  EXPECT_EQ(d3d8_vsh_create_program(w, 0, &handle), kD3D8InvalidArg);  // no instruction
  EXPECT_EQ(d3d8_vsh_delete_program(0x10000), 0);
  EXPECT_EQ(d3d8_vsh_program(0x10000), nullptr);
  EXPECT_EQ(d3d8_vsh_delete_program(0x10080), kD3D8InvalidArg);
  uint32_t bytes = 0;
  // Bits 18 and 19 hold the size of the second coordinate set, which input 9 reads. Input 8, with
  // its field left at 0, gets the default of two floats.
  EXPECT_EQ(d3d8_vsh_input_format(9, 1u << 18, &bytes), kDxgiR32Float);
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(d3d8_vsh_input_format(8, 0, &bytes), kDxgiR32G32Float);
  EXPECT_EQ(d3d8_vsh_input_format(1, 0, &bytes), kDxgiR32G32B32A32Float);
  EXPECT_EQ(d3d8_vsh_bits(w, 21, 4), 1u);
  d3d8_vsh_store_clear();
}

}  // namespace
