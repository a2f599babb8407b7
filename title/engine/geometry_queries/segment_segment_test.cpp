/*
 * Runs the segment-to-segment distance query on segments written into guest memory and checks the
 * value left in ST0 and the two parameters stored through the out-pointers. The fixture stores the
 * three constants the query loads, writes both segments, makes the call and pops the x87 result. A
 * table drives the branches bit for bit under two precision settings, and smaller tests with
 * simple numbers cover the interior minimum, parallel segments, the tolerance boundary, NaN input
 * and the out-pointer rules. The constants and both segments must be in guest memory before the
 * call, since the query reads them on every run, and the out words must be read before another run
 * overwrites them.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace segment_segment_test {

// Guest addresses for the two segment descriptors, 0x100 bytes apart so that writing one leaves
// the other intact.
constexpr uint32_t kFirst = 0x500000;
constexpr uint32_t kSecond = 0x500100;
// The two out words must stay adjacent, r first and s four bytes later, because the tests read
// both with one floats_at(kOutR, 2) and prefill both with one put_floats at kOutR.
constexpr uint32_t kOutR = 0x500200;
constexpr uint32_t kOutS = 0x500204;
// Fed in as a direction component. It spreads through the products into a00, a01, b0 and det, and
// every ordered comparison against it is false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Bits 8 and 9 of the control word select the precision: binary 10 here, binary 00 in the word
// below. The other bits are equal, so a difference between two runs of one case comes from
// precision alone.
constexpr uint16_t kCwDouble = 0x027F;  // x87 precision control 53 bits
constexpr uint16_t kCwSingle = 0x007F;  // x87 precision control 24 bits

// Holds only the three components that enter the dot products; put_segments adds the fourth when
// it writes guest memory.
struct Vec3 {
  float x, y, z;
};
// Raw float bits rather than floats, so a match is exact to the last bit and +0 differs from -0,
// which a float comparison would treat as equal. For example, 0x3F800000 is 1.0, the far end of a
// segment, and 0x00000000 is its origin.
struct Expected {
  uint32_t r, s, q;
};
// One case per branch; the expected bit patterns were worked out apart from this code, in
// single-precision arithmetic following the formulas of each branch (unit 1, factor 2,
// tolerance 1/1000), with a01 and det rounded as the x87 leaves them under 53-bit and 24-bit
// precision control.
struct Case {
  // Printed when a check fails, and has no effect on the run. A label with an arrow names the
  // class the case starts in and then the row it finishes in: "G4>G3b" is classified as G4 and
  // ends in the G3 path with r = 1 and s free.
  const char* branch;
  // Origin and direction of the first segment, then of the second. A direction is the whole offset
  // from origin to far end, not a unit vector, so parameter 1 lands exactly on that end.
  Vec3 o0, d0, o1, d1;
  // Results under 53-bit and 24-bit precision. They can differ only where a01 enters the returned
  // r, s or q, as in the interior case and the rows with both segments at their far ends. Rows
  // built from a00, a11, b0, b1 and c alone, such as "G2c" or "G6c", must hold the same bits in
  // both.
  Expected wide, narrow;
};

// Hexadecimal literals give each input its exact bits: 0x1.99999a0000000p-4f is the float nearest
// 0.1. The outputs depend on the grouping of additions in each branch, so regrouping a formula can
// break rows even when the algebra is unchanged. Traced roughly, "UU1" has det 11.0, s0 6.8 and s1
// 23.9, so r is inside and s is above. Then ta = -3.4 and a00 = 2.2 <= 3.4 put both parameters at
// 1, with q near 8.317.
const Case kCases[] = {
    {"G1c", {0x1.706dee0000000p+1f, -0x1.f35afc0000000p-1f, -0x1.4afde60000000p+0f}, {0x1.0236cc0000000p-2f, 0x1.0000000000000p+0f, -0x1.5b65b80000000p+0f}, {-0x1.99999a0000000p-4f, -0x1.7333340000000p+1f, -0x1.c9befc0000000p+0f}, {0x1.b75bdc0000000p+0f, 0x1.6666660000000p-1f, -0x1.3333340000000p-1f}, {0x00000000, 0x3F800000, 0x4089590D}, {0x00000000, 0x3F800000, 0x4089590D}},
    {"G2a", {-0x1.99999a0000000p-1f, 0x1.3333340000000p-1f, 0x1.cb26880000000p+0f}, {-0x1.19999a0000000p+0f, -0x1.99999a0000000p-1f, -0x1.3333340000000p+0f}, {-0x1.0859520000000p-1f, 0x1.3333340000000p+1f, 0x1.6cf6260000000p-1f}, {-0x1.cccccc0000000p-1f, 0x1.4ccccc0000000p+1f, 0x1.0000000000000p+1f}, {0x00000000, 0x00000000, 0x408FA1A9}, {0x00000000, 0x00000000, 0x408FA1A9}},
    {"G2b", {-0x1.c95ad00000000p-2f, -0x1.4b74380000000p+1f, 0x1.c020f80000000p+0f}, {-0x1.006ec80000000p+0f, 0x1.7eb88c0000000p+1f, -0x1.213f7c0000000p+1f}, {-0x1.19999a0000000p+1f, 0x1.3c11980000000p+0f, 0x1.53ccc40000000p-1f}, {-0x1.4c5e740000000p+1f, 0x1.8000000000000p+0f, 0x1.0000000000000p-1f}, {0x3F800000, 0x00000000, 0x4028BC98}, {0x3F800000, 0x00000000, 0x4028BC98}},
    {"G2c", {-0x1.3333340000000p+0f, -0x1.0000000000000p+0f, 0x1.e666660000000p+0f}, {0x1.99999a0000000p-2f, -0x1.0ccccc0000000p+1f, 0x1.8859be0000000p-2f}, {0x1.4da64c0000000p-1f, -0x1.6af1f00000000p-1f, 0x1.2666660000000p+1f}, {0x1.7333340000000p+1f, 0x1.6666660000000p+1f, -0x1.64af680000000p-1f}, {0x3D756090, 0x00000000, 0x406A0390}, {0x3D756090, 0x00000000, 0x406A0390}},
    {"G3a", {0x1.3333340000000p-2f, -0x1.4718a80000000p+1f, -0x1.99999a0000000p-4f}, {0x1.99999a0000000p-2f, 0x1.3342740000000p+0f, -0x1.b333340000000p+0f}, {-0x1.30b52e0000000p-1f, 0x1.3333340000000p-1f, -0x1.6e45fc0000000p+1f}, {0x1.9dab000000000p+0f, -0x1.0000000000000p+0f, 0x1.3333340000000p+0f}, {0x3F800000, 0x3F800000, 0x3F846A04}, {0x3F800000, 0x3F800000, 0x3F846A14}},
    {"G3b", {0x1.0000000000000p-1f, 0x1.309c8c0000000p+0f, 0x1.2588a40000000p+0f}, {-0x1.2666660000000p+1f, 0x1.2fa33c0000000p+1f, -0x1.0000000000000p+1f}, {-0x1.4f410a0000000p+1f, 0x1.0000000000000p+1f, 0x1.bc0ad40000000p+0f}, {-0x1.754e980000000p+1f, 0x1.489af00000000p+1f, -0x1.6666660000000p+1f}, {0x3F800000, 0x3EC5F0B5, 0x40CC2B8E}, {0x3F800000, 0x3EC5F0B2, 0x40CC2B92}},
    {"G3c", {-0x1.b454fa0000000p+0f, 0x1.3333340000000p-2f, -0x1.3333340000000p+1f}, {0x1.0441340000000p+1f, 0x1.d328e20000000p+0f, 0x1.10a4b80000000p+0f}, {0x1.0ccccc0000000p+1f, 0x1.0ccccc0000000p+1f, -0x1.19999a0000000p+0f}, {0x1.99999a0000000p-3f, 0x1.31591c0000000p+0f, 0x1.0000000000000p+1f}, {0x3F800000, 0x00000000, 0x404C58C8}, {0x3F800000, 0x00000000, 0x404C58C8}},
    {"G4>G3a", {-0x1.99999a0000000p-3f, -0x1.877c6a0000000p-1f, -0x1.3333340000000p+1f}, {-0x1.6f709e0000000p+1f, 0x1.772c920000000p+1f, 0x1.add8100000000p-1f}, {-0x1.47de800000000p+1f, -0x1.0e86200000000p+0f, 0x1.31a00a0000000p+1f}, {-0x1.cccccc0000000p+0f, 0x1.99999a0000000p+0f, -0x1.4000000000000p+1f}, {0x3F800000, 0x3F800000, 0x40CCBD62}, {0x3F800000, 0x3F800000, 0x40CCBD5A}},
    {"G4>G3b", {0x1.4000000000000p+1f, -0x1.0000000000000p+0f, 0x1.7333340000000p+1f}, {0x0.0p+0f, -0x1.3333340000000p-1f, 0x1.0000000000000p-1f}, {0x1.0000000000000p+0f, -0x1.411ff20000000p-2f, 0x1.7fbe100000000p+1f}, {0x1.99999a0000000p-3f, -0x1.40bd600000000p+0f, 0x1.4ccccc0000000p+0f}, {0x3F800000, 0x3F3CDC59, 0x40115094}, {0x3F800000, 0x3F3CDC5A, 0x40115093}},
    {"G4>G3c", {-0x1.4f1aca0000000p+1f, 0x1.59999a0000000p+1f, 0x1.19999a0000000p+1f}, {0x1.19999a0000000p+1f, -0x1.27bcc40000000p+1f, -0x1.19999a0000000p+0f}, {0x1.02eac60000000p+1f, -0x1.4ccccc0000000p+0f, 0x1.39d2160000000p+1f}, {0x1.75c6fc0000000p+0f, -0x1.6666660000000p-1f, -0x1.6666660000000p+0f}, {0x3F800000, 0x00000000, 0x412A3A43}, {0x3F800000, 0x00000000, 0x412A3A43}},
    {"G4a", {-0x1.6642520000000p+1f, 0x1.5f6b320000000p+0f, -0x1.2666660000000p+1f}, {-0x1.b333340000000p+0f, 0x1.3345b60000000p+1f, -0x1.5b46cc0000000p+0f}, {0x1.19999a0000000p+1f, 0x1.19999a0000000p+1f, -0x1.0000000000000p-1f}, {-0x1.cccccc0000000p+0f, 0x1.4bdd6c0000000p+0f, -0x1.d8f6c20000000p+0f}, {0x00000000, 0x3F800000, 0x416BEB60}, {0x00000000, 0x3F800000, 0x416BEB60}},
    {"G4b", {0x1.8a01d20000000p-2f, -0x1.0d644a0000000p+0f, 0x1.3188da0000000p+1f}, {0x1.59999a0000000p+1f, 0x1.3333340000000p+1f, 0x1.59999a0000000p+1f}, {-0x1.6bfa480000000p-1f, 0x1.7aa8b40000000p+1f, -0x1.19999a0000000p+0f}, {0x1.c6713a0000000p-1f, -0x1.0a42fc0000000p-2f, 0x1.517b480000000p+0f}, {0x3E021746, 0x3F800000, 0x4193E150}, {0x3E021748, 0x3F800000, 0x4193E150}},
    {"G5>G3a", {-0x1.66af9a0000000p+1f, -0x1.47ca900000000p+0f, -0x1.5fcbaa0000000p+1f}, {0x1.99999a0000000p-3f, 0x1.62b60e0000000p-1f, 0x1.01e2de0000000p+1f}, {-0x1.1bfa420000000p-5f, 0x1.99999a0000000p-3f, 0x1.cccccc0000000p-1f}, {0x1.bfc2800000000p-3f, -0x1.3333340000000p-2f, -0x1.dca5c40000000p-1f}, {0x3F800000, 0x3F800000, 0x4107E98B}, {0x3F800000, 0x3F800000, 0x4107E98D}},
    {"G5>G3b", {0x1.c0840c0000000p+0f, -0x1.99999a0000000p-3f, -0x1.99999a0000000p-1f}, {-0x1.99999a0000000p+0f, -0x1.3fe1040000000p+0f, 0x1.4ccccc0000000p+0f}, {-0x1.8000000000000p+0f, -0x1.6666660000000p-1f, 0x1.dd82c80000000p+0f}, {0x1.3333340000000p-1f, 0x1.067a5c0000000p+1f, -0x1.aba26c0000000p-1f}, {0x3F800000, 0x3DE75E8F, 0x40A2CEEA}, {0x3F800000, 0x3DE75E82, 0x40A2CEEE}},
    {"G5>G3c", {0x1.8d8ce80000000p-2f, -0x1.4000000000000p+1f, -0x1.99999a0000000p-1f}, {-0x1.6b916a0000000p+0f, 0x1.726b0e0000000p+0f, 0x1.8239360000000p-1f}, {0x1.3333340000000p-1f, 0x1.3ed90e0000000p+1f, 0x1.3333340000000p+1f}, {0x1.7820520000000p-2f, 0x1.2994fc0000000p+0f, -0x1.0000000000000p-1f}, {0x3F800000, 0x00000000, 0x41A9A37E}, {0x3F800000, 0x00000000, 0x41A9A37E}},
    {"G5a", {-0x1.317bf60000000p+1f, -0x1.6666660000000p+1f, 0x1.0000000000000p+0f}, {-0x1.373d980000000p+0f, 0x1.87839c0000000p+0f, -0x1.9d07240000000p+0f}, {0x1.2666660000000p+1f, -0x1.4000000000000p+1f, -0x1.99999a0000000p-1f}, {0x1.e666660000000p+0f, -0x1.3333340000000p+0f, 0x1.99999a0000000p-3f}, {0x00000000, 0x00000000, 0x41CA5A79}, {0x00000000, 0x00000000, 0x41CA5A79}},
    {"G5b", {0x1.d28ef60000000p+0f, 0x1.829a7e0000000p+0f, -0x1.19999a0000000p+1f}, {0x1.4ccccc0000000p+1f, -0x1.5037560000000p+1f, 0x1.59999a0000000p+1f}, {-0x1.cccccc0000000p+0f, -0x1.8000000000000p+0f, 0x1.bd32c00000000p+0f}, {-0x1.adb9300000000p+0f, 0x1.99999a0000000p+0f, -0x1.b333340000000p+0f}, {0x3EDEFB60, 0x00000000, 0x4206E7AE}, {0x3EDEFB60, 0x00000000, 0x4206E7AE}},
    {"G6a", {-0x1.99999a0000000p+0f, -0x1.6666660000000p-1f, -0x1.4c57000000000p+1f}, {0x1.2666660000000p+1f, -0x1.4ccccc0000000p+1f, -0x1.59999a0000000p+1f}, {0x1.19999a0000000p+0f, -0x1.a583340000000p-2f, 0x1.46c1ee0000000p+1f}, {0x1.95b9f80000000p-2f, 0x1.7333340000000p+1f, -0x1.83e5d40000000p-5f}, {0x00000000, 0x00000000, 0x42078CB3}, {0x00000000, 0x00000000, 0x42078CB3}},
    {"G6b", {0x1.99999a0000000p-4f, -0x1.6666660000000p+1f, 0x1.a399760000000p+0f}, {0x1.3333340000000p-1f, -0x1.99999a0000000p-3f, 0x1.7333340000000p+1f}, {-0x1.cccccc0000000p+0f, 0x1.c9ebbe0000000p+0f, -0x1.3333340000000p-2f}, {0x1.2b7d000000000p+1f, -0x1.681db60000000p-3f, 0x1.0000000000000p+0f}, {0x00000000, 0x3F800000, 0x41A4646F}, {0x00000000, 0x3F800000, 0x41A4646F}},
    {"G6c", {0x1.7333340000000p+1f, -0x1.7333340000000p+1f, -0x1.4ccccc0000000p+0f}, {0x1.0000000000000p+0f, -0x1.86e95a0000000p+0f, -0x1.7333340000000p+1f}, {-0x1.8a07040000000p+0f, -0x1.86aa7c0000000p+0f, -0x1.4ccccc0000000p+0f}, {0x1.4be4380000000p-1f, -0x1.19999a0000000p+1f, -0x1.0000000000000p+0f}, {0x00000000, 0x3F714856, 0x41804366}, {0x00000000, 0x3F714856, 0x41804366}},
    {"G7>G6a", {0x1.34fc460000000p+0f, -0x1.6127fa0000000p+1f, -0x1.6666660000000p+0f}, {0x1.680ce40000000p+1f, -0x1.95a4440000000p+0f, -0x1.2666660000000p+1f}, {-0x1.7333340000000p+1f, 0x1.4b64900000000p+1f, 0x1.3333340000000p-2f}, {-0x1.0ccccc0000000p+1f, -0x1.6666660000000p+0f, 0x1.19999a0000000p+0f}, {0x00000000, 0x00000000, 0x42416F5E}, {0x00000000, 0x00000000, 0x42416F5E}},
    {"G7>G6b", {0x1.e5f0f00000000p+0f, -0x1.9daf6c0000000p-1f, -0x1.99999a0000000p-1f}, {0x1.2c35300000000p+1f, 0x1.4ccccc0000000p+1f, -0x1.2666660000000p+1f}, {-0x1.8000000000000p+1f, 0x1.635a180000000p+1f, 0x1.4ccccc0000000p+1f}, {0x1.e666660000000p+0f, -0x1.cccccc0000000p+0f, -0x1.4ccccc0000000p+0f}, {0x00000000, 0x3F800000, 0x4184A8F5}, {0x00000000, 0x3F800000, 0x4184A8F5}},
    {"G7>G6c", {-0x1.eedabc0000000p-2f, 0x1.0000000000000p-1f, -0x1.cccccc0000000p-1f}, {-0x1.b4ceda0000000p+0f, -0x1.2e3e7a0000000p+0f, -0x1.99a6d60000000p-1f}, {0x1.6af83e0000000p-1f, -0x1.99999a0000000p+0f, -0x1.63033a0000000p+1f}, {0x1.858afc0000000p+0f, 0x1.8000000000000p+0f, 0x1.18f09a0000000p+0f}, {0x00000000, 0x3F167FD7, 0x40EB1D58}, {0x00000000, 0x3F167FD7, 0x40EB1D58}},
    {"G7UU1", {0x1.4bd7ba0000000p+1f, 0x1.59999a0000000p+1f, -0x1.0cc9f00000000p+0f}, {-0x1.9fdf440000000p-3f, -0x1.abc51a0000000p-4f, 0x1.1a8bc60000000p-1f}, {-0x1.32eea60000000p+1f, -0x1.cccccc0000000p-1f, 0x1.3333340000000p-1f}, {0x1.8a96380000000p-1f, 0x1.19999a0000000p+0f, -0x1.8000000000000p+0f}, {0x3F800000, 0x3F800000, 0x41B045B4}, {0x3F800000, 0x3F800000, 0x41B045B3}},
    {"G7rU", {0x1.4eeaee0000000p+0f, -0x1.3f08d00000000p+1f, 0x1.3333340000000p-2f}, {0x1.2666660000000p+1f, 0x1.01c2820000000p+1f, -0x1.2f6ad00000000p+1f}, {-0x1.19999a0000000p+1f, 0x1.6f86260000000p+1f, -0x1.99999a0000000p-3f}, {0x1.99999a0000000p-2f, -0x1.3333340000000p-2f, 0x1.252ce40000000p+0f}, {0x3DCFD681, 0x3F800000, 0x420E428C}, {0x3DCFD683, 0x3F800000, 0x420E428C}},
    {"G8>G6a", {-0x1.bb4b140000000p-1f, -0x1.99999a0000000p-1f, -0x1.6666660000000p+0f}, {0x1.5ee3540000000p+1f, -0x1.7333340000000p+1f, -0x1.6666660000000p+0f}, {0x1.cccccc0000000p-1f, 0x1.cccccc0000000p-1f, 0x1.0ccccc0000000p+1f}, {0x1.6da96e0000000p+1f, -0x1.0000000000000p+1f, 0x1.4fe8be0000000p+1f}, {0x00000000, 0x00000000, 0x4192108A}, {0x00000000, 0x00000000, 0x4192108A}},
    {"G8>G6b", {0x1.98c56c0000000p+0f, -0x1.3963fa0000000p+0f, -0x1.59999a0000000p+1f}, {0x1.75374e0000000p+1f, 0x1.6666660000000p+1f, -0x1.e666660000000p+0f}, {-0x1.8000000000000p+0f, -0x1.bb13840000000p-1f, 0x1.e86a9e0000000p+0f}, {0x1.99999a0000000p-2f, 0x1.1abd600000000p+1f, -0x1.d643d80000000p+0f}, {0x00000000, 0x3F800000, 0x41AC5928}, {0x00000000, 0x3F800000, 0x41AC5928}},
    {"G8>G6c", {-0x1.0000000000000p+1f, 0x1.3333340000000p-2f, 0x1.528e800000000p+0f}, {0x1.0991a60000000p-1f, -0x1.af8eb00000000p+0f, 0x1.759b940000000p+1f}, {-0x1.19999a0000000p+1f, 0x1.6768b60000000p+1f, -0x1.039d8c0000000p-1f}, {-0x1.99999a0000000p+0f, -0x1.3333340000000p-1f, 0x1.19999a0000000p+1f}, {0x00000000, 0x3F2BDE19, 0x40C5BB6B}, {0x00000000, 0x3F2BDE19, 0x40C5BB6B}},
    {"G8a", {-0x1.ae1ffe0000000p+0f, -0x1.e5d11a0000000p-1f, -0x1.99999a0000000p-2f}, {0x1.07d0200000000p+0f, -0x1.8fdb980000000p-1f, -0x1.766fcc0000000p-1f}, {-0x1.0000000000000p-1f, -0x1.19999a0000000p+0f, -0x1.fa38300000000p+0f}, {0x1.8baffa0000000p+0f, -0x1.99999a0000000p-1f, -0x1.0ccccc0000000p+1f}, {0x3F800000, 0x00000000, 0x3F9146A8}, {0x3F800000, 0x00000000, 0x3F9146A8}},
    {"G8b", {0x1.39707c0000000p+1f, 0x1.b333340000000p+0f, 0x1.0ccccc0000000p+1f}, {-0x1.e666660000000p+0f, -0x1.d445320000000p+0f, -0x1.45ed2a0000000p+0f}, {0x1.4c1a380000000p+1f, 0x1.f1e7200000000p-1f, -0x1.0000000000000p-1f}, {-0x1.afb2240000000p-2f, -0x1.7113800000000p-2f, -0x1.0cc4de0000000p-1f}, {0x3F02413F, 0x00000000, 0x40A2E280}, {0x3F02413F, 0x00000000, 0x40A2E280}},
    {"I", {-0x1.99999a0000000p+0f, -0x1.7aecc00000000p+1f, -0x1.19999a0000000p+0f}, {-0x1.c2c01c0000000p-1f, 0x1.b333340000000p+0f, -0x1.20bd620000000p-2f}, {-0x1.8000000000000p+1f, -0x1.99999a0000000p+0f, 0x1.0000000000000p-1f}, {0x1.0659ac0000000p+1f, 0x1.3333340000000p-1f, -0x1.99999a0000000p-2f}, {0x3F3E2DC1, 0x3EEDFAE6, 0x40347F25}, {0x3F3E2DBF, 0x3EEDFAE6, 0x40347F25}},
    {"P1", {0x1.99999a0000000p-3f, -0x1.0ccccc0000000p+1f, 0x1.16305a0000000p+0f}, {0x1.4000000000000p+1f, -0x1.19999a0000000p+1f, -0x1.99999a0000000p+0f}, {0x1.3333340000000p+0f, 0x1.4ccccc0000000p+0f, 0x1.cccccc0000000p+0f}, {-0x1.85a2540000000p+1f, 0x1.56e0c60000000p+1f, 0x1.f2bb4e0000000p+0f}, {0x00000000, 0x00000000, 0x415119EF}, {0x00000000, 0x00000000, 0x415119EF}},
    {"P2", {-0x1.4ccccc0000000p+0f, -0x1.59999a0000000p+1f, 0x1.a00f260000000p+0f}, {-0x1.0000000000000p-1f, 0x1.e666660000000p+0f, 0x1.3efe3a0000000p+1f}, {0x1.2ce2f20000000p+1f, 0x1.6666660000000p+1f, -0x1.0000000000000p-1f}, {0x1.7267540000000p-3f, -0x1.5fe22a0000000p-1f, -0x1.cd8c300000000p-1f}, {0x3EA93657, 0x00000000, 0x423BF9EC}, {0x3EA93657, 0x00000000, 0x423BF9EC}},
    {"P3", {0x1.4ccccc0000000p+0f, 0x1.4000000000000p+1f, -0x1.e5b2260000000p+0f}, {0x1.14f6480000000p-6f, -0x1.63b56c0000000p+0f, -0x1.99999a0000000p-1f}, {0x1.3333340000000p-2f, -0x1.652a840000000p+1f, -0x1.dc80860000000p-1f}, {-0x1.6221f40000000p-6f, 0x1.c6d2160000000p+0f, 0x1.05dd2a0000000p+0f}, {0x3F800000, 0x3F800000, 0x4155F42D}, {0x3F800000, 0x3F800000, 0x4155F42F}},
    {"P4", {0x1.0000000000000p+0f, 0x1.19999a0000000p+0f, -0x1.9671d20000000p-3f}, {0x1.cccccc0000000p-1f, -0x1.6d05de0000000p+0f, 0x1.0000000000000p+0f}, {0x1.19999a0000000p+0f, -0x1.1ae0200000000p-4f, 0x1.7333340000000p+1f}, {-0x1.5635220000000p+0f, 0x1.0f14720000000p+1f, -0x1.7c3b0a0000000p+0f}, {0x3F800000, 0x3E359933, 0x409AF898}, {0x3F800000, 0x3E359932, 0x409AF89A}},
    {"P5", {-0x1.4970800000000p+0f, -0x1.6ae6ba0000000p+1f, -0x1.99999a0000000p-2f}, {0x1.5900320000000p+1f, 0x1.51277c0000000p-3f, -0x1.048c6c0000000p+0f}, {0x1.5c6a6e0000000p+0f, -0x1.0ccccc0000000p+1f, -0x1.2666660000000p+1f}, {0x1.b1ad9e0000000p+1f, 0x1.a7d09a0000000p-3f, -0x1.4784cc0000000p+0f}, {0x3F800000, 0x00000000, 0x3F8D94C0}, {0x3F800000, 0x00000000, 0x3F8D94C0}},
    {"P6", {-0x1.99999a0000000p-3f, -0x1.8000000000000p+0f, 0x1.8000000000000p+0f}, {0x1.143ec80000000p+1f, 0x1.99999a0000000p-4f, 0x1.41174a0000000p+1f}, {-0x1.2013840000000p+0f, 0x1.99999a0000000p-1f, 0x1.7d7c780000000p+1f}, {0x1.08abc00000000p+2f, 0x1.8870320000000p-3f, 0x1.33a33e0000000p+2f}, {0x3E35DD10, 0x00000000, 0x40FFBDE6}, {0x3E35DD10, 0x00000000, 0x40FFBDE6}},
    {"P7", {0x1.cccccc0000000p-1f, 0x1.61e0580000000p+1f, -0x1.4000000000000p+1f}, {0x1.500cd00000000p+1f, 0x1.dfd3ee0000000p+0f, 0x1.85f4c20000000p+0f}, {-0x1.0b47be0000000p+1f, -0x1.3333340000000p+1f, -0x1.99999a0000000p-1f}, {0x1.bba9bc0000000p+0f, 0x1.3cbdc80000000p+0f, 0x1.016a6a0000000p+0f}, {0x00000000, 0x3F800000, 0x41C28E44}, {0x00000000, 0x3F800000, 0x41C28E44}},
    {"P8", {-0x1.3333340000000p-1f, -0x1.5b34020000000p+0f, -0x1.b333340000000p+0f}, {0x1.99999a0000000p+0f, 0x1.0ccccc0000000p+1f, -0x1.e666660000000p+0f}, {-0x1.cccccc0000000p+0f, 0x1.c5afb40000000p+0f, 0x1.63bd2e0000000p+1f}, {0x1.5cf59e0000000p-1f, 0x1.ca025e0000000p-1f, -0x1.9e63ac0000000p-1f}, {0x00000000, 0x3F5B4C71, 0x41EF0E1E}, {0x00000000, 0x3F5B4C70, 0x41EF0E1D}},
    {"UU1", {-0x1.8000000000000p+1f, -0x1.cccccc0000000p-1f, 0x1.3333340000000p-2f}, {0x1.40c1ca0000000p-3f, 0x1.0000000000000p-1f, 0x1.6666660000000p+0f}, {0x1.19999a0000000p+1f, 0x1.6666660000000p-1f, 0x1.64e7aa0000000p+1f}, {-0x1.19999a0000000p+1f, -0x1.019dce0000000p+0f, -0x1.3b669c0000000p-1f}, {0x3F800000, 0x3F800000, 0x41051108}, {0x3F800000, 0x3F800000, 0x41051104}},
    {"rU", {-0x1.105b920000000p+1f, -0x1.18b8400000000p+0f, 0x1.cccccc0000000p-1f}, {-0x1.6666660000000p+0f, 0x1.6c6c4c0000000p+0f, -0x1.1dbdf20000000p+0f}, {0x1.3a4ce40000000p+1f, 0x1.6666660000000p+1f, -0x1.54f0a00000000p+0f}, {-0x1.19999a0000000p+0f, -0x1.341f520000000p+1f, -0x1.88c2240000000p+0f}, {0x3E8D9AF8, 0x3F800000, 0x41E11244}, {0x3E8D9AF6, 0x3F800000, 0x41E11244}},
};

// Google Test builds a new fixture object for each test and calls SetUp again, so a test may
// overwrite a constant, as the tolerance test does, without affecting the next one.
class SegmentSegmentTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The query takes its unit from guest memory: it is the parameter returned for a far end and
    // the numerator of 1 / det. Another value here would shift the results of nearly every branch.
    stf32(guest_data::FloatOne, 1.0f);
    // Factor of the linear terms in q = c + 2 b0 r + 2 b1 s + a00 r r + 2 a01 r s + a11 s s.
    stf32(guest_data::FloatTwo, 2.0f);
    // Smallest det still handled as general position. The table's expected bits assume this value,
    // since it decides which rows go to the parallel branches.
    stf32(guest_data::SegmentParallelTolerance, 0.001f);
  }
  // Takes origin and direction, not two end points: {-1, 0, 0} with {2, 0, 0} runs from x = -1 to
  // x = 1. The fourth component is written as 0; the query subtracts it along with the others but
  // uses it in no dot product, so it cannot change a result.
  void put_segments(Vec3 o0, Vec3 d0, Vec3 o1, Vec3 d1) {
    put_floats(kFirst + SegmentDesc::kOrigin, {o0.x, o0.y, o0.z, 0.0f});
    put_floats(kFirst + SegmentDesc::kDirection, {d0.x, d0.y, d0.z, 0.0f});
    put_floats(kSecond + SegmentDesc::kOrigin, {o1.x, o1.y, o1.z, 0.0f});
    put_floats(kSecond + SegmentDesc::kDirection, {d1.x, d1.y, d1.z, 0.0f});
  }
  // Runs the query with both out-pointers and returns ST0 (popped).
  double run(uint32_t out_r = kOutR, uint32_t out_s = kOutS) {
    // Passing 0 for an out address makes the query skip that store. The defaults request both.
    EXPECT_EQ(call_std(SegmentSegment_SqrDistance, kFirst, kSecond, out_r, out_s), 0);
    // Each call pushes one value on the x87 stack, so it is popped here even when the caller
    // ignores it. Otherwise the repeated runs in the table loop would pile values up.
    return c.fpop();
  }
};

TEST_F(SegmentSegmentTest, EveryBranchAtBothPrecisions) {
  for (const Case& k : kCases) {
    // Both precisions run on the same input, since the products and sums behind a01 and det are
    // rounded at the active precision before being stored as floats. In "G5>G3b" this moves s from
    // 0x3DE75E8F to 0x3DE75E82.
    for (uint16_t cw : {kCwDouble, kCwSingle}) {
      // Must be set before the call, because the rounding takes place while the query runs.
      c.g_fpu_cw = cw;
      const Expected& want = cw == kCwDouble ? k.wide : k.narrow;
      put_segments(k.o0, k.d0, k.o1, k.d1);
      double q = run();
      // Narrowing to float gives the 32 bits to compare; the next check shows that the narrowing
      // lost nothing.
      EXPECT_EQ(bits(static_cast<float>(q)), want.q) << k.branch << " cw " << cw;
      // ST0 must hold a value that a float can represent exactly, because the query stores q as a
      // float and reloads it before pushing. A result kept at higher precision could pass the bit
      // check above and still fail here.
      EXPECT_EQ(static_cast<double>(static_cast<float>(q)), q) << k.branch;
      // Read as an integer word so that the stored bits are compared directly, with no float
      // comparison in between.
      EXPECT_EQ(ld32(kOutR), want.r) << k.branch << " cw " << cw;
      EXPECT_EQ(ld32(kOutS), want.s) << k.branch << " cw " << cw;
    }
  }
}

// Hand-worked anchors: two crossing segments meet their closest pair at their midpoints; a point
// segment at height 3 above the second segment's origin takes the parallel branch with r = 1.
TEST_F(SegmentSegmentTest, HandWorkedAnchors) {
  // Here d = (-1, 1, -1), so a00 = a11 = 4, a01 = 0, b0 = b1 = -2, c = 3 and det = 16. Both s0 and
  // s1 are 8, within [0, 16], which gives r = s = 8 / 16 = 0.5 and q = 3 - 1 - 1 = 1.
  put_segments({-1, 0, 0}, {2, 0, 0}, {0, -1, 1}, {0, 2, 0});
  EXPECT_EQ(run(), 1.0);
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{0.5f, 0.5f}));

  // The zero direction makes a00, a01, b0 and det all 0. With a01 not above 0, the test a00 <= -b0
  // reads 0 <= 0 and holds, so r is 1 rather than 0. On a point segment every r names the same
  // point, and q is c = 9.
  put_segments({0, 0, 3}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(run(), 9.0);
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{1.0f, 0.0f}));

  // Opposite directions (a01 > 0) with b0 >= 0: both parameters 0, the origins' distance.
  put_segments({2, 1, 0}, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0});
  // The origins differ by (2, 1, 0), so q = c = 4 + 1. Here a01 = 1 and b0 = 2, and det is 1 - 1 =
  // 0, which selects the parallel path.
  EXPECT_EQ(run(), 5.0);
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{0.0f, 0.0f}));
}

// det equal to the tolerance is general position; one step below it is parallel.
TEST_F(SegmentSegmentTest, DetAtTheToleranceIsNotParallel) {
  // Also gives a00 = a11 = 1, a01 = 0, b0 = b1 = -0.5 and c = 4.5. The numbers are chosen so that
  // the two paths return different answers, which reveals the path taken.
  put_segments({-0.5f, 0.5f, 2}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0});  // det = 1
  stf32(guest_data::SegmentParallelTolerance, 1.0f);
  // With 1 >= 1 true, the general path finds s0 = s1 = 0.5 and q = 4.5 - 0.25 - 0.25 = 4.
  EXPECT_EQ(run(), 4.0);
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{0.5f, 0.5f}));
  // The next float above 1. With float arguments std::nextafter steps by one float, so the stored
  // tolerance really does exceed det; a double step would round back to 1 when stored.
  stf32(guest_data::SegmentParallelTolerance, std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(run(), 4.25);  // c + b0 r = 4.5 - 0.25
  // The parallel path minimises along the first segment and leaves s at 0, so it misses the 0.25
  // that moving s would save.
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{0.5f, 0.0f}));
}

// A NaN direction makes det NaN: the parallel case follows its else sides to r = 0, s = NaN.
TEST_F(SegmentSegmentTest, NaNDirectionTakesTheParallelElseSides) {
  // a00, a01, b0 and det become NaN, while a11 = 1, b1 = 0 and c = 1 stay finite. Since det >=
  // tolerance is false, the parallel path is taken, and its comparisons all fail down to the final
  // return.
  put_segments({0, 0, 1}, {kNaN, 0, 0}, {0, 0, 0}, {1, 0, 0});
  EXPECT_TRUE(std::isnan(run()));
  // r is the literal 0 of that final return, so it stays a number, while s = -(b0 / a01) carries
  // the NaN into q. Rewriting a comparison as its negation would send NaN down another branch and
  // change this result.
  EXPECT_EQ(ldf32(kOutR), 0.0f);
  EXPECT_TRUE(std::isnan(ldf32(kOutS)));
}

// Null out-pointers are skipped; outR is written before outS; the first argument slot keeps the
// squared distance as a float.
TEST_F(SegmentSegmentTest, OutPointersAndScratchSlot) {
  // Here a00 = 4, a11 = 0.25, a01 = 0, b0 = -2, b1 = -0.5, c = 3 and det = 1. s0 = 0.5 is inside
  // but s1 = 2 is above det, so s becomes 1. Then ta = -2 gives r = 2 / 4 = 0.5 and q = 0.25 + (3
  // + (-1 - 1)) = 1.25.
  put_segments({-1, 0, 0}, {2, 0, 0}, {0, -1, 1}, {0, 0.5f, 0});  // r = 0.5, s = 2 -> clamped
  // 7 is neither result, so a word that still holds 7 was not written.
  put_floats(kOutR, {7, 7});
  run(0, 0);
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{7, 7}));
  run(0, kOutS);
  // Only s was requested, so the first word keeps its 7 and the second receives the clamped 1.
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{7, 1}));
  // The previous run left 1 in the second word; the marker has to be restored before checking that
  // s is skipped.
  put_floats(kOutR, {7, 7});
  run(kOutR, 0);
  EXPECT_EQ(floats_at(kOutR, 2), (std::vector<float>{0.5f, 7}));
  // With one address for both results, the surviving value shows the store order: 0.5 would mean
  // that r was written last.
  run(kOutR, kOutR);  // the same float: s lands last
  EXPECT_EQ(ldf32(kOutR), 1.0f);
  run(kOutR, kOutS);
  // The four argument words lie just below the restored stack pointer, the first at -16. It held
  // the address of the first segment until the query reused the slot for q. Read it before any
  // other guest call, which could overwrite those words.
  EXPECT_EQ(ldf32(c.g_esp - 16), 1.25f);  // the first of the four argument words pushed
}

}  // namespace segment_segment_test
