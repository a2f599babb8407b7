// An orbiting object's next target on its circle (facing a character inside it, wandering along
// it otherwise) and its aimed shot at the active character.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_vec.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/orbit_target.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

double orbit_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// Stores a new angle in the home rotation's y and derives the target point from it as home -
// radius * (sin, cos) in x and z. The stored angle is also the starting point of the next
// wandering step.
GUEST_FUNCTION(0x5C480, PickOrbitTargetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t home = self + GameObject::kHomePosition;
  uint32_t cp = ch + SceneNode::kPosition;
  double d2;
  if (ch == 0) {
    // Without a character, cp is no usable address. The sentinel has to be at least r * r, so that
    // the branch reading cp is not taken.
    d2 = orbit_f(guest_data::LargeDistanceSentinel);
  } else {
    double dx = c.fprec(orbit_f(home + Vec4::kX) - orbit_f(cp + Vec4::kX));
    double dz = c.fprec(orbit_f(home + Vec4::kZ) - orbit_f(cp + Vec4::kZ));
    // Squared distance from the home position in the x-z plane; height plays no part, and no root
    // is needed since the radius is squared as well.
    d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  }
  double r = orbit_f(self + OrbitObject::kRadius);
  uint32_t angle = self + GameObject::kHomeRotation + Vec4::kY;
  uint32_t target = self + GameObject::kTargetPoint;
  if (d2 < c.fprec(r * r)) {
    uint32_t sp = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    // fpatan takes the arctangent of ST1 over ST0, so dx has to be pushed before dz. The direction
    // runs from the object's present position, not from its home.
    c.fpush(c.fprec(orbit_f(cp + Vec4::kX) - orbit_f(sp + Vec4::kX)));
    c.fpush(c.fprec(orbit_f(cp + Vec4::kZ) - orbit_f(sp + Vec4::kZ)));
    x87_op_fpatan(c);
    double a = c.fpop();
    // The half turn offsets the subtraction further down. For a character straight along +x the
    // arctangent is pi/2 and the stored angle 3pi/2, whose sine is -1, so the target is at home x
    // + radius, on the character's side.
    stf32(angle, static_cast<float>(c.fprec_add(a, orbit_f(guest_data::FloatPi))));
    st32(target + Vec4::kY, ld32(home + Vec4::kY));
  } else {
    c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
    double step = orbit_f(guest_data::Float_306C70);
    double a = orbit_f(angle);
    // One of ten equally spaced remainders decides the direction: those below the constant add the
    // step, the rest subtract it.
    a = (c.g_eax % 10u) < OrbitObject::kTurnTowardsChance ? c.fprec(a + step) : c.fprec(a - step);
    stf32(angle, static_cast<float>(a));
    // Both draws advance the same seed, so taking the height before the direction would change the
    // outcome of both.
    c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double f = c.fpop();
    stf32(target + Vec4::kY,
          static_cast<float>(c.fprec(orbit_f(home + Vec4::kY) +
                                     c.fprec_mul(orbit_f(self + OrbitObject::kHeightRange), f))));
  }
  // Read back from memory, so both branches go on with the angle as rounded to a float.
  double a = orbit_f(angle);
  stf32(target + Vec4::kX,
        static_cast<float>(c.fprec(orbit_f(home + Vec4::kX) - c.fprec_mul(x87_fsin(a), r))));
  stf32(target + Vec4::kZ,
        static_cast<float>(c.fprec(orbit_f(home + Vec4::kZ) - c.fprec_mul(x87_fcos(a), r))));
  c.ret(0);
}

// Fires from the muzzle point at the active character, aimed a little above its position.
GUEST_FUNCTION(0x5C5A0, FireAimedEntityAtCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal muzzle(c, 16);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, OrbitObject::kMuzzlePointId, muzzle.addr(),
                 OrbitObject::kQueryFlags, 0u);
    if (c.g_eax == 0) {
      // Without a muzzle point nothing is fired and the ready flag stays set. The local is
      // released by hand because ret needs the stack pointer back at the return address.
      muzzle.release();
      c.ret(0);
      return;
    }
    GuestLocal rec(c, AimedSpawnRecord::kSize);
    // Fields that are not set below reach the spawner as zero.
    guest_fill32(rec.addr(), 0, AimedSpawnRecord::kSize / 4);
    st32(rec + AimedSpawnRecord::kSceneObject, scene);
    GuestVec4{rec + AimedSpawnRecord::kPosition}.copy_from(GuestVec4{muzzle.addr()});
    stf32(rec + AimedSpawnRecord::kArcDistance, 50.0f);
    uint32_t cp = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
    uint32_t aim = rec + AimedSpawnRecord::kAimPoint;
    st32(aim + Vec4::kX, ld32(cp + Vec4::kX));
    // Only the height is raised; x, z and w of the aim point are copied as raw words.
    stf32(aim + Vec4::kY, static_cast<float>(c.fprec(orbit_f(cp + Vec4::kY) + orbit_f(guest_data::Float_2F0AF0))));
    st32(aim + Vec4::kZ, ld32(cp + Vec4::kZ));
    st32(aim + Vec4::kW, ld32(cp + Vec4::kW));
    st32(rec + AimedSpawnRecord::kTypeA, AimedSpawnRecord::kType);
    st32(rec + AimedSpawnRecord::kSpawnA, AimedSpawnRecord::kSpawnAValue);
    st32(rec + AimedSpawnRecord::kTypeB, AimedSpawnRecord::kType);
    st32(rec + AimedSpawnRecord::kSpawnB, AimedSpawnRecord::kSpawnBValue);
    stf32(rec + AimedSpawnRecord::kSpeed, 0.3f);
    st32(rec + AimedSpawnRecord::kOwnerId, ld32(self + RegisteredObject::kSerialId));
    // The record is passed by its guest stack address, so it has to stay allocated until this call
    // returns.
    c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, rec.addr(), OrbitObject::kSelector);
  }
  // Reached only after the spawn call; the mask drops the ready flag and keeps the other bits.
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~OrbitObject::kShotReady);
  c.ret(0);
}
