// Vertex-program constants of the record draw: the fog ramp the programs read from register 109,
// with the fog state itself.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/vertex_program_set.h"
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
    uint32_t argb = (colour & 0xFF000000u) | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) |
                    ((colour >> 16) & 0xFFu);
    if (ld32(guest_data::RenderStateShadowFogColour) != argb) {
      st32(guest_data::RenderStateShadowFogColour, argb);
      c.call_std(site(1), Gfx_SetFogColor, argb);
    }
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
