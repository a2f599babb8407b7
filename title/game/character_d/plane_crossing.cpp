// Character D's plane-crossing test: has it passed, this frame, from the positive to the negative
// side of a plane marker near which it now stands?
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_object_core.h"

namespace {

constexpr uint32_t kCharacterDMarkerKey = 0x41000038u;
constexpr uint32_t kCharacterDAnySecondKey = 0x42000001u;
constexpr uint32_t kCharacterDMarkerCategory = 0;
constexpr uint32_t kCharacterDBlockedState = 15;

// n.x a.x + (n.y a.y + (n.z a.z + n.w a.w)).
double character_d_plane_side(const GuestContext& c, const double n[4], const double a[4]) {
  // Each product and sum is rounded at the guest's x87 precision, so the z and w terms must be
  // added first. Near the plane another grouping can change the last bit and with it the sign.
  double s = c.fprec(c.fprec_mul(n[2], a[2]) + c.fprec_mul(n[3], a[3]));
  s = c.fprec(c.fprec_mul(n[1], a[1]) + s);
  return c.fprec(c.fprec_mul(n[0], a[0]) + s);
}

}  // namespace

GUEST_FUNCTION(0x1190A0, CharacterD_TestPlaneCrossing) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kCharacterDMarkerKey,
               kCharacterDAnySecondKey, 0u, kCharacterDMarkerCategory);
  uint32_t obj = c.g_eax;
  // The state is checked after the first search, so a blocked character still makes exactly one
  // lookup.
  if (ld32(self + CharacterD::kState) == kCharacterDBlockedState) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  while (obj != 0) {
    GuestVec4 o{ld32(obj + CrossingPlane::kSceneObject) + SceneNode::kPosition};
    GuestVec4 p{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
    GuestVec4 q{self + CharacterD::kFramePosition};
    GuestVec4 nv{obj + CrossingPlane::kNormal};
    double d[4], e[4], n[4];
    for (int k = 0; k < 4; ++k) {
      double ok = o.get(k);
      // d is the present position relative to the marker and e the one kept at kFramePosition.
      d[k] = c.fprec(static_cast<double>(p.get(k)) - ok);
      e[k] = c.fprec(static_cast<double>(q.get(k)) - ok);
      n[k] = nv.get(k);
    }
    double r = ldf32(obj + CrossingPlane::kRadius);
    // The w difference is left out of the distance, though it does count in the plane side.
    double dist = c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2]));
    dist = c.fprec(dist + c.fprec(d[0] * d[0]));
    // All three comparisons are strict, and the radius limits only the present position. With r =
    // 5 and d = (3, 0, -4) the sum 25 is not below 25, so there is no crossing.
    if (c.fprec(r * r) > dist && character_d_plane_side(c, n, d) < zero &&
        character_d_plane_side(c, n, e) > zero) {
      c.set_al(1);
      c.ret(0);
      return;
    }
    // Passing the last marker found resumes the search after it, where 0 started it.
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kCharacterDMarkerKey,
                 kCharacterDAnySecondKey, obj, kCharacterDMarkerCategory);
    obj = c.g_eax;
  }
  c.set_al(0);
  c.ret(0);
}
