/*
 * Runs the corner, footprint and prism routines on one small mesh laid out by hand in guest
 * memory. The fixture links contact, triangle table, instance, mesh and vertices, and replaces the
 * plane routine with a computed cross product. Each test sets the triangle, and the matrix where
 * it matters, before calling a routine and reading AL or the written corners.
 */
#include "title/game/progress_flags/collision_contact.h"

#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_progress_flags.h"

namespace collision_contact_test {

constexpr uint32_t kContact = 0x500000;
constexpr uint32_t kTable = 0x501000;
constexpr uint32_t kInst = 0x502000;
constexpr uint32_t kMesh = 0x503000;
constexpr uint32_t kVerts = 0x504000;
constexpr uint32_t kOut = 0x505000;

class CollisionContactTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // The plane routine as the float classes keep it: the normalised cross product of the edges.
    fake(guest_addr::Plane_FromPoints, "Matrix4_FromVectorsCross").pops(12).does([](GuestContext& g, const FakeCall& k) {
      auto v = [](uint32_t a, int i) { return ldf32(a + 4 * i); };
      float e1[3], e2[3];
      for (int i = 0; i < 3; ++i) {
        e1[i] = v(k.args[1], i) - v(k.args[0], i);
        e2[i] = v(k.args[2], i) - v(k.args[1], i);
      }
      float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      float len = std::sqrt(n[2] * n[2] + n[1] * n[1] + n[0] * n[0]);
      // Three components are enough: the inside test loads the plane's w but takes only x, y and z
      // into its products.
      for (int i = 0; i < 3; ++i) stf32(g.g_ecx + 4 * i, n[i] / len);
      g.g_eax = g.g_ecx;
    });
    st32(kContact + 48, kTable);
    st32(kContact + 52, kInst);
    st32(kInst + 64, kMesh);
    // The vertex field is an offset from its own address: 0x504000 - 0x50305C = 0xFA4.
    st32(kMesh + 92, kVerts - (kMesh + 92));
    identity(0, 0, 0);
  }
  void identity(float tx, float ty, float tz) {
    put_floats(kInst, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1});
  }
  // The fourth float is 77 so that a corner whose w was not reset to 1 would show up in the
  // translated results.
  void vertex(uint32_t i, float x, float y, float z) { put_floats(kVerts + 24 * i, {x, y, z, 77.0f, 9.0f, 9.0f}); }
  // Triangle 2 of the table uses vertices 5, 1 and 3.
  void triangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2) {
    st16(kContact + 60, 2);
    // Record 2 starts at 4 + 2 x 10 = 24 bytes; the out-of-order vertex numbers catch code that
    // ignores the indices.
    st16(kTable + 4 + 20, 5);
    st16(kTable + 4 + 22, 1);
    st16(kTable + 4 + 24, 3);
    vertex(5, x0, y0, z0);
    vertex(1, x1, y1, z1);
    vertex(3, x2, y2, z2);
  }
  uint8_t footprint(float x, float y, float z) {
    // AL starts as zero under a marked EAX, so an answer of 1 must come from the routine.
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(call_std(CollisionContact_PointInFootprint, kContact, x, y, z, 5.0f), 0);
    return c.al();
  }
  uint8_t prism(float x, float y, float z) {
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(call_std(CollisionContact_PointInPrism, kContact, x, y, z, 5.0f), 0);
    return c.al();
  }
};

TEST_F(CollisionContactTest, CornersAreTheVerticesTimesTheInstanceMatrix) {
  triangle(1, 2, 3, 4, 5, 6, 7, 8, 9);
  // Each axis has its own scale, and the 0.5 feeds x into w: vertex (1, 2, 3) becomes (2 + 10, 6 +
  // 20, 12 + 30, 0.5 + 1) = (12, 26, 42, 1.5).
  put_floats(kInst, {2, 0, 0, 0.5f, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1});
  // Four bytes past the 48 of the corners are filled too, to show that nothing is written beyond
  // them.
  guest_fill(kOut, 0xCC, 52);
  EXPECT_EQ(call_std(CollisionContact_GetWorldCorners, kContact, kOut), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kOut, 12), (std::vector<float>{12, 26, 42, 1.5f, 18, 35, 54, 3, 24, 44, 66, 4.5f}));
  EXPECT_EQ(ld32(kOut + 48), 0xCCCCCCCCu);
}

TEST_F(CollisionContactTest, FootprintTestFollowsTheThreeEdges) {
  // Inside: x >= 0, z >= 0, x + z <= 1 (after the translation); the height never counts.
  identity(10, 20, 30);
  triangle(0, 0, 0, 1, 0, 0, 0, 0, 1);
  struct Case {
    float x, y, z;
    uint8_t want;
  };
  // The three points that want 0 each break a different edge; the last three lie on the boundary,
  // where an edge sum is zero and counts as inside.
  const Case cases[] = {{10.25f, 20, 30.25f, 1}, {10.25f, 1000, 30.25f, 1}, {10.25f, -1000, 30.25f, 1},
                        {9.5f, 20, 30.25f, 0},   {10.25f, 20, 29.5f, 0},    {10.75f, 20, 30.75f, 0},
                        {10.5f, 20, 30.5f, 1},   {10, 20, 30, 1},           {10, 20, 31, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    SCOPED_TRACE(k.z);
    EXPECT_EQ(footprint(k.x, k.y, k.z), k.want);
    EXPECT_EQ(prism(k.x, k.y, k.z), k.want);  // a flat triangle: the same prism
  }
}

TEST_F(CollisionContactTest, SlopedTriangleSeparatesPrismFromFootprint) {
  triangle(0, 0, 0, 1, 1, 0, 0, 0, 1);
  // Above the footprint, outside the prism along the sloped normal.
  EXPECT_EQ(footprint(0.9f, 5, 0.05f), 1u);
  // The face lies in the plane x = y, so (0.9, 5, 0.05) projects along the normal to (2.95, 2.95,
  // 0.05), past the corner at x = 1.
  EXPECT_EQ(prism(0.9f, 5, 0.05f), 0u);
  // On the sloped face itself: inside both.
  EXPECT_EQ(footprint(0.5f, 0.5f, 0.25f), 1u);
  EXPECT_EQ(prism(0.5f, 0.5f, 0.25f), 1u);
  // Reversed winding answers the same.
  triangle(0, 0, 0, 0, 0, 1, 1, 1, 0);
  EXPECT_EQ(footprint(0.9f, 5, 0.05f), 1u);
  EXPECT_EQ(prism(0.9f, 5, 0.05f), 0u);
  EXPECT_EQ(prism(0.5f, 0.5f, 0.25f), 1u);
}

TEST_F(CollisionContactTest, NaNEdgeValuesCountAsInside) {
  triangle(0, 0, 0, 1, 0, 0, 0, 0, 1);
  float nan = std::nanf("");
  // A NaN coordinate makes the edge sums NaN, and no such sum is greater than zero.
  EXPECT_EQ(footprint(nan, 0, nan), 1u);
  EXPECT_EQ(prism(nan, 0, 0.25f), 1u);
}

}  // namespace collision_contact_test
