// Target point, headings, distances and the nearest object: small geometric services on a game
// object's scene-object position. Angles are in radians; the yaw is rotation component +220.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

// The share of the way the yaw turns towards the stored heading on each call (0.1 as a float).
constexpr uint32_t kTurnShareBits = 0x3DCCCCCDu;

// The scene-object position of the object or the fallback point, into out.
void target_geometry_position_or_fallback(uint32_t scene, uint32_t out) {
  uint32_t src = scene != 0 ? scene + SceneObjectApi::kPosition : guest_data::DefaultOrientation;
  GuestVec4{out}.copy_from(GuestVec4{src});
}

// Steps 1 to 3 of the distance: the four differences stored as floats, their squares summed
// y, z, w, x, and the square root unless the sum is below the title's zero (or not a number),
// which is the answer then. Leaves the distance in ST0.
void target_geometry_distance(GuestContext& c, uint32_t scene, uint32_t point) {
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + 4 * i)));
    c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(ldf32(point + 4 * i)));
    d[i] = static_cast<float>(c.fpop());
  }
  const int order[4] = {1, 2, 3, 0};
  double s = 0;
  for (int k = 0; k < 4; ++k) {
    double sq = c.fprec(static_cast<double>(d[order[k]]) * static_cast<double>(d[order[k]]));
    s = k == 0 ? sq : c.fprec(s + sq);
  }
  double bound = static_cast<double>(ldf32(guest_data::FloatZero));
  c.fpush(s);
  if (!(s >= bound)) {
    c.st(0) = bound;
  } else {
    x87_op_fsqrt(c);
  }
}

}  // namespace

// (out): the active character's position, or the fallback point.
GUEST_FUNCTION(0x77880, GetActiveCharacterPosition) {
  target_geometry_position_or_fallback(ld32(guest_data::ActiveCharacterSceneObject), c.arg(0));
  c.ret(4);
}

// (out): the position of the character's auxiliary object, or the fallback point.
GUEST_FUNCTION(0x778E0, GetCharacterAuxObjectPosition) {
  uint32_t object = ld32(guest_data::CurrentThirteenModeObject);
  uint32_t out = c.arg(0);
  if (object != 0) {
    GuestVec4{out}.copy_from(
        GuestVec4{ld32(object + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  } else {
    target_geometry_position_or_fallback(0, out);
  }
  c.ret(4);
}

// The yaw a tenth of the way towards the stored heading +692; ST0 = +692.
GUEST_FUNCTION(0x77950, GameObject_TurnYawTowards692) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::AngleLerp, ld32(scene + SceneObjectApi::kYaw),
                ld32(self + GameObjectApi::kStoredHeading), kTurnShareBits);
  stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.fpush(static_cast<double>(ldf32(self + GameObjectApi::kStoredHeading)));
  c.ret(0);
}

// (x, y, z, w): the fixed target point; EAX = this + 740.
GUEST_FUNCTION(0x77990, GameObject_SetTargetPoint) {
  uint32_t self = c.g_ecx;
  uint8_t mode = ld8(self + GameObject::kTargetModeFlags);
  st8(self + GameObject::kTargetModeFlags,
      mode & static_cast<uint8_t>(~(GameObjectApi::kTargetFixedPoint |
                                    GameObjectApi::kTargetHomePoint)));
  GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{c.arg_addr(0)});
  st8(self + GameObject::kTargetModeFlags,
      ld8(self + GameObject::kTargetModeFlags) | GameObjectApi::kTargetFixedPoint);
  st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
  c.g_eax = self + GameObject::kTargetPoint;
  c.ret(16);
}

// (point): ST0 = atan2(so.x - p.x, so.z - p.z).
GUEST_FUNCTION(0x779D0, GameObject_YawFromPoint) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  uint32_t p = c.arg(0);
  c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kX)));
  c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(ldf32(p + Vec4::kX)));
  c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kZ)));
  c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(ldf32(p + Vec4::kZ)));
  x87_op_fpatan(c);
  c.ret(4);
}

// (point): ST0 = atan2(p.y - so.y, the distance to the point).
GUEST_FUNCTION(0x779F0, GameObject_ElevationToPoint) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  uint32_t p = c.arg(0);
  target_geometry_distance(c, scene, p);
  double distance = c.fpop();
  c.fpush(static_cast<double>(ldf32(p + Vec4::kY)));
  c.st(0) = c.fprec_sub(c.st(0),
                        static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kY)));
  c.fpush(distance);
  x87_op_fpatan(c);
  c.ret(4);
}

// (point): ST0 = the distance, or the title's zero when its square is below it.
GUEST_FUNCTION(0x77AB0, GameObject_DistanceTo) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  target_geometry_distance(c, scene, c.arg(0));
  c.ret(4);
}

// (kindKey, variantKey, maxSquaredDistance): EAX = the nearest object of the key pair strictly
// within the bound (the first in list order among equals), or 0. The caller itself may be found.
GUEST_FUNCTION(0x77B50, GameObject_FindNearestByKeys) {
  uint32_t self = c.g_ecx;
  uint32_t kind = c.arg(0);
  uint32_t variant = c.arg(1);
  float bound = c.arg_f32(2);
  uint32_t own = ld32(self + RegisteredObject::kSceneObject);
  uint32_t best = 0;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kind,
               variant, 0u, 0u);
  uint32_t obj = c.g_eax;
  while (obj != 0) {
    uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
    if (scene != 0) {
      float d[4];
      for (uint32_t i = 0; i < 4; ++i) {
        c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + 4 * i)));
        c.st(0) = c.fprec_sub(c.st(0),
                              static_cast<double>(ldf32(own + SceneObjectApi::kPosition + 4 * i)));
        d[i] = static_cast<float>(c.fpop());
      }
      const int order[4] = {3, 2, 0, 1};
      double s = 0;
      for (int k = 0; k < 4; ++k) {
        double sq = c.fprec(static_cast<double>(d[order[k]]) * static_cast<double>(d[order[k]]));
        s = k == 0 ? sq : c.fprec(s + sq);
      }
      if (s < static_cast<double>(bound)) {
        bound = static_cast<float>(s);
        best = obj;
      }
    }
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 kind, variant, obj, 0u);
    obj = c.g_eax;
  }
  c.g_eax = best;
  c.ret(12);
}
