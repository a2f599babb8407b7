// The small-object link node: it brings two small objects named by package key and variant into
// the game state's transition and holds them on its owner, and keeps a progress entry for three
// entry IDs.
#include "runtime/core/guest.h"
#include "title/game/character_g/character_g.h"
#include "title/game/character_g/resource_nodes.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// The members are offsets from the node, not values: the key and variant to look up, where the
// found object is kept, and where its holds are counted.
struct LinkSlot {
  uint32_t key, variant, slot, holds;
};
// The table order is the order in which the objects are released, linked and unheld.
constexpr LinkSlot kLinkSlots[2] = {
    {SmallObjectLinkNode::kLinkKeyA, SmallObjectLinkNode::kLinkVariantA, SmallObjectLinkNode::kLinkedA,
     SmallObjectLinkNode::kHoldsA},
    {SmallObjectLinkNode::kLinkKeyB, SmallObjectLinkNode::kLinkVariantB, SmallObjectLinkNode::kLinkedB,
     SmallObjectLinkNode::kHoldsB},
};

// Only zeroes the fields; it calls neither the linked objects nor the owner, so holds already
// taken are not given back here.
void link_node_clear(uint32_t self) {
  for (const LinkSlot& l : kLinkSlots) {
    st32(self + l.slot, 0);
    st32(self + l.holds, 0);
  }
}

}  // namespace

GUEST_FUNCTION(0x1350E0, SmallObjectLinkNode_Construct) {
  uint32_t self = c.g_ecx;
  resource_node_construct_base(c, site(1), site(2), self);
  link_node_clear(self);
  // Written after the base constructor has run, so this class's table is the one that stays.
  st32(self, guest_data::SmallObjectLinkNode_vtable);
  // All ones means no progress entry.
  st32(self + SmallObjectLinkNode::kProgressIndex, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x135150, SmallObjectLinkNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SmallObjectLinkNode::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the constructor and leaves EAX at 0 as the result.
  if (block != 0) {
    c.call_this(site(2), SmallObjectLinkNode_Construct, block);
    c.g_eax = block;
  }
  c.ret(0);
}

// cdecl (key, variant); EAX = the registered small object of that package, or 0.
GUEST_FUNCTION(0x135050, FindSmallObjectForPackage) {
  uint32_t key = c.arg(0);
  uint32_t variant = c.arg(1);
  c.g_eax = 0;
  // The class bits must match, and the bare class value with nothing in its other bits is refused
  // too. A refused key returns the 0 set above.
  if (key != SmallObjectLinkNode::kPackageClass &&
      (key & SmallObjectLinkNode::kKeyClassMask) == SmallObjectLinkNode::kPackageClass) {
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
    if (c.g_eax != 0) {
      // A variant of the wrong class, or the bare class value, does not fail the search; it is
      // looked up as variant 0.
      if (variant == SmallObjectLinkNode::kVariantClass ||
          (variant & SmallObjectLinkNode::kKeyClassMask) != SmallObjectLinkNode::kVariantClass) {
        variant = 0;
      }
      c.icall_this(site(2), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key, variant);
    } else {
      c.g_eax = 0;
    }
  }
  c.ret(0);
}

// EAX = 0.
GUEST_FUNCTION(0x1351B0, SmallObjectLinkNode_RegisterProgress) {
  uint32_t self = c.g_ecx;
  // Set first, so a node with some other entry ID ends with no entry.
  st32(self + SmallObjectLinkNode::kProgressIndex, 0xFFFFFFFFu);
  uint32_t id = ld32(self + SmallObjectLinkNode::kEntryId);
  if (id == SmallObjectLinkNode::kEntryBase || id == SmallObjectLinkNode::kEntryB ||
      id == SmallObjectLinkNode::kEntryC) {
    uint32_t owner = ld32(self + ResourceNode::kOwner);
    // The entry is found by the owner's index together with the node's own, which is a signed
    // 16-bit field: 0xFFFF is passed as 0xFFFFFFFF.
    c.icall_this(site(1), guest_addr::GameProgress_FindEntryIndex, guest_data::GameProgress,
                 ld32(owner + SmallObjectLinkNode::kSmallIndex),
                 static_cast<uint32_t>(lds16(self + SmallObjectLinkNode::kNodeIndex)));
    uint32_t index = c.g_eax;
    st32(self + SmallObjectLinkNode::kProgressIndex, index);
    // Only a newly appended entry is filled in below; one that was found keeps its contents, and
    // just its index is stored.
    if (index == 0xFFFFFFFFu) {
      c.icall_this(site(2), guest_addr::GameProgress_AppendEntryFor, guest_data::GameProgress, self);
      index = c.g_eax;
      st32(self + SmallObjectLinkNode::kProgressIndex, index);
      // Turns the index into the entry's address, which the four writes below need.
      c.icall_this(site(3), guest_addr::ArrayElement32, guest_data::GameProgress, index);
      uint32_t e = c.g_eax;
      st32(e + SmallObjectLinkNode::kEntryWord16, 1);
      st32(e + SmallObjectLinkNode::kEntryFlags, ld32(e + SmallObjectLinkNode::kEntryFlags) & ~1u);
      st32(e + SmallObjectLinkNode::kEntryIdField, id);
      st32(e + SmallObjectLinkNode::kEntryValueField, ld32(self + SmallObjectLinkNode::kEntryValue));
    }
  }
  // Runs for every entry ID, so registering also forgets the links and hold counts.
  link_node_clear(self);
  c.g_eax = 0;
  c.ret(0);
}

// (code, arg), pops 8: 0 releases the linked objects; (1, 5) links them; (1, 10) releases holds.
GUEST_FUNCTION(0x135280, SmallObjectLinkNode_HandleEvent) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t arg = c.arg(1);
  uint32_t owner = ld32(self + ResourceNode::kOwner);
  uint32_t n = 0;
  if (code == 0) {
    for (const LinkSlot& l : kLinkSlots) {
      uint32_t o = ld32(self + l.slot);
      if (o != 0) {
        // The second query is made only when the first answers 0; either one answering is enough
        // for the release call.
        c.vcall(site(++n), o, SmallObjectLinkNode::kSlotQuery26);
        bool answered = c.g_eax != 0;
        if (!answered) {
          c.vcall(site(++n), o, SmallObjectLinkNode::kSlotQuery25);
          answered = c.g_eax != 0;
        }
        if (answered) c.vcall(site(++n), o, SmallObjectLinkNode::kSlotRelease27);
      }
      // Cleared whether or not the object answered, so a repeated event finds nothing to release.
      st32(self + l.slot, 0);
    }
  } else if (code == 1 && arg == SmallObjectLinkNode::kEventLink) {
    // Linking needs three things: no active character, an owner that is not blocked, and this node
    // being the one the owner starts from. Otherwise the event changes nothing here.
    if (ld32(guest_data::ActiveCharacter) != 0) return c.ret(8);
    if ((ld8(owner + SmallObjectLinkNode::kSmallFlags) & SmallObjectLinkNode::kSmallBlocked) != 0) return c.ret(8);
    c.icall_this(site(10), guest_addr::SmallObject_FindStartNode, owner);
    if (c.g_eax != self) return c.ret(8);
    // The loop's sites follow site 10; with five calls for each of two slots they reach at most
    // 20, below the 30 where the other branch starts.
    n = 10;
    for (const LinkSlot& l : kLinkSlots) {
      c.icall_cdecl(site(++n), guest_addr::FindSmallObjectForPackage, ld32(self + l.key), ld32(self + l.variant));
      uint32_t o = c.g_eax;
      // A missing object, or one that fails the state test below, skips this slot alone; the other
      // is still tried.
      if (o == 0) continue;
      c.icall_this(site(++n), guest_addr::TaskNode_IsState4WithField92, o);
      if (c.g_eax == 0) continue;
      c.vcall(site(++n), o, SmallObjectLinkNode::kSlotEnter32);
      st32(o + SmallObjectLinkNode::kSmallFlags, ld32(o + SmallObjectLinkNode::kSmallFlags) | SmallObjectLinkNode::kSmallLinked);
      // The object remembers the owner, not this node.
      st32(o + SmallObjectLinkNode::kSmallLinkedBy, owner);
      c.icall_this(site(++n), guest_addr::GameState_AddToTransition, guest_data::GameState, o);
      st32(self + l.slot, o);
      // The hold is placed on the owner, not on the linked object, and the node counts it so that
      // it can be given back later.
      c.icall_this(site(++n), guest_addr::SmallObject_AddHold, owner);
      st32(self + l.holds, ld32(self + l.holds) + 1);
    }
  } else if (code == 1 && arg == SmallObjectLinkNode::kEventUnhold) {
    n = 30;
    for (const LinkSlot& l : kLinkSlots) {
      // The count guards against removing a hold this node never took.
      if (ld32(self + l.holds) == 0) continue;
      // The release event forgets the objects but keeps the counters: the title would then call
      // through a null object here; a forgotten link is skipped instead.
      uint32_t o = ld32(self + l.slot);
      if (o == 0) continue;
      c.vcall(site(++n), o, SmallObjectLinkNode::kSlotQuery26);
      // The count and the owner's hold go down together, by one for each slot in an event. If the
      // object answers 0, both stay for a later event.
      if (c.g_eax != 0) {
        st32(self + l.holds, ld32(self + l.holds) - 1);
        c.icall_this(site(++n), guest_addr::SmallObject_RemoveHold, owner);
      }
    }
  }
  c.ret(8);
}
