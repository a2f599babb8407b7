/*
 * Checks the pixel shader generator by comparing strings, flag bits and floats; no shader is
 * compiled or run here. Some tests fill a zeroed CombinerKey by hand, turn it into HLSL through
 * text_of and compare the whole text or fragments of it. Others start from a GpuStateSnapshot:
 * pixel_key_build splits a draw's state into key and constants, pixel_depth_from_w adds the
 * w-depth flag and range, and pixel_kill_choose records in the key's flags how dropped pixels
 * leave the targets unchanged. Text is matched to the character, so new spacing or statement order
 * in the generator fails these tests even where the shader would behave the same.
 */
#include "runtime/gpu/d3d11/combiner_hlsl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/testing/float_bits.h"

namespace {

// Hands the generator a 256 KiB buffer and cuts the string to the count it returns, so that
// comparisons do not see the unused zero bytes behind the text. A count of 0 gives an empty
// string, which fails a whole-text comparison.
std::string text_of(const CombinerKey& key) {
  std::string s(0x40000, '\0');
  const size_t n = combiner_to_hlsl_text(key, s.data(), s.size());
  s.resize(n);
  return s;
}

// The declarations expected ahead of main. Two tests edit a copy of it, one to turn a texture into
// a cube map and one to add the near-clip input after wz. They find their place by searching for
// exact pieces of this string, so a change of spacing here has to be carried into those searches.
const char kHeader[] =
    "cbuffer P : register(b1) { float4 c0[8], c1[8], fc0, fc1, fog, misc, st[4], wz; };\n"
    "Texture2D T0 : register(t0); SamplerState S0 : register(s0);\n"
    "Texture2D T1 : register(t1); SamplerState S1 : register(s1);\n"
    "Texture2D T2 : register(t2); SamplerState S2 : register(s2);\n"
    "Texture2D T3 : register(t3); SamplerState S3 : register(s3);\n"
    "struct O { float4 p : SV_Position; float4 d : COLOR0; float4 s : COLOR1; float f : FOGC;\n"
    "           float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2; float4 t3 : "
    "TEXCOORD3;\n"
    "           float wz : WDEPTH; };\n";

// Compares entire texts, so a stray or missing statement fails too, which the fragment searches in
// other tests could let through. The zeroed key gives the least shader there is: the diffuse
// colour, clamped to 0..1.
TEST(CombinerHlsl, WholeTextsWithoutCombiners) {
  CombinerKey key{};
  EXPECT_EQ(text_of(key), std::string(kHeader) +
                              "float4 main(O i) : SV_Target {\nfloat4 o;\no = i.d;\n"
                              "o = saturate(o);\nreturn o;\n}\n");
  // Three independent features at once, to pin their order in the text: depth first, then colour,
  // then the alpha test on the clamped colour, then the drop.
  key.w[kCombinerFlags] = kShaderPlainTexture | kShaderDepthFromW;
  key.w[kCombinerAlphaFunc] = 0x204;
  // Bit n of the mask makes texture n a cube map, so 2 changes T1. The declaration changes even
  // though this shader samples T0 alone.
  key.w[kCombinerCubeMask] = 2;
  std::string want = kHeader;
  // Replaces the nine characters of "Texture2D" and leaves " T1" with the rest of the line in
  // place.
  want.replace(want.find("Texture2D T1"), 9, "TextureCube");
  // The depth text falls back to the far value wz.y when w is zero, negative or NaN. NaN is found
  // by its bits, since a magnitude above 0x7f800000 is neither finite nor infinite. With a range
  // of 1 to 1000, a w of 500.7 is floored to 500 and scaled by the depth unit wz.z. The alpha test
  // compares whole numbers: alpha 0.5 becomes (int)(127.5 + 0.5) = 128, which fails "greater"
  // against a reference of 128.
  want +=
      "float4 main(O i, out float dep : SV_Depth) : SV_Target {\nfloat4 o;\nbool kill = false;\n"
      "{ float zv;\n  if (i.wz > 0) zv = i.wz + wz.w; else zv = wz.y;\n"
      "  if ((asuint(zv) & 0x7fffffff) > 0x7f800000) zv = wz.y;\n"
      "  dep = saturate(floor(clamp(zv, wz.x, wz.y)) * wz.z); }\n"
      "o = i.d * T0.Sample(S0, i.t0.xy * st[0].xy + st[0].zw);\n"
      "o = saturate(o);\n"
      "int av = (int)(o.a * 255 + 0.5), ar = (int)misc.x;\n"
      "if (!(av > ar)) kill = true;\n"
      "if (kill) discard;\n"
      "return o;\n}\n";
  EXPECT_EQ(text_of(key), want);
}

// A pixel that fails the alpha test is dropped by the key's way: the discard statement, or its
// colour by the second output's alpha or a neutral colour (or kept), and its depth made the far
// depth.
TEST(CombinerHlsl, DropWays) {
  // One drop way with its expected main signature and closing statements. Start stays empty where
  // nothing particular is checked after the kill flag's declaration.
  struct Case {
    uint32_t flags;
    const char* signature;
    const char* end;
    const char* start = "";  // what follows the kill flag's declaration
  };
  // The shift binds tighter than the bitwise or, so each row is a way number moved into its field
  // plus separate modifier bits. For the neutral colour, kShaderKillValue sets red, green and blue
  // to 1 and kShaderKillAlpha sets alpha to 1, independently. kShaderKillDepthOne picks depth 1
  // over 0. Where both extra outputs exist, dep comes before keep in the signature, and the colour
  // is dropped before the depth.
  const Case cases[] = {
      {kKillDiscard << kShaderKillShift, "float4 main(O i) : SV_Target {", "if (kill) discard;\n"},
      {kKillSecondTarget << kShaderKillShift,
       "float4 main(O i, out float4 keep : SV_Target1) : SV_Target {",
       "keep = 1;\nif (kill) keep = 0;\n"},
      {kKillNeutralColour << kShaderKillShift, "float4 main(O i) : SV_Target {",
       "if (kill) o = float4(0, 0, 0, 0);\n"},
      {kKillNeutralColour << kShaderKillShift | kShaderKillValue, "float4 main(O i) : SV_Target {",
       "if (kill) o = float4(1, 1, 1, 0);\n"},
      {kKillNeutralColour << kShaderKillShift | kShaderKillAlpha, "float4 main(O i) : SV_Target {",
       "if (kill) o = float4(0, 0, 0, 1);\n"},
      {kKillColourKept << kShaderKillShift | kShaderKillDepth | kShaderKillDepthOne |
           kShaderDepthFromW,
       "float4 main(O i, out float dep : SV_Depth) : SV_Target {", "if (kill) dep = 1;\n"},
      {kKillColourKept << kShaderKillShift | kShaderKillDepth | kShaderDepthFromW,
       "float4 main(O i, out float dep : SV_Depth) : SV_Target {", "if (kill) dep = 0;\n"},
      {kKillSecondTarget << kShaderKillShift | kShaderKillDepth | kShaderKillDepthOne |
           kShaderDepthFromW,
       "float4 main(O i, out float dep : SV_Depth, out float4 keep : SV_Target1) : SV_Target {",
       "keep = 1;\nif (kill) keep = 0;\nif (kill) dep = 1;\n"},
      {kKillNeutralColour << kShaderKillShift | kShaderKillValue | kShaderKillAlpha |
           kShaderKillDepth | kShaderDepthFromW,
       "float4 main(O i, out float dep : SV_Depth) : SV_Target {",
       "if (kill) o = float4(1, 1, 1, 1);\nif (kill) dep = 0;\n"},
      // The rasterizer's depth written back: the shader's depth is its position's z.
      {kKillColourKept << kShaderKillShift | kShaderKillDepth | kShaderKillDepthOne |
           kShaderDepthFromZ,
       "float4 main(O i, out float dep : SV_Depth) : SV_Target {", "if (kill) dep = 1;\n",
       "dep = i.p.z;\no = i.d;\n"},
      {kKillSecondTarget << kShaderKillShift | kShaderKillDepth | kShaderDepthFromZ,
       "float4 main(O i, out float dep : SV_Depth, out float4 keep : SV_Target1) : SV_Target {",
       "keep = 1;\nif (kill) keep = 0;\nif (kill) dep = 0;\n", "dep = i.p.z;\no = i.d;\n"},
  };
  for (const Case& c : cases) {
    CombinerKey key{};
    key.w[kCombinerAlphaFunc] = 0x201;
    key.w[kCombinerFlags] = c.flags;
    const std::string t = text_of(key);
    // The pieces are joined into one search string, so they must be adjacent: nothing may come
    // between the signature, the two declarations and the row's start text.
    EXPECT_NE(t.find(std::string(c.signature) + "\nfloat4 o;\nbool kill = false;\n" + c.start),
              std::string::npos)
        << t;
    // Running from the test line to the closing brace shows that nothing else is emitted in
    // between. For kKillColourKept this proves that the colour is left alone and just the depth is
    // replaced.
    EXPECT_NE(t.find(std::string("if (!(av < ar)) kill = true;\n") + c.end + "return o;\n}\n"),
              std::string::npos)
        << t;
    // "Always" keeps its line but drops nothing; without a test that drops pixels the way does
    // not show.
    key.w[kCombinerAlphaFunc] = 0x207;
    const std::string always = text_of(key);
    EXPECT_NE(always.find("if (!(true)) kill = true;\nreturn o;\n}\n"), std::string::npos) << always;
    // The predicate and the text must agree: a test that always passes counts as no reason to
    // drop, although the flags still name a way.
    EXPECT_FALSE(pixel_key_kills(key));
    // Zero stands for no alpha test. The way bits are still set in the flags, yet even the kill
    // variable disappears.
    key.w[kCombinerAlphaFunc] = 0;
    EXPECT_EQ(text_of(key).find("kill"), std::string::npos);
  }
}

// A draw whose vertex program passes its clip values (near plane, eye plane) on drops the
// pixels where one is negative or not a number, by the key's way, with or without the alpha
// test; its input structure reads the values after the w depth, as the program's output
// structure writes them.
TEST(CombinerHlsl, NearClipInThePixelShader) {
  CombinerKey key{};
  // The alpha function stays 0 here, so the clip flag by itself must make pixel_key_kills true.
  key.w[kCombinerFlags] = kShaderNearClip | (kKillNeutralColour << kShaderKillShift);
  EXPECT_TRUE(pixel_key_kills(key));
  std::string t = text_of(key);
  std::string header = kHeader;
  // The length 22 is exactly that of the searched piece, so the member cd lands right behind wz
  // and the closing brace is written anew.
  header.replace(header.find(" float wz : WDEPTH; };"), 22,
                 " float wz : WDEPTH; float2 cd : NEARCLIP; };");
  // Each clip value needs two checks because a comparison with NaN is false: "cd.x < 0" alone
  // would let a NaN pixel through, and the bit test catches it. Both values feed the one kill
  // flag, and the neutral colour is applied after the clamp.
  EXPECT_EQ(t, header +
                   "float4 main(O i) : SV_Target {\nfloat4 o;\nbool kill = false;\n"
                   "if (i.cd.x < 0) kill = true;\n"
                   "if ((asuint(i.cd.x) & 0x7fffffff) > 0x7f800000) kill = true;\n"
                   "if (i.cd.y < 0) kill = true;\n"
                   "if ((asuint(i.cd.y) & 0x7fffffff) > 0x7f800000) kill = true;\n"
                   "o = i.d;\no = saturate(o);\n"
                   "if (kill) o = float4(0, 0, 0, 0);\nreturn o;\n}\n");
  // With the alpha test added, the clip checks stay ahead of the colour and the alpha check
  // follows it. They share one flag, so a single drop statement serves both.
  key.w[kCombinerAlphaFunc] = 0x204;
  t = text_of(key);
  EXPECT_NE(t.find("bool kill = false;\nif (i.cd.x < 0) kill = true;\n"),
            std::string::npos);
  EXPECT_NE(t.find("if (!(av > ar)) kill = true;\nif (kill) o = float4(0, 0, 0, 0);\n"),
            std::string::npos);
  // The way is chosen as for the alpha test: alpha blending without depth written.
  GpuStateSnapshot st{};
  // Blending on, with source alpha and one minus source alpha as factors. A source of (0, 0, 0, 0)
  // then gives 0 + stored * 1, so the neutral colour leaves the target as it was.
  st.v[0] = 1;
  st.v[1] = 0x302;
  st.v[2] = 0x303;
  // Turns the alpha test off again, so that the clip flag is what makes pixel_kill_choose pick a
  // way.
  key.w[kCombinerAlphaFunc] = 0;
  const PixelKill kill = pixel_kill_choose(st, false, false, false, &key);
  EXPECT_TRUE(kill.drawable);
  EXPECT_EQ((key.w[kCombinerFlags] & kShaderKillMask) >> kShaderKillShift, kKillNeutralColour);
  // Choosing a way rewrites the kill field of the flags and must leave the clip flag in place, or
  // the shader would lose its clip checks.
  EXPECT_TRUE(key.w[kCombinerFlags] & kShaderNearClip);
}

TEST(CombinerHlsl, AlphaTestConditions) {
  // Indexed by the low three bits of the function word. The entries are the conditions for passing
  // and the shader negates them: 0x204 & 7 = 4 gives "if (!(av > ar)) kill = true".
  const char* const want[8] = {"false",   "av < ar",  "av == ar", "av <= ar",
                               "av > ar", "av != ar", "av >= ar", "true"};
  for (uint32_t f = 0x200; f <= 0x207; ++f) {
    CombinerKey key{};
    key.w[kCombinerAlphaFunc] = f;
    EXPECT_NE(text_of(key).find(std::string("if (!(") + want[f & 7] + ")) kill = true;\n"),
              std::string::npos)
        << std::hex << f;
  }
}

// Follows one stage from packed key words to text. An input word holds A, B, C and D from its high
// byte to its low one; in a byte the low four bits name the register, bit 4 picks alpha, and the
// top three bits choose the mapping.
TEST(CombinerHlsl, OneStageWithFinalCombiner) {
  CombinerKey key{};
  key.w[kCombinerFlags] = kShaderCombiners;
  key.w[kCombinerShaderModes] = 1;  // stage 0 samples a 2D texture
  key.w[kCombinerControl] = 1 | (1u << 12);
  key.w[kCombinerColourIn + 0] = 0x04082000;  // A diffuse, B texture 0, C 0 inverted, D 0
  // Bytes 0x14 and 0x18 have bit 4 set and read R[4].a and R[8].a. C and D are 0 and, in the alpha
  // part, read blue: R[0].b.
  key.w[kCombinerAlphaIn + 0] = 0x14180000;
  // The nibble 0xC in bits 8 to 11 sends the sum to R[12] in the generated text. Bit 13 turns A*B
  // into a dot product copied to three channels, and the value 2 from bit 15 up doubles the
  // results before the clamp: a sum of 0.3 gives 0.6, one of 0.7 gives 1.
  key.w[kCombinerColourOut + 0] = 0x00000C00 | (2u << 15) | (1u << 13);  // sum to R0, ×2
  // Here 0xC stands in bits 4 to 7, which is the A*B destination, so R[12].a takes qab and not the
  // sum.
  key.w[kCombinerAlphaOut + 0] = 0x000000C0;
  // The last byte is D = R[12]. A, B and C read R[0], which is zero by then, so D + C*(1-A) + B*A
  // comes down to the stage's result.
  key.w[kCombinerFinal0] = 0x0000000C;
  // The byte 0x1C is register 12 with the alpha bit, which becomes the output alpha.
  key.w[kCombinerFinal1] = 0x00001C60;
  const std::string t = text_of(key);
  // The texture coordinate is divided by its w, with 1 in place of a zero w so the division stays
  // defined. R[0] is set to zero at the end of the stage, so later reads of register 0 give 0.
  // Between the stage and the final combiner, R[1] and R[2] are reloaded from the stage constants
  // to the final ones.
  const char* const lines[] = {
      "float q0;\nif (i.t0.w != 0) q0 = i.t0.w; else q0 = 1;\n"
      "float4 s0 = T0.Sample(S0, (i.t0.xy / q0) * st[0].xy + st[0].zw);\n"
      "float4 s1 = float4(0,0,0,1);\n",
      "float4 R[16];\nR[0] = 0; R[1] = 0; R[2] = 0; R[3] = 0; R[4] = 0; R[5] = 0; R[6] = 0; "
      "R[7] = 0;\nR[8] = 0; R[9] = 0; R[10] = 0; R[11] = 0; R[12] = 0; R[13] = 0; R[14] = 0; "
      "R[15] = 0;\n"
      "R[3] = float4(fog.rgb, i.f); R[4] = i.d; R[5] = i.s;\n"
      "R[8] = s0; R[9] = s1; R[10] = s2; R[11] = s3;\nR[12].a = s0.a;\n",
      "{\nR[1] = c0[0]; R[2] = c1[0];\nbool mx = (((int)(R[12].a * 255)) & 1) != 0;\n",
      "float3 A = max(R[4].rgb,0), B = max(R[8].rgb,0), C = (1-saturate(R[0].rgb)), D = "
      "max(R[0].rgb,0);\n",
      "float aA = max(R[4].a,0), aB = max(R[8].a,0), aC = max(R[0].b,0), aD = max(R[0].b,0);\n",
      "float3 pab = dot(A,B).xxx, pcd = C*D;\nfloat3 sum = pab + pcd;\n",
      "float3 oab = clamp(pab*2,-1,1), ocd = clamp(pcd*2,-1,1), oms = clamp(sum*2,-1,1);\n",
      "float pa = aA*aB, pc = aC*aD;\nfloat sa = pa + pc;\n"
      "float qab = clamp(pa,-1,1), qcd = clamp(pc,-1,1), qms = clamp(sa,-1,1);\n"
      "R[12].rgb = oms;\nR[12].a = qab;\nR[0] = 0;\n}\n",
      "R[1] = fc0; R[2] = fc1;\nfloat3 fa = 1-R[5].rgb, fb = 1-R[12].rgb;\n"
      "R[14] = float4(fa+fb, 0);\nfloat3 E = max(R[0].rgb,0), F = max(R[0].rgb,0);\n"
      "R[15] = float4(E*F, 0);\n"
      "float3 A = max(R[0].rgb,0), B = max(R[0].rgb,0), C = max(R[0].rgb,0), D = "
      "max(R[12].rgb,0);\no.rgb = D + C*(1-A) + B*A;\no.a = max(R[12].a,0);\n",
  };
  size_t at = 0;
  // Each search starts where the last piece was found, so the pieces must occur in this order,
  // while other text may stand between them.
  for (const char* line : lines) {
    const size_t found = t.find(line, at);
    // ASSERT stops the test at the first missing piece; going on would start the next search from
    // npos and report failures that mean nothing.
    ASSERT_NE(found, std::string::npos) << "missing after " << at << ":\n" << line << "\nin\n" << t;
    at = found;
  }
}

TEST(CombinerHlsl, StageCountAndFinalWords) {
  CombinerKey key{};
  key.w[kCombinerFlags] = kShaderCombiners;
  // The expected count shows the cap: 12 asks for more than the eight stages that c0 and c1 have
  // room for.
  key.w[kCombinerControl] = 12;  // treated as 8
  std::string t = text_of(key);
  size_t stages = 0;
  // A stage declares mx once, so counting the declarations counts the stages. Starting at + 1
  // keeps the search from finding the same one again.
  for (size_t at = t.find("bool mx"); at != std::string::npos; at = t.find("bool mx", at + 1))
    ++stages;
  EXPECT_EQ(stages, 8u);
  // With both final words zero there is no final combiner, and R[12] is the output as it stands.
  EXPECT_NE(t.find("o = R[12];\no = saturate(o);"), std::string::npos);
  EXPECT_NE(t.find("R[12].a = 1;\n"), std::string::npos);
  // No stages at all is valid too: the initial R[12], whose alpha is 1 because stage 0 samples
  // nothing, goes straight to the output.
  key.w[kCombinerControl] = 0;
  t = text_of(key);
  EXPECT_EQ(t.find("bool mx"), std::string::npos);
  EXPECT_NE(t.find("R[12].a = 1;\no = R[12];\n"), std::string::npos);
}

TEST(CombinerHlsl, TextureShaderModes) {
  CombinerKey key{};
  key.w[kCombinerFlags] = kShaderCombiners;
  // Five bits for each stage: stage 0 has mode 0, stage 1 mode 5 (clip), and stages 2 and 3 both
  // mode 3. Those two differ through the cube mask below: stage 2 samples by xyz, stage 3 by
  // scaled and offset xy.
  key.w[kCombinerShaderModes] = (5u << 5) | (3u << 10) | (3u << 15);
  key.w[kCombinerCubeMask] = 1u << 2;
  // Four bits for each stage, one per coordinate from x up. Bits 4 and 6 are stage 1's x and z: a
  // set bit drops the pixel at 0 or above, a clear one below 0, hence the alternating comparisons
  // expected for x, y, z and w.
  key.w[kCombinerClipModes] = (1u << 4) | (1u << 6);
  const std::string t = text_of(key);
  EXPECT_NE(t.find("if (i.t1.x >= 0) kill = true;\nif (i.t1.y < 0) kill = true;\n"
                   "if (i.t1.z >= 0) kill = true;\nif (i.t1.w < 0) kill = true;\n"
                   "float4 s1 = 0;\n"),
            std::string::npos);
  // The alpha function is 0, so the clip stage alone brings in the kill flag and the closing
  // discard.
  EXPECT_NE(t.find("if (kill) discard;\nreturn o;\n}\n"), std::string::npos);
  EXPECT_NE(t.find("float4 s2 = T2.Sample(S2, i.t2.xyz);\n"), std::string::npos);
  EXPECT_NE(t.find("float4 s3 = T3.Sample(S3, i.t3.xy * st[3].xy + st[3].zw);\n"),
            std::string::npos);
  EXPECT_NE(t.find("TextureCube T2"), std::string::npos);
  EXPECT_NE(t.find("R[12].a = 1;\n"), std::string::npos);  // stage 0 mode 0
}

TEST(CombinerHlsl, InputAndOutputMappings) {
  // The eight mappings in the order of the byte's top three bits. For a register value of 0.25,
  // mapping 2 gives -0.5, mapping 3 gives 0.5 and mapping 4 gives -0.25. Negative values survive
  // just in mappings 6 and 7; the others clamp them to 0 first, so -0.5 reads as 0 in mapping 0
  // but stays -0.5 in mapping 6.
  const char* const inputs[8] = {"max(R[9].rgb,0)",        "(1-saturate(R[9].rgb))",
                                 "(2*max(R[9].rgb,0)-1)",  "(-2*max(R[9].rgb,0)+1)",
                                 "(max(R[9].rgb,0)-0.5)",  "(-max(R[9].rgb,0)+0.5)",
                                 "(R[9].rgb)",             "(-(R[9].rgb))"};
  char buffer[96];
  for (uint32_t m = 0; m < 8; ++m) {
    combiner_input_hlsl(buffer, sizeof buffer, (m << 5) | 9, false);
    EXPECT_STREQ(buffer, inputs[m]);
  }
  // Bit 4 picks alpha: in a colour expression it is spread over three channels, in an alpha
  // expression it is a single value. Without the bit, an alpha expression reads blue, as the third
  // check shows.
  combiner_input_hlsl(buffer, sizeof buffer, 0x1D, false);
  EXPECT_STREQ(buffer, "max(R[13].aaa,0)");
  combiner_input_hlsl(buffer, sizeof buffer, 0x1D, true);
  EXPECT_STREQ(buffer, "max(R[13].a,0)");
  combiner_input_hlsl(buffer, sizeof buffer, 0x0D, true);
  EXPECT_STREQ(buffer, "max(R[13].b,0)");
  // Codes 5 and 7 have no scaling or bias of their own and come out as a plain clamp. Code 3 takes
  // the bias off before doubling: 0.9 gives (0.9 - 0.5) * 2 = 0.8.
  const char* const outputs[8] = {"clamp(x,-1,1)",   "clamp(x-0.5,-1,1)", "clamp(x*2,-1,1)",
                                  "clamp((x-0.5)*2,-1,1)", "clamp(x*4,-1,1)", "clamp(x,-1,1)",
                                  "clamp(x*0.5,-1,1)", "clamp(x,-1,1)"};
  for (uint32_t c = 0; c < 8; ++c) {
    combiner_output_hlsl(buffer, sizeof buffer, "x", c);
    EXPECT_STREQ(buffer, outputs[c]);
  }
}

// Two draws that differ just in constant colours must give equal keys, so that a shader found by
// its key can serve both while the colours travel in PixelConstants.
TEST(CombinerHlsl, ConstantsStayOutOfTheKey) {
  CombinerState cs{};
  cs.control = 1;
  cs.constant0[0] = 0xFF102030;
  GpuStateSnapshot st{};
  st.v[5] = 1;   // alpha test on, function 0: always
  // The reference keeps its low byte: 0x1280 gives 0x80, which is 128 in misc[0].
  st.v[7] = 0x1280;
  GpuDrawArgs args{};
  args.state = &st;
  args.combiners = &cs;
  args.fog_colour[1] = 0.5f;
  // The keys are declared without initialisers and later compared byte for byte, so
  // pixel_key_build has to leave no part of them unset.
  CombinerKey k1, k2;
  PixelConstants p1, p2;
  pixel_key_build(args, &k1, &p1);
  cs.constant0[0] = 0x01020304;
  cs.final_constant1 = 0x01020304;
  pixel_key_build(args, &k2, &p2);
  EXPECT_EQ(std::memcmp(&k1, &k2, sizeof k1), 0);
  EXPECT_EQ(k1.w[kCombinerFlags], kShaderCombiners);
  EXPECT_EQ(k1.w[kCombinerAlphaFunc], 0x207u);
  // Colours are packed with alpha in the top byte: 0xFF102030 unpacks to red 0x10 / 255 and alpha
  // 0xFF / 255 = 1. Likewise the low byte of 0x01020304 becomes blue, 4 / 255, in fc1[2].
  EXPECT_FLOAT_EQ(p1.c0[0][0], 0x10 / 255.0f);
  EXPECT_FLOAT_EQ(p1.c0[0][3], 1.0f);
  EXPECT_FLOAT_EQ(p2.fc1[2], 4 / 255.0f);
  EXPECT_FLOAT_EQ(p1.misc[0], 128.0f);
  EXPECT_FLOAT_EQ(p1.fog[1], 0.5f);
  // The test sets no texture scale; a scale of 1 means that the coordinates pass through as they
  // are.
  EXPECT_FLOAT_EQ(p1.st[3][0], 1.0f);
  // Function words outside 0x200..0x207 pass every pixel, as in the software renderer.
  for (uint32_t f : {0x208u, 0x1FFu, 0x300u, 0x201u, 0x200u, 0x206u}) {
    st.v[6] = f;
    pixel_key_build(args, &k1, &p1);
    const bool named = f >= 0x200u && f <= 0x207u;
    EXPECT_EQ(k1.w[kCombinerAlphaFunc], named ? f : 0x207u) << std::hex << f;
  }
  // The function word still holds 0x206 from the loop, so this shows that the enable word decides:
  // with the test off the key gets 0.
  st.v[5] = 0;
  pixel_key_build(args, &k1, &p1);
  EXPECT_EQ(k1.w[kCombinerAlphaFunc], 0u);
}

// Depth from w needs a vertex-program draw onto a depth buffer with w-buffering on and depth in
// use; it then carries the clip range, the depth unit and the offset units.
TEST(CombinerHlsl, DepthFromW) {
  GpuStateSnapshot st{};
  // Bit 16 is the w-buffering switch; the failing row further down sets every bit but this one.
  st.v[32] = 0x10000;
  st.v[8] = 1;
  st.v[16] = bits(1.0f);
  st.v[17] = bits(1000.0f);
  st.v[28] = 24;
  st.v[31] = bits(-2.0f);
  VertexProgramBatch batch{};
  GpuDrawArgs a{};
  a.state = &st;
  a.batch = &batch;
  CombinerKey key{};
  PixelConstants pc{};
  ASSERT_TRUE(pixel_depth_from_w(a, true, false, &key, &pc));
  EXPECT_EQ(key.w[kCombinerFlags], kShaderDepthFromW);
  EXPECT_EQ(pc.wz[0], 1.0f);
  EXPECT_EQ(pc.wz[1], 1000.0f);
  // The unit is 1 / (2^24 - 1) rounded to float, which is one step above 2^-24. The two terms add
  // up to exactly that float, so equality is safe to demand.
  EXPECT_EQ(pc.wz[2], 1.0f / 16777216.0f + 1.0f / 16777216.0f / 8388608.0f);  // 0x33800001
  EXPECT_EQ(pc.wz[3], 0.0f);  // the offset is off
  st.v[28] = 16;
  st.v[29] = 1;
  st.v[8] = 0;
  st.v[10] = 1;  // depth written, not tested
  // Cleared so that the second call cannot pass on values left by the first.
  pc = PixelConstants{};
  ASSERT_TRUE(pixel_depth_from_w(a, true, false, &key, &pc));
  // The same rule for 16 bits: 1 / 65535 is 2^-16 (0x37800000) plus 128 float steps, hence the
  // ending 0x80.
  EXPECT_EQ(bits(pc.wz[2]), 0x37800080u);  // 16-bit units
  EXPECT_EQ(pc.wz[3], -2.0f);

  struct Case {
    const char* what;
    bool batch, depth, no_wbuf;
    uint32_t v32, v8, v10;
  };
  // Each row breaks one condition and keeps the others, so a failure names the condition that was
  // missed.
  const Case cases[] = {{"fixed path", false, true, false, 0x10000, 1, 0},
                        {"no depth buffer", true, false, false, 0x10000, 1, 0},
                        {"switched off", true, true, true, 0x10000, 1, 0},
                        {"w-buffering off", true, true, false, 0xFFFEFFFF, 1, 0},
                        {"depth unused", true, true, false, 0x10000, 0, 0}};
  for (const Case& c : cases) {
    st.v[32] = c.v32;
    st.v[8] = c.v8;
    st.v[10] = c.v10;
    a.batch = c.batch ? &batch : nullptr;
    CombinerKey k{};
    PixelConstants p{};
    // A refusal must also leave no trace: the key and constants are fresh for each row, and wz[0]
    // would be 1 if the clip range had been written.
    EXPECT_FALSE(pixel_depth_from_w(a, c.depth, c.no_wbuf, &k, &p)) << c.what;
    EXPECT_EQ(k.w[kCombinerFlags], 0u) << c.what;
    EXPECT_EQ(p.wz[0], 0.0f) << c.what;
  }
}

}  // namespace

namespace {

// The mux form picks c×d or a×b by the mux select, written as if and else.
TEST(CombinerHlsl, MuxForm) {
  // This control word derives mx from R[12].a >= 0.5, where the word in OneStageWithFinalCombiner
  // tests the lowest bit of alpha scaled to 255. Bit 14 of each output word selects the mux: with
  // R[12].a = 0.6 the result is pcd, with 0.4 it is pab.
  CombinerKey key{};
  key.w[kCombinerFlags] = kShaderCombiners;
  key.w[kCombinerControl] = 1 | (1u << 8);
  key.w[kCombinerColourOut + 0] = (1u << 14) | 0xC00;
  key.w[kCombinerAlphaOut + 0] = (1u << 14) | 0xC00;
  const std::string t = text_of(key);
  EXPECT_NE(t.find("bool mx = R[12].a >= 0.5;\n"), std::string::npos);
  EXPECT_NE(t.find("float3 sum;\nif (mx) sum = pcd; else sum = pab;\n"), std::string::npos);
  EXPECT_NE(t.find("float sa;\nif (mx) sa = pc; else sa = pa;\n"), std::string::npos);
  // Rules out the conditional operator in the whole text, not just in the mux lines.
  EXPECT_EQ(t.find('?'), std::string::npos);
}

// How a draw's shader drops its pixels, by what the draw writes besides its colour and how it
// blends, with the discard statement and without it (Wine's compiler): there a z-buffered draw
// writes back the rasterizer's depth, a dropped pixel the far depth; what needs the discard
// statement is skipped.
TEST(CombinerHlsl, DropWayOfADraw) {
  // Negative, so it cannot be mistaken for a way read back from the unsigned flag field.
  constexpr int kSkipped = -1;
  struct Way {
    int way;          // kSkipped: not drawable
    uint32_t values;  // kShaderKillValue, kShaderKillAlpha, kShaderKillDepth, kShaderKillDepthOne,
                      // kShaderDepthFromZ
  };
  // The pairs in words are an index into the state snapshot and its value. The three bools go to
  // the choice: depth_buffer and stencil_off as arguments, depth_from_w as a flag already in the
  // key. The last two members are the expected ways with and without the discard statement.
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int, uint32_t>> words;
    bool depth_buffer, stencil_off, depth_from_w;
    Way with_discard, without;
  };
  // V and A follow from the blend: a neutral source must return the stored colour whatever it is.
  // Alpha blending gives 0 + stored * 1 for a source of 0, so neither is needed. Multiplying by
  // the source colour needs 1 everywhere (V | A), and multiplying by source alpha needs 1 in alpha
  // alone (A).
  constexpr uint32_t V = kShaderKillValue, A = kShaderKillAlpha, Z = kShaderKillDepth,
                     Z1 = kShaderKillDepth | kShaderKillDepthOne, R = kShaderDepthFromZ;
  constexpr Way kDiscard{kKillDiscard, 0}, kSkip{kSkipped, 0}, kSecond{kKillSecondTarget, 0};
  // The depth function decides which replacement depth works. Under "less", depth 1 can never
  // pass, so the depth test drops the pixel and the colour may stay. Under "less or equal" it
  // passes where 1 is stored and writes 1 again, so the colour still needs a second target or a
  // neutral value. The "greater" pair mirrors this with 0. "Not equal" and "always" have no such
  // depth, and a stencil write cannot be undone by the shader, so these need the discard
  // statement.
  const Case cases[] = {
      {"no blending, no depth buffer", {}, false, false, false, kSecond, kSecond},
      {"depth tested and written, never passing", {{8, 1}, {10, 1}}, true, false, false, kDiscard,
       {kKillColourKept, Z1 | R}},
      {"depth tested, not written", {{8, 1}, {9, 0x203}}, true, false, false, kSecond, kSecond},
      {"depth written, not tested (neither writes)", {{10, 1}}, true, false, false, kSecond,
       kSecond},
      {"alpha blending", {{0, 1}, {1, 0x302}, {2, 0x303}}, false, false, false,
       {kKillNeutralColour, 0}, {kKillNeutralColour, 0}},
      {"adding", {{0, 1}, {1, 1}, {2, 1}}, false, false, false, {kKillNeutralColour, 0},
       {kKillNeutralColour, 0}},
      {"multiplying", {{0, 1}, {1, 0}, {2, 0x300}}, false, false, false,
       {kKillNeutralColour, V | A}, {kKillNeutralColour, V | A}},
      {"source alpha times the destination alpha", {{0, 1}, {1, 0}, {2, 0x302}}, false, false,
       false, {kKillNeutralColour, A}, {kKillNeutralColour, A}},
      {"minimum", {{0, 1}, {1, 0x306}, {2, 0x307}, {3, 0x8007}}, false, false, false,
       {kKillNeutralColour, V | A}, {kKillNeutralColour, V | A}},
      {"maximum", {{0, 1}, {3, 0x8008}}, false, false, false, {kKillNeutralColour, 0},
       {kKillNeutralColour, 0}},
      {"reverse subtraction", {{0, 1}, {1, 0x302}, {2, 1}, {3, 0x800B}}, false, false, false,
       {kKillNeutralColour, 0}, {kKillNeutralColour, 0}},
      // The stored colour less the source: transparent black, whatever the source factor.
      {"reverse subtraction of one and one", {{0, 1}, {1, 1}, {2, 1}, {3, 0x800B}}, false, false,
       false, {kKillNeutralColour, 0}, {kKillNeutralColour, 0}},
      {"subtraction", {{0, 1}, {1, 1}, {2, 1}, {3, 0x800A}}, false, false, false, kDiscard, kSkip},
      {"one and zero", {{0, 1}, {1, 1}, {2, 0}}, false, false, false, kSecond, kSecond},
      {"one and zero, subtracted", {{0, 1}, {1, 1}, {2, 0}, {3, 0x800A}}, false, false, false,
       kSecond, kSecond},
      // The stored colour times the source, plus or minus the stored colour times zero: white.
      {"the stored colour and zero", {{0, 1}, {1, 0x306}, {2, 0}}, false, false, false,
       {kKillNeutralColour, V | A}, {kKillNeutralColour, V | A}},
      {"the stored colour and zero, subtracted", {{0, 1}, {1, 0x306}, {2, 0}, {3, 0x800A}}, false,
       false, false, {kKillNeutralColour, V | A}, {kKillNeutralColour, V | A}},
      {"the stored colour and zero, subtracted in reverse", {{0, 1}, {1, 0x306}, {2, 0},
       {3, 0x800B}}, false, false, false, kDiscard, kSkip},
      {"the stored alpha and zero", {{0, 1}, {1, 0x304}, {2, 0}}, false, false, false, kDiscard,
       kSkip},
      {"the stored colour and the source colour", {{0, 1}, {1, 0x306}, {2, 0x300}}, false, false,
       false, kDiscard, kSkip},
      {"zero and the stored colour", {{0, 1}, {1, 0}, {2, 0x306}}, false, false, false, kDiscard,
       kSkip},
      {"the blend colour", {{0, 1}, {1, 0x302}, {2, 0x8002}}, false, false, false, kDiscard, kSkip},
      // Source-alpha saturation: min(alpha, 1 - stored alpha) in red, green and blue, 1 in alpha;
      // 0 for a transparent source whatever is stored, but as a destination factor never 1 for
      // every stored alpha.
      {"saturated source alpha and one", {{0, 1}, {1, 0x308}, {2, 1}}, false, false, false,
       {kKillNeutralColour, 0}, {kKillNeutralColour, 0}},
      {"one and saturated source alpha", {{0, 1}, {1, 1}, {2, 0x308}}, false, false, false,
       kDiscard, kSkip},
      {"zero and saturated source alpha", {{0, 1}, {1, 0}, {2, 0x308}}, false, false, false,
       kDiscard, kSkip},
      {"zero and one", {{0, 1}, {1, 0}, {2, 1}}, false, false, false, {kKillNeutralColour, 0},
       {kKillNeutralColour, 0}},
      {"stencil replaced", {{18, 1}, {22, 0xFF}, {25, 0x1E01}}, true, false, false, kDiscard,
       kSkip},
      {"stencil kept", {{18, 1}, {22, 0xFF}, {23, 0x1E00}, {24, 0x1E00}, {25, 0x1E00}}, true, false,
       false, kSecond, kSecond},
      {"stencil replaced but no bit written", {{18, 1}, {22, 0x100}, {25, 0x1E01}}, true, false,
       false, kSecond, kSecond},
      {"stencil replaced, the stencil switched off", {{18, 1}, {22, 0xFF}, {25, 0x1E01}}, true, true,
       false, kSecond, kSecond},
      {"depth from w, less", {{8, 1}, {9, 0x201}, {10, 1}}, true, false, true,
       {kKillColourKept, Z1}, {kKillColourKept, Z1}},
      {"depth from w, greater", {{8, 1}, {9, 0x204}, {10, 1}}, true, false, true,
       {kKillColourKept, Z}, {kKillColourKept, Z}},
      {"depth from w, less or equal", {{8, 1}, {9, 0x203}, {10, 1}}, true, false, true,
       {kKillSecondTarget, Z1}, {kKillSecondTarget, Z1}},
      {"depth from w, equal, alpha blending", {{0, 1}, {1, 0x302}, {2, 0x303}, {8, 1}, {9, 0x202},
       {10, 1}}, true, false, true, {kKillNeutralColour, Z1}, {kKillNeutralColour, Z1}},
      {"depth from w, greater or equal", {{8, 1}, {9, 0x206}, {10, 1}}, true, false, true,
       {kKillSecondTarget, Z}, {kKillSecondTarget, Z}},
      {"depth from w, less or equal, subtraction", {{0, 1}, {1, 1}, {2, 1}, {3, 0x800A}, {8, 1},
       {9, 0x203}, {10, 1}}, true, false, true, kDiscard, kSkip},
      {"depth from w, less, subtraction", {{0, 1}, {1, 1}, {2, 1}, {3, 0x800A}, {8, 1}, {9, 0x201}},
       true, false, true, {kKillColourKept, Z1}, {kKillColourKept, Z1}},
      {"depth from w, not equal", {{8, 1}, {9, 0x205}, {10, 1}}, true, false, true, kDiscard,
       kSkip},
      {"depth from w, always", {{8, 1}, {9, 0x207}, {10, 1}}, true, false, true, kDiscard, kSkip},
      {"depth from w, not tested", {{9, 0x201}, {10, 1}}, true, false, true, kSecond, kSecond},
      {"depth from w, less, stencil replaced", {{8, 1}, {9, 0x201}, {10, 1}, {18, 1}, {22, 0xFF},
       {24, 0x1E01}}, true, false, true, kDiscard, kSkip},
      // z-buffered: the rasterizer's depth written back where the compiler lacks the discard
      // statement.
      {"less", {{8, 1}, {9, 0x201}, {10, 1}}, true, false, false, kDiscard,
       {kKillColourKept, Z1 | R}},
      {"greater", {{8, 1}, {9, 0x204}, {10, 1}}, true, false, false, kDiscard,
       {kKillColourKept, Z | R}},
      {"less or equal", {{8, 1}, {9, 0x203}, {10, 1}}, true, false, false, kDiscard,
       {kKillSecondTarget, Z1 | R}},
      {"less or equal, alpha blending (the title's draws)", {{0, 1}, {1, 0x302}, {2, 0x303},
       {8, 1}, {9, 0x203}, {10, 1}}, true, false, false, kDiscard, {kKillNeutralColour, Z1 | R}},
      {"equal, multiplying", {{0, 1}, {1, 0}, {2, 0x300}, {8, 1}, {9, 0x202}, {10, 1}}, true, false,
       false, kDiscard, {kKillNeutralColour, V | A | Z1 | R}},
      {"greater or equal", {{8, 1}, {9, 0x206}, {10, 1}}, true, false, false, kDiscard,
       {kKillSecondTarget, Z | R}},
      {"greater or equal, colour masked off", {{8, 1}, {9, 0x206}, {10, 1}, {11, 0}}, true, false,
       false, kDiscard, {kKillSecondTarget, Z | R}},
      {"less or equal, subtraction", {{0, 1}, {1, 1}, {2, 1}, {3, 0x800A}, {8, 1}, {9, 0x203},
       {10, 1}}, true, false, false, kDiscard, kSkip},
      {"less, subtraction, depth not written", {{0, 1}, {1, 1}, {2, 1}, {3, 0x800A}, {8, 1},
       {9, 0x201}}, true, false, false, kDiscard, {kKillColourKept, Z1 | R}},
      {"not equal", {{8, 1}, {9, 0x205}, {10, 1}}, true, false, false, kDiscard, kSkip},
      {"always", {{8, 1}, {9, 0x207}, {10, 1}}, true, false, false, kDiscard, kSkip},
      {"less, stencil replaced", {{8, 1}, {9, 0x201}, {10, 1}, {18, 1}, {22, 0xFF}, {24, 0x1E01}},
       true, false, false, kDiscard, kSkip},
  };
  for (const Case& c : cases)
    for (const bool has_discard : {true, false}) {
      const std::string what = std::string(c.what) + (has_discard ? "" : ", without discard");
      const Way& want = has_discard ? c.with_discard : c.without;
      GpuStateSnapshot st{};
      for (const auto& [i, v] : c.words) st.v[i] = v;
      CombinerKey key{};
      // Gives the key a reason to drop pixels; without one the choice records no way, as checked
      // below.
      key.w[kCombinerAlphaFunc] = 0x204;
      if (c.depth_from_w) key.w[kCombinerFlags] = kShaderDepthFromW;
      // Captures by reference, so each call sees the key as changed since the last one and writes
      // its choice back into it.
      auto choose = [&] {
        return pixel_kill_choose(st, c.depth_buffer, c.stencil_off, has_discard, &key);
      };
      const PixelKill kill = choose();
      // Saved now because the later calls overwrite the kill flags, and the last check compares
      // against this first choice.
      const uint32_t flags = key.w[kCombinerFlags];
      EXPECT_EQ(kill.drawable, want.way != kSkipped) << what;
      if (want.way != kSkipped) {
        EXPECT_EQ(static_cast<int>((flags & kShaderKillMask) >> kShaderKillShift), want.way)
            << what;
        // Takes the way field out of the kill flags and leaves the value bits, among them
        // kShaderDepthFromZ. The w-depth flag lies outside this mask, so rows that set it do not
        // list it.
        EXPECT_EQ(flags & (kShaderKillFlags & ~kShaderKillMask), want.values) << what;
      }
      EXPECT_EQ(kill.second_target, want.way == static_cast<int>(kKillSecondTarget)) << what;
      // A key that drops nothing keeps no way and draws; a clip stage drops pixels as the alpha
      // test does.
      key.w[kCombinerAlphaFunc] = 0;
      const PixelKill none = choose();
      EXPECT_TRUE(none.drawable) << what;
      EXPECT_FALSE(none.second_target) << what;
      EXPECT_EQ(key.w[kCombinerFlags] & kShaderKillFlags, 0u) << what;
      key.w[kCombinerFlags] |= kShaderCombiners;
      // Mode 5 in bits 10 to 14 makes stage 2 a clip stage while the alpha test stays off.
      key.w[kCombinerShaderModes] = 5u << 10;
      const PixelKill clip = choose();
      EXPECT_EQ(clip.drawable, kill.drawable) << what;
      EXPECT_EQ(clip.second_target, kill.second_target) << what;
      // The way depends on what the draw writes and how it blends, not on which test drops the
      // pixel, so the flags must equal those of the alpha-test run.
      EXPECT_EQ(key.w[kCombinerFlags] & kShaderKillFlags, flags & kShaderKillFlags) << what;
    }
}

}  // namespace
