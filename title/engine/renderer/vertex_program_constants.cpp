// Vertex-program constants of the record draw: the fog ramp the programs read from register 109,
// with the fog state itself.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

inline constexpr uint32_t kFogRampRegister = 109;

// d clamped into [0, 1]: above 1 becomes 1, not above 0 becomes 0.
double fog_clamp_unit(double v, double unit) {
  if (v > unit) return unit;
  if (v <= 0.0) return 0.0;
  return v;
}

}  // namespace

// (enable byte, colour {red, green, blue, alpha}, start, end, near, far) on the set: the fog
// enable state; with fog on, the fog colour state and the ramp in register 109:
//   x = (d - e) near far / (far - near) * depth scale
//   y = ((e - d)(far + near) / (far - near) + ((1 - e) + (1 - d))) / 2
// with d and e the start and end clamped into [0, 1].
GUEST_FUNCTION(0x22ABF0, VertexProgramSet_SetFog) {
  uint32_t set = c.g_ecx;
  uint32_t enable = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c.arg(0))));
  uint32_t colour = c.arg(1);
  if (ld32(guest_data::RenderStateShadowFogEnable) != enable) {
    st32(guest_data::RenderStateShadowFogEnable, enable);
    st32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogEnable, enable);
    st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | GfxDirty::kFog);
  }
  if (enable != 0) {
    shadow_set_fog_colour(c, site(1), rgba_bytes_to_argb(colour));
    double unit = static_cast<double>(ldf32(guest_data::FloatOne));
    double d = fog_clamp_unit(static_cast<double>(c.arg_f32(2)), unit);
    double e = fog_clamp_unit(static_cast<double>(c.arg_f32(3)), unit);
    double near_depth = static_cast<double>(c.arg_f32(4));
    double far_depth = static_cast<double>(c.arg_f32(5));
    double x = c.fprec(d - e);
    x = c.fprec(x * near_depth);
    x = c.fprec(x * far_depth);
    x = c.fprec(x / c.fprec(far_depth - near_depth));
    x = c.fprec(x * static_cast<double>(ldf32(set + VertexProgramSet::kProjectionDepthScale)));
    double y = c.fprec(e - d);
    y = c.fprec(y * c.fprec(far_depth + near_depth));
    y = c.fprec(y / c.fprec(far_depth - near_depth));
    y = c.fprec(y + c.fprec(c.fprec(unit - e) + c.fprec(unit - d)));
    y = c.fprec(y * static_cast<double>(ldf32(guest_data::FloatHalf)));
    {
      GuestLocal ramp(c, 16, 4);
      stf32(ramp + Vec4::kX, static_cast<float>(x));
      stf32(ramp + Vec4::kY, static_cast<float>(y));
      stf32(ramp + Vec4::kZ, 0.0f);
      stf32(ramp + Vec4::kW, 0.0f);
      c.g_ecx = kFogRampRegister;
      c.g_edx = ramp.addr();
      c.icall(site(2), guest_addr::Gfx_SetVertexShaderConstant4);
    }
  }
  c.ret(24);
}

namespace {

inline constexpr uint32_t kFixedDirectionRegisters[3] = {100, 101, 138};
inline constexpr uint32_t kFixedColourRegisters[3] = {102, 103, 139};
inline constexpr uint32_t kPointInverseRangeRegister = 113;
inline constexpr int32_t kMaxLights = 4;
// Position and colour registers of point lights 0 to 3, and the pair each of lights 0 and 2
// clears for the light that may follow it.
inline constexpr uint32_t kPointPositionRegisters[4] = {110, 114, 117, 128};
inline constexpr uint32_t kPointColourRegisters[4] = {111, 115, 118, 129};

// Stack frame of the light loaders: the transposed world matrix, the vector being loaded, a
// rotated vector and the subtraction's result.
namespace LightFrame {
inline constexpr uint32_t kTranspose = 0;
inline constexpr uint32_t kVector = 64;
inline constexpr uint32_t kRotated = 80;
inline constexpr uint32_t kSource = 96;
inline constexpr uint32_t kExtra = 112;  // a second vector (the inverse ranges, the zero vector)
inline constexpr uint32_t kZero = 128;
inline constexpr uint32_t kSize = 144;
}  // namespace LightFrame

void light_load_register(GuestContext& c, GuestSite site, int n, uint32_t reg, uint32_t vec) {
  c.g_ecx = reg;
  c.g_edx = vec;
  c.icall(site(n), guest_addr::Gfx_SetVertexShaderConstant4);
}

void light_put(uint32_t vec, float x, float y, float z, float w) {
  stf32(vec + Vec4::kX, x);
  stf32(vec + Vec4::kY, y);
  stf32(vec + Vec4::kZ, z);
  stf32(vec + Vec4::kW, w);
}

// rotate(v): v times the upper 3 x 3 of the transposed world matrix, into `out`.
void light_rotate(GuestContext& c, GuestSite site, int n, uint32_t out, uint32_t v,
                  uint32_t transpose) {
  c.icall_std(site(n), guest_addr::Xgx_Vec3TransformNormal, out, v, transpose);
}

// position.xyz - the world matrix's translation, into `out`.
void light_minus_translation(GuestContext& c, uint32_t out, uint32_t position, uint32_t world) {
  const uint32_t axes[3] = {Vec4::kX, Vec4::kY, Vec4::kZ};
  for (uint32_t a : axes)
    stf32(out + a, static_cast<float>(
                       c.fprec(static_cast<double>(ldf32(position + a)) -
                               static_cast<double>(ldf32(world + Matrix4::kTranslation + a)))));
}

}  // namespace

// (directions, colours, world) on the set: three directional lights taken into model space;
// for each, its colour register (colour, 1) and then its direction register (-d, 1).
GUEST_UNPLACED(VertexProgramSet_LoadFixedLights) {
  uint32_t directions = c.arg(0);
  uint32_t colours = c.arg(1);
  uint32_t world = c.arg(2);
  float unit = ldf32(guest_data::FloatOne);
  {
    GuestLocal f(c, LightFrame::kSize, 4);
    uint32_t transpose = f + LightFrame::kTranspose;
    c.icall_std(site(1), guest_addr::Xgx_MatrixTranspose, transpose, world);
    for (uint32_t i = 0; i < 3; ++i) {
      uint32_t d = f + LightFrame::kRotated;
      light_rotate(c, site, 2, d, directions + i * Vec4::kSize, transpose);
      uint32_t colour = colours + i * Vec4::kSize;
      light_put(f + LightFrame::kVector, ldf32(colour + Vec4::kX), ldf32(colour + Vec4::kY),
                ldf32(colour + Vec4::kZ), unit);
      light_load_register(c, site, 3, kFixedColourRegisters[i], f + LightFrame::kVector);
      light_put(f + LightFrame::kVector, -ldf32(d + Vec4::kX), -ldf32(d + Vec4::kY),
                -ldf32(d + Vec4::kZ), unit);
      light_load_register(c, site, 4, kFixedDirectionRegisters[i], f + LightFrame::kVector);
    }
  }
  c.ret(12);
}

// (count, positions, colours, ranges, world) on the set: up to four point lights taken into
// model space in pairs of registers; the first light of each pair clears the second's pair, and
// register 113 gets the reciprocal ranges (0 beyond the count). A record holds at most four
// lights; a larger count is taken as four so that the reciprocal ranges stay inside their vector.
GUEST_UNPLACED(VertexProgramSet_LoadPointLights) {
  int32_t count = static_cast<int32_t>(c.arg(0));
  if (count > kMaxLights) count = kMaxLights;
  uint32_t positions = c.arg(1);
  uint32_t colours = c.arg(2);
  uint32_t ranges = c.arg(3);
  uint32_t world = c.arg(4);
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  {
    GuestLocal f(c, LightFrame::kSize, 4);
    uint32_t transpose = f + LightFrame::kTranspose;
    uint32_t inverse_ranges = f + LightFrame::kExtra;
    uint32_t zero = f + LightFrame::kZero;
    light_put(inverse_ranges, 0.0f, 0.0f, 0.0f, 0.0f);
    light_put(zero, 0.0f, 0.0f, 0.0f, 0.0f);
    c.icall_std(site(1), guest_addr::Xgx_MatrixTranspose, transpose, world);
    for (int32_t n = 0; n < count; ++n) {
      uint32_t i = static_cast<uint32_t>(n);
      stf32(inverse_ranges + 4 * i,
            static_cast<float>(c.fprec(unit / static_cast<double>(ldf32(ranges + 4 * i)))));
      light_minus_translation(c, f + LightFrame::kSource, positions + i * Vec4::kSize, world);
      uint32_t p = f + LightFrame::kRotated;
      light_rotate(c, site, 2, p, f + LightFrame::kSource, transpose);
      light_put(f + LightFrame::kVector, ldf32(p + Vec4::kX), ldf32(p + Vec4::kY),
                ldf32(p + Vec4::kZ), 0.0f);
      light_load_register(c, site, 3, kPointPositionRegisters[i], f + LightFrame::kVector);
      uint32_t colour = colours + i * Vec4::kSize;
      light_put(f + LightFrame::kVector, ldf32(colour + Vec4::kX), ldf32(colour + Vec4::kY),
                ldf32(colour + Vec4::kZ), 0.0f);
      light_load_register(c, site, 4, kPointColourRegisters[i], f + LightFrame::kVector);
      if (i == 0 || i == 2) {
        light_load_register(c, site, 5, kPointPositionRegisters[i + 1], zero);
        light_load_register(c, site, 6, kPointColourRegisters[i + 1], zero);
      }
    }
    light_load_register(c, site, 7, kPointInverseRangeRegister, inverse_ranges);
  }
  c.ret(20);
}

namespace {

inline constexpr uint32_t kEnvMapRegister = 105;  // and 106: the two texture-coordinate rows
inline constexpr uint32_t kEnvMapWords = 8;
inline constexpr uint32_t kEnvMapClearU = 0x00040000;  // texture flag: column 0 cleared
inline constexpr uint32_t kEnvMapClearV = 0x00080000;  // texture flag: column 1 cleared

inline constexpr uint32_t kSpotRegisterBase = 151;  // + 3 i: position, + 1 direction, + 2 colour
inline constexpr uint32_t kSpotConesLowRegister = 148;   // cone cosines of lights 0 and 1
inline constexpr uint32_t kSpotConesHighRegister = 163;  // of lights 2 and 3
inline constexpr uint32_t kSpotInverseLengthRegister = 149;
inline constexpr uint32_t kSpotInverseWidthRegister = 150;

// Stack frame of the spot-light loader beside the common one: the four vectors of step 4.
namespace SpotFrame {
inline constexpr uint32_t kConesLow = 0;
inline constexpr uint32_t kConesHigh = 16;
inline constexpr uint32_t kInverseLengths = 32;
inline constexpr uint32_t kInverseWidths = 48;
inline constexpr uint32_t kSize = 64;
}  // namespace SpotFrame

float light_scale(GuestContext& c, float v, float k) {
  return static_cast<float>(c.fprec(static_cast<double>(v) * static_cast<double>(k)));
}

// The cosine of a title angle (f64), on the x87.
double light_cosine(GuestContext& c, uint32_t angle) {
  c.fpush(ldf64(angle));
  x87_op_fcos(c);
  return c.fpop();
}

}  // namespace

// (world, view, texture flags) on the set: M = world x view, its first two columns scaled into
// texture space (rows 0 and 2 by one half, row 1 by the title's v scale, row 3 cleared), a
// column cleared for each of the texture's clear flags; the first two rows of M's transpose
// (its first two columns) go to registers 105 and 106.
GUEST_UNPLACED(VertexProgramSet_LoadEnvMapTransform) {
  const uint32_t world = c.arg(0);
  const uint32_t view = c.arg(1);
  const uint32_t flags = c.arg(2);
  const float half = ldf32(guest_data::FloatHalf);
  const float scale_v = ldf32(unplaced_datum(guest_unplaced_data::TextureScaleY));
  {
    GuestLocal m(c, Matrix4::kSize, 4);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, m.addr(), world, view);
    GuestMat4 mat{m.addr()};
    for (int row : {0, 2})
      for (int col : {0, 1}) mat.set(row, col, light_scale(c, mat.get(row, col), half));
    for (int col : {0, 1}) mat.set(1, col, light_scale(c, mat.get(1, col), scale_v));
    mat.set(3, 0, 0.0f);
    mat.set(3, 1, 0.0f);
    for (int row = 0; row < 3; ++row) {
      if ((flags & kEnvMapClearU) != 0) mat.set(row, 0, 0.0f);
      if ((flags & kEnvMapClearV) != 0) mat.set(row, 1, 0.0f);
    }
    c.icall_std(site(2), guest_addr::Xgx_MatrixTranspose, m.addr(), m.addr());
    c.g_ecx = kEnvMapRegister;
    c.g_edx = m.addr();
    c.push(kEnvMapWords);
    c.icall(site(3), guest_addr::Gfx_SetVertexShaderConstants);
  }
  c.ret(12);
}

// (count, positions, colours, world, directions) on the set: up to four spot lights taken into
// model space, each with its position, colour and direction registers (151 + 3 i onwards); the
// cone cosines of the two title angles for each light (lights 0 and 1 in register 148, 2 and 3
// in 163), the reciprocal cone widths (150) and the reciprocal direction lengths (149), 0 beyond
// the count. As with the point lights, a count above four is taken as four.
GUEST_UNPLACED(VertexProgramSet_LoadSpotLights) {
  int32_t count = static_cast<int32_t>(c.arg(0));
  if (count > kMaxLights) count = kMaxLights;
  const uint32_t positions = c.arg(1);
  const uint32_t colours = c.arg(2);
  const uint32_t world = c.arg(3);
  const uint32_t directions = c.arg(4);
  const double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  const double cos_a = light_cosine(c, unplaced_datum(guest_unplaced_data::SpotConeAngleA));
  const double cos_b = light_cosine(c, unplaced_datum(guest_unplaced_data::SpotConeAngleB));
  const float width = static_cast<float>(c.fprec(unit / c.fprec_sub(cos_a, cos_b)));
  {
    GuestLocal f(c, LightFrame::kSize, 4);
    GuestLocal s(c, SpotFrame::kSize, 4);
    guest_fill32(s.addr(), 0u, SpotFrame::kSize / 4);
    const uint32_t transpose = f + LightFrame::kTranspose;
    c.icall_std(site(1), guest_addr::Xgx_MatrixTranspose, transpose, world);
    for (int32_t n = 0; n < count; ++n) {
      const uint32_t i = static_cast<uint32_t>(n);
      const uint32_t reg = kSpotRegisterBase + 3 * i;
      light_minus_translation(c, f + LightFrame::kSource, positions + i * Vec4::kSize, world);
      const uint32_t p = f + LightFrame::kRotated;
      light_rotate(c, site, 2, p, f + LightFrame::kSource, transpose);
      const uint32_t position = f + LightFrame::kVector;
      light_put(position, ldf32(p + Vec4::kX), ldf32(p + Vec4::kY), ldf32(p + Vec4::kZ), 0.0f);
      const uint32_t d = f + LightFrame::kExtra;
      light_rotate(c, site, 3, d, directions + i * Vec4::kSize, transpose);
      stf32(d + Vec4::kW, static_cast<float>(unit));
      const uint32_t colour = f + LightFrame::kZero;
      const uint32_t from = colours + i * Vec4::kSize;
      light_put(colour, ldf32(from + Vec4::kX), ldf32(from + Vec4::kY), ldf32(from + Vec4::kZ),
                0.0f);
      const uint32_t cones = s + (i < 2 ? SpotFrame::kConesLow : SpotFrame::kConesHigh);
      const bool second_of_pair = (i & 1u) != 0;
      stf32(cones + (second_of_pair ? Vec4::kZ : Vec4::kX), static_cast<float>(cos_a));
      stf32(cones + (second_of_pair ? Vec4::kW : Vec4::kY), static_cast<float>(cos_b));
      stf32(s + SpotFrame::kInverseWidths + 4 * i, width);
      light_load_register(c, site, 4, reg, position);
      light_load_register(c, site, 5, reg + 2, colour);
      light_load_register(c, site, 6, reg + 1, d);
      const double x = static_cast<double>(ldf32(d + Vec4::kX));
      const double y = static_cast<double>(ldf32(d + Vec4::kY));
      const double z = static_cast<double>(ldf32(d + Vec4::kZ));
      const double sum = c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z));
      stf32(s + SpotFrame::kInverseLengths + 4 * i,
            static_cast<float>(c.fprec(unit / c.fprec_sqrt(sum))));
    }
    light_load_register(c, site, 7, kSpotInverseWidthRegister, s + SpotFrame::kInverseWidths);
    light_load_register(c, site, 8, kSpotInverseLengthRegister, s + SpotFrame::kInverseLengths);
    light_load_register(c, site, 9, kSpotConesLowRegister, s + SpotFrame::kConesLow);
    light_load_register(c, site, 10, kSpotConesHighRegister, s + SpotFrame::kConesHigh);
  }
  c.ret(20);
}
