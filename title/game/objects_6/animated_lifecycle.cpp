// The animated family's set-up, expiry and save state, and two small queries: whether the
// active character stands at the object, and whether the object is ready to act.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kLifeNotify = 0x4;          // bit 2 of +952
constexpr uint32_t kLifeNoLink = 0x2;          // bit 1 of +952
constexpr uint32_t kLifeLinkBits = 0x1;        // bit 0 of +952
constexpr uint32_t kLifeSavedSpent = 0x2000;   // bit 13 of +952
constexpr uint8_t kLifeSpent = 0x08;           // bit 3 of +956
constexpr uint32_t kLifeJoinGroup = 0x80;      // bit 7 of +1280
constexpr uint32_t kLifeLimits = 0x8;          // bit 3 of +1280
constexpr uint8_t kLifeBusy = 0x15;            // bits 0, 2 and 4 of +608
constexpr uint16_t kLifeAlternate = 0x10;      // bit 4 of +1348
constexpr uint32_t kLifeGroupMask = 0x41;
constexpr uint32_t kLifeStartAnimation = 0x09000004u;
constexpr uint32_t kLifeLinkWordBits = 15;
constexpr uint32_t kLifeMessage = 1;
constexpr uint32_t kLifeSpentMask = 8;
constexpr uint32_t kLifeCharacterMask = 0x203;
constexpr uint32_t kLifeReady = 2;

void life_notify(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, kLifeMessage,
               0u);
}

}  // namespace

// The common set-up of the family; EAX = the state word, or -1 when the object does not set up
// (spent already, no scene object or no set-up record).
GUEST_FUNCTION(0x86020, GameObjectP_Setup) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, AnimObj::kSlotEarlyHook);
  c.icall_this(site(2), guest_addr::GameObjectP_SelectAnimationIds, self);
  uint32_t bits = ld32(self + AnimObj::kObjectBits);
  if ((bits & kLifeSavedSpent) != 0 && (ld8(self + AnimObj::kSpentBits) & kLifeSpent) != 0) {
    if ((bits & kLifeNotify) != 0) life_notify(c, site, 3, self);
    c.g_eax = AnimObj::kNoId;
    c.ret(0);
    return;
  }
  if ((bits & kLifeNotify) != 0) c.vcall(site(4), self, AnimObj::kSlotHook37, 0u, 0u);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  if (scene == 0) {
    c.g_eax = AnimObj::kNoId;
    c.ret(0);
    return;
  }
  c.vcall(site(5), self, AnimObj::kSlotSetupRecord);
  uint32_t record = c.g_eax;
  if (record == 0) {
    c.g_eax = AnimObj::kNoId;
    c.ret(0);
    return;
  }
  c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kLifeGroupMask);
  c.vcall(site(7), self, AnimObj::kSlotParams, self + AnimObj::kParamBlock);
  st32(self + AnimObj::kCurrentAnimation, kLifeStartAnimation);
  if (ld32(self + AnimObj::kModelSet) != 0) {
    c.vcall(site(8), self, AnimObj::kSlotSetupState);
    st32(self + AnimObj::kState, c.g_eax);
  }
  if ((ld32(self + AnimObj::kOptions) & kLifeJoinGroup) != 0) {
    c.icall_this(site(9), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
    if (c.g_eax != 0) c.icall_this(site(10), guest_addr::GameObject_LinkObjectBefore, c.g_eax, self);
  }
  uint32_t key = ld32(self + AnimObj::kTuningKey);
  if (key != AnimObj::kNoId && (key & AnimObj::kIdIndexMask) != 0) {
    uint32_t package = ld32(record + SetupRecord::kPackage);
    c.icall_this(site(11), guest_addr::GameObjectP_ApplyTuningRecords, self, package);
    c.vcall(site(12), self, AnimObj::kSlotTuned, package);
  }
  c.icall_this(site(13), guest_addr::Object_SaveModelTransform, self);
  uint32_t ref = ld32(self + AnimObj::kAssetRef);
  if (ref != 0) {
    GuestLocal pos(c, Vec4::kSize);
    guest_copy(pos.addr(), scene + SceneObjectApi::kPosition, Vec4::kSize);
    c.icall_this(site(14), guest_addr::PathFollower_FindPointForPosition, ref, pos.addr());
    st32(self + AnimObj::kWaypoint, c.g_eax);
  }
  if ((ld32(self + AnimObj::kObjectBits) & kLifeNoLink) == 0) {
    c.icall_this(site(15), guest_addr::GameObject_LinkObject, self, 0u);
    if ((ld32(self + AnimObj::kObjectBits) & kLifeLinkBits) != 0)
      c.icall_this(site(16), guest_addr::GameObject_SetLinkedWordBits, self, kLifeLinkWordBits);
  }
  c.icall_this(site(17), guest_addr::RegisteredObject_SetFlag4, self);
  c.icall_this(site(18), guest_addr::GameObject_SetFlags, self, ld32(self + AnimObj::kQueryFlags));
  c.icall_this(site(19), guest_addr::GameObject_ShrinkScale, self);
  c.g_eax = ld32(self + AnimObj::kState);
  c.ret(0);
}

// Ends the object: the expiry effect, the class's slot 86, the listeners told, marked spent.
GUEST_FUNCTION(0x84E20, GameObjectP_Expire) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, AnimObj::kExpiryEffect,
                ld32(self + AnimObj::kSceneObject), 0u);
  c.vcall(site(2), self, AnimObj::kSlotFinish);
  if ((ld32(self + AnimObj::kObjectBits) & kLifeNotify) != 0) life_notify(c, site, 3, self);
  st32(self + AnimObj::kSpentBits, ld32(self + AnimObj::kSpentBits) | kLifeSpent);
  st32(self + AnimObj::kState, AnimObj::kNoId);
  c.ret(0);
}

// Carries the spent bit through the save data when bit 13 of +952 asks for it (+952 taken from
// the node when it is still empty).
GUEST_FUNCTION(0x85960, GameObjectP_SerializeState) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + AnimObj::kModelSet);
  if (ld32(self + AnimObj::kObjectBits) == 0 && node != 0)
    st32(self + AnimObj::kObjectBits, ld32(node + NodeSettings::kWord36));
  if ((ld32(self + AnimObj::kObjectBits) & kLifeSavedSpent) != 0) {
    c.icall_std(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, kLifeSpentMask, self + AnimObj::kSpentBits);
  }
  c.ret(0);
}

// (a, b): AL = 1 when the active character is at the object (the alternate animation is then
// marked); 0 for a spent or busy object without asking.
GUEST_FUNCTION(0x84F10, GameObjectP_MarkIfCharacterAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint8_t answer = 0;
  if ((ld8(self + AnimObj::kSpentBits) & kLifeSpent) == 0 && (ld8(self + AnimObj::kBusyFlags) & kLifeBusy) == 0) {
    c.icall_this(site(1), guest_addr::GameObject_TestActiveCharacterAtPoint, self, a, b);
    if (c.al() != 0) {
      st16(self + AnimObj::kState1348, static_cast<uint16_t>(ld16(self + AnimObj::kState1348) | kLifeAlternate));
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(8);
}

// (unused): EAX = 2 when the object is in its ready mode 9, the character leaves it alone and the
// limit B admits it, else 0.
GUEST_FUNCTION(0x85010, GameObjectP_ReadyCode) {
  uint32_t self = c.g_ecx;
  uint32_t answer = 0;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  bool busy = false;
  if (ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, kLifeCharacterMask);
    busy = c.g_eax != 0;
  }
  if (!busy && ld32(self + AnimObj::kMode) == AnimObj::kModeReady &&
      !((ld32(self + AnimObj::kOptions) & kLifeLimits) != 0 &&
        static_cast<int32_t>(ld32(self + AnimObj::kCountB)) >= static_cast<int32_t>(ld32(self + AnimObj::kLimitB))))
    answer = kLifeReady;
  c.g_eax = answer;
  c.ret(4);
}
