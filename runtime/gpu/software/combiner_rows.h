// The row loop of draws through the register combiners, several pixels at a time: the combiner
// and texture-stage state of a flush decoded once into a program of the operations it uses, and
// the row loop that runs it with the same single-precision operations in the same order as the
// one-pixel path, lane by lane, so that every byte written and every count is the same. The loop
// is built three times from one text (combiner_rows.inc over the pairs of combiner_lanes.inc):
// over pairs of SSE2 vectors, 8 pixels at a time (combiner_rows.cpp, every processor), of AVX2
// vectors, 16 at a time (combiner_rows_avx2.cpp), and of AVX-512 vectors, 32 at a time
// (combiner_rows_avx512.cpp); each of the last two files alone is compiled for its instructions
// and called only where the processor has them.
//
// Plain data and declarations only, as raster_rows.h, its one include: those files include
// nothing else, so that no inline function of a common header is compiled with the wider
// instructions there and picked by the linker for every caller. No Windows header.
#pragma once

#include <cstdint>

#include "runtime/gpu/software/raster_rows.h"

struct BoundSurface;
struct CombinerImages;

// The combiners of a flush become a straight list of operations on values of the loop's lanes
// held in numbered slots. Slots 0 to 63 hold the start values of the registers (register r's
// channel k in slot 4r + k: fog, diffuse, specular and the texture stages' colours, set for each
// group of pixels); from slot 64 come the values known for the whole flush (the pool, set once
// per job) and one new slot for every result, so a register written by a stage is only renamed
// and an input that maps identically is its register's own slot. Operations whose operands are
// all known are worked out while the program is made, with the same float operations. A colour
// value is three neighbouring slots (r, g, b), an alpha value one. Every state fits the limits
// below (at most 606 slots and 215 operations for eight stages and the final combiner).
enum CombinerOpCode : uint8_t {
  // Mapping (combiner_map_input) with map m: kMap + 3m on one value, + 1 on three, + 2 one value
  // mapped into three.
  kCombinerMap = 0,
  // combiner_output_op with operation o, then clamped to -1 .. 1: kOut + 2o on one value, + 1 on
  // three.
  kCombinerOut = 24,
  kCombinerMul1 = 40,
  kCombinerMul3,
  kCombinerDot,  // the dot product of three values, into all three
  kCombinerAdd1,
  kCombinerAdd3,
  kCombinerSelect1,  // c ? b : a, c a mask
  kCombinerSelect3,
  kCombinerMaskHalf,  // a >= 0.5
  kCombinerMaskBit,   // bit 0 of (int)(a x 255)
  kCombinerSum,       // the final combiner's spare 0 + specular (param: bit 0, 1 - a; bit 1, 1 - b;
                      // bit 2, clamped to 0 .. 1)
  kCombinerFinal,     // a x b + (1 - a) x c + e (param 1: every operand mapped by map 0 first)
  // Products whose first operand, or both, are mapped by map 0 first (max(x, 0)).
  kCombinerMulPlus1,
  kCombinerMulPlus3,
  kCombinerMulPlusPlus1,
  kCombinerMulPlusPlus3,
  // A stage's a x b + c x e (param 1: a x b alone) through combiner_output_op o and the clamp to
  // -1 .. 1: kProducts + 4o on one value, + 1 on three; + 2 and + 3 with every operand mapped by
  // map 0 first.
  kCombinerProducts = 60,
};

struct CombinerOp {
  uint8_t code, param;
  uint16_t d, a, b, c, e;
};

inline constexpr uint32_t kCombinerStartSlots = 64;
inline constexpr uint32_t kCombinerSlots = 640;
inline constexpr uint32_t kCombinerOps = 256;

// How a texture stage gives its colour to the pixel.
enum class CombinerSamplerKind : uint8_t {
  kOpaqueBlack,    // mode 0: (0, 0, 0, 1)
  kTexture,        // modes 1 and 2 (divided by q), 3 on a flat texture, from a decoded image
  kClampedCoords,  // mode 4: the coordinates clamped to 0 .. 1
  kClipPlane,      // mode 5: kills, else (0, 0, 0, 0)
  kZero,           // modes above 5
  kLanes,          // anything else: texture_stage_sample pixel by pixel
};

// How a texel coordinate is brought into the texture (texcoord_wrap).
enum class CombinerWrap : uint8_t {
  kMask,    // wrap at a power of 2
  kMirror,  // mirror at a power of 2
  kClamp,
  kLanes,  // wrap or mirror at another size: texcoord_wrap pixel by pixel
};

struct CombinerSampler {
  CombinerSamplerKind kind;
  bool project;  // mode 1 or 2: s and t divided by q (q = 0 taken as 1)
  bool scale;    // power-of-two formats: the coordinates are normalised
  bool bilinear;
  bool border_u, border_v;  // outside texels take the border colour
  CombinerWrap wrap_u, wrap_v;
  uint32_t mode_u, mode_v;  // the addressing modes (for kLanes)
  const uint32_t* image;    // level 0 decoded, row by row, width texels each
  int32_t width, height;
  float widthf, heightf;
  uint32_t border_colour;
  bool kill_ge[4];  // clip plane: killed where coordinate i >= 0 (else where < 0)
};

// Everything a pixel through the combiners needs that is the same for the whole flush.
struct CombinerProgram {
  CombinerOp ops[kCombinerOps];
  uint32_t op_count;
  uint16_t pool_slot[kCombinerSlots - kCombinerStartSlots];  // the known values' slots
  float pool_value[kCombinerSlots - kCombinerStartSlots];
  uint32_t pool_count;
  uint16_t out_rgb, out_alpha;  // the colour's slots
  uint64_t starts;              // bit 4r + k: the start value of register r's channel k is read
  bool stage_needed[4];         // the stage's colour is read, or it may kill
  CombinerSampler samplers[4];
  // Fragment operations.
  bool need_colour;  // the colour mask has a channel or the alpha test is on
  bool colour_any;   // the colour mask has a channel
  bool alpha_test;
  uint32_t alpha_func;
  int32_t alpha_ref;
  int depth_case;  // 0 to 6 the depth functions 0x200 to 0x206, 7 any other, 8 no depth test
  bool depth_mask, zpass;
  bool blend;
  uint32_t blend_sfactor, blend_dfactor, blend_equation;
  float blend_colour[4];
  uint32_t colour_mask;  // the bytes kept from the colour (0xFFFFFFFF: every channel)
};

// One job's values for the row loop (its edges, depths and diffuse colours as the plain row loops
// take them).
struct CombinerJob {
  RowDraw draw;
  float specular[3][4];
  float rw[3];          // 1/w of a, b, c
  float fog[3];         // fog factors
  float coords[3][16];  // the four coordinate sets / w
  float fog_rgb[3];
  const BoundSurface* surface;
  bool lane_store;  // pixel_write pixel by pixel (a 16-bit or swizzled surface); else stored here
};

// What the rows add up (stored: the pixels stored here; pixel_write counts its own).
struct CombinerCounts {
  uint64_t written, depth_failed, stored;
  uint32_t passed, brightest;
};

// One row of a job: its covered columns lie in x .. end - 1 (columns within 0 .. 2^22), its
// edge values' products that depend on the row only, its first depth cell (null without a depth
// buffer) and its first colour byte.
struct CombinerRow {
  int y, x, end;
  float row_ab, row_bc, row_ca;
  float* depth;
  uint8_t* colour;
};

// Draws the rows of one job through the program.
void combiner_rows_sse2(const CombinerProgram& p, const CombinerJob& j, const CombinerRow* rows,
                        int count, CombinerCounts* counts);
// The same built for AVX2 and for AVX-512 F; only where the processor has them.
void combiner_rows_avx2(const CombinerProgram& p, const CombinerJob& j, const CombinerRow* rows,
                        int count, CombinerCounts* counts);
void combiner_rows_avx512(const CombinerProgram& p, const CombinerJob& j, const CombinerRow* rows,
                          int count, CombinerCounts* counts);

// Decodes the current graphics state into p for a flush of about pixels pixels; the textures it
// samples are decoded into images (kept for the next flush's buffers). False where the program
// does not fit the limits above (the one-pixel path draws the flush then). Device thread.
bool combiner_program_build(CombinerProgram* p, CombinerImages* images, uint64_t pixels);
CombinerImages* combiner_images_make();
void combiner_images_free(CombinerImages* images);

// What the row loop hands to the one-pixel code: stage s of the texture-shader program on
// (s, t, r, q) (false when it kills); texcoord_wrap; pixel_write of the job's surface, counted.
bool combiner_lane_sample(uint32_t stage, const float coords[4], float out[4]);
int combiner_lane_wrap(int a, int n, uint32_t mode);
void combiner_lane_store(const BoundSurface* surface, uint32_t x, uint32_t y, uint32_t colour,
                         CombinerCounts* counts);
