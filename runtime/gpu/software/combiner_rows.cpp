// The program of a flush through the register combiners (the state decoded once), the textures it
// samples decoded into host memory, and the row loop over pairs of SSE2 vectors that every
// processor runs (combiner_rows_avx2.cpp builds the same loop for AVX2).
#include "runtime/gpu/software/combiner_rows.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "runtime/core/guest_helpers.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/software/texture_decode.h"

// The decoded level 0 of each stage's texture, kept for the next flush's decode.
struct CombinerImages {
  std::vector<uint32_t> texels[4];
};

CombinerImages* combiner_images_make() { return new CombinerImages; }
void combiner_images_free(CombinerImages* images) { delete images; }

namespace {

// A texture is decoded for a flush when it has at most this many texels per pixel the flush may
// draw; a smaller draw samples it texel by texel (texture_stage_sample) instead.
constexpr uint64_t kDecodeTexelsPerPixel = 16;

bool pow2(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

CombinerWrap wrap_of(uint32_t mode, uint32_t n) {
  if (mode == 1) return pow2(n) ? CombinerWrap::kMask : CombinerWrap::kLanes;
  if (mode == 2) return pow2(n) ? CombinerWrap::kMirror : CombinerWrap::kLanes;
  return CombinerWrap::kClamp;
}

// Decodes the stage's texture for the row loop; false where its texels are sampled one by one
// (a stage that is not usable, a format the whole-image decode refuses, a texture too large for
// the flush).
bool texture_sampler(const Nv2aTextureStage& st, std::vector<uint32_t>& image, uint64_t pixels,
                     CombinerSampler* s) {
  if (!st.usable || st.width == 0 || st.height == 0 || st.width > kTextureMaxSize ||
      st.height > kTextureMaxSize)
    return false;
  const uint64_t texels = uint64_t{st.width} * st.height;
  if (texels > kDecodeTexelsPerPixel * pixels) return false;
  GpuTextureDesc d{};
  d.address = st.address;
  d.width = st.width;
  d.height = st.height;
  d.pitch = st.pitch;
  d.format = st.format;
  d.palette = st.palette;
  d.levels = 1;
  try {
    image.resize(texels);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!texture_decode_image(d, image.data())) return false;
  s->kind = CombinerSamplerKind::kTexture;
  s->scale = tex_format_pow2(st.format);
  const uint32_t mag = (st.filter >> 24) & 15, min = (st.filter >> 16) & 0xFF;
  s->bilinear = mag == 2 || min == 2 || min == 4 || min == 6;
  s->border_u = st.border_source && st.address_u == 4;
  s->border_v = st.border_source && st.address_v == 4;
  s->wrap_u = wrap_of(st.address_u, st.width);
  s->wrap_v = wrap_of(st.address_v, st.height);
  s->mode_u = st.address_u;
  s->mode_v = st.address_v;
  s->image = image.data();
  s->width = static_cast<int32_t>(st.width);
  s->height = static_cast<int32_t>(st.height);
  s->widthf = static_cast<float>(st.width);
  s->heightf = static_cast<float>(st.height);
  s->border_colour = st.border_color;
  return true;
}

// The program being made: the slots given out, which hold a value known for the flush (and
// which), and the registers' current values, renamed as the stages write them.
struct Build {
  CombinerProgram* p;
  bool fits = true;
  uint32_t next = kCombinerStartSlots;
  bool known[kCombinerSlots] = {};
  float value[kCombinerSlots] = {};
  uint16_t rgb[16] = {}, alpha[16] = {};  // register r's colour (three slots) and alpha
};

uint16_t slots(Build& b, uint32_t n) {
  if (b.next + n > kCombinerSlots) {
    b.fits = false;
    return 0;
  }
  const uint16_t s = static_cast<uint16_t>(b.next);
  b.next += n;
  return s;
}

// n known values in neighbouring slots.
uint16_t known(Build& b, const float* v, uint32_t n) {
  const uint16_t s = slots(b, n);
  if (!b.fits) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    b.known[s + i] = true;
    b.value[s + i] = v[i];
  }
  return s;
}

uint16_t known1(Build& b, float v) { return known(b, &v, 1); }

uint16_t known3(Build& b, float r, float g, float bl) {
  const float v[3] = {r, g, bl};
  return known(b, v, 3);
}

bool all_known(const Build& b, uint16_t s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!b.known[s + i]) return false;
  return true;
}

// An operation into n new slots; the start values its operands read are noted.
uint16_t emit(Build& b, uint8_t code, uint8_t param, uint32_t n, uint16_t a, uint32_t na,
              uint16_t bb = 0, uint32_t nb = 0, uint16_t c = 0, uint32_t nc = 0, uint16_t e = 0,
              uint32_t ne = 0) {
  CombinerProgram& p = *b.p;
  const uint16_t d = slots(b, n);
  if (!b.fits || p.op_count == kCombinerOps) {
    b.fits = false;
    return 0;
  }
  auto use = [&p](uint16_t s, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (s + i < kCombinerStartSlots) p.starts |= uint64_t{1} << (s + i);
  };
  use(a, na);
  use(bb, nb);
  use(c, nc);
  use(e, ne);
  p.ops[p.op_count++] = CombinerOp{code, param, d, a, bb, c, e};
  return d;
}

// Mapping m of one value, of three, or of one into three.
uint16_t map1(Build& b, uint16_t x, uint32_t m) {
  if (m == 6) return x;
  if (b.known[x]) return known1(b, combiner_map_input(b.value[x], m << 5));
  return emit(b, static_cast<uint8_t>(kCombinerMap + 3 * m), 0, 1, x, 1);
}

uint16_t map3(Build& b, uint16_t x, uint32_t m) {
  if (m == 6) return x;
  if (all_known(b, x, 3))
    return known3(b, combiner_map_input(b.value[x], m << 5),
                  combiner_map_input(b.value[x + 1], m << 5),
                  combiner_map_input(b.value[x + 2], m << 5));
  return emit(b, static_cast<uint8_t>(kCombinerMap + 3 * m + 1), 0, 3, x, 3);
}

uint16_t map_splat(Build& b, uint16_t x, uint32_t m) {
  if (b.known[x]) {
    const float v = combiner_map_input(b.value[x], m << 5);
    return known3(b, v, v, v);
  }
  return emit(b, static_cast<uint8_t>(kCombinerMap + 3 * m + 2), 0, 3, x, 1);
}

// An input: its slots, and whether map 0 (max(x, 0)) is still to be taken of them, which a
// product takes itself.
struct Operand {
  uint16_t slot;
  bool plus;
};

// An input byte read as colour and as alpha.
Operand read_rgb(Build& b, uint32_t byte) {
  const uint32_t r = byte & 15, m = (byte >> 5) & 7;
  if (byte & 0x10) return Operand{map_splat(b, b.alpha[r], m), false};
  if (m == 0 && !all_known(b, b.rgb[r], 3)) return Operand{b.rgb[r], true};
  return Operand{map3(b, b.rgb[r], m), false};
}

Operand read_alpha(Build& b, uint32_t byte) {
  const uint32_t r = byte & 15, m = (byte >> 5) & 7;
  const uint16_t x = (byte & 0x10) ? b.alpha[r] : static_cast<uint16_t>(b.rgb[r] + 2);
  if (m == 0 && !b.known[x]) return Operand{x, true};
  return Operand{map1(b, x, m), false};
}

// The input's value, map 0 taken.
uint16_t value(Build& b, const Operand& x, uint32_t n) {
  if (!x.plus) return x.slot;
  return n == 1 ? map1(b, x.slot, 0) : map3(b, x.slot, 0);
}

// x o y of n values.
template <typename Op>
uint16_t binary(Build& b, uint8_t code, uint32_t n, uint16_t x, uint16_t y, Op op) {
  if (all_known(b, x, n) && all_known(b, y, n)) {
    float v[3];
    for (uint32_t i = 0; i < n; ++i) v[i] = op(b.value[x + i], b.value[y + i]);
    return known(b, v, n);
  }
  return emit(b, code, 0, n, x, n, y, n);
}

uint16_t mul(Build& b, uint32_t n, uint16_t x, uint16_t y) {
  return binary(b, n == 1 ? kCombinerMul1 : kCombinerMul3, n, x, y,
                [](float u, float v) { return u * v; });
}

// The product of two inputs, map 0 taken in the product where it is still to be taken (the
// operands swapped where only the second has it: a product is the same either way round).
uint16_t mul(Build& b, uint32_t n, Operand x, Operand y) {
  if (!x.plus && !y.plus) return mul(b, n, x.slot, y.slot);
  if (!x.plus) std::swap(x, y);
  const uint8_t code = y.plus ? (n == 1 ? kCombinerMulPlusPlus1 : kCombinerMulPlusPlus3)
                              : (n == 1 ? kCombinerMulPlus1 : kCombinerMulPlus3);
  return emit(b, code, 0, n, x.slot, n, y.slot, n);
}

uint16_t add(Build& b, uint32_t n, uint16_t x, uint16_t y) {
  return binary(b, n == 1 ? kCombinerAdd1 : kCombinerAdd3, n, x, y,
                [](float u, float v) { return u + v; });
}

// Whether map 0 leaves the n known values as they are (every one above 0 or +0), so that an
// operation taking map 0 of its operands may take it of these too.
bool plus_keeps(const Build& b, uint16_t s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const float v = b.value[s + i];
    if (!(v > 0.0f) && !(v == 0.0f && !std::signbit(v))) return false;
  }
  return true;
}

// The operands of an operation that takes map 0 of all of them or of none: whether it takes it
// (every operand still to have it taken, or known and left as it is by it); where not, the map
// is taken of those still to have it before.
bool plus_operands(Build& b, uint32_t n, Operand* in, uint32_t count) {
  bool pending = false, all = true;
  for (uint32_t i = 0; i < count; ++i) {
    pending = pending || in[i].plus;
    all = all && (in[i].plus || (all_known(b, in[i].slot, n) && plus_keeps(b, in[i].slot, n)));
  }
  if (pending && all) return true;
  for (uint32_t i = 0; i < count; ++i) in[i] = Operand{value(b, in[i], n), false};
  return false;
}

// combiner_output_op o and the clamp to -1 .. 1 of n values of a x b + c x d (of a x b alone
// where single), map 0 taken of the operands where it is still to be taken.
uint16_t products(Build& b, uint32_t n, const Operand* operands, bool single, uint32_t o) {
  if (o != 1 && o != 2 && o != 3 && o != 4 && o != 6) o = 0;
  const uint32_t used = single ? 2 : 4;
  Operand in[4] = {operands[0], operands[1], operands[2], operands[3]};
  bool fold = true;
  for (uint32_t i = 0; i < used; ++i) fold = fold && all_known(b, in[i].slot, n);
  if (fold) {
    float v[3];
    for (uint32_t k = 0; k < n; ++k) {
      float x = b.value[in[0].slot + k] * b.value[in[1].slot + k];
      if (!single) x = x + b.value[in[2].slot + k] * b.value[in[3].slot + k];
      v[k] = clampf(combiner_output_op(x, o), -1.0f, 1.0f);
    }
    return known(b, v, n);
  }
  const bool plus = plus_operands(b, n, in, used);
  return emit(b, static_cast<uint8_t>(kCombinerProducts + 4 * o + (n == 3) + (plus ? 2 : 0)),
              single ? 1 : 0, n, in[0].slot, n, in[1].slot, n, single ? 0 : in[2].slot,
              single ? 0 : n, single ? 0 : in[3].slot, single ? 0 : n);
}

uint16_t dot(Build& b, Operand xo, Operand yo) {
  const uint16_t x = value(b, xo, 3), y = value(b, yo, 3);
  if (all_known(b, x, 3) && all_known(b, y, 3)) {
    const float* u = b.value + x;
    const float* v = b.value + y;
    const float t = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    return known3(b, t, t, t);
  }
  return emit(b, kCombinerDot, 0, 3, x, 3, y, 3);
}

// combiner_output_op o and the clamp to -1 .. 1 of n values.
uint16_t output(Build& b, uint32_t n, uint16_t x, uint32_t o) {
  if (o != 1 && o != 2 && o != 3 && o != 4 && o != 6) o = 0;
  if (all_known(b, x, n)) {
    float v[3];
    for (uint32_t i = 0; i < n; ++i)
      v[i] = clampf(combiner_output_op(b.value[x + i], o), -1.0f, 1.0f);
    return known(b, v, n);
  }
  return emit(b, static_cast<uint8_t>(kCombinerOut + 2 * o + (n == 3)), 0, n, x, n);
}

// The mux's select on spare 0's alpha: known (*sel) or a mask slot.
struct Select {
  bool known, value;
  uint16_t mask;
};

Select select_of(Build& b, uint16_t spare, bool by_half) {
  if (b.known[spare]) {
    const float a = b.value[spare];
    return Select{true, by_half ? a >= 0.5f : (sse_cvt_to_int32(a * 255.0f, 0, true) & 1) != 0, 0};
  }
  return Select{false, false,
                emit(b, by_half ? kCombinerMaskHalf : kCombinerMaskBit, 0, 1, spare, 1)};
}

// sel ? y : x of n values.
uint16_t choose(Build& b, uint32_t n, const Select& sel, uint16_t x, uint16_t y) {
  if (sel.known) return sel.value ? y : x;
  return emit(b, n == 1 ? kCombinerSelect1 : kCombinerSelect3, 0, n, x, n, y, n, sel.mask, 1);
}

// Register r's values.
void set_register(Build& b, uint32_t r, uint16_t rgb, uint16_t alpha) {
  b.rgb[r] = rgb;
  b.alpha[r] = alpha;
}

// The combiners of the state into ops; the texture stages' kinds are already decided.
void build_combiners(Build& b, const uint32_t* block) {
  CombinerProgram& p = *b.p;
  const uint16_t zero3 = known3(b, 0.0f, 0.0f, 0.0f), zero = known1(b, 0.0f);
  const uint16_t one = known1(b, 1.0f);
  for (uint32_t r = 0; r < 16; ++r) set_register(b, r, zero3, zero);
  for (const uint32_t r : {3u, 4u, 5u})
    set_register(b, r, static_cast<uint16_t>(4 * r), static_cast<uint16_t>(4 * r + 3));
  for (uint32_t t = 0; t < 4; ++t) {
    switch (p.samplers[t].kind) {
      case CombinerSamplerKind::kOpaqueBlack:
        set_register(b, 8 + t, zero3, one);
        break;
      case CombinerSamplerKind::kZero:
      case CombinerSamplerKind::kClipPlane:
        break;
      default:
        set_register(b, 8 + t, static_cast<uint16_t>(4 * (8 + t)),
                     static_cast<uint16_t>(4 * (8 + t) + 3));
        break;
    }
  }
  b.alpha[12] = (block[53] & 31) == 0 ? one : b.alpha[8];
  auto constants = [&b](uint32_t c0, uint32_t c1) {
    float v[4];
    argb_to_float4(c0, v);
    set_register(b, 1, known(b, v, 3), known1(b, v[3]));
    argb_to_float4(c1, v);
    set_register(b, 2, known(b, v, 3), known1(b, v[3]));
  };
  const uint32_t control = block[52];
  const uint32_t stages = (control & 0xFF) < 8 ? control & 0xFF : 8;
  for (uint32_t i = 0; i < stages; ++i) {
    constants(block[32 + ((control & 0x1000) ? i : 0)], block[40 + ((control & 0x10000) ? i : 0)]);
    const uint32_t ci = block[i], ai = block[8 + i], co = block[16 + i], ao = block[24 + i];
    Operand c[4], a[4];
    for (int k = 0; k < 4; ++k) {
      c[k] = read_rgb(b, ci >> (24 - 8 * k));
      a[k] = read_alpha(b, ai >> (24 - 8 * k));
    }
    Select sel{true, false, 0};
    if ((co | ao) & 0x4000) sel = select_of(b, b.alpha[12], (control & 0x100) != 0);
    // Colour, then alpha: each product and the sum or mux before the operation. Where only the
    // sum of the two products is written (or only a x b) it is one operation.
    const uint32_t cop = (co >> 15) & 7, aop = (ao >> 15) & 7;
    const uint32_t rgb_dest[3] = {(co >> 4) & 15, co & 15, (co >> 8) & 15};
    const uint32_t alpha_dest[3] = {(ao >> 4) & 15, ao & 15, (ao >> 8) & 15};
    uint16_t rgb_out[3] = {}, alpha_out[3] = {};
    auto stage_outputs = [&](uint32_t n, const Operand* in, const uint32_t* dest, uint32_t word,
                             uint32_t op, uint16_t* out) {
      const bool dots = n == 3 && (word & 0x3000) != 0, mux = (word & 0x4000) != 0;
      if (!dots && !mux && dest[0] == 0 && dest[1] == 0 && dest[2] != 0) {
        out[2] = products(b, n, in, false, op);
        return;
      }
      if (!dots && dest[0] != 0 && dest[1] == 0 && dest[2] == 0) {
        out[0] = products(b, n, in, true, op);
        return;
      }
      const uint16_t ab =
          (word & 0x2000) && n == 3 ? dot(b, in[0], in[1]) : mul(b, n, in[0], in[1]);
      const uint16_t cd =
          (word & 0x1000) && n == 3 ? dot(b, in[2], in[3]) : mul(b, n, in[2], in[3]);
      if (dest[0] != 0) out[0] = output(b, n, ab, op);
      if (dest[1] != 0) out[1] = output(b, n, cd, op);
      if (dest[2] != 0)
        out[2] = output(b, n, mux ? choose(b, n, sel, ab, cd) : add(b, n, ab, cd), op);
    };
    stage_outputs(3, c, rgb_dest, co, cop, rgb_out);
    stage_outputs(1, a, alpha_dest, ao, aop, alpha_out);
    // The writes in order, a later one to the same register winning; register 0 stays zero.
    if (rgb_dest[0] != 0) {
      b.rgb[rgb_dest[0]] = rgb_out[0];
      if (co & 0x80000) b.alpha[rgb_dest[0]] = static_cast<uint16_t>(rgb_out[0] + 2);
    }
    if (rgb_dest[1] != 0) {
      b.rgb[rgb_dest[1]] = rgb_out[1];
      if (co & 0x40000) b.alpha[rgb_dest[1]] = static_cast<uint16_t>(rgb_out[1] + 2);
    }
    if (rgb_dest[2] != 0) b.rgb[rgb_dest[2]] = rgb_out[2];
    for (int k = 0; k < 3; ++k)
      if (alpha_dest[k] != 0) b.alpha[alpha_dest[k]] = alpha_out[k];
    set_register(b, 0, zero3, zero);
  }
  const uint32_t f0 = block[48], f1 = block[49];
  if (f0 == 0 && f1 == 0) {
    p.out_rgb = b.rgb[12];
    p.out_alpha = b.alpha[12];
  } else {
    constants(block[50], block[51]);
    // Register 14 (spare 0 + specular) where an input reads it, register 15 (e x f, e and f
    // read before it) where one of a, b, c, d and g does.
    const uint32_t bytes[7] = {f0 >> 24, f0 >> 16, f0 >> 8, f0, f1 >> 24, f1 >> 16, f1 >> 8};
    bool sum = false, product = false;
    for (int k = 0; k < 7; ++k) {
      sum = sum || (bytes[k] & 15) == 14;
      product = product || (k != 4 && k != 5 && (bytes[k] & 15) == 15);
    }
    if (sum) {
      const uint8_t flags = static_cast<uint8_t>((f1 >> 5) & 7);
      const uint16_t x = b.rgb[12], y = b.rgb[5];
      uint16_t s;
      if (all_known(b, x, 3) && all_known(b, y, 3)) {
        float v[3];
        for (int k = 0; k < 3; ++k) {
          const float sp = (flags & 1) ? 1.0f - b.value[x + k] : b.value[x + k];
          const float sc = (flags & 2) ? 1.0f - b.value[y + k] : b.value[y + k];
          v[k] = (flags & 4) ? clampf(sp + sc, 0.0f, 1.0f) : sp + sc;
        }
        s = known(b, v, 3);
      } else {
        s = emit(b, kCombinerSum, flags, 3, x, 3, y, 3);
      }
      set_register(b, 14, s, zero);
    }
    if (product) {
      const Operand e = read_rgb(b, bytes[4]), f = read_rgb(b, bytes[5]);
      set_register(b, 15, mul(b, 3, e, f), zero);
    }
    Operand in[4];
    bool fold = true;
    for (int k = 0; k < 4; ++k) {
      in[k] = read_rgb(b, bytes[k]);
      fold = fold && all_known(b, in[k].slot, 3);
    }
    if (fold) {
      float v[3];
      for (int k = 0; k < 3; ++k) {
        const float x = b.value[in[0].slot + k];
        v[k] = x * b.value[in[1].slot + k] + (1.0f - x) * b.value[in[2].slot + k] +
               b.value[in[3].slot + k];
      }
      p.out_rgb = known(b, v, 3);
    } else {
      const bool plus = plus_operands(b, 3, in, 4);
      p.out_rgb = emit(b, kCombinerFinal, plus ? 1 : 0, 3, in[0].slot, 3, in[1].slot, 3, in[2].slot,
                       3, in[3].slot, 3);
    }
    p.out_alpha = value(b, read_alpha(b, bytes[6]), 1);
  }
  for (uint32_t i = 0; i < 3; ++i)
    if (p.out_rgb + i < kCombinerStartSlots) p.starts |= uint64_t{1} << (p.out_rgb + i);
  if (p.out_alpha < kCombinerStartSlots) p.starts |= uint64_t{1} << p.out_alpha;
}

}  // namespace

bool combiner_program_build(CombinerProgram* p, CombinerImages* images, uint64_t pixels) {
  const Nv2aState& s = nv2a_state();
  const uint32_t* block = s.combiners;
  *p = CombinerProgram{};
  const uint32_t modes = block[53];
  for (uint32_t t = 0; t < 4; ++t) {
    const uint32_t mode = (modes >> (5 * t)) & 31;
    const Nv2aTextureStage& st = s.texture_stages[t];
    CombinerSampler& sm = p->samplers[t];
    switch (mode) {
      case 0:
        sm.kind = CombinerSamplerKind::kOpaqueBlack;
        break;
      case 1:
      case 2:
      case 3:
        sm.kind = CombinerSamplerKind::kLanes;
        if (mode == 3 && st.cube_map) break;
        if (texture_sampler(st, images->texels[t], pixels, &sm)) sm.project = mode != 3;
        break;
      case 4:
        sm.kind = CombinerSamplerKind::kClampedCoords;
        break;
      case 5:
        sm.kind = CombinerSamplerKind::kClipPlane;
        for (uint32_t i = 0; i < 4; ++i)
          sm.kill_ge[i] = ((s.shader_clip_plane_mode >> (4 * t + i)) & 1) != 0;
        break;
      default:
        sm.kind = CombinerSamplerKind::kZero;
        break;
    }
  }
  Build b;
  b.p = p;
  build_combiners(b, block);
  if (!b.fits) return false;
  for (uint32_t i = kCombinerStartSlots; i < b.next; ++i) {
    if (!b.known[i]) continue;
    p->pool_slot[p->pool_count] = static_cast<uint16_t>(i);
    p->pool_value[p->pool_count++] = b.value[i];
  }
  // A stage is sampled where its colour is read, or where it may kill.
  for (uint32_t t = 0; t < 4; ++t)
    p->stage_needed[t] = ((p->starts >> (4 * (8 + t))) & 15) != 0 ||
                         p->samplers[t].kind == CombinerSamplerKind::kClipPlane;
  p->colour_any = (s.color_mask & 0x01010101) != 0;
  p->alpha_test = s.alpha_test_enable != 0;
  p->need_colour = p->colour_any || p->alpha_test;
  p->alpha_func = s.alpha_func;
  p->alpha_ref = static_cast<int32_t>(s.alpha_ref & 0xFF);
  p->depth_case = !s.depth_test_enable ? 8
                  : s.depth_func >= 0x200 && s.depth_func <= 0x206
                      ? static_cast<int>(s.depth_func - 0x200)
                      : 7;
  p->depth_mask = s.depth_mask != 0;
  p->zpass = s.zpass_count_enable != 0;
  p->blend = s.blend_enable && !(s.blend_sfactor == 1 && s.blend_dfactor == 0);
  p->blend_sfactor = s.blend_sfactor;
  p->blend_dfactor = s.blend_dfactor;
  p->blend_equation = s.blend_equation;
  argb_to_float4(s.blend_color, p->blend_colour);
  const uint32_t cm = s.color_mask;
  p->colour_mask = ((cm & 0x01000000) ? 0xFF000000u : 0) | ((cm & 0x00010000) ? 0x00FF0000u : 0) |
                   ((cm & 0x00000100) ? 0x0000FF00u : 0) | ((cm & 0x00000001) ? 0x000000FFu : 0);
  return true;
}

bool combiner_lane_sample(uint32_t stage, const float coords[4], float out[4]) {
  return texture_stage_sample(stage, coords, out);
}

int combiner_lane_wrap(int a, int n, uint32_t mode) { return texcoord_wrap(a, n, mode); }

void combiner_lane_store(const BoundSurface* surface, uint32_t x, uint32_t y, uint32_t colour,
                         CombinerCounts* counts) {
  PixelCounts pc{};
  pc.brightest = counts->brightest;
  pixel_write(*surface, x, y, colour, &pc);
  counts->stored += pc.stored;
  counts->brightest = pc.brightest;
}

// ---- the row loop over pairs of SSE2 vectors ----------------------------------------------------

namespace {

using V = __m128;
using VI = __m128i;
constexpr int kVectorLanes = 4;

inline VI as_int(V v) { return _mm_castps_si128(v); }
inline V as_float(VI v) { return _mm_castsi128_ps(v); }

inline V vset(float v) { return _mm_set1_ps(v); }
inline V vzero() { return _mm_setzero_ps(); }
inline V vadd(V a, V b) { return _mm_add_ps(a, b); }
inline V vsub(V a, V b) { return _mm_sub_ps(a, b); }
inline V vmul(V a, V b) { return _mm_mul_ps(a, b); }
inline V vdiv(V a, V b) { return _mm_div_ps(a, b); }
inline V vneg(V a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
inline V vmax(V a, V b) { return _mm_max_ps(a, b); }
inline V vmin(V a, V b) { return _mm_min_ps(a, b); }
// floor(x): below 2^23 the truncation, one less where it went up, with x's sign (floor(-0) is
// -0); at and above 2^23 (and NaN) x itself.
inline V vfloor(V x) {
  const V sign = _mm_set1_ps(-0.0f);
  const V t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
  const V down = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
  const V small = _mm_cmplt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(8388608.0f));
  const V r = _mm_or_ps(_mm_and_ps(small, down), _mm_andnot_ps(small, x));
  return _mm_or_ps(r, _mm_and_ps(x, sign));
}
inline VI vlt(V a, V b) { return as_int(_mm_cmplt_ps(a, b)); }
inline VI vle(V a, V b) { return as_int(_mm_cmple_ps(a, b)); }
inline VI vgt(V a, V b) { return as_int(_mm_cmpgt_ps(a, b)); }
inline VI vge(V a, V b) { return as_int(_mm_cmpge_ps(a, b)); }
inline VI veq(V a, V b) { return as_int(_mm_cmpeq_ps(a, b)); }
inline VI vneq(V a, V b) { return as_int(_mm_cmpneq_ps(a, b)); }
inline V vsel(VI m, V a, V b) {
  return _mm_or_ps(_mm_and_ps(as_float(m), a), _mm_andnot_ps(as_float(m), b));
}

inline VI viset(int32_t v) { return _mm_set1_epi32(v); }
inline VI vizero() { return _mm_setzero_si128(); }
inline VI viadd(VI a, VI b) { return _mm_add_epi32(a, b); }
inline VI visub(VI a, VI b) { return _mm_sub_epi32(a, b); }
// The low halves of the lanes' products: lanes 0 and 2, then 1 and 3, interleaved again.
inline VI vimul(VI a, VI b) {
  const VI even = _mm_mul_epu32(a, b);
  const VI odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}
inline VI viand(VI a, VI b) { return _mm_and_si128(a, b); }
inline VI vior(VI a, VI b) { return _mm_or_si128(a, b); }
template <int N>
inline VI visrl(VI a) {
  return _mm_srli_epi32(a, N);
}
template <int N>
inline VI visll(VI a) {
  return _mm_slli_epi32(a, N);
}
inline VI vigt(VI a, VI b) { return _mm_cmpgt_epi32(a, b); }
inline VI vieq(VI a, VI b) { return _mm_cmpeq_epi32(a, b); }
inline VI visel(VI m, VI a, VI b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}
inline VI vftoi(V a) { return _mm_cvttps_epi32(a); }
inline V vitof(VI a) { return _mm_cvtepi32_ps(a); }
inline VI vibits(V a) { return as_int(a); }
inline V vfbits(VI a) { return as_float(a); }
inline int vlanes(VI m) { return _mm_movemask_ps(as_float(m)); }
inline VI viota(int first) {
  return _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
}

inline V vload(const float* p) { return _mm_loadu_ps(p); }
inline void vstore(float* p, V v) { _mm_storeu_ps(p, v); }
inline VI viload(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const VI*>(p)); }
inline void vistore(int32_t* p, VI v) { _mm_storeu_si128(reinterpret_cast<VI*>(p), v); }
inline V vload_first(const float* p, int n) {
  if (n == 4) return _mm_loadu_ps(p);
  float v[4] = {};
  for (int i = 0; i < n; ++i) v[i] = p[i];
  return _mm_loadu_ps(v);
}
// The colour words byte by byte (4 bytes copied are one move), as the one-pixel path reads them.
inline VI viload_first(const uint8_t* p, int n) {
  if (n == 4) return _mm_loadu_si128(reinterpret_cast<const VI*>(p));
  uint32_t v[4] = {};
  for (int i = 0; i < n; ++i) std::memcpy(&v[i], p + 4 * i, 4);
  return _mm_loadu_si128(reinterpret_cast<const VI*>(v));
}
inline void vstore_lanes(float* p, V v, int m) {
  if (m == 15) return _mm_storeu_ps(p, v);
  float t[4];
  _mm_storeu_ps(t, v);
  for (int i = 0; i < 4; ++i)
    if (m & (1 << i)) p[i] = t[i];
}
inline void vistore_lanes(uint8_t* p, VI v, int m) {
  if (m == 15) return _mm_storeu_si128(reinterpret_cast<VI*>(p), v);
  uint32_t t[4];
  _mm_storeu_si128(reinterpret_cast<VI*>(t), v);
  for (int i = 0; i < 4; ++i)
    if (m & (1 << i)) std::memcpy(p + 4 * i, &t[i], 4);
}
inline VI vgather(const uint32_t* image, VI index) {
  int32_t at[4];
  uint32_t t[4];
  _mm_storeu_si128(reinterpret_cast<VI*>(at), index);
  for (int i = 0; i < 4; ++i) t[i] = image[at[i]];
  return _mm_loadu_si128(reinterpret_cast<const VI*>(t));
}
inline void vgather_pair(const uint32_t* image, int32_t, VI a, VI b, VI* ta, VI* tb) {
  *ta = vgather(image, a);
  *tb = vgather(image, b);
}

#include "runtime/gpu/software/combiner_lanes.inc"
#include "runtime/gpu/software/combiner_rows.inc"

}  // namespace

void combiner_rows_sse2(const CombinerProgram& p, const CombinerJob& j, const CombinerRow* rows,
                        int count, CombinerCounts* counts) {
  combiner_rows(p, j, rows, count, counts);
}
