#include "runtime/gpu/software/texture_decode.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/software/cpu_vector.h"
#include "runtime/gpu/software/texture_decode_avx2.h"
#include "runtime/gpu/software/texture_decode_avx512.h"

namespace {

// The kernels of the whole-image decode: AVX-512 for palette, YUV, DXT, 16-bit and swizzled 32-bit
// formats where the processor has every feature they use (and AVX2 for the rest), AVX2 where it
// has that, else SSE2; tests also force at most the AVX2 ones, the SSE2 ones or none at all (the
// per-texel code).
enum class Kernels { kAvx512, kAvx2, kSse2, kScalar };
std::atomic<TextureDecodePath> g_path{TextureDecodePath::kBest};

Kernels kernels_now() {
  const TextureDecodePath path = g_path.load(std::memory_order_relaxed);
  switch (path) {
    case TextureDecodePath::kScalar:
      return Kernels::kScalar;
    case TextureDecodePath::kSse2:
      return Kernels::kSse2;
    default:
      if (path == TextureDecodePath::kBest && texture_decode_avx512_supported())
        return Kernels::kAvx512;
      return texture_decode_avx2_supported() ? Kernels::kAvx2 : Kernels::kSse2;
  }
}

// Whether the AVX2 kernels may run (the AVX-512 set includes them).
inline bool avx2_kernels(Kernels k) { return k == Kernels::kAvx2 || k == Kernels::kAvx512; }

// Guest bytes [a, a + n), or zeros when they lie outside guest memory.
void guest_read(uint64_t a, void* out, uint32_t n) {
  if (a <= 0xFFFFFFFFu && gpu_guest_range_ok(static_cast<uint32_t>(a), n))
    std::memcpy(out, gpu_guest_ptr(static_cast<uint32_t>(a)), n);
  else
    std::memset(out, 0, n);
}

uint32_t element_bytes(uint32_t linear) {
  switch (linear) {
    case 0x0B:
    case 0x13:
    case 0x1F:
      return 1;
    case 0x10:
    case 0x11:
    case 0x1C:
    case 0x1D:
      return 2;
    case 0x12:
    case 0x1E:
    case 0x24:
    case 0x25:
    case 0x3F:
    case 0x40:
    case 0x41:
      return 4;
    default:
      return 0;
  }
}

// c x 255 / (2^bits - 1), truncating, for the 4-, 5- and 6-bit fields.
struct ExpandTables {
  uint8_t c4[16], c5[32], c6[64];
  constexpr ExpandTables() : c4(), c5(), c6() {
    for (uint32_t i = 0; i < 16; ++i) c4[i] = static_cast<uint8_t>(i * 255 / 15);
    for (uint32_t i = 0; i < 32; ++i) c5[i] = static_cast<uint8_t>(i * 255 / 31);
    for (uint32_t i = 0; i < 64; ++i) c6[i] = static_cast<uint8_t>(i * 255 / 63);
  }
};
constexpr ExpandTables kExpand;
inline uint32_t c4(uint32_t v) { return kExpand.c4[v & 15]; }
inline uint32_t c5(uint32_t v) { return kExpand.c5[v & 31]; }
inline uint32_t c6(uint32_t v) { return kExpand.c6[v & 63]; }

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

uint32_t yuv_to_argb(int y, int u, int v) {
  const int r = (298 * y + 409 * v - 56992) >> 8;
  const int g = (298 * y - 100 * u - 208 * v + 34784) >> 8;
  const int b = (298 * y + 516 * u - 70688) >> 8;
  return 0xFF000000u | uint32_t{clamp_byte(r)} << 16 | uint32_t{clamp_byte(g)} << 8 |
         clamp_byte(b);
}

// One element of an uncompressed linear format (the word read little-endian, element_bytes long),
// decoded. For the YUV formats word is the pixel pair and odd says which of the two.
[[gnu::always_inline]] inline bool decode_element(uint32_t linear, uint32_t word, bool odd,
                                                  uint32_t palette, uint32_t* out) {
  switch (linear) {
    case 0x0B: {
      if (palette == 0) return false;
      uint32_t p;
      guest_read(uint64_t{palette} + 4 * uint64_t{word & 0xFF}, &p, 4);
      *out = p;
      return true;
    }
    case 0x10:
      *out = ((word & 0x8000) ? 0xFF000000u : 0) | c5((word >> 10) & 31) << 16 |
             c5((word >> 5) & 31) << 8 | c5(word & 31);
      return true;
    case 0x11:
      *out = 0xFF000000u | c5((word >> 11) & 31) << 16 | c6((word >> 5) & 63) << 8 | c5(word & 31);
      return true;
    case 0x12:
      *out = word;
      return true;
    case 0x13: {
      const uint32_t y = word & 0xFF;
      *out = 0xFF000000u | y << 16 | y << 8 | y;
      return true;
    }
    case 0x1C:
      *out = 0xFF000000u | c5((word >> 10) & 31) << 16 |
             c5((word >> 5) & 31) << 8 | c5(word & 31);
      return true;
    case 0x1D:
      *out = c4((word >> 12) & 15) << 24 | c4((word >> 8) & 15) << 16 |
             c4((word >> 4) & 15) << 8 | c4(word & 15);
      return true;
    case 0x1E:
      *out = word | 0xFF000000u;
      return true;
    case 0x1F:
      *out = (word & 0xFF) << 24 | 0x00FFFFFFu;
      return true;
    case 0x24: {  // Y0, U, Y1, V
      const int y = static_cast<int>(odd ? (word >> 16) & 0xFF : word & 0xFF);
      *out = yuv_to_argb(y, static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word >> 24));
      return true;
    }
    case 0x25: {  // U, Y0, V, Y1
      const int y = static_cast<int>(odd ? word >> 24 : (word >> 8) & 0xFF);
      *out = yuv_to_argb(y, static_cast<int>(word & 0xFF), static_cast<int>((word >> 16) & 0xFF));
      return true;
    }
    case 0x3F:
      *out = (word & 0xFF00FF00u) | (word & 0xFF) << 16 | ((word >> 16) & 0xFF);
      return true;
    case 0x40:
      *out = __builtin_bswap32(word);
      return true;
    case 0x41:
      *out = word >> 8 | word << 24;
      return true;
    default:
      return false;
  }
}

// The little-endian element of the given size at p.
uint32_t load_element(const uint8_t* p, uint32_t size) {
  uint32_t w = 0;
  std::memcpy(&w, p, size);
  return w;
}

// The rows of an uncompressed image that lies wholly in guest memory, decoded with the format
// fixed at compile time (the decoder's switch folds away).
struct Rows {
  const uint8_t* base;
  uint32_t w, h, pitch;
  bool swizzled;
  uint32_t x_mask, y_mask;
  const uint32_t* palette;  // the palette read once, or null
  uint32_t palette_address;
  uint32_t* out;
  Kernels kernels;
};

// Eight 16-bit texels (one per lane) decoded into A8R8G8B8, texels 0-3 in lo and 4-7 in hi. A
// field c of b bits becomes c x 255 / (2^b - 1) truncated: with the field at c << 11 or c << 10,
// the high half of its product with 33694 shifted right by 7 or 6; at c << 5, the high half alone
// (16847 for 5 bits, 8290 for 6), the same quotient for every field value. 4-bit fields are c x 17,
// the nibble doubled.
template <uint32_t Format>
[[gnu::always_inline]] inline void decode16x8(__m128i w, __m128i* lo, __m128i* hi) {
  auto set16 = [](int v) { return _mm_set1_epi16(static_cast<short>(v)); };
  if (Format == 0x1D) {
    const __m128i n = _mm_and_si128(w, set16(0x0F0F)), m = _mm_and_si128(w, set16(0xF0F0));
    const __m128i br = _mm_or_si128(n, _mm_slli_epi16(n, 4));
    const __m128i ga = _mm_or_si128(m, _mm_srli_epi16(m, 4));
    *lo = _mm_unpacklo_epi8(br, ga);
    *hi = _mm_unpackhi_epi8(br, ga);
    return;
  }
  const __m128i k33694 = set16(33694);
  __m128i r, g, ar;
  if (Format == 0x11) {
    r = _mm_srli_epi16(_mm_mulhi_epu16(_mm_and_si128(w, set16(0xF800)), k33694), 7);
    g = _mm_mulhi_epu16(_mm_and_si128(w, set16(0x07E0)), set16(8290));
    ar = _mm_or_si128(r, set16(0xFF00));
  } else {  // 0x10 (alpha from the top bit) and 0x1C
    r = _mm_srli_epi16(_mm_mulhi_epu16(_mm_and_si128(w, set16(0x7C00)), k33694), 6);
    g = _mm_mulhi_epu16(_mm_and_si128(w, set16(0x03E0)), set16(16847));
    const __m128i a =
        Format == 0x10 ? _mm_and_si128(_mm_srai_epi16(w, 15), set16(0xFF00)) : set16(0xFF00);
    ar = _mm_or_si128(r, a);
  }
  const __m128i b = _mm_srli_epi16(_mm_mulhi_epu16(_mm_slli_epi16(w, 11), k33694), 7);
  const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
  *lo = _mm_unpacklo_epi16(gb, ar);
  *hi = _mm_unpackhi_epi16(gb, ar);
}

template <uint32_t Format>
constexpr bool kDecode16x8 = Format == 0x10 || Format == 0x11 || Format == 0x1C || Format == 0x1D;

// The rows of a YUV 4:2:2 image, a pixel pair at a time: the chroma terms of yuv_to_argb taken
// once per pair (the same integer sums, so the same bytes).
template <uint32_t Format>
void yuv_rows(const uint8_t* base, uint32_t w, uint32_t h, uint32_t pitch, uint32_t* out,
              Kernels kernels) {
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = base + uint64_t{y} * pitch;
    uint32_t* row = out + uint64_t{y} * w;
    uint32_t x = 0;
    if (kernels == Kernels::kAvx512) x = texture_avx512_yuv_row(Format, src, row, w);
    if (avx2_kernels(kernels)) x += texture_avx2_yuv_row(Format, src + x * 2, row + x, w - x);
    // Eight texels (four pairs) at a time: each texel's words (luma, chroma) multiplied and
    // added in 32-bit lanes, the channels >> 8 (at most 534 and at least -276, so the 16-bit
    // packing is exact) and clamped by the unsigned byte packing.
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi16(255);
    const __m128i kr = _mm_set1_epi32(298 | 409 << 16), kg = _mm_set1_epi32(298 | -100 * 65536);
    const __m128i kb = _mm_set1_epi32(298 | 516 << 16), kv = _mm_set1_epi32(0xFFFF & -208);
    auto four = [&](__m128i words, __m128i* r, __m128i* g, __m128i* b) {
      __m128i yv, yu, vv;
      if (Format == 0x24) {  // Y0 U Y1 V
        yv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xEC), 0xEC);  // Y0 V Y1 V
        yu = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0x64), 0x64);  // Y0 U Y1 U
        vv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xFF), 0xFF);
      } else {  // U Y0 V Y1
        yv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xB9), 0xB9);
        yu = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0x31), 0x31);
        vv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xAA), 0xAA);
      }
      *r = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yv, kr), _mm_set1_epi32(-56992)), 8);
      *g = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(yu, kg),
                                                      _mm_madd_epi16(vv, kv)),
                                        _mm_set1_epi32(34784)),
                          8);
      *b = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, kb), _mm_set1_epi32(-70688)), 8);
    };
    for (; kernels != Kernels::kScalar && x + 8 <= w; x += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 2));
      __m128i r0, g0, b0, r1, g1, b1;
      four(_mm_unpacklo_epi8(v, zero), &r0, &g0, &b0);
      four(_mm_unpackhi_epi8(v, zero), &r1, &g1, &b1);
      const __m128i bg = _mm_packus_epi16(_mm_packs_epi32(b0, b1), _mm_packs_epi32(g0, g1));
      const __m128i ra = _mm_packus_epi16(_mm_packs_epi32(r0, r1), opaque);
      const __m128i bgi = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
      const __m128i rai = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_unpacklo_epi16(bgi, rai));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), _mm_unpackhi_epi16(bgi, rai));
    }
    for (; x < w; x += 2) {
      const uint8_t* p = src + (x / 2) * 4;
      const int y0 = Format == 0x24 ? p[0] : p[1], y1 = Format == 0x24 ? p[2] : p[3];
      const int u = Format == 0x24 ? p[1] : p[0], v = Format == 0x24 ? p[3] : p[2];
      const int rv = 409 * v - 56992, guv = -100 * u - 208 * v + 34784, bu = 516 * u - 70688;
      // Clamped without branches: the channels of camera images cross the ends at random.
      auto clamp = [](int c) { return static_cast<uint32_t>(std::min(std::max(c, 0), 255)); };
      auto pixel = [&](int luma) {
        const int l = 298 * luma;
        return 0xFF000000u | clamp((l + rv) >> 8) << 16 | clamp((l + guv) >> 8) << 8 |
               clamp((l + bu) >> 8);
      };
      row[x] = pixel(y0);
      if (x + 1 < w) row[x + 1] = pixel(y1);
    }
  }
}

// Sixteen Y8 texels as 0xFF y y y, four to each output vector in order.
inline void y8x16(__m128i v, __m128i opaque, __m128i* e0, __m128i* e4, __m128i* e8,
                  __m128i* e12) {
  const __m128i lo = _mm_unpacklo_epi8(v, v), hi = _mm_unpackhi_epi8(v, v);
  *e0 = _mm_unpacklo_epi16(lo, _mm_or_si128(lo, opaque));
  *e4 = _mm_unpackhi_epi16(lo, _mm_or_si128(lo, opaque));
  *e8 = _mm_unpacklo_epi16(hi, _mm_or_si128(hi, opaque));
  *e12 = _mm_unpackhi_epi16(hi, _mm_or_si128(hi, opaque));
}

// Each 4 x 4 tile of a swizzled image w x h (both multiples of 4) in output order: fn(p, t), p
// the tile's first byte (Bytes per texel), t the output texel at its top left. spread holds the
// deposited x of each column of tiles.
template <uint32_t Bytes, class Fn>
[[gnu::always_inline]] inline void each_tile(const uint8_t* base, const uint32_t* spread,
                                             uint32_t w, uint32_t h, uint32_t y_mask,
                                             uint32_t* out, Fn fn) {
  uint32_t sy4 = 0;
  for (uint32_t ty = 0; ty < h / 4; ++ty) {
    uint32_t* row = out + uint64_t{ty} * 4 * w;
    for (uint32_t g = 0; g < w / 4; ++g)
      fn(base + uint64_t{spread[g] | sy4} * Bytes, row + 4 * g);
    sy4 = ((sy4 | 10) - y_mask) & y_mask;  // (y | 3) + 1 deposited
  }
}

// A tile's four rows from its elements in order, four 32-bit texels to a vector: elements 0-1 and
// 4-5 are row 0, 2-3 and 6-7 row 1, and rows 2 and 3 likewise from element 8.
[[gnu::always_inline]] inline void store_tile_rows(uint32_t* t, uint32_t w, __m128i e0,
                                                   __m128i e4, __m128i e8, __m128i e12) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), _mm_unpacklo_epi64(e0, e4));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t + w), _mm_unpackhi_epi64(e0, e4));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 2 * w), _mm_unpacklo_epi64(e8, e12));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 3 * w), _mm_unpackhi_epi64(e8, e12));
}

template <uint32_t Format, uint32_t Size>
void decode_rows(const Rows& r) {
  auto texel = [&r](const uint8_t* p) {
    uint32_t word = 0;
    std::memcpy(&word, p, Size);
    if (Format == 0x0B && r.palette) return r.palette[word & 0xFF];
    uint32_t v = 0;
    decode_element(Format, word, false, r.palette_address, &v);
    return v;
  };
  // Both sides at least 4: the four low index bits are x0, y0, x1, y1, so the texels x .. x + 3
  // of a row (x a multiple of 4) lie at the elements 0, 1, 4 and 5 from that of x. The deposited x
  // of each group of four is spread once per image.
  if (r.swizzled && r.w >= 4 && r.h >= 4 && r.kernels != Kernels::kScalar) {
    uint32_t spread[kTextureMaxSize / 4];
    uint32_t sx = 0;
    for (uint32_t g = 0; g < r.w / 4; ++g) {
      spread[g] = sx;
      sx = ((sx | 5) - r.x_mask) & r.x_mask;  // (x | 3) + 1 deposited
    }
    if ((kDecode16x8<Format> || Format == 0x12) && r.kernels == Kernels::kAvx512 && r.w >= 16) {
      texture_avx512_tiles(Format, r.base, spread, r.w, r.h, r.y_mask, r.out);
      return;
    }
    if ((kDecode16x8<Format> || Format == 0x13 || Format == 0x12) && avx2_kernels(r.kernels)) {
      texture_avx2_swizzled_tiles(Format, r.base, spread, r.w, r.h, r.y_mask, r.out);
      return;
    }
    if constexpr (kDecode16x8<Format>) {
      // A 4 x 4 tile of 16-bit texels is 32 bytes in a row of guest memory, decoded eight at a
      // time and stored by row halves as the 32-bit tiles below.
      each_tile<2>(r.base, spread, r.w, r.h, r.y_mask, r.out,
                   [w = r.w](const uint8_t* p, uint32_t* t) {
        __m128i e0, e4, e8, e12;
        decode16x8<Format>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), &e0, &e4);
        decode16x8<Format>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), &e8, &e12);
        store_tile_rows(t, w, e0, e4, e8, e12);
      });
      return;
    }
    if (Format == 0x12) {
      // A 4 x 4 tile is 64 bytes in a row of guest memory: its halves of 8 bytes are the rows'
      // halves (elements 0-1 and 4-5 row 0, 2-3 and 6-7 row 1, then rows 2 and 3 likewise).
      each_tile<4>(r.base, spread, r.w, r.h, r.y_mask, r.out,
                   [w = r.w](const uint8_t* p, uint32_t* t) {
        auto quarter = [p](int k) {
          return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        };
        store_tile_rows(t, w, quarter(0), quarter(1), quarter(2), quarter(3));
      });
      return;
    }
    if (Format == 0x0B && r.palette && r.kernels == Kernels::kAvx512 && r.w >= 16) {
      texture_avx512_palette_tiles(r.base, spread, r.w, r.h, r.y_mask, r.palette, r.out);
      return;
    }
    if (Format == 0x0B && r.palette) {
      // A 4 x 4 tile of palette indices is 16 bytes, laid out as the Y8 tiles below: read as two
      // words, each texel one table load, a row's four put together into one store. The sizes
      // are copied out of the record, which the stores could otherwise alias (and make the
      // compiler read again after each).
      const uint32_t* pal = r.palette;
      const uint8_t* base = r.base;
      const uint32_t w = r.w, tiles_x = r.w / 4, tiles_y = r.h / 4, y_mask = r.y_mask;
      uint32_t sy4 = 0;
      for (uint32_t ty = 0; ty < tiles_y; ++ty) {
        uint32_t* row = r.out + uint64_t{ty} * 4 * w;
        for (uint32_t g = 0; g < tiles_x; ++g) {
          uint64_t lo, hi;
          std::memcpy(&lo, base + (spread[g] | sy4), 8);
          std::memcpy(&hi, base + (spread[g] | sy4) + 8, 8);
          auto at = [pal](uint64_t word, int i) { return pal[(word >> (8 * i)) & 0xFF]; };
          auto quad = [&at](uint32_t* t, uint64_t word, int i) {
            const __m128i v = _mm_unpacklo_epi64(
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(at(word, i))),
                                   _mm_cvtsi32_si128(static_cast<int>(at(word, i + 1)))),
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(at(word, i + 4))),
                                   _mm_cvtsi32_si128(static_cast<int>(at(word, i + 5)))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t), v);
          };
          uint32_t* t = row + 4 * g;
          quad(t, lo, 0);
          quad(t + w, lo, 2);
          quad(t + 2 * w, hi, 0);
          quad(t + 3 * w, hi, 2);
        }
        sy4 = ((sy4 | 10) - y_mask) & y_mask;  // (y | 3) + 1 deposited
      }
      return;
    }
    if (Format == 0x13) {
      // A 4 x 4 tile of Y8 texels is 16 bytes, laid out as the 32-bit tiles above: each byte y
      // doubled to a word y y, and each word w paired with w | 0xFF00 to 0xFF y y y.
      const __m128i opaque = _mm_set1_epi16(static_cast<short>(0xFF00));
      each_tile<1>(r.base, spread, r.w, r.h, r.y_mask, r.out,
                   [w = r.w, opaque](const uint8_t* p, uint32_t* t) {
                     __m128i e0, e4, e8, e12;
                     y8x16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), opaque, &e0,
                           &e4, &e8, &e12);
                     store_tile_rows(t, w, e0, e4, e8, e12);
                   });
      return;
    }
    uint32_t sy = 0;
    for (uint32_t y = 0; y < r.h; ++y) {
      uint32_t* row = r.out + uint64_t{y} * r.w;
      for (uint32_t g = 0; g < r.w / 4; ++g) {
        const uint8_t* p = r.base + uint64_t{spread[g] | sy} * Size;
        if (Format == 0x12) {
          std::memcpy(row + 4 * g, p, 8);
          std::memcpy(row + 4 * g + 2, p + 16, 8);
        } else {
          row[4 * g] = texel(p);
          row[4 * g + 1] = texel(p + Size);
          row[4 * g + 2] = texel(p + 4 * Size);
          row[4 * g + 3] = texel(p + 5 * Size);
        }
      }
      sy = (sy - r.y_mask) & r.y_mask;
    }
    return;
  }
  uint32_t sy = 0;  // the deposited y, stepped with the mask
  for (uint32_t y = 0; y < r.h; ++y) {
    uint32_t* row = r.out + uint64_t{y} * r.w;
    if (r.swizzled) {
      uint32_t sx = 0;
      for (uint32_t x = 0; x < r.w; ++x) {
        row[x] = texel(r.base + uint64_t{sx | sy} * Size);
        sx = (sx - r.x_mask) & r.x_mask;
      }
      sy = (sy - r.y_mask) & r.y_mask;
    } else {
      const uint8_t* src = r.base + uint64_t{y} * r.pitch;
      uint32_t x = 0;
      if (kDecode16x8<Format> && r.kernels == Kernels::kAvx512)
        x = texture_avx512_linear16_row(Format, src, row, r.w);
      if ((kDecode16x8<Format> || Format == 0x13) && avx2_kernels(r.kernels))
        x += texture_avx2_linear_row(Format, src + x * Size, row + x, r.w - x);
      if constexpr (kDecode16x8<Format>) {
        for (; r.kernels != Kernels::kScalar && x + 8 <= r.w; x += 8) {
          __m128i lo, hi;
          decode16x8<Format>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x)), &lo,
                             &hi);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), lo);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), hi);
        }
      }
      if constexpr (Format == 0x13) {
        const __m128i opaque = _mm_set1_epi16(static_cast<short>(0xFF00));
        for (; r.kernels != Kernels::kScalar && x + 16 <= r.w; x += 16) {
          __m128i e0, e4, e8, e12;
          y8x16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), opaque, &e0, &e4,
                &e8, &e12);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), e0);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), e4);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 8), e8);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 12), e12);
        }
      }
      for (; x < r.w; ++x) row[x] = texel(src + uint64_t{x} * Size);
    }
  }
}

struct DxtCacheEntry {
  uint32_t address;
  uint32_t format;  // 0: empty
  uint8_t raw[16];
  uint32_t texels[16];
};
constexpr uint32_t kDxtCacheEntries = 4096;

DxtCacheEntry* dxt_cache() {
  thread_local std::unique_ptr<DxtCacheEntry[]> cache;
  if (!cache) cache.reset(new DxtCacheEntry[kDxtCacheEntries]());
  return cache.get();
}

// One DXT block decoded whole into four rows of out (stride texels apart): the four colours
// packed once (with DXT1's alpha), the alpha of DXT3 and DXT5 laid over them. The same texels as
// dxt_block_decode gives.
template <uint32_t Format>
void dxt_block_rows(const uint8_t* block, uint32_t* out, uint64_t stride) {
  const uint8_t* colour = Format == 0x0C ? block : block + 8;
  const uint32_t c0 = colour[0] | uint32_t{colour[1]} << 8;
  const uint32_t c1 = colour[2] | uint32_t{colour[3]} << 8;
  const uint32_t r0 = c5(c0 >> 11), g0 = c6(c0 >> 5), b0 = c5(c0);
  const uint32_t r1 = c5(c1 >> 11), g1 = c6(c1 >> 5), b1 = c5(c1);
  const bool four = c0 > c1 || Format != 0x0C;
  uint32_t packed[4];
  packed[0] = r0 << 16 | g0 << 8 | b0;
  packed[1] = r1 << 16 | g1 << 8 | b1;
  if (four) {
    packed[2] = (2 * r0 + r1) / 3 << 16 | (2 * g0 + g1) / 3 << 8 | (2 * b0 + b1) / 3;
    packed[3] = (r0 + 2 * r1) / 3 << 16 | (g0 + 2 * g1) / 3 << 8 | (b0 + 2 * b1) / 3;
  } else {
    packed[2] = (r0 + r1) / 2 << 16 | (g0 + g1) / 2 << 8 | (b0 + b1) / 2;
    packed[3] = 0;
  }
  if (Format == 0x0C) {
    for (int k = 0; k < 3; ++k) packed[k] |= 0xFF000000u;
    if (four) packed[3] |= 0xFF000000u;
  }
  uint32_t indices = colour[4] | uint32_t{colour[5]} << 8 | uint32_t{colour[6]} << 16 |
            uint32_t{colour[7]} << 24;
  if (Format == 0x0C) {
    for (uint32_t y = 0; y < 4; ++y, indices >>= 8) {
      uint32_t* row = out + y * stride;
      row[0] = packed[indices & 3];
      row[1] = packed[(indices >> 2) & 3];
      row[2] = packed[(indices >> 4) & 3];
      row[3] = packed[(indices >> 6) & 3];
    }
  } else if (Format == 0x0E) {
    for (uint32_t y = 0; y < 4; ++y, indices >>= 8) {
      uint32_t* row = out + y * stride;
      const uint32_t a = block[2 * y] | uint32_t{block[2 * y + 1]} << 8;
      row[0] = (a & 15) * 17 << 24 | packed[indices & 3];
      row[1] = ((a >> 4) & 15) * 17 << 24 | packed[(indices >> 2) & 3];
      row[2] = ((a >> 8) & 15) * 17 << 24 | packed[(indices >> 4) & 3];
      row[3] = (a >> 12) * 17 << 24 | packed[(indices >> 6) & 3];
    }
  } else {
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8];
    alpha[0] = a0 << 24;
    alpha[1] = a1 << 24;
    if (a0 > a1) {
      for (uint32_t k = 1; k <= 6; ++k) alpha[k + 1] = ((7 - k) * a0 + k * a1) / 7 << 24;
    } else {
      for (uint32_t k = 1; k <= 4; ++k) alpha[k + 1] = ((5 - k) * a0 + k * a1) / 5 << 24;
      alpha[6] = 0;
      alpha[7] = 255u << 24;
    }
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= uint64_t{block[2 + k]} << (8 * k);
    for (uint32_t y = 0; y < 4; ++y, indices >>= 8, bits >>= 12) {
      uint32_t* row = out + y * stride;
      row[0] = alpha[bits & 7] | packed[indices & 3];
      row[1] = alpha[(bits >> 3) & 7] | packed[(indices >> 2) & 3];
      row[2] = alpha[(bits >> 6) & 7] | packed[(indices >> 4) & 3];
      row[3] = alpha[(bits >> 9) & 7] | packed[(indices >> 6) & 3];
    }
  }
}

// A compressed image whose sides are multiples of 4, decoded block by block into its rows.
template <uint32_t Format>
void dxt_image_rows(const uint8_t* base, uint32_t w, uint32_t h, uint32_t* out) {
  constexpr uint32_t bb = Format == 0x0C ? 8 : 16;
  for (uint32_t by = 0; by < h / 4; ++by) {
    uint32_t* rows = out + uint64_t{by} * 4 * w;
    for (uint32_t bx = 0; bx < w / 4; ++bx, base += bb) dxt_block_rows<Format>(base, rows + 4 * bx, w);
  }
}

}  // namespace

bool tex_format_compressed(uint32_t f) { return f == 0x0C || f == 0x0E || f == 0x0F; }

bool tex_format_swizzled(uint32_t f) {
  const bool linear = (f >= 0x10 && f <= 0x18) || (f >= 0x1B && f <= 0x20) || f == 0x24 ||
                      f == 0x25 || (f >= 0x2A && f <= 0x31) || (f >= 0x35 && f <= 0x37) ||
                      (f >= 0x3D && f <= 0x41) || (f >= 0x54 && f <= 0x63) ||
                      (f >= 0x65 && f <= 0x7A);
  return !linear;
}

bool tex_format_pow2(uint32_t f) { return tex_format_swizzled(f) || tex_format_compressed(f); }

uint32_t tex_format_linear_twin(uint32_t f) {
  switch (f) {
    case 0x00:
      return 0x13;
    case 0x02:
      return 0x10;
    case 0x03:
      return 0x1C;
    case 0x04:
      return 0x1D;
    case 0x05:
      return 0x11;
    case 0x06:
      return 0x12;
    case 0x07:
      return 0x1E;
    case 0x19:
      return 0x1F;
    default:
      return f;
  }
}

uint32_t tex_bytes_per_texel(uint32_t f) {
  switch (f) {
    case 0x00:
    case 0x01:
    case 0x0B:
    case 0x13:
    case 0x19:
    case 0x1F:
      return 1;
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x10:
    case 0x11:
    case 0x1C:
    case 0x1D:
      return 2;
    default:
      return 4;
  }
}

uint32_t dxt_block_bytes(uint32_t f) {
  if (f == 0x0C) return 8;
  if (f == 0x0E || f == 0x0F) return 16;
  return 0;
}

uint32_t expand_to_8bit(uint32_t value, uint32_t bits) {
  return value * 255 / ((1u << bits) - 1);
}

int texcoord_wrap(int a, int n, uint32_t mode) {
  if (n <= 0) return 0;
  if (mode == 1) return ((a % n) + n) % n;
  if (mode == 2) {
    const int64_t p = int64_t{n} * 2;
    const int64_t b = ((a % p) + p) % p;
    return static_cast<int>(b < n ? b : p - b - 1);
  }
  if (a < 0) return 0;
  return a < n - 1 ? a : n - 1;
}

void swizzle_masks_of(uint32_t width, uint32_t height, uint32_t* x_mask, uint32_t* y_mask) {
  uint32_t xm = 0, ym = 0, bit = 1;
  for (uint64_t t = 1; (t < width || t < height) && bit != 0; t <<= 1) {
    if (t < width) {
      xm |= bit;
      bit <<= 1;
    }
    if (t < height && bit != 0) {
      ym |= bit;
      bit <<= 1;
    }
  }
  *x_mask = xm;
  *y_mask = ym;
}

uint32_t bits_deposit(uint32_t v, uint32_t mask) {
  uint32_t out = 0;
  for (uint32_t bit = 1; mask != 0; bit <<= 1) {
    const uint32_t low = mask & (~mask + 1);
    if (v & bit) out |= low;
    mask &= mask - 1;
  }
  return out;
}

uint32_t swizzle_index(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  uint32_t xm, ym;
  swizzle_masks_of(width, height, &xm, &ym);
  return bits_deposit(x, xm) | bits_deposit(y, ym);
}

void dxt_block_decode(const uint8_t* block, uint32_t format, uint32_t out[16]) {
  const uint8_t* colour = format == 0x0C ? block : block + 8;
  const uint32_t c0 = colour[0] | uint32_t{colour[1]} << 8;
  const uint32_t c1 = colour[2] | uint32_t{colour[3]} << 8;
  uint32_t ch[4][3];  // r, g, b of the four colours
  ch[0][0] = c5(c0 >> 11);
  ch[0][1] = c6(c0 >> 5);
  ch[0][2] = c5(c0);
  ch[1][0] = c5(c1 >> 11);
  ch[1][1] = c6(c1 >> 5);
  ch[1][2] = c5(c1);
  const bool four = c0 > c1 || format != 0x0C;
  for (int k = 0; k < 3; ++k) {
    if (four) {
      ch[2][k] = (2 * ch[0][k] + ch[1][k]) / 3;
      ch[3][k] = (ch[0][k] + 2 * ch[1][k]) / 3;
    } else {
      ch[2][k] = (ch[0][k] + ch[1][k]) / 2;
      ch[3][k] = 0;
    }
  }
  const uint32_t indices =
      colour[4] | uint32_t{colour[5]} << 8 | uint32_t{colour[6]} << 16 | uint32_t{colour[7]} << 24;
  uint32_t alpha_table[8] = {};
  uint64_t alpha_bits = 0;
  if (format == 0x0F) {
    const uint32_t a0 = block[0], a1 = block[1];
    alpha_table[0] = a0;
    alpha_table[1] = a1;
    if (a0 > a1) {
      for (uint32_t k = 1; k <= 6; ++k) alpha_table[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
      for (uint32_t k = 1; k <= 4; ++k) alpha_table[k + 1] = ((5 - k) * a0 + k * a1) / 5;
      alpha_table[6] = 0;
      alpha_table[7] = 255;
    }
    for (int k = 0; k < 6; ++k) alpha_bits |= uint64_t{block[2 + k]} << (8 * k);
  }
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t index = (indices >> (2 * i)) & 3;
    uint32_t alpha;
    if (format == 0x0C) {
      alpha = (index == 3 && !four) ? 0 : 255;
    } else if (format == 0x0E) {
      const uint8_t b = block[i / 2];
      alpha = ((i & 1) ? b >> 4 : b & 15) * 17;
    } else {
      alpha = alpha_table[(alpha_bits >> (3 * i)) & 7];
    }
    out[i] = alpha << 24 | ch[index][0] << 16 | ch[index][1] << 8 | ch[index][2];
  }
}

bool dxt_texel_decode(uint32_t start, uint32_t format, uint32_t x, uint32_t y, uint32_t width,
                      uint32_t* out) {
  const uint32_t bb = dxt_block_bytes(format);
  if (width == 0 || bb == 0) return false;
  const uint64_t block =
      uint64_t{start} + uint64_t{bb} * (uint64_t{(width + 3) / 4} * (y / 4) + x / 4);
  const uint32_t i = (y % 4) * 4 + (x % 4);
  uint8_t raw[16];
  guest_read(block, raw, bb);
  const uint32_t address = static_cast<uint32_t>(block);
  DxtCacheEntry& e = dxt_cache()[((address / bb) ^ (address >> 16)) & (kDxtCacheEntries - 1)];
  if (e.format != format || e.address != address || std::memcmp(e.raw, raw, bb) != 0) {
    e.address = address;
    e.format = format;
    std::memcpy(e.raw, raw, bb);
    dxt_block_decode(raw, format, e.texels);
  }
  *out = e.texels[i];
  return true;
}

bool texel_fetch_stage(const Nv2aTextureStage& st, uint32_t face, int x, int y, uint32_t* out) {
  if (!st.usable) return false;
  if (st.border_source && ((st.address_u == 4 && static_cast<uint32_t>(x) >= st.width) ||
                           (st.address_v == 4 && static_cast<uint32_t>(y) >= st.height))) {
    *out = st.border_color;
    return true;
  }
  const uint32_t xw = static_cast<uint32_t>(texcoord_wrap(x, static_cast<int>(st.width), st.address_u));
  const uint32_t yw =
      static_cast<uint32_t>(texcoord_wrap(y, static_cast<int>(st.height), st.address_v));
  if (tex_format_compressed(st.format))
    return dxt_texel_decode(st.address + face, st.format, xw, yw, st.width, out);
  uint64_t at;
  uint32_t linear;
  bool odd = false;
  if (tex_format_swizzled(st.format)) {
    linear = tex_format_linear_twin(st.format);
    const uint32_t size = element_bytes(linear);
    if (size == 0) return false;
    at = uint64_t{st.address} + face + uint64_t{swizzle_index(xw, yw, st.width, st.height)} * size;
  } else {
    linear = st.format;
    const uint32_t size = element_bytes(linear);
    if (size == 0) return false;
    if (linear == 0x24 || linear == 0x25) {
      at = uint64_t{st.address} + face + uint64_t{yw} * st.pitch + uint64_t{xw / 2} * 4;
      odd = (xw & 1) != 0;
    } else {
      at = uint64_t{st.address} + face + uint64_t{yw} * st.pitch + uint64_t{xw} * size;
    }
  }
  const uint32_t size = element_bytes(linear);
  if (linear == 0x0B && st.palette == 0) return false;
  uint8_t bytes[4] = {};
  guest_read(at, bytes, size);
  return decode_element(linear, load_element(bytes, size), odd, st.palette, out);
}

uint64_t texture_image_bytes(const Nv2aTextureStage& st) {
  uint64_t total = 0;
  if (!tex_format_pow2(st.format)) {
    total = uint64_t{st.height} * st.pitch;
  } else {
    const uint32_t levels = st.mip_levels > 1 ? st.mip_levels : 1;
    const uint32_t bb = dxt_block_bytes(st.format);
    for (uint32_t i = 0; i < levels; ++i) {
      const uint64_t w = i < 32 ? st.width >> i : 0, h = i < 32 ? st.height >> i : 0;
      if (bb != 0) {
        const uint64_t bw = w / 4 + (w % 4 != 0), bh = h / 4 + (h % 4 != 0);
        total += (bh > 1 ? bh : 1) * (bw > 1 ? bw : 1) * bb;
      } else {
        total += uint64_t{tex_bytes_per_texel(st.format)} * (h > 1 ? h : 1) * (w > 1 ? w : 1);
      }
    }
  }
  return (total + 127) & ~uint64_t{127};
}

Nv2aTextureStage texture_stage_of(const GpuTextureDesc& d) {
  Nv2aTextureStage st{};
  st.address = d.address;
  st.width = d.width;
  st.height = d.height;
  st.pitch = d.pitch;
  st.format = d.format;
  st.palette = d.palette;
  st.address_u = st.address_v = 3;
  st.mip_levels = 1;
  st.usable = d.address != 0 && d.width != 0 && d.height != 0 &&
              (tex_format_pow2(d.format) || d.pitch != 0);
  return st;
}

uint64_t texture_image_bytes_of(const GpuTextureDesc& d) {
  Nv2aTextureStage st = texture_stage_of(d);
  st.mip_levels = d.levels;
  return texture_image_bytes(st);
}

bool texture_decode_image(const GpuTextureDesc& d, uint32_t* out) {
  const uint32_t w = d.width, h = d.height;
  if (w == 0 || h == 0 || w > kTextureMaxSize || h > kTextureMaxSize) return false;
  const Nv2aTextureStage st = texture_stage_of(d);
  if (!st.usable) return false;
  const uint32_t bb = dxt_block_bytes(d.format);
  const bool swizzled = tex_format_swizzled(d.format);
  const uint32_t linear = swizzled ? tex_format_linear_twin(d.format) : d.format;
  const uint32_t size = bb ? 0 : element_bytes(linear);
  // The bytes level 0 spans; when they all lie in guest memory the rows are decoded straight from
  // it, else texel by texel (what lies outside reads as zero).
  uint32_t xm = 0, ym = 0;
  if (swizzled) swizzle_masks_of(w, h, &xm, &ym);
  uint64_t span;
  if (bb)
    span = uint64_t{(w + 3) / 4} * ((h + 3) / 4) * bb;
  else if (swizzled)
    span = (uint64_t{xm | ym} + 1) * size;
  else if (linear == 0x24 || linear == 0x25)
    span = uint64_t{h - 1} * d.pitch + uint64_t{(w + 1) / 2} * 4;
  else
    span = uint64_t{h - 1} * d.pitch + uint64_t{w} * size;
  const bool direct = (bb || size) && span <= 0xFFFFFFFFu &&
                      gpu_guest_range_ok(d.address, static_cast<uint32_t>(span)) &&
                      !(linear == 0x0B && d.palette == 0);
  if (!direct) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        if (!texel_fetch_stage(st, 0, static_cast<int>(x), static_cast<int>(y), &out[y * w + x]))
          return false;
    return true;
  }
  const uint8_t* base = gpu_guest_ptr(d.address);
  const Kernels kernels = kernels_now();
  if (bb && w % 4 == 0 && h % 4 == 0) {
    if (avx2_kernels(kernels)) {
      const uint32_t blocks_x = w / 4;
      const bool wide = kernels == Kernels::kAvx512;
      for (uint32_t by = 0; by < h / 4; ++by) {
        const uint8_t* blocks = base + uint64_t{by} * blocks_x * bb;
        uint32_t* rows = out + uint64_t{by} * 4 * w;
        uint32_t bx = wide ? texture_avx512_dxt_row(d.format, blocks, blocks_x, rows, w) : 0;
        bx += texture_avx2_dxt_row(d.format, blocks + bx * bb, blocks_x - bx, rows + 4 * bx, w);
        for (; bx < blocks_x; ++bx) {
          if (d.format == 0x0C)
            dxt_block_rows<0x0C>(blocks + bx * bb, rows + 4 * bx, w);
          else if (d.format == 0x0E)
            dxt_block_rows<0x0E>(blocks + bx * bb, rows + 4 * bx, w);
          else
            dxt_block_rows<0x0F>(blocks + bx * bb, rows + 4 * bx, w);
        }
      }
      return true;
    }
    if (d.format == 0x0C)
      dxt_image_rows<0x0C>(base, w, h, out);
    else if (d.format == 0x0E)
      dxt_image_rows<0x0E>(base, w, h, out);
    else
      dxt_image_rows<0x0F>(base, w, h, out);
    return true;
  }
  if (bb) {
    uint32_t texels[16];
    const uint32_t blocks_x = (w + 3) / 4;
    for (uint32_t by = 0; by < (h + 3) / 4; ++by)
      for (uint32_t bx = 0; bx < blocks_x; ++bx) {
        dxt_block_decode(base + (uint64_t{by} * blocks_x + bx) * bb, d.format, texels);
        for (uint32_t i = 0; i < 16; ++i) {
          const uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
          if (x < w && y < h) out[y * w + x] = texels[i];
        }
      }
    return true;
  }
  // The palette is read once when it lies in guest memory.
  uint32_t palette[256];
  const bool palette_direct = linear == 0x0B && gpu_guest_range_ok(d.palette, 1024);
  if (palette_direct) std::memcpy(palette, gpu_guest_ptr(d.palette), 1024);
  if (linear == 0x24 || linear == 0x25) {
    if (linear == 0x24)
      yuv_rows<0x24>(base, w, h, d.pitch, out, kernels);
    else
      yuv_rows<0x25>(base, w, h, d.pitch, out, kernels);
    return true;
  }
  if (linear == 0x12 && !swizzled) {
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(out + uint64_t{y} * w, base + uint64_t{y} * d.pitch, uint64_t{w} * 4);
    return true;
  }
  const Rows rows{base, w, h, d.pitch, swizzled, xm, ym, palette_direct ? palette : nullptr,
                  d.palette, out, kernels};
  switch (linear) {
    case 0x0B:
      decode_rows<0x0B, 1>(rows);
      break;
    case 0x10:
      decode_rows<0x10, 2>(rows);
      break;
    case 0x11:
      decode_rows<0x11, 2>(rows);
      break;
    case 0x12:
      decode_rows<0x12, 4>(rows);
      break;
    case 0x13:
      decode_rows<0x13, 1>(rows);
      break;
    case 0x1C:
      decode_rows<0x1C, 2>(rows);
      break;
    case 0x1D:
      decode_rows<0x1D, 2>(rows);
      break;
    case 0x1E:
      decode_rows<0x1E, 4>(rows);
      break;
    case 0x1F:
      decode_rows<0x1F, 1>(rows);
      break;
    case 0x3F:
      decode_rows<0x3F, 4>(rows);
      break;
    case 0x40:
      decode_rows<0x40, 4>(rows);
      break;
    case 0x41:
      decode_rows<0x41, 4>(rows);
      break;
    default:
      return false;
  }
  return true;
}

bool texture_decode_avx2_supported() { return cpu_has_avx2(); }

bool texture_decode_avx512_supported() { return cpu_has_avx512_decode(); }

void texture_decode_path_for_test(TextureDecodePath path) {
  g_path.store(path, std::memory_order_relaxed);
}
