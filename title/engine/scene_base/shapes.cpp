// Collision shapes: placing a shape by a matrix, its base point, radius and the core point nearest
// to a point; the closest points of two shapes' cores; and a shape's contact with a triangle.
#include "title/engine/scene_base/shapes.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The rectangle's nearest-point query frame: the point's copy, then the two rectangle parameters
// the distance routine writes.
namespace ShapeNearestLocals {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kS0 = 16;
inline constexpr uint32_t kS1 = 20;
inline constexpr uint32_t kSize = 24;
}  // namespace ShapeNearestLocals

bool shape_kind_known(uint32_t kind) { return kind <= QueryShape::kKindRectangle; }

// The capsule's point at parameter t: P.c + (t x D.c).
void shape_capsule_point(uint32_t shape, float t, uint32_t out) {
  for (uint32_t k = 0; k < 16; k += 4)
    stf32(out + k, ldf32(shape + QueryShape::kBase + k) + t * ldf32(shape + QueryShape::kSegment + k));
}

// The rectangle's point at (s0, s1) for the pair query: (Q.c + (s0 x E0.c)) + (s1 x E1.c).
void shape_rectangle_point(uint32_t shape, float s0, float s1, uint32_t out) {
  for (uint32_t k = 0; k < 16; k += 4)
    stf32(out + k, (ldf32(shape + QueryShape::kBase + k) + s0 * ldf32(shape + QueryShape::kEdge0 + k)) +
                       s1 * ldf32(shape + QueryShape::kEdge1 + k));
}

// The rectangle's point at (s0, s1) as the nearest-point routines form it: Q.c + ((E1.c x s1) +
// (E0.c x s0)).
void shape_rectangle_point_late_corner(uint32_t shape, float s0, float s1, uint32_t out) {
  for (uint32_t k = 0; k < 16; k += 4) {
    float e1 = ldf32(shape + QueryShape::kEdge1 + k) * s1;
    float e0 = ldf32(shape + QueryShape::kEdge0 + k) * s0;
    stf32(out + k, ldf32(shape + QueryShape::kBase + k) + (e1 + e0));
  }
}

void shape_copy16(uint32_t dst, uint32_t src) {
  uint32_t w[4];
  for (uint32_t k = 0; k < 4; ++k) w[k] = ld32(src + 4 * k);
  for (uint32_t k = 0; k < 4; ++k) st32(dst + 4 * k, w[k]);
}

uint32_t shape_radius_offset(uint32_t kind) {
  return kind == QueryShape::kKindSphere    ? QueryShape::kSphereRadius
         : kind == QueryShape::kKindCapsule ? QueryShape::kCapsuleRadius
                                            : QueryShape::kRectangleRadius;
}

}  // namespace

// (matrix): the per-kind transform continues on this frame and returns for us (pops 4); another
// kind returns at once.
GUEST_FUNCTION(0x1E8370, Shape_DispatchByKind) {
  uint32_t self = c.g_ecx;
  uint32_t target = 0;
  switch (ld32(self + QueryShape::kKind)) {
    case QueryShape::kKindSphere: target = guest_addr::Sphere_Transform; break;
    case QueryShape::kKindCapsule: target = guest_addr::Segment_TransformEntry; break;
    case QueryShape::kKindRectangle: target = guest_addr::Triangle_Transform; break;
    default:
      c.ret(4);
      return;
  }
  c.g_ecx = self;
  c.ijump(target, 4);
}

// (out): the base point (four words as stored), zeros for an unknown kind. EAX = out.
GUEST_FUNCTION(0x1E8C10, Shape_GetOrigin) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  if (shape_kind_known(ld32(self + QueryShape::kKind))) {
    shape_copy16(out, self + QueryShape::kBase);
  } else {
    guest_fill32(out, 0u, 4);
  }
  c.g_eax = out;
  c.ret(4);
}

// ST0 = the radius of the shape's kind; the title's fallback float for an unknown kind.
GUEST_FUNCTION(0x1E8C90, Shape_GetSize) {
  uint32_t self = c.g_ecx;
  uint32_t kind = ld32(self + QueryShape::kKind);
  uint32_t at = shape_kind_known(kind) ? self + shape_radius_offset(kind) : guest_data::FloatZero;
  c.fpush(static_cast<double>(ldf32(at)));
  c.ret(0);
}

// (point, out): the core point nearest to the point. EAX is left as out (kind 1: the callee's EAX)
// as the title leaves it; no caller reads it, and an unknown kind leaves it as it was.
GUEST_FUNCTION(0x1E89A0, Shape_ClosestPointToPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t out = c.arg(1);
  switch (ld32(self + QueryShape::kKind)) {
    case QueryShape::kKindSphere:
      shape_copy16(out, self + QueryShape::kBase);
      c.g_eax = out;
      break;
    case QueryShape::kKindCapsule:
      c.icall_this(site(1), guest_addr::Segment_ClosestPoint, self, point, out);
      break;
    case QueryShape::kKindRectangle: {
      GuestLocal v(c, ShapeNearestLocals::kSize, 4);
      shape_copy16(v + ShapeNearestLocals::kPoint, point);
      c.icall_cdecl(site(2), guest_addr::PointRectangle_SqrDistance, v + ShapeNearestLocals::kPoint,
                    self, v + ShapeNearestLocals::kS0, v + ShapeNearestLocals::kS1);
      c.fpop();  // the squared distance is not used
      shape_rectangle_point_late_corner(self, ldf32(v + ShapeNearestLocals::kS0),
                                        ldf32(v + ShapeNearestLocals::kS1), out);
      c.g_eax = out;
      break;
    }
    default:
      break;
  }
  c.ret(8);
}

// (shapeB, outA, outB): ST0 = the squared distance between the two cores, outA and outB their
// closest points (w 0); the title's no-result float when either kind is unknown.
GUEST_FUNCTION(0x1E8E80, ShapePair_Query) {
  uint32_t a = c.g_ecx;
  uint32_t b = c.arg(0);
  uint32_t out_a = c.arg(1);
  uint32_t out_b = c.arg(2);
  uint32_t kind_a = ld32(a + QueryShape::kKind);
  uint32_t kind_b = shape_kind_known(kind_a) ? ld32(b + QueryShape::kKind) : 0;
  if (!shape_kind_known(kind_a) || !shape_kind_known(kind_b)) {
    c.fpush(static_cast<double>(ldf32(guest_data::ShapeNoResult)));
    c.ret(12);
    return;
  }
  {
    GuestLocal v(c, 32, 4);  // a point's copy, then four parameters
    uint32_t p0 = v + 16, p1 = v + 20, p2 = v + 24, p3 = v + 28;
    switch (kind_a * 3 + kind_b) {
      case 0: {  // sphere, sphere
        shape_copy16(out_a, a + QueryShape::kBase);
        shape_copy16(out_b, b + QueryShape::kBase);
        float dx = ldf32(out_a) - ldf32(out_b);
        float dy = ldf32(out_a + Vec4::kY) - ldf32(out_b + Vec4::kY);
        float dz = ldf32(out_a + Vec4::kZ) - ldf32(out_b + Vec4::kZ);
        float r = ((dx * dx) + (dy * dy)) + (dz * dz);
        c.fpush(static_cast<double>(r));
        break;
      }
      case 1:  // sphere, capsule
        shape_copy16(out_a, a + QueryShape::kBase);
        shape_copy16(v.addr(), out_a);
        c.icall_cdecl(site(1), guest_addr::PointSegment_SqrDistance, v.addr(), b, p0);
        shape_capsule_point(b, ldf32(p0), out_b);
        break;
      case 2:  // sphere, rectangle
        shape_copy16(out_a, a + QueryShape::kBase);
        shape_copy16(v.addr(), out_a);
        c.icall_cdecl(site(2), guest_addr::PointRectangle_SqrDistance, v.addr(), b, p0, p1);
        shape_rectangle_point(b, ldf32(p0), ldf32(p1), out_b);
        break;
      case 3:  // capsule, sphere
        shape_copy16(out_b, b + QueryShape::kBase);
        shape_copy16(v.addr(), out_b);
        c.icall_cdecl(site(3), guest_addr::PointSegment_SqrDistance, v.addr(), a, p0);
        shape_capsule_point(a, ldf32(p0), out_a);
        break;
      case 4:  // capsule, capsule
        c.icall_cdecl(site(4), guest_addr::SegmentSegment_SqrDistance, a, b, p0, p1);
        shape_capsule_point(a, ldf32(p0), out_a);
        shape_capsule_point(b, ldf32(p1), out_b);
        break;
      case 5:  // capsule, rectangle
        c.icall_cdecl(site(5), guest_addr::SegmentRectangle_SqrDistance, a, b, p0, p1, p2);
        shape_capsule_point(a, ldf32(p0), out_a);
        shape_rectangle_point(b, ldf32(p1), ldf32(p2), out_b);
        break;
      case 6:  // rectangle, sphere
        shape_copy16(out_b, b + QueryShape::kBase);
        shape_copy16(v.addr(), out_b);
        c.icall_cdecl(site(6), guest_addr::PointRectangle_SqrDistance, v.addr(), a, p0, p1);
        shape_rectangle_point(a, ldf32(p0), ldf32(p1), out_a);
        break;
      case 7:  // rectangle, capsule: the capsule goes first
        c.icall_cdecl(site(7), guest_addr::SegmentRectangle_SqrDistance, b, a, p0, p1, p2);
        shape_rectangle_point(a, ldf32(p1), ldf32(p2), out_a);
        shape_capsule_point(b, ldf32(p0), out_b);
        break;
      default:  // rectangle, rectangle
        c.icall_cdecl(site(8), guest_addr::RectangleRectangle_DistanceSq, a, b, p0, p1, p2, p3);
        shape_rectangle_point(a, ldf32(p0), ldf32(p1), out_a);
        shape_rectangle_point(b, ldf32(p2), ldf32(p3), out_b);
        break;
    }
  }
  st32(out_a + Vec4::kW, 0);
  st32(out_b + Vec4::kW, 0);
  c.ret(12);
}

// (triangle, outDepth, outShapePoint, outTrianglePoint): the depth (radius - distance) always;
// for a contact (depth not negative) the two closest points (w 0) and ST0 = the distance, else
// ST0 = the title's no-result float. An unknown kind writes nothing.
GUEST_FUNCTION(0x1E8390, Shape_ContactTriangle) {
  uint32_t self = c.g_ecx;
  uint32_t tri = c.arg(0);
  uint32_t out_depth = c.arg(1);
  uint32_t out_shape = c.arg(2);
  uint32_t out_tri = c.arg(3);
  uint32_t kind = ld32(self + QueryShape::kKind);
  if (!shape_kind_known(kind)) {
    c.fpush(static_cast<double>(ldf32(guest_data::ShapeNoResult)));
    c.ret(16);
    return;
  }
  float q, p, t = 0, s0 = 0, s1 = 0;
  {
    GuestLocal v(c, 36, 4);  // the centre's copy, then q, p, t, s0, s1
    uint32_t pq = v + 16, pp = v + 20, pt = v + 24, ps0 = v + 28, ps1 = v + 32;
    if (kind == QueryShape::kKindSphere) {
      shape_copy16(v.addr(), self + QueryShape::kBase);
      c.icall_cdecl(site(1), guest_addr::PointTriangle_SqrDistance, v.addr(), tri, pq, pp);
    } else if (kind == QueryShape::kKindCapsule) {
      c.icall_cdecl(site(2), guest_addr::SegmentTriangle_SqrDistance, self, tri, pt, pq, pp);
      t = ldf32(pt);
    } else {
      c.icall_cdecl(site(3), guest_addr::TriangleRectangle_DistanceSq, tri, self, pq, pp, ps0, ps1);
      s0 = ldf32(ps0);
      s1 = ldf32(ps1);
    }
    q = ldf32(pq);
    p = ldf32(pp);
  }
  float d = 0;
  if (c.st(0) >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    x87_op_fsqrt(c);
    d = static_cast<float>(c.fpop());
  } else {
    c.fpop();
  }
  float depth = ldf32(self + shape_radius_offset(kind)) - d;
  stf32(out_depth, depth);
  if (0.0f > depth) {
    c.fpush(static_cast<double>(ldf32(guest_data::ShapeNoResult)));
    c.ret(16);
    return;
  }
  if (kind == QueryShape::kKindSphere) {
    shape_copy16(out_shape, self + QueryShape::kBase);
  } else if (kind == QueryShape::kKindCapsule) {
    shape_capsule_point(self, t, out_shape);
  } else {
    shape_rectangle_point_late_corner(self, s0, s1, out_shape);
  }
  for (uint32_t k = 0; k < 12; k += 4) {
    float f1 = ldf32(tri + Triangle::kEdge1 + k) * p;
    float f0 = ldf32(tri + Triangle::kEdge0 + k) * q;
    stf32(out_tri + k, (f1 + f0) + ldf32(tri + Triangle::kCorner + k));
  }
  st32(out_shape + Vec4::kW, 0);
  st32(out_tri + Vec4::kW, 0);
  c.fpush(static_cast<double>(d));
  c.ret(16);
}
