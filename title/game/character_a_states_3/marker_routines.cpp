// Two cdecl routines of character A's handlers: how far a point moves when the rotation applied
// to it changes, and the replacement of a marker object at the active character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

namespace {
constexpr uint32_t kRotateMode = 4;
constexpr uint32_t kMarkerPackage = 0x01000040;
constexpr uint32_t kMarkerItem = 0x0400007D;

// RotateVector(out, v by value, rotation by value, mode 4).
void rotate(GuestContext& c, uint32_t ret, uint32_t out, uint32_t v, uint32_t rotation) {
  c.icall_cdecl(ret, guest_addr::RotateVector, out, ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ),
                ld32(v + Vec4::kW), ld32(rotation + Vec4::kX), ld32(rotation + Vec4::kY), ld32(rotation + Vec4::kZ),
                ld32(rotation + Vec4::kW), kRotateMode);
}
}  // namespace

// cdecl (result, rotationA: Vec4 by value, rotationB: pointer, v: Vec4 by value); EAX = result.
// result = v rotated by *rotationB minus v rotated by rotationA, all four components.
GUEST_FUNCTION(0xFA2F0, CharacterA_RotatedOffsetDelta) {
  uint32_t result = c.arg(0);
  uint32_t rotation_a = c.arg_addr(1);
  uint32_t rotation_b = c.arg(5);
  uint32_t v = c.arg_addr(6);
  {
    GuestLocal a(c, Vec4::kSize, 4);
    GuestLocal b(c, Vec4::kSize, 4);
    rotate(c, site(1), a.addr(), v, rotation_a);
    rotate(c, site(2), b.addr(), v, rotation_b);
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(result + 4 * k,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(b + 4 * k)) - ldf32(a + 4 * k))));
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// cdecl (dx, dy, dz, dw, newId, oldId, two pointers not read). Destroys the object *oldId names,
// creates a marker at the active character's position plus (dx, dy, dz, dw) and writes its serial
// ID to *newId (left as it was when creation fails).
GUEST_FUNCTION(0xFA440, CharacterA_SpawnMarkerAtActiveCharacter) {
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t new_id = c.arg(4);
  uint32_t old_id = c.arg(5);
  float target[4];
  for (uint32_t k = 0; k < 4; ++k) {
    target[k] = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(scene + CharacterScene::kPosition + 4 * k)) + c.arg_f32(k)));
  }
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(old_id), 0u);
  uint32_t old = c.g_eax;
  if (old != 0) c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, old);
  c.icall_cdecl(site(3), guest_addr::CreateTypedObject, kMarkerPackage, kMarkerItem, target[0], target[1], target[2],
                target[3], 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
  uint32_t obj = c.g_eax;
  if (obj != 0) st32(new_id, ld32(obj + RegisteredObject::kSerialId));
  c.ret(0);
}
