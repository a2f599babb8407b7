// Two actions of the world entities on the world around them: striking the active character
// with a hit record at the entity's position, and adding an effect record to the record pool at
// the entity's model point.
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

constexpr uint32_t kStrikeCharacterSlot = 121;
constexpr uint32_t kStrikeKindWord = 32;
constexpr uint32_t kPoolQuerySlot = 75;
constexpr uint32_t kHitPosition = 24;  // the position words of the hit record

}  // namespace

GUEST_FUNCTION(0x15E930, WorldEntity_StrikeActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The guest uses both without a test: without either there is no strike.
  if (scene == 0 || ld32(guest_data::ActiveCharacter) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  {
    GuestLocal h(c, EntityTouchRecord::kSize, 4);
    guest_copy(h + kHitPosition, scene + SceneNode::kPosition, 16);
    c.vcall(site(1), self, WorldEntity::kSlotValue32);
    uint32_t v = c.g_eax;
    c.vcall(site(2), ld32(guest_data::ActiveCharacter), kStrikeCharacterSlot, kStrikeKindWord, 0u, 1u, h.addr(), v, 0u);
    c.vcall(site(3), self, WorldEntity::kSlotCloseHook121);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x15E9B0, WorldEntity_EmitPoolRecord) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal q(c, EntityPoolQuery::kSize, 4);
    c.vcall(site(1), self, kPoolQuerySlot, q.addr());
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Without a scene object the guest would read through a null pointer: no record then.
    if (c.al() == 0 || scene == 0) {
      c.set_al(0);
    } else {
      float v = ldf32(q + EntityPoolQuery::kValue);
      GuestLocal r(c, PoolEffectRecord::kSize, 4);
      c.icall_this(site(2), guest_addr::GameObject_GetPointPosition, self, r + PoolEffectRecord::kPoint);
      scene = ld32(self + RegisteredObject::kSceneObject);
      float sy = ldf32(scene + SceneNode::kPosition + Vec4::kY);
      stf32(r + PoolEffectRecord::kHeight,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(r + PoolEffectRecord::kPointY)) - static_cast<double>(sy))));
      stf32(r + PoolEffectRecord::kPointY, sy);
      stf32(r + PoolEffectRecord::kValueA,
            static_cast<float>(c.fprec(static_cast<double>(v) * static_cast<double>(ldf32(guest_data::FloatThreeTenths)))));
      stf32(r + PoolEffectRecord::kValue, v);
      stf32(r + PoolEffectRecord::kValueB,
            static_cast<float>(c.fprec(static_cast<double>(v) * static_cast<double>(ldf32(guest_data::FloatHalf)))));
      st32(r + PoolEffectRecord::kWord48, 0);
      stf32(r + PoolEffectRecord::kTurn, 2.0f * std::numbers::pi_v<float>);
      st32(r + PoolEffectRecord::kWord56, 0);
      st32(r + PoolEffectRecord::kWord60, 0);
      st16(r + PoolEffectRecord::kCount, PoolEffectRecord::kCountValue);
      st16(r + PoolEffectRecord::kFlags, PoolEffectRecord::kFlagsValue);
      c.icall_cdecl(site(3), guest_addr::TargetPoint_Refresh, self, r.addr());
      if (c.al() != 0)
        st8(r + PoolEffectRecord::kFlags, ld8(r + PoolEffectRecord::kFlags) & static_cast<uint8_t>(~PoolEffectRecord::kFlagNoTarget));
      c.icall_this(site(4), guest_addr::RecordPool_Add, guest_data::RecordPool, r.addr());
    }
  }
  c.ret(0);
}
