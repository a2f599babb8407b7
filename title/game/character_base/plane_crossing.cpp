// The plane-crossing test: whether the character has just passed through one of the level's plane
// objects, from the positive to the negative side, within the object's radius.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace {

inline constexpr uint32_t kPlaneKey = 0x41000038u;
inline constexpr uint32_t kAnySecondKey = 0x42000001u;
inline constexpr uint32_t kPlaneRefusingState = 15;
inline constexpr uint32_t kForceCrossing = 0x8000;

double plane_dot4(GuestContext& c, const double* d, uint32_t n) {
  double sum = c.fprec_mul(d[0], static_cast<double>(ldf32(n + Vec4::kX)));
  sum = c.fprec(sum + c.fprec_mul(d[1], static_cast<double>(ldf32(n + Vec4::kY))));
  sum = c.fprec(sum + c.fprec_mul(d[2], static_cast<double>(ldf32(n + Vec4::kZ))));
  return c.fprec(sum + c.fprec_mul(d[3], static_cast<double>(ldf32(n + Vec4::kW))));
}

// The differences stay on the x87 stack for the three tests.
void plane_diff(GuestContext& c, uint32_t a, uint32_t b, double* out) {
  for (uint32_t i = 0; i < 4; ++i) out[i] = c.fprec(static_cast<double>(ldf32(a + 4 * i)) - ldf32(b + 4 * i));
}

}  // namespace

// AL = 1 when the character crossed a plane object this frame (or the model forces it).
GUEST_FUNCTION(0x0C26F0, Character_TestPlaneCrossing) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kPlaneKey,
               kAnySecondKey, 0u, 0u);
  uint32_t obj = c.g_eax;
  if (ld32(self + CharacterObject::kState) == kPlaneRefusingState) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  uint32_t model = ld32(scene + CharacterScene::kModel);
  if ((ld32(model + CharacterModel::kWord348) & kForceCrossing) != 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  double zero = ldf32(guest_data::FloatZero);
  while (obj != 0) {
    uint32_t at = ld32(obj + CrossingPlane::kSceneObject) + CharacterScene::kPosition;
    double d[4], e[4];
    plane_diff(c, scene + CharacterScene::kPosition, at, d);
    plane_diff(c, model + CharacterModel::kCrossingPoint, at, e);
    double dist2 = c.fprec(c.fprec(c.fprec_mul(d[0], d[0]) + c.fprec_mul(d[1], d[1])) +
                           c.fprec_mul(d[2], d[2]));
    double r = ldf32(obj + CrossingPlane::kRadius);
    double r2 = c.fprec(r * r);
    uint32_t n = obj + CrossingPlane::kNormal;
    if (dist2 < r2 && plane_dot4(c, d, n) < zero && plane_dot4(c, e, n) > zero) {
      c.set_al(1);
      c.ret(0);
      return;
    }
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kPlaneKey,
                 kAnySecondKey, obj, 0u);
    obj = c.g_eax;
  }
  c.set_al(0);
  c.ret(0);
}
