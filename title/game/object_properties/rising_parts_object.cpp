// The rising turnable-parts object: a third part always named, and a rise to a target height
// once triggered, a fixed step per frame.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_properties/turnable_parts_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/engine/scene_base/scene_node.h"

namespace {

namespace Tp = TurnablePartsObject;
namespace Rp = RisingPartsObject;

constexpr float kInitialTarget = 20.0f;

double rise_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// EAX = a new rising object, or 0. The guest's exception-registration record is left out (its
// handler address is not known here).
GUEST_FUNCTION(0x7E4B0, RisingPartsObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Rp::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_Construct, block);
  c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + Tp::kParams);
  st32(block, guest_data::RisingPartsObject_vtable);
  c.g_eax = block;
  c.ret(0);
}
GUEST_ENTRY(0x7E530, RisingPartsObject_Create_Entry7E530, RisingPartsObject_Create);

GUEST_FUNCTION(0x7E410, RisingPartsObject_GetTypeDescriptor) {
  c.g_eax = guest_data::RisingPartsObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x7E110, RisingPartsObject_SetDefaultIds) {
  uint32_t self = c.g_ecx;
  st32(self + Tp::kPackage, Tp::kDefaultPackage);
  st32(self + Tp::kPackage3, Tp::kDefaultPackage);
  st32(self + Tp::kPart1, Tp::kDefaultPart1);
  st32(self + Tp::kPart2, Tp::kDefaultPart2);
  st32(self + Tp::kPart3, Rp::kDefaultPart3);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t owner = node != 0 ? ld32(node + ResourceNode::kOwner) : 0;
  if (owner != 0) st32(self + Tp::kPackage3, ld32(owner + SmallObject::kPackageKey));
  c.ret(0);
}

// thiscall (ignored, ignored), ret 8: EAX = the rise state; a waiting object starts rising.
GUEST_FUNCTION(0x7DA80, RisingPartsObject_StartRise) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + Rp::kRiseState);
  if (state == Rp::kWaiting) st32(self + Rp::kRiseState, Rp::kRising);
  c.g_eax = state;
  c.ret(8);
}

// The target height above the scene position; a raised object snaps to it. EAX = 2.
GUEST_FUNCTION(0x7E0B0, RisingPartsObject_Reset) {
  uint32_t self = c.g_ecx;
  stf32(self + Rp::kTargetHeight, kInitialTarget);
  c.vcall(site(1), self, Rp::kSlotReset37, 1u, 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    float h = static_cast<float>(
        c.fprec(rise_f(scene + SceneNode::kPosition + Vec4::kY) + rise_f(guest_data::FloatTwenty)));
    stf32(self + Rp::kTargetHeight, h);
    if (ld32(self + Rp::kRiseState) == Rp::kRaised) {
      stf32(scene + SceneNode::kPosition + Vec4::kY, h);
      st8(scene + SceneNode::kWorldValid, 0);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// The base update, then one rise step while rising. EAX = 2.
GUEST_FUNCTION(0x7E160, RisingPartsObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TurnablePartsObject_Update, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The guest steps the scene object unchecked; without one there is nothing to lift.
  if (ld32(self + Rp::kRiseState) == Rp::kRising && scene != 0) {
    st8(scene + SceneNode::kWorldValid, 0);
    double y = c.fprec(rise_f(scene + SceneNode::kPosition + Vec4::kY) + rise_f(guest_data::Float_2FCE58));
    stf32(scene + SceneNode::kPosition + Vec4::kY, static_cast<float>(y));
    double target = rise_f(self + Rp::kTargetHeight);
    double stored = rise_f(scene + SceneNode::kPosition + Vec4::kY);
    if (!(stored < target) && stored == stored && target == target) {
      st32(self + Rp::kRiseState, Rp::kRaised);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
