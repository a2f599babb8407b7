// Short overrides that several game-object classes install, and mechanical entries: two type
// getters and a class-table stub.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kOverrideAnim73 = 0x09000073;
constexpr uint32_t kOverrideStateRaised = 8;
constexpr uint32_t kOverrideStateThree = 3;

}  // namespace

// (ignored): the animation 0x09000073 kept running; EAX = 1.
GUEST_FUNCTION(0x67C40, GameObject_KeepAnimation73) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kCurrentAnimation) != kOverrideAnim73) {
    c.icall_this(site(1), guest_addr::RequestAnimationEx, self, kOverrideAnim73, 0u, 0u);
  }
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x67C70, GameObject_IsInState2) {
  c.set_al(ld32(c.g_ecx + GameObject::kBehaviourState) == 2 ? 1 : 0);
  c.ret(4);
}

// (argument): the object's slot 48 with it; state 3 when that answers true. EAX = 1.
GUEST_FUNCTION(0x67C80, GameObject_Slot48ThenState3) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, RaisedHomeObject::kSlotTest, c.arg(0));
  if ((c.g_eax & 0xFF) != 0) st32(self + GameObject::kBehaviourState, kOverrideStateThree);
  c.g_eax = 1;
  c.ret(4);
}

// The target point becomes the home point raised by the class's +1176; state 8.
GUEST_FUNCTION(0x67CB0, GameObject_TargetRaisedHome) {
  uint32_t self = c.g_ecx;
  guest_copy(self + GameObject::kTargetPoint, self + GameObject::kHomePosition, Vec4::kSize);
  st32(self + GameObject::kBehaviourState, kOverrideStateRaised);
  uint32_t y = self + GameObject::kTargetPoint + Vec4::kY;
  stf32(y, ldf32(y) + ldf32(self + RaisedHomeObject::kRaise));
  c.ret(0);
}

GUEST_FUNCTION(0x68530, GameObject_IsNotInState12) {
  c.set_al(ld32(c.g_ecx + GameObject::kBehaviourState) != 12 ? 1 : 0);
  c.ret(4);
}

// (record): the linked points with +32 and +36 scaled by two title constants; AL = filled.
GUEST_FUNCTION(0x685C0, GameObject_UpdateLinkedPointsFixedScale) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_GetShape, self, p);
  if ((c.g_eax & 0xFF) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // Each product is an x87 step (rounded with the x87's wide exponent), then stored.
  stf32(p + LinkedPoints::kExtentX,
        static_cast<float>(c.fprec_mul(ldf32(p + LinkedPoints::kExtentX), ldf32(guest_data::FloatOneAndHalf))));
  stf32(p + LinkedPoints::kExtentY,
        static_cast<float>(c.fprec_mul(ldf32(p + LinkedPoints::kExtentY), ldf32(guest_data::Float_2FD954))));
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x67C30, GetTypeDescriptor_309DA0) {
  c.g_eax = guest_data::TypeDescriptor_309DA0;
  c.ret(0);
}

GUEST_FUNCTION(0x68520, GetTypeDescriptor_309DC0) {
  c.g_eax = guest_data::TypeDescriptor_309DC0;
  c.ret(0);
}

// The class tables' jump into the world entity's destructor.
GUEST_FUNCTION(0x68540, WorldEntity61_Destruct) { c.ijump(guest_addr::WorldEntity_Destruct); }
