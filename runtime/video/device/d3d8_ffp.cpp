// Shader texts, constant-buffer contents, input layouts and matrix operations of the
// fixed-function pipeline.
#include "runtime/video/device/d3d8_ffp.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_record.h"
#include "runtime/video/device/hlsl_writer.h"

// Turns fixed-function state into what a shader pipeline needs: HLSL text, constant-buffer
// contents, an input layout for a vertex format, and the matrix operations behind them. The vertex
// shader is one fixed text steered by flags, while the pixel shader text is put together for a
// signature of four texture kinds. The fill functions read states, transforms, lights and material
// through the record's accessors, so the current layer must already hold the state of the draw.
// Buffer fields, flag bits and stage words in the shader texts have to change together with the
// fill functions.
void d3d8_matrix_multiply(D3D8Matrix* out, const D3D8Matrix& a, const D3D8Matrix& b) {
  // Gathered in a local so that out may be the same matrix as a or b.
  D3D8Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Row i of a meets column j of b. With row vectors a acts first, which is why the callers
      // multiply world by view and then by projection.
      float s = a.m[i][0] * b.m[0][j];
      s += a.m[i][1] * b.m[1][j];
      s += a.m[i][2] * b.m[2][j];
      s += a.m[i][3] * b.m[3][j];
      r.m[i][j] = s;
    }
  }
  *out = r;
}

void d3d8_matrix_transpose(D3D8Matrix* out, const D3D8Matrix& m) {
  // The local lets out be m itself, which also covers an in-place d3d8_matrix_inverse that falls
  // back to this function.
  D3D8Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  }
  *out = r;
}

void d3d8_matrix_inverse(D3D8Matrix* out, const D3D8Matrix& mat) {
  // Sees the matrix as one flat array, m[4 * row + column]; m[12], m[13] and m[14] are the
  // translation of a row-vector transform.
  const float* m = &mat.m[0][0];
  float inv[16];
  // inv collects the signed 3x3 cofactors, each already at its transposed place, so that only the
  // division by the determinant remains. For the diagonal 2, 4, 5, 1 inv[0] is 4 x 5 x 1 = 20 and
  // the determinant 2 x 20 = 40, which gives 20 / 40 = 0.5 as the first element.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands along the first row of the matrix and reuses the four cofactors in the first column of
  // inv.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // A determinant this close to zero is not divided by; the result is then the transpose. The
  // limit is absolute, so scale counts: a uniform scale of 0.00001 has a determinant of about
  // 1e-15 and ends here as well.
  if (std::fabs(det) < 1e-12f) {
    d3d8_matrix_transpose(out, mat);
    return;
  }
  const float inv_det = 1.0f / det;
  // out is written only now, after the last read of mat, so a matrix can be inverted in place.
  for (int i = 0; i < 16; ++i) (&out->m[0][0])[i] = inv[i] * inv_det;
}

// What the vertex stage hands the pixel stage, and the fog factor both stages compute (vertex
// fog and table fog): one text each, so the two stages cannot drift apart.
#define FFP_VARYINGS_HLSL           \
  "    float4 pos : SV_POSITION;\n" \
  "    float4 diffuse : COLOR0;\n"  \
  "    float4 specular : COLOR1;\n" \
  "    float3 tex0 : TEXCOORD0;\n"  \
  "    float3 tex1 : TEXCOORD1;\n"  \
  "    float3 tex2 : TEXCOORD2;\n"  \
  "    float3 tex3 : TEXCOORD3;\n"  \
  "    float fog : TEXCOORD4;\n"    \
  "    float4 viewpos : TEXCOORD5;\n"
// p holds start, end, density and mode, d is the distance, and out is the share of the pixel's own
// colour that stays. Mode 1 is exponential, 2 squared exponential and 3 linear; any other mode
// leaves 1.0, no fog. Linear fog from 10 to 50 at distance 20 gives (50 - 20) / 40 = 0.75. The
// 1e-6 keeps the divisor above zero when start and end are equal.
#define FFP_FOG_HLSL                                                         \
  "#define FFP_FOG(out, d, p) { \\\n"                                        \
  "    uint mode_ = (uint)(p).w; out = 1.0; \\\n"                            \
  "    if (mode_ == 1) out = saturate(pow(2.718281828, -(p).z * (d))); \\\n" \
  "    else if (mode_ == 2) { float t_ = (p).z * (d); "                      \
  "out = saturate(pow(2.718281828, -t_ * t_)); } \\\n"                       \
  "    else if (mode_ == 3) out = saturate(((p).y - (d)) / max((p).y - (p).x, 1e-6)); }\n"

// Flags: 1 pre-transformed, 2 diffuse present, 4 specular present, 8 normal present, 16 lighting
// on; lighting runs only with 8 and 16 together and without 1. Vertex colours arrive with red and
// blue exchanged, which .zyxw undoes. A pre-transformed vertex goes from pixels to clip space, so
// x = 320 on a 640 wide screen becomes 0. It is then divided by the fourth position float, so that
// w ends as its reciprocal: 0.5 there gives a w of 2. TransformCB and LightingCB must match the
// structs filled further down, field by field.
const char kD3D8VsFfpSource[] =
    R"(// Written without helper functions, ternaries, loop exits or dynamic constant indexing, which
// some shader compilers (Wine's) do not take: the helpers are macros.
cbuffer TransformCB : register(b0) {
    float4x4 WorldViewProj;
    float4x4 World;
    float4x4 WorldInvTranspose;
    float2 ScreenSize;
    uint Flags;
    float _pad0;
    float4 EyePos;
    float4 FogParams;
    float4x4 WorldView;
    float4x4 WorldViewInvTranspose;
    float4x4 TexMat[4];
    uint4 TexCoordIndex;
};
struct LightData {
    float4 PosType;
    float4 DirRange;
    float4 Diffuse;
    float4 Ambient;
    float4 Specular;
    float4 Atten;
    float4 Spot;
};
cbuffer LightingCB : register(b1) {
    float4 GlobalAmbient;
    float4 MatDiffuse;
    float4 MatAmbient;
    float4 MatSpecular;
    float4 MatEmissive;
    float MatPower;
    uint NumLights;
    float2 _lpad0;
    LightData Lights[8];
};
struct VS_IN {
    float4 pos : POSITION0;
    float3 normal : NORMAL0;
    float4 color0 : COLOR0;
    float4 color1 : COLOR1;
    float4 tc0 : TEXCOORD0;
    float4 tc1 : TEXCOORD1;
    float4 tc2 : TEXCOORD2;
    float4 tc3 : TEXCOORD3;
};
struct VS_OUT {
)" FFP_VARYINGS_HLSL R"(};
)" FFP_FOG_HLSL R"(#define FFP_TEXCOORD(out, index, m) { \
    uint gen_ = ((index) >> 16) & 15; float4 c_; \
    if (gen_ == 1) c_ = float4(cn, 1.0); \
    else if (gen_ == 2) c_ = float4(vp.xyz, 1.0); \
    else if (gen_ == 3) { float3 e_ = normalize(-vp.xyz); float3 n_ = normalize(cn); \
        c_ = float4(e_ - 2.0 * dot(n_, e_) * n_, 1.0); } \
    else if (gen_ == 4) { float3 n_ = normalize(cn); \
        float s_ = 2.0 * length(float3(n_.x, n_.y, n_.z + 1.0)); \
        c_ = float4(n_.x / s_ + 0.5, n_.y / s_ + 0.5, 0.0, 1.0); } \
    else { uint set_ = (index) & 0xFFFF; c_ = i.tc0; \
        if (set_ == 1) c_ = i.tc1; else if (set_ == 2) c_ = i.tc2; else if (set_ == 3) c_ = i.tc3; } \
    out = mul(c_, m).xyz; }
#define FFP_LIGHT(l) if (count > l) { \
    float3 dir_; float atten_ = 1.0; float spot_ = 1.0; bool lit_ = true; \
    if (Lights[l].PosType.w == 3.0) { dir_ = -normalize(Lights[l].DirRange.xyz); } \
    else { float3 tl_ = Lights[l].PosType.xyz - wp; float d_ = length(tl_); \
        if (Lights[l].DirRange.w > 0.0 && d_ > Lights[l].DirRange.w) lit_ = false; \
        dir_ = tl_ / max(d_, 0.0001); \
        atten_ = 1.0 / (Lights[l].Atten.x + Lights[l].Atten.y * d_ + Lights[l].Atten.z * d_ * d_); \
        if (Lights[l].PosType.w == 2.0) { \
            float c_ = dot(-dir_, normalize(Lights[l].DirRange.xyz)); \
            spot_ = pow(saturate((c_ - Lights[l].Spot.y) / max(Lights[l].Spot.x - Lights[l].Spot.y, 0.0001)), \
                        Lights[l].Atten.w); } } \
    if (lit_) { float ndl_ = max(dot(wn, dir_), 0.0); \
        dsum += atten_ * spot_ * (Lights[l].Ambient * MatAmbient + ndl_ * Lights[l].Diffuse * MatDiffuse); \
        if (ndl_ > 0.0 && MatPower > 0.0) { float3 h_ = normalize(dir_ + view_dir); \
            ssum += atten_ * spot_ * pow(max(dot(wn, h_), 0.0), MatPower) * Lights[l].Specular * MatSpecular; } } }
VS_OUT main(VS_IN i) {
    VS_OUT o;
    o.fog = 1.0;
    o.specular = float4(0.0, 0.0, 0.0, 0.0);
    o.viewpos = float4(0.0, 0.0, 0.0, 1.0);
    float4 vdiff = float4(1.0, 1.0, 1.0, 1.0);
    if (Flags & 2) vdiff = i.color0.zyxw;
    float4 vspec = float4(0.0, 0.0, 0.0, 0.0);
    if (Flags & 4) vspec = i.color1.zyxw;
    o.diffuse = vdiff;
    o.specular = vspec;
    // One return at the end: Wine's shader compiler does not honour an early one.
    if (Flags & 1) {
        float4 sp = float4((i.pos.x / ScreenSize.x) * 2.0 - 1.0, 1.0 - (i.pos.y / ScreenSize.y) * 2.0,
                           i.pos.z, 1.0);
        if (i.pos.w != 0.0) sp = sp / i.pos.w;
        o.pos = sp;
        o.tex0 = i.tc0.xyz;
        o.tex1 = i.tc1.xyz;
        o.tex2 = i.tc2.xyz;
        o.tex3 = i.tc3.xyz;
    } else {
        float4 p = float4(i.pos.xyz, 1.0);
        o.pos = mul(p, WorldViewProj);
        float4 vp = mul(p, WorldView);
        o.viewpos = vp;
        float3 wn = float3(0.0, 0.0, 1.0);
        float3 cn = float3(0.0, 0.0, 1.0);
        if (Flags & 8) {
            wn = normalize(mul(i.normal, (float3x3)WorldInvTranspose));
            cn = normalize(mul(i.normal, (float3x3)WorldViewInvTranspose));
        }
        FFP_TEXCOORD(o.tex0, TexCoordIndex.x, TexMat[0])
        FFP_TEXCOORD(o.tex1, TexCoordIndex.y, TexMat[1])
        FFP_TEXCOORD(o.tex2, TexCoordIndex.z, TexMat[2])
        FFP_TEXCOORD(o.tex3, TexCoordIndex.w, TexMat[3])
        float3 wp = mul(p, World).xyz;
        if ((Flags & 16) && (Flags & 8)) {
            float3 view_dir = normalize(EyePos.xyz - wp);
            float4 dsum = MatEmissive + MatAmbient * GlobalAmbient;
            float4 ssum = float4(0.0, 0.0, 0.0, 0.0);
            uint count = NumLights;
            FFP_LIGHT(0)
            FFP_LIGHT(1)
            FFP_LIGHT(2)
            FFP_LIGHT(3)
            FFP_LIGHT(4)
            FFP_LIGHT(5)
            FFP_LIGHT(6)
            FFP_LIGHT(7)
            o.diffuse = float4(saturate(dsum.rgb), MatDiffuse.a);
            o.specular = saturate(ssum);
        }
        if ((uint)FogParams.w != 0) {
            float f;
            FFP_FOG(f, length(EyePos.xyz - wp), FogParams)
            o.fog = f;
        }
    }
    return o;
}
)";

namespace {

// Opens main and leaves it open: the texture samples come next and kPsTail closes it. In FFP_ARG
// the low four bits choose the source, with unlisted values meaning the current colour; 0x10
// inverts it and 0x20 then spreads its alpha, so 0x12 is one minus the texel. FFP_STAGE works out
// colour and alpha apart, and an alpha op of 0 or 1 keeps the current alpha.
const char kPsHead[] = R"(cbuffer PixelCB : register(b0) {
    float4 TexFactor;
    float4 FogColor;
    float4 FogParams;
    float AlphaRef;
    uint AlphaFunc;
    uint PSFlags;
    uint _pad0;
    uint4 StageColor[4];
    uint4 StageAlpha[4];
    uint4 AlphaOnly;
};
struct PS_IN {
)" FFP_VARYINGS_HLSL R"(};
// The helpers are macros: some shader compilers (Wine's) take no helper functions.
)" FFP_FOG_HLSL R"(#define FFP_ARG(out, a, texel) { \
    uint sel_ = (a) & 15; out = current; \
    if (sel_ == 0) out = input.diffuse; \
    else if (sel_ == 2) out = texel; \
    else if (sel_ == 3) out = TexFactor; \
    else if (sel_ == 4) out = input.specular; \
    if ((a) & 0x10) out = 1.0 - out; \
    if ((a) & 0x20) out = out.aaaa; }
#define FFP_COMBINE(out, op, a1, a2, ta) { \
    if ((op) <= 2) out = a1; \
    else if ((op) == 3) out = a2; \
    else if ((op) == 4) out = a1 * a2; \
    else if ((op) == 5) out = saturate(2.0 * a1 * a2); \
    else if ((op) == 6) out = saturate(4.0 * a1 * a2); \
    else if ((op) == 7) out = saturate(a1 + a2); \
    else if ((op) == 8) out = saturate(a1 + a2 - 0.5); \
    else if ((op) == 9) out = saturate(2.0 * (a1 + a2 - 0.5)); \
    else if ((op) == 10) out = saturate(a1 - a2); \
    else if ((op) == 11) out = saturate(a1 + a2 - a1 * a2); \
    else if ((op) == 12) out = lerp(a2, a1, input.diffuse.a); \
    else if ((op) == 13) out = lerp(a2, a1, (ta)); \
    else if ((op) == 14) out = lerp(a2, a1, TexFactor.a); \
    else if ((op) == 15) out = lerp(a2, a1, current.a); \
    else if ((op) == 24) out = saturate(4.0 * (a1 - 0.5) * (a2 - 0.5)); \
    else out = a1 * a2; }
#define FFP_STAGE(i) { \
    uint4 sc_ = StageColor[i]; uint4 sa_ = StageAlpha[i]; float4 tx_ = texels[i]; \
    float4 c1_; float4 c2_; FFP_ARG(c1_, sc_.y, tx_) FFP_ARG(c2_, sc_.z, tx_) \
    float3 rgb_; \
    if (sc_.x == 24) rgb_ = saturate(4.0 * dot(c1_.rgb - 0.5, c2_.rgb - 0.5)).xxx; \
    else { float4 r_; FFP_COMBINE(r_, sc_.x, c1_, c2_, tx_.a) rgb_ = r_.rgb; } \
    float a_ = current.a; \
    if (sc_.w > 1) { float4 a1_; float4 a2_; FFP_ARG(a1_, sa_.x, tx_) FFP_ARG(a2_, sa_.y, tx_) \
        float4 r2_; FFP_COMBINE(r2_, sc_.w, a1_, a2_, tx_.a) a_ = r2_.a; } \
    current = float4(rgb_, a_); }
float4 main(PS_IN input) : SV_TARGET {
    float4 current = input.diffuse;
    float4 texels[4];
)";

// Stages run in order until one has a colour op of 0 or 1, after which `go` keeps the later ones
// from running. FFP_STAGE expands to a braced block, so a semicolon after it would cut off the
// else. Specular is added before fog so that fog covers it too. The alpha test can come last
// because neither step changes current.a; functions outside 1 to 7 let the pixel pass. Defining
// NO_DISCARD removes only the discard itself.
const char kPsTail[] = R"(    bool go = true;
    if (StageColor[0].x > 1) FFP_STAGE(0) else go = false;
    if (go && StageColor[1].x > 1) FFP_STAGE(1) else go = false;
    if (go && StageColor[2].x > 1) FFP_STAGE(2) else go = false;
    if (go && StageColor[3].x > 1) FFP_STAGE(3)
    if (PSFlags & 4) current.rgb = saturate(current.rgb + input.specular.rgb);
    if (PSFlags & 2) current.rgb = lerp(FogColor.rgb, current.rgb, input.fog);
    if (PSFlags & 8) {
        float d = -input.viewpos.z;
        if (PSFlags & 16) d = length(input.viewpos.xyz);
        float f;
        FFP_FOG(f, d, FogParams)
        current.rgb = lerp(FogColor.rgb, current.rgb, f);
    }
    if (PSFlags & 1) {
        float a = current.a;
        bool passed = true;
        if (AlphaFunc == 1) passed = false;
        else if (AlphaFunc == 2) passed = a < AlphaRef;
        else if (AlphaFunc == 3) passed = a == AlphaRef;
        else if (AlphaFunc == 4) passed = a <= AlphaRef;
        else if (AlphaFunc == 5) passed = a > AlphaRef;
        else if (AlphaFunc == 6) passed = a != AlphaRef;
        else if (AlphaFunc == 7) passed = a >= AlphaRef;
#ifndef NO_DISCARD
        if (!passed) discard;
#endif
    }
    return current;
}
)";


// Indexed by a two-bit kind, so it needs four entries; 0 and 3 both mean a 2D texture.
const char* const kTexType[] = {"Texture2D", "TextureCube", "Texture3D", "Texture2D"};

}  // namespace

// Packs the kinds into one byte, two bits each with stage 0 lowest: {1, 0, 2, 0} gives 1 + (2 <<
// 4) = 33. d3d8_ffp_ps_source takes them apart the same way.
uint8_t d3d8_ffp_signature(const uint32_t kinds[4]) {
  uint8_t s = 0;
  for (int i = 0; i < 4; ++i) s = static_cast<uint8_t>(s | ((kinds[i] & 3) << (2 * i)));
  return s;
}

// Joins the texture declarations, kPsHead, one sample per stage and kPsTail, in that order. The
// result is the text's length, or 0 when there is no buffer or the text does not fit.
size_t d3d8_ffp_ps_source(uint8_t signature, char* out, size_t size) {
  if (!out || size == 0) return 0;
  HlslWriter w{out, size};
  // All four textures are declared and sampled even if a stage is off, so the text depends on the
  // signature alone and the stage setup stays in the constant buffer.
  for (int i = 0; i < 4; ++i) {
    const int kind = (signature >> (2 * i)) & 3;
    w.put("%s tex%d : register(t%d);\n", kTexType[kind], i, i);
    w.put("SamplerState samp%d : register(s%d);\n", i, i);
  }
  // Passed through %s so that the shader text is not read as a format string.
  w.put("%s", kPsHead);
  // These lines land inside main, after kPsHead has declared texels. Cube (1) and volume (2)
  // textures take three coordinates, the 2D kinds two.
  for (int i = 0; i < 4; ++i) {
    const int kind = (signature >> (2 * i)) & 3;
    w.put("    texels[%d] = tex%d.Sample(samp%d, input.tex%d.%s);\n", i, i, i, i,
          kind == 1 || kind == 2 ? "xyz" : "xy");
    // With rgb at 1.0 a modulate keeps the colour of its other argument, while the texture's alpha
    // still counts.
    w.put("    if (AlphaOnly[%d]) texels[%d].rgb = 1.0;\n", i, i);
  }
  w.put("%s", kPsTail);
  // One check after the last put covers the whole text; a text that did not fit is emptied so that
  // no partial shader is left in out.
  if (!w.ok) {
    out[0] = '\0';
    return 0;
  }
  return w.len;
}

// Describes the eight inputs that VS_IN names, present in the format or not, because Direct3D 11
// wants an element for each shader input. `offset` moves on only past parts the vertex has: 0x142
// puts the position at 0, diffuse at 12 and the first texture set at 16. An absent part stays at
// offset 0 and reads position bytes; for normal and colours the shader's flags keep such values
// out of use.
void d3d8_ffp_layout(uint32_t fvf, D3D8InputElement out[8]) {
  const uint32_t pos_type = (fvf >> 1) & 7;
  uint32_t offset = 0;
  switch (pos_type) {
    case 0:
      offset = 0;
      break;
    case 1:
      offset = 12;
      break;
    case 2:
      offset = 16;
      break;
    default:
      // Types 3 to 7 carry further floats after x, y and z. Type 3 takes 4 x 3 + 4 = 16 bytes, so
      // the next part starts after its one blend weight.
      offset = 4 * pos_type + 4;
      break;
  }
  // Only type 2 has a fourth float that the shader uses; for the others the shader sets w to 1
  // itself.
  out[0] = {"POSITION", 0, pos_type == 2 ? kDxgiR32G32B32A32Float : kDxgiR32G32B32Float, 0};
  out[1] = {"NORMAL", 0, kDxgiR32G32B32Float, 0};
  if (fvf & 0x10) {
    out[1].offset = offset;
    offset += 12;
  }
  // A Direct3D colour lies in memory with blue first, while this format calls the first byte red.
  // The swap is undone by .zyxw in the vertex shader, so format and swizzle must change together.
  out[2] = {"COLOR", 0, kDxgiR8G8B8A8Unorm, 0};
  if (fvf & 0x40) {
    out[2].offset = offset;
    offset += 4;
  }
  out[3] = {"COLOR", 1, kDxgiR8G8B8A8Unorm, 0};
  if (fvf & 0x80) {
    out[3].offset = offset;
    offset += 4;
  }
  const uint32_t tex_count = (fvf >> 8) & 0xF;
  // The shader takes four coordinate sets, so sets past the fourth are left out even if the format
  // counts more.
  for (uint32_t s = 0; s < 4; ++s) {
    D3D8InputElement& e = out[4 + s];
    e = {"TEXCOORD", s, kDxgiR32G32Float, 0};
    if (s < tex_count) {
      uint32_t floats = (fvf >> (16 + 2 * s)) & 3;
      if (floats == 0) floats = 2;
      e.dxgi = floats == 1 ? kDxgiR32Float : (floats == 2 ? kDxgiR32G32Float : kDxgiR32G32B32Float);
      e.offset = offset;
      offset += 4 * floats;
    }
  }
}

// Alpha is the top byte but goes last: 0x80FF0000 becomes 1, 0, 0 and about 0.502.
void d3d8_argb_to_float4(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

namespace {
const D3D8Matrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Written transposed: the shaders read constant-buffer matrices column by column.
void put_matrix(float out[16], const D3D8Matrix& m) {
  D3D8Matrix t;
  d3d8_matrix_transpose(&t, m);
  // 64 bytes are the 16 floats of one matrix. The translation in the last row of m ends up in
  // out[3], out[7] and out[11].
  std::memcpy(out, &t, 64);
}
void colour(float out[4], const D3D8Colour& c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}
}  // namespace

// Fills the vertex shader's first buffer. The zeroing matters: the flags are built with |=, and
// fog parameters left at 0 mean fog mode none.
void d3d8_ffp_fill_transform(uint32_t fvf, D3D8TransformCB* cb) {
  std::memset(cb, 0, sizeof *cb);
  const uint32_t* rs = d3d8_render_states();
  cb->screen_size[0] = static_cast<float>(d3d8_backbuffer_width());
  cb->screen_size[1] = static_cast<float>(d3d8_backbuffer_height());
  // These vertices are in screen space already. Flag 1 sends the shader down the path that needs
  // only the screen size, so the matrices are plain identities and the eye stays at 0.
  if ((fvf & 0xE) == 4) {
    put_matrix(cb->world_view_proj, kIdentity);
    put_matrix(cb->world, kIdentity);
    put_matrix(cb->world_inv_transpose, kIdentity);
    put_matrix(cb->world_view, kIdentity);
    put_matrix(cb->world_view_inv_transpose, kIdentity);
    cb->flags |= 1;
  } else {
    // Transforms 256, 2 and 3 are world, view and projection. World by view is kept as a product
    // of its own because the shader also needs the view-space position.
    const D3D8Matrix& world = *d3d8_transform(256);
    const D3D8Matrix& view = *d3d8_transform(2);
    const D3D8Matrix& proj = *d3d8_transform(3);
    D3D8Matrix wv, wvp, inv;
    d3d8_matrix_multiply(&wv, world, view);
    d3d8_matrix_multiply(&wvp, wv, proj);
    put_matrix(cb->world_view_proj, wvp);
    put_matrix(cb->world, world);
    d3d8_matrix_inverse(&inv, world);
    put_matrix(cb->world_inv_transpose, inv);
    put_matrix(cb->world_view, wv);
    d3d8_matrix_inverse(&inv, wv);
    put_matrix(cb->world_view_inv_transpose, inv);
    // The eye is the origin of view space taken back to the world, which is the translation row of
    // the inverted view. A view that only moves everything by (0, 0, 5) gives an eye at (0, 0,
    // -5).
    d3d8_matrix_inverse(&inv, view);
    cb->eye_pos[0] = inv.m[3][0];
    cb->eye_pos[1] = inv.m[3][1];
    cb->eye_pos[2] = inv.m[3][2];
    cb->eye_pos[3] = 1.0f;
  }
  // These three flags tell the shader which parts the vertex has, since d3d8_ffp_layout describes
  // absent ones too.
  if (fvf & 0x40) cb->flags |= 2;
  if (fvf & 0x80) cb->flags |= 4;
  if (fvf & 0x10) cb->flags |= 8;
  if (rs[kRsLighting]) cb->flags |= 16;
  if (rs[kRsFogEnable]) {
    float f[3];
    // Relies on the three states lying next to one another in this order. memcpy keeps their bit
    // patterns, where a cast would convert the integer values.
    std::memcpy(f, &rs[kRsFogStart], 12);  // start, end, density are floats in the states
    cb->fog_params[0] = f[0];
    cb->fog_params[1] = f[1];
    cb->fog_params[2] = f[2];
    // A table mode is worked out per pixel, so vertex fog is switched off here and
    // d3d8_ffp_fill_pixel passes the mode on.
    cb->fog_params[3] = rs[kRsFogTableMode] ? 0.0f : static_cast<float>(rs[kRsFogVertexMode]);
  }
  for (uint32_t s = 0; s < 4; ++s) {
    // Transforms 16 to 19 are the texture matrices of stages 0 to 3.
    put_matrix(cb->tex_mat[s], *d3d8_transform(16 + s));
    // Passed on whole; the shader takes the coordinate set from the low 16 bits and a generated
    // source from the next four. 0x20000 means the view-space position.
    cb->tex_coord_index[s] = d3d8_stage_states()[s][kTssTexCoordIndex];
  }
}

void d3d8_ffp_fill_lighting(D3D8LightingCB* cb) {
  std::memset(cb, 0, sizeof *cb);
  d3d8_argb_to_float4(d3d8_render_states()[kRsAmbient], cb->global_ambient);
  const D3D8Material& m = *d3d8_material();
  colour(cb->mat_diffuse, m.diffuse);
  colour(cb->mat_ambient, m.ambient);
  colour(cb->mat_specular, m.specular);
  colour(cb->mat_emissive, m.emissive);
  cb->mat_power = m.power;
  uint32_t n = 0;
  // Enabled lights are packed to the front: if only 0 and 5 are on they land in slots 0 and 1, and
  // num_lights is 2. The shader's light steps compare with that count, so a gap would light with
  // an empty slot. The test on n keeps the slot inside the eight of the buffer.
  for (uint32_t i = 0; i < d3d8_light_count() && n < 8; ++i) {
    if (!d3d8_light_enabled(i)) continue;
    const D3D8Light& l = *d3d8_light(i);
    D3D8LightCB& o = cb->lights[n++];
    o.pos_type[0] = l.position.x;
    o.pos_type[1] = l.position.y;
    o.pos_type[2] = l.position.z;
    // The type travels as a float in w; the shader takes 2.0 as a spot light, 3.0 as directional
    // and anything else as a point light.
    o.pos_type[3] = static_cast<float>(l.type);
    o.dir_range[0] = l.direction.x;
    o.dir_range[1] = l.direction.y;
    o.dir_range[2] = l.direction.z;
    o.dir_range[3] = l.range;
    colour(o.diffuse, l.diffuse);
    colour(o.ambient, l.ambient);
    colour(o.specular, l.specular);
    o.atten[0] = l.attenuation0;
    o.atten[1] = l.attenuation1;
    o.atten[2] = l.attenuation2;
    // The fourth attenuation component is the exponent of the spot cone, read as Atten.w.
    o.atten[3] = l.falloff;
    // theta and phi are whole cone angles, so half of each is compared with the angle to the axis,
    // as cosines. 60 and 90 degrees give 0.866 and 0.707; a ray with cosine 0.8 then gets (0.8 -
    // 0.707) / (0.866 - 0.707), about 0.58, raised to the falloff.
    o.spot[0] = std::cos(l.theta / 2.0f);
    o.spot[1] = std::cos(l.phi / 2.0f);
  }
  cb->num_lights = n;
}

// Fills the pixel shader's buffer from the render and stage states. Zeroing first leaves fog,
// alpha test and specular off until a state sets their flag.
void d3d8_ffp_fill_pixel(const uint32_t alpha_only[4], D3D8PixelCB* cb) {
  std::memset(cb, 0, sizeof *cb);
  const uint32_t* rs = d3d8_render_states();
  d3d8_argb_to_float4(rs[kRsTextureFactor], cb->tex_factor);
  if (rs[kRsFogEnable]) {
    d3d8_argb_to_float4(rs[kRsFogColor], cb->fog_color);
    cb->fog_color[3] = 1.0f;
    // With fog on, exactly one of flags 8 and 2 is set: 8 computes the factor in the pixel shader,
    // 2 takes the one interpolated from the vertices.
    if (rs[kRsFogTableMode]) {
      float f[3];
      std::memcpy(f, &rs[kRsFogStart], 12);
      cb->fog_params[0] = f[0];
      cb->fog_params[1] = f[1];
      cb->fog_params[2] = f[2];
      cb->fog_params[3] = static_cast<float>(rs[kRsFogTableMode]);
      cb->ps_flags |= 8;
      // Flag 16 makes the shader measure the full distance to the eye in place of the depth along
      // z.
      if (rs[kRsRangeFogEnable]) cb->ps_flags |= 16;
    } else {
      cb->ps_flags |= 2;
    }
  }
  if (rs[kRsAlphaTestEnable]) {
    // The shader compares with an alpha from 0 to 1, so a reference of 128 becomes about 0.502.
    cb->alpha_ref = static_cast<float>(rs[kRsAlphaRef]) / 255.0f;
    cb->alpha_func = rs[kRsAlphaFunc];
    cb->ps_flags |= 1;
  }
  if (rs[kRsSpecularEnable]) cb->ps_flags |= 4;
  for (uint32_t s = 0; s < 4; ++s) {
    cb->alpha_only[s] = alpha_only[s] ? 1 : 0;
    const uint32_t* ss = d3d8_stage_states()[s];
    // The order is colour op, its two arguments, alpha op, its two arguments, as the loop below
    // reads six states in a row from kTssColorOp. A reset leaves the colour op at 0. Stage 0 then
    // gets op 4, texture times current colour, and the others op 1, which ends the chain in
    // kPsTail.
    const uint32_t defaults[6] = {s == 0 ? 4u : 1u, 2, 1, s == 0 ? 2u : 1u, 2, 1};
    uint32_t v[6];
    for (int k = 0; k < 6; ++k) v[k] = ss[kTssColorOp + k] ? ss[kTssColorOp + k] : defaults[k];
    // The alpha op shares a vector with the colour words, and its arguments fill the next one;
    // FFP_STAGE reads them as sc_.w, sa_.x and sa_.y.
    cb->stage_color[s][0] = v[0];
    cb->stage_color[s][1] = v[1];
    cb->stage_color[s][2] = v[2];
    cb->stage_color[s][3] = v[3];
    cb->stage_alpha[s][0] = v[4];
    cb->stage_alpha[s][1] = v[5];
  }
}
