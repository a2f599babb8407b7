// The outline point nearest a position and the correction that keeps a position inside a region
// and a margin away from its edge.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"

namespace {

// ClosestPointOnSegmentXZ(A, B, P, out).
void outline_closest(GuestContext& c, uint32_t ret, uint32_t a, uint32_t b, uint32_t p, uint32_t out) {
  c.icall_std(ret, guest_addr::ClosestPointOnSegmentXZ, a, b, p, out);
}

double outline_square(GuestContext& c, double x) { return c.fprec_mul(x, x); }

// (P.x - R.x)² + (P.z - R.z)².
double outline_distance_sq(GuestContext& c, uint32_t p, uint32_t r) {
  // Height plays no part in which point counts as nearest. Each difference, square and sum is
  // rounded on its own, so folding them into plain double arithmetic could change the last bit and
  // with it the edge that wins.
  return c.fprec(outline_square(c, c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - ldf32(r + Vec4::kX))) +
                 outline_square(c, c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - ldf32(r + Vec4::kZ))));
}

}  // namespace

// (P, Q), removes 8: Q = the point of the closed outline nearest P in x and z, with P's y. Ties
// keep the earlier candidate, the closing edge first.
GUEST_FUNCTION(0x151BE0, PathAsset_ClosestOutlinePoint) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  GuestVec4 q{c.arg(1)};
  uint32_t asset = path_follower_asset(self);
  int32_t n = path_asset_count(asset);
  {
    GuestLocal buf(c, Vec4::kSize, 4);
    uint32_t r = buf.addr();
    // With a single point n - 1 is 0, so both ends are that point and the loop below has no turns.
    outline_closest(c, site(1), path_asset_entry(asset, 0), path_asset_entry(asset, n - 1), p, r);
    float best = static_cast<float>(outline_distance_sq(c, p, r));
    q.copy_from(GuestVec4{r});
    for (int32_t i = 0; i + 1 < n; ++i) {
      outline_closest(c, site(2), path_asset_entry(asset, i), path_asset_entry(asset, i + 1), p, r);
      double d = outline_distance_sq(c, p, r);
      // best is narrowed to a float when stored, while d is still a double: the new distance is
      // compared before its own narrowing.
      if (d < best) {
        best = static_cast<float>(d);
        q.copy_from(GuestVec4{r});
      }
    }
  }
  // Has to follow the copies, which overwrite Q's y with the one from the edge.
  st32(q.at(1), ld32(p + Vec4::kY));
  c.ret(8);
}

// (P, O, margin), removes 12: O = P brought inside the region and at least the margin from the
// edges beside its nearest outline point. AL = 1 when that margin correction moved O.
GUEST_FUNCTION(0x151D40, PathAsset_ProjectPosition) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  GuestVec4 o{c.arg(1)};
  double m = c.arg_f32(2);
  o.copy_from(GuestVec4{p});
  uint8_t result = 0;
  double zero = ldf32(guest_data::FloatZero);
  double c1 = ldf32(guest_data::NormaliseMinLength);
  double c2 = ldf32(guest_data::FloatOne);
  uint32_t asset = path_follower_asset(self);
  int32_t n = path_asset_count(asset);
  {
    GuestLocal buf(c, 2 * Vec4::kSize, 4);
    GuestVec4 q{buf.addr()};
    uint32_t r = buf.addr() + Vec4::kSize;
    c.call_this(site(1), PathAsset_ClosestOutlinePoint, self, o.addr, q.addr);
    // P is read here while O still equals it, and not again once O moves, so both may share one
    // address.
    float dx = static_cast<float>(c.fprec(static_cast<double>(q.get(0)) - ldf32(p + Vec4::kX)));
    float dz = static_cast<float>(c.fprec(static_cast<double>(q.get(2)) - ldf32(p + Vec4::kZ)));
    double s = c.fprec(outline_square(c, dz) + outline_square(c, dx));
    float dist = 0.0f;
    if (s >= zero) {
      dist = static_cast<float>(c.fprec(std::sqrt(s)));
      // On or almost on the outline there is no usable direction: the offset stays unscaled and
      // nothing is divided by zero.
      if (dist > c1) {
        double k = c.fprec(c2 / dist);
        dx = static_cast<float>(c.fprec(dx * k));
        dz = static_cast<float>(c.fprec(dz * k));
      }
    }
    c.icall_this(site(2), guest_addr::PointListAsset_TestPosition, self, o.addr);
    bool inside = c.al() != 0;
    bool correct = true;
    if (!inside) {
      // (dx, dz) points from P to Q, so this steps past the outline to its other side. In the
      // square 0..10 with margin 2, P = (13, 4) has Q = (10, 4) and direction (-1, 0), giving O =
      // (8, 4).
      o.set(0, static_cast<float>(c.fprec(static_cast<double>(q.get(0)) + c.fprec(m * dx))));
      o.set(2, static_cast<float>(c.fprec(static_cast<double>(q.get(2)) + c.fprec(m * dz))));
    } else if (dist > m) {
      correct = false;
    }
    if (correct) {
      c.icall_this(site(3), guest_addr::PathFollower_FindPointForPosition, self, o.addr);
      int32_t nearest = static_cast<int32_t>(c.g_eax);
      // The outline is closed, so the indices wrap: with n = 4, point 0 has the neighbours 3 and
      // 1.
      const int32_t neighbours[2] = {nearest == 0 ? n - 1 : nearest - 1,
                                     nearest == n - 1 ? 0 : nearest + 1};
      for (int32_t j : neighbours) {
        // Measured from O as the previous edge left it. In the same square with margin 1, O =
        // (0.25, 0.5) is nearest to point 0: the edge to point 3 moves x to 1, then the edge to
        // point 1 moves z to 1.
        outline_closest(c, site(4), path_asset_entry(asset, nearest), path_asset_entry(asset, j), o.addr, r);
        float corr[4] = {static_cast<float>(c.fprec(static_cast<double>(o.get(0)) - ldf32(r + Vec4::kX))), 0.0f,
                         static_cast<float>(c.fprec(static_cast<double>(o.get(2)) - ldf32(r + Vec4::kZ))), 0.0f};
        double l2 = c.fprec(outline_square(c, corr[2]) + outline_square(c, corr[0]));
        double len = 0.0;
        if (l2 >= zero) {
          len = c.fprec(std::sqrt(l2));
          if (len > c1) {
            double k = c.fprec(c2 / len);
            for (float& e : corr) e = static_cast<float>(c.fprec(e * k));
          }
        }
        if (len < m) {
          // Set for an edge nearer than the margin, even when O lies exactly on it and the zero
          // correction moves nothing.
          result = 1;
          double t = c.fprec(m - len);
          for (uint32_t k = 0; k < 4; ++k) {
            o.set(k, static_cast<float>(c.fprec(static_cast<double>(o.get(k)) + c.fprec(corr[k] * t))));
          }
        }
      }
    }
  }
  c.set_al(result);
  c.ret(12);
}
