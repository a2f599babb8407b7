// Contact gathering against one placed mesh: triangles culled against the query sphere in the
// mesh's space, brought into the query frame, tested against every contact shape; accepted
// contacts are stored with their face normal and the test's two points in world space.
#include "title/engine/lists/mesh_contacts.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

// Appends the contacts of the instance's mesh. The shape test writes into the next free record;
// the title calls it even when the array is already full (writing one record past the array);
// here the capacity is tested first, which stores the same contacts and count.
GUEST_FUNCTION(0x1F48C0, ContactQuery_CollectMeshContacts) {
  uint32_t q = c.g_ecx;
  uint32_t instance = c.arg(0);
  uint32_t capacity = ld32(q + ContactQuery::kContactCapacity);
  // Fewer than two free records ends the gathering at once: with capacity 8, a count of 7 already
  // returns. A capacity of 0 wraps to 0xFFFFFFFF and gets past this line, so the check in the
  // shape loop has to catch it.
  if (capacity - 1 <= ld32(q + ContactQuery::kContactCount)) {
    c.ret(4);
    return;
  }
  uint32_t mesh = ld32(instance + QueryInstance::kCollision);
  uint32_t source = ld32(instance + QueryInstance::kSecond);
  float one = ldf32(guest_data::FloatOne);
  float threshold = ldf32(guest_data::FloatZero);
  // One block holds d and p (16 bytes each), v, w and tri (48 each) and the matrix m1 (64). Every
  // exit from here on must release it before c.ret(4).
  GuestLocal locals(c, 16 * 2 + 48 * 3 + 64, 16);
  uint32_t d = locals.addr();
  uint32_t p = d + 16;
  uint32_t v = p + 16;         // three vertices with w = A
  uint32_t w = v + 48;         // three transformed vertices
  uint32_t tri = w + 48;       // the triangle record
  uint32_t m1 = tri + 48;
  // The instance's translation is subtracted here, so d gets w = 0 and the inverse matrix adds no
  // translation of its own. The result p is the sphere centre in the mesh's space, where the
  // untransformed vertices can be compared with it.
  for (uint32_t n = 0; n < 3; ++n)
    stf32(d + 4 * n, ldf32(q + ContactQuery::kCentre + 4 * n) -
                         ldf32(instance + QueryInstance::kTranslation + 4 * n));
  stf32(d + Vec4::kW, 0.0f);
  c.icall_std(site(1), guest_addr::Xgx_VectorTransform, p, d, q + ContactQuery::kInstanceInverse);
  float r = ldf32(q + ContactQuery::kRadius);
  // A zero offset means the mesh has no bounds, and the early rejection is skipped. The first word
  // of the bounds is itself an offset from their start to the tree, with 0 passed on as a null
  // tree.
  if (ld32(mesh + ContactMesh::kBounds) != 0) {
    uint32_t bounds = guest_self_relative(mesh + ContactMesh::kBounds);
    uint32_t tree = ld32(bounds) != 0 ? bounds + ld32(bounds) : 0;
    c.icall_cdecl(site(2), guest_addr::SphereTree_ContainsPoint, bounds + 4, tree, p, r);
    if (c.al() == 0) {
      locals.release();
      c.ret(4);
      return;
    }
  }
  // This exit comes before the vertices are borrowed, so it has nothing to give back.
  if (ld32(mesh + ContactMesh::kGroups) == 0) {
    locals.release();
    c.ret(4);
    return;
  }
  uint32_t groups = guest_self_relative(mesh + ContactMesh::kGroups);
  uint32_t array;
  bool borrowed = false;
  // Bit 0 of the source's flags makes the mesh supply the vertex array through a virtual call.
  // That array must be returned through the matching slot, which is what borrowed records for the
  // end of the function.
  if (source != 0 && (ld8(source + ContactMesh::kSourceFlags) & 1) != 0) {
    c.vcall(site(3), mesh, ContactMesh::kSlotVertices, source, 1u);
    array = c.g_eax;
    borrowed = true;
  } else {
    array = guest_self_relative(mesh + ContactMesh::kVertices);
  }
  // m1 takes a vertex from the mesh's space through the instance's matrix into the query frame. It
  // is the same for all triangles, so it is built once before the loops.
  c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, m1, instance + QueryInstance::kMatrix,
              q + ContactQuery::kPlacementInverse);
  float px = ldf32(p), py = ldf32(p + Vec4::kY), pz = ldf32(p + Vec4::kZ);
  float neg_r = 0.0f - r;
  bool full = false;
  uint32_t group = groups + ContactMesh::kFirstGroup;
  uint32_t group_count = ld16(groups + ContactMesh::kGroupCount);
  for (uint32_t g = 0; g < group_count && !full; ++g) {
    uint32_t n = ld16(group + ContactMesh::kGroupTriangles);
    uint32_t tris = group + ContactMesh::kGroupHeader;
    for (uint32_t t = 0; t < n && !full; ++t) {
      // A triangle record is 10 bytes and starts with three u16 vertex indices; each index is
      // scaled by the 24-byte vertex size.
      uint32_t rec3 = tris + ContactMesh::kTriangleSize * t;
      uint32_t vert[3];
      for (uint32_t k = 0; k < 3; ++k)
        vert[k] = array + ContactMesh::kVertexSize * ld16(rec3 + 2 * k);
      const float centre[3] = {px, py, pz};
      bool skip = false;
      // Culls by the triangle's box, one axis at a time: with the centre at 0 and radius 5, a
      // lowest x of 100 gives 100 > 5 and the triangle is skipped. A box exactly r away is kept,
      // and so is one near a corner of the cube around the sphere, so this only narrows what the
      // shape test sees.
      for (uint32_t a = 0; a < 3 && !skip; ++a) {
        float x0 = ldf32(vert[0] + 4 * a), x1 = ldf32(vert[1] + 4 * a), x2 = ldf32(vert[2] + 4 * a);
        float lo = x0 < x1 ? x0 : x1;
        lo = lo < x2 ? lo : x2;
        if (lo - centre[a] > r) skip = true;
      }
      for (uint32_t a = 0; a < 3 && !skip; ++a) {
        float x0 = ldf32(vert[0] + 4 * a), x1 = ldf32(vert[1] + 4 * a), x2 = ldf32(vert[2] + 4 * a);
        float hi = x0 > x1 ? x0 : x1;
        hi = hi > x2 ? hi : x2;
        if (neg_r > hi - centre[a]) skip = true;
      }
      if (skip) continue;
      // Only the 12 position bytes are taken from the vertex; w is set to one so that the
      // translation in m1 applies.
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t vk = v + Vec4::kSize * k;
        guest_copy(vk, vert[k], 12);
        stf32(vk + Vec4::kW, one);
        c.icall_std(site(5), guest_addr::Xgx_VectorTransform, w + Vec4::kSize * k, vk, m1);
      }
      // The record is one corner and the two edges leaving it. Subtracting whole vectors turns
      // equal w values into 0, so the edges are directions while the corner keeps its w.
      for (uint32_t lane = 0; lane < 4; ++lane) {
        float w0 = ldf32(w + 4 * lane);
        st32(tri + Triangle::kCorner + 4 * lane, ld32(w + 4 * lane));
        stf32(tri + Triangle::kEdge0 + 4 * lane, ldf32(w + Vec4::kSize + 4 * lane) - w0);
        stf32(tri + Triangle::kEdge1 + 4 * lane, ldf32(w + 2 * Vec4::kSize + 4 * lane) - w0);
      }
      uint32_t shapes = ld8(q + ContactQuery::kShapeCount);
      for (uint32_t k = 0; k < shapes; ++k) {
        // The count is read again for each shape because an accepted contact raises it.
        uint32_t count = ld32(q + ContactQuery::kContactCount);
        if (count >= capacity) {
          full = true;
          break;
        }
        // The record is not claimed until the count is raised below. After a rejected test, the
        // next one writes over the same record.
        uint32_t record = ld32(q + ContactQuery::kContacts) + MeshContact::kSize * count;
        c.icall_this(site(6), guest_addr::Shape_ContactTriangle,
                     ld32(q + ContactQuery::kShapes) + QueryShape::kSize * k, tri,
                     record + MeshContact::kValue, record + MeshContact::kPointA,
                     record + MeshContact::kPointB);
        // The result comes back on the x87 stack and must be popped even when the contact is then
        // rejected.
        double value = c.fpop();
        // Zero is accepted. The negated comparison also rejects a NaN, which a plain "less than"
        // would let through.
        if (!(value >= static_cast<double>(threshold))) continue;
        st32(q + ContactQuery::kContactCount, count + 1);
        const uint32_t e0 = tri + Triangle::kEdge0, e1 = tri + Triangle::kEdge1;
        float e0x = ldf32(e0), e0y = ldf32(e0 + Vec4::kY), e0z = ldf32(e0 + Vec4::kZ);
        float e1x = ldf32(e1), e1y = ldf32(e1 + Vec4::kY), e1z = ldf32(e1 + Vec4::kZ);
        // Cross product of edge 0 and edge 1, so the vertex order decides the side it points to:
        // (1,0,0) and (0,1,0) give (0,0,1).
        float nx = e0y * e1z - e1y * e0z;
        float ny = e1x * e0z - e0x * e1z;
        float nz = e0x * e1y - e0y * e1x;
        float len = nx * nx + (ny * ny + nz * nz);
        float s = 0.0f;
        // len is still the squared length. A NaN fails this comparison, leaves s at 0 and takes
        // the fallback normal.
        if (len >= 0.0f) {
          c.fpush(static_cast<double>(len));
          x87_op_fsqrt(c);
          s = static_cast<float>(c.fpop());
        }
        // The normal goes through the first vertex slot (no longer needed).
        if (!(len >= 0.0f) || s == 0.0f) {
          // A triangle without area, such as one with a repeated vertex, has a zero cross product;
          // the fixed x axis avoids dividing by zero.
          stf32(v, one);
          stf32(v + Vec4::kY, 0.0f);
          stf32(v + Vec4::kZ, 0.0f);
          stf32(v + Vec4::kW, 0.0f);
        } else {
          float scale = one / s;
          stf32(v, nx * scale);
          stf32(v + Vec4::kY, ny * scale);
          stf32(v + Vec4::kZ, nz * scale);
          stf32(v + Vec4::kW, 0.0f * scale);
        }
        // With w = 0 the placement turns the normal without moving it. Later shapes of this
        // triangle read tri, not v, so overwriting v loses nothing.
        c.icall_std(site(7), guest_addr::Xgx_VectorTransform, record + MeshContact::kNormal, v,
                    q + ContactQuery::kPlacement);
        // Each point is copied out first because the transform writes back to the same place in
        // the record. It needs w = 1 to pick up the placement's translation, and w is cleared to 0
        // afterwards.
        for (uint32_t pt : {MeshContact::kPointA, MeshContact::kPointB}) {
          const uint32_t point = v + Vec4::kSize;  // the second vertex slot
          guest_copy(point, record + pt, 12);
          stf32(point + Vec4::kW, one);
          c.icall_std(site(8), guest_addr::Xgx_VectorTransform, record + pt, point,
                      q + ContactQuery::kPlacement);
          stf32(record + pt + Vec4::kW, 0.0f);
        }
        // The group is stored as an address and the triangle as its index within that group, so
        // both are needed to find the triangle again.
        st32(record + MeshContact::kGroup, group);
        st32(record + MeshContact::kInstance, instance);
        st16(record + MeshContact::kTriangle, static_cast<uint16_t>(t));
        st8(record + MeshContact::kShape, static_cast<uint8_t>(k & 0x7F));
      }
    }
    // Groups vary in length and follow one another directly: one with 3 triangles takes 4 + 3 * 10
    // = 34 bytes.
    group = tris + ContactMesh::kTriangleSize * n;
  }
  // The loops end through the full flag and never return, so a borrowed array always reaches this
  // call.
  if (borrowed) c.vcall(site(9), mesh, ContactMesh::kSlotReleaseVertices, source);
  locals.release();
  c.ret(4);
}
