// Services of the registered object: its resource node's children, data and owner, creation
// through the object factory, the sound a record names, its position and distance from the
// active character, attachments, the scene-callback forwarders, and the two listed-item lists.
#include "title/game/object_core/registered_object_services.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

uint32_t ros_node(uint32_t self) { return ld32(self + RegisteredObject::kResourceNode); }
uint32_t ros_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

// The case blocks of RegisteredObject_GetResourceData's switch on the child's load state, as
// offsets from the routine's entry.
namespace ResourceDataCase {
inline constexpr uint32_t kLoad = 0x40;
inline constexpr uint32_t kNothing = 0x49;
inline constexpr uint32_t kContinue = 0x53;
}  // namespace ResourceDataCase

}  // namespace

// ---- The resource node ----

// (slot); EAX = the child node of that slot, or 0.
GUEST_FUNCTION(0x2C790, RegisteredObject_GetResourceChild) {
  uint32_t node = ros_node(c.g_ecx);
  if (node == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.g_ecx = node;
  c.ijump(guest_addr::ResourceNode_GetChild, 4);
}

// (slot); EAX = the child index of that slot, sign-extended; 0 without a node.
GUEST_FUNCTION(0x2C770, RegisteredObject_GetResourceChildIndex) {
  uint32_t node = ros_node(c.g_ecx);
  c.g_eax = node != 0 ? static_cast<uint32_t>(static_cast<int32_t>(lds16(node + ResourceNode::kChildren + 2 * c.arg(0)))) : 0;
  c.ret(4);
}

// (slot, load); EAX = the object of that child node, the child loaded first when asked.
GUEST_FUNCTION(0x2C7B0, RegisteredObject_GetResourceData) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  uint32_t load = c.arg(1);
  uint32_t node = ros_node(self);
  uint32_t result = 0;
  if (node != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_GetChild, node, slot);
    uint32_t child = c.g_eax;
    if (child != 0) {
      result = ld32(child + ResourceNode::kObject);
      if (result == 0 && load != 0) {
        uint32_t state = ld32(child + ResourceNode::kLoadState);
        if (state - 1 >= 4) title_precondition_stop("RegisteredObject_GetResourceData: load state 1 to 4", site.entry);
        uint32_t target = ld32(guest_data::RegisteredObject_GetResourceData_JumpTable + 4 * (state - 1));
        if (target == site.entry + ResourceDataCase::kLoad) {
          c.icall_this(site(2), guest_addr::ResourceNode_Load, child, 0u);
        } else if (target == site.entry + ResourceDataCase::kContinue) {
          c.icall_this(site(3), guest_addr::ResourceNode_ContinueLoad, child, 0u);
        } else if (target != site.entry + ResourceDataCase::kNothing) {
          c.ijump(target, 8);
          return;
        }
        result = ld32(child + ResourceNode::kObject);
      }
    }
  }
  c.g_eax = result;
  c.ret(8);
}

// EAX = the SmallObject owning the node, or 0.
GUEST_FUNCTION(0x2C830, RegisteredObject_GetResourceOwner) {
  uint32_t node = ros_node(c.g_ecx);
  c.g_eax = node != 0 ? ld32(node + ResourceNode::kOwner) : 0;
  c.ret(0);
}

// EAX = the owning SmallObject's registry index, -1 without node or owner.
GUEST_FUNCTION(0x2C850, RegisteredObject_GetOwnerIndex) {
  uint32_t node = ros_node(c.g_ecx);
  uint32_t owner = node != 0 ? ld32(node + ResourceNode::kOwner) : 0;
  c.g_eax = owner != 0 ? ld32(owner + SmallObjectIndex::kRegistryIndex) : 0xFFFFFFFFu;
  c.ret(0);
}

// EAX = the node's record index, -1 without a node.
GUEST_FUNCTION(0x2C870, RegisteredObject_GetRecordIndex) {
  uint32_t node = ros_node(c.g_ecx);
  c.g_eax = node != 0 ? static_cast<uint32_t>(static_cast<int32_t>(lds16(node + ResourceNode::kRecordIndex)))
                      : 0xFFFFFFFFu;
  c.ret(0);
}

// ---- Creation and sounds ----

// (key41, key42, a3, a4, a5); EAX = the created object or 0. A node-placed caller joins its
// SmallObject's list whether or not anything was made.
GUEST_FUNCTION(0x2D4B0, RegisteredObject_CreateFromFactory) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, c.arg(0), c.arg(1), c.arg(2),
               c.arg(3), c.arg(4));
  uint32_t created = c.g_eax;
  uint32_t node = ros_node(self);
  if (node != 0 && ld32(node + ResourceNode::kOwner) != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_SetFlags, self,
                 ld32(self + RegisteredObject::kCategoryFlags) | RegisteredObjectServices::kCreatedFromNode);
  }
  c.g_eax = created;
  c.ret(20);
}

// (record, ignored): the record's sound, through the asset manager for class 0x1B, else at the
// object (or without a position when it has no scene object).
GUEST_FUNCTION(0x2C9C0, RegisteredObject_PlayRecordSound) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t id = ld32(record + SoundRecord::kSoundId);
  if (id != RegisteredObjectServices::kNoSound && (id & RegisteredObjectServices::kTypedMask) != 0) {
    if ((id & RegisteredObjectServices::kSoundClassMask) == RegisteredObjectServices::kSoundClass1B) {
      c.icall_cdecl(site(1), guest_addr::AssetManager_CallSlot2, id, ld32(record + SoundRecord::kFlags),
                    static_cast<uint32_t>(ld8(record + SoundRecord::kByteA)),
                    static_cast<uint32_t>(ld8(record + SoundRecord::kByteB)));
    } else if (ros_scene(self) != 0) {
      c.icall_cdecl(site(2), guest_addr::Sound_StartAtObject, id, ros_scene(self));
    } else {
      c.icall_cdecl(site(3), guest_addr::Sound_Start, id);
    }
  }
  c.ret(8);
}

// ---- Position and distance ----

// (out); EAX = 1 with the scene object's position in out, 0 without a scene object.
GUEST_FUNCTION(0x2C890, RegisteredObject_GetPosition) {
  uint32_t scene = ros_scene(c.g_ecx);
  uint32_t out = c.arg(0);
  if (scene == 0) {
    c.g_eax = 0;
  } else {
    GuestVec4{out}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    c.g_eax = 1;
  }
  c.ret(4);
}

// ST0 = the four-component distance from the object's position to the active character's.
GUEST_FUNCTION(0x2C8D0, RegisteredObject_DistanceToActiveCharacter) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    c.vcall(site(1), self, RegisteredObjectServices::kSlotGetPosition, v.addr());
    if (c.g_eax == 0) {
      c.fpush(static_cast<double>(ldf32(guest_data::LargeDistanceSentinel)));
    } else {
      uint32_t p = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
      auto diff = [&](uint32_t k) {
        return static_cast<double>(static_cast<float>(
            c.fprec(static_cast<double>(ldf32(v + k)) - static_cast<double>(ldf32(p + k)))));
      };
      double dx = diff(Vec4::kX), dy = diff(Vec4::kY), dz = diff(Vec4::kZ), dw = diff(Vec4::kW);
      double sum = c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz));
      sum = c.fprec(sum + c.fprec(dw * dw));
      sum = c.fprec(sum + c.fprec(dx * dx));
      double zero = static_cast<double>(ldf32(guest_data::FloatZero));
      if (!(sum >= zero)) {
        c.fpush(zero);
      } else {
        c.fpush(sum);
        x87_op_fsqrt(c);
      }
    }
  }
  c.ret(0);
}

// ---- Attachments ----

// EAX = the scene object's first attachment, or 0.
GUEST_FUNCTION(0x2C4F0, SceneObject_GetFirstAttachment) {
  uint32_t head = ld32(c.g_ecx + SceneObject::kAttachHead);
  c.g_eax = head != 0 ? head - TreeNode::kListNode : 0;
  c.ret(0);
}

// (id, record); EAX = the item made for the record, attached when the object has a scene object.
GUEST_FUNCTION(0x2C990, RegisteredObject_CreateAttachment) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, c.arg(1), c.arg(0));
  uint32_t item = c.g_eax;
  if (item != 0 && ros_scene(self) != 0) c.icall_this(site(2), guest_addr::SceneObject_Attach, ros_scene(self), item);
  c.g_eax = item;
  c.ret(8);
}

// ---- Scene-callback forwarders ----

namespace {

// The registered object behind a callback item's scene object (its link +324), or 0 when the
// scene object is not a registered object's.
uint32_t ros_callback_target(GuestContext& c, GuestSite site, uint32_t item) {
  uint32_t owner = ld32(item + SceneCallbackItem::kOwner);
  if (owner == 0) return 0;
  c.vcall(site(1), owner, RegisteredObjectServices::kSlotClassDescriptor);
  if (!class_chain_contains(c.g_eax, guest_data::RegisteredObjectSceneEx_TypeDescriptor)) return 0;
  c.icall_this(site(2), guest_addr::SceneObject_GetLink324, owner);
  return c.g_eax;
}

}  // namespace

// (item, a, b, c); EAX = slot 25 of the registered object, or 0.
GUEST_FUNCTION(0x2CF90, SceneCallback_ForwardToSlot25) {
  uint32_t item = c.arg(0);
  uint32_t target = ros_callback_target(c, site, item);
  if (target != 0) {
    c.vcall(site(3), target, RegisteredObjectServices::kSlotScene25, item, c.arg(1), c.arg(2), c.arg(3));
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// (item, a).
GUEST_FUNCTION(0x2CFE0, SceneCallback_ForwardToSlot26) {
  uint32_t item = c.arg(0);
  uint32_t target = ros_callback_target(c, site, item);
  if (target != 0) {
    c.vcall(site(3), target, RegisteredObjectServices::kSlotScene26, item, c.arg(1));
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// (item, a, b, c).
GUEST_FUNCTION(0x2D020, SceneCallback_ForwardToSlot27) {
  uint32_t item = c.arg(0);
  uint32_t target = ros_callback_target(c, site, item);
  if (target != 0) {
    c.vcall(site(3), target, RegisteredObjectServices::kSlotScene27, item, c.arg(1), c.arg(2), c.arg(3));
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// (item, a, b).
GUEST_FUNCTION(0x2D070, SceneCallback_ForwardToSlot28) {
  uint32_t item = c.arg(0);
  uint32_t target = ros_callback_target(c, site, item);
  if (target != 0) {
    c.vcall(site(3), target, RegisteredObjectServices::kSlotScene28, item, c.arg(1), c.arg(2));
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// ---- Listed items ----

// EAX = a new holder on no list, or 0.
GUEST_FUNCTION(0x2D300, ListedItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ListedItem::kSize, 0u);
  uint32_t holder = c.g_eax;
  if (holder != 0) {
    st32(holder, guest_data::ListedItem_vtable);
    uint32_t node = holder + ListedItem::kNode;
    st32(node + RegistryLink::kNext, 0);
    st32(node + RegistryLink::kPrevious, 0);
    st32(node + RegistryLink::kList, 0);
    st32(holder + ListedItem::kKey, 0);
    st32(node + RegistryLink::kOwner, holder);
  }
  c.g_eax = holder;
  c.ret(0);
}

// (item, holder, which): the holder keyed by the item's sub-object, at the tail of list A (0) or
// B (1).
GUEST_FUNCTION(0x2CA90, RegisteredObject_AddListedItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t holder = c.arg(1);
  uint32_t which = c.arg(2);
  uint32_t sub = ld32(item + ListedModelItem::kSubObject);
  if (sub != 0) st32(sub + ListedModelItem::kSubCallback, guest_addr::AttachmentCallback_ForwardToLink);
  st32(holder + ListedItem::kKey, sub);
  registry_link_append(self + RegisteredObject::kItemListA + which * RegistryList::kSize, holder + ListedItem::kNode);
  c.ret(12);
}

// (item, holder): onto list A.
GUEST_FUNCTION(0x2CAF0, RegisteredObject_AddListedItemA) {
  c.call_this(site(1), RegisteredObject_AddListedItem, c.g_ecx, c.arg(0), c.arg(1), 0u);
  c.ret(8);
}

// (first, key); EAX = slot 1 of the first holder of the key on list A (first non-zero) or B, or 0.
GUEST_FUNCTION(0x2CA50, RegisteredObject_InvokeListedByKey) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(1);
  uint32_t list = self + (c.arg(0) != 0 ? RegisteredObject::kItemListA : RegisteredObject::kItemListB);
  uint32_t result = 0;
  for (uint32_t node = ld32(list + RegistryList::kHead); node != 0; node = ld32(node + RegistryLink::kNext)) {
    uint32_t owner = ld32(node + RegistryLink::kOwner);
    if (ld32(owner + ListedItem::kKey) == key) {
      c.vcall(site(1), owner, ListedItem::kSlotInvoke);
      result = c.g_eax;
      break;
    }
  }
  c.g_eax = result;
  c.ret(8);
}
