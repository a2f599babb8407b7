// The AVX2 kernels of the whole-image texel decode. This file alone is compiled with -mavx2 (and,
// in the Windows build, with unaligned moves for every vector spill, since the stack there is
// only 16-byte aligned); it includes nothing but the intrinsics so that no shared inline code is
// compiled here for AVX2 and picked by the linker for other callers.
#include "runtime/gpu/software/texture_decode_avx2.h"

#include <immintrin.h>

namespace {

using V = __m256i;

inline V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
inline void store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
inline void store_lo(void* p, V v) {
  _mm_storeu_si128(static_cast<__m128i*>(p), _mm256_castsi256_si128(v));
}
inline void store_hi(void* p, V v) {
  _mm_storeu_si128(static_cast<__m128i*>(p), _mm256_extracti128_si256(v, 1));
}
inline V set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
inline V set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

// Sixteen 16-bit texels (one per lane) into A8R8G8B8: texels 0-3 and 8-11 in lo, 4-7 and 12-15
// in hi (each 128-bit half works on its own eight). A field c of b bits becomes c x 255 /
// (2^b - 1) truncated: with the field at c << 11 or c << 10, the high half of its product with
// 33694 shifted right by 7 or 6; at c << 5, the high half alone (16847 for 5 bits, 8290 for 6),
// the same quotient for every field value. 4-bit fields are c x 17, the nibble doubled.
template <uint32_t Format>
[[gnu::always_inline]] inline void decode16(V w, V* lo, V* hi) {
  if (Format == 0x1D) {
    const V n = _mm256_and_si256(w, set16(0x0F0F)), m = _mm256_and_si256(w, set16(0xF0F0));
    const V br = _mm256_or_si256(n, _mm256_slli_epi16(n, 4));
    const V ga = _mm256_or_si256(m, _mm256_srli_epi16(m, 4));
    *lo = _mm256_unpacklo_epi8(br, ga);
    *hi = _mm256_unpackhi_epi8(br, ga);
    return;
  }
  const V k33694 = set16(33694);
  V r, g, ar;
  if (Format == 0x11) {
    r = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_and_si256(w, set16(0xF800)), k33694), 7);
    g = _mm256_mulhi_epu16(_mm256_and_si256(w, set16(0x07E0)), set16(8290));
    ar = _mm256_or_si256(r, set16(0xFF00));
  } else {
    r = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_and_si256(w, set16(0x7C00)), k33694), 6);
    g = _mm256_mulhi_epu16(_mm256_and_si256(w, set16(0x03E0)), set16(16847));
    const V a = Format == 0x10 ? _mm256_and_si256(_mm256_srai_epi16(w, 15), set16(0xFF00))
                               : set16(0xFF00);
    ar = _mm256_or_si256(r, a);
  }
  const V b = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(w, 11), k33694), 7);
  const V gb = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
  *lo = _mm256_unpacklo_epi16(gb, ar);
  *hi = _mm256_unpackhi_epi16(gb, ar);
}

template <uint32_t Format>
uint32_t linear16(const uint8_t* src, uint32_t* row, uint32_t w) {
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    // Quarters 0, 2, 1, 3: the halves then hold texels 0-3 and 8-11 ... so lo is 0-7, hi 8-15.
    V lo, hi;
    decode16<Format>(_mm256_permute4x64_epi64(load(src + 2 * x), 0xD8), &lo, &hi);
    store(row + x, lo);
    store(row + x + 8, hi);
  }
  return x;
}

// Sixteen Y8 texels of one 128-bit half each as 0xFF y y y: the byte picked four times into each
// texel's bytes (the fourth then set by the or).
uint32_t linear_y8(const uint8_t* src, uint32_t* row, uint32_t w) {
  const V opaque = set32(0xFF000000u);
  const V pick0 = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5,
                                   5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  const V pick1 = _mm256_add_epi8(pick0, _mm256_set1_epi8(8));
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    const V v = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
    store(row + x, _mm256_or_si256(_mm256_shuffle_epi8(v, pick0), opaque));
    store(row + x + 8, _mm256_or_si256(_mm256_shuffle_epi8(v, pick1), opaque));
  }
  return x;
}

// The next deposited y of a tile row: (y | 3) + 1 deposited, from y deposited.
inline uint32_t next_tile_row(uint32_t sy4, uint32_t y_mask) { return ((sy4 | 10) - y_mask) & y_mask; }

// Walks a swizzled image's 4 x 4 tiles a row of tiles at a time: pair(a, b, t) for each two tiles
// side by side, single(a, t) for the last one of a row of an odd number (an image 4 texels wide),
// where a and b are a tile's first byte (Bytes per texel) and t the output texel at the top left.
template <uint32_t Bytes, class Pair, class Single>
[[gnu::always_inline]] inline void tile_pairs(const uint8_t* base, const uint32_t* spread,
                                              uint32_t w, uint32_t h, uint32_t y_mask,
                                              uint32_t* out, Pair pair, Single single) {
  uint32_t sy4 = 0;
  const uint32_t groups = w / 4;
  for (uint32_t ty = 0; ty < h / 4; ++ty) {
    uint32_t* row = out + uint64_t{ty} * 4 * w;
    uint32_t g = 0;
    for (; g + 2 <= groups; g += 2)
      pair(base + uint64_t{spread[g] | sy4} * Bytes, base + uint64_t{spread[g + 1] | sy4} * Bytes,
           row + 4 * g);
    if (g < groups) single(base + uint64_t{spread[g] | sy4} * Bytes, row + 4 * g);
    sy4 = next_tile_row(sy4, y_mask);
  }
}

// A 4 x 4 tile of 16-bit texels is 32 bytes: elements 0, 1, 4, 5 are row 0, 2, 3, 6, 7 row 1, and
// rows 2 and 3 likewise from element 8. Two tiles side by side: the first 16 bytes of each (rows 0
// and 1) go to one vector's halves, their 32-bit words put in the order 0, 2, 1, 3, so that the
// decode's two outputs are rows 0 and 1 of eight texels; the last 16 bytes give rows 2 and 3.
template <uint32_t Format>
void tiles16(const uint8_t* base, const uint32_t* spread, uint32_t w, uint32_t h, uint32_t y_mask,
             uint32_t* out) {
  auto half = [](const uint8_t* a) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  };
  tile_pairs<2>(
      base, spread, w, h, y_mask, out,
      [&](const uint8_t* a, const uint8_t* b, uint32_t* t) __attribute__((always_inline)) {
        const V r01 = _mm256_shuffle_epi32(
            _mm256_inserti128_si256(_mm256_castsi128_si256(half(a)), half(b), 1), 0xD8);
        const V r23 = _mm256_shuffle_epi32(
            _mm256_inserti128_si256(_mm256_castsi128_si256(half(a + 16)), half(b + 16), 1),
            0xD8);
        V t0, t1, t2, t3;
        decode16<Format>(r01, &t0, &t1);
        decode16<Format>(r23, &t2, &t3);
        store(t, t0);
        store(t + w, t1);
        store(t + 2 * w, t2);
        store(t + 3 * w, t3);
      },
      [&](const uint8_t* a, uint32_t* t) __attribute__((always_inline)) {
        V lo, hi;
        decode16<Format>(load(a), &lo, &hi);
        const V r02 = _mm256_unpacklo_epi64(lo, hi), r13 = _mm256_unpackhi_epi64(lo, hi);
        store_lo(t, r02);
        store_lo(t + w, r13);
        store_hi(t + 2 * w, r02);
        store_hi(t + 3 * w, r13);
      });
}

// A 4 x 4 tile of 32-bit texels is 64 bytes laid out as above: the first 16 bytes of two tiles
// side by side in one vector and the next 16 in another, their 64-bit halves paired, are rows 0
// and 1 of eight texels; bytes 32-63 give rows 2 and 3.
void tiles32(const uint8_t* base, const uint32_t* spread, uint32_t w, uint32_t h, uint32_t y_mask,
             uint32_t* out) {
  auto both = [](const uint8_t* a, const uint8_t* b) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  };
  tile_pairs<4>(
      base, spread, w, h, y_mask, out,
      [&](const uint8_t* a, const uint8_t* b, uint32_t* t) __attribute__((always_inline)) {
        const V x0 = both(a, b), x1 = both(a + 16, b + 16);
        const V x2 = both(a + 32, b + 32), x3 = both(a + 48, b + 48);
        store(t, _mm256_unpacklo_epi64(x0, x1));
        store(t + w, _mm256_unpackhi_epi64(x0, x1));
        store(t + 2 * w, _mm256_unpacklo_epi64(x2, x3));
        store(t + 3 * w, _mm256_unpackhi_epi64(x2, x3));
      },
      [&](const uint8_t* a, uint32_t* t) __attribute__((always_inline)) {
        const V x01 = load(a), x23 = load(a + 32);
        const V r02 = _mm256_unpacklo_epi64(x01, _mm256_permute2x128_si256(x01, x01, 0x01));
        const V r13 = _mm256_unpackhi_epi64(x01, _mm256_permute2x128_si256(x01, x01, 0x01));
        const V s02 = _mm256_unpacklo_epi64(x23, _mm256_permute2x128_si256(x23, x23, 0x01));
        const V s13 = _mm256_unpackhi_epi64(x23, _mm256_permute2x128_si256(x23, x23, 0x01));
        store_lo(t, r02);
        store_lo(t + w, r13);
        store_lo(t + 2 * w, s02);
        store_lo(t + 3 * w, s13);
      });
}

// A 4 x 4 tile of Y8 texels is 16 bytes laid out as above; two tiles side by side, one in each
// 128-bit half, give each row's eight texels with one byte shuffle.
void tiles_y8(const uint8_t* base, const uint32_t* spread, uint32_t w, uint32_t h, uint32_t y_mask,
              uint32_t* out) {
  const V opaque = set32(0xFF000000u);
  auto pick = [](int a, int b, int c, int d) {
    const __m128i m = _mm_setr_epi8(static_cast<char>(a), static_cast<char>(a), static_cast<char>(a), static_cast<char>(a),
                                    static_cast<char>(b), static_cast<char>(b), static_cast<char>(b), static_cast<char>(b),
                                    static_cast<char>(c), static_cast<char>(c), static_cast<char>(c), static_cast<char>(c),
                                    static_cast<char>(d), static_cast<char>(d), static_cast<char>(d), static_cast<char>(d));
    return _mm256_broadcastsi128_si256(m);
  };
  const V row0 = pick(0, 1, 4, 5), row1 = pick(2, 3, 6, 7), row2 = pick(8, 9, 12, 13),
          row3 = pick(10, 11, 14, 15);
  auto half = [](const uint8_t* a) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  };
  tile_pairs<1>(
      base, spread, w, h, y_mask, out,
      [&](const uint8_t* a, const uint8_t* b, uint32_t* t) __attribute__((always_inline)) {
        const V v = _mm256_inserti128_si256(_mm256_castsi128_si256(half(a)), half(b), 1);
        store(t, _mm256_or_si256(_mm256_shuffle_epi8(v, row0), opaque));
        store(t + w, _mm256_or_si256(_mm256_shuffle_epi8(v, row1), opaque));
        store(t + 2 * w, _mm256_or_si256(_mm256_shuffle_epi8(v, row2), opaque));
        store(t + 3 * w, _mm256_or_si256(_mm256_shuffle_epi8(v, row3), opaque));
      },
      [&](const uint8_t* a, uint32_t* t) __attribute__((always_inline)) {
        const V v = _mm256_castsi128_si256(half(a));
        store_lo(t, _mm256_or_si256(_mm256_shuffle_epi8(v, row0), opaque));
        store_lo(t + w, _mm256_or_si256(_mm256_shuffle_epi8(v, row1), opaque));
        store_lo(t + 2 * w, _mm256_or_si256(_mm256_shuffle_epi8(v, row2), opaque));
        store_lo(t + 3 * w, _mm256_or_si256(_mm256_shuffle_epi8(v, row3), opaque));
      });
}

// YUV 4:2:2 sixteen texels at a time, the sums of the per-texel decode in 32-bit lanes:
// r = (298 y + 409 v - 56992) >> 8, g = (298 y - 100 u - 208 v + 34784) >> 8,
// b = (298 y + 516 u - 70688) >> 8, each between -276 and 534 (so the 16-bit packing is exact)
// and clamped to 0 .. 255 by the unsigned byte packing. The word pairs (y, v), (y, u) and (v, 0)
// of each texel are picked straight from the bytes.
template <uint32_t Format>
uint32_t yuv16(const uint8_t* src, uint32_t* row, uint32_t w) {
  // Byte offsets in a pair of texels (4 bytes): Y0 U Y1 V, or U Y0 V Y1.
  constexpr int y0 = Format == 0x24 ? 0 : 1, y1 = Format == 0x24 ? 2 : 3;
  constexpr int u = Format == 0x24 ? 1 : 0, v = Format == 0x24 ? 3 : 2;
  auto pairs = [](int first, int second_even, int second_odd, int base) {
    // Texels base .. base + 3 of a half: words (first-of-texel, second) zero-extended.
    char m[16];
    for (int t = 0; t < 4; ++t) {
      const int p = (base + t) / 2 * 4, odd = (base + t) & 1;
      const int a = first < 0 ? p + (odd ? y1 : y0) : p + first;
      const int b = odd ? second_odd : second_even;
      m[4 * t] = static_cast<char>(a);
      m[4 * t + 1] = static_cast<char>(0x80);
      m[4 * t + 2] = static_cast<char>(b < 0 ? 0x80 : p + b);
      m[4 * t + 3] = static_cast<char>(0x80);
    }
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
  };
  // first = -1: the texel's own Y.
  const V yv0 = pairs(-1, v, v, 0), yv1 = pairs(-1, v, v, 4);
  const V yu0 = pairs(-1, u, u, 0), yu1 = pairs(-1, u, u, 4);
  const V vv0 = pairs(v, -1, -1, 0), vv1 = pairs(v, -1, -1, 4);
  const V kr = set32(298 | 409 << 16), kg = set32(298 | static_cast<uint32_t>(-100) << 16);
  const V kb = set32(298 | 516 << 16), kv = set32(0xFFFF & static_cast<uint32_t>(-208));
  const V cr = set32(static_cast<uint32_t>(-56992)), cg = set32(34784),
          cb = set32(static_cast<uint32_t>(-70688));
  const V opaque = set16(255);
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    // Quarters 0, 2, 1, 3: the first half holds texels 0-3 and 8-11, the second 4-7 and 12-15,
    // so that the halves' results come out as texels 0-7 and 8-15.
    const V s = _mm256_permute4x64_epi64(load(src + x * 2), 0xD8);
    auto channels = [&](V yv, V yu, V vv, V* r, V* g, V* b) {
      const V a = _mm256_shuffle_epi8(s, yv), c = _mm256_shuffle_epi8(s, yu);
      const V e = _mm256_shuffle_epi8(s, vv);
      *r = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(a, kr), cr), 8);
      *g = _mm256_srai_epi32(
          _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(c, kg), _mm256_madd_epi16(e, kv)),
                           cg),
          8);
      *b = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(c, kb), cb), 8);
    };
    V r0, g0, b0, r1, g1, b1;
    channels(yv0, yu0, vv0, &r0, &g0, &b0);
    channels(yv1, yu1, vv1, &r1, &g1, &b1);
    const V bg = _mm256_packus_epi16(_mm256_packs_epi32(b0, b1), _mm256_packs_epi32(g0, g1));
    const V ra = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), opaque);
    const V bgi = _mm256_unpacklo_epi8(bg, _mm256_srli_si256(bg, 8));
    const V rai = _mm256_unpacklo_epi8(ra, _mm256_srli_si256(ra, 8));
    store(row + x, _mm256_unpacklo_epi16(bgi, rai));
    store(row + x + 8, _mm256_unpackhi_epi16(bgi, rai));
  }
  return x;
}

// Eight DXT blocks side by side, decoded into their four texel rows. The blocks are held in the
// order 0, 2, 4, 6 | 1, 3, 5, 7, so that blocks 2k and 2k + 1 sit in the same place of the two
// 128-bit halves and each row of the pair (eight texels) is one store. Each block's two colours
// (words c0, c1 of one 32-bit lane) are expanded in 16-bit lanes as R5G6B5 above; the sums of the
// two interpolated colours come from one multiply-add each and are divided by 3 as the high half of
// their product with 21846 (exact below 766). The four colours become a table per block, and each
// texel picks its colour with an in-half permute of its two index bits.
// DXT1's three-colour blocks (c0 <= c1) take the halved sum and transparent black. DXT3's alpha
// nibbles become n x 17, the sixteen bytes of each block held like the colour tables (block 2k |
// 2k + 1), and each row's four put into the top bytes by a byte shuffle. DXT5's eight alpha values
// are worked out for the eight blocks at once (division by 7 and by 5 as products with 9363 and
// 13108, exact below 1786 and 1276) as an 8-byte table per block, from which each texel's three
// index bits, shifted into the top byte, pick by a byte shuffle.
struct DxtBatch {
  V idx;       // colour index words
  V pal[4];    // blocks 2k | 2k + 1: their four colours
  V alpha[4];  // DXT3, blocks 2k | 2k + 1: their sixteen alpha bytes in texel order
  V aidx01, aidx23;  // DXT5: index bits of texels 0-7 and 8-15
  V atab[2];         // DXT5: 8-byte alpha tables, blocks 0, 2 | 1, 3 and 4, 6 | 5, 7
};

// Rows 0-3 of blocks 2k and 2k + 1.
template <uint32_t Format, int K>
[[gnu::always_inline]] inline void dxt_pair(const DxtBatch& d, uint32_t* out, uint64_t stride) {
  const V ik = _mm256_shuffle_epi32(d.idx, K * 0x55);
  V a01 = _mm256_setzero_si256(), a23 = _mm256_setzero_si256();
  if (Format == 0x0F) {
    a01 = _mm256_shuffle_epi32(d.aidx01, K * 0x55);
    a23 = _mm256_shuffle_epi32(d.aidx23, K * 0x55);
  }
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) {
    const int s = 8 * r;
    // The in-half permute reads only the two low bits of each index word.
    const V e = _mm256_srlv_epi32(ik, _mm256_setr_epi32(s, s + 2, s + 4, s + 6, s, s + 2, s + 4, s + 6));
    V texels = _mm256_castps_si256(_mm256_permutevar_ps(_mm256_castsi256_ps(d.pal[K]), e));
    if (Format == 0x0E) {
      const char z = static_cast<char>(0x80), t = static_cast<char>(4 * r);
      const V top = _mm256_broadcastsi128_si256(_mm_setr_epi8(
          z, z, z, t, z, z, z, static_cast<char>(t + 1), z, z, z, static_cast<char>(t + 2), z, z,
          z, static_cast<char>(t + 3)));
      texels = _mm256_or_si256(texels, _mm256_shuffle_epi8(d.alpha[K], top));
    } else if (Format == 0x0F) {
      // The three index bits into bits 24-26, the other bytes' bit 7 set (a shuffle gives 0 there).
      const int t = 24 - 12 * (r & 1);
      const V i = _mm256_and_si256(
          _mm256_sllv_epi32(r < 2 ? a01 : a23,
                            _mm256_setr_epi32(t, t - 3, t - 6, t - 9, t, t - 3, t - 6, t - 9)),
          set32(0x07000000));
      const V sel = _mm256_or_si256(i, set32((K & 1) ? 0x08808080u : 0x00808080u));
      texels = _mm256_or_si256(texels, _mm256_shuffle_epi8(d.atab[K >> 1], sel));
    }
    store(out + 8 * K + r * stride, texels);
  }
}

// The eight-byte alpha halves of blocks 0, 2 | 1, 3 (q = 0) or 4, 6 | 5, 7 (q = 1) from their
// alpha words.
inline V alpha_bytes(V alo, V ahi, int q) {
  return q == 0 ? _mm256_unpacklo_epi32(alo, ahi) : _mm256_unpackhi_epi32(alo, ahi);
}

template <uint32_t Format>
uint32_t dxt_row(const uint8_t* blocks, uint32_t count, uint32_t* out, uint32_t stride) {
  constexpr uint32_t bb = Format == 0x0C ? 8 : 16;
  const V k33694 = set16(33694), third = set16(21846);
  const V k21 = set32(2 | 1 << 16), k12 = set32(1 | 2 << 16);
  const V opaque = set32(0xFF000000u), low16 = set32(0xFFFF);
  auto even = [](V a, V b) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
  };
  auto odd = [](V a, V b) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xDD));
  };
  uint32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    const uint8_t* p = blocks + uint64_t{n} * bb;
    DxtBatch d;
    V col, alo = _mm256_setzero_si256(), ahi = _mm256_setzero_si256();
    if (Format == 0x0C) {
      // Halves: blocks 0, 1 | 2, 3 and 4, 5 | 6, 7; the even words then hold blocks 0, 1, 4, 5 |
      // 2, 3, 6, 7.
      const V b0 = load(p), b1 = load(p + 32);
      const V order = _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7);
      col = _mm256_permutevar8x32_epi32(even(b0, b1), order);
      d.idx = _mm256_permutevar8x32_epi32(odd(b0, b1), order);
    } else {
      // Halves: blocks 0 | 1, 2 | 3, 4 | 5, 6 | 7; paired, blocks 0, 2 | 1, 3 and 4, 6 | 5, 7.
      const V l0 = load(p), l1 = load(p + 32), l2 = load(p + 64), l3 = load(p + 96);
      const V c01 = _mm256_unpackhi_epi64(l0, l1), c23 = _mm256_unpackhi_epi64(l2, l3);
      const V a01 = _mm256_unpacklo_epi64(l0, l1), a23 = _mm256_unpacklo_epi64(l2, l3);
      col = even(c01, c23);
      d.idx = odd(c01, c23);
      alo = even(a01, a23);
      ahi = odd(a01, a23);
    }
    // r, g, b of c0 (low word) and c1 (high word).
    const V r = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_and_si256(col, set16(0xF800)), k33694), 7);
    const V g = _mm256_mulhi_epu16(_mm256_and_si256(col, set16(0x07E0)), set16(8290));
    const V b = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(col, 11), k33694), 7);
    const V bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
    const V ra = Format == 0x0C ? _mm256_or_si256(r, set16(0xFF00)) : r;
    const V p0 = _mm256_or_si256(_mm256_and_si256(bg, low16), _mm256_slli_epi32(ra, 16));
    const V p1 = _mm256_or_si256(_mm256_srli_epi32(bg, 16), _mm256_andnot_si256(low16, ra));
    auto pack = [](V cr, V cg, V cb) {
      return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(cr, 16), _mm256_slli_epi32(cg, 8)), cb);
    };
    auto div3 = [&](V c, V k) { return _mm256_mulhi_epu16(_mm256_madd_epi16(c, k), third); };
    V p2 = pack(div3(r, k21), div3(g, k21), div3(b, k21));
    V p3 = pack(div3(r, k12), div3(g, k12), div3(b, k12));
    if (Format == 0x0C) {
      const V four = _mm256_cmpgt_epi32(_mm256_and_si256(col, low16), _mm256_srli_epi32(col, 16));
      const V k11 = set32(1 | 1 << 16);
      auto half = [&](V c) { return _mm256_srli_epi32(_mm256_madd_epi16(c, k11), 1); };
      const V ph = pack(half(r), half(g), half(b));
      p2 = _mm256_or_si256(_mm256_blendv_epi8(ph, p2, four), opaque);
      p3 = _mm256_and_si256(_mm256_or_si256(p3, opaque), four);
    }
    const V t0 = _mm256_unpacklo_epi32(p0, p1), t1 = _mm256_unpacklo_epi32(p2, p3);
    const V t2 = _mm256_unpackhi_epi32(p0, p1), t3 = _mm256_unpackhi_epi32(p2, p3);
    d.pal[0] = _mm256_unpacklo_epi64(t0, t1);
    d.pal[1] = _mm256_unpackhi_epi64(t0, t1);
    d.pal[2] = _mm256_unpacklo_epi64(t2, t3);
    d.pal[3] = _mm256_unpackhi_epi64(t2, t3);
    if (Format == 0x0E) {
      for (int q = 0; q < 2; ++q) {
        const V raw = alpha_bytes(alo, ahi, q);
        V lo = _mm256_and_si256(raw, _mm256_set1_epi8(15));
        V hi = _mm256_and_si256(_mm256_srli_epi16(raw, 4), _mm256_set1_epi8(15));
        lo = _mm256_or_si256(lo, _mm256_slli_epi16(lo, 4));
        hi = _mm256_or_si256(hi, _mm256_slli_epi16(hi, 4));
        d.alpha[2 * q] = _mm256_unpacklo_epi8(lo, hi);
        d.alpha[2 * q + 1] = _mm256_unpackhi_epi8(lo, hi);
      }
    } else if (Format == 0x0F) {
      const V a0 = _mm256_and_si256(alo, set32(0xFF));
      const V a1 = _mm256_and_si256(_mm256_srli_epi32(alo, 8), set32(0xFF));
      const V pair = _mm256_or_si256(a0, _mm256_slli_epi32(a1, 16));
      const V seven = _mm256_cmpgt_epi32(a0, a1);
      auto mix = [&](uint32_t w0, uint32_t w1, int divisor) {
        return _mm256_mulhi_epu16(_mm256_madd_epi16(pair, set32(w0 | w1 << 16)),
                                  set16(divisor == 7 ? 9363 : 13108));
      };
      V e[8];
      e[0] = a0;
      e[1] = a1;
      for (uint32_t k = 1; k <= 4; ++k)
        e[k + 1] = _mm256_blendv_epi8(mix(5 - k, k, 5), mix(7 - k, k, 7), seven);
      e[6] = _mm256_and_si256(mix(2, 5, 7), seven);
      e[7] = _mm256_blendv_epi8(set32(255), mix(1, 6, 7), seven);
      // Bytes: entry k of the half's block m at 4k + m, then at 4m + k (entries 0-3 and 4-7
      // apart), then each block's eight entries together: blocks 0, 2 | 1, 3 and 4, 6 | 5, 7.
      const V lo = _mm256_packus_epi16(_mm256_packus_epi32(e[0], e[1]), _mm256_packus_epi32(e[2], e[3]));
      const V hi = _mm256_packus_epi16(_mm256_packus_epi32(e[4], e[5]), _mm256_packus_epi32(e[6], e[7]));
      const V tr = _mm256_broadcastsi128_si256(
          _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
      const V lo_t = _mm256_shuffle_epi8(lo, tr), hi_t = _mm256_shuffle_epi8(hi, tr);
      d.atab[0] = _mm256_unpacklo_epi32(lo_t, hi_t);
      d.atab[1] = _mm256_unpackhi_epi32(lo_t, hi_t);
      // Each block's 48 index bits: texels 0-7 from bit 16 of its first word, 8-15 from bit 8 of
      // its second.
      d.aidx01 = _mm256_or_si256(_mm256_srli_epi32(alo, 16), _mm256_slli_epi32(ahi, 16));
      d.aidx23 = _mm256_srli_epi32(ahi, 8);
    }
    uint32_t* o = out + uint64_t{n} * 4;
    dxt_pair<Format, 0>(d, o, stride);
    dxt_pair<Format, 1>(d, o, stride);
    dxt_pair<Format, 2>(d, o, stride);
    dxt_pair<Format, 3>(d, o, stride);
  }
  return n;
}

}  // namespace

uint32_t texture_avx2_linear_row(uint32_t format, const uint8_t* src, uint32_t* row, uint32_t w) {
  switch (format) {
    case 0x10:
      return linear16<0x10>(src, row, w);
    case 0x11:
      return linear16<0x11>(src, row, w);
    case 0x1C:
      return linear16<0x1C>(src, row, w);
    case 0x1D:
      return linear16<0x1D>(src, row, w);
    case 0x13:
      return linear_y8(src, row, w);
    default:
      return 0;
  }
}

void texture_avx2_swizzled_tiles(uint32_t format, const uint8_t* base, const uint32_t* spread,
                                 uint32_t w, uint32_t h, uint32_t y_mask, uint32_t* out) {
  switch (format) {
    case 0x10:
      return tiles16<0x10>(base, spread, w, h, y_mask, out);
    case 0x11:
      return tiles16<0x11>(base, spread, w, h, y_mask, out);
    case 0x1C:
      return tiles16<0x1C>(base, spread, w, h, y_mask, out);
    case 0x1D:
      return tiles16<0x1D>(base, spread, w, h, y_mask, out);
    case 0x13:
      return tiles_y8(base, spread, w, h, y_mask, out);
    case 0x12:
      return tiles32(base, spread, w, h, y_mask, out);
    default:
      return;
  }
}

uint32_t texture_avx2_yuv_row(uint32_t format, const uint8_t* src, uint32_t* row, uint32_t w) {
  return format == 0x24 ? yuv16<0x24>(src, row, w) : yuv16<0x25>(src, row, w);
}

uint32_t texture_avx2_dxt_row(uint32_t format, const uint8_t* blocks, uint32_t count,
                              uint32_t* out, uint32_t stride) {
  switch (format) {
    case 0x0C:
      return dxt_row<0x0C>(blocks, count, out, stride);
    case 0x0E:
      return dxt_row<0x0E>(blocks, count, out, stride);
    case 0x0F:
      return dxt_row<0x0F>(blocks, count, out, stride);
    default:
      return 0;
  }
}
