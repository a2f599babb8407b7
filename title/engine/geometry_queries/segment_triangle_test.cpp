/*
 * Checks the segment-triangle squared distance query by running it on guest memory that the
 * fixture fills. The tests work in two ways. One compares distance and r, s, t bit for bit with a
 * table of geometric cases at two x87 precisions. The others replace the two sub-queries with
 * scripted answers, so that which calls are made, in what order, and which candidate wins can be
 * read straight from the outputs. Scripted runs still need real geometry, because the inputs alone
 * decide which region the query enters. The log of scripted calls also numbers them, so it has to
 * be emptied before a new script starts.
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

namespace segment_triangle_test {

// The segment record, the triangle record and the outputs sit 0x100 bytes apart in guest memory,
// so writing the eight floats of the segment cannot reach the triangle.
constexpr uint32_t kSegment = 0x500000;
constexpr uint32_t kRect = 0x500100;  // the triangle
// The three output words must stay adjacent and in the order r, s, t: the tests fill them with one
// put_floats at kOutR and read them back with floats_at(kOutR, 3).
constexpr uint32_t kOutR = 0x500200;
constexpr uint32_t kOutS = 0x500204;
constexpr uint32_t kOutT = 0x500208;
// Serves both as a scripted distance and as the expected distance of a row. Since NaN never equals
// itself, a result expected to be NaN has to be tested with isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The two control words differ only in the precision field. Both mask the x87 exceptions and round
// to nearest, so the rows that divide by zero or produce NaN run under the same conditions as the
// others.
constexpr uint16_t kCwDouble = 0x027F;  // x87 precision control 53 bits
constexpr uint16_t kCwSingle = 0x007F;  // x87 precision control 24 bits

// Only x, y and z vary from case to case; put_inputs supplies the fourth lane of the guest vectors
// itself.
struct Vec3 {
  float x, y, z;
};
// Float bit patterns rather than values, so that a difference in the last bit, or between 0 and
// -0, fails. The values are tied to the side that won: in A5_w0 the third edge wins, so s = 1 - t,
// about 0.8581 against 0.1419.
struct Expected {
  uint32_t r, s, t, q;
};
// One case per region of the tree and per winning candidate (w0 the first, w1 the second ...):
// A along the segment, B before its origin, C beyond its end point; 1 inside the triangle, 2 to 4
// beside edge0 and edge1, 5 to 7 beyond the third edge; and the parallel case. The expected bit patterns were worked out apart from this code in
// single-precision arithmetic from the formulas of the query and of its sub-queries (unit 1,
// factor 2, tolerance 1/1000), at 53-bit and 24-bit x87 precision control.
struct Case {
  // Both the label printed on failure and the key that find() matches by prefix, so it must begin
  // with the group letter and the region digit.
  const char* region;
  // The segment's origin s and direction d, then the triangle's corner p and its edge vectors e0
  // and e1. The end point is s + d and the other two corners are p + e0 and p + e1.
  Vec3 s, d, p, e0, e1;
  // wide is expected under kCwDouble and narrow under kCwSingle. They are often a few units apart
  // in the last place: r of A2_w0 is 0x3F1B0051 against 0x3F1B0050.
  Expected wide, narrow;
};
// The letter and digit describe the unconstrained minimiser, not the answer: B4_w1 starts before
// the origin, yet its closest pair has r = 1. In A1_w0 the segment pierces the triangle, so its
// distance of 2^-19 is pure rounding. In zero_length_C5_w1 the parallel test compares 0 with 0 and
// does not fire; det is then 0 and r, s and t become NaN. NaN fails each ordered comparison, which
// leads to group C and region 5, where the end point wins with r = 1, s = 0.25, t = 0.5 and
// distance 1.
const Case kCases[] = {
    {"A1_w0", {0x1.4000000000000p+1f, -0x1.19999a0000000p+0f, 0x1.405e840000000p+1f}, {-0x1.4ccccc0000000p+0f, 0x1.2e85b40000000p+1f, 0x1.9aa2080000000p-1f}, {0x1.1496f00000000p+1f, 0x1.0389480000000p+1f, 0x1.3333340000000p+0f}, {-0x1.0ccccc0000000p+1f, 0x1.6666660000000p+0f, -0x1.b333340000000p+0f}, {-0x1.99999a0000000p-1f, -0x1.3297520000000p+0f, 0x1.7333340000000p+1f}, {0x3F7FCECC, 0x3E173958, 0x3F4FEBC4, 0x36000000}, {0x3F7FCECC, 0x3E173958, 0x3F4FEBC4, 0x36000000}},
    {"A2_w0", {-0x1.8000000000000p+1f, -0x1.4364c60000000p-2f, 0x1.0dbe400000000p+1f}, {0x1.8000000000000p+1f, 0x1.8dda4e0000000p-1f, -0x1.cccccc0000000p+0f}, {-0x1.1b41fe0000000p+1f, 0x1.3333340000000p+1f, 0x1.0ccccc0000000p+1f}, {0x1.3333340000000p-2f, -0x1.3f16f60000000p-2f, -0x1.e666660000000p+0f}, {-0x1.3333340000000p+1f, 0x1.22f34c0000000p+1f, 0x1.3333340000000p-2f}, {0x3F1B0051, 0x3F4EA7C2, 0x00000000, 0x40998D4B}, {0x3F1B0050, 0x3F4EA7C1, 0x00000000, 0x40998D4C}},
    {"A3_w0", {0x1.5cbf780000000p+1f, 0x1.3333340000000p+0f, -0x1.9d49d20000000p-2f}, {-0x1.2fa3dc0000000p-1f, -0x1.1cfde00000000p+1f, 0x1.2225f00000000p+1f}, {-0x1.60b8100000000p+1f, 0x1.cccccc0000000p-1f, 0x1.0cc7440000000p-2f}, {-0x1.de3ee40000000p+0f, -0x1.99999a0000000p-4f, 0x1.99999a0000000p-4f}, {0x1.78fb580000000p+1f, -0x1.99999a0000000p-4f, -0x1.0000000000000p-1f}, {0x3E87C652, 0x00000000, 0x3F800000, 0x40BC2368}, {0x3E87C651, 0x00000000, 0x3F800000, 0x40BC2370}},
    {"A4_w0", {0x1.0000000000000p-1f, 0x1.04eefe0000000p+1f, -0x1.64fcaa0000000p+0f}, {0x1.bce07e0000000p+0f, 0x1.4000000000000p+1f, 0x1.71c3e60000000p-2f}, {-0x1.6666660000000p-1f, 0x1.83f7300000000p+0f, 0x1.e4a9680000000p-2f}, {-0x1.19999a0000000p+1f, -0x1.e666660000000p+0f, 0x1.99999a0000000p-4f}, {0x1.7fb0900000000p+1f, 0x1.4ccccc0000000p+1f, 0x1.70bb520000000p-6f}, {0x3F751068, 0x00000000, 0x3F800000, 0x40203E84}, {0x3F75106C, 0x00000000, 0x3F800000, 0x40203E74}},
    {"A4_w1", {0x1.c8d5680000000p+0f, 0x1.0ccccc0000000p+1f, -0x1.e666660000000p+0f}, {-0x1.3333340000000p+1f, -0x1.5a815e0000000p+1f, -0x1.d0bd600000000p+0f}, {0x1.3333340000000p-2f, -0x1.84e5760000000p+0f, 0x1.7fe4d80000000p+1f}, {0x1.12af320000000p+0f, -0x1.99999a0000000p-1f, -0x1.330c720000000p+0f}, {0x1.6434f20000000p-3f, -0x1.3333340000000p-2f, 0x1.fcc45c0000000p+0f}, {0x3EC2D0A6, 0x3F800000, 0x00000000, 0x41F81D25}, {0x3EC2D0A5, 0x3F800000, 0x00000000, 0x41F81D25}},
    {"A5_w0", {-0x1.63ba3c0000000p+0f, 0x1.4b364a0000000p+1f, 0x1.6666660000000p-1f}, {-0x1.59999a0000000p+1f, -0x1.8821840000000p+0f, -0x1.0fbc320000000p+1f}, {-0x1.586cba0000000p+0f, -0x1.99999a0000000p-2f, -0x1.6d62780000000p+0f}, {-0x1.625b8e0000000p+1f, 0x1.ef98460000000p+0f, 0x1.47a7c40000000p-1f}, {0x1.19999a0000000p+0f, 0x1.99999a0000000p-4f, -0x1.99999a0000000p-4f}, {0x3F4BE17E, 0x3F5BABB0, 0x3E115140, 0x3C9A3000}, {0x3F4BE180, 0x3F5BABAF, 0x3E115143, 0x3C9A3000}},
    {"A6_w0", {0x1.6666660000000p-1f, -0x1.37cf640000000p+0f, -0x1.cccccc0000000p+0f}, {0x1.6666660000000p-1f, -0x1.4ccccc0000000p+0f, 0x1.2666660000000p+1f}, {0x1.4ae1400000000p-2f, -0x1.0000000000000p+0f, 0x1.1b46a20000000p-1f}, {0x1.4690da0000000p+0f, -0x1.99999a0000000p-3f, -0x1.99999a0000000p-3f}, {0x1.7333340000000p+1f, 0x1.4ccccc0000000p+0f, 0x1.19999a0000000p+0f}, {0x3F3BA436, 0x3F615BFF, 0x00000000, 0x3FA487B0}, {0x3F3BA437, 0x3F615C01, 0x00000000, 0x3FA487AC}},
    {"A6_w1", {-0x1.6ce9b40000000p-1f, -0x1.99999a0000000p+0f, -0x1.6666660000000p+1f}, {0x1.6666660000000p+0f, 0x1.775e460000000p+1f, -0x1.ad40da0000000p+0f}, {0x1.a6b60c0000000p+0f, 0x1.660a600000000p-6f, 0x1.33068a0000000p+0f}, {-0x1.5db31e0000000p-2f, 0x1.5fc62c0000000p-4f, -0x1.cccccc0000000p+0f}, {0x1.6666660000000p+0f, -0x1.e666660000000p+0f, -0x1.4ccccc0000000p+1f}, {0x3E94514B, 0x3F5D28EC, 0x3E0B5C52, 0x4126B546}, {0x3E94514C, 0x3F5D28EB, 0x3E0B5C53, 0x4126B546}},
    {"A7_w0", {-0x1.4ccccc0000000p+0f, -0x1.4ccccc0000000p+1f, 0x1.8000000000000p+0f}, {0x1.7333340000000p+1f, -0x1.59999a0000000p+1f, -0x1.caada00000000p+0f}, {-0x1.6666660000000p-1f, -0x1.b333340000000p+0f, 0x1.093c420000000p-4f}, {0x1.4ccccc0000000p+1f, -0x1.e666660000000p+0f, 0x1.2666660000000p+1f}, {0x1.cccccc0000000p-1f, -0x1.69dee00000000p+0f, 0x1.3333340000000p+0f}, {0x3E9894B3, 0x00000000, 0x3F60B662, 0x3F03C314}, {0x3E9894B5, 0x00000000, 0x3F60B665, 0x3F03C310}},
    {"A7_w1", {0x1.04ddcc0000000p+0f, 0x1.cccccc0000000p-1f, -0x1.3333340000000p-1f}, {0x1.4ccccc0000000p+1f, 0x1.3333340000000p-2f, 0x1.5199540000000p+1f}, {-0x1.99999a0000000p-1f, -0x1.6d30700000000p+1f, 0x1.e378a80000000p-1f}, {0x1.4ccccc0000000p+1f, 0x1.3333340000000p-1f, -0x1.b2f5ba0000000p+0f}, {0x1.8000000000000p+0f, 0x1.b333340000000p+0f, -0x0.0p+0f}, {0x3E38F7AD, 0x3D8C72C0, 0x3F6E71A8, 0x40C5B049}, {0x3E38F7AC, 0x3D8C72C0, 0x3F6E71A8, 0x40C5B049}},
    {"B1_w0", {0x1.3319220000000p+1f, -0x1.0000000000000p+1f, -0x1.99999a0000000p-4f}, {0x1.2df06e0000000p-2f, 0x1.3333340000000p-2f, 0x1.0000000000000p-1f}, {0x1.6666660000000p-1f, -0x1.e1a1e60000000p+0f, -0x1.3333340000000p-2f}, {0x1.7333340000000p+1f, 0x1.0ec91a0000000p+1f, -0x1.281c3a0000000p+0f}, {0x1.9038760000000p+0f, -0x1.5b85a20000000p+1f, -0x1.091e6a0000000p+0f}, {0x00000000, 0x3EA021FE, 0x3E828051, 0x3F5839D8}, {0x00000000, 0x3EA021FD, 0x3E828051, 0x3F5839DC}},
    {"B2_w0", {0x1.0000000000000p+1f, -0x1.ad69b40000000p-1f, 0x1.34c4880000000p-4f}, {-0x1.cccccc0000000p-1f, -0x1.cccccc0000000p+0f, -0x1.57b1940000000p+0f}, {-0x1.6666660000000p-1f, 0x1.3333340000000p+1f, -0x1.05421a0000000p+1f}, {0x1.cccccc0000000p+0f, -0x1.5132580000000p+1f, -0x1.5cb6f40000000p+1f}, {0x1.9eb2a80000000p-2f, -0x1.9cbe640000000p+0f, -0x1.4ccccc0000000p+1f}, {0x3F3BE392, 0x3F3746F3, 0x00000000, 0x4189AB58}, {0x3F3BE397, 0x3F3746F6, 0x00000000, 0x4189AB58}},
    {"B2_w1", {-0x1.d9779e0000000p+0f, -0x1.20f4fa0000000p-2f, 0x1.e680da0000000p-1f}, {-0x1.b333340000000p+0f, 0x1.4000000000000p+1f, -0x1.4c3dda0000000p+1f}, {-0x1.071e2e0000000p+0f, -0x1.99999a0000000p-4f, 0x1.9843340000000p+0f}, {-0x1.4000000000000p+1f, -0x1.1861800000000p+1f, -0x1.a18a860000000p+0f}, {-0x1.4ccccc0000000p+1f, -0x1.59999a0000000p+1f, -0x1.59999a0000000p+1f}, {0x00000000, 0x3E0B14AD, 0x3DC80952, 0x3E626EA0}, {0x00000000, 0x3E0B14BC, 0x3DC80969, 0x3E626E9C}},
    {"B3_w0", {0x1.3a59e00000000p+1f, -0x1.ae98660000000p-1f, 0x1.11c7a80000000p+0f}, {-0x1.213bd60000000p+1f, 0x1.6666660000000p+1f, 0x1.0000000000000p-1f}, {-0x1.6666660000000p-1f, -0x1.2e58320000000p+0f, -0x1.02b7ea0000000p+0f}, {0x1.58c43c0000000p-2f, -0x1.560a6c0000000p-3f, -0x1.52841a0000000p-1f}, {0x1.de434c0000000p+0f, -0x1.99999a0000000p-1f, -0x1.5878b80000000p+0f}, {0x3EC13623, 0x00000000, 0x3CB6EAB1, 0x41466429}, {0x3EC13622, 0x00000000, 0x3CB6EAB2, 0x41466429}},
    {"B3_w1", {-0x1.20867e0000000p+1f, 0x1.99999a0000000p-3f, -0x1.99999a0000000p-3f}, {0x1.b333340000000p+0f, -0x1.99999a0000000p-3f, 0x1.09235a0000000p+1f}, {0x1.99999a0000000p-4f, 0x1.2dbfb60000000p+1f, -0x1.52863a0000000p+1f}, {0x1.b333340000000p+0f, -0x1.36e9b40000000p+1f, 0x1.b333340000000p+0f}, {-0x1.2acc620000000p+0f, -0x1.59999a0000000p+1f, -0x1.6954900000000p-1f}, {0x00000000, 0x3E8CC65F, 0x3F259CE0, 0x412428C6}, {0x00000000, 0x3E8CC660, 0x3F259CE1, 0x412428C6}},
    {"B4_w0", {-0x1.4c52a80000000p+0f, 0x1.847ffa0000000p-1f, -0x1.6fc59a0000000p+1f}, {0x1.75d27c0000000p+1f, 0x1.4000000000000p+1f, 0x1.855c7a0000000p-1f}, {0x1.3333340000000p+1f, -0x1.6fafaa0000000p+1f, 0x1.e666660000000p+0f}, {0x1.6666660000000p+1f, -0x1.59b7960000000p+0f, -0x1.0ccccc0000000p+1f}, {-0x1.99999a0000000p-1f, 0x1.19999a0000000p+0f, 0x1.2d668a0000000p+0f}, {0x3ECB6A9F, 0x00000000, 0x3F129B90, 0x423B06C0}, {0x3ECB6AA0, 0x00000000, 0x3F129B90, 0x423B06C0}},
    {"B4_w1", {-0x1.99999a0000000p-3f, 0x1.99999a0000000p-2f, -0x1.e60b1a0000000p+0f}, {-0x1.fa3f4a0000000p-2f, 0x1.ac31f00000000p-7f, -0x1.3333340000000p+0f}, {-0x1.99999a0000000p-2f, -0x1.083ab80000000p+0f, -0x1.3a71b80000000p+1f}, {-0x1.dbd4000000000p+0f, 0x1.0ccccc0000000p+1f, -0x1.369aa00000000p+1f}, {-0x1.f00ff00000000p-3f, -0x1.8000000000000p+0f, -0x1.ef275a0000000p-1f}, {0x3F800000, 0x3EBF5A19, 0x00000000, 0x3F2A9E7C}, {0x3F800000, 0x3EBF5A1A, 0x00000000, 0x3F2A9E74}},
    {"B4_w2", {0x1.8613180000000p+0f, 0x1.cccccc0000000p-1f, 0x1.79fc800000000p-1f}, {-0x1.873e8e0000000p-6f, 0x1.5e91660000000p+1f, 0x1.78af8c0000000p+1f}, {0x1.6666660000000p+0f, -0x1.6666660000000p+0f, 0x1.3333340000000p+0f}, {-0x1.4d1dcc0000000p+1f, 0x1.4e80f00000000p+1f, 0x1.99999a0000000p-1f}, {0x1.0699960000000p+0f, 0x1.5527240000000p+0f, 0x1.73e6a40000000p+1f}, {0x00000000, 0x3EB7FCC1, 0x3D836085, 0x405F413F}, {0x00000000, 0x3EB7FCC0, 0x3D836084, 0x405F413F}},
    {"B5_w0", {0x1.7333340000000p+1f, -0x1.99999a0000000p-4f, 0x1.0000000000000p+0f}, {0x1.0d92840000000p-4f, -0x1.614cb60000000p+1f, -0x1.8000000000000p+0f}, {0x1.cccccc0000000p-1f, -0x1.0ccccc0000000p+1f, -0x1.19999a0000000p+0f}, {0x1.59999a0000000p+1f, 0x1.6666660000000p+0f, -0x1.a62ebe0000000p+0f}, {0x1.40e6e20000000p-7f, 0x1.b1e61a0000000p+0f, 0x1.6287860000000p+1f}, {0x3E8776F3, 0x3EC34080, 0x3F1E5FC0, 0x3FB8D908}, {0x3E8776F0, 0x3EC34080, 0x3F1E5FC0, 0x3FB8D910}},
    {"B5_w1", {0x1.8000000000000p+0f, -0x1.3333340000000p+0f, -0x1.0000000000000p-1f}, {0x1.0000000000000p+0f, -0x1.3333340000000p-2f, 0x1.02c5b00000000p+1f}, {0x1.8000000000000p+0f, -0x1.cccccc0000000p-1f, 0x1.cccccc0000000p-1f}, {-0x1.99999a0000000p-1f, 0x1.3333340000000p-1f, -0x1.5d827e0000000p+1f}, {0x1.247d5e0000000p-3f, -0x1.59999a0000000p+1f, 0x1.8000000000000p+1f}, {0x00000000, 0x3F276F19, 0x3E42BEA4, 0x3E9FD900}, {0x00000000, 0x3F276F16, 0x3E42BEA2, 0x3E9FD908}},
    {"B6_w0", {0x1.0ccccc0000000p+1f, 0x1.19999a0000000p+0f, 0x1.99999a0000000p-4f}, {-0x1.3b11280000000p+0f, -0x1.4478780000000p+1f, 0x1.306d760000000p-6f}, {0x1.b876080000000p+0f, 0x1.d08e600000000p-2f, -0x1.05d4de0000000p+1f}, {0x1.14c0d80000000p+0f, 0x1.3333340000000p-2f, 0x1.efce660000000p+0f}, {0x1.0000000000000p-1f, -0x1.1747ae0000000p+1f, 0x1.4000000000000p+1f}, {0x3C829BEB, 0x3F718A9F, 0x00000000, 0x3F243AC0}, {0x3C829BEC, 0x3F718AA1, 0x00000000, 0x3F243AC0}},
    {"B6_w1", {-0x1.6666660000000p+0f, -0x1.26e44c0000000p+0f, 0x1.0000000000000p+0f}, {-0x1.b333340000000p+0f, 0x1.2c7bd00000000p+0f, 0x1.99999a0000000p-3f}, {0x1.99999a0000000p-2f, 0x1.2196c00000000p+1f, 0x1.790c7c0000000p+1f}, {-0x1.3333340000000p-2f, -0x1.633b060000000p-1f, -0x1.30d1400000000p-1f}, {-0x1.4000000000000p+1f, -0x1.11c47e0000000p-3f, -0x1.01abf60000000p+1f}, {0x3F800000, 0x00000000, 0x3F800000, 0x40B055EB}, {0x3F800000, 0x00000000, 0x3F800000, 0x40B055E7}},
    {"B6_w2", {-0x1.6666660000000p-1f, 0x1.09e3000000000p+1f, 0x1.100f2a0000000p+1f}, {-0x1.99999a0000000p-2f, 0x1.b333340000000p+0f, -0x1.fbabb00000000p+0f}, {-0x1.6666660000000p-1f, -0x1.403e480000000p-1f, 0x1.c194ea0000000p-1f}, {-0x1.c2455e0000000p-1f, 0x1.99999a0000000p-2f, 0x1.59999a0000000p+1f}, {-0x1.59999a0000000p+1f, 0x1.5b28640000000p-1f, 0x1.0000000000000p+0f}, {0x00000000, 0x3F049309, 0x3D11D9F0, 0x40CE4D5F}, {0x00000000, 0x3F04930A, 0x3D11D9F0, 0x40CE4D5E}},
    {"B7_w0", {0x1.3333340000000p-2f, 0x1.ade4960000000p+0f, 0x1.0ccccc0000000p+1f}, {-0x1.59999a0000000p+1f, -0x1.1ab4740000000p+0f, -0x1.2666660000000p+1f}, {0x1.4ccccc0000000p+1f, -0x1.6736960000000p-1f, -0x1.99999a0000000p-3f}, {0x1.9195f20000000p-2f, 0x1.034c660000000p+1f, -0x1.7593f80000000p+1f}, {0x1.bcb8d40000000p+0f, 0x1.3478140000000p+1f, -0x1.99999a0000000p-3f}, {0x3DACDC1A, 0x00000000, 0x3DA1CD6E, 0x418005FC}, {0x3DACDC1B, 0x00000000, 0x3DA1CD6F, 0x418005FC}},
    {"B7_w1", {-0x1.cccccc0000000p-1f, -0x1.3333340000000p+1f, -0x1.2434f80000000p-4f}, {0x1.99999a0000000p+0f, 0x1.e570c00000000p+0f, 0x1.e0e7220000000p+0f}, {0x1.0294d80000000p+1f, -0x1.05e2620000000p+0f, 0x1.38b0680000000p+0f}, {-0x1.4ccccc0000000p+1f, 0x1.7185380000000p+0f, 0x1.bfd4b00000000p-4f}, {-0x1.448f020000000p+0f, 0x1.3333340000000p-2f, -0x1.99999a0000000p-3f}, {0x3F528A47, 0x3E1238AC, 0x3F5B71D5, 0x3E888A40}, {0x3F528A48, 0x3E1238A8, 0x3F5B71D6, 0x3E888A40}},
    {"B7_w2", {-0x1.7cae0e0000000p+1f, -0x1.99999a0000000p+0f, -0x1.0000000000000p+0f}, {0x1.2666660000000p+1f, -0x1.6613120000000p-1f, 0x1.99999a0000000p+0f}, {-0x1.99999a0000000p-2f, 0x1.19999a0000000p+1f, -0x1.a6a44a0000000p+0f}, {0x1.b295f40000000p-1f, -0x1.52b7560000000p+1f, -0x1.0000000000000p+1f}, {-0x1.fa8a660000000p+0f, -0x1.99999a0000000p+0f, -0x1.5753660000000p+1f}, {0x00000000, 0x3E1EF24A, 0x3F198818, 0x416D0E9B}, {0x00000000, 0x3E1EF249, 0x3F198817, 0x416D0E9B}},
    {"C1_w0", {-0x1.e666660000000p+0f, -0x1.45ee880000000p+1f, 0x1.8aee400000000p-2f}, {0x1.04f9100000000p+0f, 0x1.6666660000000p+1f, 0x1.020c5e0000000p+1f}, {-0x1.bb6b200000000p+0f, 0x1.79e4760000000p-2f, 0x1.79c4520000000p+1f}, {0x1.6666660000000p+1f, -0x1.cccccc0000000p-1f, 0x1.cccccc0000000p+0f}, {0x1.cccccc0000000p+0f, 0x1.8ab2100000000p+0f, -0x1.3333340000000p+0f}, {0x3F800000, 0x3DBDD28A, 0x3E881CDD, 0x3EBB6C70}, {0x3F800000, 0x3DBDD289, 0x3E881CDC, 0x3EBB6C70}},
    {"C2_w0", {0x1.69f2480000000p+1f, 0x1.3043000000000p+1f, -0x1.cccccc0000000p+0f}, {0x1.4000000000000p+1f, -0x1.3b767a0000000p+1f, 0x1.0000000000000p-1f}, {0x1.4ccccc0000000p+1f, 0x1.4aa6400000000p-2f, -0x1.52a1c00000000p-5f}, {0x1.3333340000000p+1f, 0x1.3f52520000000p+1f, 0x1.635ab00000000p+1f}, {-0x1.4ed0f40000000p+0f, 0x1.4ccccc0000000p+1f, 0x1.d121fa0000000p-1f}, {0x3EDE2AEF, 0x3D89F824, 0x00000000, 0x409F5ADC}, {0x3EDE2AEF, 0x3D89F823, 0x00000000, 0x409F5ADC}},
    {"C2_w1", {0x1.2666660000000p+1f, 0x1.be3d500000000p-1f, 0x1.62c61c0000000p+1f}, {-0x1.3b291c0000000p+1f, -0x1.99999a0000000p-4f, -0x1.2fab3e0000000p+0f}, {-0x1.59999a0000000p+1f, 0x1.19999a0000000p+1f, 0x1.4000000000000p+1f}, {0x1.6666660000000p+1f, 0x1.2b961e0000000p+0f, -0x1.6666660000000p+1f}, {0x1.4143240000000p+1f, 0x1.ecbcc60000000p-1f, -0x1.3333340000000p-1f}, {0x3F800000, 0x3E407162, 0x3EF96E75, 0x40A3A6CB}, {0x3F800000, 0x3E407163, 0x3EF96E77, 0x40A3A6CB}},
    {"C3_w0", {0x1.0000000000000p+0f, -0x1.b2ec160000000p-1f, -0x1.58893a0000000p+0f}, {0x1.a86f300000000p-1f, -0x1.01e9c40000000p+0f, 0x1.3092fc0000000p-2f}, {-0x1.32a4940000000p+0f, -0x1.2666660000000p+1f, -0x1.3333340000000p-1f}, {-0x1.99999a0000000p-4f, 0x1.99999a0000000p-1f, 0x1.3333340000000p+1f}, {0x1.6334a40000000p+1f, 0x1.99999a0000000p-2f, 0x1.59999a0000000p+1f}, {0x3F0778C8, 0x00000000, 0x3ECDF4EE, 0x40B5FF9B}, {0x3F0778CA, 0x00000000, 0x3ECDF4EF, 0x40B5FF9B}},
    {"C3_w1", {0x1.4cfcea0000000p+1f, 0x1.30ced40000000p+1f, -0x1.19999a0000000p+1f}, {0x1.0000000000000p-1f, -0x1.6666660000000p-1f, 0x1.532acc0000000p+1f}, {0x1.c3a2260000000p-1f, 0x1.d3fab80000000p-1f, 0x1.19999a0000000p+1f}, {0x1.3333340000000p-1f, 0x1.e666660000000p+0f, -0x1.6666660000000p-1f}, {0x1.e666660000000p+0f, 0x1.769f7a0000000p+1f, -0x1.3333340000000p-2f}, {0x3F800000, 0x3E0C8D69, 0x3EFC143C, 0x4092C41A}, {0x3F800000, 0x3E0C8D6C, 0x3EFC1441, 0x4092C41A}},
    {"C4_w0", {0x1.1952660000000p+0f, -0x1.46c59a0000000p-3f, 0x1.19999a0000000p+0f}, {-0x1.77caf40000000p+1f, 0x1.c97cb00000000p-1f, 0x1.8000000000000p+0f}, {-0x1.0000000000000p-1f, -0x1.0ccccc0000000p+1f, 0x1.9e5d2c0000000p+0f}, {0x1.4ccccc0000000p+0f, -0x1.c323fa0000000p+0f, -0x1.b333340000000p+0f}, {0x1.3333340000000p-1f, 0x1.06682c0000000p+1f, 0x1.4000000000000p+1f}, {0x3EF954DA, 0x00000000, 0x3F023EE1, 0x403AC04E}, {0x3EF954DB, 0x00000000, 0x3F023EE1, 0x403AC04D}},
    {"C4_w1", {-0x1.b1811a0000000p+0f, -0x1.27be6a0000000p+1f, 0x1.07f35e0000000p+0f}, {0x1.5716d80000000p+1f, 0x1.6902700000000p+1f, 0x1.99ee120000000p-4f}, {-0x1.f0e61c0000000p-2f, 0x1.0000000000000p+1f, 0x1.685b020000000p+1f}, {-0x1.0000000000000p+0f, 0x1.b333340000000p+0f, -0x1.34d4da0000000p+1f}, {-0x1.3b3f6e0000000p+1f, -0x1.07d5b40000000p+1f, 0x1.99999a0000000p-2f}, {0x3F800000, 0x3BC388D5, 0x00000000, 0x40E72ABA}, {0x3F800000, 0x3BC388BA, 0x00000000, 0x40E72ABA}},
    {"C4_w2", {0x1.c57e740000000p+0f, -0x1.3333340000000p-2f, 0x1.cf1dc40000000p+0f}, {0x1.3e3f680000000p-1f, -0x1.3333340000000p-1f, -0x1.99999a0000000p+0f}, {0x1.19999a0000000p+1f, 0x1.3333340000000p+1f, -0x1.64a72e0000000p+1f}, {-0x1.d347120000000p+0f, -0x1.00d12a0000000p+0f, -0x1.1a1aa60000000p+0f}, {-0x1.b9c3e40000000p-2f, 0x1.99999a0000000p+0f, 0x1.5a28d40000000p+1f}, {0x3F800000, 0x3E2BBD85, 0x3EABBD80, 0x41984FC6}, {0x3F800000, 0x3E2BBD85, 0x3EABBD81, 0x41984FC6}},
    {"C5_w0", {0x1.52e0340000000p+1f, -0x1.99999a0000000p-4f, 0x1.1e9db00000000p+1f}, {0x1.795fd00000000p+1f, 0x1.99999a0000000p-3f, -0x1.fa29560000000p+0f}, {0x1.1fa3a40000000p+1f, -0x1.d517de0000000p+0f, -0x1.56ad3c0000000p+0f}, {0x1.19999a0000000p+1f, -0x1.b4ecc60000000p+0f, 0x1.ba48280000000p-1f}, {0x1.19999a0000000p+0f, 0x1.35b0f00000000p+1f, -0x1.7333340000000p+1f}, {0x3F6B64A9, 0x3F2C7301, 0x3EA719FE, 0x4134ED44}, {0x3F6B64A8, 0x3F2C7302, 0x3EA719FD, 0x4134ED43}},
    {"C5_w1", {0x1.14666c0000000p+1f, -0x1.a77ce40000000p+0f, 0x1.6666660000000p+1f}, {-0x1.32170c0000000p-3f, 0x1.19999a0000000p+1f, -0x1.6666660000000p+1f}, {-0x1.bdd84c0000000p-3f, 0x1.2666660000000p+1f, -0x1.99999a0000000p-1f}, {0x1.0f12de0000000p+1f, -0x1.15d5c60000000p-1f, -0x1.d727580000000p+0f}, {-0x1.08e0bc0000000p-1f, 0x1.5d60ba0000000p+1f, 0x1.59999a0000000p+1f}, {0x3F800000, 0x3F067021, 0x3C46C386, 0x40D0AF54}, {0x3F800000, 0x3F067022, 0x3C46C388, 0x40D0AF54}},
    {"C6_w0", {-0x1.544ff20000000p+1f, -0x1.0d28ac0000000p-2f, -0x1.6666660000000p+1f}, {-0x1.422b280000000p+1f, 0x1.3033460000000p-2f, 0x1.6666660000000p-1f}, {-0x1.4000000000000p+1f, 0x1.64597c0000000p+1f, -0x1.fe80580000000p-1f}, {-0x1.9667c60000000p+0f, -0x1.9bf44a0000000p-1f, 0x1.6ec53e0000000p+0f}, {0x1.4abe2c0000000p+1f, 0x1.d873d00000000p-3f, 0x1.500af60000000p+1f}, {0x3F3AC00A, 0x3F302C1F, 0x00000000, 0x4132FBFC}, {0x3F3AC00B, 0x3F302C20, 0x00000000, 0x4132FBFC}},
    {"C6_w1", {0x1.4dfa220000000p+0f, -0x1.3333340000000p-2f, -0x1.5d0fd60000000p+1f}, {0x1.c7a1400000000p+0f, 0x1.4000000000000p+1f, 0x1.0e32200000000p-4f}, {0x1.3978c80000000p+1f, 0x1.99999a0000000p-4f, 0x1.19999a0000000p+0f}, {0x1.023f640000000p+0f, 0x1.59999a0000000p+1f, -0x1.4f99e00000000p+1f}, {-0x1.5fd5a60000000p+1f, -0x1.e1d8620000000p+0f, 0x1.0ee5f80000000p-3f}, {0x3F800000, 0x3F79EA95, 0x3CC2AD5E, 0x3FE2F3C8}, {0x3F800000, 0x3F79EA96, 0x3CC2AD46, 0x3FE2F3C8}},
    {"C6_w2", {0x1.0ccccc0000000p+1f, 0x1.5b22d60000000p-1f, -0x1.b333340000000p+0f}, {-0x1.6666660000000p+1f, 0x1.e666660000000p+0f, -0x1.352f100000000p+1f}, {-0x1.cccccc0000000p+0f, 0x1.bb24660000000p+0f, -0x1.cc58fc0000000p-2f}, {-0x1.b333340000000p+0f, 0x1.b467c40000000p+0f, -0x1.2897b40000000p+1f}, {0x1.39abc20000000p+1f, 0x1.cccccc0000000p+0f, 0x1.0000000000000p+1f}, {0x3F800000, 0x3F4622CF, 0x3DCCCA70, 0x4116EDAF}, {0x3F800000, 0x3F4622D1, 0x3DCCCA72, 0x4116EDAE}},
    {"C7_w0", {-0x1.3333340000000p+0f, -0x1.0000000000000p+0f, 0x1.643e160000000p+1f}, {-0x1.632c6e0000000p+1f, 0x1.9ff2cc0000000p-3f, 0x1.3333340000000p-1f}, {-0x1.f5332a0000000p+0f, -0x1.0ccccc0000000p+1f, 0x1.f738840000000p-1f}, {-0x1.ecff000000000p+0f, -0x1.19999a0000000p+0f, 0x1.4ccccc0000000p+0f}, {-0x1.850a680000000p+0f, -0x1.99999a0000000p-3f, 0x1.358c400000000p-1f}, {0x3F22B991, 0x00000000, 0x3F7557A3, 0x40993D6E}, {0x3F22B9AE, 0x00000000, 0x3F7557D4, 0x40993D6D}},
    {"C7_w1", {0x1.99999a0000000p-3f, 0x1.0000000000000p+0f, -0x1.0ccccc0000000p+1f}, {0x1.cccccc0000000p-1f, -0x1.7333340000000p+1f, 0x1.3333340000000p-1f}, {-0x1.1e5b1e0000000p-1f, -0x1.6666660000000p+0f, 0x1.19999a0000000p+0f}, {0x1.01000e0000000p+1f, 0x1.19999a0000000p+1f, -0x1.98e6cc0000000p+0f}, {0x1.027cec0000000p+0f, -0x1.b333340000000p+0f, -0x1.4ef76a0000000p-3f}, {0x3F15D08C, 0x3F3D3493, 0x3E8596DA, 0x40457C1E}, {0x3F15D08D, 0x3F3D3493, 0x3E8596DA, 0x40457C1D}},
    {"C7_w2", {0x1.056e3c0000000p+0f, 0x1.4806900000000p-1f, 0x1.cccccc0000000p+0f}, {-0x1.668cb00000000p-1f, -0x1.21b0800000000p+1f, -0x1.9d18200000000p+0f}, {-0x1.9fda000000000p+0f, -0x1.99999a0000000p+0f, 0x1.9d2fa60000000p-1f}, {0x1.4ccccc0000000p+0f, 0x1.e666660000000p+0f, -0x1.3828a40000000p+1f}, {0x1.a9fc220000000p-1f, 0x1.5122bc0000000p-5f, -0x1.cccccc0000000p+0f}, {0x3F800000, 0x3D29F241, 0x3F22FB5E, 0x4010D572}, {0x3F800000, 0x3D29F242, 0x3F22FB5F, 0x4010D572}},
    {"par_w0", {0x1.4853be0000000p+1f, -0x1.99999a0000000p+0f, -0x1.b3feec0000000p+0f}, {0x1.2d64400000000p+0f, 0x1.d113fe0000000p-1f, -0x1.51f0140000000p-2f}, {-0x1.4289b60000000p-1f, 0x1.8000000000000p+0f, 0x1.5e70b80000000p-4f}, {0x1.2d64400000000p+1f, 0x1.d113fe0000000p+0f, -0x1.51f0140000000p-1f}, {0x1.6666660000000p+0f, 0x1.7333340000000p+1f, -0x1.8000000000000p+0f}, {0x00000000, 0x3EA97950, 0x00000000, 0x41B00152}, {0x00000000, 0x3EA9794F, 0x00000000, 0x41B00152}},
    {"par_w1", {0x1.354b420000000p+0f, -0x1.4ccccc0000000p+1f, 0x1.e666660000000p+0f}, {-0x1.3403920000000p+0f, -0x1.0000000000000p+0f, 0x1.39d3120000000p-1f}, {-0x1.36b3fe0000000p+1f, -0x1.9068200000000p+0f, -0x1.b333340000000p+0f}, {-0x1.39f7720000000p+0f, -0x1.8000000000000p+0f, 0x1.99999a0000000p-2f}, {0x1.1afe040000000p-6f, 0x1.7333340000000p+1f, 0x1.4b2fc20000000p+0f}, {0x3EA5F6D1, 0x00000000, 0x3DD06C2A, 0x41D5ABB3}, {0x3EA5F6D1, 0x00000000, 0x3DD06C27, 0x41D5ABB3}},
    {"par_w2", {-0x1.6666660000000p+1f, -0x1.0000000000000p+0f, 0x1.45f4b80000000p+1f}, {-0x1.6e43540000000p+0f, -0x1.0ccccc0000000p+0f, -0x1.7333340000000p+0f}, {-0x1.b333340000000p+0f, 0x1.99999a0000000p-2f, 0x1.8000000000000p+0f}, {-0x1.6e43540000000p+1f, -0x1.0ccccc0000000p+1f, -0x1.7333340000000p+1f}, {-0x1.0000000000000p+0f, 0x1.4ccccc0000000p+0f, 0x1.0891520000000p+1f}, {0x3F1B69AF, 0x3F11B0A7, 0x3EDC9EB2, 0x40354B70}, {0x3F1B69A6, 0x3F11B0A9, 0x3EDC9EAE, 0x40354B70}},
    {"par_w3", {-0x1.d3db260000000p+0f, 0x1.2022660000000p+1f, -0x1.b333340000000p+0f}, {0x1.c0d3ec0000000p-1f, 0x1.19999a0000000p+0f, 0x1.6c5ea60000000p+0f}, {0x1.3333340000000p-1f, -0x1.d5c2b20000000p-1f, -0x1.19999a0000000p+0f}, {0x1.c0d3ec0000000p+0f, 0x1.19999a0000000p+1f, 0x1.6c5ea60000000p+1f}, {0x1.4ccccc0000000p+1f, 0x1.59999a0000000p+1f, 0x1.01f6e40000000p+1f}, {0x00000000, 0x3D5EF040, 0x3C0830F2, 0x4181D5C6}, {0x00000000, 0x3D5EF034, 0x3C0830EB, 0x4181D5C6}},
    {"par_w4", {0x1.4000000000000p+1f, -0x1.f8aa760000000p+0f, -0x1.8df8c00000000p-2f}, {-0x1.e666660000000p-1f, -0x1.3941780000000p-2f, 0x1.2666660000000p+0f}, {0x1.8dc6740000000p-1f, -0x1.b35d660000000p-1f, 0x1.9c7a600000000p-1f}, {-0x1.e666660000000p+0f, -0x1.3941780000000p-1f, 0x1.2666660000000p+1f}, {0x1.b878ae0000000p-3f, -0x1.99999a0000000p-2f, -0x1.db02ce0000000p+0f}, {0x3F800000, 0x3D9C5A0E, 0x3EA2679D, 0x401B7856}, {0x3F800000, 0x3D9C5A0F, 0x3EA2679E, 0x401B7855}},
    {"zero_length_C5_w1", {0x1.0000000000000p-2f, 0x1.0000000000000p-1f, 0x1.0000000000000p+0f}, {0x0.0p+0f, 0x0.0p+0f, 0x0.0p+0f}, {0x0.0p+0f, 0x0.0p+0f, 0x0.0p+0f}, {0x1.0000000000000p+0f, 0x0.0p+0f, 0x0.0p+0f}, {0x0.0p+0f, 0x1.0000000000000p+0f, 0x0.0p+0f}, {0x3F800000, 0x3E800000, 0x3F000000, 0x3F800000}, {0x3F800000, 0x3E800000, 0x3F000000, 0x3F800000}},
};

class SegmentTriangleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The query loads this as its unit: the numerator of 1/det, the limit for r and for s + t, the
    // r of the end point, and the 1 in s = 1 - t. The expected values hold only for the constants
    // stored here.
    stf32(guest_data::FloatOne, 1.0f);
    // The factor on the linear terms b0, b1 and b2 when the quadratic is evaluated inside the
    // triangle, so only the A1 region depends on it.
    stf32(guest_data::FloatTwo, 2.0f);
    // The query treats the segment as parallel when (D.N)^2 is below this times |N|^2 |D|^2. With
    // 0.001 the sine of the angle to the plane is below about 0.0316, which is roughly 1.8
    // degrees.
    stf32(guest_data::SegmentParallelTolerance, 0.001f);
  }
  // The fourth lanes are distinct powers of two, so a sum or difference in a captured record shows
  // which vectors went into it: corner + edge0 gives 1 + 2 = 3, edge1 - edge0 gives 4 - 2 = 2, and
  // the segment's end point gives 8 + 16 = 24. They take no part in the query's own coefficients,
  // which use x, y and z alone.
  void put_inputs(Vec3 s, Vec3 d, Vec3 p, Vec3 e0, Vec3 e1) {
    put_floats(kSegment + SegmentDesc::kOrigin, {s.x, s.y, s.z, 8.0f});
    put_floats(kSegment + SegmentDesc::kDirection, {d.x, d.y, d.z, 16.0f});
    put_floats(kRect + Triangle::kCorner, {p.x, p.y, p.z, 1.0f});
    put_floats(kRect + Triangle::kEdge0, {e0.x, e0.y, e0.z, 2.0f});
    put_floats(kRect + Triangle::kEdge1, {e1.x, e1.y, e1.z, 4.0f});
  }
  // Returns the first row whose label starts with the prefix, so "A4" gives A4_w0 and not A4_w1.
  // That is enough for scripted tests, where the region matters but the row's expected numbers do
  // not.
  const Case& find(const char* prefix) {
    for (const Case& k : kCases)
      if (std::strncmp(k.region, prefix, std::strlen(prefix)) == 0) return k;
    // ADD_FAILURE marks the test as failed without leaving the function, so a row must still be
    // returned for the reference to be valid.
    ADD_FAILURE() << prefix;
    return kCases[0];
  }
  // Leaves the inputs as they are in guest memory, so put_inputs must come first. Passing 0 for an
  // output makes the query skip that write.
  double run(uint32_t out_r = kOutR, uint32_t out_s = kOutS, uint32_t out_t = kOutT) {
    EXPECT_EQ(call_std(SegmentTriangle_SqrDistance, kSegment, kRect, out_r, out_s, out_t), 0);
    // The distance comes back on the x87 stack and has to be popped on each run. The query pushes
    // the absolute value of a float widened to double, so narrowing it again for a bit comparison
    // loses nothing.
    return c.fpop();
  }

  // Scripted sub-queries: call i (from 1, across both) answers distance[i - 1] and writes
  // i + 0.25 and i + 0.5 through its two out-pointers; each call's return address, argument
  // words and the record or point it was given (eight floats) are kept.
  struct SubCall {
    // Identifies the call site, since the query passes a fixed return address for each one. This
    // tells apart calls that go to the same sub-query with the same kind of arguments.
    uint32_t ret;
    // Their meaning depends on the callee: segment then edge record for the segment-segment query,
    // point then triangle for the point-triangle query.
    uint32_t first, second;
    // A copy taken during the call. The query builds each edge in the same frame slot, and each
    // point in another, so reading through the saved address afterwards would show later contents.
    std::vector<float> shape;
  };
  // Its size is also the index of the next scripted answer, so it must be cleared between runs. If
  // five entries were left over, the next run's first call would count as call 6 and write 6.25
  // and 6.5.
  std::vector<SubCall> sub_calls;
  void script(std::vector<float> distances) {
    // distances is captured by value because the handler runs after script() has returned. Both
    // fakes hold a copy of this lambda but append to the same log, which is what makes the
    // numbering run across both sub-queries.
    auto answer = [this, distances](GuestContext& g, const FakeCall& k, bool point) {
      // Taken before the push below, so it counts from 0 and the first call writes 1.25 and 1.5.
      size_t i = sub_calls.size();
      // The query builds the point as argument 0 of the point-triangle call, but the edge record
      // as argument 1 of the segment-segment call.
      uint32_t shape = point ? k.args[0] : k.args[1];
      // A point is one vector of four lanes; an edge record is two, the origin followed by the
      // direction.
      sub_calls.push_back({k.ret, k.args[0], k.args[1], floats_at(shape, point ? 4 : 8)});
      // The whole part of an output names the call that won and the fraction names the pointer it
      // was written through. Quarters and halves are exact in a float, so the tests can compare
      // with equality.
      stf32(k.args[2], static_cast<float>(i + 1) + 0.25f);
      stf32(k.args[3], static_cast<float>(i + 1) + 0.5f);
      // A call beyond the scripted list answers a distance large enough to lose to the scripted
      // ones, and it still appears in the log, where the comparison of return addresses catches
      // it.
      g.fpush(i < distances.size() ? distances[i] : 1e9f);
    };
    // The query reaches its sub-queries by guest address through icall_cdecl, so a fake placed at
    // that address receives the call with its return address and arguments.
    fake(guest_addr::SegmentSegment_SqrDistance, "SegmentSegment_SqrDistance")
        .does([answer](GuestContext& g, const FakeCall& k) { answer(g, k, false); });
    fake(guest_addr::PointTriangle_SqrDistance, "PointTriangle_SqrDistance")
        .does([answer](GuestContext& g, const FakeCall& k) { answer(g, k, true); });
  }
  // Comparing the whole list checks the order and the number of calls at once: an additional or a
  // missing call changes its length.
  std::vector<uint32_t> rets() const {
    std::vector<uint32_t> out;
    for (const SubCall& k : sub_calls) out.push_back(k.ret);
    return out;
  }
};

// Nothing is scripted here, so the bits depend on the query and its sub-queries together.
// Regrouping a sum in either can move the last bit and fail a row even when the mathematics is
// unchanged.
TEST_F(SegmentTriangleTest, EveryRegionAtBothPrecisions) {
  for (const Case& k : kCases) {
    for (uint16_t cw : {kCwDouble, kCwSingle}) {
      // Must be set before the run, as it selects the precision of the arithmetic and with it
      // which column of the row applies.
      c.g_fpu_cw = cw;
      const Expected& want = cw == kCwDouble ? k.wide : k.narrow;
      put_inputs(k.s, k.d, k.p, k.e0, k.e1);
      double q = run();
      // These are EXPECT checks, so one wrong row does not hide the rest, and the label and
      // control word say which run differed.
      EXPECT_EQ(bits(static_cast<float>(q)), want.q) << k.region << " cw " << cw;
      EXPECT_EQ(ld32(kOutR), want.r) << k.region << " cw " << cw;
      EXPECT_EQ(ld32(kOutS), want.s) << k.region << " cw " << cw;
      EXPECT_EQ(ld32(kOutT), want.t) << k.region << " cw " << cw;
    }
  }
}

// A segment in a plane parallel to the triangle (zero triple product): edge0, edge1, the third
// edge, then the origin and the end point, each record and point with all four components.
TEST_F(SegmentTriangleTest, ParallelCaseMeasuresFiveCandidatesInOrder) {
  // The normal is (0, 0, 6) and the direction has no z, so the triple product is 0. The threshold
  // is 36 * 2 * 0.001 = 0.072, and 0 >= 0.072 is false, which selects the parallel path.
  put_inputs({0, 0, 1}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  // The best distance starts at 5, 6 does not beat it, and 4 from the third edge does. The NaN
  // from the origin and the equal 4 from the end point then both fail the strict comparison.
  script({5, 6, 4, kNaN, 4});
  EXPECT_EQ(run(), 4.0);
  EXPECT_EQ(rets(), (std::vector<uint32_t>{0x224D29, 0x224D7A, 0x224EF5, 0x224F84, 0x22508E}));
  // The third edge wins: its parameter is t, and s = U - t; the later equal end point does not.
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{3.25f, -2.5f, 3.5f}));
  // An ASSERT, because the indexing below would run past the vector if fewer calls had been
  // logged.
  ASSERT_EQ(sub_calls.size(), 5u);
  // The three edge calls pass the caller's segment itself as their first argument, while the two
  // point calls pass the caller's triangle as their second; neither is copied into the frame.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sub_calls[i].first, kSegment);
  for (int i = 3; i < 5; ++i) EXPECT_EQ(sub_calls[i].second, kRect);
  // Corner and edge0, each with its fourth lane: 1 for the corner and 2 for the edge.
  EXPECT_EQ(sub_calls[0].shape, (std::vector<float>{0, 0, 0, 1, 2, 0, 0, 2}));
  EXPECT_EQ(sub_calls[1].shape, (std::vector<float>{0, 0, 0, 1, 0, 3, 0, 4}));
  // The third edge starts at corner + edge0 = (2, 0, 0, 3) and runs along edge1 - edge0 = (-2, 3,
  // 0, 2). Its parameter therefore grows towards the corner at edge1, which is why it is t and s
  // is 1 - t.
  EXPECT_EQ(sub_calls[2].shape, (std::vector<float>{2, 0, 0, 3, -2, 3, 0, 2}));
  EXPECT_EQ(sub_calls[3].shape, (std::vector<float>{0, 0, 1, 8}));
  // The end point is origin + direction = (1, 1, 1), with 8 + 16 = 24 in the fourth lane.
  EXPECT_EQ(sub_calls[4].shape, (std::vector<float>{1, 1, 1, 24}));

  // Restarts the numbering at call 1; the inputs stay in place, so the same five calls follow.
  sub_calls.clear();
  script({4, 4, 4, 4, 4});  // all equal: edge0 stays with t = 0
  EXPECT_EQ(run(), 4.0);
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{1.25f, 1.5f, 0.0f}));
  sub_calls.clear();
  script({4, 4, 4, 4, 3});  // the end point strictly nearest
  EXPECT_EQ(run(), 3.0);
  // r is the unit constant and not a scripted value, because a point candidate fixes r itself.
  // Only s and t come from call 5, as 5.25 and 5.5.
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{1.0f, 5.25f, 5.5f}));
  sub_calls.clear();
  script({kNaN, 1, 1, 1, 1});  // a NaN first candidate stays
  // The first distance is stored without a comparison, and NaN > 1 is false for the four that
  // follow, so none of them can replace it.
  EXPECT_TRUE(std::isnan(run()));
  EXPECT_EQ(floats_at(kOutR, 3), (std::vector<float>{1.25f, 1.5f, 0.0f}));
}

// The regions' calls with their return addresses, and the winner among equal and nearer
// candidates (scripted call i writes i + 0.25 and i + 0.5).
TEST_F(SegmentTriangleTest, RegionCallsAndTies) {
  // One scripted run: the region that picks the geometry, the answers to hand out in call order,
  // the return addresses expected, and the resulting r, s, t and distance.
  struct Row {
    const char* region;
    std::vector<float> distances;
    std::vector<uint32_t> rets;
    std::vector<float> rst;
    float q;
  };
  // Negative values of s are expected: the third edge sets s = 1 - t, and a scripted t of 1.5
  // gives -0.5, while 2.5 gives -1.5. A point that wins puts 0 (group B) or 1 (group C) in r, as
  // in B3, where call 2 gives 0, 2.25, 2.5. On a tie the earlier candidate stays: in B7 the third
  // edge and the origin both answer 2, and the third edge is kept.
  const std::vector<Row> rows = {
      {"A2", {3}, {0x2239D3}, {1.25f, 1.5f, 0}, 3},
      {"A3", {3}, {0x22394A}, {1.25f, 0, 1.5f}, 3},
      {"A4", {3, 2}, {0x22387F, 0x2238FB}, {2.25f, 2.5f, 0}, 2},
      {"A5", {2}, {0x223FCD}, {1.25f, -0.5f, 1.5f}, 2},
      {"A6", {3, 3}, {0x223CE4, 0x223E43}, {1.25f, 1.5f, 0}, 3},
      {"A6", {3, 2}, {0x223CE4, 0x223E43}, {2.25f, -1.5f, 2.5f}, 2},
      {"A7", {3, 4}, {0x223B44, 0x223E43}, {1.25f, 0, 1.5f}, 3},
      {"B1", {7}, {0x223365}, {0, 1.25f, 1.5f}, 7},
      {"B2", {3, 3}, {0x2232F3, 0x2237AB}, {1.25f, 1.5f, 0}, 3},
      {"B3", {3, 2}, {0x223242, 0x2237AB}, {0, 2.25f, 2.5f}, 2},
      {"B4", {3, 2, 1}, {0x223125, 0x2231A1, 0x223225}, {0, 3.25f, 3.5f}, 1},
      {"B5", {3, 4}, {0x223757, 0x2237AB}, {1.25f, -0.5f, 1.5f}, 3},
      {"B6", {3, 4, 5}, {0x22346E, 0x2235CD, 0x223225}, {1.25f, 1.5f, 0}, 3},
      {"B7", {3, 2, 2}, {0x2233EE, 0x2235CD, 0x223225}, {2.25f, -1.5f, 2.5f}, 2},
      {"C1", {7}, {0x22454A}, {1, 1.25f, 1.5f}, 7},
      {"C2", {3, 2}, {0x224394, 0x22447F}, {1, 2.25f, 2.5f}, 2},
      {"C3", {3, 3}, {0x22422C, 0x224317}, {1.25f, 0, 1.5f}, 3},
      {"C4", {3, 2, 2}, {0x224084, 0x224100, 0x22508E}, {2.25f, 2.5f, 0}, 2},
      {"C5", {3, 2}, {0x224BBF, 0x224CB5}, {1, 2.25f, 2.5f}, 2},
      {"C6", {kNaN, 1, 1}, {0x224813, 0x22496F, 0x22508E}, {1.25f, 1.5f, 0}, kNaN},
      {"C7", {3, 3, 2}, {0x2245DC, 0x224738, 0x22508E}, {1, 3.25f, 3.5f}, 2},
  };
  for (const Row& row : rows) {
    // The row's vectors only steer the query into the wanted region. Its wide and narrow values
    // are not used, since the distances are scripted.
    const Case& k = find(row.region);
    put_inputs(k.s, k.d, k.p, k.e0, k.e1);
    // Needed for each row, as the logged calls of the previous one would shift the scripted
    // answers.
    sub_calls.clear();
    script(row.distances);
    double q = run();
    // Used by the C6 row, whose first edge answers NaN: EXPECT_EQ would fail there even when the
    // query returns the NaN it should.
    if (std::isnan(row.q)) {
      EXPECT_TRUE(std::isnan(q)) << row.region;
    } else {
      EXPECT_EQ(q, row.q) << row.region;
    }
    EXPECT_EQ(rets(), row.rets) << row.region;
    EXPECT_EQ(floats_at(kOutR, 3), row.rst) << row.region;
  }
  // The interior along the segment makes no sub-query.
  sub_calls.clear();
  // For r, s and t all in range the query evaluates the quadratic itself, so A1 is the one
  // combination of group and region without a call.
  const Case& inside = find("A1");
  put_inputs(inside.s, inside.d, inside.p, inside.e0, inside.e1);
  // The empty script still installs both fakes, so a call to either sub-query would be logged and
  // make the check below fail.
  script({});
  run();
  EXPECT_TRUE(sub_calls.empty());
}

// Null out-pointers skip only their own value; the order is r, s, t.
TEST_F(SegmentTriangleTest, OutPointers) {
  // A1 needs no sub-queries, so nothing is scripted. Its wide and narrow bits are identical, so
  // comparing with wide does not depend on which of the two precisions is in force.
  const Case& k = find("A1");
  put_inputs(k.s, k.d, k.p, k.e0, k.e1);
  // A marker in each output word, so that a skipped write can be told from a write: with only outS
  // passed, r and t must still read 7.
  put_floats(kOutR, {7, 7, 7});
  run(0, kOutS, 0);
  EXPECT_EQ(ldf32(kOutR), 7.0f);
  EXPECT_EQ(ld32(kOutS), k.wide.s);
  EXPECT_EQ(ldf32(kOutT), 7.0f);
  // With the same address given three times, each write replaces the one before, so what remains
  // is the last one, t. This fixes the order of the writes.
  run(kOutR, kOutR, kOutR);
  EXPECT_EQ(ld32(kOutR), k.wide.t);
  // With no outputs at all the distance is still computed and returned.
  EXPECT_EQ(bits(static_cast<float>(run(0, 0, 0))), k.wide.q);
}

}  // namespace segment_triangle_test
