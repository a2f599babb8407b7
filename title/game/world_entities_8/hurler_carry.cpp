// The hurler's helpers: keeping the carried item at the hand, hiding, showing and dropping it, and
// launching a projectile at the character or a roller along the path.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

namespace HU = Hurler;

// The model item: the first item of the scene object's attachment list, or 0.
uint32_t hurler_model(uint32_t scene) {
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + EntityScene::kAttachments);
  return head != 0 ? head - EntityScene::kAttachmentNode : 0u;
}

uint32_t find_held_item(GuestContext& c, uint32_t at, uint32_t self) {
  c.icall_this(at, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + HU::kItem), 0u);
  return c.g_eax;
}

}  // namespace

GUEST_FUNCTION(0x19AE80, Object_SetPositionAndYaw) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestVec4{scene + EntityScene::kPosition}.copy_from(GuestVec4{c.arg_addr(0)});
    st8(scene + EntityScene::kWorldValid, 0);
    st32(scene + EntityScene::kYaw, c.arg(4));
    st8(scene + EntityScene::kWorldValid, 0);
  }
  c.ret(20);
}

// Moves the carried item to the hand point of the model; a lost item raises the loss signal.
GUEST_FUNCTION(0x19B380, HurlerObject_CarryHeldItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + HU::kItem) != 0 ? find_held_item(c, site(1), self) : 0u;
  if (item == 0) {
    st32(self + HU::kSignals, ld32(self + HU::kSignals) | HU::kLoss);
    st32(self + HU::kItem, 0u);
  } else {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t model = hurler_model(scene);
    if (model != 0) {
      c.icall_this(site(2), guest_addr::AnimatedModel_FindRecord72, model, HU::kHandRecordKey, HU::kHandRecordCount);
      uint32_t record = c.g_eax;
      if (record != 0) {
        GuestLocal v(c, Vec4::kSize);
        GuestLocal out(c, Vec4::kSize);
        guest_copy(v.addr(), record + HU::kHandPoint, 12);
        // The transform takes a point (implicit w = 1); the word after it is set so that a
        // four-component form of the routine reads the same point.
        stf32(v + Vec4::kW, 1.0f);
        c.icall_std(site(3), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), scene + HU::kSceneMatrix);
        c.call_this(site(4), Object_SetPositionAndYaw, item, ld32(out + Vec4::kX), ld32(out + Vec4::kY),
                    ld32(out + Vec4::kZ), ld32(out + Vec4::kW), ld32(scene + EntityScene::kYaw));
      }
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x19B250, HurlerObject_DropHeldItem) {
  uint32_t self = c.g_ecx;
  if (ld32(self + HU::kItem) != 0) {
    uint32_t item = find_held_item(c, site(1), self);
    if (item != 0) st32(item + HurlerItem::kFlags, ld32(item + HurlerItem::kFlags) | HurlerItem::kRemove);
  }
  st32(self + HU::kItem, 0u);
  c.ret(0);
}

// (show): continues in the item's own show method when the item is there.
GUEST_FUNCTION(0x19B910, HurlerObject_ShowHeldItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + HU::kItem) != 0 ? find_held_item(c, site(1), self) : 0u;
  if (item == 0) {
    c.ret(4);
    return;
  }
  c.g_ecx = item;
  c.ijump(guest_addr::HurlerItemObject_SetShown, 4);
}

GUEST_FUNCTION(0x19B290, HurlerObject_LaunchAtCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (hurler_model(scene) != 0) {
    GuestLocal point(c, HU::kQueryRecordSize);
    GuestLocal block(c, HU::kLaunchBlockSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, HU::kLaunchPoint, point.addr(), HU::kQueryFlags,
                 0u);
    if (c.g_eax != 0) {
      st32(block + HU::kBlockScene, scene);
      guest_copy(block + HU::kBlockPoint, point.addr(), Vec4::kSize);
      stf32(block + HU::kBlockSpeed, HU::kLaunchSpeed);
      guest_copy(block + HU::kBlockTarget, ld32(guest_data::ActiveCharacterSceneObject) + EntityScene::kPosition,
                 Vec4::kSize);
      st32(block + HU::kBlockModelType, HU::kLaunchModelType);
      st32(block + HU::kBlockModelVariant, HU::kLaunchModelVariant);
      st32(block + HU::kBlockWord48, HU::kLaunchEffectPackage);
      st32(block + HU::kBlockWord52, HU::kLaunchEffect);
      stf32(block + HU::kBlockDrag, HU::kLaunchDrag);
      st32(block + HU::kBlockOwner, ld32(self + RegisteredObject::kSerialId));
      c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, block.addr(), HU::kLaunchFlags);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x19BA30, HurlerObject_LaunchRoller) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0 && ld32(self + HU::kPath) != 0 && hurler_model(scene) != 0) {
    GuestLocal point(c, HU::kQueryRecordSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, HU::kLaunchPoint, point.addr(), HU::kQueryFlags,
                 0u);
    if (c.g_eax != 0) {
      c.call_cdecl(site(2), SpawnHurlerRoller, ld32(point + Vec4::kX), ld32(point + Vec4::kY), ld32(point + Vec4::kZ),
                   ld32(point + Vec4::kW), ld32(self + HU::kHomeYaw), ld32(self + HU::kPath));
    }
  }
  c.ret(0);
}

// (point by value, yaw, path): a roller made at the point and sent along the path; EAX = its
// serial ID, or 0.
GUEST_FUNCTION(0x19B9B0, SpawnHurlerRoller) {
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, HU::kRollerKey, HU::kAnyKey,
               c.arg_addr(0), 0u, 0u);
  uint32_t roller = c.g_eax;
  if (roller == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::HurlerRollerObject_Place, roller, c.arg(5), c.arg(0), c.arg(1), c.arg(2), c.arg(3),
               c.arg(4));
  c.g_eax = ld32(roller + RegisteredObject::kSerialId);
  c.ret(0);
}
