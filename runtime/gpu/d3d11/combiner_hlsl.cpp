/*
 * Turns a draw's register-combiner state into HLSL pixel shader text, and chooses how that shader
 * gets rid of pixels it must drop. For a draw, pixel_key_build clears and fills the key and
 * constants, pixel_depth_from_w may then add its depth flag, and pixel_kill_choose comes after
 * both because it reads what they set. combiner_to_hlsl_text turns the finished key into text
 * through one Text, in shader order: inputs, depth, texture stages, combiner stages, final
 * combiner, alpha test, kill. The pieces meet only in the HLSL names they share (R, s0 to s3, o,
 * kill, dep, keep), so a name declared by one must match its use in another.
 */
#include "runtime/gpu/d3d11/combiner_hlsl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/gpu/d3d11/d3d11_logic.h"

namespace {

// Appends formatted text, counting what did not fit.
struct Text {
  char* out;
  size_t capacity;
  size_t length = 0;
  // Once the buffer is full nothing more is stored, but length keeps growing, so the caller learns
  // the size it needs. With capacity 10 and length 8, putting 5 characters stores one and a NUL
  // and leaves length at 13.
  void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, format);
    // Zero room goes to vsnprintf with a null pointer, which then only measures; it also keeps the
    // subtraction from wrapping when length has passed capacity.
    const size_t room = length < capacity ? capacity - length : 0;
    const int n = std::vsnprintf(room ? out + length : nullptr, room, format, ap);
    va_end(ap);
    if (n > 0) length += static_cast<size_t>(n);
  }
};

// The low three bits pick the comparison, so 0x204 gives "av > ar". The names av and ar are
// declared in the shader just before the line that uses this.
const char* alpha_condition(uint32_t function) {
  static const char* const kConditions[8] = {"false",    "av < ar", "av == ar", "av <= ar",
                                             "av > ar",  "av != ar", "av >= ar", "true"};
  return kConditions[function & 7];
}

// Every mode must declare s0 to s3 for its stage, since the shader copies all four into R[8] to
// R[11] whatever the modes are.
void texture_line(Text& t, const CombinerKey& key, uint32_t a) {
  // Five bits for each stage: stage 2 has its mode in bits 10 to 14.
  const uint32_t mode = (key.w[kCombinerShaderModes] >> (5 * a)) & 31;
  const bool cube = (key.w[kCombinerCubeMask] >> a) & 1;
  switch (mode) {
    case 0:
      t.put("float4 s%u = float4(0,0,0,1);\n", a);
      return;
    case 1:
    case 2:
      // The coordinates are divided by w; a w of 0 is replaced by 1 so that the shader never
      // divides by zero.
      t.put("float q%u;\nif (i.t%u.w != 0) q%u = i.t%u.w; else q%u = 1;\n", a, a, a, a, a);
      t.put("float4 s%u = T%u.Sample(S%u, (i.t%u.xy / q%u) * st[%u].xy + st[%u].zw);\n", a, a, a,
            a, a, a, a);
      return;
    case 3:
      // A cube map is sampled by direction, so the scale and offset in st are not applied to it.
      if (cube)
        t.put("float4 s%u = T%u.Sample(S%u, i.t%u.xyz);\n", a, a, a, a);
      else
        t.put("float4 s%u = T%u.Sample(S%u, i.t%u.xy * st[%u].xy + st[%u].zw);\n", a, a, a, a, a,
              a);
      return;
    case 4:
      t.put("float4 s%u = saturate(i.t%u);\n", a, a);
      return;
    case 5:
      // Four bits for each stage, one per coordinate. A set bit kills where the coordinate is 0 or
      // more, a clear bit where it is negative: for stage 1, z is governed by bit 6.
      for (uint32_t k = 0; k < 4; ++k)
        t.put("if (i.t%u.%c %s 0) kill = true;\n", a, "xyzw"[k],
              (key.w[kCombinerClipModes] >> (4 * a + k)) & 1 ? ">=" : "<");
      t.put("float4 s%u = 0;\n", a);
      return;
    default:
      t.put("float4 s%u = 0;\n", a);
      return;
  }
}

// Writes one combiner stage as its own HLSL block, so that each stage can declare the same local
// names again. Only R carries results from one stage to the next.
void stage(Text& t, const CombinerKey& key, uint32_t s) {
  const uint32_t control = key.w[kCombinerControl];
  const uint32_t ci = key.w[kCombinerColourIn + s], ai = key.w[kCombinerAlphaIn + s];
  const uint32_t co = key.w[kCombinerColourOut + s], ao = key.w[kCombinerAlphaOut + s];
  // Each constant set is either indexed by stage or fixed at slot 0, by control bits 12 and 16.
  t.put("{\nR[1] = c0[%u]; R[2] = c1[%u];\n", (control >> 12) & 1 ? s : 0,
        (control >> 16) & 1 ? s : 0);
  // The selector is taken from R[12].a before this stage writes anything: either its upper half,
  // or the lowest bit of its value scaled to 255.
  t.put("bool mx = %s;\n",
        (control >> 8) & 1 ? "R[12].a >= 0.5" : "(((int)(R[12].a * 255)) & 1) != 0");
  char e[4][96];
  // A sits in the top byte and D in the lowest: k = 0 shifts by 24, k = 3 by 0.
  for (int k = 0; k < 4; ++k) combiner_input_hlsl(e[k], sizeof e[k], (ci >> (24 - 8 * k)) & 0xFF,
                                                  false);
  t.put("float3 A = %s, B = %s, C = %s, D = %s;\n", e[0], e[1], e[2], e[3]);
  for (int k = 0; k < 4; ++k) combiner_input_hlsl(e[k], sizeof e[k], (ai >> (24 - 8 * k)) & 0xFF,
                                                  true);
  t.put("float aA = %s, aB = %s, aC = %s, aD = %s;\n", e[0], e[1], e[2], e[3]);
  t.put("float3 pab = %s, pcd = %s;\n", (co >> 13) & 1 ? "dot(A,B).xxx" : "A*B",
        (co >> 12) & 1 ? "dot(C,D).xxx" : "C*D");
  // With bit 14 set the third result is a choice, CD where mx is true and AB otherwise, instead of
  // the sum.
  t.put((co >> 14) & 1 ? "float3 sum;\nif (mx) sum = pcd; else sum = pab;\n"
                        : "float3 sum = pab + pcd;\n");
  char o[3][96];
  // One mapping code serves all three results of its half, colour or alpha.
  const uint32_t cmap = (co >> 15) & 7, amap = (ao >> 15) & 7;
  combiner_output_hlsl(o[0], sizeof o[0], "pab", cmap);
  combiner_output_hlsl(o[1], sizeof o[1], "pcd", cmap);
  combiner_output_hlsl(o[2], sizeof o[2], "sum", cmap);
  t.put("float3 oab = %s, ocd = %s, oms = %s;\n", o[0], o[1], o[2]);
  t.put("float pa = aA*aB, pc = aC*aD;\n");
  t.put((ao >> 14) & 1 ? "float sa;\nif (mx) sa = pc; else sa = pa;\n"
                        : "float sa = pa + pc;\n");
  combiner_output_hlsl(o[0], sizeof o[0], "pa", amap);
  combiner_output_hlsl(o[1], sizeof o[1], "pc", amap);
  combiner_output_hlsl(o[2], sizeof o[2], "sa", amap);
  t.put("float qab = %s, qcd = %s, qms = %s;\n", o[0], o[1], o[2]);
  // All results are already in locals, so no write here can disturb an input of the same stage.
  // Register 0 as a destination means the result is thrown away. Where two results name the same
  // register the later line wins, so an alpha result replaces the blue value copied into alpha.
  if (const uint32_t r = (co >> 4) & 15) {
    t.put("R[%u].rgb = oab;\n", r);
    if ((co >> 19) & 1) t.put("R[%u].a = oab.b;\n", r);
  }
  if (const uint32_t r = co & 15) {
    t.put("R[%u].rgb = ocd;\n", r);
    if ((co >> 18) & 1) t.put("R[%u].a = ocd.b;\n", r);
  }
  if (const uint32_t r = (co >> 8) & 15) t.put("R[%u].rgb = oms;\n", r);
  if (const uint32_t r = (ao >> 4) & 15) t.put("R[%u].a = qab;\n", r);
  if (const uint32_t r = ao & 15) t.put("R[%u].a = qcd;\n", r);
  if (const uint32_t r = (ao >> 8) & 15) t.put("R[%u].a = qms;\n", r);
  t.put("R[0] = 0;\n}\n");
}

// Writes the last step, which sets o. The order matters: R[14] and R[15] are filled before the
// inputs that may name them are read.
void final_combiner(Text& t, const CombinerKey& key) {
  const uint32_t f0 = key.w[kCombinerFinal0], f1 = key.w[kCombinerFinal1];
  // With both words zero there is no final combiner, and R[12] is the output as it stands.
  if (f0 == 0 && f1 == 0) {
    t.put("o = R[12];\n");
    return;
  }
  t.put("R[1] = fc0; R[2] = fc1;\n");
  t.put("float3 fa = %s, fb = %s;\n", (f1 >> 6) & 1 ? "1-R[5].rgb" : "R[5].rgb",
        (f1 >> 5) & 1 ? "1-R[12].rgb" : "R[12].rgb");
  t.put("R[14] = float4(%s, 0);\n", (f1 >> 7) & 1 ? "saturate(fa+fb)" : "fa+fb");
  char e[4][96];
  combiner_input_hlsl(e[0], sizeof e[0], (f1 >> 24) & 0xFF, false);
  combiner_input_hlsl(e[1], sizeof e[1], (f1 >> 16) & 0xFF, false);
  t.put("float3 E = %s, F = %s;\n", e[0], e[1]);
  t.put("R[15] = float4(E*F, 0);\n");
  for (int k = 0; k < 4; ++k) combiner_input_hlsl(e[k], sizeof e[k], (f0 >> (24 - 8 * k)) & 0xFF,
                                                  false);
  t.put("float3 A = %s, B = %s, C = %s, D = %s;\n", e[0], e[1], e[2], e[3]);
  // A blends from C to B and D is added: A = 0.25, B = 1, C = 0, D = 0.5 gives 0.75.
  t.put("o.rgb = D + C*(1-A) + B*A;\n");
  combiner_input_hlsl(e[0], sizeof e[0], (f1 >> 8) & 0xFF, true);
  t.put("o.a = %s;\n", e[0]);
}

// The end of the shader for a key that drops pixels: the dropped pixel, by the key's way.
void kill_lines(Text& t, uint32_t flags) {
  // These choose ones or zeros for the neutral colour and for its alpha separately.
  const bool value = flags & kShaderKillValue, alpha = flags & kShaderKillAlpha;
  switch ((flags & kShaderKillMask) >> kShaderKillShift) {
    case kKillDiscard:
      t.put("if (kill) discard;\n");
      return;
    case kKillSecondTarget:
      // The output is set on both paths, as main declares it as an out parameter.
      t.put("keep = 1;\nif (kill) keep = 0;\n");
      break;
    case kKillNeutralColour:
      t.put("if (kill) o = float4(%s, %s);\n", value ? "1, 1, 1" : "0, 0, 0", alpha ? "1" : "0");
      break;
    default:
      break;
  }
  // Reached by all ways but discard, which needs no depth. The variable dep exists only if a
  // shader depth flag is set too, which pixel_kill_choose sees to.
  if (flags & kShaderKillDepth)
    t.put("if (kill) dep = %s;\n", flags & kShaderKillDepthOne ? "1" : "0");
}

}  // namespace

// Bits 0 to 3 name the register, bit 4 picks alpha over colour (blue in the alpha form), bits 5 to
// 7 the mapping. Colour input 0x28 becomes "(1-saturate(R[8].rgb))".
void combiner_input_hlsl(char* out, size_t capacity, uint32_t v, bool alpha) {
  char reg[32];
  std::snprintf(reg, sizeof reg, "R[%u].%s", v & 15,
                alpha ? ((v >> 4) & 1 ? "a" : "b") : ((v >> 4) & 1 ? "aaa" : "rgb"));
  static const char* const kMappings[8] = {
      "max(%s,0)",        "(1-saturate(%s))", "(2*max(%s,0)-1)", "(-2*max(%s,0)+1)",
      "(max(%s,0)-0.5)", "(-max(%s,0)+0.5)", "(%s)",            "(-(%s))"};
  std::snprintf(out, capacity, kMappings[(v >> 5) & 7], reg);
}

// Bias comes before scale, and the clamp last: code 3 turns 0.75 into 0.5. Codes 5 and 7 act like
// 0.
void combiner_output_hlsl(char* out, size_t capacity, const char* value, uint32_t code) {
  static const char* const kMappings[8] = {
      "clamp(%s,-1,1)",   "clamp(%s-0.5,-1,1)", "clamp(%s*2,-1,1)",   "clamp((%s-0.5)*2,-1,1)",
      "clamp(%s*4,-1,1)", "clamp(%s,-1,1)",     "clamp(%s*0.5,-1,1)", "clamp(%s,-1,1)"};
  std::snprintf(out, capacity, kMappings[code & 7], value);
}

bool pixel_key_kills(const CombinerKey& key) {
  const uint32_t f = key.w[kCombinerAlphaFunc];
  // A zero word means the test is off, and a low part of 7 passes every pixel.
  if (f != 0 && (f & 7) != 7) return true;
  if (key.w[kCombinerFlags] & kShaderNearClip) return true;
  // Texture modes count only with the combiners on, as no texture stage text is written otherwise.
  if (!(key.w[kCombinerFlags] & kShaderCombiners)) return false;
  for (uint32_t a = 0; a < 4; ++a)
    if (((key.w[kCombinerShaderModes] >> (5 * a)) & 31) == 5) return true;
  return false;
}

size_t combiner_to_hlsl_text(const CombinerKey& key, char* out, size_t capacity) {
  Text t{out, capacity};
  const uint32_t flags = key.w[kCombinerFlags];
  const bool kills = pixel_key_kills(key);
  // A key that drops nothing is treated as discard, so keep is not declared without kill_lines
  // there to set it.
  const uint32_t kill_way = kills ? (flags & kShaderKillMask) >> kShaderKillShift : kKillDiscard;
  t.put("cbuffer P : register(b1) { float4 c0[8], c1[8], fc0, fc1, fog, misc, st[4], wz; };\n");
  for (uint32_t i = 0; i < 4; ++i)
    t.put("%s T%u : register(t%u); SamplerState S%u : register(s%u);\n",
          (key.w[kCombinerCubeMask] >> i) & 1 ? "TextureCube" : "Texture2D", i, i, i, i);
  t.put("struct O { float4 p : SV_Position; float4 d : COLOR0; float4 s : COLOR1; float f : "
        "FOGC;\n           float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2; "
        "float4 t3 : TEXCOORD3;\n           float wz : WDEPTH;%s };\n",
        flags & kShaderNearClip ? " float2 cd : NEARCLIP;" : "");
  const bool own_depth = flags & (kShaderDepthFromW | kShaderDepthFromZ);
  t.put("float4 main(O i%s%s) : SV_Target {\nfloat4 o;\n",
        own_depth ? ", out float dep : SV_Depth" : "",
        kill_way == kKillSecondTarget ? ", out float4 keep : SV_Target1" : "");
  // An alpha function of 0x207 drops nothing, yet its line still assigns kill, so the variable is
  // needed there too.
  if (kills || key.w[kCombinerAlphaFunc] != 0) t.put("bool kill = false;\n");
  // The clip values (near plane, eye plane): a pixel where one is negative or not a number is
  // dropped, as the software renderer drops the triangle (under Wine an infinite value at a
  // vertex reaches the pixels as not a number). Not a number is tested on the value's bits, as
  // for the w depth: beside a second test, Wine's compiler does not keep the NaN-safe !(x >= 0).
  if (flags & kShaderNearClip)
    for (const char c : {'x', 'y'})
      t.put("if (i.cd.%c < 0) kill = true;\n"
            "if ((asuint(i.cd.%c) & 0x7fffffff) > 0x7f800000) kill = true;\n",
            c, c);
  // A w that is not positive, or a sum that is not a number, takes the far end of the range, wz.y.
  // The rest is clamped, floored to whole steps and scaled by wz.z.
  if (flags & kShaderDepthFromW)
    t.put("{ float zv;\n  if (i.wz > 0) zv = i.wz + wz.w; else zv = wz.y;\n"
          "  if ((asuint(zv) & 0x7fffffff) > 0x7f800000) zv = wz.y;\n"
          "  dep = saturate(floor(clamp(zv, wz.x, wz.y)) * wz.z); }\n");
  else if (flags & kShaderDepthFromZ)
    t.put("dep = i.p.z;\n");
  if (flags & kShaderCombiners) {
    for (uint32_t a = 0; a < 4; ++a) texture_line(t, key, a);
    t.put("float4 R[16];\n");
    for (uint32_t n = 0; n < 16; ++n) t.put("R[%u] = 0;%s", n, n % 8 == 7 ? "\n" : " ");
    t.put("R[3] = float4(fog.rgb, i.f); R[4] = i.d; R[5] = i.s;\n");
    t.put("R[8] = s0; R[9] = s1; R[10] = s2; R[11] = s3;\n");
    // The first stage can read this alpha: that of texture 0, or 1 when stage 0 has no texture
    // mode.
    t.put("R[12].a = %s;\n", (key.w[kCombinerShaderModes] & 31) != 0 ? "s0.a" : "1");
    uint32_t n = key.w[kCombinerControl] & 0xFF;
    // The key has eight words of each kind and P eight constants of each set, so a higher count
    // would index past them.
    if (n > 8) n = 8;
    for (uint32_t s = 0; s < n; ++s) stage(t, key, s);
    final_combiner(t, key);
  } else if (flags & kShaderPlainTexture) {
    t.put("o = i.d * T0.Sample(S0, i.t0.xy * st[0].xy + st[0].zw);\n");
  } else {
    t.put("o = i.d;\n");
  }
  // Clamping comes before the alpha test, which keeps av within 0 to 255; an alpha of 0.5 gives
  // 128.
  t.put("o = saturate(o);\n");
  if (const uint32_t f = key.w[kCombinerAlphaFunc]) {
    t.put("int av = (int)(o.a * 255 + 0.5), ar = (int)misc.x;\n");
    t.put("if (!(%s)) kill = true;\n", alpha_condition(f));
  }
  if (kills) kill_lines(t, flags);
  t.put("return o;\n}\n");
  return t.length;
}

// Clears both outputs first, so it must run before anything else sets flags or constants in them.
void pixel_key_build(const GpuDrawArgs& args, CombinerKey* key, PixelConstants* c) {
  *key = CombinerKey{};
  *c = PixelConstants{};
  const GpuStateSnapshot& s = *args.state;
  if (args.combiners) {
    CombinerKey words;
    std::memcpy(&words, args.combiners, sizeof words);
    const CombinerKey* cs = &words;
    // Only words that shape the text are copied. The constants go to the buffer instead, so draws
    // that differ only in those get equal keys.
    for (int i = 0; i < 32; ++i) key->w[i] = cs->w[i];
    key->w[kCombinerFinal0] = cs->w[kCombinerFinal0];
    key->w[kCombinerFinal1] = cs->w[kCombinerFinal1];
    key->w[kCombinerControl] = cs->w[kCombinerControl];
    key->w[kCombinerShaderModes] = cs->w[kCombinerShaderModes];
    key->w[kCombinerClipModes] = args.clip_plane_modes;
    key->w[kCombinerFlags] |= kShaderCombiners;
    for (int i = 0; i < 8; ++i) {
      argb_to_floats(cs->w[kCombinerConst0 + i], c->c0[i]);
      argb_to_floats(cs->w[kCombinerConst1 + i], c->c1[i]);
    }
    argb_to_floats(cs->w[kCombinerFinalConst0], c->fc0);
    argb_to_floats(cs->w[kCombinerFinalConst1], c->fc1);
  }
  // A function word outside 0x200..0x207 (0 included) passes every pixel, as in the software
  // renderer.
  if (s.v[5] != 0)
    key->w[kCombinerAlphaFunc] = s.v[6] >= 0x200 && s.v[6] <= 0x207 ? s.v[6] : 0x207;
  for (int i = 0; i < 3; ++i) c->fog[i] = args.fog_colour[i];
  c->misc[0] = static_cast<float>(s.v[7] & 0xFF);
  for (int i = 0; i < 4; ++i) {
    // Scale 1 with offset 0 leaves the coordinates unchanged until the draw path sets its own.
    c->st[i][0] = c->st[i][1] = 1.0f;
  }
}

// When it answers false, the key and constants are untouched.
bool pixel_depth_from_w(const GpuDrawArgs& a, bool has_depth, bool no_wbuf, CombinerKey* key,
                        PixelConstants* pc) {
  const GpuStateSnapshot& s = *a.state;
  if (!a.batch || !has_depth || !(s.v[32] & 0x10000) || !(s.v[8] || s.v[10]) || no_wbuf)
    return false;
  key->w[kCombinerFlags] |= kShaderDepthFromW;
  // The state words hold float bits, so they are copied rather than converted.
  std::memcpy(&pc->wz[0], &s.v[16], 4);
  std::memcpy(&pc->wz[1], &s.v[17], 4);
  const uint32_t unit = depth_unit_bits(s.v[28]);
  std::memcpy(&pc->wz[2], &unit, 4);
  if (s.v[29]) std::memcpy(&pc->wz[3], &s.v[31], 4);
  return true;
}

PixelKill pixel_kill_choose(const GpuStateSnapshot& s, bool has_depth, bool stencil_off,
                            bool has_discard, CombinerKey* key) {
  uint32_t& flags = key->w[kCombinerFlags];
  // Clears an earlier choice but leaves the depth-from-w and near-clip flags, which are inputs
  // here.
  flags &= ~kShaderKillFlags;
  if (!pixel_key_kills(*key)) return {};
  // What needs the discard statement: the draw is skipped where the compiler lacks it.
  const PixelKill discard{has_discard, false};
  // A dropped pixel writes nothing: no colour, no depth, no stencil. Without the discard
  // statement the pixel still reaches the output stage, so that way serves only a draw that
  // changes no stencil, and no depth unless its depth is the shader's own, which can be made the
  // far depth.
  if (has_depth && stencil_writes(s, stencil_off)) return discard;
  // Holds flag bits already shifted into place; 0 means that no substitute for the colour was
  // found.
  uint32_t colour = kKillDiscard;
  if (blend_stores_source(s)) {
    colour = kKillSecondTarget << kShaderKillShift;
  } else if (const int neutral = blend_neutral_source(s); neutral >= 0) {
    // Bit 0 of the answer asks for ones in the colour, bit 1 for one in the alpha; a negative
    // answer means no neutral colour exists.
    colour = kKillNeutralColour << kShaderKillShift | (neutral & 1 ? kShaderKillValue : 0u) |
             (neutral & 2 ? kShaderKillAlpha : 0u);
  }
  const bool second_target = colour == kKillSecondTarget << kShaderKillShift;
  const bool writes_depth = has_depth && s.v[8] && s.v[10];
  if (!writes_depth && colour != kKillDiscard) {
    flags |= colour;
    return {true, second_target};
  }
  // The far depth: never (0) passes nothing, less (1) and greater (4) fail for every stored
  // depth, and the colour can stay; less or equal and equal (1), and greater or equal (0), pass
  // only where the stored depth is that far depth, so the colour must be dropped as well. The
  // depth is the shader's own: from w, or (where the compiler lacks the discard statement, whose
  // way keeps the rasterizer's depth) the rasterizer's written back.
  const uint32_t func = s.v[9] & 7;
  const bool own_depth = (flags & kShaderDepthFromW) || !has_discard;
  if (own_depth && has_depth && s.v[8]) {
    // Not equal (5) and always (7) are missing because no single depth makes them fail or rewrite
    // the stored value.
    const bool fails = func == 0 || func == 1 || func == 4;
    if (fails || ((func == 2 || func == 3 || func == 6) && colour != kKillDiscard)) {
      if (!(flags & kShaderDepthFromW)) flags |= kShaderDepthFromZ;
      // Functions 0 to 3 take 1 as the far depth, the others 0: 1 is never less than a stored
      // depth in 0 to 1, and 0 is never greater.
      flags |= kShaderKillDepth | (func <= 3 ? kShaderKillDepthOne : 0u);
      flags |= fails ? kKillColourKept << kShaderKillShift : colour;
      // Where the depth test rejects the pixel the colour is never blended, so the second output
      // is not asked for.
      return {true, !fails && second_target};
    }
  }
  return discard;
}
