#include "runtime/gpu/d3d11/vsh_hlsl.h"

#include <cstdio>
#include <cstring>

#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/vsh.h"

namespace {

const char kPrelude[] =
    "cbuffer V : register(b0) { float4 vp, aa, fg; float4 imm[16]; float4 c[192]; };\n"
    "int ci(int i) { return i < 0 || i >= 192 ? 0 : i; }\n"
    "float rcc(float x) { float f = 1 / x, g = clamp(abs(f), 5.42101e-20, 1.884467e19); return f "
    "< 0 ? -g : g; }\n"
    "float4 iexp(float x) { float l = floor(x); return float4(exp2(l), x - l, exp2(x), 1); }\n"
    "float4 ilog(float x) {\n  float ax = abs(x), e = floor(log2(ax));\n  return float4(e, ax / "
    "exp2(e), log2(ax), 1);\n}\n"
    "float4 ilit(float4 s) {\n  float nl = max(s.x, 0), nh = max(s.y, 0), p = clamp(s.w, "
    "-127.9961, 127.9961);\n  return float4(1, nl, s.x > 0 ? pow(nh, p) : 0, 1);\n}\n"
    "float fogf(float d) {\n  float f;\n  if (fg.w < 0.5) return 1;\n  if (fg.z == 1) f = fg.x + "
    "exp2(d * fg.y * 16) - 1.5;\n  else if (fg.z == 2) f = fg.x + exp2(-d * d * fg.y * fg.y * 32) "
    "- 1.5;\n  else f = fg.x + d * fg.y - 1;\n  if (aa.w > 0.5) f = abs(f);\n  if ((asuint(f) & "
    "0x7fffffff) > 0x7f800000) f = 1;\n  return saturate(f);\n}\n";

const char* const kMac[16] = {"0",
                              "a",
                              "a * b",
                              "a + cc",
                              "a * b + cc",
                              "dot(a.xyz, b.xyz).xxxx",
                              "(dot(a.xyz, b.xyz) + b.w).xxxx",
                              "dot(a, b).xxxx",
                              "float4(1, a.y * b.y, a.z, b.w)",
                              "(a < b ? a : b)",
                              "(a >= b ? a : b)",
                              "float4(a < b)",
                              "float4(a >= b)",
                              "a",
                              "a",
                              "a"};
const char* const kIlu[8] = {"0",
                             "cc",
                             "(1 / cc.x).xxxx",
                             "rcc(cc.x).xxxx",
                             "(1 / sqrt(abs(cc.x))).xxxx",
                             "iexp(cc.x)",
                             "ilog(cc.x)",
                             "ilit(cc)"};

void vsh_write_hlsl(std::string& t, const char* destination, const char* source, uint32_t mask) {
  char letters[5];
  int n = 0;
  for (int bit = 3; bit >= 0; --bit)
    if (mask & (1u << bit)) letters[n++] = "wzyx"[bit];
  letters[n] = '\0';
  append_format(t, "%s.%s = %s.%s;\n", destination, letters, source, letters);
}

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
      std::snprintf(source, sizeof source, "c[ci(%u + a0)]", index);
    else
      std::snprintf(source, sizeof source, "c[%u]", index >= 192 ? 0 : index);
  }
  const char xyzw[] = "xyzw";
  append_format(t, "float4 %s = %s%s.%c%c%c%c;\n", name, negate ? "-" : "", source,
                xyzw[(swizzle >> 6) & 3], xyzw[(swizzle >> 4) & 3], xyzw[(swizzle >> 2) & 3],
                xyzw[swizzle & 3]);
}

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

std::string vsh_to_hlsl(const uint32_t* words, uint32_t count, uint32_t input_mask,
                        double pixel_shift) {
  std::string t;
  t.reserve(0x8000);
  t += kPrelude;
  t += "struct I {\n";
  for (uint32_t i = 0; i < 16; ++i)
    if (input_mask & (1u << i)) append_format(t, "  float4 v%u : V%u;\n", i, i);
  t += "  uint unused_ : SV_VertexID;\n};\n";
  t += "struct O { float4 p : SV_Position; float4 d : COLOR0; float4 s : COLOR1; float f : "
       "FOGC;\n  float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2; float4 t3 "
       ": TEXCOORD3;\n  float wz : WDEPTH; float cd : SV_ClipDistance0; };\n";
  t += "O main(I i) {\n";
  for (uint32_t i = 0; i < 16; ++i) {
    if (input_mask & (1u << i))
      append_format(t, "float4 v%u = %s%u%s;\n", i, "i.v", i, "");
    else
      append_format(t, "float4 v%u = %s%u%s;\n", i, "imm[", i, "]");
  }
  for (uint32_t j = 0; j <= 12; ++j) append_format(t, "float4 r%u = 0;\n", j);
  t += "float4 od0 = float4(0, 0, 0, 1), od1 = od0, ofog = 0, ot0 = od0, ot1 = od0, ot2 = od0, "
       "ot3 = od0;\nint a0 = 0;\n";
  for (uint32_t n = 0; n < count; ++n) {
    const VshInstruction in = vsh_decode(words + 4 * n);
    t += "{\n";
    vsh_operand_hlsl(t, in, in.a_source, in.a_temp, in.a_swizzle, in.a_negate, "a");
    vsh_operand_hlsl(t, in, in.b_source, in.b_temp, in.b_swizzle, in.b_negate, "b");
    vsh_operand_hlsl(t, in, in.c_source, in.c_temp, in.c_swizzle, in.c_negate, "cc");
    const uint32_t ilu = in.ilu, mac = in.mac;
    append_format(t, "float4 mres = %s, ires = %s;\n", kMac[mac], kIlu[ilu]);
    const uint32_t mac_mask = in.mac_mask, temp = in.temp;
    const uint32_t ilu_mask = in.ilu_mask, out_mask = in.out_mask;
    char name[8];
    if (mac == 13) {
      t += "a0 = (int)floor(a.x + 0.001);\n";
    } else if (mac != 0 && mac_mask != 0 && temp <= 12) {
      std::snprintf(name, sizeof name, "r%u", temp);
      vsh_write_hlsl(t, name, "mres", mac_mask);
    }
    if (ilu != 0 && ilu_mask != 0) {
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
  t += "O o;\nfloat w = r12.w == 0 ? 1 : r12.w, z = r12.z * vp.z;\n";
  append_format(t, "float sx = r12.x * aa.x + (%.4f), sy = r12.y * aa.y + (%.4f);\n", pixel_shift,
                pixel_shift);
  t += "if (sx > 0 && sx < 0.6) sx = 0;\nif (sy > 0 && sy < 0.6) sy = 0;\n"
       "o.p = float4((sx * vp.x - 1) * w, (1 - sy * vp.y) * w, z * w, w);\n";
  t += "o.wz = w;\no.cd = (r12.z - vp.w) * w;\no.d = saturate(od0); o.s = saturate(od1); o.f = "
       "fogf(ofog.x);\no.t0 = ot0; o.t1 = ot1; o.t2 = ot2; o.t3 = ot3;\nreturn o;\n}\n";
  return t;
}

bool program_batch_fits(const VertexProgramBatch& b) {
  const uint64_t stride = 16ull * b.attribute_count;
  const uint64_t vbytes = stride * b.vertex_count, ibytes = 4ull * b.index_count;
  return stride != 0 && vbytes != 0 && ibytes != 0 && vbytes <= 0x2000000 && ibytes <= 0x800000;
}

void program_constants(const VertexProgramBatch& b, uint32_t target_w, uint32_t target_h,
                       VertexProgramConstants* out) {
  VertexProgramConstants& v = *out;
  v = VertexProgramConstants{};
  const uint32_t depth_bits = 0x33800001;  // 2^-24: 24-bit depth units
  v.vp[0] = 2.0f / static_cast<float>(target_w);
  v.vp[1] = 2.0f / static_cast<float>(target_h);
  std::memcpy(&v.vp[2], &depth_bits, 4);
  v.vp[3] = b.near_z;
  v.aa[0] = b.x_factor;
  v.aa[1] = b.y_factor;
  v.aa[3] = b.fog_absolute ? 1.0f : 0.0f;
  std::memcpy(v.fg, b.fog, sizeof v.fg);
  std::memcpy(v.imm, b.defaults, sizeof v.imm);
  if (b.constants) std::memcpy(v.c, b.constants, sizeof v.c);
}
