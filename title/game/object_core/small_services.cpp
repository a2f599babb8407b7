// Small services of the object code used all over the game side.
#include "title/game/object_core/small_services.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/registered_object_scene.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_4.h"

// (node): an object is tied to one node and a node to one object; a second tie stops the title.
GUEST_FUNCTION(0x2C430, RegisteredObject_BindResourceNode) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    title_precondition_stop("RegisteredObject_BindResourceNode: the object has a node", site.entry);
  }
  st32(self + RegisteredObject::kResourceNode, node);
  if (node != 0) {
    if (ld32(node + ResourceNode::kObject) != 0) {
      title_precondition_stop("RegisteredObject_BindResourceNode: the node has an object", site.entry);
    }
    st32(node + ResourceNode::kObject, self);
  }
  c.ret(4);
}

// EAX = the serialisation stream.
GUEST_FUNCTION(0x2C460, GetBitStream) {
  c.icall_this(site(1), guest_addr::ObjectFactory_GetBitStream, guest_data::ObjectFactory);
  c.ret(0);
}

// EAX = the new object, or 0.
GUEST_FUNCTION(0x2B950, Object2F1498_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Object2F1498::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::PackageBase_ctor, block);
    st32(block, guest_data::Object2F1498_vtable);
    st32(block + Object2F1498::kWord816, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

// (anchor, owner): this node directly after anchor in its chain.
GUEST_FUNCTION(0x2B570, ListNode_LinkAfter) {
  uint32_t self = c.g_ecx;
  uint32_t anchor = c.arg(0);
  uint32_t next = ld32(anchor + ChainNode::kNext);
  st32(self + ChainNode::kNext, next);
  st32(anchor + ChainNode::kNext, self);
  if (next != 0) st32(next + ChainNode::kPrevious, self);
  st32(self + ChainNode::kPrevious, anchor);
  st32(self + ChainNode::kOwner, c.arg(1));
  c.ret(8);
}

// (record, value): kinds 5 and 12 go to slots 23 and 24; every kind ends in the shared routine
// that answers 0.
GUEST_FUNCTION(0x2C470, EventRecord_Dispatch) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t value = c.arg(1);
  uint8_t kind = ld8(record + EventRecord::kKind);
  if (kind == EventRecord::kKindSlot23) {
    c.vcall(site(1), self, EventRecord::kSlot23, record, value);
  } else if (kind == EventRecord::kKindSlot24) {
    c.vcall(site(2), self, EventRecord::kSlot24, record, value);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ReturnZeroTwoArgs, 8);
}

// c-call (value, item): slot 9 of the object linked to the item's scene object, with (value,
// item); EAX = its answer, or 0.
GUEST_FUNCTION(0x2C4C0, AttachmentCallback_ForwardToLink) {
  uint32_t value = c.arg(0);
  uint32_t item = c.arg(1);
  uint32_t result = 0;
  if (item != 0) {
    c.icall_this(site(1), guest_addr::EngineObject_GetRootNode, item);
    uint32_t scene = c.g_eax;
    if (scene != 0) {
      c.icall_this(site(2), guest_addr::SceneObject_GetLink324, scene);
      uint32_t link = c.g_eax;
      if (link != 0) {
        c.vcall(site(3), link, kAttachmentCallbackSlot, value, item);
        result = c.g_eax;
      }
    }
  }
  c.g_eax = result;
  c.ret(0);
}

namespace {

// out = the camera vector at `from`: its first word as a word, the other three through the x87.
void camera_vector_copy(uint32_t out, uint32_t from) {
  st32(out + Vec4::kX, ld32(from + Vec4::kX));
  stf32(out + Vec4::kY, static_cast<float>(x87_load_f32(from + Vec4::kY)));
  stf32(out + Vec4::kZ, static_cast<float>(x87_load_f32(from + Vec4::kZ)));
  stf32(out + Vec4::kW, static_cast<float>(x87_load_f32(from + Vec4::kW)));
}

}  // namespace

// (out); EAX = out.
GUEST_FUNCTION(0x2A610, Camera_GetVector644) {
  uint32_t out = c.arg(0);
  camera_vector_copy(out, c.g_ecx + CameraVectors::kEye);
  c.g_eax = out;
  c.ret(4);
}

GUEST_FUNCTION(0x2A5E0, Camera_GetVector660) {
  uint32_t out = c.arg(0);
  camera_vector_copy(out, c.g_ecx + CameraVectors::kTarget);
  c.g_eax = out;
  c.ret(4);
}

// (key): the embedded keyed array made the scene's sub-object, then the key removed from it.
GUEST_FUNCTION(0x29EE0, RegisteredObjectScene_RemoveKey) {
  uint32_t self = c.g_ecx;
  uint32_t keyed = self + RegisteredObjectScene::kKeyedArray;
  st32(self + SceneNode::kSubObject, keyed);
  st16(self + SceneNode::kRenderFlags, ld16(self + SceneNode::kRenderFlags) | SceneNode::kHasSubObject);
  c.icall_this(site(1), guest_addr::KeyedArray16_RemoveKey, keyed, c.arg(0));
  c.ret(4);
}

// EAX = this. The vector constructor changes nothing; only each record's word +60 is cleared.
GUEST_FUNCTION(0x2AC60, VectorRecords4_Construct) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < VectorRecords4::kCount; ++i) {
    uint32_t record = self + VectorRecords4::kRecords + i * VectorRecords4::kRecordSize;
    for (uint32_t v = 0; v < VectorRecords4::kVectorCount; ++v) {
      c.icall_this(site(1), guest_addr::ReturnThis, record + v * Vec4::kSize);
    }
    st32(record + VectorRecords4::kWord60, 0);
  }
  c.g_eax = self;
  c.ret(0);
}
