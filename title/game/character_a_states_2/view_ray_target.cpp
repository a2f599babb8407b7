// Character A's view-ray target: casts a ray into the scene and picks the flagged game object the
// ray points at most closely, within a cone around the ray and not beyond the scene hit.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/character_a_states_2/radar_overlay.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

// Scores the objects on the flagged list by how their direction from the origin compares with
// their apparent size, and returns the best score in ST0, or zero. The direction is normalised
// first, then a scene query along it sets the distance limit for the walk over the list. The unit
// direction is written back over dir, the hit point over origin, and the winner's serial ID to
// outId. The walk measures from the origin as passed in, so the origin must be moved after it.
constexpr uint32_t kViewRayMaskBits = 0x10800;
constexpr uint32_t kViewRayTakesPartSlot = 45;
constexpr float kViewRayDefaultRadius = 2.0f;
constexpr float kViewRayFallbackRadius = 1.5f;

struct ViewVec {
  float v[4];
};

// The routine's normalisation: w replaced by Z, then x, y, z and w scaled to length K when the
// vector is long enough.
ViewVec view_ray_normalise(GuestContext& c, float x, float y, float z) {
  // Starting w at zero drops the caller's fourth component. A vector too short to scale comes back
  // unscaled, and the negated comparisons send a NaN length the same way.
  double zero = ldf32(guest_data::FloatZero);
  ViewVec out{{x, y, z, static_cast<float>(zero)}};
  double len_sq = c.fprec(c.fprec(c.fprec(static_cast<double>(x) * x) + c.fprec(static_cast<double>(z) * z)) +
                          c.fprec(static_cast<double>(y) * y));
  if (!(len_sq >= zero)) return out;
  double len = c.fprec_sqrt(len_sq);
  if (!(len > ldf32(guest_data::NormaliseMinLength_2F03A0))) return out;
  double s = c.fprec(ldf32(guest_data::FloatOne) / len);
  for (float& e : out.v) e = static_cast<float>(c.fprec(e * s));
  return out;
}

}  // namespace

// (origin, dir, range, coneCos, outId); pops 20; the score in ST0.
GUEST_FUNCTION(0xF79F0, CharacterA_SelectViewRayTarget) {
  uint32_t origin = c.arg(0);
  uint32_t dir = c.arg(1);
  float range = c.arg_f32(2);
  float cone = c.arg_f32(3);
  uint32_t out_id = c.arg(4);
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);

  GuestVec4 d{dir};
  ViewVec d0 = view_ray_normalise(c, d.get(0), d.get(1), d.get(2));
  for (uint32_t i = 0; i < 4; ++i) d.set(i, d0.v[i]);
  float best = 0.0f;
  uint32_t best_obj = 0;
  ViewVec e;
  float hit_dist;
  {
    GuestLocal end(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      // The query receives range times the direction, an offset without the origin added. Its ST0
      // result is a fraction of range: 0.5 with a range of 100 gives a hit distance of 50.
      e.v[i] = static_cast<float>(c.fprec(static_cast<double>(range) * d0.v[i]));
      stf32(end + 4 * i, e.v[i]);
    }
    c.icall_std(site(1), guest_addr::Character_FindScenePointForPosition, origin, end.addr());
    hit_dist = static_cast<float>(c.fprec_mul(static_cast<double>(range), c.fpop()));
  }
  // One unit of slack keeps objects just behind the hit surface: a hit at 50 gives a limit of 51
  // squared, 2601, and an object at exactly 51 is dropped.
  double reach = c.fprec(one + hit_dist);
  float limit_sq = static_cast<float>(c.fprec(reach * reach));
  c.icall_cdecl(site(2), guest_addr::GetActiveCharacterKindMask);
  uint32_t mask = c.g_eax | kViewRayMaskBits;
  GuestVec4 o{origin};
  {
    GuestLocal record(c, ViewRayRecord::kSize, 4);
    for (uint32_t node = ld32(guest_data::FlaggedObjectList + List::kHead); node != 0;
         node = ld32(node + ListNode::kNext)) {
      uint32_t obj = ld32(node + ListNode::kOwner);
      if (obj == 0 || obj == ld32(guest_data::ActiveCharacter)) continue;
      c.vcall(site(3), obj, kViewRayTakesPartSlot, mask);
      if (c.al() == 0) continue;
      uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
      if (scene == 0) continue;
      GuestVec4 p{scene + CharacterScene::kPosition};
      float r = kViewRayDefaultRadius;
      c.icall_cdecl(site(4), guest_addr::InvokeLinked324Slot75, record.addr(), scene);
      if (c.al() != 0) {
        p = GuestVec4{record + ViewRayRecord::kPoint};
        double pad = ldf32(guest_data::FloatOneAndHalf);
        float rr = static_cast<float>(c.fprec(ldf32(record + ViewRayRecord::kRadius) + pad));
        // A recorded radius of 3 becomes 4.5, while -1 gives 0.5, which is not above the pad, so
        // the fallback applies.
        r = pad < rr ? rr : kViewRayFallbackRadius;
      }
      float dv[4];
      for (uint32_t i = 0; i < 4; ++i) dv[i] = static_cast<float>(c.fprec(static_cast<double>(p.get(i)) - o.get(i)));
      double dist_sq = c.fprec(c.fprec(c.fprec(static_cast<double>(dv[0]) * dv[0]) +
                                       c.fprec(static_cast<double>(dv[1]) * dv[1])) +
                               c.fprec(static_cast<double>(dv[2]) * dv[2]));
      if (!(dist_sq < limit_sq)) continue;
      ViewVec v = view_ray_normalise(c, dv[0], dv[1], dv[2]);
      // The order of these sums decides the rounding at the current x87 precision, so regrouping
      // them can change the last bit.
      double cc = c.fprec(c.fprec(static_cast<double>(v.v[0]) * d0.v[0]) + c.fprec(static_cast<double>(v.v[3]) * d0.v[3]));
      cc = c.fprec(cc + c.fprec(static_cast<double>(v.v[2]) * d0.v[2]));
      cc = c.fprec(cc + c.fprec(static_cast<double>(v.v[1]) * d0.v[1]));
      if (!(cc > cone)) continue;
      double dist = c.fprec_sqrt(dist_sq);
      double q = c.fprec_sqrt(c.fprec(c.fprec(dist * dist) + c.fprec(static_cast<double>(r) * r)));
      // The score passes one when the ray runs within the object's radius as seen from the origin.
      // At distance 10 with radius 2, dead ahead gives sqrt(104) / 10, about 1.02; an object at x
      // 3, z 10 gives about 0.975 and is skipped. Equal scores keep the earlier object.
      float score = static_cast<float>(c.fprec(cc / c.fprec(dist / q)));
      if (!(score > one) || !(score > best)) continue;
      best = score;
      best_obj = obj;
    }
  }
  // Normalising the scaled offset again lets a direction too short to scale by itself still move
  // the origin by the full hit distance.
  ViewVec v = view_ray_normalise(c, e.v[0], e.v[1], e.v[2]);
  for (uint32_t i = 0; i < 4; ++i) {
    o.set(i, static_cast<float>(c.fprec(o.get(i) + c.fprec(static_cast<double>(hit_dist) * v.v[i]))));
  }
  if (best > cone) {
    // With a negative cone cosine and nothing picked there is no object to name.
    if (best_obj != 0) st32(out_id, ld32(best_obj + RegisteredObject::kSerialId));
    c.fpush(best);
  } else {
    c.fpush(zero);
  }
  c.ret(20);
}
