// The linked marker: a model that grows in, rests, shrinks away when its maker asks and then
// ends; it ends at once when the object it is tied to is gone. With it, the static helpers other
// classes use to make markers and to reach objects by serial ID.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace LM = LinkedMarker;

void write_marker_scale(uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t s = ld32(self + LM::kScale);
  st32(scene + EntityScene::kScale + Vec4::kX, s);
  st32(scene + EntityScene::kScale + Vec4::kY, s);
  st32(scene + EntityScene::kScale + Vec4::kZ, s);
  st32(scene + EntityScene::kScale + Vec4::kW, 0u);
  st8(scene + EntityScene::kWorldValid, 0);
}

}  // namespace

GUEST_FUNCTION(0x1983C0, LinkedMarkerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LM::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::LinkedMarkerObject_vtable);
    st32(self + LM::kTiedId, 0u);
    st32(self + LM::kPhase, 0u);
    st32(self + LM::kScale, LM::kStartScaleBits);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x198450, LinkedMarkerObject_CreateAlias) { LinkedMarkerObject_Create(); }

GUEST_FUNCTION(0x1983B0, LinkedMarkerObject_GetTypeDescriptor) {
  c.g_eax = guest_data::LinkedMarkerObject_TypeDescriptor;
  c.ret(0);
}

// Builds the marker's model and starts it growing from a hundredth of its size; without the
// model package's record nothing happens at all.
GUEST_FUNCTION(0x1980D0, LinkedMarkerObject_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, LM::kModelPackage);
  uint32_t record = c.g_eax;
  if (record != 0 && ld32(record + LM::kRecordWord36) != 0) {
    c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, record, LM::kModelItem);
    uint32_t item = c.g_eax;
    if (item != 0) {
      c.icall_this(site(3), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), item);
      c.icall_this(site(4), guest_addr::ModelItem_SetMode, item, LM::kItemMode);
      st8(item + LM::kItemByte124, LM::kItemByteValue);
    }
    st32(self + LM::kPhase, ld32(self + LM::kPhase) | LM::kGrowing);
    st32(self + LM::kScale, LM::kStartScaleBits);
    write_marker_scale(self);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x198160, LinkedMarkerObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t tied = ld32(self + LM::kTiedId);
  if (tied != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, tied, 0u);
    if (c.g_eax == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
  }
  double step = ldf32(guest_data::Float_2F0AA4);
  if ((ld32(self + LM::kPhase) & LM::kGrowing) != 0) {
    float s = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + LM::kScale)) + step));
    stf32(self + LM::kScale, s);
    if (s >= ldf32(guest_data::FloatOne)) {
      st32(self + LM::kPhase, ld32(self + LM::kPhase) & ~LM::kGrowing);
      st32(self + LM::kScale, ld32(guest_data::FloatOne));
    }
    write_marker_scale(self);
  }
  if ((ld32(self + LM::kPhase) & LM::kShrinking) != 0) {
    float s = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + LM::kScale)) - step));
    stf32(self + LM::kScale, s);
    if (s <= ldf32(guest_data::FloatHundredth)) {
      st32(self + LM::kPhase, (ld32(self + LM::kPhase) & ~LM::kShrinking) | LM::kFinished);
      st32(self + LM::kScale, LM::kStartScaleBits);
    }
    write_marker_scale(self);
  }
  c.g_eax = (ld32(self + LM::kPhase) & LM::kFinished) != 0 ? 0xFFFFFFFFu : 2u;
  c.ret(0);
}

// Marks the model (bit 4 of its byte +16). A marker without scene object has no model to mark
// (the title would read through a null pointer).
GUEST_FUNCTION(0x198390, LinkedMarkerObject_MarkModel) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  if (scene != 0) {
    uint32_t head = ld32(scene + EntityScene::kAttachments);
    uint32_t model = head - EntityScene::kAttachmentNode;
    if (head != 0 && model != 0) st8(model + EntityScene::kModelFlags, ld8(model + EntityScene::kModelFlags) | LM::kModelMark);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (serial ID, position by value): a marker made at the position and tied to the ID; EAX = its
// serial ID, or 0.
GUEST_FUNCTION(0x1982A0, CreateLinkedObject41000176) {
  uint32_t tied = c.arg(0);
  if (tied == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, LM::kFactoryKey,
               LM::kFactoryAnyKey, c.arg_addr(1), 0u, 0u);
  uint32_t made = c.g_eax;
  if (made == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  st32(made + LM::kTiedId, tied);
  c.g_eax = ld32(made + RegisteredObject::kSerialId);
  c.ret(0);
}

// Switches the marker of that serial ID from growing to shrinking; AL = 1 when found.
GUEST_FUNCTION(0x1982E0, SetObjectFlag1020ById) {
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, c.arg(0), 0u);
  uint32_t o = c.g_eax;
  if (o == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  st32(o + LM::kPhase, (ld32(o + LM::kPhase) & ~LM::kGrowing) | LM::kShrinking);
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x198310, SetObjectPositionById) {
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, c.arg(0), 0u);
  uint32_t o = c.g_eax;
  if (o != 0) {
    uint32_t scene = ld32(o + RegisteredObject::kSceneObject);
    if (scene != 0) {
      GuestVec4{scene + EntityScene::kPosition}.copy_from(GuestVec4{c.arg_addr(1)});
      st8(scene + EntityScene::kWorldValid, 0);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x198360, CallObjectSlot480ById) {
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, c.arg(0), 0u);
  uint32_t o = c.g_eax;
  if (o == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.vcall(site(2), o, LM::kSlotById, c.arg(1));
  c.ret(0);
}
