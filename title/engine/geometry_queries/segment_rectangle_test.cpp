/*
 * Checks the segment-rectangle squared distance from two sides: real arithmetic compared bit for
 * bit with a table of expected patterns, and scripted sub-queries that show which candidates are
 * measured, in what order and how a winner is chosen. The inputs go into guest memory as records,
 * the query is called by address, and the answer comes back as the x87 stack top plus three
 * out-parameters. The table serves both sides: its geometry steers the query into a chosen region
 * even when the distances are scripted. The scripted side shares one call log in the fixture,
 * which must be emptied before each new script because its length numbers the calls.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace segment_rectangle_test {

// Guest addresses of the two input records. They lie 0x100 bytes apart, so the vectors written
// into the segment do not run into the rectangle. The scripted tests also compare these addresses
// with the arguments of the sub-queries, to show that the original records are passed on and not
// copies.
constexpr uint32_t kSegment = 0x500000;
constexpr uint32_t kRect = 0x500100;
// The three results lie four bytes apart in the order r, s, t. The tests rely on this when they
// read them back as one run of three floats from kOutR, or fill them in the same way, so moving
// one of them means changing those reads too.
constexpr uint32_t kOutR = 0x500200;
constexpr uint32_t kOutS = 0x500204;
constexpr uint32_t kOutT = 0x500208;
// Used as a scripted distance. A NaN compares false with everything, so it tells apart a test that
// replaces the best when it is greater than the candidate from one that keeps the best only when
// it is smaller.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The two control words differ only in the precision field (0x027F - 0x007F = 0x0200), so a
// difference between two runs of one case comes from intermediate precision alone and not from
// rounding mode or exception masks.
constexpr uint16_t kCwDouble = 0x027F;  // x87 precision control 53 bits
constexpr uint16_t kCwSingle = 0x007F;  // x87 precision control 24 bits

struct Vec3 {
  float x, y, z;
};
// Results are held as raw single-precision bits, not as floats, so a comparison has no tolerance:
// one unit in the last place fails, and so does a zero of the wrong sign. For example 0x3F800000
// is 1 and 0x00000000 is positive zero, the values a clamped parameter takes at the two ends of
// its range.
struct Expected {
  uint32_t r, s, t, q;
};
// One case per region of the tree and per winning candidate (w0 the first, w1 the second ...),
// named rg<group of r: 0 below 0, 1 along, 2 beyond U>_s<0 below, 1 inside, 2 above>_t<...>, and
// the parallel case. The expected bit patterns were worked out apart from this code in
// single-precision arithmetic from the formulas of the query and of its sub-queries (unit 1,
// factor 2, tolerance 1/1000), at 53-bit and 24-bit x87 precision control.
struct Case {
  // Serves as the lookup key as well as the text of failure messages. Lookups pass only the
  // leading part, such as rg1_s2_t0, so every label has to keep the region first and the winning
  // candidate last.
  const char* region;
  // The segment's origin and direction, then the rectangle's corner and its two edge vectors. The
  // direction is not normalised: the end point is s + d, reached at r = 1.
  Vec3 s, d, p, e0, e1;
  // The bits expected at 53-bit and at 24-bit precision. They are often equal, but may lie far
  // apart where a value comes from a near cancellation: in rg0_s0_t2_w1 the s patterns end in EF
  // and EC, three units apart, while the squared distances end in 30 and 60, which is 48 units.
  // One set therefore cannot stand in for the other.
  Expected wide, narrow;
};
// The region in a label is that of the unconstrained minimiser, not of the answer. In rg0_s0_t0_w0
// the minimiser has r below 0, yet the expected r is 0x3F800000, that is 1, because the winning
// edge query finds its own r. The parallel cases have a direction lying in the rectangle's plane;
// in par_w0, e0 is exactly twice d. Hexadecimal literals state each input exactly, so no decimal
// conversion can move a case by a bit.
const Case kCases[] = {
    {"par_w0", {-0x1.8000000000000p+0f, -0x1.a5cda60000000p+0f, 0x1.19999a0000000p+0f}, {-0x1.2666660000000p+0f, 0x1.7255620000000p+0f, 0x1.e666660000000p-1f}, {0x1.19999a0000000p+1f, 0x1.094cf40000000p+1f, -0x1.fbcd700000000p-1f}, {-0x1.2666660000000p+1f, 0x1.7255620000000p+1f, 0x1.e666660000000p+0f}, {0x1.7255620000000p+1f, 0x1.2666660000000p+1f, -0x0.0p+0f}, {0x00000000, 0x3DCC09A5, 0x00000000, 0x41FDE16B}, {0x00000000, 0x3DCC09A6, 0x00000000, 0x41FDE16B}},
    {"par_w1", {0x1.9085de0000000p-5f, -0x1.ec9ee00000000p+0f, -0x1.0000000000000p+0f}, {0x1.62ad4a0000000p+1f, -0x1.6666660000000p-1f, -0x1.4ccccc0000000p+0f}, {0x1.6666660000000p+0f, -0x1.e666660000000p+0f, -0x1.51dd0c0000000p+0f}, {0x1.99999a0000000p+0f, -0x1.8000000000000p+1f, -0x1.2666660000000p+1f}, {-0x1.8000000000000p+1f, -0x1.99999a0000000p+0f, 0x0.0p+0f}, {0x3E97D7CE, 0x00000000, 0x3E2D8956, 0x3BCE8A00}, {0x3E97D7CE, 0x00000000, 0x3E2D8956, 0x3BCE8C00}},
    {"par_w2", {0x1.0000000000000p+1f, -0x1.cccccc0000000p-1f, 0x1.1fdfe20000000p+1f}, {0x1.b06c360000000p-2f, 0x1.8000000000000p+0f, -0x1.a8cb420000000p-2f}, {-0x1.e459cc0000000p+0f, -0x1.99999a0000000p-2f, 0x1.a162da0000000p-2f}, {0x1.b06c360000000p-1f, 0x1.8000000000000p+1f, -0x1.a8cb420000000p-1f}, {0x1.8000000000000p+1f, -0x1.b06c360000000p-1f, 0x0.0p+0f}, {0x00000000, 0x3CCC3871, 0x3F800000, 0x40898F41}, {0x00000000, 0x3CCC3870, 0x3F800000, 0x40898F41}},
    {"par_w3", {-0x1.0000000000000p-1f, -0x1.130ba20000000p+1f, 0x1.0000000000000p-1f}, {0x1.b996ea0000000p+0f, -0x1.4000000000000p+1f, 0x1.861e480000000p-3f}, {0x1.092e480000000p+1f, -0x1.cccccc0000000p-1f, 0x1.3333340000000p+0f}, {0x1.19999a0000000p+0f, -0x1.41ac0a0000000p+1f, 0x1.6249060000000p-3f}, {-0x1.41ac0a0000000p+1f, -0x1.19999a0000000p+0f, -0x0.0p+0f}, {0x3F65AE4F, 0x3F800000, 0x3F5A35C1, 0x3EFD6880}, {0x3F65AE4E, 0x3F800000, 0x3F5A35C1, 0x3EFD6880}},
    {"par_w4", {0x1.4000000000000p+1f, -0x1.3ad4000000000p+1f, -0x1.3333340000000p-2f}, {0x1.02ad9a0000000p+0f, -0x1.4ccccc0000000p-1f, 0x1.e666660000000p-1f}, {0x1.99999a0000000p+0f, 0x1.658ece0000000p+0f, -0x1.753b420000000p+0f}, {0x1.02ad9a0000000p+1f, -0x1.4ccccc0000000p+0f, 0x1.e666660000000p+0f}, {-0x1.4ccccc0000000p+0f, -0x1.02ad9a0000000p+1f, 0x0.0p+0f}, {0x00000000, 0x3F766591, 0x3F800000, 0x3F5B2CF0}, {0x00000000, 0x3F766591, 0x3F800000, 0x3F5B2CF0}},
    {"par_w5", {0x1.19999a0000000p+1f, 0x1.8000000000000p+0f, -0x1.3a7d3c0000000p+1f}, {0x1.8000000000000p-1f, 0x1.4ccccc0000000p+0f, 0x1.192ffa0000000p-2f}, {-0x1.4ccccc0000000p+0f, 0x1.7896940000000p+1f, -0x1.0ccccc0000000p+1f}, {0x1.8000000000000p+0f, 0x1.4ccccc0000000p+1f, 0x1.192ffa0000000p-1f}, {0x1.4ccccc0000000p+1f, -0x1.8000000000000p+0f, 0x0.0p+0f}, {0x3F800000, 0x3F23DD55, 0x3F800000, 0x3F420CA0}, {0x3F800000, 0x3F23DD55, 0x3F800000, 0x3F420CA0}},
    {"rg0_s0_t0_w0", {-0x1.0edf580000000p-1f, 0x1.71d4100000000p+0f, -0x1.15f6800000000p+0f}, {0x1.3637820000000p+1f, -0x1.8654480000000p+0f, 0x1.99999a0000000p-2f}, {0x1.6921000000000p+1f, 0x1.279a440000000p+0f, -0x1.8000000000000p+1f}, {0x1.dfc7520000000p+0f, 0x1.3201600000000p-2f, -0x1.0000000000000p+0f}, {0x1.3201600000000p-2f, -0x1.dfc7520000000p+0f, -0x0.0p+0f}, {0x3F800000, 0x00000000, 0x3F10CC7A, 0x40D2C806}, {0x3F800000, 0x00000000, 0x3F10CC7B, 0x40D2C806}},
    {"rg0_s0_t0_w1", {-0x1.bb97ee0000000p+0f, -0x1.0000000000000p-1f, 0x1.6666660000000p+1f}, {0x1.4ddce00000000p+1f, -0x1.bdc7460000000p+0f, 0x1.3333340000000p+1f}, {0x1.35d69c0000000p-1f, 0x1.0c4e480000000p+0f, 0x1.79e44a0000000p+0f}, {0x1.99999a0000000p-4f, 0x1.e5f7600000000p-1f, 0x1.3333340000000p+1f}, {0x1.e5f7600000000p-1f, -0x1.99999a0000000p-4f, 0x0.0p+0f}, {0x3DBF6C41, 0x3E9079DA, 0x00000000, 0x4112D96D}, {0x3DBF6C3E, 0x3E9079DA, 0x00000000, 0x4112D96D}},
    {"rg0_s0_t0_w2", {0x1.19999a0000000p+1f, 0x1.4000000000000p+1f, -0x1.4000000000000p+1f}, {0x1.19999a0000000p+0f, 0x1.08ff180000000p-1f, 0x1.54a1b40000000p-3f}, {-0x1.e666660000000p+0f, 0x1.0000000000000p-1f, -0x1.641aa80000000p+0f}, {-0x1.3333340000000p-2f, 0x1.6d7a460000000p+1f, 0x1.5d33320000000p+1f}, {0x1.6d7a460000000p+1f, 0x1.3333340000000p-2f, 0x0.0p+0f}, {0x00000000, 0x3DBDFFF2, 0x3F800000, 0x40B1175C}, {0x00000000, 0x3DBDFFF2, 0x3F800000, 0x40B1175C}},
    {"rg0_s0_t1_w0", {-0x1.6666660000000p+0f, 0x1.3333340000000p+0f, -0x1.99999a0000000p-3f}, {-0x1.8000000000000p+0f, 0x1.cccccc0000000p+0f, 0x1.606ac80000000p-2f}, {-0x1.4e88c80000000p+1f, 0x1.0000000000000p+0f, -0x1.236dca0000000p+0f}, {-0x1.48d5c20000000p+0f, 0x1.a0dce40000000p-1f, -0x1.ca74260000000p-2f}, {0x1.a0dce40000000p-1f, 0x1.48d5c20000000p+0f, -0x0.0p+0f}, {0x3EAD55F4, 0x00000000, 0x3F32AC9A, 0x3F91D544}, {0x3EAD55F3, 0x00000000, 0x3F32AC9A, 0x3F91D544}},
    {"rg0_s0_t1_w1", {0x1.0a2d1c0000000p+1f, 0x1.0abbe20000000p+1f, -0x1.59999a0000000p+1f}, {0x1.17abc40000000p-1f, 0x1.99999a0000000p-1f, -0x1.2666660000000p+0f}, {0x1.6469180000000p+1f, -0x1.18a1420000000p+1f, -0x1.52007a0000000p+1f}, {0x1.17abc40000000p+0f, 0x1.99999a0000000p+0f, -0x1.2666660000000p+1f}, {0x1.19999a0000000p+1f, 0x1.7e63da0000000p+1f, -0x1.44c9d00000000p-1f}, {0x00000000, 0x3F2FBF1D, 0x3F4B8058, 0x40B2529C}, {0x00000000, 0x3F2FBF1D, 0x3F4B8058, 0x40B2529C}},
    {"rg0_s0_t2_w0", {0x1.6666660000000p+0f, 0x1.43fd8c0000000p+1f, 0x1.34b1b60000000p-4f}, {0x1.3333340000000p+0f, -0x1.e666660000000p+0f, 0x1.d434a60000000p+0f}, {0x1.b333340000000p+0f, -0x1.0000000000000p+0f, 0x1.99999a0000000p+0f}, {-0x1.e666660000000p+0f, -0x1.3333340000000p+1f, 0x1.78c3c60000000p+1f}, {-0x1.3333340000000p+1f, 0x1.e666660000000p+0f, -0x0.0p+0f}, {0x3F800000, 0x00000000, 0x3DCD49BC, 0x405E0710}, {0x3F800000, 0x00000000, 0x3DCD49C3, 0x405E0710}},
    {"rg0_s0_t2_w1", {-0x1.e666660000000p+0f, 0x1.59999a0000000p+1f, 0x1.a4f6c40000000p-2f}, {-0x1.0000000000000p+0f, -0x1.bf83ca0000000p+0f, 0x1.4ccccc0000000p+0f}, {0x1.6666660000000p-1f, 0x1.99999a0000000p-1f, -0x1.41b5800000000p-1f}, {-0x1.3333340000000p+1f, -0x1.ef24ae0000000p-1f, 0x1.4000000000000p+1f}, {-0x1.ef24ae0000000p-1f, 0x1.3333340000000p+1f, -0x0.0p+0f}, {0x3D908334, 0x3F14B1EF, 0x3F800000, 0x3E4F6E30}, {0x3D908332, 0x3F14B1EC, 0x3F800000, 0x3E4F6E60}},
    {"rg0_s0_t2_w2", {-0x1.4541fc0000000p+1f, -0x1.39cd7e0000000p+0f, -0x1.f5b7ca0000000p-2f}, {-0x1.a1cb7e0000000p-1f, -0x1.6187b60000000p+1f, 0x1.6cb1e80000000p+0f}, {-0x1.cba0380000000p-3f, -0x1.6d2a300000000p-1f, -0x1.f4f8b20000000p-2f}, {-0x1.3333340000000p-1f, -0x1.99999a0000000p-3f, 0x1.19999a0000000p+0f}, {-0x1.99999a0000000p-3f, 0x1.3333340000000p-1f, 0x0.0p+0f}, {0x00000000, 0x3F6D30AE, 0x3EC766BD, 0x4085FA89}, {0x00000000, 0x3F6D30AE, 0x3EC766BD, 0x4085FA89}},
    {"rg0_s1_t0_w0", {-0x1.8000000000000p+1f, 0x1.6666660000000p-1f, 0x1.4ccccc0000000p+1f}, {0x1.0ccccc0000000p+1f, -0x1.aad12e0000000p-1f, 0x1.0000000000000p-1f}, {0x1.6666660000000p-1f, 0x1.4000000000000p+1f, 0x1.6666660000000p+0f}, {-0x1.59c88a0000000p+1f, 0x1.8a7a0c0000000p+0f, 0x1.0000000000000p+1f}, {0x1.1cd2ec0000000p+1f, 0x1.4ccccc0000000p+1f, -0x1.0000000000000p-1f}, {0x3F090A38, 0x3EF0E2A4, 0x00000000, 0x412CEEBA}, {0x3F090A38, 0x3EF0E2A5, 0x00000000, 0x412CEEBA}},
    {"rg0_s1_t0_w1", {-0x1.0cebc60000000p+1f, 0x1.36325c0000000p+1f, -0x1.0000000000000p-1f}, {0x1.7857a20000000p+1f, 0x1.1884520000000p+1f, 0x1.1420920000000p+1f}, {-0x1.4ccccc0000000p+1f, 0x1.99999a0000000p-4f, -0x1.2666660000000p+1f}, {-0x1.1902140000000p+1f, 0x1.cccccc0000000p+0f, 0x1.ba15f80000000p-2f}, {0x1.cccccc0000000p+0f, 0x1.1902140000000p+1f, 0x0.0p+0f}, {0x00000000, 0x3EEFE4D8, 0x3F3E8C70, 0x402726B6}, {0x00000000, 0x3EEFE4D8, 0x3F3E8C70, 0x402726B6}},
    {"rg0_s1_t1_w0", {-0x1.c8a9ba0000000p+0f, 0x1.0000000000000p+1f, 0x1.32af620000000p+1f}, {-0x1.99999a0000000p-1f, 0x1.be31520000000p-1f, -0x1.99999a0000000p-1f}, {-0x1.19999a0000000p+1f, -0x1.0000000000000p+1f, 0x1.19999a0000000p+0f}, {-0x1.99999a0000000p+0f, 0x1.be31520000000p+0f, -0x1.99999a0000000p+0f}, {-0x1.eaa7780000000p+0f, 0x1.addd960000000p-1f, -0x1.6e878e0000000p-2f}, {0x00000000, 0x3F04D080, 0x3EEE3B21, 0x416AE6C5}, {0x00000000, 0x3F04D080, 0x3EEE3B21, 0x416AE6C5}},
    {"rg0_s1_t2_w0", {0x1.6666660000000p+1f, 0x1.558c5c0000000p+1f, 0x1.6136040000000p+0f}, {-0x1.4ccccc0000000p+1f, 0x1.7333340000000p+1f, 0x1.59999a0000000p+1f}, {0x1.76859e0000000p-5f, -0x1.cccccc0000000p-1f, 0x1.1382760000000p+1f}, {-0x1.99999a0000000p-1f, 0x1.330e340000000p+1f, -0x1.3d11560000000p+0f}, {0x1.330e340000000p+1f, 0x1.99999a0000000p-1f, 0x0.0p+0f}, {0x3C4FF928, 0x3F6E79E5, 0x3F800000, 0x3FD1A4F4}, {0x3C4FF945, 0x3F6E79E6, 0x3F800000, 0x3FD1A4F4}},
    {"rg0_s1_t2_w1", {0x1.7dcec20000000p-2f, -0x1.c877300000000p+0f, -0x1.8818860000000p+0f}, {0x1.4ccccc0000000p+1f, -0x1.e666660000000p+0f, 0x1.cccccc0000000p-1f}, {-0x1.6666660000000p+1f, -0x1.d1e7660000000p-2f, -0x1.6666660000000p+1f}, {0x1.cccccc0000000p-1f, 0x1.3333340000000p+1f, 0x1.2523420000000p-2f}, {-0x1.3333340000000p-1f, 0x1.fd28520000000p-1f, -0x1.3333340000000p-1f}, {0x00000000, 0x3B9A038B, 0x00000000, 0x41570814}, {0x00000000, 0x3B9A038B, 0x00000000, 0x41570814}},
    {"rg0_s2_t0_w0", {-0x1.6666660000000p+0f, -0x1.19999a0000000p+0f, -0x1.3333340000000p+1f}, {-0x1.4ccccc0000000p+0f, 0x1.0aee7e0000000p-3f, 0x1.59999a0000000p+1f}, {-0x1.e2d39a0000000p+0f, 0x1.99999a0000000p-3f, 0x1.56961e0000000p+1f}, {0x1.60689c0000000p+0f, -0x1.70fa200000000p-1f, -0x1.0000000000000p+1f}, {-0x1.05d1ca0000000p+1f, 0x1.2666660000000p+1f, -0x1.99999a0000000p-4f}, {0x3F679C54, 0x3F800000, 0x3EAE58A4, 0x40724E5C}, {0x3F679C56, 0x3F800000, 0x3EAE58A7, 0x40724E5C}},
    {"rg0_s2_t0_w1", {0x1.7592120000000p+1f, -0x1.0164580000000p+1f, -0x1.4d68d80000000p-1f}, {0x1.47635c0000000p-1f, 0x1.4ccccc0000000p+1f, -0x1.a8777c0000000p-2f}, {0x1.19999a0000000p+1f, 0x1.bef5560000000p-1f, -0x1.7007e40000000p+1f}, {-0x1.3333340000000p+1f, -0x1.cccccc0000000p-1f, 0x1.5a8f100000000p+1f}, {-0x1.cccccc0000000p-1f, 0x1.3333340000000p+1f, 0x0.0p+0f}, {0x3F7D26BC, 0x3E0FBE3E, 0x00000000, 0x409E12CA}, {0x3F7D26BA, 0x3E0FBE3D, 0x00000000, 0x409E12CA}},
    {"rg0_s2_t0_w2", {-0x1.7e99440000000p-1f, -0x1.6666660000000p+1f, -0x1.46c4ec0000000p-2f}, {-0x1.0ccccc0000000p+1f, -0x1.8000000000000p+0f, -0x1.99999a0000000p-3f}, {0x1.6666660000000p+1f, -0x1.2ab6320000000p+1f, 0x1.cccccc0000000p+0f}, {0x1.7b26580000000p+1f, -0x1.8000000000000p+0f, 0x1.99999a0000000p-3f}, {-0x1.8000000000000p+0f, -0x1.7b26580000000p+1f, -0x0.0p+0f}, {0x00000000, 0x00000000, 0x3F1BA314, 0x415376E1}, {0x00000000, 0x00000000, 0x3F1BA314, 0x415376E1}},
    {"rg0_s2_t1_w0", {-0x1.163bc80000000p+0f, -0x1.22dc7e0000000p+1f, -0x1.eb7f720000000p+0f}, {0x1.3333340000000p+1f, -0x1.b869e40000000p-2f, -0x1.3333340000000p-1f}, {0x1.4000000000000p+1f, -0x1.618b1e0000000p+1f, 0x1.19999a0000000p+0f}, {-0x1.cccccc0000000p+0f, 0x1.27f57c0000000p-3f, -0x1.3333340000000p-1f}, {0x1.27f57c0000000p-3f, 0x1.cccccc0000000p+0f, 0x0.0p+0f}, {0x3EF0AB2D, 0x3F800000, 0x3D4BCEFC, 0x40F7E5D5}, {0x3EF0AB2B, 0x3F800000, 0x3D4BCEFC, 0x40F7E5D5}},
    {"rg0_s2_t1_w1", {0x1.99999a0000000p-2f, -0x1.27f1360000000p-2f, -0x1.e45c9a0000000p+0f}, {-0x1.37b6940000000p+1f, 0x1.db77400000000p-3f, -0x1.3333340000000p-1f}, {0x1.d8d99c0000000p-1f, 0x1.7a40280000000p-1f, -0x1.5243c60000000p+1f}, {0x1.b333340000000p+0f, -0x1.6d60780000000p-2f, 0x1.aef9e40000000p-1f}, {-0x1.6d60780000000p-2f, -0x1.b333340000000p+0f, 0x0.0p+0f}, {0x00000000, 0x3CEEBB21, 0x3F2416F6, 0x3F26AC9A}, {0x00000000, 0x3CEEBB21, 0x3F2416F6, 0x3F26AC9A}},
    {"rg0_s2_t2_w0", {-0x1.2650ba0000000p-1f, -0x1.2150ba0000000p+1f, -0x1.045f8a0000000p-3f}, {-0x1.7333340000000p+1f, 0x1.f66d3a0000000p+0f, 0x1.8000000000000p+0f}, {-0x1.e036d00000000p+0f, 0x1.bdf5ec0000000p+0f, -0x1.8000000000000p+0f}, {0x1.b333340000000p+0f, -0x1.45ccfc0000000p+1f, 0x1.8d18ca0000000p+0f}, {0x1.f8e6800000000p+0f, -0x1.12a82c0000000p+1f, 0x1.7982ee0000000p+0f}, {0x3D567EE7, 0x3F800000, 0x3E208216, 0x3FF14D6E}, {0x3D567EE4, 0x3F800000, 0x3E208217, 0x3FF14D6E}},
    {"rg0_s2_t2_w1", {0x1.3275580000000p+0f, -0x1.d7ab460000000p+0f, -0x1.99999a0000000p-3f}, {-0x1.6666660000000p+1f, -0x1.6666660000000p+1f, -0x1.095d480000000p-4f}, {-0x1.0000000000000p-1f, -0x1.6913300000000p+1f, 0x1.c3e3820000000p+0f}, {-0x1.5cd4920000000p-1f, 0x1.9baa720000000p-1f, -0x1.99999a0000000p-2f}, {0x1.9baa720000000p-1f, 0x1.5cd4920000000p-1f, 0x0.0p+0f}, {0x3E4B7F39, 0x3E8E64D5, 0x3F800000, 0x407FAE69}, {0x3E4B7F3A, 0x3E8E64D6, 0x3F800000, 0x407FAE69}},
    {"rg0_s2_t2_w2", {0x1.351efe0000000p+0f, -0x1.27db920000000p+1f, -0x1.75cf9a0000000p+0f}, {0x1.915d680000000p+0f, -0x1.8000000000000p+0f, 0x1.338df00000000p-2f}, {0x1.a7f9860000000p-1f, 0x1.2f9c040000000p-2f, 0x1.4ccccc0000000p+1f}, {-0x1.0000000000000p+1f, 0x1.3333340000000p-1f, -0x1.0000000000000p-1f}, {0x1.3333340000000p-1f, 0x1.0000000000000p+1f, -0x0.0p+0f}, {0x00000000, 0x00000000, 0x00000000, 0x41BB711C}, {0x00000000, 0x00000000, 0x00000000, 0x41BB711C}},
    {"rg1_s0_t0_w0", {0x1.3333340000000p-1f, -0x1.0c54940000000p+1f, -0x1.4ccccc0000000p+1f}, {0x1.5ee1de0000000p+1f, -0x1.325fa20000000p-1f, -0x1.5b28ce0000000p-1f}, {0x1.76c0b60000000p+1f, -0x1.6666660000000p+0f, -0x1.99999a0000000p+0f}, {0x1.19999a0000000p+1f, 0x1.c3caa80000000p+0f, 0x1.a6601a0000000p+0f}, {0x1.c3caa80000000p+0f, -0x1.19999a0000000p+1f, -0x0.0p+0f}, {0x3F6C16AC, 0x00000000, 0x3EC77FE4, 0x40420C03}, {0x3F6C16B1, 0x00000000, 0x3EC77FED, 0x40420C02}},
    {"rg1_s0_t0_w1", {0x1.19999a0000000p+0f, -0x1.4000000000000p+1f, -0x1.6666660000000p+1f}, {-0x1.99999a0000000p+0f, -0x1.28367a0000000p+0f, 0x1.7f07920000000p+1f}, {-0x1.2666660000000p+1f, 0x1.6666660000000p-1f, 0x1.b3916a0000000p-1f}, {0x1.0000000000000p+1f, 0x1.99999a0000000p-3f, 0x1.1416980000000p+1f}, {-0x1.0000000000000p-1f, -0x1.b6592e0000000p-2f, 0x1.1689000000000p+0f}, {0x3F800000, 0x3E1A2AB6, 0x00000000, 0x41B3AF18}, {0x3F800000, 0x3E1A2AB8, 0x00000000, 0x41B3AF18}},
    {"rg1_s0_t1_w0", {-0x1.99999a0000000p-1f, 0x1.9e67d80000000p+0f, -0x1.0000000000000p-1f}, {-0x1.5315820000000p+0f, -0x1.cccccc0000000p-1f, 0x1.0000000000000p-1f}, {-0x1.2165900000000p+1f, -0x1.3333340000000p-2f, -0x1.5933380000000p-1f}, {-0x1.4ccccc0000000p+1f, 0x1.0000000000000p-1f, -0x1.3e052a0000000p+0f}, {0x1.0000000000000p-1f, 0x1.4ccccc0000000p+1f, 0x0.0p+0f}, {0x3F3C77EA, 0x00000000, 0x3F00252A, 0x3EB40760}, {0x3F3C77E9, 0x00000000, 0x3F002529, 0x3EB40760}},
    {"rg1_s0_t2_w0", {-0x1.59eba20000000p+1f, 0x1.7c429c0000000p+1f, -0x1.77f0180000000p+1f}, {0x1.5d71620000000p-1f, 0x1.221e700000000p+0f, 0x1.99999a0000000p+0f}, {-0x1.4ccccc0000000p+0f, -0x1.5dfcaa0000000p+0f, -0x1.76c7e20000000p-2f}, {-0x1.4ccccc0000000p+0f, -0x1.3333340000000p-1f, 0x1.8000000000000p+0f}, {-0x1.3333340000000p-1f, 0x1.4ccccc0000000p+0f, 0x0.0p+0f}, {0x3E90BFFE, 0x00000000, 0x3F800000, 0x41811BDA}, {0x3E90BFFC, 0x00000000, 0x3F800000, 0x41811BDA}},
    {"rg1_s0_t2_w1", {-0x1.6666660000000p-1f, -0x1.b6efea0000000p-2f, -0x1.4000000000000p+1f}, {0x1.6666660000000p+0f, 0x1.24ceb60000000p-2f, -0x1.45579c0000000p+1f}, {0x1.7333340000000p+1f, 0x1.4ccccc0000000p+1f, -0x1.99999a0000000p-1f}, {-0x1.8000000000000p+0f, 0x1.3333340000000p+1f, 0x1.0000000000000p-1f}, {0x1.99999a0000000p-2f, -0x1.7333340000000p+1f, -0x1.19999a0000000p+0f}, {0x3E9E56EF, 0x3F0D5BB1, 0x3F800000, 0x41420C66}, {0x3E9E56F0, 0x3F0D5BB0, 0x3F800000, 0x41420C66}},
    {"rg1_s1_t0_w0", {-0x1.4ccccc0000000p+0f, 0x1.cccccc0000000p-1f, 0x1.d227e60000000p+0f}, {0x1.cccccc0000000p+0f, 0x1.db93a20000000p+0f, -0x1.25a6a20000000p+1f}, {0x1.e666660000000p+0f, 0x1.cccccc0000000p-1f, 0x1.4c29300000000p+1f}, {-0x1.0000000000000p+1f, 0x1.19999a0000000p+1f, 0x1.6666660000000p-1f}, {0x1.7982420000000p-1f, -0x1.3333340000000p-1f, 0x1.19999a0000000p+1f}, {0x3E8E2555, 0x3F1836DA, 0x00000000, 0x40C7FF64}, {0x3E8E2557, 0x3F1836DB, 0x00000000, 0x40C7FF63}},
    {"rg1_s1_t1_w0", {-0x1.7333340000000p+1f, 0x1.eccf3e0000000p-1f, 0x1.6517a60000000p-2f}, {0x1.5d8cc20000000p+1f, -0x1.6666660000000p+0f, -0x0.0p+0f}, {-0x1.0000000000000p+0f, -0x1.b333340000000p+0f, 0x1.99999a0000000p+0f}, {0x1.fb821a0000000p-1f, 0x1.74e7440000000p+0f, -0x1.8000000000000p+0f}, {-0x1.6666660000000p-1f, 0x1.4000000000000p+1f, -0x0.0p+0f}, {0x3F193E52, 0x3F4C3ADC, 0x3F344BF4, 0x3FE4A00E}, {0x3F193E52, 0x3F4C3ADC, 0x3F344BF4, 0x3FE4A00E}},
    {"rg1_s1_t2_w0", {-0x1.cccccc0000000p-1f, -0x1.67abf20000000p+1f, 0x1.8000000000000p+0f}, {-0x1.9b760e0000000p-2f, -0x1.99999a0000000p-1f, -0x1.3dd7a60000000p+1f}, {0x1.e666660000000p+0f, 0x1.b74f760000000p+0f, -0x1.5001fc0000000p-1f}, {0x1.63532e0000000p+1f, -0x1.481ce20000000p+1f, 0x1.54f9d00000000p+1f}, {-0x1.481ce20000000p+1f, -0x1.63532e0000000p+1f, 0x0.0p+0f}, {0x3E76C4BE, 0x3EC48A27, 0x3F800000, 0x404A71EA}, {0x3E76C4C2, 0x3EC48A2A, 0x3F800000, 0x404A71E8}},
    {"rg1_s2_t0_w0", {0x1.2a116c0000000p-1f, 0x1.a088c20000000p-1f, -0x1.59999a0000000p+1f}, {-0x1.31e1720000000p+0f, 0x1.4ccccc0000000p+1f, -0x1.e2f9a80000000p-1f}, {-0x1.99999a0000000p-4f, 0x1.b333340000000p+0f, 0x1.3333340000000p-2f}, {-0x0.0p+0f, 0x1.63fa5e0000000p-1f, -0x1.2135ac0000000p+1f}, {0x1.63fa5e0000000p-1f, 0x0.0p+0f, 0x0.0p+0f}, {0x3EE47DFC, 0x3F800000, 0x3E5B5AA0, 0x3FC36BDF}, {0x3EE47DFD, 0x3F800000, 0x3E5B5AA1, 0x3FC36BDE}},
    {"rg1_s2_t0_w1", {-0x1.801e9e0000000p+0f, -0x1.3333340000000p-2f, 0x1.fbd4280000000p+0f}, {-0x1.0ccccc0000000p+1f, 0x1.27768e0000000p+1f, 0x1.59999a0000000p+1f}, {0x1.40c3420000000p+0f, -0x1.6666660000000p+0f, 0x1.3333340000000p-1f}, {-0x1.c318220000000p+0f, 0x1.0000000000000p+1f, 0x1.8000000000000p+0f}, {0x1.0000000000000p+1f, 0x1.c318220000000p+0f, 0x0.0p+0f}, {0x3C53369A, 0x3F7E2292, 0x00000000, 0x3FE67C58}, {0x3C533164, 0x3F7E2283, 0x00000000, 0x3FE67C58}},
    {"rg1_s2_t1_w0", {0x1.1e5f2a0000000p+1f, 0x1.6666660000000p-1f, 0x1.6d12e60000000p-6f}, {-0x1.484ae00000000p+1f, -0x1.59999a0000000p+1f, -0x1.19999a0000000p+0f}, {0x1.977e760000000p+0f, -0x1.8000000000000p+0f, 0x1.0000000000000p+1f}, {-0x1.0000000000000p-1f, 0x1.3121600000000p+0f, -0x1.1d601a0000000p+1f}, {0x1.3121600000000p+0f, 0x1.0000000000000p-1f, 0x0.0p+0f}, {0x3E95197A, 0x3F800000, 0x3EB39893, 0x3BED1000}, {0x3E95197B, 0x3F800000, 0x3EB39894, 0x3BED1200}},
    {"rg1_s2_t2_w0", {0x1.592cea0000000p+1f, -0x1.99999a0000000p-4f, 0x1.99999a0000000p-4f}, {0x1.4ccccc0000000p+1f, 0x1.258b2a0000000p+0f, 0x1.99999a0000000p-2f}, {0x1.4fe6680000000p+1f, -0x1.99999a0000000p-3f, 0x1.5882cc0000000p+1f}, {0x1.c8bed40000000p-3f, 0x1.3333340000000p-1f, -0x1.19999a0000000p+1f}, {0x1.3333340000000p-1f, -0x1.c8bed40000000p-3f, -0x0.0p+0f}, {0x3E95115B, 0x3F800000, 0x3F7A7C75, 0x3DA13C10}, {0x3E95115C, 0x3F800000, 0x3F7A7C79, 0x3DA13C04}},
    {"rg1_s2_t2_w1", {-0x1.4ccccc0000000p+0f, -0x1.99999a0000000p-2f, 0x1.b333340000000p+0f}, {0x1.99d3b40000000p-2f, 0x1.433e1e0000000p-1f, 0x1.19999a0000000p+0f}, {0x1.712d300000000p+1f, 0x1.012e180000000p+1f, 0x1.fb8f800000000p-3f}, {-0x1.1beb8e0000000p+0f, -0x1.4054f00000000p+1f, 0x1.cf2c140000000p+0f}, {-0x1.4054f00000000p+1f, 0x1.1beb8e0000000p+0f, -0x0.0p+0f}, {0x3F36D3A2, 0x3F800000, 0x3F800000, 0x3F15B660}, {0x3F36D3A3, 0x3F800000, 0x3F800000, 0x3F15B660}},
    {"rg2_s0_t0_w0", {-0x1.cccccc0000000p-1f, 0x1.7333340000000p+1f, -0x1.99999a0000000p-1f}, {0x1.0000000000000p+1f, -0x1.0ccccc0000000p+1f, -0x1.459f040000000p-6f}, {-0x1.9383b20000000p-2f, -0x1.1022f20000000p+0f, -0x1.6473860000000p+0f}, {-0x1.6cb5f40000000p+0f, -0x1.6666660000000p+0f, 0x1.5c769a0000000p-2f}, {-0x1.6666660000000p+0f, 0x1.6cb5f40000000p+0f, -0x0.0p+0f}, {0x3F800000, 0x00000000, 0x3E105F5D, 0x40BE7338}, {0x3F800000, 0x00000000, 0x3E105F55, 0x40BE7338}},
    {"rg2_s0_t0_w1", {-0x1.3e63ba0000000p+1f, 0x1.19999a0000000p+1f, 0x1.cccccc0000000p-1f}, {0x1.cccccc0000000p-1f, -0x1.70347a0000000p+1f, 0x1.f16ad80000000p+0f}, {0x1.8cdea20000000p+0f, -0x1.2b06b20000000p-1f, 0x1.4ccccc0000000p+0f}, {-0x1.69039e0000000p+1f, -0x1.19999a0000000p+0f, -0x1.75d4320000000p+1f}, {0x1.aa1cac0000000p-2f, 0x1.4ccccc0000000p+1f, -0x1.d0066e0000000p+0f}, {0x3F59B131, 0x3E967AAD, 0x00000000, 0x412DCC12}, {0x3F59B132, 0x3E967AAD, 0x00000000, 0x412DCC12}},
    {"rg2_s0_t0_w2", {0x1.3333340000000p+0f, 0x1.3333340000000p+1f, -0x1.6666660000000p+1f}, {0x1.4fba9e0000000p-1f, 0x1.3333340000000p-1f, 0x1.6666660000000p+1f}, {0x1.ba50440000000p+0f, 0x1.f74b500000000p+0f, 0x1.3333340000000p-1f}, {-0x1.b419320000000p+0f, -0x1.4ccccc0000000p+1f, 0x1.4fb6d00000000p+0f}, {0x1.14f5660000000p+0f, -0x1.59999a0000000p+1f, -0x0.0p+0f}, {0x3F800000, 0x00000000, 0x00000000, 0x3FB90760}, {0x3F800000, 0x00000000, 0x00000000, 0x3FB90760}},
    {"rg2_s0_t1_w0", {-0x1.b333340000000p+0f, 0x1.1aff740000000p-1f, -0x1.3333340000000p-1f}, {0x1.0000000000000p+0f, -0x1.83b3b60000000p-1f, 0x1.29c0720000000p-1f}, {0x1.b989ce0000000p+0f, 0x1.e666660000000p+0f, 0x1.2c7df80000000p+1f}, {0x1.8a9c440000000p-1f, 0x1.36ce300000000p+1f, 0x1.4ccccc0000000p+0f}, {-0x1.4bae2a0000000p+0f, -0x1.6748540000000p+1f, 0x1.f5ab3e0000000p+0f}, {0x3F800000, 0x00000000, 0x3EA89CC0, 0x416741D3}, {0x3F800000, 0x00000000, 0x3EA89CBF, 0x416741D3}},
    {"rg2_s0_t1_w1", {0x1.40885a0000000p+1f, -0x1.4ae3b40000000p+1f, -0x1.e666660000000p+0f}, {0x1.7cf8f60000000p-3f, 0x1.2666660000000p+1f, 0x1.e218620000000p-1f}, {0x1.4000000000000p+1f, 0x1.3b0b0c0000000p+1f, 0x1.99999a0000000p-1f}, {-0x1.4c56120000000p+1f, -0x1.4000000000000p+1f, 0x1.6c0a5a0000000p+0f}, {-0x1.cccccc0000000p-1f, 0x1.19999a0000000p+1f, -0x1.6666660000000p+1f}, {0x3F800000, 0x3E840839, 0x00000000, 0x411AC165}, {0x3F800000, 0x3E840839, 0x00000000, 0x411AC165}},
    {"rg2_s0_t2_w0", {-0x1.19f6140000000p+1f, -0x1.99999a0000000p-4f, -0x1.8000000000000p+0f}, {0x1.16ec5e0000000p+1f, 0x1.6666660000000p+1f, 0x1.c9eaf80000000p+0f}, {-0x1.4ccccc0000000p+0f, 0x1.995a920000000p+0f, 0x1.6666660000000p-1f}, {0x1.2d9aba0000000p-1f, -0x1.ab88620000000p+0f, -0x1.77a0200000000p+1f}, {0x1.99999a0000000p-2f, 0x1.61630a0000000p+1f, 0x1.d6c93e0000000p-2f}, {0x3F4032F7, 0x00000000, 0x3E01ABC8, 0x3FA73988}, {0x3F4032F8, 0x00000000, 0x3E01ABC9, 0x3FA73988}},
    {"rg2_s0_t2_w1", {0x1.6b68fe0000000p-4f, -0x1.3170d40000000p-4f, -0x1.5d8cf80000000p-2f}, {0x1.3333340000000p-1f, -0x1.9f7f900000000p-3f, 0x1.7333340000000p+1f}, {-0x1.99999a0000000p-2f, 0x1.8000000000000p+1f, 0x1.8000000000000p+1f}, {0x1.0000000000000p-1f, 0x1.7451dc0000000p-2f, -0x1.3912920000000p+1f}, {0x1.7451dc0000000p-2f, -0x1.0000000000000p-1f, 0x0.0p+0f}, {0x3F5E3D28, 0x3E573DD0, 0x3F800000, 0x410618FB}, {0x3F5E3D27, 0x3E573DE4, 0x3F800000, 0x410618FB}},
    {"rg2_s0_t2_w2", {0x1.99999a0000000p-1f, 0x1.7333340000000p+1f, -0x1.4671540000000p+1f}, {0x1.e666660000000p+0f, -0x1.4000000000000p+1f, 0x1.3333340000000p-2f}, {0x1.17ea4e0000000p-1f, 0x1.19999a0000000p+1f, 0x1.8000000000000p+0f}, {0x1.6666660000000p+1f, 0x1.2666660000000p+1f, -0x1.5c99d40000000p-2f}, {0x1.2666660000000p+1f, -0x1.6666660000000p+1f, -0x0.0p+0f}, {0x3F800000, 0x3E74BFD9, 0x3F42D415, 0x41594834}, {0x3F800000, 0x3E74BFD9, 0x3F42D415, 0x41594834}},
    {"rg2_s1_t0_w0", {-0x1.d8caca0000000p+0f, 0x1.4ccccc0000000p+1f, -0x1.07bca00000000p-1f}, {-0x1.7333340000000p+1f, -0x1.7758560000000p+1f, 0x1.99999a0000000p-4f}, {-0x1.c3f3100000000p-1f, 0x1.fe3a7e0000000p-2f, -0x1.7f6c480000000p-4f}, {-0x1.ae036c0000000p+0f, 0x1.1679220000000p+1f, -0x1.918da00000000p+0f}, {0x1.1679220000000p+1f, 0x1.ae036c0000000p+0f, -0x0.0p+0f}, {0x3E0AD3C0, 0x3F2967BF, 0x00000000, 0x3F06FD98}, {0x3E0AD3C1, 0x3F2967BF, 0x00000000, 0x3F06FD98}},
    {"rg2_s1_t0_w1", {0x1.7333340000000p+1f, 0x1.3333340000000p-2f, -0x1.0ccccc0000000p+1f}, {-0x1.3333340000000p+1f, 0x1.61dc5a0000000p+1f, 0x1.19999a0000000p+1f}, {-0x1.1ef9d40000000p+0f, 0x1.59999a0000000p+1f, 0x1.1df65e0000000p-2f}, {0x1.19999a0000000p+0f, 0x1.4e777e0000000p+1f, -0x1.4ccccc0000000p+1f}, {-0x1.6666660000000p-1f, -0x1.21ccce0000000p-1f, 0x1.6d7e720000000p+0f}, {0x3F800000, 0x3E5D8E58, 0x00000000, 0x40066532}, {0x3F800000, 0x3E5D8E58, 0x00000000, 0x40066532}},
    {"rg2_s1_t1_w0", {-0x1.59999a0000000p+1f, 0x1.6666660000000p+0f, 0x1.5b59a40000000p-1f}, {0x1.99999a0000000p-2f, -0x1.19999a0000000p+0f, 0x1.22fabe0000000p+0f}, {-0x1.4120a80000000p-3f, -0x1.6666660000000p+0f, 0x1.7b80f60000000p+1f}, {-0x1.18be0c0000000p+1f, -0x1.1660440000000p+1f, 0x0.0p+0f}, {-0x1.1660440000000p+1f, 0x1.18be0c0000000p+1f, -0x0.0p+0f}, {0x3F800000, 0x3DD76AD6, 0x3F611F69, 0x3FA939D0}, {0x3F800000, 0x3DD76AD6, 0x3F611F69, 0x3FA939D0}},
    {"rg2_s1_t2_w0", {0x1.3333340000000p+1f, -0x1.35de1e0000000p-2f, 0x1.59999a0000000p+1f}, {0x1.0000000000000p+0f, 0x1.aa018c0000000p-2f, -0x1.d76b940000000p-1f}, {0x1.7333340000000p+1f, -0x1.1392540000000p-2f, 0x1.8000000000000p+0f}, {-0x1.2b51900000000p-2f, 0x1.0000000000000p-1f, 0x1.4ccccc0000000p+0f}, {0x1.0000000000000p-1f, 0x1.2b51900000000p-2f, -0x0.0p+0f}, {0x3F77D603, 0x3E63011D, 0x3F800000, 0x3B2D9000}, {0x3F77D602, 0x3E630121, 0x3F800000, 0x3B2D9400}},
    {"rg2_s1_t2_w1", {-0x1.0646060000000p+1f, 0x1.6666660000000p+1f, -0x1.e5a4140000000p-1f}, {0x1.d24b3e0000000p+0f, -0x1.d811540000000p+0f, 0x1.6666660000000p+0f}, {0x1.6666660000000p+0f, -0x1.0f884e0000000p+1f, 0x1.5a4cd60000000p+0f}, {-0x1.2882780000000p+0f, 0x1.99999a0000000p-4f, 0x1.92db180000000p+0f}, {0x1.99999a0000000p-4f, 0x1.2882780000000p+0f, -0x0.0p+0f}, {0x3F800000, 0x3E4F342D, 0x3F800000, 0x40EA54F6}, {0x3F800000, 0x3E4F342D, 0x3F800000, 0x40EA54F6}},
    {"rg2_s2_t0_w0", {-0x1.8429840000000p+0f, 0x1.6ef11e0000000p-10f, 0x1.cccccc0000000p+0f}, {-0x1.d20a580000000p-2f, -0x1.34bdec0000000p+1f, -0x1.0d24520000000p+0f}, {0x1.a477c40000000p+0f, 0x1.99999a0000000p-1f, 0x1.5bb72a0000000p+0f}, {-0x1.c540560000000p+0f, -0x1.b333340000000p+0f, -0x1.6666660000000p-1f}, {-0x1.b333340000000p+0f, 0x1.c540560000000p+0f, 0x0.0p+0f}, {0x3DB35B55, 0x3F800000, 0x3F1B1432, 0x3FB40B52}, {0x3DB35B59, 0x3F800000, 0x3F1B1433, 0x3FB40B50}},
    {"rg2_s2_t0_w1", {-0x1.111d360000000p+1f, 0x1.99999a0000000p-1f, -0x1.99999a0000000p-1f}, {0x1.de88ec0000000p+0f, -0x1.6666660000000p+1f, 0x1.fc142c0000000p+0f}, {-0x1.a47aae0000000p-3f, 0x1.7333340000000p+1f, 0x1.4315c40000000p-1f}, {-0x1.7206660000000p+0f, -0x1.3822f40000000p+1f, 0x1.1df3960000000p+0f}, {-0x1.3822f40000000p+1f, 0x1.7206660000000p+0f, -0x0.0p+0f}, {0x3EE43807, 0x3F7BF714, 0x00000000, 0x406DB80C}, {0x3EE43807, 0x3F7BF714, 0x00000000, 0x406DB810}},
    {"rg2_s2_t0_w2", {0x1.6666660000000p+0f, 0x1.74dc9e0000000p+1f, -0x1.e666660000000p+0f}, {0x1.70d77c0000000p+0f, -0x1.a5e3ae0000000p+0f, 0x1.1df9240000000p+1f}, {-0x1.64e2c20000000p+0f, 0x1.e666660000000p+0f, 0x1.e666660000000p+0f}, {0x1.4395f80000000p+1f, -0x1.2fc45e0000000p+1f, 0x1.2c72380000000p+1f}, {-0x1.2fc45e0000000p+1f, -0x1.4395f80000000p+1f, -0x0.0p+0f}, {0x3F800000, 0x3EF95219, 0x00000000, 0x41850E19}, {0x3F800000, 0x3EF95219, 0x00000000, 0x41850E19}},
    {"rg2_s2_t1_w0", {0x1.9ca3c60000000p-1f, -0x1.7333340000000p+1f, -0x1.99999a0000000p-2f}, {0x1.8f93f00000000p+0f, 0x1.2666660000000p+1f, 0x1.0ccccc0000000p+1f}, {-0x1.6666660000000p-1f, 0x1.cc20580000000p+0f, 0x1.51b33a0000000p-1f}, {0x1.6e4ec60000000p+1f, -0x1.b884040000000p+0f, 0x1.0534f20000000p+0f}, {-0x1.b884040000000p+0f, -0x1.6e4ec60000000p+1f, -0x0.0p+0f}, {0x3F78F2AC, 0x3F800000, 0x3E28DCF0, 0x3E8B41E0}, {0x3F78F2A9, 0x3F800000, 0x3E28DCEE, 0x3E8B4200}},
    {"rg2_s2_t1_w1", {0x1.abf0c00000000p-1f, 0x1.0c65aa0000000p+1f, 0x1.01e3cc0000000p+0f}, {0x1.e666660000000p+0f, -0x1.f0591a0000000p-3f, 0x1.6666660000000p-1f}, {0x1.cccccc0000000p-1f, 0x1.7f11140000000p-1f, 0x1.0ee3ae0000000p+1f}, {0x1.3333340000000p+1f, 0x1.3333340000000p-2f, 0x1.99999a0000000p-2f}, {0x1.3333340000000p-2f, -0x1.3333340000000p+1f, 0x0.0p+0f}, {0x3F800000, 0x3F42D84F, 0x00000000, 0x3FA3D272}, {0x3F800000, 0x3F42D84F, 0x00000000, 0x3FA3D272}},
    {"rg2_s2_t2_w0", {0x1.6666660000000p+1f, 0x1.086e4a0000000p+1f, -0x1.3e875a0000000p+1f}, {0x1.3333340000000p-2f, 0x1.6666660000000p+1f, -0x1.8000000000000p+0f}, {0x1.cccccc0000000p+0f, 0x1.27c1c40000000p+0f, -0x1.c808a80000000p-4f}, {-0x1.3acf2a0000000p+0f, 0x1.0ccccc0000000p+1f, -0x1.2666660000000p+1f}, {0x1.0ccccc0000000p+1f, 0x1.3acf2a0000000p+0f, -0x0.0p+0f}, {0x3F2528A9, 0x3F800000, 0x3F7CC629, 0x3FC9106C}, {0x3F2528AA, 0x3F800000, 0x3F7CC62A, 0x3FC91070}},
    {"rg2_s2_t2_w1", {-0x1.6666660000000p+0f, -0x1.3f85ee0000000p-6f, 0x1.22cf0e0000000p+0f}, {-0x1.134d580000000p+1f, 0x1.f9ef5e0000000p+0f, 0x1.2dd8640000000p+1f}, {-0x1.94b1c40000000p-2f, -0x1.ba9e0a0000000p-1f, 0x1.3333340000000p+1f}, {-0x1.59999a0000000p+1f, -0x1.251a4e0000000p-1f, 0x1.19999a0000000p+1f}, {-0x1.251a4e0000000p-1f, 0x1.59999a0000000p+1f, -0x0.0p+0f}, {0x3F57268B, 0x3F1F03EE, 0x3F800000, 0x3F437DE8}, {0x3F57268F, 0x3F1F03F2, 0x3F800000, 0x3F437DD0}},
    {"rg2_s2_t2_w2", {-0x1.d9e35e0000000p-1f, -0x1.471e420000000p-1f, 0x1.4ccccc0000000p+1f}, {-0x1.1c3aac0000000p+1f, 0x1.99999a0000000p-2f, -0x1.bdf59a0000000p-3f}, {-0x1.33fec20000000p+1f, -0x1.b860600000000p+0f, 0x1.99999a0000000p-3f}, {-0x1.6dbf5a0000000p+0f, -0x1.4000000000000p+1f, -0x1.0000000000000p-1f}, {-0x1.4000000000000p+1f, 0x1.6dbf5a0000000p+0f, 0x0.0p+0f}, {0x3F800000, 0x00000000, 0x3EF4EA4A, 0x40B36A97}, {0x3F800000, 0x00000000, 0x3EF4EA4A, 0x40B36A97}},
};

// Holds the guest constants, input records and call log that the tests share. Without a call to
// script() the query runs with no fakes installed; after it, both sub-queries answer from the
// script and are logged. A fresh fixture is built for each test, so the log starts empty there,
// but not between two runs inside one test.
class SegmentRectangleTest : public GuestTest {
 protected:
  // The base set-up runs before the writes, so nothing it does to guest memory can overwrite the
  // constants the query loads.
  void SetUp() override {
    GuestTest::SetUp();
    // The upper end of the range for r, s and t. With 1 in place, a winning far edge or end point
    // reports exactly 1, which is what the expected parameters assume.
    stf32(guest_data::FloatOne, 1.0f);
    // The factor on the linear terms b0, b1 and b2 in the closed form for a minimiser inside all
    // three ranges. That region makes no sub-query call, so a wrong value here would show in the
    // returned distance and leave r, s and t as they were.
    stf32(guest_data::FloatTwo, 2.0f);
    // The determinant's absolute value must reach this for the region tree to be used. It has to
    // be above zero: with 0 stored, an exactly parallel segment (determinant 0) would satisfy 0 >=
    // 0 and go on to the general path instead of the six candidates.
    stf32(guest_data::SegmentParallelTolerance, 0.001f);
  }
  // Writes both records with four components per vector. The fourth ones are the distinct powers
  // of two 8, 16, 1, 2 and 4, so a sum of vectors shows which were added: 5 can only be corner
  // plus second edge (1 + 4), 3 corner plus first edge (1 + 2), and 24 origin plus direction (8 +
  // 16). They take no part in the distance.
  void put_inputs(Vec3 s, Vec3 d, Vec3 p, Vec3 e0, Vec3 e1) {
    put_floats(kSegment + SegmentDesc::kOrigin, {s.x, s.y, s.z, 8.0f});
    put_floats(kSegment + SegmentDesc::kDirection, {d.x, d.y, d.z, 16.0f});
    put_floats(kRect + Triangle::kCorner, {p.x, p.y, p.z, 1.0f});
    put_floats(kRect + Triangle::kEdge0, {e0.x, e0.y, e0.z, 2.0f});
    put_floats(kRect + Triangle::kEdge1, {e1.x, e1.y, e1.z, 4.0f});
  }
  // Returns the first case whose label starts with the prefix, so rg0_s0_t2 gives rg0_s0_t2_w0.
  // Any winner of the region would do for a scripted run, since the region depends on the geometry
  // alone and the script supplies the distances. The reference is to the constant table and stays
  // valid for the whole run.
  const Case& find(const char* prefix) {
    for (const Case& k : kCases)
      if (std::strncmp(k.region, prefix, std::strlen(prefix)) == 0) return k;
    // An unknown prefix is recorded as a failure without ending the test, so a reference must
    // still be returned. The first case fills that place, and checks that follow may fail as well;
    // the message with the prefix is the one to read first.
    ADD_FAILURE() << prefix;
    return kCases[0];
  }
  // Runs the query on the records now in guest memory and returns the distance at the width it had
  // on the x87 stack. Tests that compare bits narrow it to float themselves. Passing 0 for an
  // out-parameter makes the query skip that one.
  double run(uint32_t out_r = kOutR, uint32_t out_s = kOutS, uint32_t out_t = kOutT) {
    EXPECT_EQ(call_std(SegmentRectangle_SqrDistance, kSegment, kRect, out_r, out_s, out_t), 0);
    // The result has to be popped even when a test looks only at the out-parameters. The register
    // stack has eight slots, and a loop over the whole table would otherwise leave one value
    // behind for each run.
    return c.fpop();
  }

  // Scripted sub-queries: call i (from 1, across both) answers distance[i - 1] and writes
  // i + 0.25 and i + 0.5 through its two out-pointers; each call's return address, argument
  // words and the record or point it was given (eight floats) are kept.
  struct SubCall {
    // The return address identifies the call site. Each region has its own sites, so the list of
    // these shows the branch taken as well as the number and order of calls.
    uint32_t ret;
    // The first two argument words. For a segment query they are the segment and the edge record;
    // for a point query they are the point and the rectangle. The shape built by the query is
    // therefore the second word in one case and the first in the other.
    uint32_t first, second;
    // Contents copied at the moment of the call. An address alone would not be enough, because the
    // query builds a new edge or point before its next sub-query and the earlier one may be gone
    // by the time the test looks. A point fills four floats here, an edge record eight.
    std::vector<float> shape;
  };
  // The log is also the counter: its length before a call is that call's index into the scripted
  // distances. Left uncleared after six calls, the next run would start at index 6, past a script
  // of six, and its first outputs would be 7.25 and 7.5 instead of 1.25 and 1.5.
  std::vector<SubCall> sub_calls;
  // Installs the answers for both sub-queries. It does not empty the log, so a test that scripts a
  // second run clears sub_calls first.
  void script(std::vector<float> distances) {
    // The distances are captured by copy because the parameter is gone once script() returns,
    // while the answers run later, inside the query. The fixture is captured by pointer, so both
    // fakes append to one log and share one numbering.
    auto answer = [this, distances](GuestContext& g, const FakeCall& k, bool point) {
      // Taken before the push, so i counts from 0 here while the values written below use i + 1.
      size_t i = sub_calls.size();
      uint32_t shape = point ? k.args[0] : k.args[1];
      sub_calls.push_back({k.ret, k.args[0], k.args[1], floats_at(shape, point ? 4 : 8)});
      // The written numbers name the call and the slot they came from. A final r of 3.25 with s of
      // 3.5 means that the third call won and that its first output became r and its second s.
      // They are exact in binary, so plain equality works.
      stf32(k.args[2], static_cast<float>(i + 1) + 0.25f);
      stf32(k.args[3], static_cast<float>(i + 1) + 0.5f);
      // A call beyond the script gets a very large distance, so it loses to the scripted ones and
      // does not read past the vector. The surplus call still appears in the log, where the
      // comparison of return addresses catches it.
      g.fpush(i < distances.size() ? distances[i] : 1e9f);
    };
    fake(guest_addr::SegmentSegment_SqrDistance, "SegmentSegment_SqrDistance")
        .does([answer](GuestContext& g, const FakeCall& k) { answer(g, k, false); });
    fake(guest_addr::PointRectangle_SqrDistance, "PointRectangle_SqrDistance")
        .does([answer](GuestContext& g, const FakeCall& k) { answer(g, k, true); });
  }
  // The return addresses in call order, as one vector, so a single comparison covers the number of
  // calls, their order and their sites.
  std::vector<uint32_t> rets() const {
    std::vector<uint32_t> out;
    for (const SubCall& k : sub_calls) out.push_back(k.ret);
    return out;
  }
};

// No sub-query is faked here, so the expected bits cover the whole computation: the determinant,
// the choice of region, the edge and point queries and the choice between candidates. A regrouped
// sum that is equal in algebra can still fail by a unit in the last place.
TEST_F(SegmentRectangleTest, EveryRegionAtBothPrecisions) {
  for (const Case& k : kCases) {
    for (uint16_t cw : {kCwDouble, kCwSingle}) {
      // Set before the call for each run, since intermediate results are rounded according to it.
      c.g_fpu_cw = cw;
      const Expected& want = cw == kCwDouble ? k.wide : k.narrow;
      // The inputs are written again for both precisions, so each run starts from the same records
      // whatever the previous one did.
      put_inputs(k.s, k.d, k.p, k.e0, k.e1);
      double q = run();
      // The distance comes back wider than the table holds, so it is narrowed to float before its
      // bits are taken. The three parameters below are already stored as floats and are read as
      // raw words.
      EXPECT_EQ(bits(static_cast<float>(q)), want.q) << k.region << " cw " << cw;
      EXPECT_EQ(ld32(kOutR), want.r) << k.region << " cw " << cw;
      EXPECT_EQ(ld32(kOutS), want.s) << k.region << " cw " << cw;
      EXPECT_EQ(ld32(kOutT), want.t) << k.region << " cw " << cw;
    }
  }
}

// A segment lying in a plane parallel to the rectangle (det 0): the four edges, the origin and
// the end point in this order, each edge record and point with all four components.
TEST_F(SegmentRectangleTest, ParallelCaseMeasuresSixCandidatesInOrder) {
  // The direction is (1, 1, 0), so a00 = 2, a01 = -2, a02 = -3, a11 = 4 and a22 = 9. The cofactors
  // are 36, 18 and 12, and the determinant is 12 * -3 + 18 * -2 + 36 * 2 = 0, below the tolerance.
  put_inputs({0, 0, 1}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  // The best goes from 5 to 4 at the third call. The 6 is farther, the second 4 and the last are
  // only equal, and the NaN in fifth place cannot be less than the best, so a NaN in a later
  // candidate is passed over.
  script({5, 6, 4, 4, kNaN, 4});
  EXPECT_EQ(run(), 4.0);
  EXPECT_EQ(rets(), (std::vector<uint32_t>{0x2225B8, 0x222608, 0x22272A, 0x222851, 0x2228DC,
                                           0x2229E8}));
  // The third candidate (the edge t = 1) wins; later equal distances do not replace it.
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{3.25f, 3.5f, 1.0f}));
  // Stops the test when the count is wrong, because the checks below index the log directly and
  // would read past its end.
  ASSERT_EQ(sub_calls.size(), 6u);
  // The four edge queries receive the caller's segment itself as their first argument; the two
  // point queries below receive the caller's rectangle itself as their second.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sub_calls[i].first, kSegment);
  for (int i = 4; i < 6; ++i) EXPECT_EQ(sub_calls[i].second, kRect);
  // Each edge record is a start point followed by a direction. The near edges start at the corner
  // with fourth component 1. The far ones start at a sum: the third record begins at P + E1 = (0,
  // 3, 0) with 1 + 4 = 5, the fourth at P + E0 = (2, 0, 0) with 1 + 2 = 3.
  EXPECT_EQ(sub_calls[0].shape, (std::vector<float>{0, 0, 0, 1, 2, 0, 0, 2}));
  EXPECT_EQ(sub_calls[1].shape, (std::vector<float>{0, 0, 0, 1, 0, 3, 0, 4}));
  EXPECT_EQ(sub_calls[2].shape, (std::vector<float>{0, 3, 0, 5, 2, 0, 0, 2}));
  EXPECT_EQ(sub_calls[3].shape, (std::vector<float>{2, 0, 0, 3, 0, 3, 0, 4}));
  // The segment's origin as given, then its end point: (0, 0, 1) + (1, 1, 0) = (1, 1, 1), with 8 +
  // 16 = 24 in the fourth component.
  EXPECT_EQ(sub_calls[4].shape, (std::vector<float>{0, 0, 1, 8}));
  EXPECT_EQ(sub_calls[5].shape, (std::vector<float>{1, 1, 1, 24}));

  // All equal: the first edge stays with t = 0.
  sub_calls.clear();
  // The inputs are still in guest memory from the first run, so only the log and the script are
  // renewed.
  script({4, 4, 4, 4, 4, 4});
  EXPECT_EQ(run(), 4.0);
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{1.25f, 1.5f, 0.0f}));
  // The end point strictly nearest: r = U with its point query's s, t.
  sub_calls.clear();
  // Only the sixth call is below 4. Its two outputs, 6.25 and 6.5, become s and t, while r is set
  // to the unit and not taken from the query.
  script({4, 4, 4, 4, 4, 3});
  EXPECT_EQ(run(), 3.0);
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{1.0f, 6.25f, 6.5f}));
  // A NaN first candidate stays: nothing compares greater than it.
  sub_calls.clear();
  // The same rule as for ties, seen from the other side: a candidate replaces the best only if
  // best > candidate, and NaN > 1 is false. The NaN therefore reaches the caller with the first
  // edge's parameters, although five finite distances follow.
  script({kNaN, 1, 1, 1, 1, 1});
  EXPECT_TRUE(std::isnan(run()));
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{1.25f, 1.5f, 0.0f}));
}

// The regions' calls and their return addresses; the winner among equal and nearer candidates.
TEST_F(SegmentRectangleTest, RegionCallsAndTies) {
  struct Row {
    // A label prefix without the winner, since it picks only the geometry that leads into the
    // region.
    const char* region;
    // One distance for each expected call, in call order; its length matches that of the return
    // addresses.
    std::vector<float> distances;
    std::vector<uint32_t> rets;
    // The expected r, s, t. Values with a fraction come from a call's outputs, and whole values 0
    // and 1 are those the query sets itself for the fixed side or end.
    std::vector<float> rst;
    float q;
  };
  // The rows cover the three groups of r, because the calls differ between them: along the segment
  // no point query follows the edges, before the origin and beyond the end one does. Where s and t
  // are both inside, that point query is the only call. Repeated regions change only the
  // distances, so each possible winner and the ties can be seen with the same call list.
  const std::vector<Row> rows = {
      // beyond the end point, inside the square: the end point's query alone, r = U
      {"rg2_s1_t1", {7}, {0x221EBB}, {1, 1.25f, 1.5f}, 7},
      // before the origin, inside: the origin's query alone, r = 0
      {"rg0_s1_t1", {7}, {0x220AF6}, {0, 1.25f, 1.5f}, 7},
      // before the origin, s < 0, t > U: edges s = 0, t = 1, then the origin
      {"rg0_s0_t2", {5, 5, 5}, {0x2208F2, 0x2209DC, 0x221001}, {1.25f, 0, 1.5f}, 5},
      {"rg0_s0_t2", {5, 4, 4}, {0x2208F2, 0x2209DC, 0x221001}, {2.25f, 2.5f, 1}, 4},
      {"rg0_s0_t2", {5, 4, 3}, {0x2208F2, 0x2209DC, 0x221001}, {0, 3.25f, 3.5f}, 3},
      // along, s > U, t < 0: edges s = 1 and t = 0, a NaN first distance stays
      {"rg1_s2_t0", {kNaN, 1}, {0x221541, 0x2215C1}, {1.25f, 1, 1.5f}, kNaN},
      {"rg1_s2_t0", {2, 1}, {0x221541, 0x2215C1}, {2.25f, 2.5f, 0}, 1},
      // along, s inside, t > U: the edge t = 1 alone
      {"rg1_s1_t2", {2}, {0x22144D}, {1.25f, 1.5f, 1}, 2},
      // beyond, s > U, t > U: edges s = 1, t = 1, then the end point (equal: the edge stays)
      {"rg2_s2_t2", {3, 3, 3}, {0x222340, 0x22242F, 0x2229E8}, {1.25f, 1, 1.5f}, 3},
      {"rg2_s2_t2", {3, 3, 2}, {0x222340, 0x22242F, 0x2229E8}, {1, 3.25f, 3.5f}, 2},
      // beyond, s < 0, t inside: the edge s = 0, then the end point
      {"rg2_s0_t1", {3, 2}, {0x2219B9, 0x221B07}, {1, 2.25f, 2.5f}, 2},
  };
  for (const Row& row : rows) {
    const Case& k = find(row.region);
    put_inputs(k.s, k.d, k.p, k.e0, k.e1);
    // Without this the second row would continue the numbering of the first and its return
    // addresses would be appended to the old ones.
    sub_calls.clear();
    script(row.distances);
    double q = run();
    // A NaN is not equal to itself, so the equality check would fail even when the expected NaN
    // came back; it needs its own test.
    if (std::isnan(row.q)) {
      EXPECT_TRUE(std::isnan(q)) << row.region;
    } else {
      EXPECT_EQ(q, row.q) << row.region;
    }
    // Checked for the NaN row too: the second edge is still measured after a NaN first distance,
    // since the query does not stop early.
    EXPECT_EQ(rets(), row.rets) << row.region;
    EXPECT_EQ(floats_at(kOutR, 3), row.rst) << row.region;
  }
}

// Null out-pointers skip only their own value; the order is r, s, t.
TEST_F(SegmentRectangleTest, OutPointers) {
  // A minimiser inside all three ranges, answered by the closed form without a sub-query. Its wide
  // and narrow patterns are identical, so the checks below hold at either precision, although this
  // test does not set the control word.
  const Case& k = find("rg1_s1_t1");
  put_inputs(k.s, k.d, k.p, k.e0, k.e1);
  // One write fills all three slots with a value the query does not produce for this case, so a
  // slot that still reads 7 was not written.
  put_floats(kOutR, {7, 7, 7});
  run(0, kOutS, 0);
  EXPECT_EQ(ldf32(kOutR), 7.0f);
  EXPECT_EQ(ld32(kOutS), k.wide.s);
  EXPECT_EQ(ldf32(kOutT), 7.0f);
  // With one address for all three, the last write is what remains. Finding t there shows that t
  // is stored after r and s.
  run(kOutR, kOutR, kOutR);
  EXPECT_EQ(ld32(kOutR), k.wide.t);
  // With all three skipped the distance must still come back unchanged, so callers that want only
  // the distance can pass zeros.
  EXPECT_EQ(bits(static_cast<float>(run(0, 0, 0))), k.wide.q);
}

}  // namespace segment_rectangle_test
