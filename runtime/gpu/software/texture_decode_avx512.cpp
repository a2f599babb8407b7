// The AVX-512 kernels of the whole-image texel decode. This file alone is compiled for AVX-512 F,
// BW, VL, VBMI and VNNI (and, in the Windows build, with unaligned moves for every vector spill,
// since the stack there is only 16-byte aligned); it includes nothing but the intrinsics so that no
// shared inline code is compiled here for AVX-512 and picked by the linker for other callers.
#include "runtime/gpu/software/texture_decode_avx512.h"

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined vector, which its
// uninitialised-use warnings report once inlined here (wrongly: every lane is then written).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

namespace {

using Z = __m512i;

inline Z load(const void* p) { return _mm512_loadu_si512(p); }
inline void store(void* p, Z v) { _mm512_storeu_si512(p, v); }
inline Z set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
inline Z set32(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// 64 constant bytes, laid out at compile time.
struct Bytes64 {
  alignas(64) uint8_t b[64];
};

// Palette tiles. A 4 x 4 tile of indices is 16 bytes: elements 0, 1, 4, 5 are row 0, 2, 3, 6, 7
// row 1, and rows 2 and 3 likewise from element 8. Four tiles side by side, one in each 128-bit
// lane, have their bytes put in row order (row r's four at 4r); the 256 table words are held as
// four planes of 256 bytes (one per channel), each looked up by two two-table byte permutes (the
// index's low 7 bits) and a blend on its top bit. Interleaving the four planes' bytes within each
// lane then gives row 0 of the four tiles (sixteen texels) in one vector, row 1 in the next, and
// so on.
constexpr Bytes64 kTileRows = [] {
  Bytes64 m{};
  constexpr uint8_t order[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
  for (int i = 0; i < 64; ++i) m.b[i] = static_cast<uint8_t>(order[i % 16]);
  return m;
}();

void palette_tiles(const uint8_t* base, const uint32_t* spread, uint32_t w, uint32_t h,
                   uint32_t y_mask, const uint32_t* palette, uint32_t* out) {
  alignas(64) uint8_t planes[4][256];
  for (int q = 0; q < 16; ++q) {
    const Z v = load(palette + 16 * q);
    for (int c = 0; c < 4; ++c)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + 16 * q),
                       _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 8 * c)));
  }
  // Named one by one (not an array) so that all sixteen stay in registers.
  const Z b0 = load(planes[0]), b1 = load(planes[0] + 64), b2 = load(planes[0] + 128),
          b3 = load(planes[0] + 192);
  const Z g0 = load(planes[1]), g1 = load(planes[1] + 64), g2 = load(planes[1] + 128),
          g3 = load(planes[1] + 192);
  const Z r0 = load(planes[2]), r1 = load(planes[2] + 64), r2 = load(planes[2] + 128),
          r3 = load(planes[2] + 192);
  const Z a0 = load(planes[3]), a1 = load(planes[3] + 64), a2 = load(planes[3] + 128),
          a3 = load(planes[3] + 192);
  const Z rows = load(kTileRows.b);
  auto tile = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  uint32_t sy4 = 0;
  const uint32_t groups = w / 4;
  for (uint32_t ty = 0; ty < h / 4; ++ty) {
    uint32_t* row = out + uint64_t{ty} * 4 * w;
    for (uint32_t g = 0; g + 4 <= groups; g += 4) {
      Z v = _mm512_castsi128_si512(tile(base + (spread[g] | sy4)));
      v = _mm512_inserti32x4(v, tile(base + (spread[g + 1] | sy4)), 1);
      v = _mm512_inserti32x4(v, tile(base + (spread[g + 2] | sy4)), 2);
      v = _mm512_inserti32x4(v, tile(base + (spread[g + 3] | sy4)), 3);
      v = _mm512_shuffle_epi8(v, rows);
      const __mmask64 top = _mm512_movepi8_mask(v);
      auto look = [&](Z t0, Z t1, Z t2, Z t3) {
        return _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t0, v, t1),
                                      _mm512_permutex2var_epi8(t2, v, t3));
      };
      const Z cb = look(b0, b1, b2, b3), cg = look(g0, g1, g2, g3);
      const Z cr = look(r0, r1, r2, r3), ca = look(a0, a1, a2, a3);
      const Z bg_lo = _mm512_unpacklo_epi8(cb, cg), bg_hi = _mm512_unpackhi_epi8(cb, cg);
      const Z ra_lo = _mm512_unpacklo_epi8(cr, ca), ra_hi = _mm512_unpackhi_epi8(cr, ca);
      uint32_t* t = row + 4 * g;
      store(t, _mm512_unpacklo_epi16(bg_lo, ra_lo));
      store(t + w, _mm512_unpackhi_epi16(bg_lo, ra_lo));
      store(t + 2 * w, _mm512_unpacklo_epi16(bg_hi, ra_hi));
      store(t + 3 * w, _mm512_unpackhi_epi16(bg_hi, ra_hi));
    }
    sy4 = ((sy4 | 10) - y_mask) & y_mask;  // (y | 3) + 1 deposited
  }
}

// YUV 4:2:2 32 texels (16 pairs) at a time, the sums of the per-texel decode in 32-bit lanes, one
// lane per pair: the chroma terms 409 v - 56992, -100 u - 208 v + 34784 and 516 u - 70688 are one
// word multiply-add each into their constant, and each texel's 298 y (the pair's first texel from
// the low word, the second from the high) one multiply-add more, added to all three, so that the
// even and odd texels' channels lie in separate vectors. Each channel is floor(sum / 256) clamped
// to 0 .. 255, which is the high byte of the sum clamped to 0 .. 65535, the unsigned word packing's
// saturation: so no shift, and the exact floor. One two-table byte permute per sixteen texels then
// takes each texel's blue and green bytes and red and alpha bytes from where the packing left them.
struct YuvOrder {
  Bytes64 out[2];  // texels 0-15 and 16-31: bytes of the (blue, green) and (red, alpha) words
};
constexpr YuvOrder kYuvOrder = [] {
  YuvOrder k{};
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i < 16; ++i) {
      // After the packing, pair k's word for its texel of parity p is word 8 (k / 4) + 4p + k % 4.
      const int t = 16 * half + i, pair = t / 2, parity = t % 2;
      const int word = 8 * (pair / 4) + 4 * parity + pair % 4;
      k.out[half].b[4 * i] = static_cast<uint8_t>(2 * word);
      k.out[half].b[4 * i + 1] = static_cast<uint8_t>(2 * word + 1);
      k.out[half].b[4 * i + 2] = static_cast<uint8_t>(64 + 2 * word);
      k.out[half].b[4 * i + 3] = static_cast<uint8_t>(64 + 2 * word + 1);
    }
  return k;
}();

template <uint32_t Format>
uint32_t yuv32(const uint8_t* src, uint32_t* row, uint32_t w) {
  const Z out0 = load(kYuvOrder.out[0].b), out1 = load(kYuvOrder.out[1].b);
  const Z low_bytes = set32(0x00FF00FF);
  const Z kv = set32(static_cast<uint32_t>(409) << 16);  // (u, v) . (0, 409)
  const Z kuv = set32((0xFFFF & static_cast<uint32_t>(-100)) | static_cast<uint32_t>(-208) << 16);
  const Z ku = set32(516);
  const Z ky0 = set32(298), ky1 = set32(298u << 16);
  const Z cr = set32(static_cast<uint32_t>(-56992)), cg = set32(34784),
          cb = set32(static_cast<uint32_t>(-70688));
  const Z opaque = set16(0xFF00);
  uint32_t x = 0;
  for (; x + 32 <= w; x += 32) {
    const Z s = load(src + x * 2);
    // Words (Y0, Y1) and (U, V) of each pair: Y0 U Y1 V, or U Y0 V Y1.
    const Z yy = Format == 0x24 ? _mm512_and_si512(s, low_bytes) : _mm512_srli_epi16(s, 8);
    const Z uv = Format == 0x24 ? _mm512_srli_epi16(s, 8) : _mm512_and_si512(s, low_bytes);
    const Z rv = _mm512_dpwssd_epi32(cr, uv, kv);
    const Z guv = _mm512_dpwssd_epi32(cg, uv, kuv);
    const Z bu = _mm512_dpwssd_epi32(cb, uv, ku);
    const Z l0 = _mm512_madd_epi16(yy, ky0), l1 = _mm512_madd_epi16(yy, ky1);
    const Z rw = _mm512_packus_epi32(_mm512_add_epi32(rv, l0), _mm512_add_epi32(rv, l1));
    const Z gw = _mm512_packus_epi32(_mm512_add_epi32(guv, l0), _mm512_add_epi32(guv, l1));
    const Z bw = _mm512_packus_epi32(_mm512_add_epi32(bu, l0), _mm512_add_epi32(bu, l1));
    const Z bg = _mm512_mask_blend_epi8(0xAAAAAAAAAAAAAAAAull, _mm512_srli_epi16(bw, 8), gw);
    const Z ra = _mm512_or_si512(_mm512_srli_epi16(rw, 8), opaque);
    store(row + x, _mm512_permutex2var_epi8(bg, out0, ra));
    store(row + x + 16, _mm512_permutex2var_epi8(bg, out1, ra));
  }
  return x;
}

// DXT1, DXT3 and DXT5, sixteen blocks at a time: four vectors of four whole blocks (one per
// 128-bit lane; DXT1's 8-byte blocks are two vectors, their words picked by two-table permutes).
// Held so that element 4l + j of a vector of per-block words belongs to block 4j + l, the colour
// words (c0 low, c1 high) of all sixteen are expanded together as R5G6B5 (the interpolated colours
// by multiply-adds divided by 3 as the high half of a product with 21846, exact below 766), and a
// 4 x 4 transpose within each lane then gives each four blocks' colour tables one to a lane, in
// block order. The eight alpha values of all sixteen are worked out together too (divisions by 7
// and 5 as products with 9363 and 13108, exact below 1786 and 1276), packed to bytes and put by
// one two-table byte permute into two vectors of 8-byte tables, block b's at byte 8 (b % 8).
// Per four blocks: the 48 alpha index bits of each block, copied to both halves of its lane, are
// taken out three bits to a byte by one multishift, masked, offset to the block's table and looked
// up for all sixteen texels of the four blocks at once; each row then picks its colours by an
// in-lane permute of its two index bits and has its alpha bytes put into the top bytes by one
// masked byte permute. DXT3's alpha is the nibbles themselves (see dxt_quad); DXT1's colours carry
// theirs, three-colour blocks (c0 <= c1) taking the halved sum and transparent black.
struct Dxt5Consts {
  Bytes64 shifts;     // multishift offsets: byte 4r + t of a lane takes bits 16 + 12r + 3t
  Bytes64 shifts3;    // DXT3: byte 4r + t of a lane takes bits 16r + 4t (its alpha nibble)
  Bytes64 tables[2];  // blocks 0-7 and 8-15: byte 8b + k from the packed alpha values
  Bytes64 offset[2];  // blocks 4j .. 4j + 3 (j even, odd): their table's byte 8b in its vector
  Bytes64 row[4];     // row r: lane byte 4t + 3 from lane byte 4r + t of the looked-up alphas
  Bytes64 dxt1_col;   // DXT1: 32-bit word 4l + j from block 4j + l's colour word (2b) of the two
  Bytes64 dxt1_idx;   // vectors, and from its index word (2b + 1)
};
constexpr Dxt5Consts kDxt5 = [] {
  Dxt5Consts k{};
  for (int i = 0; i < 64; ++i) {
    const int lane = i / 16, at = i % 16;
    k.shifts.b[i] = static_cast<uint8_t>(16 + 3 * at);
    k.shifts3.b[i] = static_cast<uint8_t>(4 * at);
    for (int j = 0; j < 2; ++j) k.offset[j].b[i] = static_cast<uint8_t>(32 * j + 8 * lane);
    for (int r = 0; r < 4; ++r)
      k.row[r].b[i] = static_cast<uint8_t>(16 * lane + 4 * r + (at / 4));
  }
  for (int d = 0; d < 16; ++d) {
    const int b = 4 * (d % 4) + d / 4;
    for (int byte = 0; byte < 4; ++byte) {
      k.dxt1_col.b[4 * d + byte] = static_cast<uint8_t>(byte == 0 ? 2 * b : 0);
      k.dxt1_idx.b[4 * d + byte] = static_cast<uint8_t>(byte == 0 ? 2 * b + 1 : 0);
    }
  }
  // The packed values: byte 16l + 4k + m of the first vector is entry k (0-3) of block 4m + l,
  // the second vector (bytes 64 on) entries 4-7 likewise.
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i < 64; ++i) {
      const int b = 8 * half + i / 8, entry = i % 8, l = b % 4, m = b / 4;
      k.tables[half].b[i] =
          static_cast<uint8_t>((entry < 4 ? 0 : 64) + 16 * l + 4 * (entry % 4) + m);
    }
  return k;
}();

// Rows 0-3 of blocks 4J .. 4J + 3 of a batch (blk: the four blocks, pal: their colour tables,
// idx: the batch's colour index words, atab: the alpha tables of blocks 8 (J / 2) on).
// DXT3 (no alpha tables): the sixteen alpha nibbles taken out a byte each by the multishift
// (shifts3) and doubled, n x 17, by a shift and a bitwise select on the low nibble (mask: 0x0F).
template <uint32_t Format, int J>
[[gnu::always_inline]] inline void dxt_quad(Z blk, Z pal, Z idx, Z atab, Z shifts, Z mask,
                                            Z offset, Z row0, Z row1, Z row2, Z row3,
                                            uint32_t* o, uint64_t stride) {
  constexpr __mmask64 kTop = 0x8888888888888888ull;
  const Z ik = _mm512_shuffle_epi32(idx, static_cast<_MM_PERM_ENUM>(J * 0x55));
  const Z aq = _mm512_shuffle_epi32(blk, static_cast<_MM_PERM_ENUM>(0x44));
  const Z ms = _mm512_multishift_epi64_epi8(shifts, aq);
  Z alpha = _mm512_setzero_si512();
  if constexpr (Format == 0x0F) {
    alpha = _mm512_permutexvar_epi8(_mm512_ternarylogic_epi32(ms, mask, offset, 0xEA), atab);
  } else if constexpr (Format == 0x0E) {
    alpha = _mm512_ternarylogic_epi32(mask, ms, _mm512_slli_epi16(ms, 4), 0xCA);
  }
  auto row = [&](int s, Z sel, uint32_t* at) {
    const Z sh = _mm512_setr_epi32(s, s + 2, s + 4, s + 6, s, s + 2, s + 4, s + 6, s, s + 2,
                                   s + 4, s + 6, s, s + 2, s + 4, s + 6);
    const Z texels = _mm512_castps_si512(
        _mm512_permutevar_ps(_mm512_castsi512_ps(pal), _mm512_srlv_epi32(ik, sh)));
    if constexpr (Format == 0x0C)
      store(at, texels);  // the alpha is in the colour tables
    else
      store(at, _mm512_mask_permutexvar_epi8(texels, kTop, sel, alpha));
  };
  o += 16 * J;
  row(0, row0, o);
  row(8, row1, o + stride);
  row(16, row2, o + 2 * stride);
  row(24, row3, o + 3 * stride);
}

template <uint32_t Format>
uint32_t dxt_row(const uint8_t* blocks, uint32_t count, uint32_t* out, uint32_t stride) {
  const Z k33694 = set16(33694), third = set16(21846);
  const Z k21 = set32(2 | 1 << 16), k12 = set32(1 | 2 << 16);
  const Z low16 = set32(0xFFFF);
  const Z mask = _mm512_set1_epi8(Format == 0x0F ? 7 : 15);
  const Z shifts = load(Format == 0x0F ? kDxt5.shifts.b : kDxt5.shifts3.b),
          tables0 = load(kDxt5.tables[0].b),
          tables1 = load(kDxt5.tables[1].b);
  const Z offset0 = load(kDxt5.offset[0].b), offset1 = load(kDxt5.offset[1].b);
  const Z row0 = load(kDxt5.row[0].b), row1 = load(kDxt5.row[1].b), row2 = load(kDxt5.row[2].b),
          row3 = load(kDxt5.row[3].b);
  uint32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    Z blk0, blk1, blk2, blk3, col, idx, alo;
    if constexpr (Format == 0x0C) {
      // Blocks of 8 bytes, the colour words and index word of block b at words 2b and 2b + 1 of
      // the two vectors; the alpha steps see zeros.
      const uint8_t* p = blocks + uint64_t{n} * 8;
      const Z v0 = load(p), v1 = load(p + 64);
      col = _mm512_permutex2var_epi32(v0, load(kDxt5.dxt1_col.b), v1);
      idx = _mm512_permutex2var_epi32(v0, load(kDxt5.dxt1_idx.b), v1);
      blk0 = blk1 = blk2 = blk3 = alo = _mm512_setzero_si512();
    } else {
      const uint8_t* p = blocks + uint64_t{n} * 16;
      blk0 = load(p);
      blk1 = load(p + 64);
      blk2 = load(p + 128);
      blk3 = load(p + 192);
      const Z u01 = _mm512_unpackhi_epi32(blk0, blk1), u23 = _mm512_unpackhi_epi32(blk2, blk3);
      col = _mm512_unpacklo_epi64(u01, u23);
      idx = _mm512_unpackhi_epi64(u01, u23);
      alo = _mm512_unpacklo_epi64(_mm512_unpacklo_epi32(blk0, blk1),
                                  _mm512_unpacklo_epi32(blk2, blk3));
    }
    // r, g, b of c0 (low word) and c1 (high word).
    const Z r =
        _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_and_si512(col, set16(0xF800)), k33694), 7);
    const Z g = _mm512_mulhi_epu16(_mm512_and_si512(col, set16(0x07E0)), set16(8290));
    const Z b = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(col, 11), k33694), 7);
    const Z bg = _mm512_or_si512(b, _mm512_slli_epi16(g, 8));
    const Z ra = Format == 0x0C ? _mm512_or_si512(r, set16(0xFF00)) : r;
    const Z p0 = _mm512_or_si512(_mm512_and_si512(bg, low16), _mm512_slli_epi32(ra, 16));
    const Z p1 = _mm512_or_si512(_mm512_srli_epi32(bg, 16), _mm512_andnot_si512(low16, ra));
    auto pack = [](Z cr, Z cg, Z cb) {
      return _mm512_ternarylogic_epi32(_mm512_slli_epi32(cr, 16), _mm512_slli_epi32(cg, 8), cb,
                                       0xFE);
    };
    auto div3 = [&](Z c, Z kk) { return _mm512_mulhi_epu16(_mm512_madd_epi16(c, kk), third); };
    Z p2 = pack(div3(r, k21), div3(g, k21), div3(b, k21));
    Z p3 = pack(div3(r, k12), div3(g, k12), div3(b, k12));
    if constexpr (Format == 0x0C) {
      // Three-colour blocks (c0 <= c1): the halved sum and transparent black.
      const __mmask16 four =
          _mm512_cmpgt_epi32_mask(_mm512_and_si512(col, low16), _mm512_srli_epi32(col, 16));
      const Z k11 = set32(1 | 1 << 16), opaque = set32(0xFF000000u);
      auto half = [&](Z c) { return _mm512_srli_epi32(_mm512_madd_epi16(c, k11), 1); };
      const Z ph = pack(half(r), half(g), half(b));
      p2 = _mm512_or_si512(_mm512_mask_blend_epi32(four, ph, p2), opaque);
      p3 = _mm512_maskz_mov_epi32(four, _mm512_or_si512(p3, opaque));
    }
    const Z t0 = _mm512_unpacklo_epi32(p0, p1), t1 = _mm512_unpacklo_epi32(p2, p3);
    const Z t2 = _mm512_unpackhi_epi32(p0, p1), t3 = _mm512_unpackhi_epi32(p2, p3);
    const Z pal0 = _mm512_unpacklo_epi64(t0, t1), pal1 = _mm512_unpackhi_epi64(t0, t1);
    const Z pal2 = _mm512_unpacklo_epi64(t2, t3), pal3 = _mm512_unpackhi_epi64(t2, t3);
    Z atab0 = _mm512_setzero_si512(), atab1 = _mm512_setzero_si512();
    if constexpr (Format == 0x0F) {
    // The alpha values.
    const Z a0 = _mm512_and_si512(alo, set32(0xFF));
    const Z a1 = _mm512_and_si512(_mm512_srli_epi32(alo, 8), set32(0xFF));
    const Z pair = _mm512_or_si512(a0, _mm512_slli_epi32(a1, 16));
    const __mmask16 seven = _mm512_cmpgt_epi32_mask(a0, a1);
    auto mix = [&](uint32_t w0, uint32_t w1, int divisor) {
      return _mm512_mulhi_epu16(_mm512_madd_epi16(pair, set32(w0 | w1 << 16)),
                                set16(divisor == 7 ? 9363 : 13108));
    };
    Z e[8];
    e[0] = a0;
    e[1] = a1;
    for (uint32_t kk = 1; kk <= 4; ++kk)
      e[kk + 1] = _mm512_mask_blend_epi32(seven, mix(5 - kk, kk, 5), mix(7 - kk, kk, 7));
    e[6] = _mm512_maskz_mov_epi32(seven, mix(2, 5, 7));
    e[7] = _mm512_mask_blend_epi32(seven, set32(255), mix(1, 6, 7));
    const Z lo =
        _mm512_packus_epi16(_mm512_packus_epi32(e[0], e[1]), _mm512_packus_epi32(e[2], e[3]));
    const Z hi =
        _mm512_packus_epi16(_mm512_packus_epi32(e[4], e[5]), _mm512_packus_epi32(e[6], e[7]));
    atab0 = _mm512_permutex2var_epi8(lo, tables0, hi);
    atab1 = _mm512_permutex2var_epi8(lo, tables1, hi);
    }
    uint32_t* o = out + uint64_t{n} * 4;
    dxt_quad<Format, 0>(blk0, pal0, idx, atab0, shifts, mask, offset0, row0, row1, row2, row3, o,
                          stride);
    dxt_quad<Format, 1>(blk1, pal1, idx, atab0, shifts, mask, offset1, row0, row1, row2, row3, o,
                          stride);
    dxt_quad<Format, 2>(blk2, pal2, idx, atab1, shifts, mask, offset0, row0, row1, row2, row3, o,
                          stride);
    dxt_quad<Format, 3>(blk3, pal3, idx, atab1, shifts, mask, offset1, row0, row1, row2, row3, o,
                          stride);
  }
  return n;
}

// Thirty-two 16-bit texels (one per word) into A8R8G8B8 as the AVX2 kernels do it, each 128-bit
// lane on its own eight: words 0-3 of each lane give lo, words 4-7 hi. A field c of b bits becomes
// c x 255 / (2^b - 1) truncated: with the field at c << 11 or c << 10, the high half of its product
// with 33694 shifted right by 7 or 6; at c << 5, the high half alone (16847 for 5 bits, 8290 for
// 6), the same quotient for every field value. 4-bit fields are c x 17, the nibble doubled.
template <uint32_t Format>
[[gnu::always_inline]] inline void decode16(Z w, Z* lo, Z* hi) {
  if (Format == 0x1D) {
    const Z n = _mm512_and_si512(w, set16(0x0F0F)), m = _mm512_and_si512(w, set16(0xF0F0));
    const Z br = _mm512_or_si512(n, _mm512_slli_epi16(n, 4));
    const Z ga = _mm512_or_si512(m, _mm512_srli_epi16(m, 4));
    *lo = _mm512_unpacklo_epi8(br, ga);
    *hi = _mm512_unpackhi_epi8(br, ga);
    return;
  }
  const Z k33694 = set16(33694);
  Z r, g, ar;
  if (Format == 0x11) {
    r = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_and_si512(w, set16(0xF800)), k33694), 7);
    g = _mm512_mulhi_epu16(_mm512_and_si512(w, set16(0x07E0)), set16(8290));
    ar = _mm512_or_si512(r, set16(0xFF00));
  } else {
    r = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_and_si512(w, set16(0x7C00)), k33694), 6);
    g = _mm512_mulhi_epu16(_mm512_and_si512(w, set16(0x03E0)), set16(16847));
    const Z a = Format == 0x10 ? _mm512_and_si512(_mm512_srai_epi16(w, 15), set16(0xFF00))
                               : set16(0xFF00);
    ar = _mm512_or_si512(r, a);
  }
  const Z b = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(w, 11), k33694), 7);
  const Z gb = _mm512_or_si512(_mm512_slli_epi16(g, 8), b);
  *lo = _mm512_unpacklo_epi16(gb, ar);
  *hi = _mm512_unpackhi_epi16(gb, ar);
}

// Linear rows 32 texels at a time: the 64-bit quarters k and k + 4 of the 64 bytes in lane k, so
// that lo is texels 0-15 and hi 16-31.
template <uint32_t Format>
uint32_t linear16(const uint8_t* src, uint32_t* row, uint32_t w) {
  const Z order = _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7);
  uint32_t x = 0;
  for (; x + 32 <= w; x += 32) {
    Z lo, hi;
    decode16<Format>(_mm512_permutexvar_epi64(order, load(src + 2 * x)), &lo, &hi);
    store(row + x, lo);
    store(row + x + 16, hi);
  }
  return x;
}

// A 4 x 4 tile of 16-bit texels is 32 bytes: elements 0, 1, 4, 5 are row 0, 2, 3, 6, 7 row 1, and
// rows 2 and 3 likewise from element 8. Four tiles side by side: the first 16 bytes of each (rows 0
// and 1) go to one vector's lanes, their 32-bit words put in the order 0, 2, 1, 3, so that the
// decode's two outputs are rows 0 and 1 of sixteen texels; the last 16 bytes give rows 2 and 3.
template <uint32_t Format>
void tiles16(const uint8_t* base, const uint32_t* spread, uint32_t w, uint32_t h, uint32_t y_mask,
             uint32_t* out) {
  auto half = [](const uint8_t* a) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  };
  uint32_t sy4 = 0;
  const uint32_t groups = w / 4;
  for (uint32_t ty = 0; ty < h / 4; ++ty) {
    uint32_t* row = out + uint64_t{ty} * 4 * w;
    for (uint32_t g = 0; g + 4 <= groups; g += 4) {
      const uint8_t* a = base + uint64_t{spread[g] | sy4} * 2;
      const uint8_t* b = base + uint64_t{spread[g + 1] | sy4} * 2;
      const uint8_t* c = base + uint64_t{spread[g + 2] | sy4} * 2;
      const uint8_t* d = base + uint64_t{spread[g + 3] | sy4} * 2;
      auto four = [&](int at) {
        Z v = _mm512_castsi128_si512(half(a + at));
        v = _mm512_inserti32x4(v, half(b + at), 1);
        v = _mm512_inserti32x4(v, half(c + at), 2);
        v = _mm512_inserti32x4(v, half(d + at), 3);
        return _mm512_shuffle_epi32(v, static_cast<_MM_PERM_ENUM>(0xD8));
      };
      Z t0, t1, t2, t3;
      decode16<Format>(four(0), &t0, &t1);
      decode16<Format>(four(16), &t2, &t3);
      uint32_t* t = row + 4 * g;
      store(t, t0);
      store(t + w, t1);
      store(t + 2 * w, t2);
      store(t + 3 * w, t3);
    }
    sy4 = ((sy4 | 10) - y_mask) & y_mask;  // (y | 3) + 1 deposited
  }
}

// A 4 x 4 tile of 32-bit texels is 64 bytes, one vector: its 8-byte quarters 0 and 2 are row 0,
// 1 and 3 row 1, and 4-7 rows 2 and 3 likewise. Two tiles' quarters are paired by one two-table
// permute each (rows 0 and 1 of both, then rows 2 and 3), and the 32-byte halves of two such
// pairs make each row of sixteen texels.
void tiles32(const uint8_t* base, const uint32_t* spread, uint32_t w, uint32_t h, uint32_t y_mask,
             uint32_t* out) {
  const Z rows01 = _mm512_setr_epi64(0, 2, 8, 10, 1, 3, 9, 11);
  const Z rows23 = _mm512_setr_epi64(4, 6, 12, 14, 5, 7, 13, 15);
  uint32_t sy4 = 0;
  const uint32_t groups = w / 4;
  for (uint32_t ty = 0; ty < h / 4; ++ty) {
    uint32_t* row = out + uint64_t{ty} * 4 * w;
    for (uint32_t g = 0; g + 4 <= groups; g += 4) {
      const Z a = load(base + uint64_t{spread[g] | sy4} * 4);
      const Z b = load(base + uint64_t{spread[g + 1] | sy4} * 4);
      const Z c = load(base + uint64_t{spread[g + 2] | sy4} * 4);
      const Z d = load(base + uint64_t{spread[g + 3] | sy4} * 4);
      const Z ab01 = _mm512_permutex2var_epi64(a, rows01, b);
      const Z cd01 = _mm512_permutex2var_epi64(c, rows01, d);
      const Z ab23 = _mm512_permutex2var_epi64(a, rows23, b);
      const Z cd23 = _mm512_permutex2var_epi64(c, rows23, d);
      uint32_t* t = row + 4 * g;
      store(t, _mm512_shuffle_i64x2(ab01, cd01, 0x44));
      store(t + w, _mm512_shuffle_i64x2(ab01, cd01, 0xEE));
      store(t + 2 * w, _mm512_shuffle_i64x2(ab23, cd23, 0x44));
      store(t + 3 * w, _mm512_shuffle_i64x2(ab23, cd23, 0xEE));
    }
    sy4 = ((sy4 | 10) - y_mask) & y_mask;  // (y | 3) + 1 deposited
  }
}

}  // namespace

uint32_t texture_avx512_linear16_row(uint32_t format, const uint8_t* src, uint32_t* row,
                                     uint32_t w) {
  switch (format) {
    case 0x10:
      return linear16<0x10>(src, row, w);
    case 0x11:
      return linear16<0x11>(src, row, w);
    case 0x1C:
      return linear16<0x1C>(src, row, w);
    case 0x1D:
      return linear16<0x1D>(src, row, w);
    default:
      return 0;
  }
}

void texture_avx512_tiles(uint32_t format, const uint8_t* base, const uint32_t* spread,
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
    case 0x12:
      return tiles32(base, spread, w, h, y_mask, out);
    default:
      return;
  }
}

void texture_avx512_palette_tiles(const uint8_t* base, const uint32_t* spread, uint32_t w,
                                  uint32_t h, uint32_t y_mask, const uint32_t* palette,
                                  uint32_t* out) {
  palette_tiles(base, spread, w, h, y_mask, palette, out);
}

uint32_t texture_avx512_yuv_row(uint32_t format, const uint8_t* src, uint32_t* row, uint32_t w) {
  return format == 0x24 ? yuv32<0x24>(src, row, w) : yuv32<0x25>(src, row, w);
}

uint32_t texture_avx512_dxt_row(uint32_t format, const uint8_t* blocks, uint32_t count,
                                uint32_t* out, uint32_t stride) {
  if (format == 0x0C) return dxt_row<0x0C>(blocks, count, out, stride);
  if (format == 0x0E) return dxt_row<0x0E>(blocks, count, out, stride);
  if (format == 0x0F) return dxt_row<0x0F>(blocks, count, out, stride);
  return 0;
}
