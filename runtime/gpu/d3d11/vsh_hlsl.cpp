/*
 * Turns a vertex program into HLSL text and prepares what the resulting shader needs to draw a
 * batch. vsh_to_hlsl decodes the instructions one by one and appends a block of source for each,
 * then adds an ending that converts the position to clip space and works out fog. The constant
 * buffer that text reads is filled by program_constants. program_batch_reaches_near_plane runs the
 * same program on the CPU and repeats the ending's clip arithmetic, so the two must change
 * together.
 */
#include "runtime/gpu/d3d11/vsh_hlsl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/vsh.h"

namespace {

// The declaration order is the buffer layout, so it has to agree with VertexProgramConstants.
const char kPrelude[] =
    "cbuffer V : register(b0) { float4 vp, aa, fg; float4 imm[16]; float4 c[192]; };\n";

// The MAC operations as one expression of the operands a, b and cc (min and max are written per
// component, below).
const char* const kMac[16] = {"0",
                              "a",
                              "a * b",
                              "a + cc",
                              "a * b + cc",
                              "dot(a.xyz, b.xyz).xxxx",
                              "(dot(a.xyz, b.xyz) + b.w).xxxx",
                              "dot(a, b).xxxx",
                              "float4(1, a.y * b.y, a.z, b.w)",
                              nullptr,
                              nullptr,
                              "float4(a < b)",
                              "float4(a >= b)",
                              "a",
                              "a",
                              "a"};

// The ILU operations: the lines before the result, and the result. 2^x is ldexp(1, x).
struct IluText {
  // Statements that may declare locals; they land inside the instruction's own braces, so names
  // cannot clash between instructions.
  const char* lines;
  const char* result;
};
// Indexed by the ilu field. Entry 5 splits a power: 2.5 gives 4, 0.5 and 2^2.5. Entry 6 splits a
// logarithm: 12 gives exponent 3, mantissa 12 / 8 = 1.5 and log2 of 12.
const IluText kIlu[8] = {
    {"", "0"},
    {"", "cc"},
    {"", "(1 / cc.x).xxxx"},
    // The reciprocal clamped to 5.42101e-20..1.884467e19, with the sign of 1 / x.
    {"float rf = 1 / cc.x;\nfloat rg = clamp(abs(rf), 5.42101e-20, 1.884467e19), rr;\n"
     "if (rf < 0) rr = -rg; else rr = rg;\n",
     "rr.xxxx"},
    {"", "(1 / sqrt(abs(cc.x))).xxxx"},
    {"float el = floor(cc.x);\n", "float4(ldexp(1, el), cc.x - el, ldexp(1, cc.x), 1)"},
    {"float ax = abs(cc.x);\nfloat le = floor(log2(ax));\n",
     "float4(le, ax / ldexp(1, le), log2(ax), 1)"},
    {"float nl = max(cc.x, 0), nh = max(cc.y, 0), lp = clamp(cc.w, -127.9961, 127.9961), ls;\n"
     "if (cc.x > 0) ls = pow(nh, lp); else ls = 0;\n",
     "float4(1, nl, ls, 1)"}};

// The fog factor of the fog value d: 1 with fog off, else by the fog mode, made absolute with the
// absolute-fog flag; not a number gives 1, and the factor is clamped to 0..1.
const char kFogFactor[] =
    "float fd = ofog.x, ff;\n"
    "if (fg.w < 0.5) ff = 1;\n"
    "else {\n"
    "  if (fg.z == 1) ff = fg.x + ldexp(1, fd * fg.y * 16) - 1.5;\n"
    "  else if (fg.z == 2) ff = fg.x + ldexp(1, -fd * fd * fg.y * fg.y * 32) - 1.5;\n"
    "  else ff = fg.x + fd * fg.y - 1;\n"
    "  if (aa.w > 0.5) ff = abs(ff);\n"
    "  if ((asuint(ff) & 0x7fffffff) > 0x7f800000) ff = 1;\n"
    "  ff = saturate(ff);\n"
    "}\n";

// Bit 3 of the mask is x and bit 0 is w, so mask 10 writes "r3.xz = mres.xz;". Callers skip a zero
// mask, which would leave no letters after the dot.
void vsh_write_hlsl(std::string& t, const char* destination, const char* source, uint32_t mask) {
  char letters[5];
  int n = 0;
  for (int bit = 3; bit >= 0; --bit)
    if (mask & (1u << bit)) letters[n++] = "wzyx"[bit];
  letters[n] = '\0';
  append_format(t, "%s.%s = %s.%s;\n", destination, letters, source, letters);
}

// Declares the operand as a copy, so later writes in the block do not change it. Kind 1 is a
// temporary, 2 an input, anything else a constant; an out-of-range register reads r0 or c[0].
void vsh_operand_hlsl(std::string& t, const VshInstruction& in, uint32_t kind, uint32_t temp,
                      uint32_t swizzle, uint32_t negate, const char* name) {
  char source[48];
  if (kind == 1) {
    std::snprintf(source, sizeof source, "r%u", temp > 12 ? 0 : temp);
  } else if (kind == 2) {
    std::snprintf(source, sizeof source, "v%u", in.input);
  } else {
    const uint32_t index = in.constant;
    if (in.relative)
      std::snprintf(source, sizeof source, "c[ci]");
    else
      std::snprintf(source, sizeof source, "c[%u]", index >= 192 ? 0 : index);
  }
  // The highest two bits choose the first component: swizzle 0x1B is 0, 1, 2, 3, giving xyzw.
  const char xyzw[] = "xyzw";
  append_format(t, "float4 %s = %s%s.%c%c%c%c;\n", name, negate ? "-" : "", source,
                xyzw[(swizzle >> 6) & 3], xyzw[(swizzle >> 4) & 3], xyzw[(swizzle >> 2) & 3],
                xyzw[swizzle & 3]);
}

// Address 0 is r12, so a program can read its position back as a temporary. Null makes the caller
// drop the write.
const char* output_name(uint32_t index) {
  switch (index) {
    case 0: return "r12";
    case 3: return "od0";
    case 4: return "od1";
    case 5: return "ofog";
    case 9: return "ot0";
    case 10: return "ot1";
    case 11: return "ot2";
    case 12: return "ot3";
    default: return nullptr;
  }
}

}  // namespace

// Each instruction takes four words, so words must hold 4 * count. The mask, shift and clip mode
// are all baked into the text; changing one needs a new shader.
std::string vsh_to_hlsl(const uint32_t* words, uint32_t count, uint32_t input_mask,
                        double pixel_shift, VshNearClip near_clip) {
  std::string t;
  t.reserve(0x8000);
  t += kPrelude;
  t += "struct I {\n";
  for (uint32_t i = 0; i < 16; ++i)
    if (input_mask & (1u << i)) append_format(t, "  float4 v%u : V%u;\n", i, i);
  t += "  uint unused_ : SV_VertexID;\n};\n";
  t += "struct O { float4 p : SV_Position; float4 d : COLOR0; float4 s : COLOR1; float f : "
       "FOGC;\n  float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2; float4 t3 "
       ": TEXCOORD3;\n  float wz : WDEPTH;";
  // As SV_ClipDistance0 the rasterizer cuts where a value is negative; as NEARCLIP the same two
  // values are plain interpolants.
  t += near_clip == VshNearClip::kClipDistance ? " float2 cd : SV_ClipDistance0; };\n"
                                               : " float2 cd : NEARCLIP; };\n";
  t += "O main(I i) {\n";
  // Inputs absent from the vertex take their default from imm, under the same vN name, so operands
  // need not tell them apart.
  for (uint32_t i = 0; i < 16; ++i) {
    if (input_mask & (1u << i))
      append_format(t, "float4 v%u = %s%u%s;\n", i, "i.v", i, "");
    else
      append_format(t, "float4 v%u = %s%u%s;\n", i, "imm[", i, "]");
  }
  for (uint32_t j = 0; j <= 12; ++j) append_format(t, "float4 r%u = 0;\n", j);
  t += "float4 od0 = float4(0, 0, 0, 1), od1 = float4(0, 0, 0, 1), ofog = 0;\n"
       "float4 ot0 = float4(0, 0, 0, 1), ot1 = float4(0, 0, 0, 1), ot2 = float4(0, 0, 0, 1), "
       "ot3 = float4(0, 0, 0, 1);\nint a0 = 0;\n";
  for (uint32_t n = 0; n < count; ++n) {
    const VshInstruction in = vsh_decode(words + 4 * n);
    // The braces let every instruction declare a, b, cc, mres and ires afresh, while registers
    // outside them persist.
    t += "{\n";
    // The constant index of a relative read: the instruction's index plus a0, c[0] outside
    // 0..191.
    auto constant = [](uint32_t kind) { return kind != 1 && kind != 2; };
    if (in.relative && (constant(in.a_source) || constant(in.b_source) || constant(in.c_source)))
      append_format(t, "int ci = %u + a0;\nif (ci < 0 || ci >= 192) ci = 0;\n", in.constant);
    vsh_operand_hlsl(t, in, in.a_source, in.a_temp, in.a_swizzle, in.a_negate, "a");
    vsh_operand_hlsl(t, in, in.b_source, in.b_temp, in.b_swizzle, in.b_negate, "b");
    vsh_operand_hlsl(t, in, in.c_source, in.c_temp, in.c_swizzle, in.c_negate, "cc");
    const uint32_t ilu = in.ilu, mac = in.mac;
    if (kMac[mac]) {
      append_format(t, "float4 mres = %s;\n", kMac[mac]);
    } else {
      // min: a when a < b, else b; max: a when a >= b, else b; per component.
      t += "float4 mres;\n";
      // A comparison with not a number is false, so both operations then pick b.
      for (const char c : {'x', 'y', 'z', 'w'})
        append_format(t, "if (a.%c %s b.%c) mres.%c = a.%c; else mres.%c = b.%c;\n", c,
                      mac == 9 ? "<" : ">=", c, c, c, c, c);
    }
    // Both results are computed before any register is written, so paired operations see the same
    // old values.
    append_format(t, "%sfloat4 ires = %s;\n", kIlu[ilu].lines, kIlu[ilu].result);
    const uint32_t mac_mask = in.mac_mask, temp = in.temp;
    const uint32_t ilu_mask = in.ilu_mask, out_mask = in.out_mask;
    char name[8];
    // The small bias absorbs rounding error: 2.9995 becomes index 3, not 2. No temporary is
    // written.
    if (mac == 13) {
      t += "a0 = (int)floor(a.x + 0.001);\n";
    } else if (mac != 0 && mac_mask != 0 && temp <= 12) {
      std::snprintf(name, sizeof name, "r%u", temp);
      vsh_write_hlsl(t, name, "mres", mac_mask);
    }
    if (ilu != 0 && ilu_mask != 0) {
      // When both units are active the ILU result goes to r1. Its write comes second, so it wins
      // where the MAC also targets r1.
      const uint32_t d = mac != 0 ? 1 : temp;
      if (d <= 12) {
        std::snprintf(name, sizeof name, "r%u", d);
        vsh_write_hlsl(t, name, "ires", ilu_mask);
      }
    }
    if (out_mask != 0 && in.out_kind)
      if (const char* o = output_name(in.out_address))
        vsh_write_hlsl(t, o, in.out_ilu ? "ires" : "mres", out_mask);
    t += "}\n";
  }
  // A w of +0 is taken as 1; -0 stays, and lies before the eye plane.
  t += "O o;\nfloat w, z = r12.z * vp.z;\nif (asuint(r12.w) == 0) w = 1; else w = r12.w;\n";
  append_format(t, "float sx = r12.x * aa.x + (%.4f), sy = r12.y * aa.y + (%.4f);\n", pixel_shift,
                pixel_shift);
  // The position is in pixels. At width 640, x = 320 gives 320 * 2 / 640 - 1 = 0, the centre.
  // Multiplying by w cancels the later perspective divide. Values just above 0 snap to the edge.
  t += "if (sx > 0 && sx < 0.6) sx = 0;\nif (sy > 0 && sy < 0.6) sy = 0;\n"
       "o.p = float4((sx * vp.x - 1) * w, (1 - sy * vp.y) * w, z * w, w);\n";
  // The clip values: the near plane (z at the near depth) and the eye plane (w at 0.001).
  t += "o.wz = w;\no.cd.x = (r12.z - vp.w) * w;\no.cd.y = w - 0.001;\n";
  // Reads the final ofog and declares ff, used just below. In the linear mode fg.x = 2, fg.y =
  // -0.01 and distance 50 give 2 - 0.5 - 1 = 0.5.
  t += kFogFactor;
  t += "o.d = saturate(od0); o.s = saturate(od1); o.f = ff;\n"
       "o.t0 = ot0; o.t1 = ot1; o.t2 = ot2; o.t3 = ot3;\nreturn o;\n}\n";
  return t;
}

// Attributes take 16 bytes and indices 4. The limits are 32 MiB and 8 MiB, so four attributes
// allow 524288 vertices. An empty batch does not fit.
bool program_batch_fits(const VertexProgramBatch& b) {
  const uint64_t stride = 16ull * b.attribute_count;
  const uint64_t vbytes = stride * b.vertex_count, ibytes = 4ull * b.index_count;
  return stride != 0 && vbytes != 0 && ibytes != 0 && vbytes <= 0x2000000 && ibytes <= 0x800000;
}

void program_constants(const VertexProgramBatch& b, uint32_t target_w, uint32_t target_h,
                       uint32_t depth_bits, VertexProgramConstants* out) {
  VertexProgramConstants& v = *out;
  v = VertexProgramConstants{};
  const uint32_t unit = depth_unit_bits(depth_bits);
  v.vp[0] = 2.0f / static_cast<float>(target_w);
  v.vp[1] = 2.0f / static_cast<float>(target_h);
  // The unit is already a float's bit pattern; assigning it would convert the integer's value
  // instead.
  std::memcpy(&v.vp[2], &unit, 4);
  v.vp[3] = b.near_z;
  v.aa[0] = b.x_factor;
  v.aa[1] = b.y_factor;
  v.aa[3] = b.fog_absolute ? 1.0f : 0.0f;
  std::memcpy(v.fg, b.fog, sizeof v.fg);
  std::memcpy(v.imm, b.defaults, sizeof v.imm);
  if (b.constants) std::memcpy(v.c, b.constants, sizeof v.c);
}

// Answers true whenever it cannot be sure; false means every vertex was run and lies on the inner
// side of both planes.
bool program_batch_reaches_near_plane(const VertexProgramBatch& b) {
  const VshProgramInfo& info = vsh_program_info();
  if (info.hash != b.program_hash || info.writes_constants || !program_batch_fits(b)) return true;
  float in[16][4];
  std::memcpy(in, b.defaults, sizeof in);
  for (uint32_t v = 0; v < b.vertex_count; ++v) {
    const float* attributes = b.vertices + size_t{v} * 4 * b.attribute_count;
    uint32_t n = 0;
    // Attributes are packed in mask order: mask 9 puts the first four floats in in[0] and the next
    // four in in[3]. The others keep their defaults.
    for (uint32_t i = 0; i < 16; ++i)
      if (b.input_mask & (1u << i)) std::memcpy(in[i], attributes + 4 * n++, 16);
    float out[8][4];
    if (!vsh_run(in, out)) return true;
    float w = out[0][3];
    if (w == 0.0f && !std::signbit(w)) w = 1.0f;
    const float near_clip = (out[0][2] - b.near_z) * w, eye_clip = w - 0.001f;
    // Written as negated tests so that not a number counts as reaching the plane. Exactly 0 does
    // not.
    if (!(near_clip >= 0) || !(eye_clip >= 0)) return true;
  }
  return false;
}
