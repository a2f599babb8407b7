// The shader texts of the back end compiled by the run-time compiler at hand (d3dcompiler_47:
// Windows' own, or Wine's): a pixel shader for every kind of register-combiner, texture-stage,
// depth and pixel-drop state the software renderer draws, and a vertex shader for every operation
// of a vertex program. What a compiler lacks is found by compiling a line that needs it; a text
// that needs none of what this compiler lacks must compile, and one that needs some must fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/gpu/d3d11/combiner_hlsl.h"
#include "runtime/gpu/d3d11/compiler_probe_win32_test.h"
#include "runtime/gpu/d3d11/vsh_hlsl.h"
#include "runtime/gpu/d3d11/vsh_test_program.h"

namespace {

// --- pixel shaders ------------------------------------------------------------------------------

struct Stage {
  uint32_t colour_in, alpha_in, colour_out, alpha_out;
};

CombinerKey combiner_key(uint32_t control, uint32_t modes, std::initializer_list<Stage> stages,
                         uint32_t final0 = 0, uint32_t final1 = 0) {
  CombinerKey k{};
  k.w[kCombinerFlags] = kShaderCombiners;
  k.w[kCombinerControl] = control;
  k.w[kCombinerShaderModes] = modes;
  uint32_t s = 0;
  for (const Stage& st : stages) {
    k.w[kCombinerColourIn + s] = st.colour_in;
    k.w[kCombinerAlphaIn + s] = st.alpha_in;
    k.w[kCombinerColourOut + s] = st.colour_out;
    k.w[kCombinerAlphaOut + s] = st.alpha_out;
    ++s;
  }
  k.w[kCombinerFinal0] = final0;
  k.w[kCombinerFinal1] = final1;
  return k;
}

// Four input bytes (A, B, C, D) of registers r0..r3 under mapping m, the alpha replicated when
// `alpha` is set.
uint32_t inputs(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t r3, uint32_t m, bool alpha = false) {
  const uint32_t x = (m << 5) | (alpha ? 0x10u : 0u);
  return ((x | r0) << 24) | ((x | r1) << 16) | ((x | r2) << 8) | (x | r3);
}

// An output word: a×b to register ab, c×d to cd, the sum (or mux) to sum, with the flags.
uint32_t outputs(uint32_t ab, uint32_t cd, uint32_t sum, uint32_t flags = 0) {
  return (ab << 4) | cd | (sum << 8) | flags;
}

constexpr uint32_t kDotAB = 1u << 13, kDotCD = 1u << 12, kMux = 1u << 14;
constexpr uint32_t kBlueToAlphaCD = 1u << 18, kBlueToAlphaAB = 1u << 19;

struct PixelCase {
  std::string what;
  CombinerKey key;
};

uint32_t kill_flags(uint32_t way, bool value = false, bool alpha = false, int depth = -1) {
  return (way << kShaderKillShift) | (value ? kShaderKillValue : 0) | (alpha ? kShaderKillAlpha : 0) |
         (depth >= 0 ? kShaderKillDepth : 0) | (depth == 1 ? kShaderKillDepthOne : 0);
}

std::vector<PixelCase> pixel_cases() {
  std::vector<PixelCase> cases;
  auto add = [&cases](std::string what, const CombinerKey& key) { cases.push_back({what, key}); };
  CombinerKey k{};
  add("diffuse only", k);
  k.w[kCombinerFlags] = kShaderPlainTexture;
  add("diffuse times the stage-0 texture", k);
  k.w[kCombinerFlags] |= kShaderDepthFromW;
  add("plain texture with the depth from w", k);
  // Each drop way: colour (discard, second target, neutral colour, kept) and the far depth.
  const int ways[][4] = {{kKillDiscard, 0, 0, -1},       {kKillSecondTarget, 0, 0, -1},
                         {kKillNeutralColour, 0, 0, -1}, {kKillNeutralColour, 1, 0, -1},
                         {kKillNeutralColour, 0, 1, -1}, {kKillNeutralColour, 1, 1, -1},
                         {kKillColourKept, 0, 0, 1},     {kKillColourKept, 0, 0, 0},
                         {kKillSecondTarget, 0, 0, 1},   {kKillNeutralColour, 1, 1, 0}};
  for (uint32_t f = 0x200; f <= 0x207; ++f)
    for (const auto& w : ways) {
      CombinerKey a{};
      a.w[kCombinerAlphaFunc] = f;
      a.w[kCombinerFlags] = kShaderPlainTexture | kill_flags(w[0], w[1], w[2], w[3]);
      if (w[3] >= 0) a.w[kCombinerFlags] |= kShaderDepthFromW;
      add("alpha test " + std::to_string(f & 7) + ", drop way " + std::to_string(w[0]) + "/" +
              std::to_string(w[1]) + std::to_string(w[2]) + "/" + std::to_string(w[3]),
          a);
    }

  add("no general stage, no final combiner", combiner_key(0, 1, {}));
  // Every texture mode on every stage: 2D (1, 2), 2D or cube by the cube mask (3), pass-through
  // (4), clip (5, with every comparison), none (0, 6, 31).
  for (uint32_t m : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 31u})
    for (const bool cube : {false, true}) {
      if (cube && m != 3) continue;
      k = combiner_key(1, m | (m << 5) | (m << 10) | (m << 15),
                       {{inputs(8, 9, 10, 11, 0), inputs(8, 9, 10, 11, 0, true),
                         outputs(12, 13, 0), outputs(12, 13, 0)}},
                       0x0000000C, 0x00001D00);
      if (cube) k.w[kCombinerCubeMask] = 0xF;
      if (m == 5) {
        k.w[kCombinerClipModes] = 0xA5C3;
        k.w[kCombinerFlags] |= kill_flags(kKillNeutralColour, true, true);
      }
      add("texture mode " + std::to_string(m) + (cube ? " (cube)" : ""), k);
    }
  k = combiner_key(1, 5 << 5, {{inputs(4, 0, 0, 0, 0), inputs(4, 0, 0, 0, 0, true), outputs(12, 0, 0),
                                outputs(12, 0, 0)}});
  k.w[kCombinerClipModes] = 0x00F0;
  add("clip test dropped by discard", k);
  // Every input mapping over every register, in colour and alpha form.
  for (uint32_t m = 0; m < 8; ++m)
    for (uint32_t r = 0; r < 16; r += 4)
      add("input mapping " + std::to_string(m) + " of registers " + std::to_string(r) + "..",
          combiner_key(1, 1 | (1 << 5),
                       {{inputs(r, r + 1, r + 2, r + 3, m), inputs(r, r + 1, r + 2, r + 3, m, m & 1),
                         outputs(12, 13, 0), outputs(12, 13, 0)}}));
  // The general stage's forms and output mappings.
  for (uint32_t op = 0; op < 8; ++op)
    for (const uint32_t form : {0u, kMux, kDotAB | kDotCD, kDotAB | kMux, kBlueToAlphaAB | kBlueToAlphaCD})
      for (const uint32_t select : {0u, 1u << 8})
        add("stage form " + std::to_string(form >> 12) + " mapping " + std::to_string(op) +
                (select ? ", mux by alpha >= 0.5" : ""),
            combiner_key(1 | select, 1,
                         {{inputs(4, 1, 8, 2, 0), inputs(4, 1, 8, 2, 0, true),
                           outputs(12, 13, 9, form | (op << 15)),
                           outputs(13, 12, 10, (form & kMux) | (op << 15))}}));
  // Eight chained stages, constants per stage, each reading what the one before wrote.
  std::vector<Stage> chain;
  for (uint32_t s = 0; s < 8; ++s)
    chain.push_back({inputs(s % 2 ? 13 : 12, 1, 4, 2, 0), inputs(12, 1, 5, 2, 0, true),
                     outputs(0, 0, s % 2 ? 12 : 13, s == 3 ? kMux : 0), outputs(0, 0, 12)});
  k = combiner_key(8 | (1u << 12) | (1u << 16), 1 | (1 << 5) | (1 << 10) | (1 << 15), {});
  for (uint32_t s = 0; s < 8; ++s) {
    k.w[kCombinerColourIn + s] = chain[s].colour_in;
    k.w[kCombinerAlphaIn + s] = chain[s].alpha_in;
    k.w[kCombinerColourOut + s] = chain[s].colour_out;
    k.w[kCombinerAlphaOut + s] = chain[s].alpha_out;
  }
  add("eight chained stages", k);
  // The final combiner: fog (register 3) and specular (5), the sum register (14) with each of its
  // flags, the product register (15).
  for (const uint32_t flags : {0x00u, 0x20u, 0x40u, 0x80u, 0xE0u})
    add("final combiner, flags " + std::to_string(flags),
        combiner_key(1, 1,
                     {{inputs(4, 8, 0, 0, 0), inputs(4, 8, 0, 0, 0, true), outputs(12, 0, 0),
                       outputs(12, 0, 0)}},
                     (0x13u << 24) | (0x03u << 16) | (0x0Cu << 8) | 0x0E,
                     (0x05u << 24) | (0x0Fu << 16) | (0x1Cu << 8) | flags));
  // Everything at once: combiners, a cube stage, a clip stage, the depth from w, the alpha test.
  k = combiner_key(2, 1 | (3 << 5) | (5 << 10) | (2 << 15),
                   {{inputs(8, 9, 10, 11, 0), inputs(8, 9, 10, 11, 0, true), outputs(12, 13, 0),
                     outputs(12, 13, 0)},
                    {inputs(12, 13, 3, 5, 6), inputs(12, 13, 3, 5, 7, true), outputs(0, 0, 12, kMux),
                     outputs(0, 0, 12, kMux)}},
                   0x0000000C, 0x00001C00);
  k.w[kCombinerCubeMask] = 2;
  k.w[kCombinerAlphaFunc] = 0x206;
  k.w[kCombinerFlags] |= kShaderDepthFromW | kill_flags(kKillSecondTarget, false, false, 1);
  add("everything at once", k);
  // The rasterizer's depth written back, a dropped pixel's the far depth, by every colour way.
  for (const auto& [way, far_depth] : {std::pair{kKillColourKept, 1}, std::pair{kKillColourKept, 0},
                                 std::pair{kKillSecondTarget, 1}, std::pair{kKillNeutralColour, 0}})
    for (const uint32_t texture : {kShaderPlainTexture, 0u}) {
      CombinerKey z{};
      z.w[kCombinerAlphaFunc] = 0x204;
      z.w[kCombinerFlags] = texture | kShaderDepthFromZ | kill_flags(way, true, false, far_depth);
      add("the rasterizer's depth, drop way " + std::to_string(way) + ", far depth " +
              std::to_string(far_depth) + (texture ? ", textured" : ""),
          z);
    }
  k.w[kCombinerFlags] &= ~kShaderDepthFromW;
  k.w[kCombinerFlags] |= kShaderDepthFromZ;
  add("everything at once, the rasterizer's depth", k);
  // The near-plane clip of a vertex program dropped in the pixel shader, alone and with the
  // alpha test, the rasterizer's depth written back.
  CombinerKey clip_key{};
  clip_key.w[kCombinerFlags] =
      kShaderPlainTexture | kShaderNearClip | kill_flags(kKillSecondTarget);
  add("the near-plane clip", clip_key);
  clip_key.w[kCombinerAlphaFunc] = 0x206;
  clip_key.w[kCombinerFlags] |= kShaderDepthFromZ | kShaderKillDepth;
  add("the near-plane clip and the alpha test, the rasterizer's depth", clip_key);
  k.w[kCombinerFlags] |= kShaderNearClip;
  add("everything at once, the near-plane clip", k);
  return cases;
}

TEST(D3d11ShaderCompile, EveryPixelShaderKindCompiles) {
  const CompilerKnows& knows = compiler_knows();
  std::vector<char> text(0x40000);
  int compiled = 0, without_discard = 0;
  for (const PixelCase& c : pixel_cases()) {
    const size_t n = combiner_to_hlsl_text(c.key, text.data(), text.size());
    ASSERT_LT(n, text.size()) << c.what;
    const std::string hlsl(text.data(), n);
    const bool needs_discard = hlsl.find("discard") != std::string::npos;
    EXPECT_EQ(needs_discard,
              pixel_key_kills(c.key) &&
                  (c.key.w[kCombinerFlags] & kShaderKillMask) >> kShaderKillShift == kKillDiscard)
        << c.what;
    const Compiled r = compile_hlsl(hlsl, "ps_5_0");
    if (!needs_discard || knows.discard) {
      EXPECT_TRUE(r.ok) << c.what << ":\n" << r.message << "\n" << hlsl;
    } else {
      EXPECT_FALSE(r.ok) << c.what;
      ++without_discard;
    }
    compiled += r.ok;
  }
  EXPECT_GT(compiled, 200);
  std::printf("%d pixel shaders compiled, %d need the discard statement this compiler lacks\n",
              compiled, without_discard);
}

// --- vertex shaders -----------------------------------------------------------------------------

using Ins = VshTestInstruction;

struct VertexCase {
  std::string what;
  std::vector<uint32_t> words;
  uint32_t count;
  bool needs_sqrt = false, needs_log2 = false, needs_index = false;
};

std::vector<VertexCase> vertex_cases() {
  std::vector<VertexCase> cases;
  auto add = [&cases](std::string what, std::initializer_list<Ins> program) {
    cases.push_back({what, vsh_test_words(program), static_cast<uint32_t>(program.size())});
    return &cases.back();
  };
  // The position from v0 through a constant matrix, as the title's programs start.
  Ins dp4;
  dp4.mac = 7;
  dp4.a = {2, 0, 0x1B, 0};
  dp4.b = {3, 0, 0x1B, 0};
  dp4.mac_mask = 0xF;
  dp4.temp = 12;
  for (uint32_t mac = 1; mac < 16; ++mac) {
    Ins i;
    i.mac = mac;
    i.a = {2, 0, 0x1B, 0};     // v0
    i.b = {3, 0, 0xE4, 1};     // -c[k].wzyx
    i.c = {1, 12, 0x1B, 0};    // r12
    i.constant = 20 + mac;
    i.mac_mask = 0xF;
    i.temp = mac % 12;
    i.out_mask = 0xF;
    i.out_index = 3;  // the diffuse colour
    add("MAC " + std::to_string(mac), {dp4, i});
  }
  for (uint32_t ilu = 1; ilu < 8; ++ilu)
    for (const uint32_t mac : {0u, 2u}) {
      Ins i;
      i.ilu = ilu;
      i.mac = mac;
      i.a = {2, 0, 0x1B, 0};
      i.c = {2, 0, 0x6C, 1};
      i.input = 3;
      i.ilu_mask = 0xF;
      i.mac_mask = 0xF;
      i.temp = 4;
      i.out_mask = 0xF;
      i.out_index = 9 + ilu % 4;  // a texture coordinate
      i.from_ilu = 1;
      VertexCase* c = add("ILU " + std::to_string(ilu) + (mac ? " beside MUL" : ""), {dp4, i});
      c->needs_sqrt = ilu == 4;
      c->needs_log2 = ilu == 6;
    }
  // The address register and a relative constant read.
  Ins arl;
  arl.mac = 13;
  arl.a = {2, 0, 0x00, 0};  // v0.xxxx
  Ins rel;
  rel.mac = 4;
  rel.a = {3, 0, 0x1B, 0};
  rel.b = {2, 0, 0x1B, 0};
  rel.c = {3, 0, 0x1B, 0};
  rel.constant = 30;
  rel.relative = 1;
  rel.out_mask = 0xF;
  rel.out_index = 0;
  add("address register and a relative read", {arl, rel})->needs_index = true;
  // Every named output, from the MAC and from the ILU, masked.
  for (const uint32_t out : {0u, 3u, 4u, 5u, 9u, 10u, 11u, 12u}) {
    Ins i;
    i.mac = 1;
    i.ilu = 1;
    i.a = {2, 0, 0x1B, 0};
    i.c = {2, 0, 0xE4, 0};
    i.out_mask = out % 2 ? 0x9 : 0xF;
    i.out_index = out;
    i.from_ilu = out % 3 == 0;
    add("output " + std::to_string(out), {dp4, i});
  }
  return cases;
}

TEST(D3d11ShaderCompile, EveryVertexProgramOperationCompiles) {
  const CompilerKnows& knows = compiler_knows();
  int compiled = 0, without_clip = 0;
  for (const VertexCase& c : vertex_cases()) {
    const uint32_t mask = 0x9;  // v0 and v3
    const bool lacks = (c.needs_sqrt && !knows.sqrt) || (c.needs_log2 && !knows.log2) ||
                       (c.needs_index && !knows.dynamic_index);
    const std::string text = vsh_to_hlsl(c.words.data(), c.count, mask, 0);
    const Compiled r = compile_hlsl(text, "vs_5_0");
    EXPECT_EQ(r.ok, knows.clip_distance && !lacks) << c.what << ":\n" << r.message << "\n" << text;
    compiled += r.ok;
    // With the near-plane clip value for the pixel shader, everything else the translation
    // writes: here only what the compiler lacks fails.
    const std::string in_pixels =
        vsh_to_hlsl(c.words.data(), c.count, mask, 0, VshNearClip::kPixelShader);
    const Compiled u = compile_hlsl(in_pixels, "vs_5_0");
    EXPECT_EQ(u.ok, !lacks) << c.what << ":\n" << u.message << "\n" << in_pixels;
    without_clip += u.ok;
  }
  std::printf("%d vertex programs compiled with the clip distance, %d with the near-plane clip in "
              "the pixel shader (sqrt %d, log2 %d, a non-constant index %d, the clip distance "
              "%d)\n",
              compiled, without_clip, knows.sqrt, knows.log2, knows.dynamic_index,
              knows.clip_distance);
}

}  // namespace
