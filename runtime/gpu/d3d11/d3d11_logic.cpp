/*
 * Turns the guest's state snapshot `v`, surface and texture descriptions into the numbers, keys,
 * rectangles and shader text that a Direct3D 11 device takes, without calling Direct3D. The
 * translators for factors, operations and masks are the base: the blend and stencil predicates
 * work on their results, so unknown guest codes fall to the same defaults there. A clear runs from
 * clear_plan to clear_quad, which describes it as an ordinary draw. The target functions work on a
 * caller-owned array of TargetInfo and tell age by `last_frame`; present_source_note sets that
 * field, and the search by pitch depends on it.
 */
#include "runtime/gpu/d3d11/d3d11_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/gpu/gpu_mem.h"

namespace {

// Direct3D 11's numbers.
enum : int {
  // Values of D3D11_BLEND, which has no 12 or 13.
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
  kBlendSrcAlphaSat = 11,
  kBlendFactor = 14,
  kBlendInvFactor = 15,
};
// Values of D3D11_BLEND_OP. Subtract is source minus destination, reverse subtract destination
// minus source.
enum : int { kOpAdd = 1, kOpSubtract = 2, kOpRevSubtract = 3, kOpMin = 4, kOpMax = 5 };
// Values of D3D11_STENCIL_OP.
enum : int {
  kStencilKeep = 1,
  kStencilZero = 2,
  kStencilReplace = 3,
  kStencilIncrSat = 4,
  kStencilDecrSat = 5,
  kStencilInvert = 6,
  kStencilIncr = 7,
  kStencilDecr = 8,
};

// Rounds up: 1080 / 480 gives 3. `b` must not be 0, and a + b - 1 must fit 32 bits.
uint32_t ceil_div(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

}  // namespace

// The second target is keyed with blending off: only the write mask in v[11] counts, and the last
// word keeps its keys apart from the first target's.
BlendKey blend_key(const GpuStateSnapshot& s, bool second_target) {
  if (second_target) return BlendKey{{0, 0, 0, 0, s.v[11], 1}};
  const bool on = s.v[0] != 0;
  // With blending off the factors and the operation have no effect, so they are zeroed; otherwise
  // equal states would get different keys.
  return BlendKey{{s.v[0], on ? s.v[1] : 0, on ? s.v[2] : 0, on ? s.v[3] : 0, s.v[11], 0}};
}

// Whether the blend leaves exactly the source in the target: blending off, or source × 1 plus or
// minus destination × 0. Reverse subtract fails because it would store the negated source.
bool blend_stores_source(const GpuStateSnapshot& s) {
  if (s.v[0] == 0) return true;
  const int op = d3d_blend_op(s.v[3]);
  // Testing the colour factors is enough: the guest codes that translate to One or Zero do so for
  // the alpha channel too.
  return d3d_blend_factor(s.v[1], false) == kBlendOne &&
         d3d_blend_factor(s.v[2], false) == kBlendZero && (op == kOpAdd || op == kOpSubtract);
}

namespace {

// A blend factor's value when the source is (k, k, k, ka) in the colour channels (`alpha`
// false) or ka in the alpha channel: 0 or 1, or -1 when it depends on the destination or on the
// blend colour.
int factor_at(int factor, int k, int ka, bool alpha) {
  switch (factor) {
    case kBlendZero: return 0;
    case kBlendOne: return 1;
    case kBlendSrcColor: return alpha ? ka : k;
    case kBlendInvSrcColor: return 1 - (alpha ? ka : k);
    case kBlendSrcAlpha: return ka;
    case kBlendInvSrcAlpha: return 1 - ka;
    case kBlendSrcAlphaSat: return alpha ? 1 : (ka == 0 ? 0 : -1);  // min(ka, 1 - dest alpha)
    default: return -1;
  }
}

// Whether a channel whose source is k keeps every destination: min(1, d) and max(0, d) are d;
// d × 1 plus or minus 0 is d, the source term 0 when k is 0 (the factors are finite) or its factor
// is 0; and 1 × d (a source factor of the channel's own stored value) plus or minus d × 0 is d.
bool channel_keeps(int op, int source_factor, int dest_factor, int k, int ka, bool alpha) {
  const int own = alpha ? ka : k;
  // The multiply blend, for example: source factor DestColor, destination factor Zero. A source of
  // 1 gives 1 × d + 0 = d.
  const bool source_is_stored =
      own == 1 && source_factor == (alpha ? kBlendDestAlpha : kBlendDestColor) &&
      factor_at(dest_factor, k, ka, alpha) == 0;
  switch (op) {
    case kOpMin: return own == 1;
    case kOpMax: return own == 0;
    case kOpAdd:
      return source_is_stored || ((own == 0 || factor_at(source_factor, k, ka, alpha) == 0) &&
                                  factor_at(dest_factor, k, ka, alpha) == 1);
    // The result is destination minus source, so the source term has to vanish; a stored source
    // would give -d.
    case kOpRevSubtract:
      return (own == 0 || factor_at(source_factor, k, ka, alpha) == 0) &&
             factor_at(dest_factor, k, ka, alpha) == 1;
    // The result is source minus destination, so the destination can come back unnegated only
    // through the source term.
    case kOpSubtract: return source_is_stored;
    default: return false;
  }
}

}  // namespace

// Finds a source of zeros and ones that leaves the target unchanged: bit 0 of the answer is the
// colour, bit 1 the alpha, -1 means none. Colour and alpha must both hold for the same pair, since
// a colour factor may read the source alpha. SrcAlpha / InvSrcAlpha with add answers 0; DestColor
// / Zero answers 3, as both channels must be 1. v[0] is not looked at, so the answer applies to
// draws with blending on.
int blend_neutral_source(const GpuStateSnapshot& s) {
  const int op = d3d_blend_op(s.v[3]);
  const int fs = d3d_blend_factor(s.v[1], false), fd = d3d_blend_factor(s.v[2], false);
  const int fsa = d3d_blend_factor(s.v[1], true), fda = d3d_blend_factor(s.v[2], true);
  for (int bits = 0; bits < 4; ++bits) {
    const int k = bits & 1, ka = bits >> 1;
    if (channel_keeps(op, fs, fd, k, ka, false) && channel_keeps(op, fsa, fda, k, ka, true))
      return bits;
  }
  return -1;
}

// Whether the stencil buffer can change: stencil on, a write mask with a bit set in its low byte,
// and at least one of the three operations other than keep. An unknown operation code counts as
// keep.
bool stencil_writes(const GpuStateSnapshot& s, bool stencil_off) {
  if (s.v[18] == 0 || stencil_off || (s.v[22] & 0xFF) == 0) return false;
  for (int i = 23; i <= 25; ++i)
    if (d3d_stencil_op(s.v[i]) != kStencilKeep) return true;
  return false;
}

// Packs what a depth-stencil state object depends on. Fields without effect stay 0, so that
// equivalent states share a key. The stencil reference v[20] is left out, because Direct3D 11
// takes it when the state is bound, not in the object. A state field added to the object must be
// added here too, or two different states would share one key.
DepthStencilKey depth_stencil_key(const GpuStateSnapshot& s, bool has_depth) {
  DepthStencilKey k{};
  if (!has_depth) return k;
  k.w[0] = (s.v[8] ? 1u : 0u) | (s.v[10] ? 2u : 0u) | (s.v[18] ? 4u : 0u);
  k.w[1] = s.v[9];
  if (s.v[18]) {
    k.w[2] = s.v[19];
    // Two masks in one word: v[22] = 0xFF and v[21] = 0x0F give 0xFF0F.
    k.w[3] = ((s.v[22] & 0xFF) << 8) | (s.v[21] & 0xFF);
    k.w[4] = s.v[23];
    k.w[5] = (s.v[25] << 16) | (s.v[24] & 0xFFFF);
  }
  return k;
}

// The guest codes are OpenGL's. Direct3D 11 does not accept colour factors in the alpha equation,
// so with `alpha` set they become their alpha counterparts. The constant colour and constant alpha
// codes share one factor here; blend_factor_colour makes up the difference.
int d3d_blend_factor(uint32_t guest, bool alpha) {
  switch (guest) {
    case 0x0000: return kBlendZero;
    case 0x0300: return alpha ? kBlendSrcAlpha : kBlendSrcColor;
    case 0x0301: return alpha ? kBlendInvSrcAlpha : kBlendInvSrcColor;
    case 0x0302: return kBlendSrcAlpha;
    case 0x0303: return kBlendInvSrcAlpha;
    case 0x0304: return kBlendDestAlpha;
    case 0x0305: return kBlendInvDestAlpha;
    case 0x0306: return alpha ? kBlendDestAlpha : kBlendDestColor;
    case 0x0307: return alpha ? kBlendInvDestAlpha : kBlendInvDestColor;
    case 0x0308: return kBlendSrcAlphaSat;
    case 0x8001:
    case 0x8003: return kBlendFactor;
    case 0x8002:
    case 0x8004: return kBlendInvFactor;
    // Also the path of code 1, OpenGL's One.
    default: return kBlendOne;
  }
}

int d3d_blend_op(uint32_t guest) {
  switch (guest) {
    case 0x8007: return kOpMin;
    case 0x8008: return kOpMax;
    case 0x800A: return kOpSubtract;
    case 0x800B: return kOpRevSubtract;
    // Also the path of 0x8006, OpenGL's add.
    default: return kOpAdd;
  }
}

int d3d_stencil_op(uint32_t guest) {
  switch (guest) {
    case 0x0000: return kStencilZero;
    case 0x1E01: return kStencilReplace;
    case 0x1E02: return kStencilIncrSat;
    case 0x1E03: return kStencilDecrSat;
    case 0x150A: return kStencilInvert;
    case 0x8507: return kStencilIncr;
    case 0x8508: return kStencilDecr;
    // Also the path of 0x1E00, OpenGL's keep.
    default: return kStencilKeep;
  }
}

// Moves the guest's mask bits, red 16, green 8, blue 0 and alpha 24, to Direct3D's 1, 2, 4 and 8.
// Thus 0x01010101 gives 15 and 0x00010000 gives 1.
uint32_t d3d_write_mask(uint32_t m) {
  return ((m >> 16) & 1 ? 1u : 0u) | ((m >> 8) & 1 ? 2u : 0u) | (m & 1 ? 4u : 0u) |
         ((m >> 24) & 1 ? 8u : 0u);
}

void blend_factor_colour(const GpuStateSnapshot& s, float out[4]) {
  argb_to_floats(s.v[4], out);
  auto constant_alpha = [](uint32_t f) { return f == 0x8003 || f == 0x8004; };
  // Direct3D 11.0 has no constant-alpha factor, so the alpha is copied into the colour channels,
  // where the blend factor then reads it.
  if (constant_alpha(s.v[1]) || constant_alpha(s.v[2])) out[0] = out[1] = out[2] = out[3];
}

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The sum is
// made in double, as in float a value just below 0.5 would round up to 1.
int32_t polygon_offset_bias(float units) {
  if (std::isnan(units)) return 0;
  const double r = units >= 0 ? std::trunc(static_cast<double>(units) + 0.5)
                              : std::trunc(static_cast<double>(units) - 0.5);
  // Saturates before the cast, since converting an out-of-range floating value to an integer is
  // undefined.
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

// Intersects up to two guest rectangles with the target, in scaled pixels. The first is x, y,
// width, height in v[36] to v[39]; a zero size, or a corner at or past the right or bottom edge,
// leaves the whole target. The second is the packed limits in v[34] and v[35], skipped when both
// are 0 or bit 0 of v[33] is set.
Rect32 scissor_rect(uint32_t scale, uint32_t width, uint32_t height, const GpuStateSnapshot& s) {
  const int32_t S = static_cast<int32_t>(scale);
  const int32_t W = S * static_cast<int32_t>(width), H = S * static_cast<int32_t>(height);
  Rect32 r{0, 0, W, H};
  if (s.v[38] != 0 && s.v[39] != 0) {
    const int32_t x = S * static_cast<int32_t>(s.v[36]), y = S * static_cast<int32_t>(s.v[37]);
    if (x < W && y < H)
      r = {x, y, std::min(x + S * static_cast<int32_t>(s.v[38]), W),
           std::min(y + S * static_cast<int32_t>(s.v[39]), H)};
  }
  if ((s.v[34] != 0 || s.v[35] != 0) && (s.v[33] & 1) == 0) {
    // Each word holds the minimum in its low half and an inclusive maximum in its high half, hence
    // the + 1: v[34] = 0x013F0000 gives columns 0 to 320, or 0 to 640 at scale 2.
    const int32_t xmin = s.v[34] & 0xFFF, xmax = ((s.v[34] >> 16) & 0xFFF) + 1;
    const int32_t ymin = s.v[35] & 0xFFF, ymax = ((s.v[35] >> 16) & 0xFFF) + 1;
    if (xmax > xmin && ymax > ymin) {
      r.left = std::max(r.left, S * xmin);
      r.top = std::max(r.top, S * ymin);
      r.right = std::min(r.right, S * xmax);
      r.bottom = std::min(r.bottom, S * ymax);
      // When the two rectangles do not meet, the result collapses to an empty one instead of
      // having right before left.
      r.right = std::max(r.right, r.left);
      r.bottom = std::max(r.bottom, r.top);
    }
  }
  return r;
}

// The largest centred rectangle of the picture's aspect in a cw × ch area. A 1920 × 1200 area with
// `widescreen` gets 1920 × 1080 with 60 rows free above and below.
Viewport letterbox(int32_t cw, int32_t ch, uint32_t sw, uint32_t sh, bool widescreen) {
  const float aspect = widescreen || sh == 0 ? 1.7777778f
                                             : static_cast<float>(sw) / static_cast<float>(sh);
  const float fw = static_cast<float>(cw), fh = static_cast<float>(ch);
  float w, h;
  if (fw / fh <= aspect) {
    w = fw;
    h = fw / aspect;
  } else {
    h = fh;
    w = aspect * fh;
  }
  return Viewport{(fw - w) / 2, (fh - h) / 2, w, h};
}

// The smallest whole multiple of 640 × 480 that covers the monitor, held to 1 to 4; an unknown
// monitor size counts as 1920 × 1080.
uint32_t auto_render_scale(int32_t mw, int32_t mh, bool widescreen) {
  if (mw <= 0 || mh <= 0) {
    mw = 1920;
    mh = 1080;
  }
  uint32_t w = static_cast<uint32_t>(mw);
  const uint32_t h = static_cast<uint32_t>(mh);
  // A 4:3 picture does not use the sides of a wider monitor, so only its own width counts: 2560 ×
  // 1080 is reduced to 1440 and gives scale 3, where widescreen gives 4.
  if (!widescreen && w * 3 / 4 >= h) w = h * 4 / 3;
  const uint32_t s = std::max(ceil_div(h, 480), ceil_div(w, 640));
  return std::clamp(s, 1u, 4u);
}

uint32_t bounded_render_scale(uint32_t wanted, uint32_t width, uint32_t height) {
  const uint32_t side = std::max({width, height, 1u});
  // At least 1 even for a side above the limit, because std::clamp needs its upper bound not below
  // its lower one.
  const uint32_t limit = std::max(kD3dMaxTextureSize / side, 1u);
  return std::clamp(wanted, 1u, limit);
}

// A positive switch wins over the setting; when neither is positive, the monitor decides. The
// result carries both the bounded and the wanted scale, and whether they differ.
RenderScaleChoice choose_render_scale(int settings_scale, int64_t switch_scale, int32_t monitor_w,
                                      int32_t monitor_h, bool widescreen) {
  uint32_t scale = static_cast<uint32_t>(std::max(settings_scale, 0));
  // The cap keeps a huge switch value from wrapping to a small one in the 32-bit cast.
  if (switch_scale > 0) scale = static_cast<uint32_t>(std::min<int64_t>(switch_scale, 0xFFFF));
  if (scale == 0) scale = auto_render_scale(monitor_w, monitor_h, widescreen);
  const uint32_t bounded = bounded_render_scale(scale, 640, 480);
  return RenderScaleChoice{bounded, scale, bounded != scale};
}

// Widens each channel by repeating its top bits below, so that full stays full: 31 becomes 255 and
// 16 becomes 132. Alpha is opaque.
uint32_t r5g6b5_to_argb(uint32_t c) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
         ((b << 3) | (b >> 2));
}

ClearPlan clear_plan(uint32_t tw, uint32_t th, const GpuSurfaceDesc& surface,
                     const GpuStateSnapshot& s, uint32_t colour, uint32_t zs) {
  ClearPlan p{};
  p.colour = surface.bytes_per_pixel == 2 ? r5g6b5_to_argb(colour & 0xFFFF) : colour;
  // The corners are inclusive, the first in the low half of the word and the last in the high
  // half.
  p.x1 = s.v[26] & 0xFFFF;
  p.x2 = s.v[26] >> 16;
  p.y1 = s.v[27] & 0xFFFF;
  p.y2 = s.v[27] >> 16;
  // Two zero words stand for the whole target, not for its first pixel.
  if (s.v[26] == 0 && s.v[27] == 0) {
    p.x2 = tw ? tw - 1 : 0;
    p.y2 = th ? th - 1 : 0;
  }
  p.whole = p.x1 == 0 && p.y1 == 0 && p.x2 + 1 >= tw && p.y2 + 1 >= th;
  // With 24 bits the value holds depth above an 8-bit stencil: 0xFFFFFF00 is depth 0xFFFFFF and
  // stencil 0. With 16 bits there is no stencil.
  p.depth_bits = s.v[28] == 16 ? 16 : 24;
  if (p.depth_bits == 16) {
    p.depth = zs & 0xFFFF;
    p.stencil = 0;
  } else {
    p.depth = zs >> 8;
    p.stencil = zs & 0xFF;
  }
  return p;
}

void clear_quad(const ClearPlan& p, uint32_t flags, uint32_t depth_address, bool has_depth,
                GpuVertex out[6], GpuStateSnapshot* state) {
  // Guest pixel (x, y) is sampled at (x + 0.5, y + 0.5), as the software renderer samples it: the
  // quad from (x1, y1) to (x2 + 1, y2 + 1) covers exactly the columns x1..x2 and rows y1..y2, the
  // pixels the software renderer clears.
  const float l = static_cast<float>(p.x1), r = static_cast<float>(p.x2) + 1.0f;
  const float t = static_cast<float>(p.y1), b = static_cast<float>(p.y2) + 1.0f;
  const float xy[6][2] = {{l, t}, {r, t}, {r, b}, {l, t}, {r, b}, {l, b}};
  for (int i = 0; i < 6; ++i) {
    out[i] = GpuVertex{};
    out[i].x = xy[i][0];
    out[i].y = xy[i][1];
    // Depth stays in the buffer's integer units; a float holds 24-bit values exactly.
    out[i].z = static_cast<float>(p.depth);
    out[i].rhw = 1.0f;
    out[i].diffuse = p.colour;
    out[i].fog = 1.0f;
  }
  *state = GpuStateSnapshot{};
  uint32_t* v = state->v;
  // Flag bits 4 to 7 select red, green, blue and alpha and move to the guest mask positions that
  // d3d_write_mask reads; flags 0xF0 give 0x01010101.
  v[11] = ((flags >> 4) & 1 ? 1u << 16 : 0) | ((flags >> 5) & 1 ? 1u << 8 : 0) |
          ((flags >> 6) & 1 ? 1u : 0) | ((flags >> 7) & 1 ? 1u << 24 : 0);
  v[15] = has_depth ? depth_address : 0;
  // The test is enabled together with the write, because Direct3D writes no depth while the test
  // is off; the comparison 0x207, OpenGL's always, lets each pixel pass.
  v[8] = v[10] = flags & 1;
  v[9] = 0x207;
  v[18] = (flags >> 1) & 1;
  v[19] = 0x207;
  v[20] = p.stencil;
  v[21] = v[22] = 0xFF;
  v[23] = v[24] = 0x1E00;
  // Replace as the third operation stores the reference v[20], the clear's stencil value.
  v[25] = 0x1E01;
  v[28] = p.depth_bits;
}

// Deadlines advance by whole periods from the previous one, so small delays do not add up. With a
// period of 16, deadline 100 at time 110 gives 116. On the first call (deadline 0), with
// `no_pace`, or more than a period late, the result is `now`: at time 130 it is 130, without a
// burst of frames to catch up.
int64_t pace_next_deadline(int64_t deadline, int64_t now, int64_t period, bool no_pace) {
  int64_t base = no_pace ? now - period : deadline;
  if (base == 0 || now - base > period) base = now - period;
  return base + period;
}

// Leaves out the last 2 ms, as a sleep may overrun: 10 ms to go gives 8, while 2 ms or less, or a
// passed deadline, gives 0.
int64_t pace_sleep_ms(int64_t deadline, int64_t now, int64_t freq) {
  const int64_t wait = (deadline - now) * 1000 / freq;
  return wait > 2 ? wait - 2 : 0;
}

// Rounds up to a whole multiple of the stride, which need not be a power of two, then starts over
// at 0 if the data would pass the end: position 100 with stride 48 becomes 144. The caller must
// see that `bytes` itself fits the capacity.
uint64_t ring_place(uint64_t pos, uint64_t bytes, uint64_t stride, uint64_t capacity) {
  if (stride > 1) pos = (pos + stride - 1) / stride * stride;
  return pos + bytes > capacity ? 0 : pos;
}

// Finds the target a texture address lies in. Exact starts are tried over the whole array first,
// so that an earlier target whose range contains the address cannot take precedence. On -1 the
// offsets are not written.
int target_for_texture(const TargetInfo* t, int count, uint32_t frame, uint32_t address, float* ox,
                       float* oy) {
  // The unsigned difference stays right when the frame counter wraps.
  auto recent = [&](int i) { return frame - t[i].last_frame <= 300; };
  for (int i = 0; i < count; ++i)
    if (t[i].address == address && recent(i)) {
      *ox = *oy = 0;
      return i;
    }
  for (int i = 0; i < count; ++i) {
    if (!recent(i) || t[i].pitch == 0 || t[i].bytes_per_pixel == 0) continue;
    const uint32_t end = t[i].address + t[i].pitch * t[i].height;
    if (t[i].address <= address && address < end) {
      // Splits the byte distance into column and row: 2564 bytes with pitch 2560 and 4 bytes per
      // pixel is texel (1, 1).
      const uint32_t d = address - t[i].address;
      *ox = static_cast<float>((d % t[i].pitch) / t[i].bytes_per_pixel);
      *oy = static_cast<float>(d / t[i].pitch);
      return i;
    }
  }
  return -1;
}

// The least recently used target outside the two excluded ones; equal ages keep the lower index,
// and -1 means that none is left.
int target_victim(const TargetInfo* t, int count, uint32_t frame, int excluded_a, int excluded_b) {
  int victim = -1;
  uint32_t oldest = 0;
  for (int i = 0; i < count; ++i) {
    if (i == excluded_a || i == excluded_b) continue;
    const uint32_t age = frame - t[i].last_frame;
    if (victim < 0 || age > oldest) {
      victim = i;
      oldest = age;
    }
  }
  return victim;
}

// Follows the guest's device pointer to the semaphore address, checking each address before
// reading through it. 0 means not available, so it can be called before the title has set up its
// device.
uint32_t title_fence_semaphore() {
  if (!guest_word_ok(kTitleDevicePointer)) return 0;
  const uint32_t device = gpu_read32(kTitleDevicePointer);
  if (device < 0x10000 || !guest_word_ok(device + kDeviceSemaphoreOffset)) return 0;
  const uint32_t sem = gpu_read32(device + kDeviceSemaphoreOffset);
  // Accepts only a word-aligned address in the 64 MiB from 0x80000000.
  if (sem < 0x80000000u || sem > 0x83FFFFFFu || (sem & 3) != 0) return 0;
  return sem;
}

bool surface_size_fits(uint32_t w, uint32_t h, uint32_t scale) {
  return w != 0 && h != 0 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide &&
         uint64_t{w} * scale <= kD3dMaxTextureSize && uint64_t{h} * scale <= kD3dMaxTextureSize;
}

// A surface whose row is longer than its pitch is served by the existing target whatever its size,
// so such a width does not make the target grow.
bool target_serves(const TargetInfo& t, const GpuSurfaceDesc& s) {
  return uint64_t{s.width} * s.bytes_per_pixel > s.pitch ||
         (s.width <= t.width && s.height <= t.height);
}

// Takes the larger of each side, so surfaces of 640 × 240 and 320 × 480 at one address settle on
// 640 × 480 instead of replacing each other.
TargetInfo target_grown(const TargetInfo& old, const GpuSurfaceDesc& s, uint32_t frame) {
  return TargetInfo{s.address,           s.pitch, s.bytes_per_pixel, std::max(s.width, old.width),
                    std::max(s.height, old.height), frame};
}

// Keeps the current source unless its pitch differs from the displayed one; then takes the largest
// target of that pitch used in this very frame, the first of equals, or the current one if there
// is none.
int present_source_for_pitch(const TargetInfo* t, int count, uint32_t frame, uint32_t pitch,
                             int current) {
  if (pitch == 0 || current < 0 || t[current].pitch == pitch) return current;
  int best = -1;
  for (int i = 0; i < count; ++i) {
    if (t[i].last_frame != frame || t[i].pitch != pitch) continue;
    if (best < 0 ||
        uint64_t{t[i].width} * t[i].height > uint64_t{t[best].width} * t[best].height)
      best = i;
  }
  return best < 0 ? current : best;
}

void present_source_note(PresentSource& p, int index, TargetInfo& target, uint32_t frame) {
  target.last_frame = frame;
  const uint64_t area = uint64_t{target.width} * target.height;
  // On equal areas the later target wins, so of several full-size targets the last noted is
  // presented.
  if (area >= p.max_area) {
    p.max_area = area;
    p.index = index;
  }
}

void present_source_follow_pitch(PresentSource& p, const TargetInfo* targets, int count,
                                 uint32_t frame, uint32_t pitch) {
  p.index = present_source_for_pitch(targets, count, frame, pitch, p.index);
}

// The texture a stage samples, or null. With combiners the stage's mode is its 5-bit field of
// `stage_program`, bits 10 to 14 for stage 2, and only modes 1 to 3 count; without them only stage
// 0 can have a texture.
const GpuTextureDesc* draw_stage_texture(const GpuDrawArgs& a, int stage) {
  const GpuTextureDesc* tex = nullptr;
  uint32_t mode = 0;
  if (a.combiners) {
    tex = a.stages[stage];
    mode = (a.combiners->stage_program >> (5 * stage)) & 31;
  } else if (stage == 0 && a.simple_texture) {
    tex = a.simple_texture;
    mode = 1;
  }
  return tex && mode >= 1 && mode <= 3 ? tex : nullptr;
}

void target_sample_transform(const GpuTextureDesc& tex, uint32_t target_w, uint32_t target_h,
                             float ox, float oy, float out[4]) {
  const float sx = tex.normalized ? static_cast<float>(tex.width) : 1.0f;
  const float sy = tex.normalized ? static_cast<float>(tex.height) : 1.0f;
  const float rw = static_cast<float>(target_w), rh = static_cast<float>(target_h);
  out[0] = sx / rw;
  out[1] = sy / rh;
  out[2] = ox / rw;
  out[3] = oy / rh;
}

// Vertices arrive in screen space with 1/w in p.w. The position is multiplied by w again, so that
// the rasterizer's division restores the screen position while attributes interpolate with
// perspective. A p.w of 0 is replaced by 1 to avoid dividing by zero.
const char kFixedVertexShader[] =
    "cbuffer V : register(b0) { float4 vp; };\n"
    "struct I { float4 p : POSITION; float4 d : COLOR0; float4 s : COLOR1; float f : FOGC;\n"
    "           float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2; float4 t3 : "
    "TEXCOORD3; };\n"
    "struct O { float4 p : SV_Position; float4 d : COLOR0; float4 s : COLOR1; float f : FOGC;\n"
    "           float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2; float4 t3 : "
    "TEXCOORD3;\n"
    "           float wz : WDEPTH; };\n"
    "O main(I i) {\n"
    "  O o;\n"
    "  float w = 1 / (i.p.w + (float)(i.p.w == 0));\n"
    "  o.p = float4((i.p.x * vp.x - 1) * w, (1 - i.p.y * vp.y) * w, i.p.z * vp.z * w, w);\n"
    "  o.d = i.d; o.s = i.s; o.f = i.f;\n"
    "  o.t0 = i.t0; o.t1 = i.t1; o.t2 = i.t2; o.t3 = i.t3;\n"
    "  o.wz = w;\n"
    "  return o;\n"
    "}\n";

// Makes one triangle from the vertex ids without a vertex buffer: ids 0, 1 and 2 land at (-1, 1),
// (3, 1) and (-1, -3), which covers the whole viewport.
const char kBlitVertexShader[] =
    "struct O { float4 p : SV_Position; float2 u : TEXCOORD0; };\n"
    "O main(uint id : SV_VertexID) {\n"
    "  O o;\n"
    "  float2 t = float2((id << 1) & 2, id & 2);\n"
    "  o.u = t;\n"
    "  o.p = float4(t * float2(2, -2) + float2(-1, 1), 0, 1);\n"
    "  return o;\n"
    "}\n";

// r.xy scales the coordinates, so a blit can show just the top left part of the texture.
const char kBlitPixelShader[] =
    "cbuffer B : register(b0) { float4 r; };\n"
    "Texture2D t : register(t0); SamplerState s : register(s0);\n"
    "struct O { float4 p : SV_Position; float2 u : TEXCOORD0; };\n"
    "float4 main(O i) : SV_Target {\n"
    "  return float4(t.Sample(s, i.u * r.xy).rgb, 1);\n"
    "}\n";

const char kDiscardProbeShader[] =
    "float4 main(float4 p : SV_Position) : SV_Target { if (p.x < 1) discard; return p; }";

const char kClipDistanceProbeShader[] =
    "struct O { float4 p : SV_Position; float cd : SV_ClipDistance0; };\n"
    "O main(float4 v : V0) { O o; o.p = v; o.cd = v.z; return o; }";

// Writes a shader whose input has a float4 for each set bit of `mask`; 0x5 declares v0 and v2. The
// return value is the full length needed, and the text is complete only when that is below
// `capacity`.
size_t input_stub_hlsl(uint32_t mask, char* out, size_t capacity) {
  size_t n = 0;
  auto put = [&](const char* text) {
    const size_t len = std::strlen(text);
    // A piece that does not fit is skipped but still counted; as n only grows, no later piece is
    // written after a gap.
    if (n + len < capacity) std::memcpy(out + n, text, len);
    n += len;
  };
  put("struct I {");
  for (uint32_t i = 0; i < 16; ++i)
    if (mask & (1u << i)) {
      char line[48];
      std::snprintf(line, sizeof line, " float4 v%u : V%u;", i, i);
      put(line);
    }
  put(" }; float4 main(I i) : SV_Position { return 0; }");
  if (capacity) out[std::min(n, capacity - 1)] = '\0';
  return n;
}

void append_format(std::string& t, const char* format, ...) {
  char line[768];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  // vsnprintf returns the untruncated length, so the count is limited to the 767 characters the
  // buffer holds; an error appends nothing.
  if (n > 0) t.append(line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
}

