// Spawning typed objects: the SpawnedObject class's creation and set-up, the parameter-block entry
// writer and the spawn routines that take position and orientation from another object.
#include "title/game/listeners/spawned_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/model_item.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kSpawnArgWords = 13;

// The object's creator keeps no exception frame here: the unwind handler of the title's runtime
// library that the frame would name has no address in the documents.
uint32_t spawned_scene(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }

}  // namespace

// No arguments: a constructed SpawnedObject, or 0 when the heap is exhausted.
GUEST_FUNCTION(0x153FC0, SpawnedObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SpawnedObject::kSize, 0u);
  uint32_t object = c.g_eax;
  if (object != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_Construct, object);
    st32(object, guest_data::SpawnedObject_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, object + SpawnedObject::kParams);
  }
  c.g_eax = object;
  c.ret(0);
}

// cdecl (block, index, x, y, z, a, b, c): entry index gets the direction (x, y, z, 0) scaled to
// unit length when it is long enough, and the values a, b, c.
GUEST_FUNCTION(0x1536E0, ObjectParamBlock_SetEntry) {
  uint32_t block = c.arg(0);
  if (block != 0) {
    uint32_t e = block + c.arg(1) * ParamBlockEntry::kStride;
    GuestVec4 dir{e + ParamBlockEntry::kDirection};
    dir.set(0, c.arg_f32(2));
    dir.set(1, c.arg_f32(3));
    dir.set(2, c.arg_f32(4));
    st32(dir.at(3), 0);
    double x = dir.get(0), y = dir.get(1), z = dir.get(2), w = dir.get(3);
    double sum = c.fprec(c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z)) +
                         c.fprec(w * w));
    if (!(sum < static_cast<double>(ldf32(guest_data::FloatZero)))) {
      double len = c.fprec(std::sqrt(sum));
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
        double scale = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        for (uint32_t k = 0; k < 4; ++k) {
          dir.set(k, static_cast<float>(c.fprec(static_cast<double>(dir.get(k)) * scale)));
        }
      }
    }
    uint32_t values = e + ParamBlockEntry::kValues;
    st32(values + Vec4::kX, c.arg(5));
    st32(values + Vec4::kY, c.arg(6));
    st32(values + Vec4::kZ, c.arg(7));
    st32(values + Vec4::kW, 0);
  }
  c.ret(0);
}

// this = the object; (record, packageKey, typedId, position (4 words), orientation (4 words),
// flags, alpha), removes 52: attaches the model item (or the 396-byte node for class 3) and places
// the object. AL = 0 when nothing could be attached.
GUEST_FUNCTION(0x153DA0, SpawnedObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t package_key = c.arg(1);
  uint32_t typed_id = c.arg(2);
  uint32_t position = c.arg_addr(3);
  uint32_t orientation = c.arg_addr(7);
  uint32_t flags = c.arg(11);
  float alpha = c.arg_f32(12);
  auto answer = [&](uint8_t ok) {
    c.set_al(ok);
    c.ret(52);
  };
  if (record == 0) {
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, package_key);
    record = c.g_eax;
  }
  if (record == 0 || ld32(record + SpawnPackageRecord::kLoaded) == 0) return answer(0);

  uint32_t item;
  if (((typed_id >> 24) & 0x7F) == SpawnedObject::kNodeClass) {
    c.icall_cdecl(site(2), guest_addr::NewObject396);
    item = c.g_eax;
    if (item == 0) return answer(0);
    c.vcall(site(3), item, SpawnedObject::kSlotNodeSetup, record, typed_id);
    for (uint32_t slot = 0; slot < SpawnedObject::kNodeSlotCount; ++slot) {
      c.icall_this(site(4), guest_addr::AnimatedModel_SetChannelPruning, item, slot,
                   static_cast<uint32_t>(SpawnedObject::kNodeSlotByte),
                   static_cast<uint32_t>(SpawnedObject::kNodeSlotValue));
    }
    uint32_t block = self + SpawnedObject::kParams;
    c.icall_cdecl(site(5), guest_addr::ObjectParamBlock_SetEntry, block, 0u, 0.0f, -3.0f, -2.0f,
                  1.0f, 1.0f, 1.0f);
    c.icall_cdecl(site(6), guest_addr::ObjectParamBlock_SetEntry, block, 1u, 0.0f, 0.0f, 0.0f,
                  0.0f, 0.0f, 0.0f);
    c.icall_cdecl(site(7), guest_addr::ObjectParamBlock_SetEntry, block, 2u, 0.0f, 0.0f, 0.0f,
                  0.0f, 0.0f, 0.0f);
    st32(block + ObjectParamBlock::kHalf100 + Vec4::kX, SpawnedObject::kNodeBlockFactorBits);
    st32(block + ObjectParamBlock::kHalf100 + Vec4::kY, SpawnedObject::kNodeBlockFactorBits);
    st32(block + ObjectParamBlock::kHalf100 + Vec4::kZ, SpawnedObject::kNodeBlockFactorBits);
    stf32(block + ObjectParamBlock::kOne112, 0.0f);
    c.icall_this(site(8), guest_addr::RegisteredObject_SetValue492, self, block);
  } else {
    c.icall_cdecl(site(9), guest_addr::CreateItemForTypedRecord, record, typed_id);
    item = c.g_eax;
    if (item == 0) return answer(0);
    c.icall_this(site(10), guest_addr::ModelItem_SetMode, item, SpawnedObject::kItemMode);
    st32(item + SpawnedItem::kEntryTable, guest_data::SpawnedObject_ItemEntryTable);
  }

  // A registered object always has its scene object; one without it is left unattached and
  // unplaced rather than written at guest address 0.
  uint32_t scene = spawned_scene(self);
  if (scene != 0) c.icall_this(site(11), guest_addr::SceneObject_Attach, scene, item);
  st8(item + SpawnedItem::kByte124, SpawnedObject::kItemByte124);
  if ((flags & SpawnFlags::kSceneFlag) && scene != 0) {
    st32(scene + SpawnedItem::kSceneFlagWord, ld32(scene + SpawnedItem::kSceneFlagWord) | 1u);
  }
  if (alpha < ldf32(guest_data::Float_315094)) {
    st8(item + SpawnedItem::kRenderFlags, ld8(item + SpawnedItem::kRenderFlags) | SpawnedItem::kAlphaFlag);
    GuestVec4 colour{item + SpawnedItem::kColour};
    colour.set(0, 1.0f);
    colour.set(1, 1.0f);
    colour.set(2, 1.0f);
    colour.set(3, alpha);
  }
  if (scene != 0) {
    GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{position});
    st8(scene + SceneNode::kWorldValid, 0);
    c.icall_this(site(12), guest_addr::SceneObject_SetVector216, scene, orientation);
  }
  st32(self + SpawnedObject::kFlags, flags);
  answer(1);
}

// cdecl, 13 words as SpawnedObject_Setup: the new object, or 0 (a failed initialisation or set-up
// hands the object to its destruction).
GUEST_FUNCTION(0x154040, SpawnTypedObject) {
  uint32_t w[kSpawnArgWords];
  for (uint32_t i = 0; i < kSpawnArgWords; ++i) w[i] = c.arg(static_cast<int>(i));
  c.call_cdecl(site(1), SpawnedObject_Create);
  uint32_t object = c.g_eax;
  if (object == 0) {
    c.ret(0);
    return;
  }
  c.vcall(site(2), object, SpawnedObject::kSlotInit);
  if (c.al() != 0) {
    c.call_this(site(3), SpawnedObject_Setup, object, w[0], w[1], w[2], w[3], w[4], w[5], w[6],
                w[7], w[8], w[9], w[10], w[11], w[12]);
    if (c.al() != 0) {
      c.g_eax = object;
      c.ret(0);
      return;
    }
  }
  c.icall_this(site(4), guest_addr::RegisteredObject_RequestDestroy, object);
  c.g_eax = 0;
  c.ret(0);
}

namespace {

// SpawnTypedObject with the position and orientation of a scene object and alpha 1.0.
void spawn_at_scene(GuestContext& c, uint32_t ret, uint32_t record, uint32_t package_key,
                    uint32_t typed_id, uint32_t scene, uint32_t flags) {
  uint32_t p = scene + SceneNode::kPosition;
  uint32_t r = scene + SceneNode::kRotation;
  c.call_cdecl(ret, SpawnTypedObject, record, package_key, typed_id, ld32(p + Vec4::kX),
               ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(r + Vec4::kX),
               ld32(r + Vec4::kY), ld32(r + Vec4::kZ), ld32(r + Vec4::kW), flags, 1.0f);
}

}  // namespace

// cdecl (typedId, scene object, flags): spawns in the package of the object's first attachment.
GUEST_FUNCTION(0x1540D0, SpawnTypedObjectAtObject) {
  uint32_t typed_id = c.arg(0);
  uint32_t scene = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t head = scene == 0 ? 0 : ld32(scene + SceneObject::kAttachHead);
  uint32_t first = head == 0 ? 0 : head - SpawnedItem::kListNode;
  if (first == 0) {
    c.g_eax = 0;
  } else {
    spawn_at_scene(c, site(1), ld32(first + ModelItem::kPackage), 0, typed_id, scene, flags);
  }
  c.ret(0);
}

// cdecl (packageKey, typedId, scene object, flags).
GUEST_FUNCTION(0x154170, SpawnTypedObjectAtObjectPosition) {
  uint32_t scene = c.arg(2);
  if (scene == 0) {
    c.g_eax = 0;
  } else {
    spawn_at_scene(c, site(1), 0, c.arg(0), c.arg(1), scene, c.arg(3));
  }
  c.ret(0);
}

// cdecl (record, typedId, scene object, flags).
GUEST_FUNCTION(0x1541F0, SpawnTypedObjectAtObjectInPackage) {
  uint32_t scene = c.arg(2);
  if (scene == 0) {
    c.g_eax = 0;
  } else {
    spawn_at_scene(c, site(1), c.arg(0), 0, c.arg(1), scene, c.arg(3));
  }
  c.ret(0);
}

GUEST_FUNCTION(0x153FA0, SpawnedObject_GetTypeDescriptor) {
  c.g_eax = guest_data::SpawnedObject_TypeDescriptor;
  c.ret(0);
}

// The RegisteredObject destructor itself: nothing of the class's own to release.
GUEST_FUNCTION(0x153FB0, SpawnedObject_Destruct) {
  c.ijump(guest_addr::RegisteredObject_Destruct);
}
