// The row loop of draws through the register combiners over AVX2 vectors, sixteen pixels to a
// pair of them (this file only is compiled for AVX2; the rasteriser calls it where the processor
// has it). Every operation is the lane-by-lane one of the one-pixel code: multiplies, additions and
// divisions as separate operations (no fused multiply-add), the same comparisons, clamps and
// truncations. Only intrinsics and the plain structs of combiner_rows.h are used here.
#include <immintrin.h>

#include "runtime/gpu/software/combiner_rows.h"

namespace {

using V = __m256;
using VI = __m256i;
constexpr int kVectorLanes = 8;

inline V vset(float v) { return _mm256_set1_ps(v); }
inline V vzero() { return _mm256_setzero_ps(); }
inline V vadd(V a, V b) { return _mm256_add_ps(a, b); }
inline V vsub(V a, V b) { return _mm256_sub_ps(a, b); }
inline V vmul(V a, V b) { return _mm256_mul_ps(a, b); }
inline V vdiv(V a, V b) { return _mm256_div_ps(a, b); }
inline V vneg(V a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
inline V vmax(V a, V b) { return _mm256_max_ps(a, b); }
inline V vmin(V a, V b) { return _mm256_min_ps(a, b); }
inline V vfloor(V a) { return _mm256_floor_ps(a); }
inline VI vlt(V a, V b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }
inline VI vle(V a, V b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LE_OQ)); }
inline VI vgt(V a, V b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GT_OQ)); }
inline VI vge(V a, V b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OQ)); }
inline VI veq(V a, V b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_EQ_OQ)); }
inline VI vneq(V a, V b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_NEQ_UQ)); }
inline V vsel(VI m, V a, V b) { return _mm256_blendv_ps(b, a, _mm256_castsi256_ps(m)); }

inline VI viset(int32_t v) { return _mm256_set1_epi32(v); }
inline VI vizero() { return _mm256_setzero_si256(); }
inline VI viadd(VI a, VI b) { return _mm256_add_epi32(a, b); }
inline VI visub(VI a, VI b) { return _mm256_sub_epi32(a, b); }
inline VI vimul(VI a, VI b) { return _mm256_mullo_epi32(a, b); }
inline VI viand(VI a, VI b) { return _mm256_and_si256(a, b); }
inline VI vior(VI a, VI b) { return _mm256_or_si256(a, b); }
template <int N>
inline VI visrl(VI a) {
  return _mm256_srli_epi32(a, N);
}
template <int N>
inline VI visll(VI a) {
  return _mm256_slli_epi32(a, N);
}
inline VI vigt(VI a, VI b) { return _mm256_cmpgt_epi32(a, b); }
inline VI vieq(VI a, VI b) { return _mm256_cmpeq_epi32(a, b); }
inline VI visel(VI m, VI a, VI b) { return _mm256_blendv_epi8(b, a, m); }
inline VI vftoi(V a) { return _mm256_cvttps_epi32(a); }
inline V vitof(VI a) { return _mm256_cvtepi32_ps(a); }
inline VI vibits(V a) { return _mm256_castps_si256(a); }
inline V vfbits(VI a) { return _mm256_castsi256_ps(a); }
inline int vlanes(VI m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }
inline VI viota(int first) {
  return _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The lanes below n, and the lanes of a bit mask, as masks.
inline VI first_lanes(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), viota(0)); }
inline VI mask_lanes(int m) {
  return _mm256_cmpgt_epi32(
      _mm256_and_si256(_mm256_set1_epi32(m), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
      _mm256_setzero_si256());
}

inline V vload(const float* p) { return _mm256_loadu_ps(p); }
inline void vstore(float* p, V v) { _mm256_storeu_ps(p, v); }
inline VI viload(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const VI*>(p)); }
inline void vistore(int32_t* p, VI v) { _mm256_storeu_si256(reinterpret_cast<VI*>(p), v); }
inline V vload_first(const float* p, int n) {
  if (n == 8) return _mm256_loadu_ps(p);
  return n == 0 ? _mm256_setzero_ps() : _mm256_maskload_ps(p, first_lanes(n));
}
// The colour surface's words, at any byte address (the masked moves need no alignment).
inline VI viload_first(const uint8_t* p, int n) {
  if (n == 8) return _mm256_loadu_si256(reinterpret_cast<const VI*>(p));
  return n == 0 ? _mm256_setzero_si256()
                : _mm256_maskload_epi32(reinterpret_cast<const int*>(p), first_lanes(n));
}
inline void vstore_lanes(float* p, V v, int m) {
  if (m == 255)
    _mm256_storeu_ps(p, v);
  else if (m != 0)
    _mm256_maskstore_ps(p, mask_lanes(m), v);
}
inline void vistore_lanes(uint8_t* p, VI v, int m) {
  if (m == 255)
    _mm256_storeu_si256(reinterpret_cast<VI*>(p), v);
  else if (m != 0)
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask_lanes(m), v);
}
inline VI vgather(const uint32_t* image, VI index) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(image), index, 4);
}
// Where every index of both lies in the 16 texels from a's first (pixels of a row over a texture
// at about its size), two loads and permutes of them instead of two gathers.
inline void vgather_pair(const uint32_t* image, int32_t n, VI a, VI b, VI* ta, VI* tb) {
  const int32_t base = _mm_cvtsi128_si32(_mm256_castsi256_si128(a));
  const VI first = _mm256_set1_epi32(base);
  const VI ra = _mm256_sub_epi32(a, first), rb = _mm256_sub_epi32(b, first);
  if (base > n - 16 || !_mm256_testz_si256(_mm256_or_si256(ra, rb), _mm256_set1_epi32(~15))) {
    *ta = vgather(image, a);
    *tb = vgather(image, b);
    return;
  }
  const VI lo = _mm256_loadu_si256(reinterpret_cast<const VI*>(image + base));
  const VI hi = _mm256_loadu_si256(reinterpret_cast<const VI*>(image + base + 8));
  const VI seven = _mm256_set1_epi32(7);
  *ta = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, ra), _mm256_permutevar8x32_epi32(hi, ra),
                           _mm256_cmpgt_epi32(ra, seven));
  *tb = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, rb), _mm256_permutevar8x32_epi32(hi, rb),
                           _mm256_cmpgt_epi32(rb, seven));
}

#include "runtime/gpu/software/combiner_lanes.inc"
#include "runtime/gpu/software/combiner_rows.inc"

}  // namespace

void combiner_rows_avx2(const CombinerProgram& p, const CombinerJob& j, const CombinerRow* rows,
                        int count, CombinerCounts* counts) {
  combiner_rows(p, j, rows, count, counts);
}
