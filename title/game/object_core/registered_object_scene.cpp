// The registered object's scene object family: construction, creators and descriptors, the update
// that steps the linked game object, the attached record, the draw and the link test, and the
// group-mask wrappers for any SceneObject.
#include "title/game/object_core/registered_object_scene.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

// EAX = this.
GUEST_FUNCTION(0x2B450, RegisteredObjectScene_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneObject_ctor, self);
  st32(self, guest_data::RegisteredObjectScene_vtable);
  st32(self + RegisteredObjectScene::kWord352, 0);
  c.icall_this(site(2), guest_addr::KeyedArray16_ctor, self + RegisteredObjectScene::kKeyedArray);
  st32(self + RegisteredObjectScene::kWord376, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x2B380, RegisteredObjectScene_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::RegisteredObjectScene_vtable);
  c.icall_this(site(1), guest_addr::KeyedArray16_FreeData, self + RegisteredObjectScene::kKeyedArray);
  c.icall_this(site(2), guest_addr::SceneObject_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x2B4B0, RegisteredObjectScene_DeletingDestructor) {
  deleting_dtor(c, site, RegisteredObjectScene_Destruct);
}

GUEST_FUNCTION(0x2B810, RegisteredObjectSceneEx_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::RegisteredObjectSceneEx_DestructAlias);
}

namespace {

// MemAlloc(size, 0) and the base constructor; EAX = the block or 0.
uint32_t scene_create_base(GuestContext& c, GuestSite site, uint32_t size) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), RegisteredObjectScene_Construct, block);
  return block;
}

}  // namespace

GUEST_FUNCTION(0x2B510, RegisteredObjectScene_Create) {
  c.g_eax = scene_create_base(c, site, RegisteredObjectScene::kSize);
  c.ret(0);
}

GUEST_FUNCTION(0x2B5F0, RegisteredObjectSceneEx_Create) {
  uint32_t block = scene_create_base(c, site, RegisteredObjectSceneEx::kSize);
  if (block != 0) {
    st32(block, guest_data::RegisteredObjectSceneEx_vtable);
    st32(block + RegisteredObjectSceneEx::kOrder, RegisteredObjectSceneEx::kDefaultOrder);
    st32(block + RegisteredObjectSceneEx::kAttachedRecord, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x2B670, RegisteredObjectSceneEx2_Create) {
  uint32_t block = scene_create_base(c, site, RegisteredObjectSceneEx::kSize);
  if (block != 0) {
    st32(block + RegisteredObjectSceneEx::kOrder, RegisteredObjectSceneEx::kDefaultOrder);
    st32(block + RegisteredObjectSceneEx::kAttachedRecord, 0);
    st32(block, guest_data::RegisteredObjectSceneEx2_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x2B420, RegisteredObjectScene_GetDescriptorA) {
  c.g_eax = guest_data::RegisteredObjectScene_DescriptorA;
  c.ret(0);
}

GUEST_FUNCTION(0x2B430, RegisteredObjectScene_GetDescriptorB) {
  c.g_eax = guest_data::RegisteredObjectScene_DescriptorB;
  c.ret(0);
}

GUEST_FUNCTION(0x2B440, RegisteredObjectScene_GetSize) {
  c.g_eax = RegisteredObjectScene::kSize;
  c.ret(0);
}

GUEST_FUNCTION(0x2B5A0, RegisteredObjectSceneEx_GetAttachedRecord) {
  c.g_eax = ld32(c.g_ecx + RegisteredObjectSceneEx::kAttachedRecord);
  c.ret(0);
}

GUEST_FUNCTION(0x2B5B0, RegisteredObjectSceneEx_GetDescriptor1) {
  c.g_eax = guest_data::RegisteredObjectSceneEx_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x2B5C0, RegisteredObjectSceneEx_GetDescriptor2) {
  c.g_eax = guest_data::RegisteredObjectSceneEx_Descriptor2;
  c.ret(0);
}

GUEST_FUNCTION(0x2B5D0, RegisteredObjectSceneEx_GetDescriptor3) {
  c.g_eax = guest_data::RegisteredObjectSceneEx_Descriptor3;
  c.ret(0);
}

GUEST_FUNCTION(0x2B5E0, RegisteredObjectSceneEx_GetDescriptor4) {
  c.g_eax = guest_data::RegisteredObjectSceneEx_Descriptor4;
  c.ret(0);
}

// The linked object's frame step (when asked for by flag 0x02); when it answers non-zero in AL the
// attachments are updated and, under flag 0x04, the linked object's slot 4 runs. Flag 0x08 is
// cleared in every case.
GUEST_FUNCTION(0x2B4D0, RegisteredObjectScene_Update) {
  uint32_t self = c.g_ecx;
  uint32_t link = ld32(self + SceneObject::kLinkA);
  if ((ld8(self + TreeNode::kFlags) & RegisteredObjectScene::kStepLinked) != 0 && link != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_FrameStep, link);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::SceneObject_UpdateAttachments, self);
      link = ld32(self + SceneObject::kLinkA);
      if ((ld8(self + TreeNode::kFlags) & RegisteredObjectScene::kLinkedSlot4) != 0 && link != 0) {
        c.vcall(site(3), link, RegisteredObjectScene::kSlotLinkedUpdate);
      }
    }
  }
  st8(self + TreeNode::kFlags,
      ld8(self + TreeNode::kFlags) & static_cast<uint8_t>(~RegisteredObjectScene::kClearedByUpdate));
  c.ret(0);
}

// (record). A null record with a linked object would be given the linked object at +136 of
// guest address 0; that store is left out, the rest is as for any null record.
GUEST_FUNCTION(0x2B830, RegisteredObjectScene_SetAttachedRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(self + RegisteredObjectSceneEx::kAttachedRecord, record);
  uint32_t link = ld32(self + SceneObject::kLinkA);
  if (link != 0 && record != 0) st32(record + AttachedRecord::kOwnerObject, link);
  uint16_t flags = ld16(self + SceneNode::kRenderFlags);
  if (record != 0) {
    st32(self + RegisteredObjectScene::kAttachedSubRecord, record + AttachedRecord::kSubRecord);
    st16(self + SceneNode::kRenderFlags, flags | RegisteredObjectScene::kHasAttachedRecord);
    st32(record + AttachedRecord::kScene, self);
  } else {
    st32(self + RegisteredObjectScene::kAttachedSubRecord, 0);
    st16(self + SceneNode::kRenderFlags,
         flags & static_cast<uint16_t>(~RegisteredObjectScene::kHasAttachedRecord));
  }
  c.ret(4);
}

// (a, b): the attached record drawn first under the visit mode's bit 0x02, then the SceneObject
// draw with the caller's arguments (its pops and result).
GUEST_FUNCTION(0x2B880, RegisteredObjectScene_Render) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObjectSceneEx::kAttachedRecord);
  if (record != 0 && (ld8(guest_data::VisitMode) & RegisteredObjectScene::kVisitDrawsAttached) != 0) {
    c.vcall(site(1), record, AttachedRecord::kSlotDraw);
    st32(self + RegisteredObjectScene::kAttachedSubRecord, record + AttachedRecord::kSubRecord);
    st16(self + SceneNode::kRenderFlags,
         ld16(self + SceneNode::kRenderFlags) | RegisteredObjectScene::kHasAttachedRecord);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::SceneObject_Draw, 8);
}

// EAX = 0 without a linked object; the linked object's activity word when it is deactivated or
// its suspension acknowledged; else the base routine's answer.
GUEST_FUNCTION(0x2B7E0, RegisteredObjectScene_TestLink) {
  uint32_t self = c.g_ecx;
  uint32_t link = ld32(self + SceneObject::kLinkA);
  if (link == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t activity = ld32(link + RegisteredObject::kActivity);
  if ((activity & LinkActivity::kDeactivated) != 0 ||
      (activity & LinkActivity::kSuspendedAcknowledged) == LinkActivity::kSuspendedAcknowledged) {
    c.g_eax = activity;
    c.ret(0);
    return;
  }
  c.ijump(guest_addr::SceneObject_ForwardToLink328);
}

// (registry, bits).
GUEST_FUNCTION(0x2B3E0, SceneObject_SetGroupBits) {
  uint32_t self = c.g_ecx;
  uint32_t mask = ld32(self + SceneObject::kGroupMask) | c.arg(1);
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, self, c.arg(0), mask);
  c.ret(8);
}

GUEST_FUNCTION(0x2B400, SceneObject_ClearGroupBits) {
  uint32_t self = c.g_ecx;
  uint32_t mask = ld32(self + SceneObject::kGroupMask) & ~c.arg(1);
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, self, c.arg(0), mask);
  c.ret(8);
}

GUEST_FUNCTION(0x2B7D0, SceneObject_GetLink324) {
  c.g_eax = ld32(c.g_ecx + SceneObject::kLinkA);
  c.ret(0);
}
