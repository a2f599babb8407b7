// The eight-pixel row loop of plain untextured draws, compiled for AVX2 (this file only; the
// rasteriser calls it when the processor has AVX2). Every lane does what the four-pixel loop does
// in the same order: multiplies, subtractions and additions as separate operations (no fused
// multiply-add), the same comparisons, clamps and truncation, so the bytes are those of the
// one-pixel path. Only intrinsics and the plain structs of raster_rows.h are used here.
#include <immintrin.h>

#include "runtime/gpu/software/raster_rows.h"

namespace {

// Set lanes of a four-lane mask (the processor's population count is not assumed).
constexpr uint8_t kLanes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

struct Lanes {
  __m256 aby, bcy, cay, ax, bx, cx, inv_d, az, bz, cz;
  __m256 da[4], db[4], dc[4];
  __m256 row_ab, row_bc, row_ca;
  // Textured draws only.
  __m256 rw[3], su[3], sv[3];
  const RowTexture* texture;
};

// floor(x) converted to int as the one-pixel path does (a truncating conversion of the floor,
// which gives INT_MIN for NaN and values out of range).
inline __m256i floor_to_int(__m256 x) {
  const __m256i i = _mm256_cvttps_epi32(x);
  // One less where truncation went up (negative non-integers), except below -2^31 where the
  // conversion already gives INT_MIN.
  const __m256 up = _mm256_and_ps(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), x, _CMP_GT_OQ),
                                  _mm256_cmp_ps(x, _mm256_set1_ps(-2147483648.0f), _CMP_GE_OQ));
  return _mm256_add_epi32(i, _mm256_castps_si256(up));
}

// The bits of each lane (below 2^16) spread to the even bit positions.
inline __m256i spread_bits(__m256i v) {
  v = _mm256_and_si256(_mm256_or_si256(v, _mm256_slli_epi32(v, 8)), _mm256_set1_epi32(0x00FF00FF));
  v = _mm256_and_si256(_mm256_or_si256(v, _mm256_slli_epi32(v, 4)), _mm256_set1_epi32(0x0F0F0F0F));
  v = _mm256_and_si256(_mm256_or_si256(v, _mm256_slli_epi32(v, 2)), _mm256_set1_epi32(0x33333333));
  return _mm256_and_si256(_mm256_or_si256(v, _mm256_slli_epi32(v, 1)),
                          _mm256_set1_epi32(0x55555555));
}

// A coordinate wrapped at a power of 2 (masked) or clamped to 0 .. n - 1.
inline __m256i wrap_coords(__m256i a, bool masked, uint32_t mask, uint32_t n) {
  if (masked) return _mm256_and_si256(a, _mm256_set1_epi32(static_cast<int>(mask)));
  return _mm256_min_epi32(_mm256_max_epi32(a, _mm256_setzero_si256()),
                          _mm256_set1_epi32(static_cast<int>(n - 1)));
}

// The texels of the lanes in m (the others read as 0).
inline __m256i texels8(const RowTexture& t, __m256i u, __m256i v, int m) {
  const __m256i x = wrap_coords(u, t.and_u, t.mask_u, t.width);
  const __m256i y = wrap_coords(v, t.and_v, t.mask_v, t.height);
  const __m256i lanes = _mm256_cmpgt_epi32(
      _mm256_and_si256(_mm256_set1_epi32(m), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
      _mm256_setzero_si256());
  const int* base = reinterpret_cast<const int*>(t.host);
  if (t.low_bits < 0) {
    const __m256i at =
        _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(static_cast<int>(t.pitch))),
                         _mm256_slli_epi32(x, 2));
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, at, lanes, 1);
  }
  const __m128i k = _mm_cvtsi32_si128(t.low_bits);
  const __m256i low = _mm256_set1_epi32(static_cast<int>((1u << t.low_bits) - 1));
  const __m256i high = _mm256_or_si256(_mm256_srl_epi32(x, k), _mm256_srl_epi32(y, k));
  const __m256i index = _mm256_or_si256(
      _mm256_or_si256(spread_bits(_mm256_and_si256(x, low)),
                      _mm256_slli_epi32(spread_bits(_mm256_and_si256(y, low)), 1)),
      _mm256_sll_epi32(high, _mm_cvtsi32_si128(2 * t.low_bits)));
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, lanes, 4);
}

inline uint32_t lane_count(int m) { return kLanes[m & 15] + kLanes[(m >> 4) & 15]; }

template <int Func, bool Textured>
[[gnu::always_inline]] inline void pixels8(const Lanes& q, bool depth_mask, bool zpass, int x,
                                           __m256 px, float* depth_row, uint8_t* colour_row,
                                           RowCounts& rc, int live = 8) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 e_ab = _mm256_sub_ps(q.row_ab, _mm256_mul_ps(q.aby, _mm256_sub_ps(px, q.ax)));
  const __m256 e_bc = _mm256_sub_ps(q.row_bc, _mm256_mul_ps(q.bcy, _mm256_sub_ps(px, q.bx)));
  const __m256 e_ca = _mm256_sub_ps(q.row_ca, _mm256_mul_ps(_mm256_sub_ps(px, q.cx), q.cay));
  const __m256 pos =
      _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(e_ab, zero, _CMP_GE_OQ),
                                  _mm256_cmp_ps(e_bc, zero, _CMP_GE_OQ)),
                    _mm256_cmp_ps(e_ca, zero, _CMP_GE_OQ));
  const __m256 neg =
      _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(e_ab, zero, _CMP_LE_OQ),
                                  _mm256_cmp_ps(e_bc, zero, _CMP_LE_OQ)),
                    _mm256_cmp_ps(e_ca, zero, _CMP_LE_OQ));
  // live: the pixels before the end of the row's run (all eight but at its end).
  int m = _mm256_movemask_ps(_mm256_or_ps(pos, neg)) & ((1 << live) - 1);
  if (m == 0) return;
  const __m256 wa = _mm256_mul_ps(e_bc, q.inv_d), wb = _mm256_mul_ps(e_ca, q.inv_d);
  const __m256 wc = _mm256_mul_ps(e_ab, q.inv_d);
  if (depth_row) {
    float* cell = depth_row + x;
    const __m256 z = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(wa, q.az), _mm256_mul_ps(wb, q.bz)), _mm256_mul_ps(wc, q.cz));
    if (Func != 8) {
      // At the run's end only the pixels before it are read (the row may end there).
      const __m256 stored =
          live == 8 ? _mm256_loadu_ps(cell)
                    : _mm256_maskload_ps(cell, _mm256_cmpgt_epi32(
                                                   _mm256_set1_epi32(live),
                                                   _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
      __m256 pass;
      if (Func == 0) {
        pass = zero;
      } else if (Func == 1) {
        pass = _mm256_cmp_ps(z, stored, _CMP_LT_OQ);
      } else if (Func == 2) {
        pass = _mm256_cmp_ps(z, stored, _CMP_EQ_OQ);
      } else if (Func == 3) {
        pass = _mm256_cmp_ps(z, stored, _CMP_LE_OQ);
      } else if (Func == 4) {
        pass = _mm256_cmp_ps(z, stored, _CMP_GT_OQ);
      } else if (Func == 5) {
        pass = _mm256_cmp_ps(z, stored, _CMP_NEQ_UQ);
      } else if (Func == 6) {
        pass = _mm256_cmp_ps(z, stored, _CMP_GE_OQ);
      } else {
        pass = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
      }
      const int passed = _mm256_movemask_ps(pass);
      rc.depth_failed += lane_count(m & ~passed & 255);
      m &= passed;
      if (m == 0) return;
    }
    if (depth_mask) {
      if (m == 255) {
        _mm256_storeu_ps(cell, z);
      } else {
        alignas(32) float zs[8];
        _mm256_store_ps(zs, z);
        for (int i = 0; i < 8; ++i)
          if (m & (1 << i)) cell[i] = zs[i];
      }
    }
  }
  const uint32_t count = lane_count(m);
  if (zpass) rc.passed += count;
  __m256i texel = _mm256_setzero_si256();
  if (Textured) {
    auto sum3 = [&](const __m256 (&k)[3]) __attribute__((always_inline)) {
      return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(wa, k[0]), _mm256_mul_ps(wb, k[1])),
                           _mm256_mul_ps(wc, k[2]));
    };
    const __m256 g = sum3(q.rw);
    texel = texels8(*q.texture, floor_to_int(_mm256_div_ps(sum3(q.su), g)),
                    floor_to_int(_mm256_div_ps(sum3(q.sv), g)), m);
  }
  auto channel = [&](int k, int shift) __attribute__((always_inline)) {
    __m256 d = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(wa, q.da[k]), _mm256_mul_ps(wb, q.db[k])),
        _mm256_mul_ps(wc, q.dc[k]));
    if (Textured) {
      // The texel's channel / 255 times the diffuse channel.
      const __m256i byte =
          _mm256_and_si256(_mm256_srli_epi32(texel, shift), _mm256_set1_epi32(0xFF));
      d = _mm256_mul_ps(_mm256_div_ps(_mm256_cvtepi32_ps(byte), _mm256_set1_ps(255.0f)), d);
    }
    // max(d, 0) gives 0 for NaN as d > 0 ? d : 0 does; min(v, 1) is v < 1 ? v : 1.
    const __m256 v = _mm256_min_ps(_mm256_max_ps(d, zero), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
  };
  const __m256i red = channel(0, 16), green = channel(1, 8), blue = channel(2, 0);
  const __m256i alpha = channel(3, 24);
  const __m256i colour =
      _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(alpha, 24), _mm256_slli_epi32(red, 16)),
                      _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
  rc.written += count;
  const __m256i rgb = _mm256_and_si256(colour, _mm256_set1_epi32(0xFFFFFF));
  const __m256i brighter =
      _mm256_cmpgt_epi32(rgb, _mm256_set1_epi32(static_cast<int>(rc.brightest & 0xFFFFFF)));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(brighter)) & m) {
    alignas(32) uint32_t c[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(c), colour);
    for (int i = 0; i < 8; ++i)
      if ((m & (1 << i)) && (c[i] & 0xFFFFFF) > (rc.brightest & 0xFFFFFF)) rc.brightest = c[i];
  }
  uint8_t* out = colour_row + uint64_t(x) * 4;
  if (m == 255) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), colour);
  } else {
    alignas(32) uint32_t c[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(c), colour);
    for (int i = 0; i < 8; ++i)
      if (m & (1 << i)) __builtin_memcpy(out + 4 * i, &c[i], 4);
  }
}

template <int Func, bool Textured>
int row(const Lanes& q, bool depth_mask, bool zpass, int x, int end, float* depth_row,
        uint8_t* colour_row, RowCounts& rc) {
  // The pixel centres x + 0.5 step by 8 exactly (whole numbers and halves below 2^22).
  __m256 px = _mm256_add_ps(
      _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x),
                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
      _mm256_set1_ps(0.5f));
  const __m256 eight = _mm256_set1_ps(8.0f);
  for (; x + 8 <= end; x += 8) {
    pixels8<Func, Textured>(q, depth_mask, zpass, x, px, depth_row, colour_row, rc);
    px = _mm256_add_ps(px, eight);
  }
  // The last one to seven pixels of the run, the lanes past its end left out.
  if (x < end) {
    pixels8<Func, Textured>(q, depth_mask, zpass, x, px, depth_row, colour_row, rc, end - x);
    x = end;
  }
  return x;
}

}  // namespace

namespace {

template <bool Textured>
int rows8(const RowDraw& d, const RowTexture* t, int depth_case, int x, int end, float row_ab,
          float row_bc, float row_ca, float* depth_row, uint8_t* colour_row, RowCounts* rc) {
  if (x >= end) return x;
  Lanes q;
  q.aby = _mm256_set1_ps(d.aby);
  q.bcy = _mm256_set1_ps(d.bcy);
  q.cay = _mm256_set1_ps(d.cay);
  q.ax = _mm256_set1_ps(d.ax);
  q.bx = _mm256_set1_ps(d.bx);
  q.cx = _mm256_set1_ps(d.cx);
  q.inv_d = _mm256_set1_ps(d.inv_d);
  q.az = _mm256_set1_ps(d.az);
  q.bz = _mm256_set1_ps(d.bz);
  q.cz = _mm256_set1_ps(d.cz);
  for (int k = 0; k < 4; ++k) {
    q.da[k] = _mm256_set1_ps(d.da[k]);
    q.db[k] = _mm256_set1_ps(d.db[k]);
    q.dc[k] = _mm256_set1_ps(d.dc[k]);
  }
  q.row_ab = _mm256_set1_ps(row_ab);
  q.row_bc = _mm256_set1_ps(row_bc);
  q.row_ca = _mm256_set1_ps(row_ca);
  q.texture = t;
  if (Textured) {
    for (int k = 0; k < 3; ++k) {
      q.rw[k] = _mm256_set1_ps(t->rw[k]);
      q.su[k] = _mm256_set1_ps(t->su[k]);
      q.sv[k] = _mm256_set1_ps(t->sv[k]);
    }
  }
  RowCounts c = *rc;
  const bool dm = d.depth_mask, zp = d.zpass;
  switch (depth_case) {
    case 0: x = row<0, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    case 1: x = row<1, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    case 2: x = row<2, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    case 3: x = row<3, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    case 4: x = row<4, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    case 5: x = row<5, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    case 6: x = row<6, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    case 7: x = row<7, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
    default: x = row<8, Textured>(q, dm, zp, x, end, depth_row, colour_row, c); break;
  }
  *rc = c;
  return x;
}

}  // namespace

int raster_row8_avx2(const RowDraw& d, int depth_case, int x, int end, float row_ab, float row_bc,
                     float row_ca, float* depth_row, uint8_t* colour_row, RowCounts* rc) {
  return rows8<false>(d, nullptr, depth_case, x, end, row_ab, row_bc, row_ca, depth_row,
                      colour_row, rc);
}

int raster_row8_textured_avx2(const RowDraw& d, const RowTexture& t, int depth_case, int x, int end,
                              float row_ab, float row_bc, float row_ca, float* depth_row,
                              uint8_t* colour_row, RowCounts* rc) {
  return rows8<true>(d, &t, depth_case, x, end, row_ab, row_bc, row_ca, depth_row, colour_row,
                     rc);
}
