// The squared distance between a triangle and a rectangle and between two rectangles: every edge
// of each primitive measured against the whole other one, the nearest kept, its parameters
// translated into parameters on the two primitives.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/engine/geometry_queries/segment_shape_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"

namespace {

namespace PF = PrimitivePairFrame;

// Where a reported parameter comes from: the sub-query's tau, p or q, a fixed 0 or U, or U - tau.
enum PairValue : uint8_t { kPairTau, kPairP, kPairQ, kPairZero, kPairOne, kPairOneMinusTau };

// One edge: of the first primitive (against the second) or of the second (against the first),
// built from that primitive's corner and edges, and the mapping of (s, t, u, v) when it wins.
struct PairRow {
  bool of_first;
  uint32_t origin_add;
  uint32_t direction;
  uint32_t direction_sub;
  PairValue s, t, u, v;
};

constexpr uint32_t kE0 = Triangle::kEdge0;
constexpr uint32_t kE1 = Triangle::kEdge1;

constexpr PairRow kTriangleRectangleRows[] = {
    {true, 0, kE0, 0, kPairTau, kPairZero, kPairP, kPairQ},
    {true, 0, kE1, 0, kPairZero, kPairTau, kPairP, kPairQ},
    {true, kE0, kE1, kE0, kPairOneMinusTau, kPairTau, kPairP, kPairQ},
    {false, 0, kE0, 0, kPairP, kPairQ, kPairTau, kPairZero},
    {false, 0, kE1, 0, kPairP, kPairQ, kPairZero, kPairTau},
    {false, kE1, kE0, 0, kPairP, kPairQ, kPairTau, kPairOne},
    {false, kE0, kE1, 0, kPairP, kPairQ, kPairOne, kPairTau},
};

constexpr PairRow kRectangleRectangleRows[] = {
    {true, 0, kE0, 0, kPairTau, kPairZero, kPairP, kPairQ},
    {true, 0, kE1, 0, kPairZero, kPairTau, kPairP, kPairQ},
    {true, kE0, kE1, 0, kPairOne, kPairTau, kPairP, kPairQ},
    {true, kE1, kE0, 0, kPairTau, kPairOne, kPairP, kPairQ},
    {false, 0, kE0, 0, kPairP, kPairQ, kPairTau, kPairZero},
    {false, 0, kE1, 0, kPairP, kPairQ, kPairZero, kPairTau},
    {false, kE0, kE1, 0, kPairP, kPairQ, kPairOne, kPairTau},
    {false, kE1, kE0, 0, kPairP, kPairQ, kPairTau, kPairOne},
};

// Runs the rows in order: an edge of the first primitive goes to `against_second` with the
// second primitive, an edge of the second to `against_first` with the first. The first row sets
// best; a later one replaces it only when best is strictly greater. Writes the outputs and
// pushes |best|.
template <size_t N>
void primitive_pair_distance(GuestContext& c, GuestSite site, const PairRow (&rows)[N],
                             uint32_t against_second, uint32_t against_first) {
  uint32_t first = c.arg(0);
  uint32_t second = c.arg(1);
  float one = ldf32(guest_data::FloatOne);
  float best = 0.0f;
  float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  {
    GuestLocal frame(c, PF::kSize, 4);
    uint32_t segment = frame + PF::kSegment;
    for (size_t i = 0; i < N; ++i) {
      const PairRow& row = rows[i];
      uint32_t own = row.of_first ? first : second;
      uint32_t other = row.of_first ? second : first;
      segment_from_edges(segment, own, row.origin_add, row.direction, row.direction_sub);
      c.icall_cdecl(site(static_cast<uint32_t>(i + 1)),
                    row.of_first ? against_second : against_first, segment, other,
                    frame + PF::kTau, frame + PF::kP, frame + PF::kQ);
      float d = static_cast<float>(c.fpop());
      if (i != 0 && !(best > d)) continue;
      best = d;
      float tau = ldf32(frame + PF::kTau);
      float p = ldf32(frame + PF::kP);
      float q = ldf32(frame + PF::kQ);
      const PairValue map[4] = {row.s, row.t, row.u, row.v};
      for (int k = 0; k < 4; ++k) {
        switch (map[k]) {
          case kPairTau: out[k] = tau; break;
          case kPairP: out[k] = p; break;
          case kPairQ: out[k] = q; break;
          case kPairZero: out[k] = 0.0f; break;
          case kPairOne: out[k] = one; break;
          case kPairOneMinusTau: out[k] = one - tau; break;
        }
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    uint32_t ptr = c.arg(2 + k);
    if (ptr != 0) stf32(ptr, out[k]);
  }
  c.fpush(std::fabs(static_cast<double>(best)));
  c.ret(0);
}

}  // namespace

// cdecl (triangle, rectangle, s, t, u, v): ST0 = the squared distance between the two; (s, t) on
// the triangle and (u, v) on the rectangle go through the pointers that are not 0.
GUEST_FUNCTION(0x225120, TriangleRectangle_DistanceSq) {
  primitive_pair_distance(c, site, kTriangleRectangleRows,
                          guest_addr::SegmentRectangle_SqrDistance,
                          guest_addr::SegmentTriangle_SqrDistance);
}

// cdecl (first, second, s, t, u, v): ST0 = the squared distance between the two rectangles;
// (s, t) on the first and (u, v) on the second go through the pointers that are not 0.
GUEST_FUNCTION(0x225810, RectangleRectangle_DistanceSq) {
  primitive_pair_distance(c, site, kRectangleRectangleRows,
                          guest_addr::SegmentRectangle_SqrDistance,
                          guest_addr::SegmentRectangle_SqrDistance);
}
