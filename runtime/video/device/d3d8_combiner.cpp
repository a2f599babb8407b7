// Combiner configurations and their generated shaders.
#include "runtime/video/device/d3d8_combiner.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/video/device/d3d8_ffp.h"
#include "runtime/video/device/hlsl_writer.h"

namespace {

// Splits an input byte into a register number (bits 0 to 3), the alpha replicate flag (bit 4) and
// a mapping (bits 5 to 7). For example 0x3C gives register 12, replicate 1 and mapping 1, which
// input_expr turns into the text "max(1.0 - r_r0.aaa, 0.0)" for a colour input.
D3D8CombinerInput input_of(uint32_t byte) { return {byte & 0xF, (byte >> 4) & 1, (byte >> 5) & 7}; }
// The initialisers follow the member order of D3D8CombinerOutput, not the bit order, so bit 13 is
// read before bit 12. Reordering the struct's members would silently exchange fields here, since
// they all have the same type.
D3D8CombinerOutput output_of(uint32_t w) {
  return {w & 0xF,       (w >> 4) & 0xF, (w >> 8) & 0xF, (w >> 13) & 1,
          (w >> 12) & 1, (w >> 14) & 1,  (w >> 15) & 7};
}


// The names are locals that d3d8_combiner_hlsl declares at the top of the generated main. A name
// returned here without a declaration there would make the shader fail to compile. Numbers without
// a case of their own (0, 6 and 7) read as r_zero.
const char* reg_name(uint32_t r) {
  switch (r) {
    case 1:
      return "r_c0";
    case 2:
      return "r_c1";
    case 3:
      return "r_fog";
    case 4:
      return "r_v0";
    case 5:
      return "r_v1";
    case 8:
      return "r_t0";
    case 9:
      return "r_t1";
    case 10:
      return "r_t2";
    case 11:
      return "r_t3";
    case 12:
      return "r_r0";
    case 13:
      return "r_r1";
    case 14:
      return "r_ef";
    case 15:
      return "r_v1r0sum";
    default:
      return "r_zero";
  }
}

// The expression of an input: register (constants read from the stage's entry), channel and
// mapping.
void input_expr(char* buf, size_t size, const D3D8CombinerInput& in, bool alpha, int stage) {
  char reg[32];
  // Constants are read straight from the constant buffer array by stage, so the final combiner can
  // ask for the last stage's constants by passing that stage's index.
  if (in.reg == 1) {
    std::snprintf(reg, sizeof reg, "c0[%d]", stage);
  } else if (in.reg == 2) {
    std::snprintf(reg, sizeof reg, "c1[%d]", stage);
  } else {
    std::snprintf(reg, sizeof reg, "%s", reg_name(in.reg));
  }
  // Colour expressions must be float3 and alpha expressions float, to match the types block
  // declares. The .aaa form widens a replicated alpha to three components for that reason.
  const char* chan = alpha ? ".a" : (in.alpha_replicate ? ".aaa" : ".rgb");
  // The longest operand is r_v1r0sum.aaa with 13 characters, and the longest wrapper below adds
  // 24, so this buffer and the callers' 96 bytes hold every case.
  char x[48];
  std::snprintf(x, sizeof x, "%s%s", reg, chan);
  // For x = 0.25 the mappings 0 to 5 give 0.25, 0.75, -0.5, 0.5, -0.25 and 0.25. Mapping 7 gives
  // -0.25 and mapping 6 falls to the default, which passes x unchanged. Only 6 and 7 let a
  // negative register value through without cutting it at zero.
  switch (in.mapping) {
    case 0:
      std::snprintf(buf, size, "max(%s, 0.0)", x);
      break;
    case 1:
      std::snprintf(buf, size, "max(1.0 - %s, 0.0)", x);
      break;
    case 2:
      std::snprintf(buf, size, "(2.0 * max(%s, 0.0) - 1.0)", x);
      break;
    case 3:
      std::snprintf(buf, size, "(1.0 - 2.0 * max(%s, 0.0))", x);
      break;
    case 4:
      std::snprintf(buf, size, "(max(%s, 0.0) - 0.5)", x);
      break;
    case 5:
      std::snprintf(buf, size, "(0.5 - max(%s, 0.0))", x);
      break;
    case 7:
      std::snprintf(buf, size, "(-%s)", x);
      break;
    default:
      std::snprintf(buf, size, "%s", x);
      break;
  }
}

// Gives the text to put before and after a result, so the mapping is applied as the register is
// written. With mapping 3 a result of 0.75 becomes (0.75 - 0.5) * 2.0 = 0.5. Values outside 1 to 5
// leave the result as it is. The pointers refer to string literals and stay valid after the
// return.
void output_map(uint32_t mapping, const char** pre, const char** post) {
  switch (mapping) {
    case 1:
      *pre = "(";
      *post = " - 0.5)";
      break;
    case 2:
      *pre = "(";
      *post = " * 2.0)";
      break;
    case 3:
      *pre = "((";
      *post = " - 0.5) * 2.0)";
      break;
    case 4:
      *pre = "(";
      *post = " * 4.0)";
      break;
    case 5:
      *pre = "(";
      *post = " * 0.5)";
      break;
    default:
      *pre = "";
      *post = "";
      break;
  }
}

// Writes one half of a stage, colour or alpha, as a braced HLSL block. The braces scope the a_,
// b_, c_ and d_ locals, so the same names can be declared again by the next stage. All four inputs
// are evaluated into locals before a register is written, so a stage can read a register that it
// also writes.
void block(HlslWriter& w, const D3D8CombinerInput* in, const D3D8CombinerOutput& out, bool alpha,
           int stage) {
  const char* sfx = alpha ? "a" : "rgb";
  const char* type = alpha ? "float" : "float3";
  char e[4][96];
  for (int i = 0; i < 4; ++i) input_expr(e[i], sizeof e[i], in[i], alpha, stage);
  w.put("    {\n");
  w.put("        %s a_%s = %s;\n        %s b_%s = %s;\n", type, sfx, e[0], type, sfx, e[1]);
  w.put("        %s c_%s = %s;\n        %s d_%s = %s;\n", type, sfx, e[2], type, sfx, e[3]);
  // The dot product exists only for colour, as an alpha input is a single number. Its scalar
  // result is spread with .xxx to fit the float3 local.
  if (!alpha && out.ab_dot) {
    w.put("        float3 ab_rgb = dot(a_rgb, b_rgb).xxx;\n");
  } else {
    w.put("        %s ab_%s = a_%s * b_%s;\n", type, sfx, sfx, sfx);
  }
  if (!alpha && out.cd_dot) {
    w.put("        float3 cd_rgb = dot(c_rgb, d_rgb).xxx;\n");
  } else {
    w.put("        %s cd_%s = c_%s * d_%s;\n", type, sfx, sfx, sfx);
  }
  // With mux the third result is a choice, not a sum: AB when r_r0.a is at least 0.5, otherwise
  // CD.
  if (out.mux) {
    w.put("        %s sum_%s = cd_%s;\n        if (r_r0.a >= 0.5) sum_%s = ab_%s;\n", type, sfx,
          sfx, sfx, sfx);
  } else {
    w.put("        %s sum_%s = ab_%s + cd_%s;\n", type, sfx, sfx, sfx);
  }
  const char *pre, *post;
  output_map(out.mapping, &pre, &post);
  const uint32_t dest[3] = {out.ab, out.cd, out.sum};
  const char* what[3] = {"ab", "cd", "sum"};
  // Register 0 as destination means the result is dropped. The writes go in the order AB, CD, sum,
  // so when two results name the same register the later one stays. The sum is formed from
  // unmapped products: with AB 0.5, CD 0.25 and mapping 2, the sum written is 0.75 * 2.0 = 1.5.
  for (int i = 0; i < 3; ++i) {
    if (dest[i])
      w.put("        %s.%s = %s%s_%s%s;\n", reg_name(dest[i]), sfx, pre, what[i], sfx, post);
  }
  w.put("    }\n");
}

}  // namespace

void d3d8_combiner_build(uint32_t handle, const uint32_t* rs, D3D8CombinerConfig* c) {
  // The record is hashed and compared as raw bytes by the shader cache, so every byte must have a
  // defined value, including stages past the count.
  std::memset(c, 0, sizeof *c);
  // The low four bits give the stage count, held to 1 to 8: a 0 becomes 1 and a 12 becomes 8,
  // which keeps the loop inside stages[8] and makes count - 1 below a valid index.
  uint32_t count = handle & 0xF;
  if (count == 0) count = 1;
  if (count > 8) count = 8;
  c->stage_count = count;
  for (uint32_t s = 0; s < count; ++s) {
    D3D8CombinerStage& st = c->stages[s];
    for (int i = 0; i < 4; ++i) {
      st.alpha[i] = input_of((rs[200 + s] >> (8 * i)) & 0xFF);
      st.colour[i] = input_of((rs[210 + s] >> (8 * i)) & 0xFF);
    }
    st.colour_out = output_of(rs[218 + s]);
    st.alpha_out = output_of(rs[226 + s]);
  }
  for (int i = 0; i < 4; ++i) c->final_inputs[i] = input_of((rs[208] >> (8 * i)) & 0xFF);
  // The final combiner's last three inputs come from the low three bytes of state 209; its top
  // byte is not read.
  for (int i = 0; i < 3; ++i) c->final_inputs[4 + i] = input_of((rs[209] >> (8 * i)) & 0xFF);
  // All eight pairs are copied whatever the stage count, so a change to any of them gives a
  // different record and therefore a different cache key.
  for (int s = 0; s < 8; ++s) {
    c->c0[s] = rs[235 + s];
    c->c1[s] = rs[243 + s];
  }
  // The final constants are those of the last active stage: with three stages, c0[2] and c1[2].
  c->fc0 = c->c0[count - 1];
  c->fc1 = c->c1[count - 1];
  // Each texture stage has four bits, starting at bit 8. Handle 0x00333102 has two combiner
  // stages, mode 1 for texture 0 and mode 3 for textures 1 to 3.
  for (int i = 0; i < 4; ++i) c->texture_modes[i] = (handle >> (8 + 4 * i)) & 0xF;
  c->handle_high = handle >> 24;
}


size_t d3d8_combiner_hlsl(const D3D8CombinerConfig& c, char* out, size_t size) {
  if (!out || !size) return 0;
  HlslWriter w{out, size};
  // A stage in mode 3 gets no texture or sampler declaration, and the sampling loop further down
  // skips the same stages. Any mode other than 1, 2 and 3 is declared as a 2D texture.
  for (int i = 0; i < 4; ++i) {
    const uint32_t m = c.texture_modes[i];
    if (m == 3) continue;
    if (m == 2) {
      w.put("TextureCube  tex%d : register(t%d);\n", i, i);
    } else if (m == 1) {
      w.put("Texture3D    tex%d : register(t%d);\n", i, i);
    } else {
      w.put("Texture2D    tex%d : register(t%d);\n", i, i);
    }
    w.put("SamplerState samp%d : register(s%d);\n", i, i);
  }
  // The member order must mirror D3D8CombinerCB, whose bytes are copied into the buffer as they
  // are. Two arrays of eight float4 take 256 bytes, three more float4 reach 304, the four scalars
  // fill one 16-byte register, and alpha_only ends at 336.
  w.put(
      "cbuffer CombinerCB : register(b0) {\n"
      "    float4 c0[8];\n    float4 c1[8];\n    float4 fc0;\n    float4 fc1;\n"
      "    float4 fog_color;\n    float alpha_ref;\n    uint alpha_func;\n"
      "    uint alpha_test_enable;\n    uint fog_enable;\n    uint4 alpha_only;\n};\n"
      "struct PS_IN {\n    float4 pos : SV_POSITION;\n    float4 diffuse : COLOR0;\n"
      "    float4 specular : COLOR1;\n    float3 tex0 : TEXCOORD0;\n    float3 tex1 : TEXCOORD1;\n"
      "    float3 tex2 : TEXCOORD2;\n    float3 tex3 : TEXCOORD3;\n};\n");
  w.put("float4 main(PS_IN input) : SV_TARGET {\n");
  w.put(
      "    float4 r_zero = float4(0.0, 0.0, 0.0, 0.0);\n    float4 r_c0 = c0[0];\n"
      "    float4 r_c1 = c1[0];\n    float4 r_fog = fog_color;\n    float4 r_v0 = input.diffuse;\n"
      "    float4 r_v1 = input.specular;\n    float4 r_ef = float4(0.0, 0.0, 0.0, 0.0);\n"
      "    float4 r_v1r0sum = float4(0.0, 0.0, 0.0, 0.0);\n");
  for (int i = 0; i < 4; ++i) {
    const uint32_t m = c.texture_modes[i];
    // The register is still declared, as zero, so a combiner input that names an empty texture
    // stage compiles.
    if (m == 3) {
      w.put("    float4 r_t%d = float4(0.0, 0.0, 0.0, 0.0);\n", i);
    } else {
      w.put("    float4 r_t%d = tex%d.Sample(samp%d, input.tex%d.%s);\n", i, i, i, i,
            m == 1 || m == 2 ? "xyz" : "xy");
      // An alpha-only texture counts as white, so multiplying by its colour leaves the other
      // factor unchanged.
      w.put("    if (alpha_only[%d]) r_t%d.rgb = 1.0;\n", i, i);
    }
  }
  // The r_r0 register starts as texture 0's sample, alpha included, and r_r1 starts at zero.
  w.put("    float4 r_r0 = r_t0;\n    float4 r_r1 = float4(0.0, 0.0, 0.0, 0.0);\n");
  for (uint32_t s = 0; s < c.stage_count && s < 8; ++s) {
    const D3D8CombinerStage& st = c.stages[s];
    w.put("    /* ---- Stage %d ---- */\n", static_cast<int>(s));
    w.put("    r_c0 = c0[%d];\n    r_c1 = c1[%d];\n", static_cast<int>(s), static_cast<int>(s));
    // Colour goes before alpha, so a colour mux or a replicated alpha input sees the alpha from
    // before this stage.
    block(w, st.colour, st.colour_out, false, static_cast<int>(s));
    block(w, st.alpha, st.alpha_out, true, static_cast<int>(s));
  }
  // A record with a stage count of zero uses stage 0 here instead of wrapping around on the
  // subtraction.
  const int last = static_cast<int>((c.stage_count ? c.stage_count : 1) - 1);
  char e[7][96];
  for (int i = 0; i < 7; ++i) input_expr(e[i], sizeof e[i], c.final_inputs[i], i == 6, last);
  char ea[96], fa[96];
  // E and F are built a second time as alpha expressions, because r_ef needs a product in its
  // alpha as well as in its colour.
  input_expr(ea, sizeof ea, c.final_inputs[4], true, last);
  input_expr(fa, sizeof fa, c.final_inputs[5], true, last);
  w.put("    /* ---- Final combiner ---- */\n");
  // Both r_ef and r_v1r0sum must be filled before fin_a to fin_d, which may name them as registers
  // 14 and 15.
  w.put("    r_ef = float4(%s * %s, %s * %s);\n", e[4], e[5], ea, fa);
  w.put("    r_v1r0sum = saturate(r_v1 + r_r0);\n");
  w.put("    float3 fin_a = %s;\n    float3 fin_b = %s;\n", e[0], e[1]);
  w.put("    float3 fin_c = %s;\n    float3 fin_d = %s;\n", e[2], e[3]);
  w.put("    float4 result;\n");
  // A blends between B and C, and D is added. With A 0.25, B 0.8, C 0.4 and D 0.1 the result is
  // 0.2 + 0.3 + 0.1 = 0.6.
  w.put("    result.rgb = saturate(fin_d + fin_a * fin_b + (1.0 - fin_a) * fin_c);\n");
  w.put("    result.a = %s;\n", e[6]);
  w.put("    if (fog_enable) result.rgb = lerp(fog_color.rgb, result.rgb, r_fog.a);\n");
  // Functions 1 to 7 are tested by number; any other value lets the pixel pass. Defining
  // NO_DISCARD when compiling keeps the test but removes its effect.
  w.put(
      "    if (alpha_test_enable) {\n        bool passed = true;\n"
      "        if (alpha_func == 1) passed = false;\n"
      "        else if (alpha_func == 2) passed = result.a < alpha_ref;\n"
      "        else if (alpha_func == 3) passed = result.a == alpha_ref;\n"
      "        else if (alpha_func == 4) passed = result.a <= alpha_ref;\n"
      "        else if (alpha_func == 5) passed = result.a > alpha_ref;\n"
      "        else if (alpha_func == 6) passed = result.a != alpha_ref;\n"
      "        else if (alpha_func == 7) passed = result.a >= alpha_ref;\n"
      "#ifndef NO_DISCARD\n        if (!passed) discard;\n#endif\n    }\n");
  w.put("    return result;\n}\n");
  // Cut-off HLSL is never handed on: the text is emptied and 0 returned.
  if (!w.ok) {
    out[0] = '\0';
    return 0;
  }
  return w.len;
}

void d3d8_combiner_fill_cb(const D3D8CombinerConfig& c, const uint32_t* rs,
                           const uint32_t alpha_only[4], D3D8CombinerCB* cb) {
  std::memset(cb, 0, sizeof *cb);
  for (int s = 0; s < 8; ++s) {
    d3d8_argb_to_float4(c.c0[s], cb->c0[s]);
    d3d8_argb_to_float4(c.c1[s], cb->c1[s]);
  }
  d3d8_argb_to_float4(c.fc0, cb->fc0);
  d3d8_argb_to_float4(c.fc1, cb->fc1);
  d3d8_argb_to_float4(rs[34], cb->fog_color);
  // The render state holds 0 to 255 while the shader compares with an alpha of 0 to 1, so 128
  // becomes about 0.502.
  cb->alpha_ref = static_cast<float>(rs[24]) / 255.0f;
  cb->alpha_func = rs[25];
  // Any non-zero state counts as on and is stored as 1.
  cb->alpha_test_enable = rs[15] ? 1 : 0;
  cb->fog_enable = rs[28] ? 1 : 0;
  for (int i = 0; i < 4; ++i) cb->alpha_only[i] = alpha_only[i] ? 1 : 0;
}
