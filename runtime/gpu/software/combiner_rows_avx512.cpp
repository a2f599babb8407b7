// The row loop of draws through the register combiners over AVX-512 vectors (F alone), 32 pixels
// to a pair of them (this file only is compiled for AVX-512 F; the rasteriser calls it where the
// processor has it). Every operation is the lane-by-lane one of the one-pixel code, as in the SSE2
// and AVX2 builds: compares give masks, which are kept as vectors of all bits set or clear (so
// the loop's text is the same), and every blend and masked load or store takes them back.
// Only intrinsics and the plain structs of combiner_rows.h are used here.
#include "runtime/gpu/software/combiner_rows.h"

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined vector, which its
// uninitialised-use warnings report once inlined here (wrongly: every lane is then written).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

namespace {

using V = __m512;
using VI = __m512i;
constexpr int kVectorLanes = 16;

inline VI vmask(__mmask16 k) { return _mm512_maskz_set1_epi32(k, -1); }
inline __mmask16 kmask(VI m) { return _mm512_test_epi32_mask(m, m); }

inline V vset(float v) { return _mm512_set1_ps(v); }
inline V vzero() { return _mm512_setzero_ps(); }
inline V vadd(V a, V b) { return _mm512_add_ps(a, b); }
inline V vsub(V a, V b) { return _mm512_sub_ps(a, b); }
inline V vmul(V a, V b) { return _mm512_mul_ps(a, b); }
inline V vdiv(V a, V b) { return _mm512_div_ps(a, b); }
inline V vneg(V a) {
  return _mm512_castsi512_ps(
      _mm512_xor_si512(_mm512_castps_si512(a), _mm512_set1_epi32(INT32_MIN)));
}
inline V vmax(V a, V b) { return _mm512_max_ps(a, b); }
inline V vmin(V a, V b) { return _mm512_min_ps(a, b); }
inline V vfloor(V a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline VI vlt(V a, V b) { return vmask(_mm512_cmp_ps_mask(a, b, _CMP_LT_OQ)); }
inline VI vle(V a, V b) { return vmask(_mm512_cmp_ps_mask(a, b, _CMP_LE_OQ)); }
inline VI vgt(V a, V b) { return vmask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OQ)); }
inline VI vge(V a, V b) { return vmask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OQ)); }
inline VI veq(V a, V b) { return vmask(_mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ)); }
inline VI vneq(V a, V b) { return vmask(_mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ)); }
inline V vsel(VI m, V a, V b) { return _mm512_mask_blend_ps(kmask(m), b, a); }

inline VI viset(int32_t v) { return _mm512_set1_epi32(v); }
inline VI vizero() { return _mm512_setzero_si512(); }
inline VI viadd(VI a, VI b) { return _mm512_add_epi32(a, b); }
inline VI visub(VI a, VI b) { return _mm512_sub_epi32(a, b); }
inline VI vimul(VI a, VI b) { return _mm512_mullo_epi32(a, b); }
inline VI viand(VI a, VI b) { return _mm512_and_si512(a, b); }
inline VI vior(VI a, VI b) { return _mm512_or_si512(a, b); }
template <int N>
inline VI visrl(VI a) {
  return _mm512_srli_epi32(a, N);
}
template <int N>
inline VI visll(VI a) {
  return _mm512_slli_epi32(a, N);
}
inline VI vigt(VI a, VI b) { return vmask(_mm512_cmpgt_epi32_mask(a, b)); }
inline VI vieq(VI a, VI b) { return vmask(_mm512_cmpeq_epi32_mask(a, b)); }
inline VI visel(VI m, VI a, VI b) { return _mm512_mask_blend_epi32(kmask(m), b, a); }
inline VI vftoi(V a) { return _mm512_cvttps_epi32(a); }
inline V vitof(VI a) { return _mm512_cvtepi32_ps(a); }
inline VI vibits(V a) { return _mm512_castps_si512(a); }
inline V vfbits(VI a) { return _mm512_castsi512_ps(a); }
inline int vlanes(VI m) { return kmask(m); }
inline VI viota(int first) {
  return _mm512_add_epi32(_mm512_set1_epi32(first),
                          _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The lanes below n (n from 0 to 16).
inline __mmask16 first_lanes(int n) { return static_cast<__mmask16>((1u << n) - 1); }

inline V vload(const float* p) { return _mm512_loadu_ps(p); }
inline void vstore(float* p, V v) { _mm512_storeu_ps(p, v); }
inline VI viload(const int32_t* p) { return _mm512_loadu_si512(p); }
inline void vistore(int32_t* p, VI v) { _mm512_storeu_si512(p, v); }
inline V vload_first(const float* p, int n) { return _mm512_maskz_loadu_ps(first_lanes(n), p); }
// The colour surface's words, at any byte address.
inline VI viload_first(const uint8_t* p, int n) {
  return _mm512_maskz_loadu_epi32(first_lanes(n), p);
}
inline void vstore_lanes(float* p, V v, int m) {
  _mm512_mask_storeu_ps(p, static_cast<__mmask16>(m), v);
}
inline void vistore_lanes(uint8_t* p, VI v, int m) {
  _mm512_mask_storeu_epi32(p, static_cast<__mmask16>(m), v);
}
inline VI vgather(const uint32_t* image, VI index) {
  return _mm512_i32gather_epi32(index, image, 4);
}
// Where every index of both lies in the 32 texels from a's first (pixels of a row over a texture
// at about its size), two loads and permutes of them instead of two gathers.
inline void vgather_pair(const uint32_t* image, int32_t n, VI a, VI b, VI* ta, VI* tb) {
  const int32_t base = _mm_cvtsi128_si32(_mm512_castsi512_si128(a));
  const VI first = _mm512_set1_epi32(base);
  const VI ra = _mm512_sub_epi32(a, first), rb = _mm512_sub_epi32(b, first);
  if (base > n - 32 || _mm512_test_epi32_mask(_mm512_or_si512(ra, rb), _mm512_set1_epi32(~31))) {
    *ta = vgather(image, a);
    *tb = vgather(image, b);
    return;
  }
  const VI lo = _mm512_loadu_si512(image + base), hi = _mm512_loadu_si512(image + base + 16);
  *ta = _mm512_permutex2var_epi32(lo, ra, hi);
  *tb = _mm512_permutex2var_epi32(lo, rb, hi);
}

#include "runtime/gpu/software/combiner_lanes.inc"
#include "runtime/gpu/software/combiner_rows.inc"

}  // namespace

void combiner_rows_avx512(const CombinerProgram& p, const CombinerJob& j, const CombinerRow* rows,
                          int count, CombinerCounts* counts) {
  combiner_rows(p, j, rows, count, counts);
}
