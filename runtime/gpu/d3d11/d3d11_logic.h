// The arithmetic of the Direct3D 11 back end that needs no Direct3D: state-object keys and the
// translation tables behind them, the scissor and letterbox rectangles, the clear's rectangle and
// made-up quad, the render scale, present pacing, the render-target table's lookups and eviction
// order, and the text of the back end's fixed shaders. No Windows header: tested on both hosts.
// The enumeration values returned here are Direct3D 11's own numbers (D3D11_BLEND,
// D3D11_BLEND_OP, D3D11_STENCIL_OP, D3D11_COMPARISON_FUNC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/fnv1a.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_words.h"

// --- state objects ---------------------------------------------------------------------------

struct BlendKey {
  // enable, source factor, destination factor, equation, colour write mask, and 1 when the draw
  // blends with its pixel shader's second output instead (its shader drops pixels that way)
  uint32_t w[6];
};
struct DepthStencilKey {
  uint32_t w[6];  // flags, depth function, stencil function, masks, fail op, pass/depth-fail ops
};
BlendKey blend_key(const GpuStateSnapshot& s, bool second_target = false);
DepthStencilKey depth_stencil_key(const GpuStateSnapshot& s, bool has_depth);

// Whether the draw's blending stores the pixel shader's colour as it is: blending is off, or adds
// (or subtracts) the destination times zero to the source times one.
bool blend_stores_source(const GpuStateSnapshot& s);
// A colour the draw's blending turns into the stored colour, for every stored colour: -1 when
// there is none, else bit 0 the value (0 or 1) of its red, green and blue, bit 1 that of its
// alpha. Blending must be on (with it off the pixel's colour is stored).
int blend_neutral_source(const GpuStateSnapshot& s);
// Whether a draw onto a depth buffer can change the stencil: the stencil test is on (and not
// switched off), some stencil bit is written and some stencil operation is not "keep".
bool stencil_writes(const GpuStateSnapshot& s, bool stencil_off);

// D3D11_BLEND for a guest factor, for the colour or the alpha channels.
int d3d_blend_factor(uint32_t guest, bool alpha);
// D3D11_BLEND_OP for a guest equation.
int d3d_blend_op(uint32_t guest);
// D3D11_STENCIL_OP for a guest stencil operation.
int d3d_stencil_op(uint32_t guest);
// D3D11_COMPARISON_FUNC for a guest function 0x200..0x207.
inline int d3d_comparison(uint32_t guest) { return static_cast<int>(guest & 7) + 1; }
// Direct3D 11's render-target write mask (red 1, green 2, blue 4, alpha 8) from the guest's.
uint32_t d3d_write_mask(uint32_t guest_mask);
// The blend factor for OMSetBlendState: the blend colour as floats, red, green and blue replaced
// by alpha when either factor is a constant alpha (0x8003, 0x8004).
void blend_factor_colour(const GpuStateSnapshot& s, float out[4]);
// DepthBias of a polygon-offset state: the units rounded to the nearest integer, halves away from
// zero; saturated where the float lies outside the 32-bit range (not a number gives 0).
int32_t polygon_offset_bias(float units);

// --- rectangles ------------------------------------------------------------------------------

struct Rect32 {
  int32_t left, top, right, bottom;
  bool operator==(const Rect32&) const = default;
};
// The scissor of a draw on a target of guest size width × height at render scale `scale`.
Rect32 scissor_rect(uint32_t scale, uint32_t width, uint32_t height, const GpuStateSnapshot& s);

struct Viewport {
  float x, y, width, height;
};
// The picture's place in a client area: the source's aspect (16:9 with widescreen), as large as
// fits, centred.
Viewport letterbox(int32_t client_w, int32_t client_h, uint32_t source_w, uint32_t source_h,
                   bool widescreen);

// The render scale chosen for a monitor (RenderScale 0): the height and the width (counted as
// height × 4 / 3 without widescreen when the monitor is at least that wide) over 480 × 640,
// rounded up, the larger, clamped to 1..4.
uint32_t auto_render_scale(int32_t monitor_w, int32_t monitor_h, bool widescreen);
// The largest render scale the back end uses for a target: a guest size times the scale must
// stay within Direct3D 11's 16,384-texel limit; the scale is lowered (at least 1) when it would
// not.
uint32_t bounded_render_scale(uint32_t wanted, uint32_t width, uint32_t height);
inline constexpr uint32_t kD3dMaxTextureSize = 16384;

struct RenderScaleChoice {
  uint32_t scale;   // the scale in force
  uint32_t wanted;  // the scale asked for, before the texture limit
  bool lowered;     // the texture limit lowered it (scale < wanted)
};
// The render scale at device creation: the RenderScale setting (below 0 taken as 0); a switch
// scale above 0 replaces it (at most 0xFFFF); 0 left then is the automatic scale of the monitor
// (monitor_w × monitor_h, 0 or less when unknown: 1920 × 1080); the result bounded by the
// texture limit for a standard-definition (640 × 480) target.
RenderScaleChoice choose_render_scale(int settings_scale, int64_t switch_scale, int32_t monitor_w,
                                      int32_t monitor_h, bool widescreen);

// --- depth ------------------------------------------------------------------------------------

// The unit of the guest's depths in Direct3D's 0..1, by the depth bits of the zeta format (state
// word 28): 1/65,535 for a 16-bit buffer, 1/16,777,215 for a 24-bit one (the floats nearest), so
// that a 16-bit buffer's clear, draws and w-buffered depths share its own unit, as in the
// software renderer, whatever the 24 bits of the buffer that holds them.
inline constexpr uint32_t kDepthUnit16 = 0x37800080, kDepthUnit24 = 0x33800001;
inline uint32_t depth_unit_bits(uint32_t depth_bits) {
  return depth_bits == 16 ? kDepthUnit16 : kDepthUnit24;
}
// The largest depth of the buffer: 65,535 or 16,777,215.
inline uint32_t depth_max(uint32_t depth_bits) { return depth_bits == 16 ? 0xFFFF : 0xFFFFFF; }

// --- clears -----------------------------------------------------------------------------------

// A 16-bit R5G6B5 clear colour widened to opaque ARGB.
uint32_t r5g6b5_to_argb(uint32_t c);

struct ClearPlan {
  uint32_t x1, y1, x2, y2;  // first and last column and row (inclusive)
  bool whole;               // covers the whole target
  uint32_t depth;           // in the depth buffer's units (of depth_bits)
  uint32_t stencil;
  uint32_t colour;  // ARGB
  uint32_t depth_bits = 24;  // 16 or 24, state word 28
};
ClearPlan clear_plan(uint32_t target_w, uint32_t target_h, const GpuSurfaceDesc& surface,
                     const GpuStateSnapshot& s, uint32_t colour, uint32_t zs);
// Whether a clear is made with Direct3D's own clears: it covers the whole target and clears all
// four colour channels or none (flags 0xF0); otherwise it is drawn as the made-up quad.
inline bool clear_by_views(const ClearPlan& p, uint32_t flags) {
  const uint32_t channels = flags & 0xF0;
  return p.whole && (channels == 0xF0 || channels == 0);
}
// The depth of a clear as Direct3D's 0..1.
inline float clear_depth_value(const ClearPlan& p) {
  return static_cast<float>(p.depth / static_cast<double>(depth_max(p.depth_bits)));
}
// The made-up draw of a partial clear: six vertices at the plan's depth and the state words (the
// depth bits the plan's, so that the quad's depth takes the buffer's unit).
void clear_quad(const ClearPlan& p, uint32_t flags, uint32_t depth_address, bool has_depth,
                GpuVertex out[6], GpuStateSnapshot* state);

// --- the window's messages --------------------------------------------------------------------

// The most messages one pump dispatches: messages that keep coming (under Wine, one for every
// cursor confinement of another thread) cannot hold the device thread there; the rest wait for
// the next pump.
inline constexpr int kPumpMessageLimit = 256;
// Ticks from one pump to the next at which the device thread's idle pumps while no present does
// (10 ms), so the window answers, its close included, while the title presents nothing.
inline int64_t idle_pump_period(int64_t freq) { return freq / 100; }

// --- pacing -----------------------------------------------------------------------------------

// Ticks of one frame at 59.94 Hz.
inline int64_t pace_period(int64_t freq) { return freq * 1001 / 60000; }
// The new deadline of a present that arrives at `now` after the previous `deadline` (0 before
// the first): one period after the previous one, or one period after now minus one period (no
// wait) when the present is more than a period late or pacing is off.
int64_t pace_next_deadline(int64_t deadline, int64_t now, int64_t period, bool no_pace);
// Milliseconds to sleep before the deadline (0: spin).
int64_t pace_sleep_ms(int64_t deadline, int64_t now, int64_t freq);

// --- the title's fence ------------------------------------------------------------------------

// The guest word holding the title's graphics device, and the offset of the device's semaphore
// word in it.
inline constexpr uint32_t kTitleDevicePointer = 0x293908;
inline constexpr uint32_t kDeviceSemaphoreOffset = 48;
// The semaphore of the title's graphics device once the device exists: the device pointer (at
// least 0x10000) and its semaphore word readable, the semaphore a word-aligned address of the
// contiguous window [0x80000000, 0x84000000). 0 while there is none.
uint32_t title_fence_semaphore();

// --- upload rings ----------------------------------------------------------------------------

// Where an upload of `bytes` goes in a ring of `capacity` bytes whose next free byte is `pos`: the
// position raised to a multiple of `stride` (1: no alignment), or 0 (a discarding map) when the
// upload would run past the end. An upload that ends exactly at the end stays.
uint64_t ring_place(uint64_t pos, uint64_t bytes, uint64_t stride, uint64_t capacity);

// --- render targets ---------------------------------------------------------------------------

struct TargetInfo {
  uint32_t address, pitch, bytes_per_pixel, width, height, last_frame;
};
// The index of the target that holds a texture's first texel (window of 300 frames) and its
// texel offset; -1 when none.
int target_for_texture(const TargetInfo* targets, int count, uint32_t frame, uint32_t address,
                       float* ox, float* oy);
// The entry to evict from a full table: the greatest age among entries other than the excluded
// ones, the lowest index among equals; -1 when every entry is excluded.
int target_victim(const TargetInfo* targets, int count, uint32_t frame, int excluded_a,
                  int excluded_b);

// The largest side of a guest surface the back end holds (the console's own limit).
inline constexpr uint32_t kMaxSurfaceSide = 4096;
// Whether a guest surface of width × height can be held at render scale `scale`: neither side 0
// nor beyond kMaxSurfaceSide, and the scaled texture within Direct3D 11's limit.
bool surface_size_fits(uint32_t width, uint32_t height, uint32_t scale);
// Whether a surface draws into the target kept at its address as it is: the surface fits inside
// it, or is swizzled (a row of its width takes more bytes than its pitch).
bool target_serves(const TargetInfo& target, const GpuSurfaceDesc& surface);
// The target made anew for a surface: the surface's address, pitch and bytes per pixel, used in
// `frame`, each side the larger of the surface's and the old target's (zero when there was none).
TargetInfo target_grown(const TargetInfo& old, const GpuSurfaceDesc& surface, uint32_t frame);
// Whether the depth buffer kept at an address (its guest size) serves a target of width × height.
inline bool depth_serves(uint32_t depth_w, uint32_t depth_h, uint32_t width, uint32_t height) {
  return depth_w >= width && depth_h >= height;
}
// The present's source when the display's pitch is known (non-zero) and differs from the
// current source's: the largest target used this frame with that pitch (the first of equals);
// otherwise, and when there is none, `current` (-1: none).
int present_source_for_pitch(const TargetInfo* targets, int count, uint32_t frame, uint32_t pitch,
                             int current);

// Which target is presented: the largest (by guest area) drawn into or wholly cleared this frame,
// the last of equals; kept across frames until another is drawn into, and moved to a target of
// the display's pitch at present (present_source_for_pitch).
struct PresentSource {
  int index = -1;         // the target's index in the table; -1: none yet
  uint64_t max_area = 0;  // the largest area noted this frame
};
// A draw or whole clear into target `index`: the target is marked used in `frame`, and becomes
// the source when its area is at least the largest noted this frame.
void present_source_note(PresentSource& p, int index, TargetInfo& target, uint32_t frame);
// At present: the source moved to the largest target of the display's pitch used this frame
// when the display's pitch (0: unknown) differs from the source's.
void present_source_follow_pitch(PresentSource& p, const TargetInfo* targets, int count,
                                 uint32_t frame, uint32_t pitch);
// After present: the next frame's areas start from 0; the source stays.
inline void present_source_frame_end(PresentSource& p) { p.max_area = 0; }

// --- what a draw samples -----------------------------------------------------------------------

// The texture stage `stage` of a draw samples: with combiners, the stage's texture when its mode
// (5 bits of the stage program per stage) is 1 to 3; without, stage 0 samples the simple texture.
// Null when the stage samples nothing.
const GpuTextureDesc* draw_stage_texture(const GpuDrawArgs& a, int stage);
// The scale and offset (x, y, then their offsets) of the coordinates of a render target sampled
// as a texture: normalized coordinates are taken to texels first, then over the target's guest
// size, offset to the texture's first texel in it (`ox`, `oy`).
void target_sample_transform(const GpuTextureDesc& texture, uint32_t target_w, uint32_t target_h,
                             float ox, float oy, float out[4]);

// --- shader texts -----------------------------------------------------------------------------

// The fixed vertex shader maps guest x to x × (2 / width) − 1 (y likewise, downwards), so the
// target's pixel centres sample guest pixel (x, y) at (x + 0.5, y + 0.5), where the software
// renderer samples it and where a vertex program's screen mapping puts it without a pixel shift.
extern const char kFixedVertexShader[];
extern const char kBlitVertexShader[];
extern const char kBlitPixelShader[];
// What the run-time compiler knows is found by compiling a shader that needs only that: the
// discard statement (a pixel shader, "ps_5_0") and a vertex shader's clip distance ("vs_5_0").
extern const char kDiscardProbeShader[];
extern const char kClipDistanceProbeShader[];
// The stub vertex shader whose signature an input layout of the program path is made against.
size_t input_stub_hlsl(uint32_t mask, char* out, size_t capacity);
// Appends printf-formatted text of one line (up to 767 characters; longer text is cut there).
void append_format(std::string& t, const char* format, ...) __attribute__((format(printf, 2, 3)));

