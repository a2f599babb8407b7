// The triangle of a collision contact in world space, and whether a point lies inside it: in the
// prism the triangle sweeps along its normal, or over its flattened footprint.
#include "title/game/progress_flags/collision_contact.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

struct ContactVec {
  float x, y, z, w;
};

ContactVec contact_load(uint32_t at) {
  return {ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)};
}

float contact_sub(GuestContext& c, float a, float b) {
  return static_cast<float>(c.fprec(static_cast<double>(a) - static_cast<double>(b)));
}

// The three edge tests over the corners and the plane normal n; prism_first_order picks the sum
// order of the prism test's first edge.
bool contact_point_inside(GuestContext& c, uint32_t corners, uint32_t plane, const ContactVec& p,
                          bool prism_first_order) {
  ContactVec n = contact_load(plane);
  ContactVec p0 = contact_load(corners + ContactCorners::kCorner0);
  ContactVec p1 = contact_load(corners + ContactCorners::kCorner1);
  ContactVec p2 = contact_load(corners + ContactCorners::kCorner2);
  // Edge k runs from the first entry to the second, and all three follow the winding p0, p1, p2
  // that also fixes the normal's sign. Reversing the winding flips both edge and normal, so the
  // cross product below still points out of the triangle; swapping just one pair would turn that
  // edge's test round.
  const ContactVec* edges[3][2] = {{&p2, &p0}, {&p0, &p1}, {&p1, &p2}};
  double bound = static_cast<double>(ldf32(guest_data::FloatZero));
  for (int k = 0; k < 3; ++k) {
    const ContactVec& a = *edges[k][0];
    const ContactVec& b = *edges[k][1];
    ContactVec e{contact_sub(c, b.x, a.x), contact_sub(c, b.y, a.y), contact_sub(c, b.z, a.z), contact_sub(c, b.w, a.w)};
    ContactVec w{contact_sub(c, p.x, b.x), contact_sub(c, p.y, b.y), contact_sub(c, p.z, b.z), contact_sub(c, p.w, b.w)};
    // Edge cross normal points away from the triangle within its plane. With corners (0,0,0),
    // (1,0,0), (0,0,1) the normal is (0,-1,0); the edge from p0 to p1 gives (0,0,-1), and a point
    // at z = -0.5 has s = 0.5 and is rejected.
    float cx = static_cast<float>(c.fprec(c.fprec_mul(e.y, n.z) - c.fprec_mul(n.y, e.z)));
    float cy = static_cast<float>(c.fprec(c.fprec_mul(n.x, e.z) - c.fprec_mul(e.x, n.z)));
    float cz = static_cast<float>(c.fprec(c.fprec_mul(e.x, n.y) - c.fprec_mul(n.x, e.y)));
    double s;
    if (prism_first_order && k == 0) {
      s = c.fprec(c.fprec(c.fprec_mul(w.y, cy) + c.fprec_mul(w.z, cz)) + c.fprec_mul(w.x, cx));
    } else {
      s = c.fprec(c.fprec(c.fprec_mul(w.z, cz) + c.fprec_mul(w.y, cy)) + c.fprec_mul(w.x, cx));
    }
    // Strictly greater, so points on an edge or corner are inside. A NaN sum fails the comparison
    // too and does not reject, which turning the test round to s <= bound would change.
    if (s > bound) return false;
  }
  return true;
}

}  // namespace

// Corner k = (vertex i_k of the mesh, 1) times the instance matrix. AL = 1.
GUEST_FUNCTION(0x0CDB80, CollisionContact_GetWorldCorners) {
  uint32_t contact = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t inst = ld32(contact + CollisionContact::kInstance);
  uint32_t mesh = ld32(inst + CollisionMeshInstance::kMesh);
  uint32_t base = guest_self_relative(mesh + CollisionMeshData::kVertices);
  // Records follow the 4-byte header at 10 bytes each, so triangle 2 starts 24 bytes into the
  // table.
  uint32_t tri = ld32(contact + CollisionContact::kTriangles) + TriangleTable::kRecords +
                 ld16(contact + CollisionContact::kTriangle) * TriangleRecord::kSize;
  const uint32_t indices[3] = {ld16(tri + TriangleRecord::kIndex0), ld16(tri + TriangleRecord::kIndex1),
                               ld16(tri + TriangleRecord::kIndex2)};
  const uint32_t corners[3] = {ContactCorners::kCorner0, ContactCorners::kCorner1, ContactCorners::kCorner2};
  for (int k = 0; k < 3; ++k) guest_copy(out + corners[k], base + CollisionMeshData::kVertexSize * indices[k], Vec4::kSize);
  // The fourth float copied from the 24-byte vertex is whatever the mesh keeps there. It becomes
  // 1.0 so that the matrix translation counts exactly once.
  for (int k = 0; k < 3; ++k) st32(out + corners[k] + Vec4::kW, 0x3F800000u);
  {
    GuestLocal temp(c, Vec4::kSize, 4);
    for (uint32_t k = 0; k < 3; ++k) {
      // The transform reads the corner in place and writes to temp, so its source stays whole
      // until the result is copied over it.
      c.icall_std(site(1 + k), guest_addr::Xgx_VectorTransform, temp.addr(), out + corners[k],
                  inst + CollisionMeshInstance::kMatrix);
      guest_copy(out + corners[k], temp.addr(), Vec4::kSize);
    }
  }
  c.set_al(1);
  c.ret(0);
}

// Inside over the footprint: the triangle flattened onto the horizontal plane of its first corner.
GUEST_FUNCTION(0x0CDD20, CollisionContact_PointInFootprint) {
  uint32_t contact = c.arg(0);
  ContactVec p{c.arg_f32(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4)};
  bool inside;
  {
    GuestLocal corners(c, ContactCorners::kSize, 4);
    GuestLocal plane(c, Vec4::kSize, 4);
    c.call_cdecl(site(1), CollisionContact_GetWorldCorners, contact, corners.addr());
    // Levelling the corners must come before the plane is built: the normal then stands vertical,
    // the edge cross products are horizontal, and a finite y of the point drops out of the sums.
    uint32_t y0 = ld32(corners + ContactCorners::kCorner0 + Vec4::kY);
    st32(corners + ContactCorners::kCorner1 + Vec4::kY, y0);
    st32(corners + ContactCorners::kCorner2 + Vec4::kY, y0);
    c.icall_this(site(2), guest_addr::Plane_FromPoints, plane.addr(), corners + ContactCorners::kCorner0,
                 corners + ContactCorners::kCorner1, corners + ContactCorners::kCorner2);
    inside = contact_point_inside(c, corners.addr(), plane.addr(), p, false);
  }
  c.set_al(inside ? 1 : 0);
  c.ret(0);
}

// Inside the prism the triangle sweeps along its own normal.
GUEST_FUNCTION(0x0CE1D0, CollisionContact_PointInPrism) {
  uint32_t contact = c.arg(0);
  ContactVec p{c.arg_f32(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4)};
  bool inside;
  {
    GuestLocal corners(c, ContactCorners::kSize, 4);
    GuestLocal plane(c, Vec4::kSize, 4);
    c.call_cdecl(site(1), CollisionContact_GetWorldCorners, contact, corners.addr());
    // The corners keep their heights here, so the normal is the triangle's own and a point may
    // slide along it by any distance without changing the answer.
    c.icall_this(site(2), guest_addr::Plane_FromPoints, plane.addr(), corners + ContactCorners::kCorner0,
                 corners + ContactCorners::kCorner1, corners + ContactCorners::kCorner2);
    inside = contact_point_inside(c, corners.addr(), plane.addr(), p, true);
  }
  c.set_al(inside ? 1 : 0);
  c.ret(0);
}
