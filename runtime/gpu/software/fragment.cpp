// The fragment operations, colour-surface binding and texture sampling of the software renderer.
#include <cmath>
#include <cstring>

#include "runtime/core/guest_helpers.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/software/texture_decode.h"

// The fragment stage's part of the GPU device: the device thread's.
struct SwFragmentState {
  SwStats stats = {};
  // Replaced by a successful surface_bind_colour; a refused bind leaves the earlier surface here.
  BoundSurface bound = {};
  bool swizzled_rt = false;  // swizzled colour surfaces are drawn
};

SwFragmentState* sw_fragment_state_make(const GpuConfig& config) {
  auto* f = new SwFragmentState;
  f->swizzled_rt = config.swizzled_rt;
  return f;
}

void sw_fragment_state_free(SwFragmentState* s) { delete s; }

namespace {

SwFragmentState& fragment() { return *gpu_device().fragment; }

// The fog registers hold floats as raw bits, and memcpy reinterprets them without breaking the
// aliasing rules.
float bits_float(uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

struct ConstEntry {
  uint32_t packed;
  float colour[4];
  bool valid;
};

// The calling thread's cache of unpacked combiner constants.
void unpack_constant(uint32_t v, float out[4]) {
  thread_local ConstEntry cache[16];
  // Direct-mapped slot: the four bytes are XORed and the low four bits kept, so 0xFF8040C0 folds
  // to 0xFF and lands in slot 15. A colliding constant replaces the old entry.
  ConstEntry& e = cache[(v ^ v >> 8 ^ v >> 16 ^ v >> 24) & 15];
  // Thread-local storage starts zeroed, so without the valid flag an unused slot would look like a
  // cached constant of 0.
  if (!e.valid || e.packed != v) {
    e.packed = v;
    argb_to_float4(v, e.colour);
    e.valid = true;
  }
  std::memcpy(out, e.colour, 16);
}

// Input byte of a combiner read from the register file.
void read_input(const float regs[16][4], uint32_t byte, bool alpha_input, float out[4]) {
  // Bits 0-3 pick the register, bit 4 its alpha and bits 5-7 the mapping. Higher bits are ignored,
  // which lets callers pass a shifted word without masking it.
  const float* r = regs[byte & 15];
  const bool select = (byte & 0x10) != 0;
  if (alpha_input) {
    // An alpha input without the select bit reads blue, not alpha. The one value fills all four
    // outputs, so callers can take element 0.
    const float v = combiner_map_input(select ? r[3] : r[2], byte);
    out[0] = out[1] = out[2] = out[3] = v;
    return;
  }
  for (int k = 0; k < 3; ++k) out[k] = combiner_map_input(select ? r[3] : r[k], byte);
  out[3] = combiner_map_input(r[3], byte);
}

}  // namespace

SwStats& sw_stats() { return fragment().stats; }

// ---- colour surface -----------------------------------------------------------------------------

uint32_t surface_bytes_per_pixel() { return nv2a_surface_bytes_per_pixel(); }

bool swizzled_rt_enabled() { return fragment().swizzled_rt; }

void swizzled_rt_setup(BoundSurface* out) {
  const uint32_t f = nv2a_state().surface_format;
  // Bits 8-11 of the format must equal 2, and the configuration must allow swizzled drawing;
  // otherwise the surface is treated as linear with zeroed masks and sizes.
  out->swizzled = swizzled_rt_enabled() && ((f >> 8) & 0xF) == 2;
  out->x_mask = out->y_mask = 0;
  out->swizzle_width = out->swizzle_height = 0;
  if (!out->swizzled) return;
  // The sizes are stored as powers of two: exponents 8 and 9 give a surface 256 wide and 512 high.
  out->swizzle_width = 1u << ((f >> 16) & 0xF);
  out->swizzle_height = 1u << ((f >> 24) & 0xF);
  swizzle_masks_of(out->swizzle_width, out->swizzle_height, &out->x_mask, &out->y_mask);
}

uint64_t surface_footprint_bytes(uint32_t bpp) {
  const Nv2aState& s = nv2a_state();
  BoundSurface probe{};
  swizzled_rt_setup(&probe);
  if (probe.swizzled) return uint64_t{probe.swizzle_width} * probe.swizzle_height * bpp;
  // Widened to 64 bits so that neither the row sum nor the products below wrap.
  const uint64_t rows = uint64_t{s.clip_y} + s.clip_h;
  // Also keeps rows - 1 from wrapping below zero.
  if (rows == 0) return 0;
  const uint64_t whole = rows * s.surface_pitch;
  const uint64_t last = (rows - 1) * s.surface_pitch + (uint64_t{s.clip_x} + s.clip_w) * bpp;
  // The last row can run past the pitch. With pitch 64, two rows and 20 pixels of 4 bytes, whole
  // is 128 but last is 64 + 80 = 144.
  return whole > last ? whole : last;
}

bool surface_bind_colour() {
  const Nv2aState& s = nv2a_state();
  // Built in a local and published at the end, so a failed bind never leaves a half-filled
  // surface.
  BoundSurface b{};
  b.guest = nv2a_dma_to_guest(s.surface_color_offset);
  b.bytes_per_pixel = surface_bytes_per_pixel();
  b.pitch = s.surface_pitch;
  swizzled_rt_setup(&b);
  const uint64_t n = surface_footprint_bytes(b.bytes_per_pixel);
  // The size test has to come first, because the cast would cut a larger footprint down to a small
  // one that might be accepted.
  if (n > 0xFFFFFFFFu || surface_range_refused(b.guest, static_cast<uint32_t>(n))) return false;
  // A surface with nothing to write still needs a valid start.
  if (n == 0 && !gpu_guest_range_ok(b.guest, 1)) return false;
  // pixel_write adds offsets to this pointer after testing just the clip rectangle and swizzled
  // size, so the range check above must cover that area.
  b.host = gpu_guest_ptr(b.guest);
  b.clip_x = s.clip_x;
  b.clip_y = s.clip_y;
  b.clip_w = s.clip_w;
  b.clip_h = s.clip_h;
  fragment().bound = b;
  return true;
}

const BoundSurface& bound_surface() { return fragment().bound; }

// ---- colours ------------------------------------------------------------------------------------

float clampf(float x, float lo, float hi) { return x < lo ? lo : x > hi ? hi : x; }


uint32_t argb_modulate(uint32_t t, const float col[4]) {
  float f[4];
  argb_to_float4(t, f);
  for (int k = 0; k < 4; ++k) f[k] *= col[k];
  return float4_to_argb(f);
}

// ---- register combiners -------------------------------------------------------------------------

float combiner_map_input(float x, uint32_t byte) {
  const float p = x > 0.0f ? x : 0.0f;
  // For x = 0.25, modes 0 to 7 give 0.25, 0.75, -0.5, 0.5, -0.25, 0.25, 0.25 and -0.25. Negative x
  // counts as 0 in modes 0 to 5; modes 6 and 7 keep the sign. Mode 1 alone also limits x to 1.
  switch ((byte >> 5) & 7) {
    case 0:
      return p;
    case 1:
      return 1.0f - clampf(x, 0.0f, 1.0f);
    case 2:
      return 2.0f * p - 1.0f;
    case 3:
      return 1.0f - 2.0f * p;
    case 4:
      return p - 0.5f;
    case 5:
      return 0.5f - p;
    case 6:
      return x;
    default:
      return -x;
  }
}

// Codes without a case leave x unchanged. The result is not limited here; combiner_evaluate clamps
// it to -1..1.
float combiner_output_op(float x, uint32_t op) {
  switch (op) {
    case 1:
      return x - 0.5f;
    case 2:
      return x * 2.0f;
    case 3:
      return (x - 0.5f) * 2.0f;
    case 4:
      return x * 4.0f;
    case 6:
      return x * 0.5f;
    default:
      return x;
  }
}

// Words of block, eight per table: 0 colour inputs, 8 alpha inputs, 16 colour outputs, 24 alpha
// outputs, 32 and 40 the constants for registers 1 and 2. Then come 48-49 final inputs, 50-51
// final constants, 52 control and 53 texture modes. Stages run in order over one register file, so
// a later stage sees what earlier ones wrote.
void combiner_evaluate(const uint32_t* block, const float diffuse[4], const float specular[4],
                       const float fog[4], const float textures[4][4], float out[4]) {
  float regs[16][4] = {};
  const uint32_t control = block[52];
  std::memcpy(regs[3], fog, 16);
  std::memcpy(regs[4], diffuse, 16);
  std::memcpy(regs[5], specular, 16);
  for (int t = 0; t < 4; ++t) std::memcpy(regs[8 + t], textures[t], 16);
  // Register 12 alpha starts as texture 0 alpha, or as 1 when stage 0 has mode 0.
  regs[12][3] = (block[53] & 31) == 0 ? 1.0f : textures[0][3];
  // Limited to 8 because each per-stage table has eight words; a larger count would read into the
  // next table.
  const uint32_t stages = (control & 0xFF) < 8 ? control & 0xFF : 8;
  for (uint32_t i = 0; i < stages; ++i) {
    // With control bit 0x1000 clear, all stages share the first constant; bit 0x10000 does the
    // same for register 2.
    unpack_constant(block[32 + ((control & 0x1000) ? i : 0)], regs[1]);
    unpack_constant(block[40 + ((control & 0x10000) ? i : 0)], regs[2]);
    const uint32_t ci = block[i], ai = block[8 + i], co = block[16 + i], ao = block[24 + i];
    float c[4][4], a[4][4];
    // All inputs are read before any output is stored, so the colour and alpha halves of a stage
    // see the same registers. Input 0 sits in the top byte of the word.
    for (int k = 0; k < 4; ++k) {
      read_input(regs, ci >> (24 - 8 * k), false, c[k]);
      read_input(regs, ai >> (24 - 8 * k), true, a[k]);
    }
    const float spare_alpha = regs[12][3];
    // Chooses between the two products when an output word has bit 0x4000. The test is either
    // alpha >= 0.5 or the low bit of alpha times 255: alpha 1.0 gives 255, which is odd, and
    // selects cd.
    const bool sel = (control & 0x100) ? spare_alpha >= 0.5f
                                       : (sse_cvt_to_int32(spare_alpha * 255.0f, 0, true) & 1) != 0;
    // Colour.
    float ab[3], cd[3], sum[3];
    for (int k = 0; k < 3; ++k) {
      ab[k] = c[0][k] * c[1][k];
      cd[k] = c[2][k] * c[3][k];
    }
    // The dot products replace the per-channel products before the sum is formed, so the sum uses
    // them too.
    if (co & 0x2000) ab[0] = ab[1] = ab[2] = c[0][0] * c[1][0] + c[0][1] * c[1][1] + c[0][2] * c[1][2];
    if (co & 0x1000) cd[0] = cd[1] = cd[2] = c[2][0] * c[3][0] + c[2][1] * c[3][1] + c[2][2] * c[3][2];
    const uint32_t cop = (co >> 15) & 7;
    for (int k = 0; k < 3; ++k) {
      // The sum must be taken from the raw products; after the next two lines they are already
      // scaled and clamped. With products 0.5 and 0.25 and a doubling op, the sum is 0.75 * 2,
      // clamped to 1.
      sum[k] = (co & 0x4000) ? (sel ? cd[k] : ab[k]) : ab[k] + cd[k];
      ab[k] = clampf(combiner_output_op(ab[k], cop), -1.0f, 1.0f);
      cd[k] = clampf(combiner_output_op(cd[k], cop), -1.0f, 1.0f);
      sum[k] = clampf(combiner_output_op(sum[k], cop), -1.0f, 1.0f);
    }
    // Alpha.
    const uint32_t aop = (ao >> 15) & 7;
    const float aab0 = a[0][0] * a[1][0], acd0 = a[2][0] * a[3][0];
    const float asum = clampf(combiner_output_op((ao & 0x4000) ? (sel ? acd0 : aab0) : aab0 + acd0, aop), -1.0f, 1.0f);
    const float aab = clampf(combiner_output_op(aab0, aop), -1.0f, 1.0f);
    const float acd = clampf(combiner_output_op(acd0, aop), -1.0f, 1.0f);
    auto put_rgb = [&](uint32_t dest, const float v[3], bool blue_to_alpha) {
      float* r = regs[dest & 15];
      r[0] = v[0];
      r[1] = v[1];
      r[2] = v[2];
      if (blue_to_alpha) r[3] = v[2];
    };
    // Store order matters when destinations coincide: the sum overwrites cd, which overwrites ab.
    // The alpha stores come afterwards and so override a blue-to-alpha copy.
    put_rgb((co >> 4) & 15, ab, (co & 0x80000) != 0);
    put_rgb(co & 15, cd, (co & 0x40000) != 0);
    put_rgb((co >> 8) & 15, sum, false);
    regs[(ao >> 4) & 15][3] = aab;
    regs[ao & 15][3] = acd;
    regs[(ao >> 8) & 15][3] = asum;
    // Register 0 reads as zero in the next stage, so an output sent there is discarded.
    std::memset(regs[0], 0, 16);
  }
  const uint32_t f0 = block[48], f1 = block[49];
  // With both final words zero, register 12 is the result.
  if (f0 != 0 || f1 != 0) {
    unpack_constant(block[50], regs[1]);
    unpack_constant(block[51], regs[2]);
    for (int k = 0; k < 3; ++k) {
      const float sp = (f1 & 0x20) ? 1.0f - regs[12][k] : regs[12][k];
      const float sc = (f1 & 0x40) ? 1.0f - regs[5][k] : regs[5][k];
      // Register 14 must be ready before the e and f inputs are read, and register 15, their
      // product, before the final inputs, since those inputs may name them.
      regs[14][k] = (f1 & 0x80) ? clampf(sp + sc, 0.0f, 1.0f) : sp + sc;
    }
    regs[14][3] = 0.0f;
    float e[4], f[4];
    read_input(regs, f1 >> 24, false, e);
    read_input(regs, f1 >> 16, false, f);
    for (int k = 0; k < 3; ++k) regs[15][k] = e[k] * f[k];
    regs[15][3] = 0.0f;
    float in[4][4];
    // The first input blends the second and third, and the fourth is added: inputs 0.25, 1, 0 and
    // 0.1 give 0.25 + 0 + 0.1 = 0.35.
    for (int k = 0; k < 4; ++k) read_input(regs, f0 >> (24 - 8 * k), false, in[k]);
    for (int k = 0; k < 3; ++k)
      out[k] = in[0][k] * in[1][k] + (1.0f - in[0][k]) * in[2][k] + in[3][k];
    float g[4];
    read_input(regs, f1 >> 8, true, g);
    out[3] = g[0];
  } else {
    std::memcpy(out, regs[12], 16);
  }
  // Stage results may be negative and the final sum may exceed 1, so the range is enforced once
  // here.
  for (int k = 0; k < 4; ++k) out[k] = clampf(out[k], 0.0f, 1.0f);
}

// ---- fog, tests, blending -----------------------------------------------------------------------

float fog_factor(float c) {
  const Nv2aState& s = nv2a_state();
  if (!s.fog_enable) return 1.0f;
  const float bias = bits_float(s.fog_bias), scale = bits_float(s.fog_scale);
  float f;
  // At c = 0 both exponential forms reduce to bias - 0.5, so a bias of 1.5 means no fog there. The
  // linear form with scale -0.5, bias 2 and c = 1 gives 0.5.
  if (s.fog_mode == 0x800 || s.fog_mode == 0x802)
    f = std::exp2(scale * c * 16.0f) + bias - 1.5f;
  else if (s.fog_mode == 0x801 || s.fog_mode == 0x803)
    f = std::exp2(-c * c * scale * scale * 32.0f) + bias - 1.5f;
  else
    f = scale * c + bias - 1.0f;
  if (s.fog_mode >= 0x802 && s.fog_mode <= 0x804) f = std::fabs(f);
  // NaN gives the same factor as disabled fog.
  if (std::isnan(f)) return 1.0f;
  if (f < 0.0f) return 0.0f;
  return f < 1.0f ? f : 1.0f;
}

bool alpha_test_pass(float a) {
  const Nv2aState& s = nv2a_state();
  // Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. A NaN lies below every reference,
  // so the less-than tests pass it.
  const int r = sse_cvt_to_int32(a * 255.0f + 0.5f, 0, true);  // NaN: INT32_MIN
  const int ref = static_cast<int>(s.alpha_ref & 0xFF);
  switch (s.alpha_func) {
    case 0x200:
      return false;
    case 0x201:
      return r < ref;
    case 0x202:
      return r == ref;
    case 0x203:
      return r <= ref;
    case 0x204:
      return r > ref;
    case 0x205:
      return r != ref;
    case 0x206:
      return r >= ref;
    default:
      return true;
  }
}

bool depth_test_pass(float z, float stored) {
  return depth_compare(nv2a_state().depth_func, z, stored);
}

void blend_factor(uint32_t code, const float src[4], const float dst[4], float out[4]) {
  float k[4];
  argb_to_float4(nv2a_state().blend_color, k);
  for (int i = 0; i < 4; ++i) {
    float v;
    // Codes without a case, 1 among them, give a factor of 1.
    switch (code) {
      case 0:
        v = 0.0f;
        break;
      case 0x300:
        v = src[i];
        break;
      case 0x301:
        v = 1.0f - src[i];
        break;
      case 0x302:
        v = src[3];
        break;
      case 0x303:
        v = 1.0f - src[3];
        break;
      case 0x304:
        v = dst[3];
        break;
      case 0x305:
        v = 1.0f - dst[3];
        break;
      case 0x306:
        v = dst[i];
        break;
      case 0x307:
        v = 1.0f - dst[i];
        break;
      case 0x308:
        // Colour takes the smaller of source alpha and one minus destination alpha, alpha takes 1:
        // alphas 0.8 and 0.5 give 0.5, 0.5, 0.5, 1.
        v = i < 3 ? (src[3] < 1.0f - dst[3] ? src[3] : 1.0f - dst[3]) : 1.0f;
        break;
      case 0x8001:
        v = k[i];
        break;
      case 0x8002:
        v = 1.0f - k[i];
        break;
      case 0x8003:
        v = k[3];
        break;
      case 0x8004:
        v = 1.0f - k[3];
        break;
      default:
        v = 1.0f;
        break;
    }
    out[i] = v;
  }
}

void pixel_write(const BoundSurface& b, uint32_t x, uint32_t y, uint32_t c, PixelCounts* counts) {
  const Nv2aState& s = nv2a_state();
  if (x < b.clip_x || x >= b.clip_x + b.clip_w || y < b.clip_y || y >= b.clip_y + b.clip_h) return;
  if (b.swizzled && (x >= b.swizzle_width || y >= b.swizzle_height)) return;
  const uint32_t bpp = b.bytes_per_pixel;
  // Counting precedes blending and masking, so brightest holds the incoming colour and a fully
  // masked pixel still counts. A caller's counts object replaces the shared statistics. Colours
  // compare as 24-bit integers, so 0x010000 beats 0x00FFFF.
  if (counts) {
    ++counts->stored;
    if ((c & 0xFFFFFF) > (counts->brightest & 0xFFFFFF)) counts->brightest = c;
  } else {
    SwStats& stats = fragment().stats;
    ++stats.pixels_stored;
    if ((c & 0xFFFFFF) > (stats.brightest & 0xFFFFFF)) stats.brightest = c;
  }
  // A swizzled position spreads the bits of x and y over their masks. A linear one is a byte
  // offset: x = 2, y = 3, pitch 2560 and 4 bytes per pixel give 7688.
  const uint64_t element = b.swizzled ? uint64_t{bits_deposit(x, b.x_mask) | bits_deposit(y, b.y_mask)} * bpp
                                      : uint64_t{y} * b.pitch + uint64_t{x} * bpp;
  uint8_t* p = b.host + element;
  auto read_dest = [&](uint32_t alpha16) -> uint32_t {
    if (bpp == 4) {
      uint32_t d;
      std::memcpy(&d, p, 4);
      return d;
    }
    if (bpp == 2) {
      uint16_t d;
      std::memcpy(&d, p, 2);
      // The 5:6:5 fields are shifted up with zero low bits, so a stored 0xFFFF reads back as
      // 0xF8FCF8. The format has no alpha, hence the caller supplies it.
      return alpha16 | uint32_t{(d >> 11) & 31u} << 19 | uint32_t{(d >> 5) & 63u} << 10 |
             uint32_t{d & 31u} << 3;
    }
    return 0xFF000000u;
  };
  if (s.blend_enable && !(s.blend_sfactor == 1 && s.blend_dfactor == 0)) {
    float src[4], dst[4], sf[4], df[4], r[4];
    argb_to_float4(c, src);
    argb_to_float4(read_dest(0xFF000000u), dst);
    blend_factor(s.blend_sfactor, src, dst, sf);
    blend_factor(s.blend_dfactor, src, dst, df);
    for (int k = 0; k < 4; ++k) {
      // Minimum and maximum ignore the blend factors; an unlisted equation adds.
      switch (s.blend_equation) {
        case 0x8007:
          r[k] = src[k] < dst[k] ? src[k] : dst[k];
          break;
        case 0x8008:
          r[k] = src[k] > dst[k] ? src[k] : dst[k];
          break;
        case 0x800A:
          r[k] = src[k] * sf[k] - dst[k] * df[k];
          break;
        case 0x800B:
          r[k] = dst[k] * df[k] - src[k] * sf[k];
          break;
        default:
          r[k] = src[k] * sf[k] + dst[k] * df[k];
          break;
      }
    }
    c = float4_to_argb(r);
  }
  const uint32_t cm = s.color_mask;
  // Bit 0 of each mask byte enables one channel. 0x00010101 builds m = 0x00FFFFFF, which keeps the
  // destination alpha and needs a read before the write.
  if ((cm & 0x01010101) != 0x01010101) {
    uint32_t m = 0;
    if (cm & 0x01000000) m |= 0xFF000000u;
    if (cm & 0x00010000) m |= 0x00FF0000u;
    if (cm & 0x00000100) m |= 0x0000FF00u;
    if (cm & 0x00000001) m |= 0x000000FFu;
    if (m == 0) return;
    c = (read_dest(0) & ~m) | (c & m);
  }
  if (bpp == 4) {
    std::memcpy(p, &c, 4);
  } else if (bpp == 2) {
    const uint16_t v = static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
    std::memcpy(p, &v, 2);
  }
}

// ---- texture sampling ---------------------------------------------------------------------------

bool texel_fetch(uint32_t stage, uint32_t face, int x, int y, uint32_t* out) {
  if (stage > 3) return false;
  return texel_fetch_stage(nv2a_state().texture_stages[stage], face, x, y, out);
}

bool tex0_texel_fetch(int x, int y, uint32_t* out) { return texel_fetch(0, 0, x, y, out); }

void texture_sample_2d(uint32_t stage, uint32_t face, float u, float v, float out[4]) {
  const Nv2aTextureStage& st = nv2a_state().texture_stages[stage & 3];
  // Coordinates for these formats are fractions of the size and become texels here; 0.5 on a width
  // of 256 is 128. Other formats already use texels.
  if (tex_format_pow2(st.format)) {
    u *= static_cast<float>(st.width);
    v *= static_cast<float>(st.height);
  }
  const uint32_t mag = (st.filter >> 24) & 15, min = (st.filter >> 16) & 0xFF;
  auto texel = [&](int x, int y, float c[4]) {
    uint32_t t;
    // A failed fetch yields opaque white, which leaves a later multiplication unchanged.
    if (texel_fetch(stage, face, x, y, &t))
      argb_to_float4(t, c);
    else
      c[0] = c[1] = c[2] = c[3] = 1.0f;
  };
  // No level of detail is worked out, so a linear setting in either filter turns on four-texel
  // blending.
  if (mag == 2 || min == 2 || min == 4 || min == 6) {
    // Texel centres lie at half units: u = 10.25 gives x0 = 9 and fx = 0.75, so texel 10 gets
    // three quarters of the weight.
    const float fu = std::floor(u - 0.5f), fv = std::floor(v - 0.5f);
    const float fx = u - 0.5f - fu, fy = v - 0.5f - fv;
    const int x0 = sse_cvt_to_int32(fu, 0, true), y0 = sse_cvt_to_int32(fv, 0, true);
    float t00[4], t10[4], t01[4], t11[4];
    texel(x0, y0, t00);
    texel(x0 + 1, y0, t10);
    texel(x0, y0 + 1, t01);
    texel(x0 + 1, y0 + 1, t11);
    for (int k = 0; k < 4; ++k)
      out[k] = (t00[k] * (1.0f - fx) + t10[k] * fx) * (1.0f - fy) +
               (t01[k] * (1.0f - fx) + t11[k] * fx) * fy;
    return;
  }
  texel(sse_cvt_to_int32(std::floor(u), 0, true), sse_cvt_to_int32(std::floor(v), 0, true), out);
}

// False means the pixel is to be dropped, which happens in mode 5 alone. Each stage has a five-bit
// mode field, so stage 2 uses bits 10 to 14.
bool texture_stage_sample(uint32_t stage, const float c[4], float out[4]) {
  const Nv2aState& s = nv2a_state();
  const uint32_t mode = (s.combiners[53] >> (5 * stage)) & 31;
  switch (mode) {
    case 0:
      out[0] = out[1] = out[2] = 0.0f;
      out[3] = 1.0f;
      return true;
    case 1:
    case 2: {
      // A zero q is replaced by 1 to avoid dividing by zero.
      const float q = c[3] == 0.0f ? 1.0f : c[3];
      texture_sample_2d(stage, 0, c[0] / q, c[1] / q, out);
      return true;
    }
    case 3: {
      const Nv2aTextureStage& st = s.texture_stages[stage];
      if (!st.cube_map) {
        texture_sample_2d(stage, 0, c[0], c[1], out);
        return true;
      }
      const float as = std::fabs(c[0]), at = std::fabs(c[1]), ar = std::fabs(c[2]);
      uint32_t face;
      float ma, un, vn;
      // The largest axis picks the face, ties going to the first and then the second axis. (0.5,
      // -1, 0.25) selects face 3 with un = 0.5 and vn = -0.25, sampled at 0.75, 0.375.
      if (as >= at && as >= ar) {
        ma = as;
        face = c[0] > 0.0f ? 0 : 1;
        un = c[0] > 0.0f ? -c[2] : c[2];
        vn = -c[1];
      } else if (at >= ar) {
        ma = at;
        face = c[1] > 0.0f ? 2 : 3;
        un = c[0];
        vn = c[1] > 0.0f ? c[2] : -c[2];
      } else {
        ma = ar;
        face = c[2] > 0.0f ? 4 : 5;
        un = c[2] > 0.0f ? c[0] : -c[0];
        vn = -c[1];
      }
      // Reached with a zero vector, which then samples the middle of face 1.
      if (ma == 0.0f) ma = 1.0f;
      // What is passed on as face is this offset, not the face number.
      const uint64_t face_offset = uint64_t{face} * texture_image_bytes(st);
      texture_sample_2d(stage, static_cast<uint32_t>(face_offset), (un / ma + 1.0f) / 2.0f,
                        (vn / ma + 1.0f) / 2.0f, out);
      return true;
    }
    case 4:
      for (int k = 0; k < 4; ++k) out[k] = clampf(c[k], 0.0f, 1.0f);
      return true;
    case 5:
      for (uint32_t i = 0; i < 4; ++i) {
        // Each stage owns four bits, one per coordinate. A set bit drops the pixel when the
        // coordinate is >= 0, a clear bit when it is negative.
        const bool ge = ((s.shader_clip_plane_mode >> (4 * stage + i)) & 1) != 0;
        if (ge ? c[i] >= 0.0f : c[i] < 0.0f) return false;
      }
      out[0] = out[1] = out[2] = out[3] = 0.0f;
      return true;
    default:
      out[0] = out[1] = out[2] = out[3] = 0.0f;
      return true;
  }
}
