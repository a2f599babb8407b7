// Script commands on the bound object itself: listener notifications, a sound at its position,
// a call on its model, the record of the level object that owns it and the package references
// it holds.
#include "title/game/object_properties/object_commands.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_properties/object_script_context.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace Pr = PackageRefList;
namespace Of = ScriptedObjectFields;

constexpr uint32_t kListenerSlots = 8;
constexpr uint32_t kAttachLink = 4;   // an attachment's list link lies at item + 4

// ret is the call site of the calling command, passed on as the guest call's return address. The
// owner comes back in EAX, and the commands below take 0 to mean that the object has none.
uint32_t owner_of(GuestContext& c, uint32_t ret, uint32_t object) {
  c.icall_this(ret, guest_addr::RegisteredObject_GetResourceOwner, object);
  return c.g_eax;
}

// Follows two pointers without a check, so the script context must not be 0. Both callers test it
// first.
uint32_t script_key(uint32_t object) {
  return ld32(ld32(object + ScriptedObject::kScriptContext) + ObjectScriptContext::kScriptKey);
}

}  // namespace

// thiscall (message, slot), ret 8: script slots 1..8 are listener slots 0..7.
GUEST_FUNCTION(0x7BDF0, ScriptCmd_NotifyListenerSlot) {
  uint32_t message = c.arg(0);
  // Unsigned arithmetic lets one comparison reject both ends: slot 0 wraps to 0xFFFFFFFF and slot
  // 9 becomes 8, neither of which is below 8.
  uint32_t slot = c.arg(1) - 1;
  if (slot < kListenerSlots) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry,
                 c.g_ecx, message, slot);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x7BE20, ScriptCmd_NotifyListeners) {
  // There is no slot to check here; the message is passed on unchanged with a last argument of 0.
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
               c.g_ecx, c.arg(0), 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x7BFC0, ScriptCmd_PlaySound) {
  // EAX is not touched after the call, so whatever the sound routine answers is also what this
  // command answers.
  c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, c.arg(0),
                ld32(c.g_ecx + RegisteredObject::kSceneObject));
  c.ret(4);
}

// thiscall (a, b), ret 8: slot 19 of the object's model with (a, b), then its linked object's
// low flags.
GUEST_FUNCTION(0x7BFE0, ScriptCmd_ModelCall19) {
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  uint32_t head = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
  // The head points at the link inside an item, not at the item's start. A head of 4 would mean an
  // item at address 0, so it counts as empty just like 0. A head of 0x520004 gives the model
  // 0x520000.
  if (head != 0 && head != kAttachLink) {
    uint32_t model = head - kAttachLink;
    c.vcall(site(1), model, Of::kModelSlot19, a, b);
    // Loaded after the virtual call, so a link that the call itself sets or clears is taken into
    // account.
    uint32_t linked = ld32(model + Of::kModelLinked);
    if (linked != 0) c.icall_this(site(2), guest_addr::Object_SetLowFlags13, linked);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x7BE40, ScriptCmd_OwnerRecordEquals) {
  uint32_t value = c.arg(0);
  uint32_t owner = owner_of(c, site(1), c.g_ecx);
  // Without an owner the answer stays 0, even when the value asked for is 0.
  uint8_t equal = 0;
  if (owner != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_GetRecordValue, owner);
    equal = c.g_eax == value ? 1 : 0;
  }
  c.set_al(equal);
  c.ret(4);
}

GUEST_FUNCTION(0x7BE70, ScriptCmd_OwnerRecordEqualsB) {
  uint32_t value = c.arg(0);
  // Gives the same answer rule as ScriptCmd_OwnerRecordEquals but reads the owner straight from
  // the resource node instead of asking the guest routine. Both the node and its owner may be 0.
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  uint32_t owner = node != 0 ? ld32(node + ResourceNode::kOwner) : 0;
  uint8_t equal = 0;
  if (owner != 0) {
    c.icall_this(site(1), guest_addr::SmallObject_GetRecordValue, owner);
    equal = c.g_eax == value ? 1 : 0;
  }
  c.set_al(equal);
  c.ret(4);
}

GUEST_FUNCTION(0x7BEA0, ScriptCmd_SetOwnerRecord) {
  uint32_t value = c.arg(0);
  uint32_t owner = owner_of(c, site(1), c.g_ecx);
  if (owner == 0) {
    c.ret(4);
    return;
  }
  // Both numbers must be non-zero for the area index to move; otherwise the global keeps its
  // earlier value and the rest of the command still runs.
  if (ld32(owner + SmallObject::kNumberA) != 0 && ld32(owner + SmallObject::kNumberB) != 0) {
    st32(guest_data::GameProgressAreaIndex, ld32(owner + SmallObject::kIndex));
  }
  c.icall_this(site(2), guest_addr::SmallObject_SetRecordWords, owner, value,
               ld32(guest_data::LastSpawnedCharacterKind));
  // The virtual call leaves the owner's type descriptor in EAX for the chain test. A trial object,
  // or a class derived from it, gets its record written but no progress capture. The capture comes
  // last, so it runs with the area index and record already updated.
  c.vcall(site(3), owner, GameObject::kSlotTypeDescriptor);
  if (!class_chain_contains(c.g_eax, guest_data::TrialObject_TypeDescriptor)) {
    c.icall_cdecl(site(4), guest_addr::FrontEndSave_CaptureProgress);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7C5B0, ScriptCmd_IsOwnerState3) {
  uint32_t owner = owner_of(c, site(1), c.g_ecx);
  // A missing owner answers 1 as well, so a caller cannot tell it from an owner in state 3.
  c.set_al(owner == 0 || ld32(owner + Of::kOwnerState) == Of::kOwnerStateBusy ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x7C5D0, ScriptCmd_HoldOwner) {
  uint32_t self = c.g_ecx;
  uint32_t hold = c.arg(0);
  uint32_t owner = owner_of(c, site(1), self);
  // With no owner nothing happens at all: the slot call and the flag are skipped too.
  if (owner != 0) {
    if (hold != 0) {
      c.icall_this(site(2), guest_addr::SmallObject_AddHold, owner);
    } else {
      // Giving back a hold has a fixed order: the object's own slot runs while the flag still has
      // its old value, then the flag is set, and the owner's hold is removed last. The flag is
      // ORed in, so other activity bits survive: 0x1 becomes 0x5.
      c.vcall(site(3), self, Of::kSlotHoldReturned);
      st32(self + Of::kActivityFlags, ld32(self + Of::kActivityFlags) | Of::kHoldReturned);
      c.icall_this(site(4), guest_addr::SmallObject_RemoveHold, owner);
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7B600, ScriptCmd_IsAssetLoaded) {
  c.icall_this(site(1), guest_addr::AssetRefManager_IsLoaded, guest_data::AssetRefManager,
               c.arg(0));
  // Tests the full EAX before narrowing it. An answer of 0x100 has a zero low byte and would read
  // as not loaded if AL were passed on directly.
  c.set_al(c.g_eax != 0 ? 1 : 0);
  c.ret(4);
}

// thiscall on a list (key), ret 4: EAX = the new tail node holding key, or 0 when no memory.
GUEST_FUNCTION(0x7C920, PackageRefList_Append) {
  uint32_t list = c.g_ecx;
  uint32_t key = c.arg(0);
  // A node is allocated without searching for the key, so the same key may stand in the list
  // several times, one node per hold. Appending does not take the package reference;
  // GameObject_HoldPackage does that afterwards.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Pr::kNodeSize, 0u);
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t previous = ld32(list + Pr::kTail);
  st32(node + Pr::kNodeNext, 0);
  st32(node + Pr::kNodePrevious, previous);
  st32(node + Pr::kNodeList, list);
  // The node carries kNoKey while it is being linked and counted, and receives its key as the last
  // write.
  st32(node + Pr::kNodeKey, Pr::kNoKey);
  st32(list + Pr::kTail, node);
  // A tail of 0 means the list was empty, so the new node becomes the head as well as the tail.
  if (previous != 0) st32(previous + Pr::kNodeNext, node);
  else st32(list + Pr::kHead, node);
  st32(list + Pr::kCount, ld32(list + Pr::kCount) + 1);
  st32(node + Pr::kNodeKey, key);
  c.g_eax = node;
  c.ret(4);
}

// thiscall on a list (key), ret 4: gives back one reference on the package and drops the first
// node that holds its key.
GUEST_FUNCTION(0x7CB70, PackageRefList_Release) {
  uint32_t list = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t node = ld32(list + Pr::kHead);
  while (node != 0 && ld32(node + Pr::kNodeKey) != key) node = ld32(node + Pr::kNodeNext);
  // The reference is given back whether or not a node was found, so a call with an unlisted key
  // still reaches the manager.
  c.icall_this(site(1), guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager,
               key);
  if (node != 0) {
    // Both neighbours are read before anything is written. Where a neighbour is missing, the
    // list's own end takes its place: releasing A from A, B, A makes B the head with no previous
    // node, and removing a sole node leaves head and tail at 0.
    uint32_t next = ld32(node + Pr::kNodeNext);
    uint32_t previous = ld32(node + Pr::kNodePrevious);
    if (next != 0) st32(next + Pr::kNodePrevious, previous);
    else st32(list + Pr::kTail, previous);
    if (previous != 0) st32(previous + Pr::kNodeNext, next);
    else st32(list + Pr::kHead, next);
    st32(list + Pr::kCount, ld32(list + Pr::kCount) - 1);
    st32(node + Pr::kNodeNext, 0);
    st32(node + Pr::kNodePrevious, 0);
    st32(node + Pr::kNodeList, 0);
    c.icall_cdecl(site(2), guest_addr::MemFree, node);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7CC00, GameObject_HoldPackage) {
  uint32_t key = c.arg(0);
  // The list lies inside the object, so its address is the object's plus an offset, with no
  // pointer to load. Appending comes first and the reference is taken only if a node was made;
  // otherwise a failed allocation would leave a reference that the list has no record of.
  c.call_this(site(1), PackageRefList_Append, c.g_ecx + Of::kPackageRefs, key);
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
                 key);
  }
  c.ret(4);
}

// thiscall (ignored), ret 4: EAX = 1 when every package the object holds is loaded.
GUEST_FUNCTION(0x7CC30, GameObject_ArePackagesLoaded) {
  // An empty list skips the loop and answers 1. The walk ends at the first package that is not
  // loaded, so later ones are not asked about.
  uint32_t node = ld32(c.g_ecx + Of::kPackageRefs + Pr::kHead);
  for (; node != 0; node = ld32(node + Pr::kNodeNext)) {
    c.icall_this(site(1), guest_addr::AssetRefManager_IsLoaded, guest_data::AssetRefManager,
                 ld32(node + Pr::kNodeKey));
    if (c.g_eax == 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  c.g_eax = 1;
  c.ret(4);
}

// thiscall (id), ret 4: holds every package the script key's table lists for id.
GUEST_FUNCTION(0x7C020, ScriptCmd_AddKeyPackages) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  // The guest reads the key through +860 unchecked; without a context there is no table.
  if (ld32(self + ScriptedObject::kScriptContext) == 0) {
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, script_key(self));
  // The find result is still in EAX and goes on as the table argument, together with the object's
  // own list.
  c.icall_cdecl(site(2), guest_addr::PackageEntryRefs_Acquire, self + Of::kPackageRefs, c.g_eax, id);
  c.ret(4);
}

// thiscall (id), ret 4: releases every package the script key's table lists for id.
GUEST_FUNCTION(0x7C050, ScriptCmd_RemoveKeyPackages) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  if (ld32(self + ScriptedObject::kScriptContext) == 0) {
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, script_key(self));
  // Works on the same embedded list as ScriptCmd_AddKeyPackages, so an add and a remove with the
  // same id and script key address the same entries.
  c.icall_cdecl(site(2), guest_addr::PackageEntryRefs_Release, self + Of::kPackageRefs, c.g_eax, id);
  c.ret(4);
}
