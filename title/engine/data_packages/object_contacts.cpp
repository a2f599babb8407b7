// The object contact pass: every pair of group-4 scene objects whose collision members take part
// is tested sphere first, then shape by shape, and each contact is told to both members.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Component k of a vector of packed floats at guest address v.
float vec_component(uint32_t v, uint32_t k) { return ldf32(v + 4 * k); }

}  // namespace

// One query record on the guest stack serves the whole pass. Side A is described once for each
// outer object and must stay intact while the inner loop refills side B, so the member methods may
// change only what belongs to their own side.
GUEST_FUNCTION(0x1D5650, AssetManager_CollideObjects) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal frame(c, PairContactQuery::kSize, 4);
    const uint32_t q = frame.addr();
    // The flags are zeroed once, not for each pair; after that they hold what the describe calls
    // leave there.
    st16(q + PairContactQuery::kFlagsA, 0);
    st16(q + PairContactQuery::kFlagsB, 0);
    uint32_t first = ld32(ld32(self + AssetManager::kGroupHeads) +
                          AssetManagerGroup::kContacts * List::kSize + List::kHead);
    for (uint32_t a = first; a != 0; a = ld32(a + ListNode::kNext)) {
      uint32_t ma = ld32(ld32(a + ListNode::kOwner) + SceneObject::kLinkB);
      if (ma == 0) continue;
      // The side byte tells the member which half of the query to fill: 0 for A, 1 for B.
      st8(q + PairContactQuery::kSide, 0);
      c.vcall(site(1), ma, PairContactQuery::kDescribeSlot, q);
      if (c.al() == 0) continue;
      // Starting after a gives each pair once and never pairs an object with itself: four objects
      // make at most six pairs.
      for (uint32_t b = ld32(a + ListNode::kNext); b != 0; b = ld32(b + ListNode::kNext)) {
        uint32_t mb = ld32(ld32(b + ListNode::kOwner) + SceneObject::kLinkB);
        if (mb == 0) continue;
        st8(q + PairContactQuery::kSide, 1);
        c.vcall(site(2), mb, PairContactQuery::kDescribeSlot, q);
        if (c.al() == 0) continue;
        uint16_t ga = ld16(q + PairContactQuery::kGroupA), gb = ld16(q + PairContactQuery::kGroupB);
        // Two different groups meet only if one of them is 0. Groups 3 and 5 are skipped, while 3
        // with 3 and 3 with 0 go on.
        if (ga != gb && ga != 0 && gb != 0) continue;
        // A member with this flag refuses partners of group 0, and the rule is applied from both
        // sides.
        if ((ld16(q + PairContactQuery::kFlagsA) & PairContactQuery::kOnlyGrouped) != 0 && gb == 0)
          continue;
        if ((ld16(q + PairContactQuery::kFlagsB) & PairContactQuery::kOnlyGrouped) != 0 && ga == 0)
          continue;
        // The difference, its square and the summed radii stay on the x87 stack for the compare.
        double dd = 0.0;
        for (uint32_t k = 0; k < 3; ++k) {
          double d = c.fprec(static_cast<double>(vec_component(q + PairContactQuery::kCentreA, k)) -
                             vec_component(q + PairContactQuery::kCentreB, k));
          dd = c.fprec_add(dd, c.fprec_mul(d, d));
        }
        double reach = c.fprec(static_cast<double>(ldf32(q + PairContactQuery::kRadiusA)) +
                               ldf32(q + PairContactQuery::kRadiusB));
        // The comparison is strict, so spheres that just touch are passed over; written as a
        // negation, it also skips a pair whose distance is not a number.
        if (!(dd < c.fprec_mul(reach, reach)) || ld8(q + PairContactQuery::kShapeCountA) == 0)
          continue;
        for (uint32_t i = 0; i < ld8(q + PairContactQuery::kShapeCountA); ++i) {
          // The shape call gets a copy, which keeps the member's own shape record out of its
          // reach. The copy of A's shape is reused for every shape of B.
          guest_copy(q + PairContactQuery::kWorkA,
                     ld32(q + PairContactQuery::kShapesA) + i * PairContactQuery::kShapeSize,
                     PairContactQuery::kShapeSize);
          c.icall_this(site(3), guest_addr::Shape_DispatchByKind, q + PairContactQuery::kWorkA,
                       ld32(q + PairContactQuery::kMatrixA));
          for (uint32_t j = 0; j < ld8(q + PairContactQuery::kShapeCountB); ++j) {
            guest_copy(q + PairContactQuery::kWorkB,
                       ld32(q + PairContactQuery::kShapesB) + j * PairContactQuery::kShapeSize,
                       PairContactQuery::kShapeSize);
            c.icall_this(site(4), guest_addr::Shape_DispatchByKind, q + PairContactQuery::kWorkB,
                         ld32(q + PairContactQuery::kMatrixB));
            c.icall_this(site(5), guest_addr::ShapePair_Query, q + PairContactQuery::kWorkA,
                         q + PairContactQuery::kWorkB, q + PairContactQuery::kPointA,
                         q + PairContactQuery::kPointB);
            // The query returns the squared distance on the x87 stack. It is parked in the depth
            // field and replaced by the real depth once the shapes are known to touch.
            stf32(q + PairContactQuery::kDepth, static_cast<float>(c.fpop()));
            c.icall_this(site(6), guest_addr::Shape_GetSize, q + PairContactQuery::kWorkA);
            float size_a = static_cast<float>(c.fpop());
            c.icall_this(site(7), guest_addr::Shape_GetSize, q + PairContactQuery::kWorkB);
            // The summed sizes, their square, the root and the normal's length and reciprocal stay
            // on the x87 stack; the depth and the normal are stored.
            double s = c.fprec_add(size_a, c.fpop());
            float sq = ldf32(q + PairContactQuery::kDepth);
            if (!(sq < c.fprec_mul(s, s))) continue;
            // A negative squared distance counts as 0, which makes the depth the full sum of the
            // sizes. Otherwise, with sizes 0.5 and 0.5 and a square of 0.25, the depth is 1 - 0.5
            // = 0.5.
            double dist = sq >= 0.0f ? c.fprec_sqrt(sq) : 0.0;
            stf32(q + PairContactQuery::kDepth, static_cast<float>(c.fprec_sub(s, dist)));
            float v[4];
            // The normal points from B's point to A's. The fourth component is subtracted and
            // scaled along with the rest but has no part in the length.
            for (uint32_t k = 0; k < 4; ++k) {
              v[k] = vec_component(q + PairContactQuery::kPointA, k) -
                     vec_component(q + PairContactQuery::kPointB, k);
            }
            const double vx = v[0], vy = v[1], vz = v[2];
            double len = c.fprec_sqrt(c.fprec_add(
                c.fprec_add(c.fprec_mul(vx, vx), c.fprec_mul(vy, vy)), c.fprec_mul(vz, vz)));
            // Points that nearly coincide give no usable direction; the short difference is then
            // passed on unscaled, which avoids dividing by a length near 0.
            if (len > ldf32(guest_data::NormaliseMinLength)) {
              double scale = c.fprec_div(ldf32(guest_data::FloatOne), len);
              for (float& x : v) x = static_cast<float>(c.fprec_mul(x, scale));
            }
            for (uint32_t k = 0; k < 4; ++k) stf32(q + PairContactQuery::kNormal + 4 * k, v[k]);
            st8(q + PairContactQuery::kShapeIndexA, i);
            st8(q + PairContactQuery::kShapeIndexB, j);
            // The side byte still holds 1 from describing B or from the last contact told to B, so
            // it must be reset before A is told.
            st8(q + PairContactQuery::kSide, 0);
            c.vcall(site(8), ma, PairContactQuery::kContactSlot, q);
            // Only A's flag is looked at here: set, it keeps the contact from B. The same flag on
            // B does not stop A from being told.
            if ((ld16(q + PairContactQuery::kFlagsA) & PairContactQuery::kKeepToSelf) == 0) {
              // B gets the opposite normal, so (-1, 0, 0) becomes (1, 0, 0). It is changed in
              // place, which does no harm because the next contact writes all four components
              // anew.
              for (uint32_t k = 0; k < 4; ++k) {
                stf32(q + PairContactQuery::kNormal + 4 * k,
                      -ldf32(q + PairContactQuery::kNormal + 4 * k));
              }
              st8(q + PairContactQuery::kSide, 1);
              c.vcall(site(9), mb, PairContactQuery::kContactSlot, q);
            }
          }
        }
      }
    }
  }
  c.ret(0);
}
