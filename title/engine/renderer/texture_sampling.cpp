// Stage-0 texture sampling setters and the clip of one pixel rectangle into another.
#include "title/engine/renderer/texture_sampling.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/default_blend.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

uint32_t stage0_shadow(uint32_t state) {
  return guest_data::RenderStateShadow + RenderStateShadow::kStageStates + 4 * state;
}

uint32_t stage0_library_word(uint32_t state) {
  return guest_data::Gfx_TextureStageStates + 4 * state;
}

// Only a changed state is written: the shadow, the library's dirty bit of stage 0, its word.
void set_stage0_state(uint32_t state, uint32_t value) {
  if (ld32(stage0_shadow(state)) == value) return;
  st32(stage0_shadow(state), value);
  st32(guest_data::Gfx_DirtyFlags,
       ld32(guest_data::Gfx_DirtyFlags) | TextureStageState::kStage0Dirty);
  st32(stage0_library_word(state), value);
}

int32_t clamp_edge(int32_t v, int32_t low, int32_t high) {
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

}  // namespace

// (wrap), stdcall: the low byte non-zero wraps u and v, zero clamps them.
GUEST_FUNCTION(0x234330, Renderer_SetTextureWrap) {
  uint32_t v = (c.arg(0) & 0xFFu) != 0 ? TextureStageState::kWrap : TextureStageState::kClamp;
  set_stage0_state(TextureStageState::kAddressU, v);
  set_stage0_state(TextureStageState::kAddressV, v);
  c.ret(4);
}

// (linear), stdcall: the low byte non-zero makes the magnification, minification and mip filters
// linear, zero makes them point. A changed mip filter is stored by the second entry below.
GUEST_FUNCTION(0x2343D0, Renderer_SetTextureFilter) {
  uint32_t v = (c.arg(0) & 0xFFu) != 0 ? TextureStageState::kLinear : TextureStageState::kPoint;
  set_stage0_state(TextureStageState::kMagFilter, v);
  set_stage0_state(TextureStageState::kMinFilter, v);
  if (ld32(stage0_shadow(TextureStageState::kMipFilter)) == v) {
    c.ret(4);
    return;
  }
  c.g_eax = v;
  c.g_ecx = TextureStageState::kStage0Dirty;
  c.g_edx = ld32(guest_data::Gfx_DirtyFlags);
  Renderer_StoreMipFilter();
}

// The filter setter's last store: EAX = the filter, ECX = dirty bits, EDX = the dirty word as
// read; removes the setter's one stack argument.
GUEST_FUNCTION(0x234432, Renderer_StoreMipFilter) {
  c.g_edx |= c.g_ecx;
  st32(guest_data::Gfx_DirtyFlags, c.g_edx);
  st32(stage0_shadow(TextureStageState::kMipFilter), c.g_eax);
  st32(stage0_library_word(TextureStageState::kMipFilter), c.g_eax);
  c.ret(4);
}

// (out, rect, bounds), cdecl -> EAX = out: each edge of rect clamped into bounds (signed); every
// input is read before the first store, so out may be rect or bounds.
GUEST_FUNCTION(0x2344F0, Rect_ClipTo) {
  uint32_t out = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t bounds = c.arg(2);
  int32_t bx = lds32(bounds + ViewRect::kX);
  int32_t by = lds32(bounds + ViewRect::kY);
  int32_t br = static_cast<int32_t>(static_cast<uint32_t>(bx) + ld32(bounds + ViewRect::kWidth));
  int32_t bb = static_cast<int32_t>(static_cast<uint32_t>(by) + ld32(bounds + ViewRect::kHeight));
  int32_t rx = lds32(rect + ViewRect::kX);
  int32_t ry = lds32(rect + ViewRect::kY);
  int32_t rr = static_cast<int32_t>(static_cast<uint32_t>(rx) + ld32(rect + ViewRect::kWidth));
  int32_t rb = static_cast<int32_t>(static_cast<uint32_t>(ry) + ld32(rect + ViewRect::kHeight));
  int32_t left = clamp_edge(rx, bx, br);
  int32_t top = clamp_edge(ry, by, bb);
  int32_t right = clamp_edge(rr, bx, br);
  int32_t bottom = clamp_edge(rb, by, bb);
  st32(out + ViewRect::kX, static_cast<uint32_t>(left));
  st32(out + ViewRect::kY, static_cast<uint32_t>(top));
  st32(out + ViewRect::kWidth, static_cast<uint32_t>(right) - static_cast<uint32_t>(left));
  st32(out + ViewRect::kHeight, static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top));
  c.g_eax = out;
  c.ret(0);
}
