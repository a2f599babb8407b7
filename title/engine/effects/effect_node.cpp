// EffectNode: construction, destruction, class descriptor and parameter copy of the effect base
// class; EffectList: spawning through the effect-node manager of the current effect host,
// releasing, searching by class and broadcasting over the nodes of an owner's list.
#include "title/engine/effects/effect_node.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/lists/lists.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The item of a list node, or 0 for the node pointers that end a list (0, and 4: item 0).
uint32_t effect_item_of(uint32_t node) { return node == 0 || node == EffectNode::kLink ? 0 : node - EffectNode::kLink; }

// The item after an item of a list.
uint32_t effect_next_item(uint32_t item) { return effect_item_of(ld32(item + EffectNode::kLinkNext)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// EffectNode
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x2576B0, EffectNode_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t one = ld32(guest_data::FloatOne);
  st32(self, guest_data::EffectNode_vtable);
  st32(self + EffectNode::kDefGeneration, 0xFFFFFFFFu);
  st32(self + EffectNode::kDefEntry, 0);
  st16(self + EffectNode::kParamFlags, 0);
  st32(self + EffectNode::kParamFloat3, one);
  st32(self + EffectNode::kParamFloat2, one);
  st32(self + EffectNode::kParamFloat1, one);
  st32(self + EffectNode::kParamFloat0, one);
  st32(self + EffectNode::kParamColourSource, 0);
  st32(self + EffectNode::kParamWord52, 0);
  st16(self + EffectNode::kParamFlags, 0);
  st8(self + EffectNode::kParamPriority, 0);
  st8(self + EffectNode::kParamByte59, 0);
  st16(self + EffectNode::kParamLevel, EffectNode::kParamLevelStart);
  st16(self + EffectNode::kParamLayer0FrameA, 0);
  st16(self + EffectNode::kParamLayer0FrameB, 0);
  st8(self + EffectNode::kParamLayer0Blend, 0);
  st16(self + EffectNode::kParamLayer1FrameA, 0);
  st16(self + EffectNode::kParamLayer1FrameB, 0);
  st8(self + EffectNode::kParamLayer1Blend, 0);
  st32(self + EffectNode::kLinkNext, 0);
  st32(self + EffectNode::kLinkPrevious, 0);
  st32(self + EffectNode::kLinkOwner, 0);
  st32(self + EffectNode::kContainer, 0);
  c.g_eax = self;
  c.ret(0);
}

// Stores the class's table and continues in ListNode_Detach on the node's link.
GUEST_FUNCTION(0x257550, EffectNode_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::EffectNode_vtable);
  c.g_ecx = self + EffectNode::kLink;
  c.ijump(guest_addr::ListNode_Detach);
}

GUEST_FUNCTION(0x257720, EffectNode_DeletingDtor) { deleting_dtor(c, site, EffectNode_dtor); }

GUEST_FUNCTION(0x257560, EffectNode_GetClass) {
  c.g_eax = guest_data::EffectNode_TypeDescriptor;
  c.ret(0);
}

// Twelve words in ascending order, each read before it is stored (a string move); ESI and EDI
// are kept for the caller.
GUEST_FUNCTION(0x257570, EffectNode_SetParams) {
  uint32_t esi = c.g_esi;
  uint32_t edi = c.g_edi;
  c.g_esi = c.arg(0);
  c.g_edi = c.g_ecx + EffectNode::kParams;
  c.g_ecx = EffectNode::kParamsWords;
  x86_rep_movsd(c);
  c.g_esi = esi;
  c.g_edi = edi;
  c.ret(4);
}

// The class's placeholder for a method every derived class replaces; the guest routine never
// returns.
GUEST_FUNCTION(0x2576A0, EffectNode_Halt) {
  title_precondition_stop("EffectNode_Halt: the base class's placeholder method was called", site.entry);
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// EffectList
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x257770, EffectList_Spawn) {
  uint32_t list = c.g_ecx;
  uint32_t owner = c.arg(0);
  uint32_t package = c.arg(1);
  uint32_t id = c.arg(2);
  uint32_t extra = c.arg(3);
  uint32_t host = ld32(guest_data::CurrentConsole);
  c.g_eax = 0;
  if (host == 0) {
    c.ret(16);
    return;
  }
  c.icall_this(site(1), guest_addr::Object_EnsureSub212, host);
  uint32_t manager = c.g_eax;
  // The manager could not be allocated: nothing can be spawned (the title would go on with a
  // null manager and read through it).
  if (manager == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  c.icall_this(site(2), guest_addr::EffectRegistry_FindByOwnerKey, manager, owner, id);
  uint32_t old = c.g_eax;
  if (old != 0) c.vcall(site(3), manager, EffectContainer::kSlotRelease, old);
  uint32_t class_key = ParticleDefClass::kNoClass;
  if (package != 0) {
    uint32_t root = ld32(package + DataPackage::kRoot);
    if (root != 0) {
      c.icall_this(site(4), guest_addr::DataPackage_FindData156, root, id);
      uint32_t def = c.g_eax;
      if (def != 0) class_key = ld32(def + ParticleDefClass::kNodeClassKey);
    }
  }
  c.icall_this(site(5), guest_addr::EffectRegistry_Acquire, manager, class_key, extra, owner);
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.ret(16);
    return;
  }
  c.vcall(site(6), node, EffectNode::kSlotSetup, package, id);
  if (c.al() != 0) {
    c.icall_this(site(7), guest_addr::List_PushFrontOwned, list, node + EffectNode::kLink);
    c.g_eax = node;
  } else {
    c.vcall(site(8), manager, EffectContainer::kSlotDrop, node);
    c.g_eax = 0;
  }
  c.ret(16);
}

// Each head item goes to its container's slot 1 and is then detached, until the list is empty.
// A head item that neither leaves the list (its node records no owner list, so the detach does
// nothing) would be released for ever: the walk stops there instead.
GUEST_FUNCTION(0x257590, EffectList_ReleaseAll) {
  uint32_t list = c.g_ecx;
  for (uint32_t item; (item = effect_item_of(ld32(list + List::kHead))) != 0;) {
    c.vcall(site(1), ld32(item + EffectNode::kContainer), EffectContainer::kSlotRelease, item);
    c.icall_this(site(2), guest_addr::ListNode_Detach, item + EffectNode::kLink);
    if (ld32(list + List::kHead) == item + EffectNode::kLink) break;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x257750, EffectList_ReleaseIfAny) {
  uint32_t list = c.g_ecx;
  if (effect_item_of(ld32(list + List::kHead)) != 0) {
    c.call_this(site(1), EffectList_ReleaseAll, list);
  }
  c.ret(0);
}

// Items whose class chain holds the class are offered to their container's slot 2 and detached
// when it answers 0; the successor is taken before anything is called.
GUEST_FUNCTION(0x2575C0, EffectList_ReleaseClass) {
  uint32_t list = c.g_ecx;
  uint32_t want = c.arg(0);
  uint32_t item = effect_item_of(ld32(list + List::kHead));
  while (item != 0) {
    uint32_t next_item = effect_next_item(item);
    c.vcall(site(1), item, EffectNode::kSlotGetClass);
    if (class_chain_contains(c.g_eax, want)) {
      c.vcall(site(2), ld32(item + EffectNode::kContainer), EffectContainer::kSlotDrop, item);
      if (c.al() == 0) c.icall_this(site(3), guest_addr::ListNode_Detach, item + EffectNode::kLink);
    }
    item = next_item;
  }
  c.ret(4);
}

GUEST_FUNCTION(0x257620, ItemList_FindByClass) {
  uint32_t list = c.g_ecx;
  uint32_t want = c.arg(0);
  uint32_t found = 0;
  for (uint32_t item = effect_item_of(ld32(list + List::kHead)); item != 0;) {
    c.vcall(site(1), item, EffectNode::kSlotGetClass);
    if (class_chain_contains(c.g_eax, want)) {
      found = item;
      break;
    }
    item = effect_next_item(item);
  }
  c.g_eax = found;
  c.ret(4);
}

// The next link is read after the call, so the called method must not unlink its own item.
GUEST_FUNCTION(0x257670, EffectList_BroadcastSlot2) {
  uint32_t list = c.g_ecx;
  uint32_t arg = c.arg(0);
  for (uint32_t item = effect_item_of(ld32(list + List::kHead)); item != 0;) {
    c.vcall(site(1), item, EffectNode::kSlotBroadcast, arg);
    item = effect_next_item(item);
  }
  c.ret(4);
}
