#include "title/engine/engine_classes/triangle_mesh.h"

#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

namespace triangle_mesh_rays_test {

constexpr uint32_t kMesh = 0x500000;
constexpr uint32_t kVerts = 0x501000;
constexpr uint32_t kTris = 0x502000;
constexpr uint32_t kGroups = 0x503000;
constexpr uint32_t kOrigin = 0x510000;
constexpr uint32_t kDir = 0x510100;

class TriangleMeshRaysTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatMinusOne, -1.0f);  // the factor k
    stf32(guest_data::TriangleMesh_ParallelLimit, 1e-6f);
    // The plane stand-in: n = (p1 - p0) x (p2 - p1) normalised, w = -(n . p0).
    fake(guest_addr::Plane_FromPoints, "Plane_FromPoints")
        .pops(12)
        .does([](GuestContext& g, const FakeCall& k) {
          std::vector<float> p0 = floats_at_static(k.args[0]), p1 = floats_at_static(k.args[1]),
                             p2 = floats_at_static(k.args[2]);
          float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
          float bx = p2[0] - p1[0], by = p2[1] - p1[1], bz = p2[2] - p1[2];
          float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
          float len = std::sqrt(nx * nx + ny * ny + nz * nz);
          nx /= len;
          ny /= len;
          nz /= len;
          stf32(g.g_ecx, nx);
          stf32(g.g_ecx + 4, ny);
          stf32(g.g_ecx + 8, nz);
          stf32(g.g_ecx + 12, -((p0[2] * nz + p0[0] * nx) + p0[1] * ny));
          g.g_eax = g.g_ecx;
        });
    // Vertices: a unit square at z = 0 (0 1 2 3) and its lower-left half again at z = 2 (4 5 6).
    const float v[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                          {0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    for (uint32_t i = 0; i < 7; ++i)
      for (uint32_t k = 0; k < 3; ++k) stf32(kVerts + 12 * i + 4 * k, v[i][k]);
    // Triangles: 0 = (0, 1, 2), 1 = (1, 3, 2), 2 = (4, 5, 6); upper reference bits are ignored.
    const uint32_t t[][3] = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}};
    for (uint32_t i = 0; i < 3; ++i)
      for (uint32_t k = 0; k < 3; ++k) st32(kTris + 16 * i + 4 * k, t[i][k] | 0xABC00000u);
    st32(kMesh + TriangleMesh::kTriangleCount, 3);
    st32(kMesh + TriangleMesh::kGroupCount, 3);
    st32(kMesh + TriangleMesh::kVertices, kVerts - (kMesh + TriangleMesh::kVertices));
    st32(kMesh + TriangleMesh::kTriangles, kTris - (kMesh + TriangleMesh::kTriangles));
    st32(kMesh + TriangleMesh::kGroups, kGroups - (kMesh + TriangleMesh::kGroups));
    // Groups: {triangle 2}, {empty}, {triangles 0 and 1}; upper bits ignored.
    put_words(kGroups, {0xFF000001u, 0xFFF00002u, 0u, 0u, 2u, 0u});
  }
  static std::vector<float> floats_at_static(uint32_t at) {
    return {ldf32(at), ldf32(at + 4), ldf32(at + 8)};
  }
  int32_t ray(GuestFn fn, std::vector<float> o, std::vector<float> d, float limit, int32_t group) {
    for (uint32_t i = 0; i < 3; ++i) stf32(kOrigin + 4 * i, o[i]);
    for (uint32_t i = 0; i < 4; ++i) stf32(kDir + 4 * i, d[i]);
    EXPECT_EQ(call_this(fn, kMesh, kOrigin, kDir, limit, static_cast<uint32_t>(group)), 16);
    return static_cast<int32_t>(c.g_eax);
  }
};

struct RayCase {
  const char* what;
  std::vector<float> o, d;
  float limit;
  int32_t group;
  int32_t any, nearest;
};

TEST_F(TriangleMeshRaysTest, AnyAndNearestTable) {
  const std::vector<float> down = {0, 0, -1, 0};
  const RayCase cases[] = {
      {"through 0 and 2", {0.25f, 0.25f, 5}, down, 10, -1, 0, 2},
      {"through 1 only", {0.75f, 0.75f, 5}, down, 10, -1, 1, 1},
      {"hit at the limit misses", {0.25f, 0.25f, 5}, down, 5, -1, 2, 2},
      {"start on the plane", {0.25f, 0.25f, 0}, down, 10, -1, -1, 0},
      {"parallel", {0.25f, 0.25f, 0}, {1, 0, 0, 0}, 10, -1, -1, -1},
      {"behind the origin", {0.25f, 0.25f, -1}, down, 10, -1, -1, -1},
      {"group 0 holds triangle 2", {0.25f, 0.25f, 5}, down, 10, 0, 2, 2},
      {"empty group", {0.25f, 0.25f, 5}, down, 10, 1, -1, -1},
      {"group past the count: whole mesh", {0.25f, 0.25f, 5}, down, 10, 3, 0, 2},
      {"shared edge: lower index", {0.5f, 0.5f, 5}, down, 10, 2, 0, 0},
  };
  for (const RayCase& k : cases) {
    EXPECT_EQ(ray(TriangleMesh_RayHitAny, k.o, k.d, k.limit, k.group), k.any) << k.what;
    EXPECT_EQ(ray(TriangleMesh_RayHitNearest, k.o, k.d, k.limit, k.group), k.nearest) << k.what;
  }
}

// The denominator d . n (x, w, y, z) stays on the x87 stack for the parallel test. Down through
// triangle 2 (n = (0, 0, 1), w = -2) with d.w = 3.3e-7f (0x34B12ADB): worked out with exact
// fractions it is -1.00000066 at 53 bits, below a limit of 0x3F800006 (1.00000072) in size, so the
// ray counts as parallel; at 24 bits it rounds to -0x3F800006 itself and the ray hits.
TEST_F(TriangleMeshRaysTest, ParallelTestAtEachPrecision) {
  st32(guest_data::TriangleMesh_ParallelLimit, 0x3F800006);
  const std::vector<float> d = {0, 0, -1, std::bit_cast<float>(0x34B12ADBu)};
  const std::pair<uint32_t, int32_t> cases[] = {{0x037F, -1}, {0x007F, 2}};
  for (const auto& [cw, hit] : cases) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(ray(TriangleMesh_RayHitAny, {0.25f, 0.25f, 5}, d, 10, 0), hit) << std::hex << cw;
    EXPECT_EQ(ray(TriangleMesh_RayHitNearest, {0.25f, 0.25f, 5}, d, 10, 0), hit) << std::hex << cw;
  }
}

}  // namespace triangle_mesh_rays_test
