// The turret's fire hooks: a projectile built by the object factory at the muzzle, given its
// velocity and orientation and the active character's serial ID, and a typed object left bound
// to the turret's muzzle point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/turret_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace TurretProjectile {
inline constexpr uint32_t kKey124 = 0x41000124u;
inline constexpr uint32_t kKey16A = 0x4100016Au;
inline constexpr uint32_t kAnyVariant = 0x41000001u;
inline constexpr uint32_t kLeftType124 = 0x010000D7u;
inline constexpr uint32_t kLeftSpawn = 0x040000BBu;
// Not the same word as GameObject::kFlags, which takes the bind-failed bit on the object left
// behind.
inline constexpr uint32_t kFlags = 1024;     // projectile: bit 0 set
inline constexpr uint32_t kTargetId = 1028;  // projectile: the active character's serial ID
inline constexpr uint32_t kWord1056 = 1056;  // projectile: 0.25
inline constexpr float kWord1056Value = 0.25f;
}  // namespace TurretProjectile

// (position, direction, rotation): AL = 1 when the factory built the projectile, else 0.
void launch(GuestContext& c, GuestSite site, uint32_t factory_key, uint32_t left_type) {
  // The calls below load ECX with other objects, so the turret is kept here for its scene and
  // serial ID later on.
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t d = c.arg(1);
  uint32_t q = c.arg(2);
  c.icall_this(site(1), guest_addr::RegisteredObject_CreateFromFactory, self, factory_key,
               TurretProjectile::kAnyVariant, p, 0u, 0u);
  uint32_t projectile = c.g_eax;
  // Without a projectile nothing else is made, but the three arguments still have to come off the
  // stack.
  if (projectile == 0) {
    c.set_al(0);
    return c.ret(12);
  }
  {
    // Both vectors are passed by address and so need guest memory: rotation first, velocity right
    // after it. They last only to the end of this block, so a callee must copy what it wants to
    // keep.
    GuestLocal locals(c, 2 * Vec4::kSize);
    uint32_t rotation = locals.addr();
    uint32_t velocity = locals + Vec4::kSize;
    GuestVec4{rotation}.copy_from(GuestVec4{q});
    double k = ldf32(guest_data::FloatThreeQuarters);
    // The factor is read from guest memory at each launch and applies to all four components, w
    // included. The product is formed in double and narrowed only when stored.
    for (uint32_t i = 0; i < 4; ++i) stf32(velocity + 4 * i, static_cast<float>(c.fprec(k * ldf32(d + 4 * i))));
    c.icall_this(site(2), guest_addr::Character_SetMotionFromVector, projectile, velocity);
    stf32(projectile + TurretProjectile::kWord1056, TurretProjectile::kWord1056Value);
    c.icall_this(site(3), guest_addr::ObjectModel_SetVector216, projectile, rotation);
  }
  st32(projectile + TurretProjectile::kFlags, ld32(projectile + TurretProjectile::kFlags) | 1u);
  // The active character must exist by now, as its pointer is followed without a test.
  st32(projectile + TurretProjectile::kTargetId, ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSerialId));

  // This is the turret's own position, not the launch position p; the binding below then ties the
  // object to the muzzle point.
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneFields::kPosition;
  c.icall_cdecl(site(4), guest_addr::CreateTypedObject, left_type, TurretProjectile::kLeftSpawn, ld32(pos + Vec4::kX),
                ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
  uint32_t left = c.g_eax;
  if (left != 0) {
    c.icall_this(site(5), guest_addr::SpawnedObject_BindToObjectById, left, ld32(self + RegisteredObject::kSerialId),
                 TurretIds::kMuzzlePoint, 0u, 0u);
    // A failed binding does not remove the object; it is only marked, so flags of 0x4 become 0x24.
    if (c.al() == 0) st32(left + GameObject::kFlags, ld32(left + GameObject::kFlags) | TurretIds::kBindFailed);
  }
  // Success means that the projectile was built; a missing or unbound left object does not change
  // it.
  c.set_al(1);
  c.ret(12);
}

}  // namespace

// launch sets AL and removes the three arguments itself, so nothing may follow it here.
GUEST_FUNCTION(0xA9BC0, TurretObject_LaunchProjectile124) {
  launch(c, site, TurretProjectile::kKey124, TurretProjectile::kLeftType124);
}

GUEST_FUNCTION(0xA9D60, TurretObject_LaunchProjectile16A) {
  // The type comes from the turret's resource node, and a turret without one falls back to the
  // default type.
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  launch(c, site, TurretProjectile::kKey16A, node != 0 ? ld32(node + TurretRecord::kTypeId) : TurretIds::kDefaultType);
}
