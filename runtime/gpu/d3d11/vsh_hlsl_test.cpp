#include "runtime/gpu/d3d11/vsh_hlsl.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/d3d11/vsh_test_program.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/vsh.h"

namespace {

using Operand = VshTestOperand;
using Ins = VshTestInstruction;
const auto words = vsh_test_words;

std::string translate(std::initializer_list<Ins> program, uint32_t mask = 1, double shift = 0) {
  const std::vector<uint32_t> w = words(program);
  return vsh_to_hlsl(w.data(), static_cast<uint32_t>(program.size()), mask, shift);
}

// The text of the one instruction block of a one-instruction program.
std::string block(const Ins& i) {
  const std::string t = translate({i});
  const size_t start = t.find("int a0 = 0;\n{\n") + 14;
  const size_t end = t.find("}\nO o;");
  return t.substr(start, end - start + 2);
}

TEST(VshHlsl, InstructionBlocks) {
  struct Case {
    const char* what;
    Ins ins;
    const char* want;
  };
  Ins mul_rcp;  // MAC MUL to r3, ILU RCP: the ILU goes to r1
  mul_rcp.mac = 2;
  mul_rcp.ilu = 2;
  mul_rcp.mac_mask = 0xF;
  mul_rcp.temp = 3;
  mul_rcp.ilu_mask = 0x8;
  mul_rcp.a = {2, 0, 0x1B, 0};
  mul_rcp.b = {3, 0, 0xE4, 1};
  mul_rcp.input = 5;
  mul_rcp.constant = 7;
  Ins rsq;  // no MAC: the ILU writes the temporary register
  rsq.ilu = 4;
  rsq.ilu_mask = 0xB;
  rsq.temp = 5;
  rsq.c = {1, 14, 0x6C, 1};  // r14 reads r0; swizzle y z w x
  Ins arl;
  arl.mac = 13;
  arl.mac_mask = 0xF;
  arl.temp = 2;
  arl.a = {3, 0, 0x00, 0};
  arl.constant = 200;
  Ins relative;  // output to the position from the MAC
  relative.mac = 1;
  relative.a = {3, 0, 0x1B, 0};
  relative.constant = 7;
  relative.relative = 1;
  relative.out_mask = 0xF;
  relative.out_index = 0;
  Ins no_out = relative;  // output register 1: not translated
  no_out.relative = 0;
  no_out.out_index = 1;
  Ins constant_write = relative;  // output to a constant: not translated
  constant_write.out_reg = 0;
  Ins ilu_out;  // ILU result to texture coordinate 1, temp above 12 not written
  ilu_out.ilu = 5;
  ilu_out.ilu_mask = 0xF;
  ilu_out.temp = 13;
  ilu_out.out_mask = 0x3;
  ilu_out.out_index = 10;
  ilu_out.from_ilu = 1;
  Ins mov_r12;  // r12, the highest temporary register there is, written by the MAC
  mov_r12.mac = 1;
  mov_r12.mac_mask = 0xF;
  mov_r12.temp = 12;
  mov_r12.a = {2, 0, 0x1B, 0};
  Ins rcp_r12;  // and by the ILU
  rcp_r12.ilu = 2;
  rcp_r12.ilu_mask = 0xF;
  rcp_r12.temp = 12;
  const Case cases[] = {
      {"MOV to r12", mov_r12,
       "float4 a = v0.xyzw;\nfloat4 b = r0.xyzw;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = a;\nfloat4 ires = 0;\nr12.xyzw = mres.xyzw;\n}\n"},
      {"RCP to r12", rcp_r12,
       "float4 a = r0.xyzw;\nfloat4 b = r0.xyzw;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = 0;\nfloat4 ires = (1 / cc.x).xxxx;\nr12.xyzw = ires.xyzw;\n}\n"},
      {"MUL and RCP", mul_rcp,
       "float4 a = v5.xyzw;\nfloat4 b = -c[7].wzyx;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = a * b;\nfloat4 ires = (1 / cc.x).xxxx;\nr3.xyzw = mres.xyzw;\nr1.x = "
       "ires.x;\n}\n"},
      {"RSQ alone", rsq,
       "float4 a = r0.xyzw;\nfloat4 b = r0.xyzw;\nfloat4 cc = -r0.yzwx;\n"
       "float4 mres = 0;\nfloat4 ires = (1 / sqrt(abs(cc.x))).xxxx;\nr5.xzw = ires.xzw;\n}\n"},
      {"ARL and a constant index past 191", arl,
       "float4 a = c[0].xxxx;\nfloat4 b = r0.xyzw;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = a;\nfloat4 ires = 0;\na0 = (int)floor(a.x + 0.001);\n}\n"},
      {"relative constant to the position", relative,
       "int ci = 7 + a0;\nif (ci < 0 || ci >= 192) ci = 0;\n"
       "float4 a = c[ci].xyzw;\nfloat4 b = r0.xyzw;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = a;\nfloat4 ires = 0;\nr12.xyzw = mres.xyzw;\n}\n"},
      {"output register 1", no_out,
       "float4 a = c[7].xyzw;\nfloat4 b = r0.xyzw;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = a;\nfloat4 ires = 0;\n}\n"},
      {"constant write", constant_write,
       "int ci = 7 + a0;\nif (ci < 0 || ci >= 192) ci = 0;\n"
       "float4 a = c[ci].xyzw;\nfloat4 b = r0.xyzw;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = a;\nfloat4 ires = 0;\n}\n"},
      {"EXP to an output", ilu_out,
       "float4 a = r0.xyzw;\nfloat4 b = r0.xyzw;\nfloat4 cc = r0.xyzw;\n"
       "float4 mres = 0;\nfloat el = floor(cc.x);\n"
       "float4 ires = float4(ldexp(1, el), cc.x - el, ldexp(1, cc.x), 1);\not1.zw = ires.zw;\n}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(block(c.ins), c.want) << c.what;
}

// Each MAC operation's result (min and max per component, as a < b ? a : b and a >= b ? a : b)
// and each ILU operation's lines and result; 2^x is ldexp(1, x).
TEST(VshHlsl, OperationTexts) {
  const char* const mac[16] = {"0", "a", "a * b", "a + cc", "a * b + cc",
                               "dot(a.xyz, b.xyz).xxxx", "(dot(a.xyz, b.xyz) + b.w).xxxx",
                               "dot(a, b).xxxx", "float4(1, a.y * b.y, a.z, b.w)", nullptr,
                               nullptr, "float4(a < b)", "float4(a >= b)", "a", "a", "a"};
  const char* const ilu[8] = {
      "float4 ires = 0;\n",
      "float4 ires = cc;\n",
      "float4 ires = (1 / cc.x).xxxx;\n",
      "float rf = 1 / cc.x;\nfloat rg = clamp(abs(rf), 5.42101e-20, 1.884467e19), rr;\n"
      "if (rf < 0) rr = -rg; else rr = rg;\nfloat4 ires = rr.xxxx;\n",
      "float4 ires = (1 / sqrt(abs(cc.x))).xxxx;\n",
      "float el = floor(cc.x);\nfloat4 ires = float4(ldexp(1, el), cc.x - el, ldexp(1, cc.x), 1);\n",
      "float ax = abs(cc.x);\nfloat le = floor(log2(ax));\n"
      "float4 ires = float4(le, ax / ldexp(1, le), log2(ax), 1);\n",
      "float nl = max(cc.x, 0), nh = max(cc.y, 0), lp = clamp(cc.w, -127.9961, 127.9961), ls;\n"
      "if (cc.x > 0) ls = pow(nh, lp); else ls = 0;\nfloat4 ires = float4(1, nl, ls, 1);\n"};
  for (uint32_t m = 0; m < 16; ++m) {
    Ins i;
    i.mac = m;
    i.ilu = m & 7;
    std::string want;
    if (mac[m]) {
      want = std::string("float4 mres = ") + mac[m] + ";\n";
    } else {
      want = "float4 mres;\n";
      for (const char* c : {"x", "y", "z", "w"})
        want += std::string("if (a.") + c + (m == 9 ? " < b." : " >= b.") + c + ") mres." + c +
                " = a." + c + "; else mres." + c + " = b." + c + ";\n";
    }
    EXPECT_NE(block(i).find(want + ilu[m & 7]), std::string::npos) << m << ":\n" << block(i);
  }
}

TEST(VshHlsl, InputsPreludeAndScreenMapping) {
  const std::string t = translate({}, 0x5, 0.5);
  EXPECT_EQ(t.rfind("cbuffer V : register(b0) { float4 vp, aa, fg; float4 imm[16]; float4 "
                    "c[192]; };\nstruct I {",
                    0),
            0u);
  EXPECT_NE(t.find("struct I {\n  float4 v0 : V0;\n  float4 v2 : V2;\n  uint unused_ : "
                   "SV_VertexID;\n};\n"),
            std::string::npos);
  EXPECT_NE(t.find("float4 v0 = i.v0;\nfloat4 v1 = imm[1];\nfloat4 v2 = i.v2;\nfloat4 v3 = "
                   "imm[3];\n"),
            std::string::npos);
  EXPECT_NE(t.find("float4 r12 = 0;\nfloat4 od0 = float4(0, 0, 0, 1), od1 = float4(0, 0, 0, 1), "
                   "ofog = 0;\nfloat4 ot0 = float4(0, 0, 0, 1), ot1 = float4(0, 0, 0, 1), ot2 = "
                   "float4(0, 0, 0, 1), ot3 = float4(0, 0, 0, 1);\nint a0 = 0;\nO o;\n"
                   "float w, z = r12.z * vp.z;\nif (asuint(r12.w) == 0) w = 1; else w = r12.w;\n"),
            std::string::npos);
  EXPECT_NE(t.find("float sx = r12.x * aa.x + (0.5000), sy = r12.y * aa.y + (0.5000);\n"
                   "if (sx > 0 && sx < 0.6) sx = 0;\nif (sy > 0 && sy < 0.6) sy = 0;\n"
                   "o.p = float4((sx * vp.x - 1) * w, (1 - sy * vp.y) * w, z * w, w);\n"
                   "o.wz = w;\no.cd.x = (r12.z - vp.w) * w;\no.cd.y = w - 0.001;\n"),
            std::string::npos);
  // The fog factor: 1 with fog off; by the mode 2^(d·scale·16) or 2^(-d²·scale²·32) plus the bias
  // minus 1.5, or d·scale plus the bias minus 1; absolute with the flag; not a number 1; 0..1.
  EXPECT_NE(t.find("float fd = ofog.x, ff;\nif (fg.w < 0.5) ff = 1;\nelse {\n"
                   "  if (fg.z == 1) ff = fg.x + ldexp(1, fd * fg.y * 16) - 1.5;\n"
                   "  else if (fg.z == 2) ff = fg.x + ldexp(1, -fd * fd * fg.y * fg.y * 32) - 1.5;\n"
                   "  else ff = fg.x + fd * fg.y - 1;\n  if (aa.w > 0.5) ff = abs(ff);\n"
                   "  if ((asuint(ff) & 0x7fffffff) > 0x7f800000) ff = 1;\n  ff = saturate(ff);\n}\n"
                   "o.d = saturate(od0); o.s = saturate(od1); o.f = ff;\n"),
            std::string::npos);
  // For a compiler without the clip distance, the same value is an ordinary output for the
  // pixel shader, and nothing else changes.
  const std::vector<uint32_t> none;
  const std::string in_pixels = vsh_to_hlsl(none.data(), 0, 0x5, 0.5, VshNearClip::kPixelShader);
  std::string want = t;
  want.replace(want.find(" float2 cd : SV_ClipDistance0;"), 30, " float2 cd : NEARCLIP;");
  EXPECT_EQ(in_pixels, want);
  EXPECT_NE(translate({}).find("+ (0.0000)"), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 12), "return o;\n}\n");
}

// An expression of a shader's text evaluated as the text says: + - * / and brackets over decimal
// numbers and the given names.
struct HlslExpr {
  const char* p;
  std::vector<std::pair<std::string, float>> names;
  float primary() {
    while (*p == ' ') ++p;
    if (*p == '(') {
      ++p;
      const float v = sum();
      while (*p == ' ') ++p;
      if (*p++ != ')') ADD_FAILURE() << "unbalanced brackets";
      return v;
    }
    if (*p == '-') {
      ++p;
      return -primary();
    }
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      char* end = nullptr;
      const float v = std::strtof(p, &end);
      p = end;
      return v;
    }
    for (const auto& [name, value] : names) {
      const size_t n = name.size();
      if (std::strncmp(p, name.c_str(), n) != 0) continue;
      const char after = p[n];
      if (!std::isalnum(static_cast<unsigned char>(after)) && after != '.' && after != '_') {
        p += n;
        return value;
      }
    }
    ADD_FAILURE() << "unexpected text: " << p;
    return 0;
  }
  // Operands of one precedence level joined left to right: level 1 is * and /, level 0 + and -.
  float level(int n) {
    float v = n == 1 ? primary() : level(1);
    for (;;) {
      while (*p == ' ') ++p;
      const char op = *p;
      if (op != (n == 1 ? '*' : '+') && op != (n == 1 ? '/' : '-')) return v;
      ++p;
      const float r = n == 1 ? primary() : level(1);
      v = op == '*' ? v * r : op == '/' ? v / r : op == '+' ? v + r : v - r;
    }
  }
  float sum() { return level(0); }
};
float evaluate(const std::string& text, std::vector<std::pair<std::string, float>> names) {
  HlslExpr e{text.c_str(), std::move(names)};
  const float v = e.sum();
  EXPECT_EQ(*e.p, '\0') << text;
  return v;
}

// The expression a shader text assigns to `target` ("target = expression;").
std::string assigned(const std::string& text, const std::string& target) {
  const size_t at = text.find(target + " = ");
  EXPECT_NE(at, std::string::npos) << target;
  if (at == std::string::npos) return "0";
  const size_t from = at + target.size() + 3;
  return text.substr(from, text.find(';', from) - from);
}

// The near plane of the vertex-program road follows the software clipper's rule: a vertex
// (z, w) lies in front when z·w - 0.1·w >= 0 (near depth 0.1), and the hardware clips an edge
// where its linearly interpolated clip distance is 0. On the perspective vertices of the software
// renderer's worked example that gives the same new vertex, (281.6949, 141.3559) at w 1.9032.
TEST(VshHlsl, ClipDistanceFollowsTheNearPlaneRule) {
  const std::string expr = assigned(translate({}), "o.cd.x");
  auto distance = [&](float z, float w) {
    return evaluate(expr, {{"r12.z", z}, {"vp.w", 0.1f}, {"w", w}});
  };
  struct {
    float z, w;
    bool in_front;
  } vertices[] = {{0.15f, 0.5f, true},  {0.05f, 4, false}, {0.5f, 2, true},  {0.05f, 2, false},
                  {0.08f, 3, false},    {0.4f, 3, true},   {0.6f, 1.5f, true}, {0.01f, 2, false}};
  for (const auto& v : vertices)
    EXPECT_EQ(distance(v.z, v.w) >= 0, v.in_front) << v.z << " at w " << v.w;
  EXPECT_EQ(distance(0.1f, 0.5f), 0.0f) << "exactly on the plane";
  // The edge from (300, 120, 0.01, 2) to (180, 260, 0.6, 1.5), positions multiplied by w.
  const float db = distance(0.01f, 2), dc = distance(0.6f, 1.5f);
  const float s = db / (db - dc);
  const float w = 2 + s * (1.5f - 2), x = 600 + s * (270 - 600), y = 240 + s * (390 - 240);
  EXPECT_NEAR(w, 1.9032f, 1e-4);
  EXPECT_NEAR(x / w, 281.6949f, 1e-3);
  EXPECT_NEAR(y / w, 141.3559f, 1e-3);
}

// The eye plane of the vertex-program road, as the software clipper's: a vertex lies in front
// where w - 0.001 >= 0, so that an edge from w -1 to w 2 is clipped at w 0.001, where the
// software renderer puts its new vertex; a w of +0 is taken as 1 before, -0 is not.
TEST(VshHlsl, ClipDistanceFollowsTheEyePlaneRule) {
  const std::string t = translate({});
  const std::string expr = assigned(t, "o.cd.y");
  auto distance = [&](float w) { return evaluate(expr, {{"w", w}}); };
  struct {
    float w;
    bool in_front;
  } vertices[] = {{1, true}, {0.001f, true}, {0.0005f, false}, {-1, false}, {-0.0f, false}};
  for (const auto& v : vertices) EXPECT_EQ(distance(v.w) >= 0, v.in_front) << "w " << v.w;
  EXPECT_EQ(distance(0.001f), 0.0f) << "exactly on the plane";
  const float da = distance(-1), db = distance(2);
  const float s = da / (da - db);
  EXPECT_NEAR(-1 + s * (2 - -1), 0.001f, 1e-7);
  EXPECT_NE(t.find("if (asuint(r12.w) == 0) w = 1; else w = r12.w;\n"), std::string::npos);
}

// The four terms of the position a shader text writes ("o.p = float4(x, y, z, w);").
std::vector<std::string> position_terms(const std::string& text) {
  std::vector<std::string> terms(1);
  size_t at = text.find("o.p = float4(");
  EXPECT_NE(at, std::string::npos) << text;
  int depth = 0;
  for (at += 13; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ')' && depth == 0) break;
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (c == ',' && depth == 0)
      terms.emplace_back();
    else
      terms.back() += c;
  }
  EXPECT_EQ(terms.size(), 4u) << text;
  terms.resize(4);
  return terms;
}

// Where the viewport (of `size` target pixels per `guest` guest pixels) puts a position's x and y.
struct Placed {
  float x, y;
};
Placed viewport_place(const std::vector<std::string>& terms,
                      const std::vector<std::pair<std::string, float>>& names, float size_x,
                      float size_y) {
  const float w = evaluate(terms[3], names);
  const float nx = evaluate(terms[0], names) / w, ny = evaluate(terms[1], names) / w;
  return {(nx + 1) / 2 * size_x, (1 - ny) / 2 * size_y};
}

// Both mappings to clip space, the fixed vertex shader's and a vertex program's (without a pixel
// shift), put guest position (x, y) at the target's (x, y) times the scale: a target pixel centre
// samples the guest at (x + 0.5, y + 0.5), where the software renderer samples guest pixel (x, y).
// The pixel-shift switch moves the program's picture by its value.
TEST(VshHlsl, ScreenMappingsSampleWhereTheSoftwareRendererDoes) {
  const std::vector<std::string> fixed = position_terms(kFixedVertexShader);
  const std::string program_text = translate({});
  const std::vector<std::string> program = position_terms(program_text);
  const std::string shifted_text = translate({}, 1, 0.5);
  auto program_sx = [](const std::string& text, float x, float factor) {
    const size_t at = text.find("float sx = ") + 11;
    return evaluate(text.substr(at, text.find(',', at) - at), {{"r12.x", x}, {"aa.x", factor}});
  };
  const float gw = 96, gh = 64;
  for (const uint32_t scale : {1u, 3u})
    for (const float g : {0.75f, 8.5f, 10.25f, 47.0f, 63.5f}) {
      const std::vector<std::pair<std::string, float>> vp = {{"vp.x", 2 / gw}, {"vp.y", 2 / gh}};
      auto with = [&](std::vector<std::pair<std::string, float>> n) {
        n.insert(n.end(), vp.begin(), vp.end());
        return n;
      };
      const Placed f = viewport_place(fixed, with({{"i.p.x", g}, {"i.p.y", g}, {"i.p.z", 0},
                                                   {"w", 1}}),
                                      scale * gw, scale * gh);
      EXPECT_NEAR(f.x, g * scale, 1e-4) << "fixed, scale " << scale;
      EXPECT_NEAR(f.y, g * scale, 1e-4) << "fixed, scale " << scale;
      for (const auto& [text, shift] : {std::pair<const std::string&, float>{program_text, 0.0f},
                                        {shifted_text, 0.5f}}) {
        const float sx = program_sx(text, g, 1);
        const Placed p = viewport_place(program, with({{"sx", sx}, {"sy", sx}, {"z", 0}, {"w", 1}}),
                                        scale * gw, scale * gh);
        EXPECT_NEAR(p.x, (g + shift) * scale, 1e-4) << "program, shift " << shift;
        EXPECT_NEAR(p.y, (g + shift) * scale, 1e-4) << "program, shift " << shift;
      }
    }
}

TEST(VshHlsl, FieldsAndMaskLetters) {
  const uint32_t in[4] = {0, 0x0E000000, 0, 0x0000000A};
  const VshInstruction d = vsh_decode(in);
  EXPECT_EQ(d.ilu, 7u);
  // Bits 1..3 of word 3 (0b101): relative addressing, the multiply-add's result, output 1.
  EXPECT_EQ(d.relative, 1u);
  EXPECT_EQ(d.out_ilu, 0u);
  EXPECT_EQ(d.out_address & 1, 1u);
  Ins i;
  i.mac = 1;
  i.mac_mask = 0xB;  // bits 3, 1, 0: x, z, w
  i.temp = 4;
  EXPECT_NE(block(i).find("r4.xzw = mres.xzw;\n"), std::string::npos);
}

}  // namespace

namespace {

// Where the translated shader and the processor-side interpreter give different results. Each
// back end follows its own rules; the shader's rule is in its text, checked here case by case.
TEST(VshHlsl, CasesWhereTheInterpreterDiffers) {
  struct Case {
    const char* input;
    const char* interpreter;
    const char* shader;
    const char* text;  // the part of the translation that decides it
  };
  const Case cases[] = {
      {"rcp(-0)", "+infinity (a zero gives +infinity)", "-infinity (HLSL division)",
       "ires = (1 / cc.x).xxxx"},
      {"max(+0, -0)", "-0 (a > b ? a : b)", "+0 (a >= b ? a : b)",
       "if (a.x >= b.x) mres.x = a.x; else mres.x = b.x;"},
      {"log(0)", "(-infinity, 1, -infinity, 1)", "mantissa 0 / 2^-infinity: not a number",
       "float4 ires = float4(le, ax / ldexp(1, le), log2(ax), 1);"},
      {"rcc(-infinity)", "-5.42101e-20 (sign of 1/x, -0)", "+5.42101e-20 (rf < 0 is false for -0)",
       "if (rf < 0) rr = -rg; else rr = rg;"},
      {"arl of a huge value", "saturated to the 32-bit range", "(int) conversion, then the index "
       "reads c[0] outside 0..191", "a0 = (int)floor(a.x + 0.001);"},
  };
  Ins rcp;
  rcp.ilu = 2;
  Ins max;
  max.mac = 10;
  Ins log;
  log.ilu = 6;
  Ins rcc;
  rcc.ilu = 3;
  Ins arl;
  arl.mac = 13;
  const std::string t = translate({rcp, max, log, rcc, arl});
  for (const Case& c : cases)
    EXPECT_NE(t.find(c.text), std::string::npos)
        << c.input << ": interpreter " << c.interpreter << ", shader " << c.shader;
}

// A batch is drawn when it has attributes, vertices and indices within the rings' limits.
TEST(VshHlsl, BatchLimits) {
  const struct {
    uint32_t attributes, vertices, indices;
    bool fits;
  } cases[] = {{1, 3, 3, true},         {0, 3, 3, false},        {1, 0, 3, false},
               {1, 3, 0, false},        {2, 0x100000, 3, true},  {2, 0x100001, 3, false},
               {1, 3, 0x200000, true},  {1, 3, 0x200001, false}, {16, 0x20000, 3, true},
               {16, 0x20001, 3, false}};
  for (const auto& c : cases) {
    VertexProgramBatch b{};
    b.attribute_count = c.attributes;
    b.vertex_count = c.vertices;
    b.index_count = c.indices;
    EXPECT_EQ(program_batch_fits(b), c.fits)
        << c.attributes << " attributes, " << c.vertices << " vertices, " << c.indices;
  }
}

TEST(VshHlsl, BatchConstants) {
  std::vector<float> constants(192 * 4);
  for (size_t i = 0; i < constants.size(); ++i) constants[i] = static_cast<float>(i);
  VertexProgramBatch b{};
  b.near_z = -0.5f;
  b.x_factor = 2;
  b.y_factor = 1;
  b.fog_absolute = 1;
  b.fog[0] = 3;
  b.fog[3] = 1;
  b.defaults[15][3] = 7;
  b.constants = constants.data();
  VertexProgramConstants v;
  std::memset(&v, 0xFF, sizeof v);
  program_constants(b, 640, 480, 24, &v);
  EXPECT_EQ(v.vp[0], 2.0f / 640);
  EXPECT_EQ(v.vp[1], 2.0f / 480);
  uint32_t depth;
  std::memcpy(&depth, &v.vp[2], 4);
  EXPECT_EQ(depth, 0x33800001u);  // 1 / 16,777,215
  program_constants(b, 640, 480, 16, &v);
  std::memcpy(&depth, &v.vp[2], 4);
  EXPECT_EQ(depth, 0x37800080u);  // 1 / 65,535: a 16-bit depth buffer's unit
  EXPECT_EQ(v.vp[3], -0.5f);
  EXPECT_EQ(v.aa[0], 2.0f);
  EXPECT_EQ(v.aa[1], 1.0f);
  EXPECT_EQ(v.aa[2], 0.0f);
  EXPECT_EQ(v.aa[3], 1.0f);
  EXPECT_EQ(v.fg[0], 3.0f);
  EXPECT_EQ(v.fg[3], 1.0f);
  EXPECT_EQ(v.imm[15][3], 7.0f);
  EXPECT_EQ(v.c[191][3], 767.0f);
  // Without constants (and with relative fog) they stay zero.
  b.constants = nullptr;
  b.fog_absolute = 0;
  program_constants(b, 640, 480, 24, &v);
  EXPECT_EQ(v.c[0][1], 0.0f);
  EXPECT_EQ(v.c[191][3], 0.0f);
  EXPECT_EQ(v.aa[3], 0.0f);
}

}  // namespace

namespace {

class VshNearPlane : public GpuTest {
 protected:
  // The program of `program` in the vertex-program store, from slot 0; its hash.
  static uint64_t store(std::initializer_list<Ins> program) {
    std::vector<uint32_t> w = words(program);
    w[w.size() - 1] |= 1;  // FINAL
    vsh_program_load(0);
    for (uint32_t word : w) vsh_program_upload(word);
    vsh_program_start(0);
    return vsh_program_info().hash;
  }
  // A batch of the program `hash` over vertices of v0 and v3 (eight floats each), one triangle,
  // the near plane at depth 100.
  static VertexProgramBatch batch(uint64_t hash, const std::vector<float>& vertices) {
    static const uint32_t kIndices[3] = {0, 0, 0};
    VertexProgramBatch b{};
    b.program_hash = hash;
    b.vertices = vertices.data();
    b.vertex_count = static_cast<uint32_t>(vertices.size() / 8);
    b.attribute_count = 2;
    b.input_mask = 0x9;
    b.indices = kIndices;
    b.index_count = 3;
    b.near_z = 100;
    return b;
  }
};

// Which batches reach the near plane or the eye plane, as the program in the store computes
// their positions: a vertex whose clip value (z less the near depth, times w) or whose w less
// 0.001 is negative or not a number (a w of +0 counts as 1, -0 as itself); every batch when the
// store holds another program or one that writes a constant.
TEST_F(VshNearPlane, BatchesReachingTheNearPlane) {
  Ins position;  // the position from v0, plus c[0] (read as it is, -0 included, while c[0] is -0)
  position.mac = 3;
  position.a = {2, 0, 0x1B, 0};
  position.c = {3, 0, 0x1B, 0};
  position.out_mask = 0xF;
  position.out_index = 0;
  Ins colour = position;  // v3 to the diffuse colour
  colour.mac = 1;
  colour.input = 3;
  colour.out_index = 3;
  const uint64_t hash = store({position, colour});
  struct Case {
    const char* what;
    std::vector<std::array<float, 4>> positions;
    bool reaches;
  };
  const float nan = std::nanf("");
  auto neutral_c0 = [] {
    vsh_constant_load(0);
    for (int k = 0; k < 4; ++k) vsh_constant_upload(fbits(-0.0f));
  };
  neutral_c0();
  const Case cases[] = {
      {"every vertex beyond the plane", {{0, 0, 200, 1}, {5, 0, 100, 2}, {0, 5, 150, 1}}, false},
      {"one on the plane", {{0, 0, 100, 1}, {5, 0, 300, 1}, {0, 5, 150, 1}}, false},
      {"one before it", {{0, 0, 200, 1}, {5, 0, 99.5f, 1}, {0, 5, 150, 1}}, true},
      {"before it with w 0, counted as 1", {{0, 0, 200, 1}, {5, 0, 50, 0}, {0, 5, 150, 1}}, true},
      {"beyond it with w +0, counted as 1", {{0, 0, 200, 1}, {5, 0, 150, 0}, {0, 5, 150, 1}}, false},
      {"beyond it with w -0", {{0, 0, 200, 1}, {5, 0, 150, -0.0f}, {0, 5, 150, 1}}, true},
      {"beyond it at the eye plane (w 0.001)", {{0, 0, 200, 0.001f}, {5, 0, 150, 1}}, false},
      {"beyond it before the eye plane (w 0.0005)", {{0, 0, 200, 0.0005f}, {5, 0, 150, 1}}, true},
      {"behind the eye (w below 0)", {{0, 0, 50, -1}, {5, 0, 200, 1}}, true},
      {"a depth not a number", {{0, 0, 200, 1}, {5, 0, nan, 1}, {0, 5, 150, 1}}, true},
  };
  for (const Case& c : cases) {
    std::vector<float> vertices;
    for (const auto& p : c.positions) {
      vertices.insert(vertices.end(), p.begin(), p.end());
      vertices.insert(vertices.end(), {1, 1, 1, 1});  // v3
    }
    VertexProgramBatch b = batch(hash, vertices);
    EXPECT_EQ(program_batch_reaches_near_plane(b), c.reaches) << c.what;
    if (!c.reaches) {
      b.program_hash = hash + 1;
      EXPECT_TRUE(program_batch_reaches_near_plane(b)) << c.what << ": another program";
      b.program_hash = hash;
      vsh_constant_load(0);  // c[0] moves every depth below the plane
      for (const float v : {-0.0f, -0.0f, -1000.0f, -0.0f}) vsh_constant_upload(fbits(v));
      EXPECT_TRUE(program_batch_reaches_near_plane(b)) << c.what << ": the constant";
      neutral_c0();
    }
  }
  // A program that writes a constant is never run here.
  Ins write_constant = colour;
  write_constant.out_reg = 0;
  const uint64_t writing = store({position, write_constant});
  const std::vector<float> far_vertices = {0, 0, 200, 1, 1, 1, 1, 1};
  EXPECT_TRUE(program_batch_reaches_near_plane(batch(writing, far_vertices)));
}

}  // namespace
