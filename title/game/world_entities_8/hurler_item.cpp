// The hurler's item: carried at the hurler's hand, hidden and shown around each hurl; a hit
// removes it with a burst and tells the holder, which loses a life.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace HI = HurlerItem;

// SetShown writes this bit; the hit, shown and query methods all decide by it, not by the model's
// own flag.
bool item_hidden(uint32_t self) { return (ld32(self + HI::kFlags) & HI::kHidden) != 0; }

}  // namespace

// Flags of 0 mean shown and not removed. The holder stays 0 until HurlerObject_Reset stores its
// serial ID. A failed allocation answers 0 with nothing constructed.
GUEST_FUNCTION(0x19BAB0, HurlerItemObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, HI::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::HurlerItemObject_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + HI::kParamBlock);
    st32(self + HI::kFlags, 0u);
    st32(self + HI::kHolder, 0u);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x19BB40, HurlerItemObject_CreateEntry) { HurlerItemObject_Create(); }

// The model is attached first, because the scene object is read only after that call. Without a
// scene object the group mask is skipped, and the result is still 2.
GUEST_FUNCTION(0x19AD60, HurlerItemObject_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, HI::kModelVariant, HI::kModelType, 0u, 0u, 1u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, 1u);
  // The slot gets the same parameter block that the update later passes to
  // GameObject_ApplyCameraAxes.
  c.vcall(site(4), self, HI::kSlotParams, self + HI::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}

// Removed items answer -1 (the caller ends them), after a burst when they were hit.
GUEST_FUNCTION(0x19ADB0, HurlerItemObject_Update) {
  uint32_t self = c.g_ecx;
  // Runs for a removed item too, on its last step.
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + HI::kParamBlock);
  uint32_t flags = ld32(self + HI::kFlags);
  if ((flags & HI::kRemove) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // HurlerObject_DropHeldItem sets kRemove alone, so a dropped item goes silently; a hit sets both
  // bits. kBurst without kRemove does nothing, as the test above has already returned.
  if ((flags & HI::kBurst) != 0) {
    GuestLocal p(c, Vec4::kSize);
    GuestVec4{p.addr()}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + EntityScene::kPosition});
    c.icall_cdecl(site(2), guest_addr::Sound_StartAtPoint, HI::kBurstSound, p.addr());
    c.icall_cdecl(site(3), guest_addr::CreateTypedObject, HI::kBurstPackage, HI::kBurstEffect, ld32(p + Vec4::kX),
                  ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
  }
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

// Acts only on records with kind bit 0 and while the item is shown, but answers 1 in each case.
GUEST_FUNCTION(0x19AED0, HurlerItemObject_OnHit) {
  uint32_t self = c.g_ecx;
  if ((ld8(c.arg(0) + HI::kRecordKinds) & 1) != 0 && !item_hidden(self)) {
    st32(self + HI::kFlags, ld32(self + HI::kFlags) | HI::kRemove | HI::kBurst);
    uint32_t holder_id = ld32(self + HI::kHolder);
    if (holder_id != 0) {
      c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, holder_id, 0u);
      uint32_t holder = c.g_eax;
      if (holder != 0) {
        // The holder's ID is cleared together with the signal, so its next carry step finds no
        // item and raises the same bit again.
        st32(holder + Hurler::kItem, 0u);
        st32(holder + Hurler::kSignals, ld32(holder + Hurler::kSignals) | Hurler::kLoss);
      }
      // With the holder forgotten, a second hit before the item ends cannot signal it twice.
      st32(self + HI::kHolder, 0u);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x19ABA0, HurlerItemObject_OnContact) {
  uint32_t record = c.arg(0);
  // Bit 1 is added and the other result bits stay: 0x10 becomes 0x12. Hidden items answer the same
  // way.
  st32(record + HI::kRecordResult, ld32(record + HI::kRecordResult) | 2u);
  c.g_eax = 1;
  c.ret(4);
}

// Removes one argument that it does not read.
GUEST_FUNCTION(0x19AB90, HurlerItemObject_IsShown) {
  c.set_al(item_hidden(c.g_ecx) ? 0 : 1);
  c.ret(4);
}

// The same condition as in OnHit; keep the two in step.
GUEST_FUNCTION(0x19ABE0, HurlerItemObject_CanBeHit) {
  c.set_al(!item_hidden(c.g_ecx) && (ld8(c.arg(0) + HI::kRecordKinds) & 1) != 0 ? 1 : 0);
  c.ret(4);
}

// The query must carry all of kQueryBits; having only some of them is no match.
GUEST_FUNCTION(0x19ABB0, HurlerItemObject_MatchesQuery) {
  c.set_al(!item_hidden(c.g_ecx) && (c.arg(0) & HI::kQueryBits) == HI::kQueryBits ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x19B4B0, HurlerItemObject_SetShown) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = scene != 0 ? ld32(scene + EntityScene::kAttachments) : 0u;
  // The list links to a node inside the model, so the node's offset is taken off to get the model.
  // The second test keeps that result from being 0. Without a model the hidden bit is left alone
  // too, so it cannot disagree with the model's flag.
  if (head != 0 && head != EntityScene::kAttachmentNode) {
    uint32_t model = head - EntityScene::kAttachmentNode;
    // Only the low byte counts, so an argument of 0x100 hides the item.
    if (ld8(c.arg_addr(0)) != 0) {
      st8(model + EntityScene::kModelFlags, ld8(model + EntityScene::kModelFlags) | HI::kShownBit);
      st8(model + HI::kModelValid, 0);
      st32(self + HI::kFlags, ld32(self + HI::kFlags) & ~HI::kHidden);
    } else {
      st8(model + EntityScene::kModelFlags, ld8(model + EntityScene::kModelFlags) & ~HI::kShownBit);
      st32(self + HI::kFlags, ld32(self + HI::kFlags) | HI::kHidden);
    }
  }
  c.ret(4);
}
