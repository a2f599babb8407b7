// EffectHostNode: a scene node of the rate-node family that attaches an effect chosen by typed
// ID and key through the effects system, and draws it with its own and its parent's render
// parameters before passing the draw on to its children.
#include "title/engine/vector_maths/effect_host_node.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The constructor's stores after the base constructor.
void host_node_fields(uint32_t self) {
  st32(self, guest_data::EffectHostNode_vtable);
  st32(self + EffectHostNode::kEffectList + List::kHead, 0);
  st32(self + EffectHostNode::kEffectList + List::kTail, 0);
  st8(self + EffectHostNode::kDrawn, 0);
  st32(self + EffectHostNode::kEffectId, 0);
  st32(self + EffectHostNode::kEffectKey, 0);
  st32(self + SceneNode::kId36, 0xFFFFFFFFu);
}

// The destructor body that the deleting destructor runs inline: the effect list released, then
// the rate node's destructor.
DELETING_DTOR_BODY(host_node_dtor, EffectHostNode_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::EffectHostNode_vtable);
  c.icall_this(site(1), guest_addr::EffectList_ReleaseIfAny, self + EffectHostNode::kEffectList);
  c.icall_this(site(2), guest_addr::RateNode_dtor, self);
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x2016C0, EffectHostNode_GetClass) {
  c.g_eax = guest_data::EffectHostNode_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x2016D0, EffectHostNode_GetTypeRecord) {
  c.g_eax = guest_data::EffectHostNode_TypeRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x2016E0, EffectHostNode_GetSize) {
  c.g_eax = EffectHostNode::kSize;
  c.ret(0);
}

// (id, key, extra); pops 12; AL = 1 when an effect is attached. The same (id, key) as the attached
// effect answers 1 at once; a different pair releases the list first (only when an ID was set).
GUEST_FUNCTION(0x2016F0, EffectHostNode_SetEffect) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t extra = c.arg(2);
  uint32_t current = ld32(self + EffectHostNode::kEffectId);
  if (current != 0) {
    if (current == id && ld32(self + EffectHostNode::kEffectKey) == key) {
      c.set_al(1);
      c.ret(12);
      return;
    }
    c.icall_this(site(1), guest_addr::EffectList_ReleaseAll, self + EffectHostNode::kEffectList);
  }
  st32(self + EffectHostNode::kEffectId, id);
  st32(self + EffectHostNode::kEffectKey, key);
  st32(self + SceneNode::kId36, 0xFFFFFFFFu);
  st8(self + EffectHostNode::kDrawn, 0);
  c.icall_this(site(2), guest_addr::EffectList_Spawn, self + EffectHostNode::kEffectList, self, id,
               key, extra);
  uint32_t effect = c.g_eax;
  if (effect == 0) {
    c.set_al(0);
  } else {
    st8(effect + EffectInstance::kSuspended, 0);
    c.set_al(1);
  }
  c.ret(12);
}

GUEST_FUNCTION(0x201760, EffectHostNode_ReleaseEffectObjects) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EffectList_ReleaseClass, self + EffectHostNode::kEffectList,
               guest_data::DefaultNode_TypeDescriptor);
  c.ret(0);
}

// (flag); pops 4: the effect object of the list, when there is one, gets the flag as enabled byte.
GUEST_FUNCTION(0x201780, EffectHostNode_SetEffectEnabled) {
  uint32_t self = c.g_ecx;
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  if (ld32(self + EffectHostNode::kEffectList) != 0) {
    c.icall_this(site(1), guest_addr::ItemList_FindByClass, self + EffectHostNode::kEffectList,
                 guest_data::DefaultNode_TypeDescriptor);
    if (c.g_eax != 0) st8(c.g_eax + EffectInstance::kEnabled, flag);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x2017B0, EffectHostNode_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  host_node_fields(self);
  c.g_eax = self;
  c.ret(0);
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x2017F0, EffectHostNode_DeletingDtor) { deleting_dtor(c, site, host_node_dtor); }

// (id, key); pops 8: SetEffect(id, key, 0).
GUEST_FUNCTION(0x201830, EffectHostNode_SetEffectDefault) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t key = c.arg(1);
  c.call_this(site(1), EffectHostNode_SetEffect, self, id, key, 0u);
  c.ret(8);
}

// (matrix, params, flags); pops 12; EAX = 1 when the effect object or a child was drawn. The
// local transform may update the flags word through its argument slot; the children get the word
// as it is then.
GUEST_FUNCTION(0x201850, EffectHostNode_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t params = c.arg(1);
  uint32_t extra_slot = c.g_esp + 12;  // the caller's stack slot of the flags argument
  if ((ld8(guest_data::VisitMode) & 1) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, extra_slot);
  }
  uint32_t drawn = 0;
  if ((ld8(guest_data::VisitMode) & 2) != 0) {
    if (ld8(guest_data::AuxPassFlag) != 0) {
      c.g_eax = 0;
      c.ret(12);
      return;
    }
    if (ld32(self + EffectHostNode::kEffectList) != 0) {
      c.icall_this(site(2), guest_addr::ItemList_FindByClass, self + EffectHostNode::kEffectList,
                   guest_data::DefaultNode_TypeDescriptor);
      uint32_t item = c.g_eax;
      if (item != 0) {
        GuestLocal rec(c, 48);
        c.icall_cdecl(site(3), guest_addr::RenderParams_Combine, rec.addr(),
                      self + EffectHostNode::kParams, params);
        c.vcall(site(4), item, 2, rec.addr());
        st8(self + EffectHostNode::kDrawn, 1);
        drawn = 1;
      }
    }
  }
  uint32_t link = ld32(self + EffectHostNode::kFirstChild);
  if (link != 0 && link != 4) {
    c.icall_cdecl(site(5), guest_addr::ItemList_BroadcastSlot5Any, self + EffectHostNode::kMatrix,
                  params, ld32(extra_slot), link - 4);
    c.g_eax |= drawn;
  } else {
    c.g_eax = drawn;
  }
  c.ret(12);
}

// No this; EAX = a new node or 0.
GUEST_FUNCTION(0x201930, EffectHostNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EffectHostNode::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::RateNode_ctor, self);
    host_node_fields(self);
  }
  c.g_eax = self;
  c.ret(0);
}
