// The engine's copy of the graphics library's render states, texture-stage states and stage
// textures (the render-state shadow), and the one rule by which a state is written through it:
// compare with the copy, and only when the value differs store it in both copies and send it.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

// RenderStateShadow (guest_data::RenderStateShadow): the stage textures, then one word per
// library render state, then 32 words per texture stage. The graphics device it was captured
// from is the record's first word, just before the stage textures
// (guest_data::RenderStateShadowDevice).
namespace RenderStateShadow {
inline constexpr uint32_t kStageTexture = 0x0;   // 4 texture pointers, stages 0 to 3
inline constexpr uint32_t kRenderStates = 0x10;  // 166 words
inline constexpr uint32_t kStageStates = 0x2A8;  // 4 stages x 32 words
inline constexpr uint32_t kStages = 4;
inline constexpr uint32_t kStageStride = 4 * GfxStageState::kWordsPerStage;  // as the library's
inline constexpr uint32_t kStageWordsCopied = 31;  // words 0 to 30 of each stage
}  // namespace RenderStateShadow

// Render states written through the shadow: index and the NV2A method that carries it (those the
// graphics library's stand-ins also use are named in title/platform/gfx_state.h).
namespace RenderState {
inline constexpr uint32_t kDepthFunc = 57;
inline constexpr uint32_t kDepthFuncMethod = 0x354;
inline constexpr uint32_t kAlphaFunc = 58;
inline constexpr uint32_t kAlphaFuncMethod = 0x33C;
inline constexpr uint32_t kAlphaRef = 61;
inline constexpr uint32_t kAlphaRefMethod = 0x340;
inline constexpr uint32_t kDepthWrite = 64;
inline constexpr uint32_t kDepthWriteMethod = 0x35C;
inline constexpr uint32_t kDither = 65;
inline constexpr uint32_t kDitherMethod = 0x310;
inline constexpr uint32_t kColourMask = 67;
inline constexpr uint32_t kColourMaskMethod = 0x358;
inline constexpr uint32_t kBlendOp = 74;
inline constexpr uint32_t kBlendOpMethod = 0x350;
inline constexpr uint32_t kBlendColour = 75;
inline constexpr uint32_t kBlendColourMethod = 0x34C;
// Deferred (the library turns them into methods at its next draw) and their dirty bits.
inline constexpr uint32_t kLighting = 102;
inline constexpr uint32_t kLightingDirty = 0x1200;
// Written through a library routine.
inline constexpr uint32_t kFillMode = 139;       // Gfx_SetFillMode
inline constexpr uint32_t kDepthMode = 143;      // Gfx_SetZEnable
inline constexpr uint32_t kCullMode = 147;       // Gfx_SetCullMode
inline constexpr uint32_t kOcclusionCull = 161;  // Gfx_SetOcclusionCull
inline constexpr uint32_t kControl = 165;        // Gfx_SetControlState

inline constexpr uint32_t kColourMaskRgb = 0x00010101;  // red, green and blue written, not alpha
inline constexpr uint32_t kMethodCountOne = 1u << 18;   // method header: one data word
}  // namespace RenderState

// Texture-stage state words.
namespace StageState {
inline constexpr uint32_t kAddressU = 0;
inline constexpr uint32_t kAddressV = 1;
inline constexpr uint32_t kMagFilter = 3;
inline constexpr uint32_t kMinFilter = 4;
inline constexpr uint32_t kMipFilter = 5;
inline constexpr uint32_t kMipBias = 6;
inline constexpr uint32_t kColourArg1 = 14;
inline constexpr uint32_t kColourArg2 = 15;
inline constexpr uint32_t kAlphaArg1 = 18;
inline constexpr uint32_t kAlphaArg2 = 19;
inline constexpr uint32_t kBorderColour = 29;
}  // namespace StageState

// Guest addresses of the shadow's words and of the library's copies.
inline uint32_t shadow_render_state(uint32_t k) {
  return guest_data::RenderStateShadow + RenderStateShadow::kRenderStates + 4 * k;
}
inline uint32_t shadow_stage_state(uint32_t s, uint32_t t) {
  return guest_data::RenderStateShadow + RenderStateShadow::kStageStates +
         RenderStateShadow::kStageStride * s + 4 * t;
}
inline uint32_t shadow_stage_texture(uint32_t s) {
  return guest_data::RenderStateShadow + RenderStateShadow::kStageTexture + 4 * s;
}
inline uint32_t library_stage_state(uint32_t s, uint32_t t) {
  return guest_data::Gfx_TextureStageStates + RenderStateShadow::kStageStride * s + 4 * t;
}

// A render state carried by a method: when the shadow differs, store it, push the method (the
// library's single-method writer: header in ECX, value in EDX) and store the library's copy.
// Answers whether the method was sent.
inline bool shadow_set_method(GuestContext& c, uint32_t ret, uint32_t k, uint32_t method,
                              uint32_t v) {
  if (ld32(shadow_render_state(k)) == v) return false;
  st32(shadow_render_state(k), v);
  c.g_ecx = RenderState::kMethodCountOne | method;
  c.g_edx = v;
  c.icall(ret, guest_addr::Gfx_PushMethod);
  st32(guest_data::Gfx_RenderStates + 4 * k, v);
  return true;
}

// A deferred render state: when the shadow differs, mark it dirty and store both copies.
inline void shadow_set_deferred(uint32_t k, uint32_t dirty, uint32_t v) {
  if (ld32(shadow_render_state(k)) == v) return;
  st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | dirty);
  st32(shadow_render_state(k), v);
  st32(guest_data::Gfx_RenderStates + 4 * k, v);
}

// A texture-stage state: the same with the stage's copies and its dirty bit.
inline void shadow_set_stage(uint32_t s, uint32_t t, uint32_t dirty, uint32_t v) {
  if (ld32(shadow_stage_state(s, t)) == v) return;
  st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | dirty);
  st32(shadow_stage_state(s, t), v);
  st32(library_stage_state(s, t), v);
}

// The texture of stage s: set through the library only when the shadow holds another one.
// Answers whether the library was called.
inline bool shadow_set_texture(GuestContext& c, uint32_t ret, uint32_t s, uint32_t texture) {
  if (ld32(shadow_stage_texture(s)) == texture) return false;
  st32(shadow_stage_texture(s), texture);
  c.icall_std(ret, guest_addr::Gfx_SetTexture, s, texture);
  return true;
}

// A render state written through a library routine (stdcall, the value): when the shadow differs,
// store it and call the routine, which keeps the library's own copy.
inline void shadow_set_by_routine(GuestContext& c, uint32_t ret, uint32_t k, uint32_t routine,
                                  uint32_t v) {
  if (ld32(shadow_render_state(k)) == v) return;
  st32(shadow_render_state(k), v);
  c.icall_std(ret, routine, v);
}

// A colour held as its bytes red, green, blue, alpha (lowest first), as the library's ARGB word.
inline uint32_t rgba_bytes_to_argb(uint32_t bytes) {
  return (bytes & 0xFF000000u) | ((bytes & 0xFFu) << 16) | (bytes & 0xFF00u) |
         ((bytes >> 16) & 0xFFu);
}

// The fog colour (ARGB): when the shadow differs, store it and set it through the library.
inline void shadow_set_fog_colour(GuestContext& c, uint32_t ret, uint32_t argb) {
  if (ld32(shadow_render_state(GfxRenderState::kFogColour)) == argb) return;
  st32(shadow_render_state(GfxRenderState::kFogColour), argb);
  c.ucall_std(ret, guest_unplaced::Gfx_SetFogColor, argb);
}
