// The set-ups of the area guard and the area shooter, and the shooter's rating of where the
// active character stands.
#include "title/game/angle_maths/area_objects.h"

#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

// Gives the raw IEEE 754 bits of a float, for guest calls that take their arguments as 32-bit
// words: 1.0f becomes 0x3F800000 and 0.5f becomes 0x3F000000.
uint32_t ao_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Widening a guest float to double is exact, so rounding enters later, where c.fprec applies the
// precision of the guest's control word.
double ao_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// -> 2, or -1 without a scene object, model, resource record or region.
GUEST_FUNCTION(0x34AC0, AreaGuard_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Holds -1 until the innermost block sets 2, so a check that fails at whatever depth falls
  // through to the shared exit with the failure value.
  uint32_t result = 0xFFFFFFFFu;
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self,
                 ld32(self + AreaObjectFields::kModelVariant), ld32(self + AreaObjectFields::kModelType), 1u, 1u);
    uint32_t item = c.g_eax;
    if (item != 0) {
      c.icall_this(site(2), guest_addr::Object_InitIdSlots, ld32(item + AreaObjectFields::kItemIdSlots), 1u);
      c.icall_this(site(3), guest_addr::GameObject_SetControllerParams, self, ao_bits(1.0f), ao_bits(1.0f),
                   ao_bits(0.5f), ao_bits(1.0f));
      c.icall_this(site(4), guest_addr::GameObject_SetControllerValue120, self, ao_bits(0.15f));
      uint32_t res = ld32(self + RegisteredObject::kResourceNode);
      if (res != 0) {
        // The second id is passed as 0 because the guard's record keeps its spawn value in that
        // slot; the shooter passes the slot's content as an id.
        c.icall_std(site(5), guest_addr::AssetRefB_Create, ld32(res + AreaResource::kRegionId), 0u);
        // Stored before the test, so a failed creation leaves 0 in the field, which the rating
        // takes as having no region.
        st32(self + AreaObjectFields::kRegion, c.g_eax);
        if (c.g_eax != 0) {
          double zero = ao_f(guest_data::FloatZero);
          // The word is copied unchanged and then read back as a float. A record value of 0.0
          // means unset and becomes 100.0, while 7.0 stays 7.0.
          st32(self + AreaObjectFields::kSpawnValue, ld32(res + AreaResource::kSecondId));
          if (ao_f(self + AreaObjectFields::kSpawnValue) == zero) {
            stf32(self + AreaObjectFields::kSpawnValue, AreaObjectFields::kDefaultSpawnValue);
          }
          // The delay follows the same rule with 2.0 as its default. AreaGuard_Step loads it into
          // the alert timer when it arms the alert.
          st32(self + AreaObjectFields::kAlertDelay, ld32(res + AreaResource::kDelay));
          if (ao_f(self + AreaObjectFields::kAlertDelay) == zero) {
            stf32(self + AreaObjectFields::kAlertDelay, AreaObjectFields::kDefaultAlertDelay);
          }
          c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
          c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, AreaObjectFields::kGuardFlags);
          st32(self + AreaObjectFields::kBehaviourFlags,
               ld32(self + AreaObjectFields::kBehaviourFlags) | AreaObjectFields::kGuardBehaviourFlag);
          c.icall_this(site(8), guest_addr::BehaviourObject_EnterState9, self, AreaObjectFields::kFloatMaxBits, 0u);
          // The callee takes the vector by address, so it has to lie in guest memory for the
          // length of the call.
          GuestLocal scale(c, Vec4::kSize);
          GuestVec4{scale.addr()}.store({2.0f, 2.0f, 2.0f, 0.0f});
          c.icall_this(site(9), guest_addr::SceneObject_SetScale, self, scale.addr());
          result = 2;
        }
      }
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// -> 2, or -1 without a scene object or model, with both refusal flags, or without a region.
GUEST_FUNCTION(0x34CE0, AreaShooter_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t result = 0xFFFFFFFFu;
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self,
                 ld32(self + AreaObjectFields::kModelVariant), ld32(self + AreaObjectFields::kModelType), 0u, 1u);
    bool ok = c.g_eax != 0;
    uint32_t res = ld32(self + RegisteredObject::kResourceNode);
    // Without a resource record this block is skipped and ok stays true: the set-up still succeeds
    // and the region field keeps what it held.
    if (ok && res != 0) {
      // Flags from the record are added to those the object already has, and the union is stored
      // before the test, so a refused shooter keeps it.
      uint32_t flags = ld32(self + AreaObjectFields::kFlags952) | ld32(res + AreaResource::kFlags);
      st32(self + AreaObjectFields::kFlags952, flags);
      // One flag alone is accepted. With 0x20000 on the object and 0x80 in the record the union is
      // 0x20080, and the set-up returns -1.
      if ((flags & AreaObjectFields::kShooterRefusedA) != 0 && (flags & AreaObjectFields::kShooterRefusedB) != 0) {
        ok = false;
      } else {
        c.icall_std(site(2), guest_addr::AssetRefB_Create, ld32(res + AreaResource::kRegionId),
                    ld32(res + AreaResource::kSecondId));
        st32(self + AreaObjectFields::kRegion, c.g_eax);
        ok = c.g_eax != 0;
      }
    }
    if (ok) {
      c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
      c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, AreaObjectFields::kShooterFlags);
      st32(self + AreaObjectFields::kBehaviourFlags,
           ld32(self + AreaObjectFields::kBehaviourFlags) | AreaObjectFields::kShooterBehaviourFlag);
      c.icall_this(site(5), guest_addr::BehaviourObject_EnterState11, self, AreaObjectFields::kFloatMaxBits, 0u);
      result = 2;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// -> ST0: 1.0 when the character is in the region but outside its circles, the title's near
// rating when it is close in the ground plane, else 0. (Without a region, the region test counts
// as outside.)
GUEST_FUNCTION(0x34DA0, AreaShooter_RateCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t region = ld32(self + AreaObjectFields::kRegion);
  if (region != 0) {
    c.icall_this(site(1), guest_addr::TestActiveCharacterAgainstRecord, region);
    if (c.al() == 1) {
      // Inside the region the circles decide: outside them the rating is 1.0 at once, inside one
      // the distance test below takes over.
      c.icall_this(site(2), guest_addr::PathAsset_InAnyCircle, region, character + SceneNode::kPosition);
      if (c.al() == 0) {
        c.fpush(ao_f(guest_data::FloatOne));
        c.ret(0);
        return;
      }
    }
  }
  double zero = ao_f(guest_data::FloatZero);
  // Tested before the position is read, so a missing character rates zero.
  if (character == 0) {
    c.fpush(zero);
    c.ret(0);
    return;
  }
  uint32_t own = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t other = character + SceneNode::kPosition;
  // Y is left out, so a difference in height does not change the rating.
  double dx = c.fprec(ao_f(own + Vec4::kX) - ao_f(other + Vec4::kX));
  double dz = c.fprec(ao_f(own + Vec4::kZ) - ao_f(other + Vec4::kZ));
  // No square root is taken, so the bound is a squared distance. Each c.fprec stands for one
  // rounding of the guest's arithmetic; merging them could flip a result close to the bound.
  double q = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  // The comparison is strict. With a bound of 25, offsets 3 and 4 give 25 and rate 0, while
  // offsets 2 and 4 give 20 and rate FloatTwo.
  c.fpush(q < ao_f(guest_data::Float_2F5624) ? ao_f(guest_data::FloatTwo) : zero);
  c.ret(0);
}
