// The summoned object: its destructors and set-up, and the routines that find it, summon it beside
// the active character and send it away.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr uint32_t kSummonedSkin = 0x03000002;
constexpr uint32_t kSummonedSetSkinSlot = 6;
constexpr uint32_t kSummonedStartAnimation = 0x09000029;
constexpr uint32_t kSummonedSlotCount = 3;
constexpr uint32_t kSummonedSlotByte = 6;
constexpr uint32_t kSummonedSlotWord = 1;
constexpr float kSummonedRate = 60.0f;
constexpr uint32_t kSummonedScaleBits = 0x3BA3D70A;  // 0.005
constexpr uint8_t kSummonedItemFlags = 19;
constexpr float kSummonedClearLength = 10000.0f;
constexpr float kSummonedRadius = 1.5f;
constexpr float kSummonedLifetime = 120.0f;
constexpr uint32_t kSummonedFailed = 0xFFFFFFFFu;
constexpr uint32_t kSummonedDone = 2;
constexpr uint32_t kSpawnType = 0x0100015E;
constexpr uint32_t kSpawnSecond = 0x0400006A;
constexpr uint32_t kBindPoint = 0x1000003E;
constexpr uint32_t kPlaceMove = 1;

// Leaves the found object's address in EAX, which the callers read as 0 for not found. ret is the
// caller's own site value, so the lookup is made in the name of the calling routine.
void find_summoned(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               SummonedObject::kKey, SummonedObject::kAnyKey42, 0u, 0u);
}

}  // namespace

// Puts this class's vtable back, then jumps to the base destructor with the same object in ECX. It
// is a jump and not a call, so the return made by GameObject_Destruct also ends this routine.
GUEST_FUNCTION(0x09BBB0, SummonedObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::SummonedObject_vtable);
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x09D310, SummonedObject_DeletingDestruct) {
  deleting_dtor(c, site, SummonedObject_Destruct);
}

// Virtual set-up: EAX = 2, or -1 when the model item cannot be made.
GUEST_FUNCTION(0x09D330, SummonedObject_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::NewObject396);
  uint32_t item = c.g_eax;
  // The check comes before the first store, so a failed set-up leaves the object's fields as they
  // were.
  if (item == 0) {
    c.g_eax = kSummonedFailed;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, SummonedObject::kRecord);
  c.vcall(site(3), item, kSummonedSetSkinSlot, c.g_eax, kSummonedSkin);
  uint32_t scene = ld32(self + SummonedObject::kSceneObject);
  // The base animation must be in the scene object before the start animation is requested further
  // down.
  st32(scene + SceneObjectApi::kCurrentAnimation, CompanionIds::kBaseAnimation);
  c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  for (uint32_t i = 0; i < kSummonedSlotCount; ++i) {
    // The three calls take sites 5, 6 and 7, which is why the next call is numbered 8; changing
    // the slot count shifts this numbering.
    c.icall_this(site(5 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i,
                 kSummonedSlotByte, kSummonedSlotWord);
  }
  c.icall_this(site(8), guest_addr::RateNode_SetRate, item, kSummonedRate);
  c.vcall(site(9), self, SummonedObject::kSlotSetParams, self + SummonedObject::kParamBlock);
  scene = ld32(self + SummonedObject::kSceneObject);
  GuestVec4 scale{scene + SceneObjectApi::kScale};
  // The same word goes into lanes 0 to 2 as raw float bits, which makes the scale uniform; lane 3
  // is cleared.
  st32(scale.at(0), kSummonedScaleBits);
  st32(scale.at(1), kSummonedScaleBits);
  st32(scale.at(2), kSummonedScaleBits);
  scale.set(3, 0.0f);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  st8(item + SceneNode::kTransformFlags, kSummonedItemFlags);
  c.icall_this(site(10), guest_addr::GameObject_RequestAnimation, self, kSummonedStartAnimation);
  scene = ld32(self + SummonedObject::kSceneObject);
  if (scene != 0) st32(scene + CompanionScene::kOrderValue, CompanionScene::kOrderValueAtSetup);
  st32(self + SummonedObject::kEffectSerial, 0);
  st32(self + SummonedObject::kWord1216, 0);
  // Offset 0 and radius 1.5 are also the targets SummonedObject_ComputePlacement moves towards
  // while the camera is not of type 3, so a new object starts at rest on the narrow circle. Phase
  // 0 gives a sway of sin 0 = 0.
  stf32(self + SummonedObject::kSwayPhase, 0.0f);
  stf32(self + SummonedObject::kHeadingOffset, 0.0f);
  st32(self + SummonedObject::kState, SummonedObject::kStateIdle);
  stf32(self + SummonedObject::kClearLength, kSummonedClearLength);
  stf32(self + SummonedObject::kRadius, kSummonedRadius);
  stf32(self + SummonedObject::kLifetime, kSummonedLifetime);
  c.g_eax = kSummonedDone;
  c.ret(0);
}

GUEST_FUNCTION(0x09D810, FindSummonedObject) {
  find_summoned(c, site(1));
  c.ret(0);
}

// cdecl -> EAX: 1 when the object exists (its lifetime renewed) or was made, else 0.
GUEST_FUNCTION(0x0A2DB0, RefreshOrSummonObject) {
  // Without an active character the routine stops before the lookup, so an object that already
  // exists is not renewed either.
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  find_summoned(c, site(1));
  uint32_t object = c.g_eax;
  if (object != 0) {
    // The lifetime is set, not added to: 3 left becomes 120, and so does 119. This routine changes
    // nothing else in the object.
    stf32(object + SummonedObject::kLifetime, kSummonedLifetime);
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  {
    GuestLocal record(c, 16, 4);
    uint32_t ch_scene = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kSceneObject);
    // All four lanes are copied, so creation is asked for exactly at the character's position; the
    // move beside it comes below.
    GuestVec4{record.addr()}.copy_from(GuestVec4{ch_scene + CharacterScene::kPosition});
    // (key41, key42, position, rotation, set-up word): no rotation, set-up 0.
    c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory,
                 SummonedObject::kKey, SummonedObject::kAnyKey41, record.addr(), 0u, 0u);
  }
  object = c.g_eax;
  if (object == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  {
    GuestLocal pos(c, 16, 4);
    GuestLocal rot(c, 16, 4);
    c.icall_this(site(3), guest_addr::SummonedObject_ComputePlacement, object, pos.addr(),
                 rot.addr(), kPlaceMove);
    // Only AL holds the answer. When placement refuses, the object is not moved, nothing is
    // spawned and the routine still answers 1.
    if (c.al() != 0) {
      c.icall_this(site(4), guest_addr::SceneObject_SetPosition,
                   ld32(object + SummonedObject::kSceneObject), pos.addr());
      c.icall_this(site(5), guest_addr::SceneObject_SetVector216,
                   ld32(object + SummonedObject::kSceneObject), rot.addr());
      // The position is read back from the scene object after the setter has run, not taken from
      // pos, so the spawn uses what the scene object then holds.
      GuestVec4 p{ld32(object + SummonedObject::kSceneObject) + SceneObjectApi::kPosition};
      GuestVec4 o{guest_data::DefaultOrientation};
      c.icall_cdecl(site(6), guest_addr::CreateTypedObject, kSpawnType, kSpawnSecond, p.get(0),
                    p.get(1), p.get(2), p.get(3), o.get(0), o.get(1), o.get(2), o.get(3), 0u,
                    1.0f);
      uint32_t spawned = c.g_eax;
      if (spawned != 0) {
        // The binding names the object by its serial id and not by its address.
        c.icall_this(site(7), guest_addr::SpawnedObject_BindToObjectById, spawned,
                     ld32(object + SummonedObject::kSerialId), kBindPoint, 0u, 0u);
      }
    }
  }
  c.g_eax = 1;
  c.ret(0);
}

// cdecl (byte destroy) -> AL: 1 when the object was found; it is destroyed, or sent away with
// its leave animation (its own update runs the leave state from the next frame).
GUEST_FUNCTION(0x0A2F30, FindSummonedObjectAndSetState7) {
  uint32_t destroy = c.arg(0) & 0xFFu;
  find_summoned(c, site(1));
  uint32_t object = c.g_eax;
  if (object == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  if (destroy != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, object);
  } else {
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, object,
                 SummonedObject::kLeaveAnimation);
    // Stored after the request, so the state ends as leaving whatever the request did to it. The
    // destroy branch does not write the state.
    st32(object + SummonedObject::kState, SummonedObject::kStateLeaving);
  }
  c.set_al(1);
  c.ret(0);
}
