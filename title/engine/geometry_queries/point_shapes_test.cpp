/*
 * Checks the point-to-rectangle and point-to-triangle distance queries by writing a point and a
 * shape into guest memory, calling the query and comparing the popped distance and the stored s
 * and t. Two tables drive the branch coverage by exact bit patterns, so a change in the order of
 * additions or in rounding can fail a test even when the result is still close. The hand-worked
 * tests use small numbers that can be followed on paper. The last test covers the handling of the
 * out-pointers. Triangle cases also run under two x87 precision settings, because that query forms
 * its determinant there.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/geometry_queries/geometry_test_support.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace point_shapes_test {

using namespace geometry_test_support;

// Guest addresses, not host pointers. The gaps leave room for the four floats of the point and for
// the shape's three vectors.
constexpr uint32_t kPoint = 0x500000;
constexpr uint32_t kShape = 0x500100;
// The two out slots are adjacent, four bytes apart, so floats_at(kOutS, 2) reads s and t together
// and put_floats(kOutS, {7, 7}) presets both. Moving one means changing those tests.
constexpr uint32_t kOutS = 0x500200;
constexpr uint32_t kOutT = 0x500204;

// Single-precision results as raw bits, so comparison is exact to the last place. For example
// 0x3F800000 is 1.0f and 0x3F000000 would be 0.5f. The table rows fill the members by position, so
// the order s, t, q must stay.
struct Expected {
  uint32_t s, t, q;
};
// The expected bit patterns were worked out apart from this code in single-precision arithmetic
// following each branch's formulas (unit 1, factor 2). Rectangle cases are named by the choice
// made for s and for t (0, the middle m, the far end U).
struct RectCase {
  // Printed when a check fails, to tell which row it was. It does not steer the query; the inputs
  // alone decide the branch.
  const char* branch;
  // The point, the corner, and the two edges as vectors from that corner, not as end points. The
  // hexadecimal literals give each input float exactly.
  Vec3 p, o, e0, e1;
  Expected want;
};
// Nine rows, the three choices for s paired with the three for t. All pairings matter because q is
// built up in sequence: the s step adjusts it first and the t step goes on from that value. In
// s0t0 neither step adds anything, so q is just the squared distance to the corner, about 8.18.
const RectCase kRectCases[] = {
    {"s0t0", {-0x1.0e97c60000000p+0f, 0x1.99999a0000000p-3f, 0x1.fca6460000000p-2f}, {-0x1.63340e0000000p+1f, -0x1.8e57760000000p+0f, 0x1.f60b7c0000000p+0f}, {0x1.9148660000000p-1f, 0x1.d9b8740000000p-2f, 0x1.19999a0000000p+1f}, {0x1.99999a0000000p-3f, 0x1.7238800000000p-2f, 0x1.99999a0000000p-1f}, {0x00000000, 0x00000000, 0x4102DFCC}},
    {"s0tU", {0x1.bd9d860000000p+0f, 0x1.59999a0000000p+1f, 0x1.4ccccc0000000p+0f}, {0x1.5d70c40000000p+1f, -0x1.99999a0000000p-3f, -0x1.c615200000000p+0f}, {-0x1.f8760a0000000p-4f, -0x1.2666660000000p+1f, 0x1.8000000000000p+0f}, {-0x1.99999a0000000p-2f, 0x1.59999a0000000p+1f, -0x1.c4aeec0000000p-3f}, {0x00000000, 0x3F800000, 0x4133E340}},
    {"s0tm", {0x1.6666660000000p-1f, -0x1.99999a0000000p-2f, 0x1.4000000000000p+1f}, {-0x1.338ed20000000p+0f, -0x1.3333340000000p+0f, 0x1.6666660000000p+0f}, {-0x1.4ccccc0000000p+1f, -0x1.cccccc0000000p-1f, -0x1.e115d60000000p-2f}, {0x1.99999a0000000p-2f, -0x1.cccccc0000000p-1f, 0x1.eae04a0000000p-2f}, {0x00000000, 0x3EF254CA, 0x40A64A10}},
    {"sUt0", {0x1.06e5100000000p+0f, 0x1.044f280000000p+0f, 0x1.cccccc0000000p-1f}, {0x1.2666660000000p+1f, 0x1.59999a0000000p+1f, 0x1.27a0e20000000p+1f}, {-0x1.99999a0000000p-2f, -0x1.cccccc0000000p+0f, -0x1.99999a0000000p-1f}, {0x1.4c15b00000000p-2f, 0x1.99999a0000000p-4f, 0x1.2d5ba00000000p-4f}, {0x3F800000, 0x00000000, 0x3F92E178}},
    {"sUtU", {-0x1.8000000000000p+0f, -0x1.99999a0000000p+0f, 0x1.602f3e0000000p-2f}, {-0x1.4000000000000p+1f, -0x1.3333340000000p-2f, 0x1.7d4afa0000000p+1f}, {0x1.2597c60000000p-2f, -0x1.e583760000000p-1f, -0x1.9490e60000000p-1f}, {0x1.8000000000000p+0f, -0x1.67ec0a0000000p-1f, -0x1.7a44aa0000000p-1f}, {0x3F800000, 0x3F800000, 0x3FB29FE0}},
    {"sUtm", {0x1.8000000000000p+0f, -0x1.6666660000000p+0f, 0x1.4000000000000p+1f}, {-0x1.39eeac0000000p+0f, -0x1.3e65860000000p+1f, -0x1.7012e20000000p+0f}, {0x1.8000000000000p+0f, -0x1.d92f500000000p+0f, 0x1.0ccccc0000000p+1f}, {-0x1.5656580000000p-3f, 0x1.1293d60000000p+1f, 0x1.b02c000000000p-2f}, {0x3F800000, 0x3F3C71B0, 0x412E53A6}},
    {"smt0", {-0x1.2f877e0000000p+1f, 0x1.37baee0000000p+1f, 0x1.0ccccc0000000p+1f}, {0x1.99999a0000000p-3f, 0x1.33d7580000000p+0f, 0x1.cc2a9e0000000p+0f}, {-0x1.62ef020000000p+0f, 0x1.cf4d300000000p+0f, 0x1.19999a0000000p+1f}, {0x1.8000000000000p+1f, 0x1.47ae980000000p+1f, -0x1.5ed16a0000000p+1f}, {0x3F24CD28, 0x00000000, 0x408207A3}},
    {"smtU", {-0x1.7333340000000p+1f, 0x1.a8b6a60000000p+0f, -0x1.f746840000000p+0f}, {-0x1.0000000000000p+0f, 0x1.b4a47c0000000p+0f, -0x1.82500e0000000p+0f}, {0x1.7b287a0000000p-5f, -0x1.5cae900000000p-2f, -0x1.3333340000000p-2f}, {-0x1.5cae900000000p-2f, -0x1.7b287a0000000p-5f, 0x0.0p+0f}, {0x3E9FEA33, 0x3F800000, 0x4027B58A}},
    {"smtm", {-0x1.3e47960000000p-3f, -0x1.19999a0000000p+0f, -0x1.6666660000000p-1f}, {-0x1.6eabf20000000p+1f, 0x1.54beae0000000p-1f, 0x1.9c01800000000p+0f}, {0x1.4000000000000p+1f, -0x1.3333340000000p-2f, 0x1.e666660000000p+0f}, {0x1.7333340000000p+1f, 0x1.5f899e0000000p+1f, -0x1.0bcd880000000p+1f}, {0x3E95FD3F, 0x3EC5701A, 0x413E9C56}},
};

// Triangle cases are named by region and by the kind of result (s, t each 0, U or in between),
// with det rounded as the x87 leaves it under 53-bit and 24-bit precision control.
struct TriCase {
  // The digit follows the signs of sn and tn: R0 is the interior, R3, R4 and R5 are the other
  // tri_inside cases, and R1, R2 and R6 are the tri_outside cases. The letter after it follows the
  // order of the tests within that region.
  const char* branch;
  Vec3 p, o, e0, e1;
  // Expected results with the control word at 53 bits and at 24 bits. Both are spelled out even
  // where they agree, so a row shows plainly whether precision matters to it.
  Expected wide, narrow;
};
// Twenty-five rows, one for each outcome of tri_inside and tri_outside, counting both arms of a
// conditional return. A new branch there needs a new row here. Several inputs are shared with the
// rectangle table and show the effect of s + t <= 1: those of smtU give s about 0.312, t = 1 and q
// about 2.62 on the rectangle, but s = 0, t = 1 and q about 2.64 in R1a_0U.
const TriCase kTriCases[] = {
    {"R0", {-0x1.cfbfea0000000p+0f, 0x1.6666660000000p+1f, -0x1.cccccc0000000p+0f}, {0x1.99999a0000000p+0f, -0x1.2c48240000000p+1f, 0x1.307e640000000p+1f}, {-0x1.0ccccc0000000p+1f, -0x1.5640b60000000p+1f, -0x1.03effe0000000p-1f}, {0x1.3333340000000p+1f, 0x1.6576b60000000p+0f, -0x1.e666660000000p+0f}, {0x3D46E820, 0x3F25794E, 0x424D428D}, {0x3D46E81F, 0x3F25794E, 0x424D428D}},
    {"R1a_0U", {-0x1.7333340000000p+1f, 0x1.a8b6a60000000p+0f, -0x1.f746840000000p+0f}, {-0x1.0000000000000p+0f, 0x1.b4a47c0000000p+0f, -0x1.82500e0000000p+0f}, {0x1.7b287a0000000p-5f, -0x1.5cae900000000p-2f, -0x1.3333340000000p-2f}, {-0x1.5cae900000000p-2f, -0x1.7b287a0000000p-5f, 0x0.0p+0f}, {0x00000000, 0x3F800000, 0x40290221}, {0x00000000, 0x3F800000, 0x40290221}},
    {"R1b_U0", {-0x1.7e42480000000p-1f, -0x1.7333340000000p+1f, -0x1.cccccc0000000p-1f}, {0x1.cccccc0000000p-1f, 0x1.23650e0000000p+1f, 0x1.4ccccc0000000p+1f}, {-0x1.19999a0000000p+1f, -0x1.0000000000000p+0f, -0x1.8000000000000p+0f}, {0x1.3333340000000p-1f, -0x1.ba439c0000000p+0f, 0x1.0dd5980000000p+1f}, {0x3F800000, 0x00000000, 0x41ADFF24}, {0x3F800000, 0x00000000, 0x41ADFF24}},
    {"R1c_mm", {0x1.bd9d860000000p+0f, 0x1.59999a0000000p+1f, 0x1.4ccccc0000000p+0f}, {0x1.5d70c40000000p+1f, -0x1.99999a0000000p-3f, -0x1.c615200000000p+0f}, {-0x1.f8760a0000000p-4f, -0x1.2666660000000p+1f, 0x1.8000000000000p+0f}, {-0x1.99999a0000000p-2f, 0x1.59999a0000000p+1f, -0x1.c4aeec0000000p-3f}, {0x3E249CB1, 0x3F56D8D4, 0x41284B6B}, {0x3E249CB1, 0x3F56D8D4, 0x41284B6B}},
    {"R2a_U0", {0x1.2666660000000p+1f, -0x1.6ece4a0000000p+1f, 0x1.9b66a80000000p-4f}, {-0x1.0ccccc0000000p+1f, 0x1.3bce3e0000000p+1f, -0x1.c3fe1c0000000p-3f}, {0x1.de4e960000000p-3f, -0x1.7333340000000p+1f, 0x1.8000000000000p+0f}, {0x1.99999a0000000p-2f, -0x1.1155f20000000p+1f, 0x1.6719900000000p+0f}, {0x3F800000, 0x00000000, 0x41C55826}, {0x3F800000, 0x00000000, 0x41C55826}},
    {"R2b_mm", {-0x1.99999a0000000p-1f, -0x1.7333340000000p+1f, -0x1.b333340000000p+0f}, {-0x1.10f8fe0000000p+1f, 0x1.eed97c0000000p-1f, -0x1.653dbc0000000p+0f}, {0x1.6c99c00000000p+1f, -0x1.6666660000000p+1f, -0x1.81a6b40000000p-1f}, {0x1.19999a0000000p+0f, -0x1.8000000000000p+0f, -0x1.6666660000000p-1f}, {0x3F3A97CD, 0x3E8AD066, 0x405264AC}, {0x3F3A97CD, 0x3E8AD066, 0x405264AC}},
    {"R2c_0U", {-0x1.05f7e60000000p+1f, -0x1.4b2a700000000p-7f, -0x1.dd2e9e0000000p-5f}, {-0x1.cccccc0000000p-1f, 0x1.49176e0000000p+1f, 0x1.cccccc0000000p-1f}, {-0x1.c367960000000p+0f, -0x1.72c64c0000000p-1f, 0x1.54ee3e0000000p+1f}, {-0x1.d173e60000000p-1f, -0x1.3333340000000p-2f, -0x1.99999a0000000p-2f}, {0x00000000, 0x3F800000, 0x40B24ADE}, {0x00000000, 0x3F800000, 0x40B24ADE}},
    {"R2d_00", {-0x1.0e97c60000000p+0f, 0x1.99999a0000000p-3f, 0x1.fca6460000000p-2f}, {-0x1.63340e0000000p+1f, -0x1.8e57760000000p+0f, 0x1.f60b7c0000000p+0f}, {0x1.9148660000000p-1f, 0x1.d9b8740000000p-2f, 0x1.19999a0000000p+1f}, {0x1.99999a0000000p-3f, 0x1.7238800000000p-2f, 0x1.99999a0000000p-1f}, {0x00000000, 0x00000000, 0x4102DFCC}, {0x00000000, 0x00000000, 0x4102DFCC}},
    {"R2e_0m", {0x1.1717720000000p+0f, 0x1.3333340000000p+1f, -0x1.7267f40000000p+1f}, {0x1.99999a0000000p-4f, -0x1.e666660000000p+0f, 0x1.3333340000000p+1f}, {0x1.cccccc0000000p+0f, -0x1.37eb360000000p+1f, 0x1.3333340000000p-1f}, {0x1.6666660000000p-1f, -0x1.bb6a0a0000000p-1f, -0x1.99999a0000000p-1f}, {0x00000000, 0x3F23F8F3, 0x423AE4DA}, {0x00000000, 0x3F23F8F3, 0x423AE4DA}},
    {"R3a_0U", {0x1.596b780000000p+0f, 0x1.26ce700000000p+1f, -0x1.19999a0000000p+0f}, {0x1.3333340000000p-2f, 0x1.c9d0460000000p-1f, 0x1.0000000000000p+0f}, {0x1.5fc5560000000p-6f, 0x1.6d3c600000000p-1f, 0x1.6666660000000p-1f}, {0x1.6d3c600000000p-1f, -0x1.5fc5560000000p-6f, 0x0.0p+0f}, {0x00000000, 0x3F800000, 0x40D23648}, {0x00000000, 0x3F800000, 0x40D23648}},
    {"R3a_0m", {0x1.6666660000000p-1f, -0x1.99999a0000000p-2f, 0x1.4000000000000p+1f}, {-0x1.338ed20000000p+0f, -0x1.3333340000000p+0f, 0x1.6666660000000p+0f}, {-0x1.4ccccc0000000p+1f, -0x1.cccccc0000000p-1f, -0x1.e115d60000000p-2f}, {0x1.99999a0000000p-2f, -0x1.cccccc0000000p-1f, 0x1.eae04a0000000p-2f}, {0x00000000, 0x3EF254CA, 0x40A64A10}, {0x00000000, 0x3EF254CA, 0x40A64A10}},
    {"R3c_00", {-0x1.8000000000000p+1f, 0x1.6666660000000p-1f, 0x1.5bfaae0000000p+1f}, {0x1.19999a0000000p+1f, -0x1.3333340000000p-1f, 0x1.9c899c0000000p-1f}, {0x1.7439880000000p+1f, -0x1.eb5aee0000000p-1f, 0x1.99999a0000000p-3f}, {0x1.5d66a00000000p-1f, -0x1.0ccccc0000000p+1f, 0x1.3333340000000p-1f}, {0x00000000, 0x00000000, 0x42018E54}, {0x00000000, 0x00000000, 0x42018E54}},
    {"R4a_U0", {0x1.29a2e40000000p+1f, 0x1.99999a0000000p-3f, 0x1.66731c0000000p+1f}, {-0x1.4249160000000p+1f, 0x1.4432b60000000p+1f, -0x1.4ccccc0000000p+0f}, {0x1.0000000000000p+0f, -0x1.3333340000000p-1f, -0x1.cccccc0000000p-1f}, {-0x1.3333340000000p-1f, 0x1.7098720000000p-1f, 0x1.99999a0000000p-4f}, {0x3F800000, 0x00000000, 0x422B1ACE}, {0x3F800000, 0x00000000, 0x422B1ACE}},
    {"R4a_m0", {-0x1.ada2440000000p-1f, 0x1.3333340000000p+1f, -0x1.3333340000000p-2f}, {0x1.0bca000000000p+1f, -0x1.99999a0000000p-2f, 0x1.67a3d80000000p+1f}, {0x1.4ccccc0000000p+1f, 0x1.6aae620000000p+1f, -0x1.a83e180000000p+0f}, {0x1.4ccccc0000000p+0f, -0x1.3eb7a80000000p+1f, 0x1.b19c560000000p+0f}, {0x3E9F98FB, 0x00000000, 0x41C33021}, {0x3E9F98FB, 0x00000000, 0x41C33021}},
    {"R4b_0U", {0x1.0e04720000000p+0f, -0x1.5d15d60000000p-1f, 0x1.6d99f40000000p+1f}, {0x1.6831ba0000000p+1f, 0x1.6cf4ba0000000p+1f, -0x1.cccde40000000p+0f}, {0x1.19999a0000000p+0f, 0x1.080c6e0000000p+0f, -0x1.0000000000000p+0f}, {-0x1.39acbc0000000p+1f, -0x1.3333340000000p+0f, 0x1.6666660000000p+0f}, {0x00000000, 0x3F800000, 0x418431BA}, {0x00000000, 0x3F800000, 0x418431BA}},
    {"R4b_0m", {-0x1.fadfd80000000p+0f, 0x1.16f9b40000000p-1f, 0x1.3333340000000p-1f}, {0x1.e320d20000000p-1f, -0x1.6f913e0000000p+1f, 0x1.4ccccc0000000p+1f}, {0x1.75ab820000000p+1f, -0x1.6a80360000000p+1f, -0x1.0000000000000p+0f}, {-0x1.4ccccc0000000p+1f, 0x1.0000000000000p+0f, 0x1.f67c8e0000000p+0f}, {0x00000000, 0x3F1C5840, 0x419F1B96}, {0x00000000, 0x3F1C5840, 0x419F1B96}},
    {"R4c_00", {-0x1.e666660000000p+0f, 0x1.8b47120000000p-1f, -0x1.429ec20000000p+0f}, {0x1.cccccc0000000p+0f, -0x1.639f760000000p+1f, -0x1.8000000000000p+0f}, {0x1.e666660000000p+0f, 0x1.3333340000000p-2f, 0x1.69332e0000000p+1f}, {0x1.3333340000000p-2f, -0x1.e666660000000p+0f, 0x0.0p+0f}, {0x00000000, 0x00000000, 0x41D2D194}, {0x00000000, 0x00000000, 0x41D2D194}},
    {"R5a_U0", {0x1.06e5100000000p+0f, 0x1.044f280000000p+0f, 0x1.cccccc0000000p-1f}, {0x1.2666660000000p+1f, 0x1.59999a0000000p+1f, 0x1.27a0e20000000p+1f}, {-0x1.99999a0000000p-2f, -0x1.cccccc0000000p+0f, -0x1.99999a0000000p-1f}, {0x1.4c15b00000000p-2f, 0x1.99999a0000000p-4f, 0x1.2d5ba00000000p-4f}, {0x3F800000, 0x00000000, 0x3F92E178}, {0x3F800000, 0x00000000, 0x3F92E178}},
    {"R5a_m0", {-0x1.2f877e0000000p+1f, 0x1.37baee0000000p+1f, 0x1.0ccccc0000000p+1f}, {0x1.99999a0000000p-3f, 0x1.33d7580000000p+0f, 0x1.cc2a9e0000000p+0f}, {-0x1.62ef020000000p+0f, 0x1.cf4d300000000p+0f, 0x1.19999a0000000p+1f}, {0x1.8000000000000p+1f, 0x1.47ae980000000p+1f, -0x1.5ed16a0000000p+1f}, {0x3F24CD28, 0x00000000, 0x408207A3}, {0x3F24CD28, 0x00000000, 0x408207A3}},
    {"R5c_00", {-0x1.4c73240000000p-3f, 0x1.6666660000000p+1f, 0x1.7b5ddc0000000p+1f}, {-0x1.4000000000000p+1f, -0x1.19999a0000000p+1f, 0x1.291c320000000p+1f}, {0x1.2666660000000p+1f, -0x1.8000000000000p+1f, 0x1.16eb5a0000000p+0f}, {-0x1.017dca0000000p-1f, -0x1.8000000000000p+1f, 0x1.046fe60000000p+1f}, {0x00000000, 0x00000000, 0x41F7057C}, {0x00000000, 0x00000000, 0x41F7057C}},
    {"R6a_0U", {0x1.59999a0000000p+1f, -0x1.e666660000000p+0f, 0x1.7333340000000p+1f}, {0x1.4c37f20000000p+0f, 0x1.59999a0000000p+1f, 0x1.3333340000000p-2f}, {0x1.e206ae0000000p-3f, -0x1.7da0ea0000000p-1f, 0x1.99999a0000000p-3f}, {0x1.3594d60000000p-1f, -0x1.2666660000000p+1f, -0x1.3333340000000p-1f}, {0x00000000, 0x3F800000, 0x41815460}, {0x00000000, 0x3F800000, 0x41815460}},
    {"R6b_mm", {0x1.efa0e00000000p-4f, 0x1.1821940000000p+1f, -0x1.0000000000000p-1f}, {-0x1.0ccccc0000000p+1f, -0x1.8386e20000000p+0f, 0x1.22ba000000000p+1f}, {0x1.da430a0000000p-2f, 0x1.99999a0000000p-3f, -0x1.99999a0000000p-3f}, {0x1.8000000000000p+1f, -0x1.8723ca0000000p-1f, -0x1.3333340000000p-2f}, {0x3F517770, 0x3E3A2240, 0x41ADCAF2}, {0x3F517770, 0x3E3A2240, 0x41ADCAF2}},
    {"R6c_U0", {0x1.cccccc0000000p+0f, 0x1.3120de0000000p+1f, -0x1.8000000000000p+0f}, {-0x1.be882c0000000p+0f, -0x1.cccccc0000000p+0f, 0x1.7333340000000p+1f}, {0x1.a5805c0000000p+0f, 0x1.df07f00000000p+0f, -0x1.2666660000000p+1f}, {-0x1.6accfc0000000p+1f, -0x1.bde84e0000000p-3f, -0x1.0000000000000p+0f}, {0x3F800000, 0x00000000, 0x4155C135}, {0x3F800000, 0x00000000, 0x4155C135}},
    {"R6d_00", {0x1.64f4440000000p+1f, -0x1.19999a0000000p+0f, -0x1.4581440000000p+1f}, {-0x1.99999a0000000p+0f, -0x1.e3fcce0000000p+0f, -0x1.19999a0000000p+1f}, {-0x1.99999a0000000p-2f, 0x1.6666660000000p+0f, 0x1.0606140000000p-1f}, {-0x1.4ccccc0000000p+0f, 0x1.0000000000000p+1f, 0x1.0000000000000p-1f}, {0x00000000, 0x00000000, 0x41A006F1}, {0x00000000, 0x00000000, 0x41A006F1}},
    {"R6e_m0", {0x1.19999a0000000p+0f, -0x1.8000000000000p+1f, 0x1.59999a0000000p+1f}, {-0x1.4ccccc0000000p+0f, -0x1.c224720000000p-2f, -0x1.6b924a0000000p+1f}, {-0x1.47d3180000000p+0f, 0x1.0d60c40000000p-1f, 0x1.7e5cfc0000000p+0f}, {-0x1.8000000000000p+0f, 0x1.5423d20000000p-1f, 0x1.a043aa0000000p+0f}, {0x3F6DED6C, 0x00000000, 0x421DB773}, {0x3F6DED6C, 0x00000000, 0x421DB773}},
};

// Both queries read the constants one and two from guest memory (FloatOne and FloatTwo). Nothing
// in this class writes them, so they must be in place before a test body runs.
class PointShapesTest : public GeometryQueryTest {
 protected:
  // One layout serves both shapes: the rectangle is corner + s e0 + t e1 with s and t limited
  // separately, the triangle the same with s + t <= 1. The fourth component is set to 0 because
  // the queries load four floats per vector, though only x, y and z enter their sums.
  void put_shape(Vec3 p, Vec3 o, Vec3 e0, Vec3 e1) {
    put_floats(kPoint, {p.x, p.y, p.z, 0.0f});
    put_floats(kShape + Triangle::kCorner, {o.x, o.y, o.z, 0.0f});
    put_floats(kShape + Triangle::kEdge0, {e0.x, e0.y, e0.z, 0.0f});
    put_floats(kShape + Triangle::kEdge1, {e1.x, e1.y, e1.z, 0.0f});
  }
  // Each query leaves its distance on the x87 stack, so every call must be matched by one pop or
  // the values would pile up across the table loops. The defaults suit most tests; passing 0 for
  // an out-pointer asks the query to skip that parameter.
  double run(void (*fn)(), uint32_t out_s = kOutS, uint32_t out_t = kOutT) {
    EXPECT_EQ(call_std(fn, kPoint, kShape, out_s, out_t), 0);
    return c.fpop();
  }
  // The two first argument words of the last call (pushed below the caller's ESP).
  float slot(int i) { return ldf32(c.g_esp - 16 + 4 * i); }
};

// Walks the whole rectangle table at whatever x87 precision is in force. That query does its sums
// in single precision and uses the x87 stack only to return the result, so one expected set is
// enough.
TEST_F(PointShapesTest, RectangleEveryCombination) {
  for (const RectCase& k : kRectCases) {
    put_shape(k.p, k.o, k.e0, k.e1);
    double q = run(PointRectangle_SqrDistance);
    // Narrowing to float loses nothing here: the query reloads its result from a single-precision
    // stack slot before pushing it, so the double holds an exact float value.
    EXPECT_EQ(bits(static_cast<float>(q)), k.want.q) << k.branch;
    EXPECT_EQ(ld32(kOutS), k.want.s) << k.branch;
    EXPECT_EQ(ld32(kOutT), k.want.t) << k.branch;
  }
}

// A point above the interior: the height squared; a point beyond the far corner: the corner.
TEST_F(PointShapesTest, RectangleHandWorked) {
  // Here a00 = 4 and b0 = -2, so s = 2 / 4 = 0.5; a11 = 9 and b1 = -3, so t = 3 / 9. The distance
  // starts at 1 + 1 + 25 = 27 and loses 1 in each step, which leaves 25.
  put_shape({1, 1, 5}, {0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  EXPECT_EQ(run(PointRectangle_SqrDistance), 25.0);
  EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{0.5f, 1.0f / 3.0f}));
  // The argument slots are the query's scratch space and part of what is checked. They must be
  // read before another call reuses that stack area.
  EXPECT_EQ(slot(0), 3.0f);   // m1 = -b1
  EXPECT_EQ(slot(1), 25.0f);  // the squared distance
  // Both parameters pass their far ends: 6 > a00 = 4 and 12 > a11 = 9. So q goes from 25 to 25 -
  // 12 + 4 = 17, then to 17 - 24 + 9 = 2, the squared distance from (3, 4) to the corner (2, 3).
  put_shape({3, 4, 0}, {0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  EXPECT_EQ(run(PointRectangle_SqrDistance), 2.0);
  EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{1.0f, 1.0f}));
  // A zero edge: 0/0 for its parameter and a NaN distance, unguarded.
  put_shape({1, 1, 5}, {0, 0, 0}, {0, 0, 0}, {0, 3, 0});
  EXPECT_TRUE(std::isnan(run(PointRectangle_SqrDistance)));
  EXPECT_TRUE(std::isnan(ldf32(kOutS)));
}

// Runs each row under both control words. Only the determinant is rounded by that setting; the
// remaining terms are plain floats, so the same region is expected both times.
TEST_F(PointShapesTest, TriangleEveryRegionAtBothPrecisions) {
  for (const TriCase& k : kTriCases) {
    for (uint16_t cw : {kCwDouble, kCwSingle}) {
      // Must be set before the call, since the determinant's products and their difference are
      // rounded by the control word while the query runs. It stays set after the call, hence the
      // assignment on each pass.
      c.g_fpu_cw = cw;
      // The two sets differ only in row R0, where s ends in 20 or 1F, one unit in the last place.
      // The interior case is the one that divides by det; elsewhere det only helps to choose the
      // region.
      const Expected& want = cw == kCwDouble ? k.wide : k.narrow;
      put_shape(k.p, k.o, k.e0, k.e1);
      double q = run(PointTriangle_SqrDistance);
      EXPECT_EQ(bits(static_cast<float>(q)), want.q) << k.branch << " cw " << cw;
      EXPECT_EQ(ld32(kOutS), want.s) << k.branch << " cw " << cw;
      EXPECT_EQ(ld32(kOutT), want.t) << k.branch << " cw " << cw;
    }
  }
}

// Above the interior (R0), nearest to the far edge (R1 between its ends), and a degenerate
// triangle whose det is exactly 0 (invDet 0, so s = t = 0 rather than 0/0).
TEST_F(PointShapesTest, TriangleHandWorked) {
  // With unit edges b0 = b1 = -0.25, c = 4.125 and det = 1, so sn = tn = 0.25 and their sum is
  // within det. The quadratic then takes 0.0625 off c for each parameter, giving 4.
  put_shape({0.25f, 0.25f, 2}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(run(PointTriangle_SqrDistance), 4.0);
  EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{0.25f, 0.25f}));
  EXPECT_EQ(slot(0), 4.125f);  // c
  EXPECT_EQ(slot(1), 4.0f);
  // Here sn + tn = 2 exceeds det = 1, so the far edge is used: num = 1 and den = 2 give s = 0.5
  // and t = 1 - s = 0.5. From c = 2 the quadratic falls by 0.75 for each parameter, to 0.5.
  put_shape({1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(run(PointTriangle_SqrDistance), 0.5);
  EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{0.5f, 0.5f}));
  // Equal edges make a00 = a01 = a11 = 1, so det = |1 - 1| = 0. The point lies on the corner, so
  // sn and tn are 0 as well, and 0 <= 0 selects the interior path where the zero test on det
  // applies.
  put_shape({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0});
  // Presetting 7 proves that the zeros read back were written by this call and not left over from
  // earlier.
  put_floats(kOutS, {7, 7});
  EXPECT_EQ(run(PointTriangle_SqrDistance), 0.0);
  EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{0.0f, 0.0f}));
}

// Null out-pointers are skipped and outS is written before outT, for both queries.
TEST_F(PointShapesTest, OutPointers) {
  for (void (*fn)() : {PointRectangle_SqrDistance, PointTriangle_SqrDistance}) {
    // s + t = 0.75 stays within the triangle, so both queries give the same parameters and can
    // share the expectations below. The two values differ so that a swapped pointer would show.
    put_shape({0.25f, 0.5f, 2}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // s = 0.25, t = 0.5
    // 7 lies outside the range 0 to 1 of these parameters, so a slot that still holds it was not
    // written.
    put_floats(kOutS, {7, 7});
    run(fn, 0, 0);
    EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{7, 7}));
    // Each pointer is tested by itself: a null outS must not suppress outT, and the first slot
    // keeps its 7.
    run(fn, 0, kOutT);
    EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{7, 0.5f}));
    // The call before left 0.5 in the second slot, so the marks are set again before testing the
    // opposite case.
    put_floats(kOutS, {7, 7});
    run(fn, kOutS, 0);
    EXPECT_EQ(floats_at(kOutS, 2), (std::vector<float>{0.25f, 7}));
    // Both pointers name the same slot, so the later write wins: t = 0.5 remains. Writing in the
    // reverse order would leave 0.25.
    run(fn, kOutS, kOutS);
    EXPECT_EQ(ldf32(kOutS), 0.5f);
  }
}

}  // namespace point_shapes_test
