// The listener registry: registration of entries and the five ways a sender picks its receivers
// (one resource slot, a mask of slots, the group chain, the attachments in the slots, a key pair).
// Deliveries are synchronous and may nest.
#include "title/game/listeners/listener_registry.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/engine/lists/lists.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace {

constexpr uint32_t kLoadSlotData = 1;
constexpr uint32_t kLoadedSlotDataOnly = 0;

// Stamps the entry with the sender's serial ID and calls the receiver's slot 39.
void listener_deliver(GuestContext& c, GuestSite site, int n, uint32_t entry, uint32_t sender,
                      uint32_t receiver, uint32_t message, uint32_t parameter) {
  st32(entry + ListenerEntry::kSender, ld32(sender + RegisteredObject::kSerialId));
  // An entry registered without an owner has no receiver: calling through a null object would
  // read the virtual table at guest 0.
  if (receiver == 0) return;
  c.vcall(site(n), receiver, ListenerRegistry::kSlotNotify, message, parameter);
}

// The attachment delivery of one slot: the linked object itself receives (message, value).
void listener_notify_attachment(GuestContext& c, GuestSite site, int n, uint32_t sender,
                                uint32_t value, uint32_t slot, uint32_t message) {
  if (sender == 0) return;
  c.icall_this(site(n), guest_addr::RegisteredObject_GetResourceData, sender, slot,
               kLoadedSlotDataOnly);
  uint32_t linked = c.g_eax;
  if (linked == 0) return;
  uint32_t entry = ld32(linked + GameObject::kListenerEntry);
  if (entry == 0) return;
  listener_deliver(c, site, n + 1, entry, sender, linked, message, value);
}

// Whether a node is still linked into its chain after a delivery, judged from the neighbours it
// had before (either still pointing at it) and, for the registry's list, from the list head: a
// receiver may unlink the node (its links are cleared then, which ends the walk there) or destroy
// it, after which its own words must not be followed.
bool listener_still_linked(uint32_t node, uint32_t prev, uint32_t next, uint32_t list) {
  if (prev != 0 && ld32(prev + ListNode::kNext) == node) return true;
  if (next != 0 && ld32(next + ListNode::kPrevious) == node) return true;
  if (list == 0) return false;
  return ld32(list + ListenerRegistry::kFirst) == node || ld32(list + ListenerRegistry::kLast) == node;
}

}  // namespace

// (object, entry or 0), removes 8: appends the entry (a new one when 0) and binds it to the object.
GUEST_FUNCTION(0x14D330, ListenerRegistry_Add) {
  uint32_t registry = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t entry = c.arg(1);
  if (entry == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, ListenerEntry::kSize, 0u);
    entry = c.g_eax;
    if (entry == 0) {
      c.g_eax = 0;
      c.ret(8);
      return;
    }
    st32(entry + ListenerEntry::kOwner, 0);
    st32(entry + ListenerEntry::kRegistry, 0);
    st32(entry + ListenerEntry::kKey1, ListenerRegistry::kNoKey);
    st32(entry + ListenerEntry::kKey2, ListenerRegistry::kNoKey);
    st32(entry + ListenerEntry::kOwnerWord, 0);
    st32(entry + ListenerEntry::kWord28, 0);
    st32(entry + ListenerEntry::kSlotMask, 0);
  }
  c.icall_this(site(2), guest_addr::List_Append, registry, entry);
  st32(entry + ListenerEntry::kRegistry, registry);
  if (object != 0) {
    st32(entry + ListenerEntry::kOwner, object);
    st32(object + GameObject::kListenerEntry, entry);
  }
  c.g_eax = entry;
  c.ret(8);
}

// (sender, message, slot), removes 12: the game object linked in the slot (loaded first when
// needed) gets (message, 0) through its entry's owner.
GUEST_FUNCTION(0x14D3A0, ListenerRegistry_NotifySlot) {
  uint32_t sender = c.arg(0);
  uint32_t message = c.arg(1);
  uint32_t slot = c.arg(2);
  if (sender != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, sender, slot,
                 kLoadSlotData);
    uint32_t linked = c.g_eax;
    if (linked != 0) {
      c.vcall(site(2), linked, GameObject::kSlotTypeDescriptor);
      if (class_chain_contains(c.g_eax, guest_data::GameObject_TypeDescriptor)) {
        uint32_t entry = ld32(linked + GameObject::kListenerEntry);
        if (entry != 0) {
          listener_deliver(c, site, 3, entry, sender, ld32(entry + ListenerEntry::kOwner),
                           message, 0);
        }
      }
    }
  }
  c.ret(12);
}

// (sender, message, flags), removes 12: slots 0..7 by the mask that flags pick (bit 0 the
// entry's mask, bit 1 its complement, all slots without an entry or without either bit).
GUEST_FUNCTION(0x14D400, ListenerRegistry_NotifyMaskBits) {
  uint32_t registry = c.g_ecx;
  uint32_t sender = c.arg(0);
  uint32_t message = c.arg(1);
  uint8_t flags = static_cast<uint8_t>(c.arg(2));
  if (sender != 0) {
    uint32_t mask = ListenerRegistry::kAllSlotsMask;
    uint32_t entry = ld32(sender + GameObject::kListenerEntry);
    if (entry != 0) {
      if (flags & ListenerRegistry::kFlagUseMask) mask = ld32(entry + ListenerEntry::kSlotMask);
      if (flags & ListenerRegistry::kFlagInvertMask) {
        mask = ~ld32(entry + ListenerEntry::kSlotMask);
      }
    }
    for (uint32_t bit = 0; bit < ListenerRegistry::kMaskSlots; ++bit) {
      if ((mask >> bit) & 1u) {
        c.call_this(site(1), ListenerRegistry_NotifySlot, registry, sender, message, bit);
      }
    }
  }
  c.ret(12);
}

// (sender, message), removes 8: every other member of the sender's group chain with an entry
// gets (message, 0), from the head of the chain to its tail.
GUEST_FUNCTION(0x14D470, ListenerRegistry_NotifyGroup) {
  uint32_t sender = c.arg(0);
  uint32_t message = c.arg(1);
  if (sender != 0) {
    uint32_t group = sender + GameObject::kGroupLink;
    if (ld32(group + ListNode::kPrevious) != 0 || ld32(group + ListNode::kNext) != 0) {
      c.icall_std(site(1), guest_addr::ListNode_FirstPayload, group);
      uint32_t member = c.g_eax;
      while (member != 0) {
        uint32_t node = member + GameObject::kGroupLink;
        if (member != sender) {
          uint32_t entry = ld32(member + GameObject::kListenerEntry);
          if (entry != 0) {
            uint32_t prev = ld32(node + ListNode::kPrevious);
            uint32_t next = ld32(node + ListNode::kNext);
            listener_deliver(c, site, 2, entry, sender, ld32(entry + ListenerEntry::kOwner),
                             message, 0);
            // A member unlinked or destroyed by its handler ends the walk (the unlink clears its
            // next link); a destroyed member's words are not read.
            if (!listener_still_linked(node, prev, next, 0)) break;
          }
        }
        c.icall_std(site(3), guest_addr::ListNode_NextPayload, node);
        member = c.g_eax;
      }
    }
  }
  c.ret(8);
}

// (sender, value, slot, message), removes 16: the object linked in the slot (only when its data
// is loaded) receives (message, value) itself.
GUEST_FUNCTION(0x14D4E0, ListenerRegistry_NotifyAttachment) {
  listener_notify_attachment(c, site, 1, c.arg(0), c.arg(1), c.arg(2), c.arg(3));
  c.ret(16);
}

// (sender, value, message), removes 12: the attachment delivery for slots 0..6 in order.
GUEST_FUNCTION(0x14D530, ListenerRegistry_NotifyAllAttachments) {
  uint32_t sender = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t message = c.arg(2);
  for (uint32_t slot = 0; slot < ListenerRegistry::kAttachmentSlots; ++slot) {
    listener_notify_attachment(c, site, 1, sender, value, slot, message);
  }
  c.ret(12);
}

// (sender entry, key 1, key 2, message), removes 16: every other entry whose key 1 matches and,
// unless key 2 is 0, whose key 2 matches, in registry order; its owner gets (message, 0).
GUEST_FUNCTION(0x14D680, ListenerRegistry_NotifyKey) {
  uint32_t registry = c.g_ecx;
  uint32_t sender = c.arg(0);
  uint32_t key1 = c.arg(1);
  uint32_t key2 = c.arg(2);
  uint32_t message = c.arg(3);
  uint32_t entry = ld32(registry + ListenerRegistry::kFirst);
  while (entry != 0) {
    bool match = entry != sender && ld32(entry + ListenerEntry::kKey1) == key1 &&
                 (key2 == 0 || ld32(entry + ListenerEntry::kKey2) == key2);
    if (match) {
      if (sender != 0) {
        uint32_t owner = ld32(sender + ListenerEntry::kOwner);
        st32(entry + ListenerEntry::kSender,
             owner == 0 ? 0 : ld32(owner + RegisteredObject::kSerialId));
      }
      uint32_t receiver = ld32(entry + ListenerEntry::kOwner);
      // An entry registered without an owner has no receiver to call.
      if (receiver != 0) {
        uint32_t prev = ld32(entry + ListenerEntry::kPrevious);
        uint32_t next = ld32(entry + ListenerEntry::kNext);
        c.vcall(site(1), receiver, ListenerRegistry::kSlotNotify, message, 0u);
        // An entry taken out of the registry by its handler ends the walk there (the removal
        // clears its next link); a freed entry's words are not read.
        if (!listener_still_linked(entry, prev, next, registry)) break;
      }
    }
    entry = ld32(entry + ListenerEntry::kNext);
  }
  c.ret(16);
}
