// Face distance: the distance from a point to a section face (a fan of triangles around corner 0)
// with the nearest face point, the sum of a face's corners and their average.
#include "title/engine/scene_base/face_distance.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// The face's polygon, or 0 when it uses its inline quad.
uint32_t face_polygon(uint32_t face) {
  return guest_self_relative(face + SectionFace::kPolygon);
}

// Corner k with four components: a polygon's slot, or an inline corner with w = 0.
void face_corner(uint32_t face, uint32_t polygon, uint32_t k, float out[4]) {
  if (polygon != 0) {
    uint32_t at = polygon + FacePolygon::kCorners + FacePolygon::kCornerSize * k;
    for (uint32_t i = 0; i < 4; ++i) out[i] = ldf32(at + 4 * i);
  } else {
    uint32_t at = face + SectionFace::kCorners + SectionFace::kCornerSize * k;
    for (uint32_t i = 0; i < 3; ++i) out[i] = ldf32(at + 4 * i);
    out[3] = 0.0f;
  }
}

}  // namespace

// (point, out): ST0 = the distance from the point to the face's nearest triangle of the fan
// (C0, C1, C2), (C0, C3, C2), (C0, C3, C4), ...; out = the nearest point found (w 0), written for
// every triangle not farther than the best so far. A polygon of two corners gives the title's
// starting distance and leaves out alone.
GUEST_FUNCTION(0x1EC0B0, ShapeQuery_Run) {
  uint32_t face = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t out = c.arg(1);
  float one = ldf32(guest_data::FloatOne);
  float best = ldf32(guest_data::TriangleDegenerateDistance);
  uint32_t polygon = face_polygon(face);
  // Triangles of the fan: n - 2 for a polygon (none below three corners, where the title's count
  // would wrap and walk far past the corners), two for the inline quad.
  int32_t n = polygon != 0 ? lds32(polygon + FacePolygon::kCount)
                           : static_cast<int32_t>(SectionFace::kInlineCorners);
  int32_t triangles = n - 2;
  if (triangles > 0) {
    GuestLocal v(c, Triangle::kSize + 8, 4);  // the triangle, then s and t
    uint32_t tri = v.addr();
    uint32_t ps = v + Triangle::kSize, pt = v + Triangle::kSize + 4;
    float c0[4], corner[4], e0[4], e1[4];
    face_corner(face, polygon, 0, c0);
    face_corner(face, polygon, 1, corner);
    for (uint32_t k = 0; k < 4; ++k) e0[k] = corner[k] - c0[k];
    face_corner(face, polygon, 2, corner);
    for (uint32_t k = 0; k < 4; ++k) e1[k] = corner[k] - c0[k];
    for (int32_t i = 0; i < triangles; ++i) {
      face_corner(face, polygon, static_cast<uint32_t>(i + 2), corner);
      float* edge = (i % 2 == 0) ? e1 : e0;
      for (uint32_t k = 0; k < 4; ++k) edge[k] = corner[k] - c0[k];
      for (uint32_t k = 0; k < 4; ++k) {
        stf32(tri + Triangle::kCorner + 4 * k, c0[k]);
        stf32(tri + Triangle::kEdge0 + 4 * k, e0[k]);
        stf32(tri + Triangle::kEdge1 + 4 * k, e1[k]);
      }
      c.icall_this(site(1), guest_addr::Triangle_ClosestPoint, tri, point, ps, pt);
      float r = static_cast<float>(c.fpop());
      double best_sq = c.fprec(static_cast<double>(best) * static_cast<double>(best));
      float candidate;
      if (static_cast<double>(r) > best_sq) {
        candidate = best + one;
      } else {
        float s = ldf32(ps), t = ldf32(pt);
        for (uint32_t k = 0; k < 3; ++k) stf32(out + 4 * k, c0[k] + ((t * e1[k]) + (s * e0[k])));
        st32(out + Vec4::kW, 0);
        if (!(r >= 0.0f)) {
          candidate = 0.0f;
        } else {
          c.fpush(static_cast<double>(r));
          x87_op_fsqrt(c);
          candidate = static_cast<float>(c.fpop());
        }
      }
      if (candidate < best) best = candidate;
    }
  }
  c.fpush(static_cast<double>(best));
  c.ret(8);
}

// (sum): the face's corners added into sum (a polygon: all four components, corner by corner; the
// quad: x, y, z, w left). EAX = the corner count.
GUEST_FUNCTION(0x1ECB50, SectionFace_SumVertices) {
  uint32_t face = c.g_ecx;
  uint32_t sum = c.arg(0);
  uint32_t polygon = face_polygon(face);
  if (polygon != 0) {
    int32_t n = lds32(polygon + FacePolygon::kCount);
    for (int32_t k = 0; k < n; ++k) {
      float corner[4];
      face_corner(face, polygon, static_cast<uint32_t>(k), corner);
      for (uint32_t i = 0; i < 4; ++i) stf32(sum + 4 * i, ldf32(sum + 4 * i) + corner[i]);
    }
    c.g_eax = static_cast<uint32_t>(n);
  } else {
    for (uint32_t i = 0; i < 3; ++i) {
      float a = ldf32(sum + 4 * i);
      for (uint32_t k = 0; k < SectionFace::kInlineCorners; ++k)
        a = a + ldf32(face + SectionFace::kCorners + SectionFace::kCornerSize * k + 4 * i);
      stf32(sum + 4 * i, a);
    }
    c.g_eax = SectionFace::kInlineCorners;
  }
  c.ret(4);
}

// (out): the average of the face's corners (the count taken unsigned), on the x87 stack.
// EAX = out.
GUEST_FUNCTION(0x1ECE10, SectionFace_Centroid) {
  uint32_t face = c.g_ecx;
  uint32_t out = c.arg(0);
  float a[4];
  {
    GuestLocal sum(c, 16, 4);
    guest_fill32(sum.addr(), 0u, 4);
    c.call_this(site(1), SectionFace_SumVertices, face, sum.addr());
    uint32_t n = c.g_eax;
    for (uint32_t k = 0; k < 4; ++k) a[k] = ldf32(sum + 4 * k);
    if (n != 0) {
      double count = x87_step::fild_unsigned(c, n);
      double inv = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), count);
      for (uint32_t k = 0; k < 4; ++k)
        a[k] = static_cast<float>(c.fprec(static_cast<double>(a[k]) * inv));
    }
  }
  for (uint32_t k = 0; k < 4; ++k) stf32(out + 4 * k, a[k]);
  c.g_eax = out;
  c.ret(4);
}
