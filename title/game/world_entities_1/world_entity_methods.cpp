// The world entity's destructor, its deleting form and its small virtual methods: state and flag
// queries, the type-descriptor and aim-height getters, the aim-point getters and the home point.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kWorldEntityBelowState = 12;
constexpr uint32_t kWorldEntitySendOffState = 6;
constexpr uint32_t kWorldEntityFlagsBB = 0xBB;

// out = the active character's position with the height added to y. Without an active
// character's scene object out is left as it was (the guest would read through a null pointer).
void world_entity_aim_point(GuestContext& c, uint32_t out, float height) {
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene == 0) return;
  uint32_t p = scene + SceneNode::kPosition;
  st32(out + Vec4::kX, ld32(p + Vec4::kX));
  stf32(out + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) + static_cast<double>(height))));
  st32(out + Vec4::kZ, ld32(p + Vec4::kZ));
  st32(out + Vec4::kW, ld32(p + Vec4::kW));
}

}  // namespace

GUEST_FUNCTION(0x15CB80, WorldEntity_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::WorldEntity_vtable);
  uint32_t owned = ld32(self + WorldEntity::kOwned);
  if (owned != 0) {
    c.vcall(site(1), owned, WorldEntity::kSlotDestroy, 1u);
    st32(self + WorldEntity::kOwned, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x15D000, WorldEntity_DeletingDestruct) { deleting_dtor(c, site, WorldEntity_Destruct); }

GUEST_FUNCTION(0x15CBF0, EntityTypeDescriptorA_Get) {
  c.g_eax = guest_data::EntityTypeDescriptorA;
  c.ret(0);
}

GUEST_FUNCTION(0x15CFB0, EntityTypeDescriptorC_Get) {
  c.g_eax = guest_data::EntityTypeDescriptorC;
  c.ret(0);
}

GUEST_FUNCTION(0x15CC00, WorldEntity_StateBelow12) {
  c.set_al(ld32(c.g_ecx + GameObject::kBehaviourState) < kWorldEntityBelowState ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x15CC10, WorldEntity_StateIs6) {
  c.set_al(ld32(c.g_ecx + GameObject::kBehaviourState) == kWorldEntitySendOffState ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x15CEB0, WorldEntity_MatchesFlags) {
  uint32_t self = c.g_ecx;
  bool match = (ld32(self + GameObject::kQueryFlags) & c.arg(0)) != 0 &&
               ld32(self + GameObject::kBehaviourState) < kWorldEntityBelowState;
  c.set_al(match ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x15CC20, WorldEntity_SetFlagsBB) {
  c.icall_this(site(1), guest_addr::GameObject_SetFlags, c.g_ecx, kWorldEntityFlagsBB);
  c.g_eax = 2;
  c.ret(0);
}

// Continues in virtual slot 40 with the same this and stack while the entity has its
// attachment item; otherwise EAX = 0.
GUEST_FUNCTION(0x15CE90, WorldEntity_ForwardToSlot40) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kSecondAttachment) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.ijump(ld32(ld32(self) + 4 * WorldEntity::kSlotForward40));
}

GUEST_FUNCTION(0x15CE80, WorldEntity_AimHeightA) {
  c.fpush(static_cast<double>(ldf32(guest_data::FloatSixTenths)));
  c.ret(0);
}

GUEST_FUNCTION(0x15CFC0, WorldEntity_AimHeightB) {
  c.fpush(static_cast<double>(ldf32(guest_data::Float_2F7758)));
  c.ret(0);
}

GUEST_FUNCTION(0x15D5B0, WorldEntity_AimPointA) {
  world_entity_aim_point(c, c.arg(0), ldf32(guest_data::FloatSixTenths));
  c.ret(4);
}

GUEST_FUNCTION(0x15D950, WorldEntity_AimPointB) {
  world_entity_aim_point(c, c.arg(0), ldf32(c.g_ecx + WorldEntity::kAimHeightB));
  c.ret(4);
}

GUEST_FUNCTION(0x15DCF0, WorldEntity_AimPointC) {
  world_entity_aim_point(c, c.arg(0), ldf32(c.g_ecx + WorldEntity::kAimHeightC));
  c.ret(4);
}

GUEST_FUNCTION(0x15CFD0, WorldEntity_SetHomePoint) {
  uint32_t home = c.g_ecx + GameObject::kHomePosition;
  st32(home + Vec4::kX, c.arg(0));
  st32(home + Vec4::kY, c.arg(1));
  st32(home + Vec4::kZ, c.arg(2));
  st32(home + Vec4::kW, c.arg(3));
  c.ret(16);
}
