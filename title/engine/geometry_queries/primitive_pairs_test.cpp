/*
 * Checks the squared distance and the parameters s, t, u and v that the triangle-rectangle and
 * rectangle-rectangle queries report. The case tables and the hand-worked shapes go through the
 * segment-shape queries unscripted, while the other tests script those queries so that row order,
 * segment records and parameter mapping show directly in the results. A test writes both shapes to
 * fixed guest addresses, calls through run, which takes the distance off the FPU stack, and then
 * reads the outputs at kOut. A scripted test calls script before each run, because the scripted
 * distances and parameters are tied to the number of the call.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/geometry_queries/geometry_test_support.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace primitive_pairs_test {

using namespace geometry_test_support;

constexpr uint32_t kFirst = 0x500000;
constexpr uint32_t kSecond = 0x500100;
constexpr uint32_t kOut = 0x500200;  // s, t, u, v

// Serves for both kinds of primitive: a triangle and a rectangle are each a corner and two edges,
// with points at corner + s * e0 + t * e1. Only the query that is called decides whether the far
// half of the parallelogram belongs to the shape.
struct Shape {
  Vec3 corner, e0, e1;
};
// One case per winning row, worked out apart from this code from the formulas of the pair
// queries and of the segment-shape queries they run (unit 1, factor 2, tolerance 1/1000): s, t,
// u, v and the squared distance as bit patterns, at 53-bit and 24-bit x87 precision control.
struct Expected {
  // Float bit patterns in the order in which the outputs lie at kOut. A side with a fixed
  // parameter shows up as 0x00000000 or 0x3F800000 (1.0).
  std::vector<uint32_t> stuv;
  // The squared distance as float bits. It is not the parameter q of the segment queries, which
  // ends up in t or v.
  uint32_t q;
};
struct Case {
  // The label printed on failure. It counts from 1, like the call site numbers, so "row 3" is
  // index 2 of the row table.
  const char* row;
  Shape first, second;
  Expected wide, narrow;
};
// Each second shape has e1 = (e0.y, -e0.x, 0), so the products in the dot product of its edges
// cancel and it is a true rectangle; the first shape's edges are free. Row 3 is the triangle's
// slanted side, where s is 1 - tau and t is tau: 0x3F795380 is about 0.9739 and 0x3CD58FFB about
// 0.0261, which add up to 1. Keep the edges at right angles when adding a case.
const Case kTriangleRectangleCases[] = {
    {"row 1", {{-0x1.5c370c0000000p-1f, 0x1.fca77a0000000p+0f, 0x1.6666660000000p+1f}, {0x1.9e79bc0000000p-3f, 0x1.4159820000000p+1f, -0x1.99999a0000000p-4f}, {-0x1.3333340000000p-1f, 0x1.4f8aee0000000p+1f, 0x1.31111e0000000p+1f}}, {{-0x1.a9f66a0000000p+0f, 0x1.b333340000000p+0f, -0x1.3333340000000p-1f}, {-0x1.6666660000000p+0f, 0x1.71cb540000000p+1f, -0x1.3333340000000p-1f}, {0x1.71cb540000000p+1f, 0x1.6666660000000p+0f, 0x0.0p+0f}}, {{0x3E1A1CA9, 0x00000000, 0x00000000, 0x3EBFCD25}, 0x4137B714}, {{0x3E1A1CAA, 0x00000000, 0x00000000, 0x3EBFCD26}, 0x4137B714}},
    {"row 2", {{0x1.830a520000000p+0f, 0x1.0fc6c20000000p+1f, 0x1.99999a0000000p-1f}, {0x1.0000000000000p+0f, 0x1.b333340000000p+0f, 0x1.6d05600000000p+0f}, {0x1.2666660000000p+1f, -0x1.3333340000000p-1f, -0x1.fc66240000000p-1f}}, {{0x1.8000000000000p+1f, -0x1.68ba8e0000000p+1f, -0x1.0793ac0000000p+1f}, {-0x1.0a33d40000000p+0f, -0x0.0p+0f, 0x1.19999a0000000p+1f}, {-0x0.0p+0f, 0x1.0a33d40000000p+0f, 0x0.0p+0f}}, {{0x00000000, 0x3F524103, 0x3F305C1B, 0x3F800000}, 0x41525A64}, {{0x00000000, 0x3F524104, 0x3F305C1C, 0x3F800000}, 0x41525A64}},
    {"row 3", {{0x1.99999a0000000p+0f, 0x1.e3b0cc0000000p-1f, 0x1.02e9320000000p-2f}, {-0x1.a67f8e0000000p+0f, -0x1.59999a0000000p+1f, 0x1.0971480000000p-1f}, {0x1.99999a0000000p-4f, -0x1.448e900000000p+1f, -0x1.a0297e0000000p+0f}}, {{-0x1.95a5380000000p-1f, -0x1.2e0fde0000000p+0f, 0x1.ca01620000000p-4f}, {0x1.3333340000000p-1f, -0x1.56c4bc0000000p+1f, 0x1.3333340000000p-2f}, {-0x1.56c4bc0000000p+1f, -0x1.3333340000000p-1f, 0x0.0p+0f}}, {{0x3F795380, 0x3CD58FFB, 0x3E92A660, 0x00000000}, 0x3F2F760E}, {{0x3F795380, 0x3CD58FFC, 0x3E92A660, 0x00000000}, 0x3F2F760E}},
    {"row 4", {{0x1.3787000000000p-1f, -0x1.99999a0000000p-2f, -0x1.8f96bc0000000p+0f}, {-0x1.884bae0000000p+0f, -0x1.791fd60000000p+1f, -0x1.3333340000000p-1f}, {0x1.084f9e0000000p-7f, -0x1.1a6ee40000000p+1f, 0x1.181a300000000p+1f}}, {{-0x1.93622a0000000p+0f, 0x1.7aa7700000000p+0f, -0x1.82cd460000000p-2f}, {0x1.5bf2da0000000p+0f, -0x1.fa48ae0000000p+0f, -0x1.cccccc0000000p-1f}, {-0x1.fa48ae0000000p+0f, -0x1.5bf2da0000000p+0f, 0x0.0p+0f}}, {{0x3DDF5FED, 0x3CE19459, 0x3F800000, 0x00000000}, 0x3F18BB74}, {{0x3DDF5FF0, 0x3CE1945C, 0x3F800000, 0x00000000}, 0x3F18BB73}},
    {"row 5", {{0x1.3333340000000p+0f, -0x1.3333340000000p-2f, 0x1.0c63180000000p-1f}, {0x1.ead02c0000000p-1f, -0x1.99999a0000000p-1f, 0x1.7333340000000p+1f}, {0x1.6666660000000p+1f, 0x1.59999a0000000p+1f, 0x1.6666660000000p+1f}}, {{-0x1.0b5bdc0000000p-1f, -0x1.99999a0000000p+0f, 0x1.59999a0000000p+1f}, {-0x1.1a8a2c0000000p+0f, 0x1.d8e11c0000000p+0f, -0x1.1789540000000p+1f}, {0x1.d8e11c0000000p+0f, 0x1.1a8a2c0000000p+0f, 0x0.0p+0f}}, {{0x3F2643EE, 0x3C54938B, 0x00000000, 0x3F800000}, 0x3EDE0C10}, {{0x3F2643ED, 0x3C549389, 0x00000000, 0x3F800000}, 0x3EDE0C20}},
    {"row 6", {{0x1.8b678e0000000p-3f, -0x1.3333340000000p-2f, 0x1.99999a0000000p-1f}, {0x1.9e22f80000000p+0f, 0x1.6666660000000p-1f, -0x1.3333340000000p-1f}, {-0x1.3ad17c0000000p+1f, -0x1.99999a0000000p+0f, -0x1.299b480000000p+1f}}, {{-0x1.9ab0cc0000000p-5f, 0x1.4ff4b80000000p+1f, -0x1.388e480000000p+0f}, {0x1.6666660000000p+0f, -0x1.a746680000000p-1f, 0x1.99999a0000000p+0f}, {-0x1.a746680000000p-1f, -0x1.6666660000000p+0f, 0x0.0p+0f}}, {{0x3ED2B928, 0x3D27E2F4, 0x3F800000, 0x3F800000}, 0x3E932689}, {{0x3ED2B927, 0x3D27E2F3, 0x3F800000, 0x3F800000}, 0x3E932689}},
    {"row 7", {{0x1.71e2780000000p+1f, -0x1.4ccccc0000000p+1f, -0x1.c409040000000p+0f}, {-0x1.7dd0760000000p+0f, -0x1.2c7cf20000000p+1f, 0x1.4603a20000000p-3f}, {0x1.3333340000000p+1f, 0x1.a1713e0000000p+0f, 0x1.78cf480000000p+1f}}, {{-0x1.517e5a0000000p+1f, -0x1.c0c4740000000p+0f, 0x1.19999a0000000p+0f}, {0x1.c12ade0000000p+0f, 0x1.1059ec0000000p+0f, -0x1.1428b20000000p+0f}, {0x1.1059ec0000000p+0f, -0x1.c12ade0000000p+0f, 0x0.0p+0f}}, {{0x3F383932, 0x3E7054E8, 0x3F800000, 0x3F800000}, 0x40FDE8E5}, {{0x3F383931, 0x3E7054E7, 0x3F800000, 0x3F800000}, 0x40FDE8E4}},
};
// Both shapes need perpendicular edges here, so each e1 is (e0.y, -e0.x, 0). Row 1 expects
// 0x40121807, a squared distance of about 2.283, with s = 1: the nearest point is the far end of
// the first rectangle's edge0.
const Case kRectangleRectangleCases[] = {
    {"row 1", {{0x1.6bc8c40000000p-1f, -0x1.3333340000000p+0f, 0x1.0ccccc0000000p+1f}, {-0x1.4ccccc0000000p+0f, -0x1.029bac0000000p+0f, -0x1.5a83280000000p-1f}, {-0x1.029bac0000000p+0f, 0x1.4ccccc0000000p+0f, 0x0.0p+0f}}, {{0x1.26e3400000000p+1f, -0x1.24d4c40000000p+0f, -0x1.99999a0000000p-2f}, {-0x1.292f980000000p+1f, -0x1.15e03e0000000p+0f, 0x1.9a85aa0000000p-2f}, {-0x1.15e03e0000000p+0f, 0x1.292f980000000p+1f, 0x0.0p+0f}}, {{0x3F800000, 0x00000000, 0x3F800000, 0x3DCF44C4}, 0x40121807}, {{0x3F800000, 0x00000000, 0x3F800000, 0x3DCF44C6}, 0x40121807}},
    {"row 2", {{0x1.236a360000000p-1f, 0x1.cccccc0000000p+0f, -0x1.4ad7f40000000p+0f}, {0x1.a1d9340000000p+0f, -0x1.db4b4a0000000p+0f, -0x1.4ccccc0000000p+0f}, {-0x1.db4b4a0000000p+0f, -0x1.a1d9340000000p+0f, 0x0.0p+0f}}, {{0x1.6bac740000000p-2f, 0x1.6666660000000p+0f, 0x1.19999a0000000p+0f}, {-0x1.5090580000000p+1f, 0x1.4ccccc0000000p+1f, -0x1.27f1500000000p+1f}, {0x1.4ccccc0000000p+1f, 0x1.5090580000000p+1f, 0x0.0p+0f}}, {{0x00000000, 0x3E527DE7, 0x3EA54786, 0x00000000}, 0x407183F6}, {{0x00000000, 0x3E527DEA, 0x3EA54787, 0x00000000}, 0x407183F6}},
    {"row 3", {{0x1.3333340000000p-2f, 0x1.7333340000000p+1f, 0x1.19999a0000000p+0f}, {0x1.bdd2b80000000p-1f, -0x1.e6e2060000000p-3f, -0x1.8de9220000000p-1f}, {-0x1.e6e2060000000p-3f, -0x1.bdd2b80000000p-1f, 0x0.0p+0f}}, {{0x1.99999a0000000p-3f, 0x1.3fdeec0000000p+1f, -0x1.2a693c0000000p+0f}, {0x1.71385c0000000p+0f, 0x1.0ccccc0000000p+1f, -0x1.3333340000000p+0f}, {0x1.0ccccc0000000p+1f, -0x1.71385c0000000p+0f, 0x0.0p+0f}}, {{0x3F800000, 0x3F4D7BA2, 0x00000000, 0x3EBE273B}, 0x400DCCDE}, {{0x3F800000, 0x3F4D7BA1, 0x00000000, 0x3EBE273B}, 0x400DCCDE}},
    {"row 4", {{-0x1.07c21a0000000p-2f, -0x0.0p+0f, -0x1.3333340000000p+0f}, {0x1.ef7fac0000000p-3f, -0x1.76018c0000000p-5f, 0x1.3585a40000000p+1f}, {-0x1.76018c0000000p-5f, -0x1.ef7fac0000000p-3f, 0x0.0p+0f}}, {{-0x1.9aae3a0000000p-1f, -0x1.4ccccc0000000p+1f, 0x1.2ea7d40000000p+0f}, {-0x1.b333340000000p+0f, -0x1.7333340000000p+1f, -0x1.0ccccc0000000p+1f}, {-0x1.7333340000000p+1f, 0x1.b333340000000p+0f, 0x0.0p+0f}}, {{0x3F739B91, 0x3F800000, 0x00000000, 0x3E24F738}, 0x40B34676}, {{0x3F739B8F, 0x3F800000, 0x00000000, 0x3E24F737}, 0x40B34674}},
    {"row 5", {{0x1.54dc7c0000000p+1f, -0x1.0000000000000p-1f, 0x1.99999a0000000p-2f}, {-0x1.0000000000000p-1f, 0x1.67a72e0000000p+0f, 0x1.fec84c0000000p+0f}, {0x1.67a72e0000000p+0f, 0x1.0000000000000p-1f, 0x0.0p+0f}}, {{0x1.6666660000000p+1f, -0x1.3e1e0a0000000p-2f, -0x1.7333340000000p+1f}, {-0x1.86d2ee0000000p-1f, 0x1.6666660000000p+0f, 0x1.4ccccc0000000p+1f}, {0x1.6666660000000p+0f, 0x1.86d2ee0000000p-1f, 0x0.0p+0f}}, {{0x3E3DAE61, 0x00000000, 0x3F800000, 0x00000000}, 0x404C80C0}, {{0x3E3DAE5C, 0x00000000, 0x3F800000, 0x00000000}, 0x404C80C0}},
    {"row 6", {{0x1.0000000000000p-1f, 0x1.c8572a0000000p-2f, 0x1.90d9e20000000p+0f}, {0x1.d697ca0000000p+0f, -0x1.0ccccc0000000p+1f, 0x1.4000000000000p+1f}, {-0x1.0ccccc0000000p+1f, -0x1.d697ca0000000p+0f, 0x0.0p+0f}}, {{-0x1.7333340000000p+1f, -0x1.7291480000000p+1f, -0x1.bbdfca0000000p-1f}, {-0x1.99999a0000000p+0f, -0x1.16870a0000000p+0f, 0x1.1369b60000000p+0f}, {-0x1.16870a0000000p+0f, 0x1.99999a0000000p+0f, 0x0.0p+0f}}, {{0x00000000, 0x3F800000, 0x00000000, 0x3E875428}, 0x4119AAA5}, {{0x00000000, 0x3F800000, 0x00000000, 0x3E875429}, 0x4119AAA5}},
    {"row 7", {{0x1.dd02a40000000p-1f, 0x1.42b6be0000000p+1f, -0x1.668d8c0000000p+0f}, {0x1.7333340000000p+1f, 0x1.96450e0000000p-1f, 0x1.0000000000000p+0f}, {0x1.96450e0000000p-1f, -0x1.7333340000000p+1f, 0x0.0p+0f}}, {{-0x1.3bacb20000000p+1f, -0x1.59999a0000000p+1f, -0x1.2a33ca0000000p+1f}, {0x1.979a440000000p+0f, 0x1.cccccc0000000p+0f, -0x1.f8a3da0000000p-1f}, {0x1.cccccc0000000p+0f, -0x1.979a440000000p+0f, 0x0.0p+0f}}, {{0x00000000, 0x3F800000, 0x3F800000, 0x3F2A9A90}, 0x41020F2B}, {{0x00000000, 0x3F800000, 0x3F800000, 0x3F2A9A91}, 0x41020F29}},
    {"row 8", {{-0x1.7f26b00000000p+1f, 0x1.2a6ec80000000p+1f, -0x1.3faca60000000p+1f}, {-0x1.73f9bc0000000p+0f, 0x1.cabcde0000000p+0f, -0x1.5516300000000p+0f}, {0x1.cabcde0000000p+0f, 0x1.73f9bc0000000p+0f, 0x0.0p+0f}}, {{-0x1.32b3200000000p+0f, 0x1.3333340000000p+1f, 0x1.4cad680000000p+1f}, {0x1.99999a0000000p-4f, -0x1.3c52b40000000p-1f, 0x1.7333340000000p+1f}, {-0x1.3c52b40000000p-1f, -0x1.99999a0000000p-4f, 0x0.0p+0f}}, {{0x00000000, 0x3EC69371, 0x00000000, 0x3F800000}, 0x41D47D56}, {{0x00000000, 0x3EC69371, 0x00000000, 0x3F800000}, 0x41D47D56}},
};

class PrimitivePairsTest : public GeometryQueryTest {
 protected:
  // The Triangle offsets fit both primitives, as the queries read a rectangle through them too.
  // The fourth lanes hold w, 2w and 4w so that sums and differences can be told apart: with w = 1,
  // corner + edge0 gives 3, corner + edge1 gives 5 and edge1 - edge0 gives 2.
  void put_shape(uint32_t at, const Shape& s, float w) {
    put_floats(at + Triangle::kCorner, {s.corner.x, s.corner.y, s.corner.z, w});
    put_floats(at + Triangle::kEdge0, {s.e0.x, s.e0.y, s.e0.z, 2 * w});
    put_floats(at + Triangle::kEdge1, {s.e1.x, s.e1.y, s.e1.z, 4 * w});
  }
  // A pointer of 0 switches off that one output. The defaults put the four results side by side,
  // so that floats_at(kOut, 4) reads them as s, t, u, v.
  double run(void (*fn)(), uint32_t out_s = kOut, uint32_t out_t = kOut + 4,
             uint32_t out_u = kOut + 8, uint32_t out_v = kOut + 12) {
    // The result of call_std is the number of argument bytes the callee removes. It must be 0,
    // since these functions are cdecl and end in ret(0).
    EXPECT_EQ(call_std(fn, kFirst, kSecond, out_s, out_t, out_u, out_v), 0);
    // The query leaves one value on the FPU stack, so it has to be popped exactly once per call to
    // keep the stack level for the next run.
    return c.fpop();
  }
  void check_cases(void (*fn)(), const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const Case& k = cases[i];
      // The precision control changes how intermediate results round, so the same shapes may end
      // in different last bits. Triangle-rectangle row 5, for example, gives 0x3EDE0C10 at double
      // and 0x3EDE0C20 at single precision.
      for (uint16_t cw : {kCwDouble, kCwSingle}) {
        c.g_fpu_cw = cw;
        put_shape(kFirst, k.first, 0);
        put_shape(kSecond, k.second, 0);
        double q = run(fn);
        const Expected& want = cw == kCwDouble ? k.wide : k.narrow;
        // The query keeps its best distance as a float and widens it only for the return, so this
        // cast gets the same bits back and an exact comparison is fair.
        EXPECT_EQ(bits(static_cast<float>(q)), want.q)
            << k.row << " cw " << cw;
        // The outputs are compared as words, not as floats, so a difference in the last bit or in
        // the sign of a zero fails the case.
        std::vector<uint32_t> got;
        for (uint32_t j = 0; j < 4; ++j) got.push_back(ld32(kOut + 4 * j));
        EXPECT_EQ(got, want.stuv) << k.row << " cw " << cw;
      }
    }
  }

  // The two segment-shape queries, each given a segment record.
  void script(std::vector<float> distances) {
    // The qualified name is needed: this overload hides the one in the base class. Both queries
    // draw on one list of distances and one call count, so entry n belongs to row n whichever
    // query that row uses. Call n reports tau = n + 0.25, p = n + 0.5 and q = n + 0.75, so an
    // output names the row and the value it came from. Scripting again restarts the count at 1.
    GeometryQueryTest::script(
        {{guest_addr::SegmentRectangle_SqrDistance, "SegmentRectangle_SqrDistance", 0, 8},
         {guest_addr::SegmentTriangle_SqrDistance, "SegmentTriangle_SqrDistance", 0, 8}},
        distances, 3);
  }
  // Corner (1, 2, 3, 1), edge0 (4, 0, 0, 2), edge1 (0, 5, 0, 4) first; the second at +10 in z
  // with w 10, 20, 40.
  void put_scripted_shapes() {
    // The edges have different lengths and axes, 4 along x and 5 along y, so a row that mixes up
    // edge0 and edge1 gives a different record.
    put_shape(kFirst, {{1, 2, 3}, {4, 0, 0}, {0, 5, 0}}, 1);
    put_shape(kSecond, {{1, 2, 13}, {4, 0, 0}, {0, 5, 0}}, 10);
  }
};

// Unscripted, so a failure here can come from a segment query as well as from the row table. The
// scripted test below tells the two apart.
TEST_F(PrimitivePairsTest, TriangleRectangleEveryWinningRow) {
  check_cases(TriangleRectangle_DistanceSq, kTriangleRectangleCases,
              std::size(kTriangleRectangleCases));
}

TEST_F(PrimitivePairsTest, RectangleRectangleEveryWinningRow) {
  check_cases(RectangleRectangle_DistanceSq, kRectangleRectangleCases,
              std::size(kRectangleRectangleCases));
}

// The seven edges in order (the triangle's three against the rectangle, then the rectangle's
// four against the triangle), each segment on all four lanes, and the mapping of the winner.
TEST_F(PrimitivePairsTest, TriangleRectangleRowsAndMapping) {
  put_scripted_shapes();
  // Row 1 sets best to 5, row 2 only ties, row 3 takes over with 4, rows 4 and 5 tie, row 6 takes
  // over with 3 and row 7 ties. This covers both a replacement and a tie after each new best.
  script({5, 5, 4, 4, 4, 3, 3});
  EXPECT_EQ(run(TriangleRectangle_DistanceSq), 3.0);
  ASSERT_EQ(sub_calls.size(), 7u);
  // Eight floats per row: the origin with its fourth lane, then the direction with its own. Row 3
  // starts at corner + edge0 = (5, 2, 3, 3) and runs along edge1 - edge0 = (-4, 5, 0, 2), the side
  // opposite the triangle's corner.
  const std::vector<std::vector<float>> records = {
      {1, 2, 3, 1, 4, 0, 0, 2},       {1, 2, 3, 1, 0, 5, 0, 4},
      {5, 2, 3, 3, -4, 5, 0, 2},      {1, 2, 13, 10, 4, 0, 0, 20},
      {1, 2, 13, 10, 0, 5, 0, 40},    {1, 7, 13, 50, 4, 0, 0, 20},
      {5, 2, 13, 30, 0, 5, 0, 40},
  };
  for (uint32_t i = 0; i < 7; ++i) {
    // Each row calls from its own site number, starting at 1, so the return address proves which
    // row made the call, even where neighbouring rows call the same query.
    EXPECT_EQ(sub_calls[i].ret, guest_addr::TriangleRectangle_DistanceSq + i + 1) << i;
    EXPECT_EQ(sub_calls[i].second, i < 3 ? kSecond : kFirst) << i;
    EXPECT_EQ(sub_calls[i].record, records[i]) << i;
  }
  // One segment record in the frame is rebuilt for each row, so the address stays the same while
  // the contents change. The records compared above therefore have to be captured during the call.
  EXPECT_EQ(sub_calls[0].first, sub_calls[6].first);
  EXPECT_EQ(call_log(), (std::vector<std::string>{
                            "SegmentRectangle_SqrDistance", "SegmentRectangle_SqrDistance",
                            "SegmentRectangle_SqrDistance", "SegmentTriangle_SqrDistance",
                            "SegmentTriangle_SqrDistance", "SegmentTriangle_SqrDistance",
                            "SegmentTriangle_SqrDistance"}));
  // Row 6 (the side from corner + edge1): (p, q, tau, U); row 7's equal distance does not win.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{6.5f, 6.75f, 6.25f, 1}));

  struct Row {
    std::vector<float> distances;
    std::vector<float> stuv;
  };
  // Row 6 is left out because the run above already has it as the winner. In the row 3 case s is 1
  // - 3.25 = -2.25: the scripted tau lies outside 0 to 1 and passes through, as the mapping does
  // not clamp.
  const Row rows[] = {
      {{5, 5, 5, 5, 5, 5, 5}, {1.25f, 0, 1.5f, 1.75f}},       // ties: row 1 (tau, 0, p, q)
      {{5, 4, 5, 5, 5, 5, 5}, {0, 2.25f, 2.5f, 2.75f}},       // row 2 (0, tau, p, q)
      {{5, 5, 2, 5, 5, 5, 5}, {-2.25f, 3.25f, 3.5f, 3.75f}},  // row 3 (U - tau, tau, p, q)
      {{5, 5, 5, 2, 5, 5, 5}, {4.5f, 4.75f, 4.25f, 0}},       // row 4 (p, q, tau, 0)
      {{5, 5, 5, 5, 2, 5, 5}, {5.5f, 5.75f, 0, 5.25f}},       // row 5 (p, q, 0, tau)
      {{5, 5, 5, 5, 5, 5, 2}, {7.5f, 7.75f, 1, 7.25f}},       // row 7 (p, q, U, tau)
      {{kNaN, 1, 1, 1, 1, 1, 1}, {1.25f, 0, 1.5f, 1.75f}},    // a NaN first row stays
  };
  for (const Row& row : rows) {
    script(row.distances);
    double q = run(TriangleRectangle_DistanceSq);
    EXPECT_EQ(floats_at(kOut, 4), row.stuv);
    // The first row is stored without a comparison, and best > d is false when best is NaN, so the
    // later distances of 1 cannot replace it. The parameters stay those of row 1.
    if (std::isnan(row.distances[0])) {
      EXPECT_TRUE(std::isnan(q));
    }
  }
}

TEST_F(PrimitivePairsTest, RectangleRectangleRowsAndMapping) {
  put_scripted_shapes();
  // With all eight distances equal no later row is strictly nearer, so row 1 must supply the
  // parameters checked after the records.
  script({5, 5, 5, 5, 5, 5, 5, 5});
  EXPECT_EQ(run(RectangleRectangle_DistanceSq), 5.0);
  ASSERT_EQ(sub_calls.size(), 8u);
  // Row 3 runs along plain edge1, (0, 5, 0, 4), where the triangle's third side needs edge1 -
  // edge0. The far sides of the second rectangle come edge0 first here and edge1 first in the
  // triangle table; that order decides which row keeps a tie.
  const std::vector<std::vector<float>> records = {
      {1, 2, 3, 1, 4, 0, 0, 2},     {1, 2, 3, 1, 0, 5, 0, 4},     {5, 2, 3, 3, 0, 5, 0, 4},
      {1, 7, 3, 5, 4, 0, 0, 2},     {1, 2, 13, 10, 4, 0, 0, 20},  {1, 2, 13, 10, 0, 5, 0, 40},
      {5, 2, 13, 30, 0, 5, 0, 40},  {1, 7, 13, 50, 4, 0, 0, 20},
  };
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sub_calls[i].ret, guest_addr::RectangleRectangle_DistanceSq + i + 1) << i;
    EXPECT_EQ(sub_calls[i].second, i < 4 ? kSecond : kFirst) << i;
    EXPECT_EQ(sub_calls[i].record, records[i]) << i;
  }
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.25f, 0, 1.5f, 1.75f}));

  // The expected outputs for rows 2 to 8, since row 1 was covered by the tie above. A 0 or 1 marks
  // the parameter that is fixed along that side.
  const std::vector<std::vector<float>> winners = {
      {0, 2.25f, 2.5f, 2.75f}, {1, 3.25f, 3.5f, 3.75f}, {4.25f, 1, 4.5f, 4.75f},
      {5.5f, 5.75f, 5.25f, 0}, {6.5f, 6.75f, 0, 6.25f}, {7.5f, 7.75f, 1, 7.25f},
      {8.5f, 8.75f, 8.25f, 1},
  };
  for (size_t w = 0; w < winners.size(); ++w) {
    std::vector<float> d(8, 5.0f);
    // Entry w stands for row w + 2, whose distance has index w + 1. It alone drops to 2, so it
    // beats the 5 of row 1 and nothing after it can take over.
    d[w + 1] = 2.0f;
    script(d);
    EXPECT_EQ(run(RectangleRectangle_DistanceSq), 2.0);
    EXPECT_EQ(floats_at(kOut, 4), winners[w]) << "row " << w + 2;
  }
}

// Null outputs are skipped one by one (order s, t, u, v); all null still returns the distance.
TEST_F(PrimitivePairsTest, NullOutputs) {
  put_scripted_shapes();
  script({3});
  // The 9s are markers: no scripted parameter or fixed value equals 9, so any store through a
  // skipped pointer would show.
  put_floats(kOut, {9, 9, 9, 9});
  EXPECT_EQ(run(RectangleRectangle_DistanceSq, 0, 0, 0, 0), 3.0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 9, 9, 9}));
  script({3});
  run(RectangleRectangle_DistanceSq, 0, kOut + 4, 0, kOut + 12);
  // Row 1 wins, so t is its fixed 0 and v is its q, 1.75. The 0 proves that t was really written,
  // as the marker there was 9.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 0, 9, 1.75f}));
  script({3});
  // With one address for all four, the stores 1.25, 0, 1.5 and 1.75 overwrite each other and only
  // the last remains, which pins down the order of writing.
  run(RectangleRectangle_DistanceSq, kOut, kOut, kOut, kOut);  // v lands last
  EXPECT_EQ(ldf32(kOut), 1.75f);
}

// Hand-worked anchors: two unit squares 2 apart (row 1 reports the corners' pair at distance 4),
// and a triangle whose vertex (1, 0, 0) is 2 from a rectangle in the plane x = 3 (row 1: the end
// of edge0, tau = 1, against the rectangle's point (0.5, 0)).
TEST_F(PrimitivePairsTest, HandWorkedAnchors) {
  put_shape(kFirst, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0);
  // The squares are parallel and lie directly over each other, so each of the eight edges is 2
  // away from the other square. All rows measure 4 and row 1 keeps the result.
  put_shape(kSecond, {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}}, 0);
  EXPECT_EQ(run(RectangleRectangle_DistanceSq), 4.0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
  // The rectangle runs from z = -1 to 1 along edge0, so the point level with the vertex at z = 0
  // is halfway, u = 0.5. Row 3 starts at that same vertex and can only tie, so row 1 still reports
  // the pair.
  put_shape(kSecond, {{3, 0, -1}, {0, 0, 2}, {0, 1, 0}}, 0);
  EXPECT_EQ(run(TriangleRectangle_DistanceSq), 4.0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 0, 0.5f, 0}));
}

}  // namespace primitive_pairs_test
