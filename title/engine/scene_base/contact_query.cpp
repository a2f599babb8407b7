// Contact queries: setting one up, the world bounding sphere of its shapes (refined toward the
// farthest shape point), the farthest extent of the shapes from the centre, and the pass over the
// gathered mesh instances with their inverse matrices.
#include "title/engine/scene_base/contact_query.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The farthest-extent frame: a shape point in, then the point placed by the matrix.
namespace ContactExtentLocals {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kPlaced = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace ContactExtentLocals

// ((w^2 + z^2) + y^2) + x^2 of a vector, kept on the x87 stack: each square and sum an x87 step,
// so at 0x037F it keeps 53 bits and at either word it may pass the float range.
double contact_length_sq(const GuestContext& c, const float v[4]) {
  const double w = v[3], z = v[2], y = v[1], x = v[0];
  return c.fprec_add(
      c.fprec_add(c.fprec_add(c.fprec_mul(w, w), c.fprec_mul(z, z)), c.fprec_mul(y, y)),
      c.fprec_mul(x, x));
}

// The square root of a kept squared length, 0 for a negative or NaN one, stored as a float. The
// root is the x87's, under the precision control.
float contact_length(const GuestContext& c, double l2) {
  if (!(l2 >= 0.0)) return 0.0f;
  return static_cast<float>(c.fprec_sqrt(l2));
}

void contact_load(uint32_t at, float v[4]) {
  for (uint32_t k = 0; k < 4; ++k) v[k] = ldf32(at + 4 * k);
}

void contact_store(uint32_t at, const float v[4]) {
  for (uint32_t k = 0; k < 4; ++k) stf32(at + 4 * k, v[k]);
}

// D *= one / L, the reciprocal taken once.
void contact_scale(float d[4], float length) {
  float inv = ldf32(guest_data::FloatOne) / length;
  for (uint32_t k = 0; k < 4; ++k) d[k] = d[k] * inv;
}

}  // namespace

// The shared lists bound and emptied, no shapes, no filter, no flags. EAX = 0.
GUEST_FUNCTION(0x1EA0C0, ContactQuery_Init) {
  uint32_t self = c.g_ecx;
  st32(self + ContactQuery::kInstances, guest_data::QueryInstanceList);
  st32(self + ContactQuery::kInstanceCount, 0);
  st32(self + ContactQuery::kInstanceCapacity, ContactQuery::kInstanceLimit);
  st32(self + ContactQuery::kContacts, guest_data::QueryContactList);
  st32(self + ContactQuery::kContactCount, 0);
  st32(self + ContactQuery::kContactCapacity, ContactQuery::kContactLimit);
  st32(self + ContactQuery::kShapes, 0);
  st32(self + ContactQuery::kFilter1, 0);
  st32(self + ContactQuery::kFilter2, 0);
  st8(self + ContactQuery::kShapeCount, 0);
  st8(self + ContactQuery::kFlags, 0);
  c.g_eax = 0;
  c.ret(0);
}

// (outOffset, matrix): ST0 = the largest extent (radius + distance of the shape's farthest core
// point from the centre) of the spheres and capsules placed by the matrix; outOffset gets the
// offset to that point. Other kinds count for nothing. The offsets and distances are stored as
// floats; the squared lengths, each radius + distance and the best extent stay on the x87 stack,
// and the caller converts the result.
GUEST_FUNCTION(0x1EA6E0, ContactQuery_FarthestExtent) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t matrix = c.arg(1);
  float centre[4];
  contact_load(self + ContactQuery::kCentre, centre);
  float one = ldf32(guest_data::FloatOne);
  double best = 0.0;
  {
    GuestLocal v(c, ContactExtentLocals::kSize, 4);
    // The offset from the centre to the shape point at `at` (+ `add` when given) and its length.
    auto offset_to = [&](uint32_t n, uint32_t at, uint32_t add, float d[4]) {
      for (uint32_t k = 0; k < 3; ++k) {
        float x = ldf32(at + 4 * k);
        if (add != 0) x = x + ldf32(add + 4 * k);
        stf32(v + ContactExtentLocals::kPoint + 4 * k, x);
      }
      stf32(v + ContactExtentLocals::kPoint + Vec4::kW, one);
      c.icall_std(site(n), guest_addr::Xgx_VectorTransform, v + ContactExtentLocals::kPlaced,
                  v + ContactExtentLocals::kPoint, matrix);
      for (uint32_t k = 0; k < 3; ++k)
        d[k] = ldf32(v + ContactExtentLocals::kPlaced + 4 * k) - centre[k];
      d[3] = 0.0f - centre[3];
      return contact_length(c, contact_length_sq(c, d));
    };
    for (uint32_t i = 0; i < ld8(self + ContactQuery::kShapeCount); ++i) {
      uint32_t s = ld32(self + ContactQuery::kShapes) + QueryShape::kSize * i;
      uint32_t kind = ld32(s + QueryShape::kKind);
      float d[4];
      double e;
      if (kind == QueryShape::kKindSphere) {
        float dist = offset_to(1, s + QueryShape::kBase, 0, d);
        e = c.fprec(static_cast<double>(ldf32(s + QueryShape::kSphereRadius)) + dist);
      } else if (kind == QueryShape::kKindCapsule) {
        float d1[4], d2[4];
        float dist1 = offset_to(2, s + QueryShape::kBase, 0, d1);
        float dist2 = offset_to(3, s + QueryShape::kBase, s + QueryShape::kSegment, d2);
        float dist = dist1;
        const float* pick = d1;
        if (dist1 < dist2) {  // false for a tie or a NaN: the start point stays
          dist = dist2;
          pick = d2;
        }
        for (uint32_t k = 0; k < 4; ++k) d[k] = pick[k];
        e = c.fprec(static_cast<double>(ldf32(s + QueryShape::kCapsuleRadius)) + dist);
      } else {
        continue;
      }
      if (e > best) {
        best = e;
        contact_store(out, d);
      }
    }
  }
  c.fpush(best);
  c.ret(8);
}

// (matrix, iterations): the world bounding sphere of the shapes. One shape: from its placed box
// (a sphere: its own centre and radius; a capsule: the box's centre, its radius plus half its
// length). Several: from the first shape's base point, moved `iterations` times toward the
// farthest shape point by a halving step, keeping the smallest radius seen.
GUEST_FUNCTION(0x1EABF0, ContactQuery_ComputeBounds) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t iterations = c.arg(1) & 0xFF;
  uint32_t centre = self + ContactQuery::kCentre;
  uint32_t radius = self + ContactQuery::kRadius;
  uint32_t s0 = ld32(self + ContactQuery::kShapes);
  uint32_t kind = ld32(s0 + QueryShape::kKind);
  float one = ldf32(guest_data::FloatOne);
  float step_factor = ldf32(guest_data::FloatHalf);
  float floor = ldf32(guest_data::NormaliseMinLength);
  {
    GuestLocal v(c, 48, 4);  // a 32-byte box, then a vector
    uint32_t box = v.addr();
    uint32_t vec = v + 32;
    if (ld8(self + ContactQuery::kShapeCount) == 1) {
      const uint32_t box_of[] = {guest_addr::Sphere_GetBounds, guest_addr::Segment_GetBounds,
                                 guest_addr::Triangle_GetBounds};
      if (kind <= QueryShape::kKindRectangle) {
        c.icall_this(site(1), box_of[kind], s0, box);
        c.icall_this(site(2), guest_addr::Aabb_Transform, box, matrix);
      }
      if (kind == QueryShape::kKindSphere) {
        st32(radius, ld32(s0 + QueryShape::kSphereRadius));
        guest_copy(vec, s0 + QueryShape::kBase, 12);
        stf32(vec + Vec4::kW, one);
        c.icall_std(site(3), guest_addr::Xgx_VectorTransform, centre, vec, matrix);
        st32(centre + Vec4::kW, 0);
      } else {
        c.icall_this(site(4), guest_addr::BoundingBox_ToSphere, box, centre);
        stf32(radius, static_cast<float>(c.fpop()));
        if (kind == QueryShape::kKindCapsule) {
          float a[4];
          contact_load(s0 + QueryShape::kSegment, a);
          const double ax = a[0], ay = a[1], az = a[2];
          const double l2 = c.fprec_add(c.fprec_add(c.fprec_mul(ax, ax), c.fprec_mul(ay, ay)),
                                        c.fprec_mul(az, az));
          float l = contact_length(c, l2);
          stf32(radius, static_cast<float>(c.fprec_add(ldf32(s0 + QueryShape::kCapsuleRadius),
                                                       c.fprec_mul(l, step_factor))));
        }
      }
    } else {
      float p[4] = {0, 0, 0, 0};
      if (kind <= QueryShape::kKindRectangle) contact_load(s0 + QueryShape::kBase, p);
      p[3] = one;
      contact_store(centre, p);
      c.icall_std(site(5), guest_addr::Xgx_VectorTransform, centre, centre, matrix);
      st32(centre + Vec4::kW, 0);
      uint32_t offset = vec;
      c.call_this(site(6), ContactQuery_FarthestExtent, self, offset, matrix);
      stf32(radius, static_cast<float>(c.fpop()));
      float d[4];
      contact_load(offset, d);
      double l2 = contact_length_sq(c, d);
      float l = contact_length(c, l2);
      float step = l * step_factor;  // kept across the calls below, so stored
      if (l2 >= 0.0 && l > floor) contact_scale(d, l);
      for (uint32_t n = 0; n < iterations; ++n) {
        contact_store(offset, d);
        float cv[4];
        contact_load(centre, cv);
        for (uint32_t k = 0; k < 4; ++k)
          cv[k] = static_cast<float>(c.fprec_add(c.fprec_mul(step, d[k]), cv[k]));
        contact_store(centre, cv);
        c.call_this(site(7), ContactQuery_FarthestExtent, self, offset, matrix);
        double r = c.fpop();
        if (static_cast<double>(ldf32(radius)) > r) stf32(radius, static_cast<float>(r));
        contact_load(offset, d);
        l2 = contact_length_sq(c, d);
        if (l2 >= ldf32(guest_data::FloatZero)) {
          l = contact_length(c, l2);
          if (l > floor) contact_scale(d, l);
        }
        step = step * step_factor;
      }
    }
  }
  c.ret(8);
}

// The placement's rigid inverse, then for every gathered instance its matrix and inverse (general
// when it asks for one; taken again only when its key pair differs from the previous instance's)
// and its contacts.
GUEST_FUNCTION(0x1EA110, ContactQuery_ProcessInstances) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal inverse(c, ContactQuery::kMatrixSize, 4);
    c.icall_this(site(1), guest_addr::Matrix4_InverseRigid, self + ContactQuery::kPlacement,
                 inverse.addr());
    guest_copy(self + ContactQuery::kPlacementInverse, inverse.addr(), ContactQuery::kMatrixSize);
    st8(self + ContactQuery::kFlags, ld8(self + ContactQuery::kFlags) | ContactQuery::kInversesReady);
    if (ld32(self + ContactQuery::kInstanceCount) != 0) {
      uint32_t prev_word = QueryInstance::kNoKeyWord;
      int32_t prev_key = QueryInstance::kNoKey;
      for (uint32_t i = 0; i < ld32(self + ContactQuery::kInstanceCount); ++i) {
        uint32_t e = ld32(self + ContactQuery::kInstances) + QueryInstance::kSize * i;
        uint32_t word = ld32(e + QueryInstance::kKeyWord);
        int32_t key = lds16(e + QueryInstance::kKey);
        if (word != prev_word || key != prev_key) {
          guest_copy(self + ContactQuery::kInstanceMatrix, e + QueryInstance::kMatrix,
                     ContactQuery::kMatrixSize);
          bool general = (ld8(e + QueryInstance::kFlags) & QueryInstance::kGeneralInverse) != 0;
          c.icall_this(general ? site(2) : site(3),
                       general ? guest_addr::Matrix4_Inverse : guest_addr::Matrix4_InverseRigid,
                       self + ContactQuery::kInstanceMatrix, inverse.addr());
          guest_copy(self + ContactQuery::kInstanceInverse, inverse.addr(), ContactQuery::kMatrixSize);
          st8(self + ContactQuery::kFlags,
              ld8(self + ContactQuery::kFlags) | ContactQuery::kInversesReady);
          prev_word = word;
          prev_key = key;
        }
        c.icall_this(site(4), guest_addr::ContactQuery_CollectMeshContacts, self, e);
      }
    }
  }
  c.ret(0);
}
