// Small routines that translated guest code calls for x87, flag, SSE and MMX operations whose
// meaning is too involved to emit inline at every site.
//
// Everything here is header-only and inline: translated code calls these on hot paths. Each
// routine is a pure function of its arguments, except where it takes the caller's GuestContext
// or touches guest memory through guest_base.
//
// Doubles stand for x87 registers. The float formulas are written in a fixed order of operations
// and must be compiled without contraction (-ffp-contract=off) or fast-math, so that every build
// gives the same bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"

// Scale of the x87's argument reduction error: FSIN and friends behave as if the operand were
// x * (1 + kX87TrigK): the FPU reduces its argument by an approximation of pi, not pi itself.
inline constexpr double kX87TrigK = 1.2874146789751208e-21;
inline constexpr double kX87PiOver4 = 0.7853981633974483;
// Below this the correction b = x * K is applied to first order only.
inline constexpr double kX87TrigSmallB = 1.4901161193847656e-08;       // 2^-26
inline constexpr double kX87TwoPow63 = 9.223372036854776e18;           // 2^63
inline constexpr double kX87SingleMax = 3.4028234663852886e38;         // largest finite float
inline constexpr double kX87SingleMinNormal = 1.1754943508222875e-38;  // smallest normal float

// ----------------------------------------------------------------------------------------------
// x87
// ----------------------------------------------------------------------------------------------

// Precision control 24 bits. Inside the single-precision range this is a plain conversion to
// float and back (nearest, ties to even). Outside it the x87 still has its wide exponent, so only
// the significand is rounded to 24 bits: no overflow to infinity and no denormal.
inline double x87_round_to_single(double x) {
  double mag = std::fabs(x);
  if (x == 0.0 || std::isnan(x) || std::isinf(x) ||
      (mag >= kX87SingleMinNormal && mag <= kX87SingleMax)) {
    return static_cast<double>(static_cast<float>(x));
  }
  int e = 0;
  double m = std::frexp(x, &e);
  return std::ldexp(static_cast<double>(static_cast<float>(m)), e);
}

// One x87 arithmetic step at 24-bit precision control, rounded once from the exact result.
//
// x87_round_to_single(a op b) rounds twice: to the double, then to 24 bits. When both operands
// carry at most 24 significant bits (floats, results of earlier 24-bit steps) that is harmless:
// the 53-bit double is wide enough (at least 2 * 24 + 2 bits) for the two roundings to agree. An
// operand with more bits (an integer from FILD beyond 2^24, a 64-bit real, a result of a wider
// precision control) can put the double exactly on a midpoint between two floats that the exact
// result is not on, and the second rounding then goes the wrong way. These routines find the
// exact result's side of the double (its error term, computed without fused multiply-add) and
// round the double to odd first, which makes the final rounding the x87's single one.
namespace x87_exact {

// head + tail == a + b exactly.
inline void two_sum(double a, double b, double* head, double* tail) {
  double s = a + b;
  double bb = s - a;
  *head = s;
  *tail = (a - (s - bb)) + (b - bb);
}

// hi + lo == a with hi holding the upper 26 bits of the significand.
inline void split(double a, double* hi, double* lo) {
  double t = 134217729.0 * a;  // 2^27 + 1
  *hi = t - (t - a);
  *lo = a - *hi;
}

// Operands in this range give an error term that neither overflows nor underflows (the split
// scales by 2^27; the smallest partial product is some 2^-104 of the product).
inline bool product_is_safe(double a, double b) {
  double fp = std::fabs(a * b);
  return std::fabs(a) < 0x1p995 && std::fabs(b) < 0x1p995 && fp < 0x1p1000 && fp > 0x1p-900;
}

// head + tail == a * b exactly (a, b inside product_is_safe).
inline void two_product(double a, double b, double* head, double* tail) {
  double p = a * b;
  double ah = 0.0;
  double al = 0.0;
  double bh = 0.0;
  double bl = 0.0;
  split(a, &ah, &al);
  split(b, &bh, &bl);
  *head = p;
  *tail = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// The double with an odd last bit of head and its neighbour towards the exact result, which lies
// above head when side > 0 and below it when side < 0; head itself when side is 0 (exact).
inline double round_to_odd(double head, double side) {
  if (side == 0.0 || !std::isfinite(head)) return head;
  uint64_t bits = 0;
  std::memcpy(&bits, &head, sizeof bits);
  if (bits & 1u) return head;
  return std::nextafter(head, side > 0.0 ? std::numeric_limits<double>::infinity()
                                         : -std::numeric_limits<double>::infinity());
}

}  // namespace x87_exact

inline double x87_single_add(double a, double b) {
  double head = 0.0;
  double tail = 0.0;
  x87_exact::two_sum(a, b, &head, &tail);
  if (!std::isfinite(head)) return x87_round_to_single(head);
  return x87_round_to_single(x87_exact::round_to_odd(head, tail));
}

inline double x87_single_sub(double a, double b) { return x87_single_add(a, -b); }

inline double x87_single_mul(double a, double b) {
  double head = a * b;
  if (!std::isfinite(head) || !x87_exact::product_is_safe(a, b)) return x87_round_to_single(head);
  double tail = 0.0;
  x87_exact::two_product(a, b, &head, &tail);
  return x87_round_to_single(x87_exact::round_to_odd(head, tail));
}

inline double x87_single_div(double a, double b) {
  double q = a / b;
  if (!std::isfinite(q) || q == 0.0 || !x87_exact::product_is_safe(q, b)) {
    return x87_round_to_single(q);
  }
  // a - q * b is exact as (a - p) - e: p lies within an ulp or two of a.
  double p = 0.0;
  double e = 0.0;
  x87_exact::two_product(q, b, &p, &e);
  double r = (a - p) - e;
  return x87_round_to_single(x87_exact::round_to_odd(q, b > 0.0 ? r : -r));
}

inline double x87_single_sqrt(double a) {
  double q = std::sqrt(a);
  if (!std::isfinite(q) || q == 0.0 || !x87_exact::product_is_safe(q, q)) {
    return x87_round_to_single(q);
  }
  double p = 0.0;
  double e = 0.0;
  x87_exact::two_product(q, q, &p, &e);
  return x87_round_to_single(x87_exact::round_to_odd(q, (a - p) - e));
}

// FSIN, FCOS, FPTAN and FSINCOS leave an operand of magnitude 2^63 or more unchanged and report
// it with C2. Returns 1 when the instruction should go ahead, 0 when the operand stays as it is.
inline int x87_trig_range_check(GuestContext& c, double x) {
  if (std::isfinite(x) && std::fabs(x) >= kX87TwoPow63) {
    c.g_fpu_sw |= kFpuC2;
    return 0;
  }
  c.g_fpu_sw &= ~kFpuC2;
  return 1;
}

inline bool x87_needs_pi_correction(double x) {
  return std::isfinite(x) && std::fabs(x) > kX87PiOver4;
}

// Whether the host's sin and cos already reduce their argument by the x87's pi. The Windows
// toolchain's maths library computes them with FSIN and FCOS themselves; there the correction
// below would be applied twice, so it stays out. Decided once, from the sine of the double pi:
// 1.2246467991473532e-16 exactly, 1.2246063538223773e-16 through the x87.
inline bool x87_host_trig_reduces_like_x87() {
  static const bool x87_like = [] {
    double pi = 3.141592653589793;
    __asm__("" : "+x"(pi));
    return std::sin(pi) != 1.2246467991473532e-16;
  }();
  return x87_like;
}

// The host library's sine and cosine of x, always called at run time: the compiler neither
// folds a constant operand (it would fold exactly, where the Windows toolchain's library reduces
// like the x87) nor merges the pair into one sincos (which on that toolchain reduces exactly).
inline double x87_host_sin(double x) {
  __asm__("" : "+x"(x));
  return std::sin(x);
}
inline double x87_host_cos(double x) {
  __asm__("" : "+x"(x));
  return std::cos(x);
}

// sin(x + b) and cos(x + b) with b = x * K, by the angle-sum formulas so that b is not lost in
// the rounding of x + b. cos b is written as 1 - 2 sin^2(b/2) to keep its small part.
inline double x87_fsin(double x) {
  if (!std::isfinite(x) || std::fabs(x) <= kX87PiOver4 || x87_host_trig_reduces_like_x87()) {
    return x87_host_sin(x);
  }
  double b = x * kX87TrigK;
  double s = x87_host_sin(x);
  double co = x87_host_cos(x);
  if (std::fabs(b) < kX87TrigSmallB) return s + b * co;
  double h = std::sin(b / 2.0);
  return s + std::sin(b) * co - s * (2.0 * (h * h));
}

inline double x87_fcos(double x) {
  if (!std::isfinite(x) || std::fabs(x) <= kX87PiOver4 || x87_host_trig_reduces_like_x87()) {
    return x87_host_cos(x);
  }
  double b = x * kX87TrigK;
  double s = x87_host_sin(x);
  double co = x87_host_cos(x);
  if (std::fabs(b) < kX87TrigSmallB) return co - b * s;
  double h = std::sin(b / 2.0);
  return co - (co * (2.0 * (h * h)) + std::sin(b) * s);
}

// Sine and cosine of x * (1 + K), always corrected (unless the host's own sine and cosine are
// the x87's); the *_via_sincos callers decide when.
inline void x87_fsincos(double x, double* sine, double* cosine) {
  double s = x87_host_sin(x);
  double co = x87_host_cos(x);
  if (x87_host_trig_reduces_like_x87()) {
    *sine = s;
    *cosine = co;
    return;
  }
  double b = x * kX87TrigK;
  if (std::fabs(b) < kX87TrigSmallB) {
    *sine = s + b * co;
    *cosine = co - b * s;
    return;
  }
  double h = std::sin(b / 2.0);
  double sb = std::sin(b);
  double two_h2 = 2.0 * (h * h);
  *sine = s + sb * co - s * two_h2;
  *cosine = co - (co * two_h2 + sb * s);
}

inline double x87_fsin_via_sincos(double x) {
  if (!x87_needs_pi_correction(x)) return x87_host_sin(x);
  double s, co;
  x87_fsincos(x, &s, &co);
  return s;
}

inline double x87_fcos_via_sincos(double x) {
  if (!x87_needs_pi_correction(x)) return x87_host_cos(x);
  double s, co;
  x87_fsincos(x, &s, &co);
  return co;
}

inline double x87_fptan_via_sincos(double x) {
  if (!x87_needs_pi_correction(x)) return std::tan(x);
  double s, co;
  x87_fsincos(x, &s, &co);
  return s / co;
}

// FRNDINT under the rounding control of bits 10-11 of control_word: 0 nearest (ties to even),
// 1 down, 2 up, 3 towards zero. A zero result keeps the sign of x, as on the FPU.
inline double x87_frndint(double x, uint32_t control_word) {
  if (!std::isfinite(x)) return x;
  double r;
  switch ((control_word >> 10) & 3u) {
    case 1:
      r = std::floor(x);
      break;
    case 2:
      r = std::ceil(x);
      break;
    case 3:
      r = std::trunc(x);
      break;
    default: {
      r = std::floor(x);
      double frac = x - r;  // exact
      if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
      break;
    }
  }
  if (r == 0.0) r = std::copysign(0.0, x);
  return r;
}

// FSCALE: a * 2^trunc(b). The count is clamped so that the conversion to int is always defined;
// beyond +-4096 every double result has already overflowed or underflowed.
inline double x87_fscale(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return a + b;
  if (std::isinf(b)) {
    if (b > 0) {
      if (a == 0.0) return std::numeric_limits<double>::quiet_NaN();
      return std::copysign(std::numeric_limits<double>::infinity(), a);
    }
    if (std::isinf(a)) return std::numeric_limits<double>::quiet_NaN();
    return std::copysign(0.0, a);
  }
  double n = std::trunc(b);
  if (n > 4096.0) n = 4096.0;
  if (n < -4096.0) n = -4096.0;
  return std::ldexp(a, static_cast<int>(n));
}

// FLD of a 32-bit real at guest address a: the value as a double, with a signalling NaN made
// quiet as the x87 does on the load (its payload kept). A plain float-to-double conversion may be
// folded away by the compiler together with the store back, which would keep the NaN signalling.
inline double x87_load_f32(uint32_t a) {
  uint32_t bits = ld32(a);
  if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0) bits |= 0x00400000u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return static_cast<double>(f);
}

// An 80-bit extended real (explicit integer bit at mantissa bit 63) as a double.
inline double x87_load_extended(uint64_t mantissa, uint16_t sign_exponent) {
  int exponent = sign_exponent & 0x7FFF;
  double r;
  if (exponent == 0x7FFF) {
    r = (mantissa & 0x7FFFFFFFFFFFFFFFull) != 0 ? std::numeric_limits<double>::quiet_NaN()
                                                : std::numeric_limits<double>::infinity();
  } else {
    r = std::ldexp(static_cast<double>(mantissa), exponent - 16446);
  }
  return (sign_exponent & 0x8000) ? -r : r;
}

// ----------------------------------------------------------------------------------------------
// Conversions to integers
// ----------------------------------------------------------------------------------------------

inline constexpr int32_t kCvtInt32Indefinite = INT32_MIN;  // 0x80000000

// CVTSD2SI / CVTSS2SI (truncate false, MXCSR rounding in bits 13-14, same encoding as the x87's)
// and CVTTSD2SI / CVTTSS2SI (truncate true). Out of range and NaN give the integer indefinite.
inline int32_t sse_cvt_to_int32(double x, uint32_t mxcsr, bool truncate) {
  double r = truncate ? std::trunc(x) : x87_frndint(x, ((mxcsr >> 13) & 3u) << 10);
  if (r >= -2147483648.0 && r <= 2147483647.0) return static_cast<int32_t>(r);
  return kCvtInt32Indefinite;
}

// The same conversion; translated code names it where the guest spelt the rounding out inline.
inline int32_t sse_cvt_round_to_int32(double x, uint32_t mxcsr, bool truncate) {
  return sse_cvt_to_int32(x, mxcsr, truncate);
}

// FIST / FISTP to a 16-, 32- or 64-bit integer under the x87 control word's rounding. Out of
// range gives the width's integer indefinite (-2^(width-1)), sign-extended to 64 bits.
inline int64_t sse_cvt_to_int(double x, uint32_t control_word, int width) {
  double r = x87_frndint(x, control_word);
  double limit = std::ldexp(1.0, width - 1);  // 2^(width-1), exact for every width up to 64
  // r is an integer, so r <= 2^(width-1) - 1 is r < 2^(width-1); the latter also holds for
  // width 64, where 2^63 - 1 has no double.
  if (!std::isfinite(r) || r < -limit || r >= limit) return static_cast<int64_t>(-limit);
  return static_cast<int64_t>(r);
}

// ----------------------------------------------------------------------------------------------
// Flags and integers
// ----------------------------------------------------------------------------------------------

// PF: 1 when the low byte has an even number of set bits.
inline int x86_parity(uint32_t value) {
  uint32_t v = value & 0xFFu;
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return static_cast<int>((v & 1u) ^ 1u);
}

inline uint8_t x86_rol8(uint32_t value, uint32_t count) {
  uint32_t v = value & 0xFFu;
  uint32_t n = count & 7u;
  if (n == 0) return static_cast<uint8_t>(v);
  return static_cast<uint8_t>((v << n) | (v >> (8u - n)));
}

// ----------------------------------------------------------------------------------------------
// Guest memory and XMM
// ----------------------------------------------------------------------------------------------

// 128- and 64-bit guest accesses go dword by dword, so that addresses wrap as 32-bit values.
inline Xmm guest_load128(uint32_t a) {
  Xmm v;
  v.u32[0] = ld32(a);
  v.u32[1] = ld32(a + 4);
  v.u32[2] = ld32(a + 8);
  v.u32[3] = ld32(a + 12);
  return v;
}

inline void guest_store128(uint32_t a, const Xmm& v) {
  st32(a, v.u32[0]);
  st32(a + 4, v.u32[1]);
  st32(a + 8, v.u32[2]);
  st32(a + 12, v.u32[3]);
}

inline uint64_t guest_load64(uint32_t a) {
  uint64_t lo = ld32(a);
  uint64_t hi = ld32(a + 4);
  return lo | (hi << 32);
}

inline void guest_store64(uint32_t a, uint64_t v) {
  st32(a, static_cast<uint32_t>(v));
  st32(a + 4, static_cast<uint32_t>(v >> 32));
}

// MOVLPS (lane 0) and MOVHPS (lane 1) stores.
inline void guest_store64_lane(uint32_t a, const Xmm& v, int lane) {
  int i = (lane & 1) * 2;
  st32(a, v.u32[i]);
  st32(a + 4, v.u32[i + 1]);
}

inline Xmm xmm_copy(const Xmm& v) { return v; }

inline Xmm xmm_zero() {
  Xmm v;
  std::memset(&v, 0, sizeof v);
  return v;
}

// MOVSS from memory: the float in lane 0, the other lanes cleared.
inline Xmm xmm_load_scalar_float(float f) {
  Xmm v = xmm_zero();
  v.f32[0] = f;
  return v;
}

inline Xmm xmm_addps(const Xmm& a, const Xmm& b) {
  Xmm r;
  for (int i = 0; i < 4; ++i) r.f32[i] = a.f32[i] + b.f32[i];
  return r;
}

inline Xmm xmm_mulps(const Xmm& a, const Xmm& b) {
  Xmm r;
  for (int i = 0; i < 4; ++i) r.f32[i] = a.f32[i] * b.f32[i];
  return r;
}

// Lanes move as raw bits, so NaN payloads pass through unchanged.
inline Xmm xmm_shufps(const Xmm& a, const Xmm& b, uint8_t imm) {
  Xmm r;
  r.u32[0] = a.u32[imm & 3];
  r.u32[1] = a.u32[(imm >> 2) & 3];
  r.u32[2] = b.u32[(imm >> 4) & 3];
  r.u32[3] = b.u32[imm >> 6];
  return r;
}

inline Xmm xmm_unpcklps(const Xmm& a, const Xmm& b) {
  Xmm r;
  r.u32[0] = a.u32[0];
  r.u32[1] = b.u32[0];
  r.u32[2] = a.u32[1];
  r.u32[3] = b.u32[1];
  return r;
}

// ----------------------------------------------------------------------------------------------
// MMX (64-bit operands, lanes numbered from the low end; shift counts are the whole of b)
// ----------------------------------------------------------------------------------------------

namespace mmx_detail {

inline uint8_t byte(uint64_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); }
inline uint16_t word(uint64_t v, int i) { return static_cast<uint16_t>(v >> (16 * i)); }
inline uint32_t dword(uint64_t v, int i) { return static_cast<uint32_t>(v >> (32 * i)); }
inline int16_t sword(uint64_t v, int i) { return static_cast<int16_t>(word(v, i)); }
inline int32_t sdword(uint64_t v, int i) { return static_cast<int32_t>(dword(v, i)); }

inline uint64_t from_bytes(const uint8_t (&b)[8]) {
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) r |= static_cast<uint64_t>(b[i]) << (8 * i);
  return r;
}
inline uint64_t from_words(uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3) {
  return static_cast<uint64_t>(w0) | (static_cast<uint64_t>(w1) << 16) |
         (static_cast<uint64_t>(w2) << 32) | (static_cast<uint64_t>(w3) << 48);
}
inline uint64_t from_dwords(uint32_t d0, uint32_t d1) {
  return static_cast<uint64_t>(d0) | (static_cast<uint64_t>(d1) << 32);
}

inline uint16_t sat_s16(int32_t v) {
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return static_cast<uint16_t>(v);
}
inline uint8_t sat_u8(int16_t v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace mmx_detail

inline uint64_t mmx_movd_load(uint32_t v) { return v; }

inline uint64_t mmx_load64(const void* host) {
  uint64_t v;
  std::memcpy(&v, host, sizeof v);
  return v;
}

inline uint64_t mmx_paddw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint16_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = static_cast<uint16_t>(word(a, i) + word(b, i));
  return from_words(w[0], w[1], w[2], w[3]);
}

inline uint64_t mmx_paddd(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  return from_dwords(dword(a, 0) + dword(b, 0), dword(a, 1) + dword(b, 1));
}

inline uint64_t mmx_psubw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint16_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = static_cast<uint16_t>(word(a, i) - word(b, i));
  return from_words(w[0], w[1], w[2], w[3]);
}

inline uint64_t mmx_psubd(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  return from_dwords(dword(a, 0) - dword(b, 0), dword(a, 1) - dword(b, 1));
}

// The low half of a product is the same for signed and unsigned lanes; multiplying as uint32
// avoids the signed overflow that promotion to int would give for 0xFFFF * 0xFFFF.
inline uint64_t mmx_pmullw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint16_t w[4];
  for (int i = 0; i < 4; ++i) {
    w[i] = static_cast<uint16_t>(static_cast<uint32_t>(word(a, i)) * word(b, i));
  }
  return from_words(w[0], w[1], w[2], w[3]);
}

// The sum is formed in 64 bits and wraps to 32, as the hardware does for
// (-32768 * -32768) * 2 = 0x80000000.
inline uint64_t mmx_pmaddwd(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint32_t d[2];
  for (int i = 0; i < 2; ++i) {
    int64_t lo = static_cast<int64_t>(sword(a, 2 * i)) * sword(b, 2 * i);
    int64_t hi = static_cast<int64_t>(sword(a, 2 * i + 1)) * sword(b, 2 * i + 1);
    d[i] = static_cast<uint32_t>(lo + hi);
  }
  return from_dwords(d[0], d[1]);
}

inline uint64_t mmx_pand(uint64_t a, uint64_t b) { return a & b; }
inline uint64_t mmx_por(uint64_t a, uint64_t b) { return a | b; }
inline uint64_t mmx_pxor(uint64_t a, uint64_t b) { return a ^ b; }

inline uint64_t mmx_pcmpeqb(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint8_t r[8];
  for (int i = 0; i < 8; ++i) r[i] = byte(a, i) == byte(b, i) ? 0xFF : 0x00;
  return from_bytes(r);
}

inline uint64_t mmx_psllw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  if (b >= 16) return 0;
  uint16_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = static_cast<uint16_t>(static_cast<uint32_t>(word(a, i)) << b);
  return from_words(w[0], w[1], w[2], w[3]);
}

inline uint64_t mmx_pslld(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  if (b >= 32) return 0;
  return from_dwords(dword(a, 0) << b, dword(a, 1) << b);
}

inline uint64_t mmx_psllq(uint64_t a, uint64_t b) { return b >= 64 ? 0 : a << b; }

inline uint64_t mmx_psrlw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  if (b >= 16) return 0;
  uint16_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = static_cast<uint16_t>(word(a, i) >> b);
  return from_words(w[0], w[1], w[2], w[3]);
}

inline uint64_t mmx_psrld(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  if (b >= 32) return 0;
  return from_dwords(dword(a, 0) >> b, dword(a, 1) >> b);
}

inline uint64_t mmx_psrlq(uint64_t a, uint64_t b) { return b >= 64 ? 0 : a >> b; }

inline uint64_t mmx_psrad(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  int n = b > 31 ? 31 : static_cast<int>(b);
  return from_dwords(static_cast<uint32_t>(sdword(a, 0) >> n),
                     static_cast<uint32_t>(sdword(a, 1) >> n));
}

inline uint64_t mmx_packssdw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  return from_words(sat_s16(sdword(a, 0)), sat_s16(sdword(a, 1)), sat_s16(sdword(b, 0)),
                    sat_s16(sdword(b, 1)));
}

inline uint64_t mmx_packuswb(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint8_t r[8];
  for (int i = 0; i < 4; ++i) {
    r[i] = sat_u8(sword(a, i));
    r[i + 4] = sat_u8(sword(b, i));
  }
  return from_bytes(r);
}

inline uint64_t mmx_punpcklbw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint8_t r[8];
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = byte(a, i);
    r[2 * i + 1] = byte(b, i);
  }
  return from_bytes(r);
}

inline uint64_t mmx_punpckhbw(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  uint8_t r[8];
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = byte(a, i + 4);
    r[2 * i + 1] = byte(b, i + 4);
  }
  return from_bytes(r);
}

inline uint64_t mmx_punpcklwd(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  return from_words(word(a, 0), word(b, 0), word(a, 1), word(b, 1));
}

inline uint64_t mmx_punpckhwd(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  return from_words(word(a, 2), word(b, 2), word(a, 3), word(b, 3));
}

inline uint64_t mmx_punpckldq(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  return from_dwords(dword(a, 0), dword(b, 0));
}

inline uint64_t mmx_punpckhdq(uint64_t a, uint64_t b) {
  using namespace mmx_detail;
  return from_dwords(dword(a, 1), dword(b, 1));
}

inline uint64_t mmx_pshufw(uint64_t a, uint8_t imm) {
  using namespace mmx_detail;
  return from_words(word(a, imm & 3), word(a, (imm >> 2) & 3), word(a, (imm >> 4) & 3),
                    word(a, imm >> 6));
}

// ----------------------------------------------------------------------------------------------
// GuestContext members that need the routines above
// ----------------------------------------------------------------------------------------------

inline double GuestContext::fprec(double x) const {
  return ((g_fpu_cw >> 8) & 3u) == 0 ? x87_round_to_single(x) : x;
}

inline double GuestContext::fprec_add(double a, double b) const {
  return ((g_fpu_cw >> 8) & 3u) == 0 ? x87_single_add(a, b) : a + b;
}
inline double GuestContext::fprec_sub(double a, double b) const {
  return ((g_fpu_cw >> 8) & 3u) == 0 ? x87_single_sub(a, b) : a - b;
}
inline double GuestContext::fprec_mul(double a, double b) const {
  return ((g_fpu_cw >> 8) & 3u) == 0 ? x87_single_mul(a, b) : a * b;
}
inline double GuestContext::fprec_div(double a, double b) const {
  return ((g_fpu_cw >> 8) & 3u) == 0 ? x87_single_div(a, b) : a / b;
}
inline double GuestContext::fprec_sqrt(double a) const {
  return ((g_fpu_cw >> 8) & 3u) == 0 ? x87_single_sqrt(a) : std::sqrt(a);
}

inline void GuestContext::fcom(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    g_fpu_cmp = 2;
    g_fpu_sw = kFpuC0 | kFpuC2 | kFpuC3;  // 0x4500
  } else if (a < b) {
    g_fpu_cmp = -1;
    g_fpu_sw = kFpuC0;  // 0x0100
  } else if (a == b) {
    g_fpu_cmp = 0;
    g_fpu_sw = kFpuC3;  // 0x4000
  } else {
    g_fpu_cmp = 1;
    g_fpu_sw = 0;
  }
}
