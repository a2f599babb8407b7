// The zone control small object's key entry on its package object, its activation with the
// loading of the zone tuning record, and the services on any small object's node table: placing
// the character at an entry node, loading and counting the nodes of a key pair.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/reactive_mover.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace {

namespace Z = ZoneControlSmallObject;

// Doubles as the start value of a search and as the answer that ends it, so a walk begins and
// stops on the same word.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr uint32_t kMarkFlag = 0x10;

// The key array of the package object, fetched on first use.
uint32_t zone_key_array(GuestContext& c, uint32_t ret, uint32_t self) {
  // A zero word means not fetched yet. If the fetch itself answers 0, that zero is stored and the
  // next call asks again, so callers have to test the result.
  if (ld32(self + Z::kKeyArray) == 0) {
    c.icall_this(ret, guest_addr::SceneObject_EnsureSubObject96, ld32(self + SmallObject::kPackage));
    st32(self + Z::kKeyArray, c.g_eax);
  }
  return ld32(self + Z::kKeyArray);
}

// One step of a walk over the indices that match a key pair: passing the last index found asks for
// the one after it, and kNoIndex asks for the first. It uses call site 1 and node_of uses site 2,
// so a function that works with both numbers its own calls from 3.
uint32_t next_match(GuestContext& c, GuestSite& site, uint32_t self, uint32_t key1, uint32_t key2, uint32_t previous) {
  c.icall_this(site(1), guest_addr::SmallObject_CallMember240WithId, self, key1, key2, previous);
  return c.g_eax;
}

// Turns an index from next_match into its node. The callers test the answer for 0 before they read
// the load state.
uint32_t node_of(GuestContext& c, GuestSite& site, uint32_t self, uint32_t index) {
  c.icall_this(site(2), guest_addr::SmallObject_CallMember240, self, index);
  return c.g_eax;
}

}  // namespace

// EAX = the key array's answer, or 0 without a key array.
GUEST_FUNCTION(0x4D2E0, ZoneControl_AddKeyEntry) {
  uint32_t self = c.g_ecx;
  uint32_t keys = zone_key_array(c, site(1), self);
  if (keys == 0) {
    c.g_eax = 0;
    return c.ret(0);
  }
  c.icall_this(site(2), guest_addr::KeyedArray16_AddUnique, keys, Z::kEntryKey, ReactiveMoverObject::kZoneKey,
               Z::kEntryOwner);
  c.ret(0);
}

// Removes by the same kEntryKey that AddKeyEntry stores under; the zone key and the owner play no
// part. A removal can also be the first use that fetches the key array.
GUEST_FUNCTION(0x4D320, ZoneControl_RemoveKeyEntry) {
  uint32_t self = c.g_ecx;
  uint32_t keys = zone_key_array(c, site(1), self);
  if (keys != 0) c.icall_this(site(2), guest_addr::KeyedArray16_RemoveKey, keys, Z::kEntryKey);
  c.ret(0);
}

// Overwrites the global zone tuning record with item 0 of the tuning entry, found through the zone
// key and a temporary reference. If the bind or the item lookup answers 0, the record keeps its
// former contents.
GUEST_FUNCTION(0x4DC40, ZoneControl_LoadTuning) {
  GuestLocal ref(c, PackageEntryRef::kSize);
  // The reference is filled in field by field here and has to be complete before
  // PackageEntryRef_Bind receives it as its object.
  st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
  st32(ref + PackageEntryRef::kTable, 0);
  st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ReactiveMoverObject::kZoneKey);
  c.icall_this(site(2), guest_addr::PackageEntryRef_Bind, ref.addr(), c.g_eax, Z::kTuningEntry);
  if (c.g_eax != 0) {
    c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(), 0u);
    uint32_t item = c.g_eax;
    if (item != 0) {
      for (uint32_t b = 0; b < Z::kTuningBlocks; ++b) {
        guest_copy(guest_data::ZoneTuningRecord + Z::kTuningBlock * b, item + Z::kTuningBlock * b, Z::kTuningBlock);
      }
    }
  }
  ref.release();
  c.ret(0);
}

// Continues into SetFlags188And92 and answers what it answers.
GUEST_FUNCTION(0x4E870, ZoneControl_Activate) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::ZoneControl_LoadTuning);
  // Forgets the cached key array, so the next add or remove fetches it from the package the object
  // holds by then.
  st32(self + Z::kKeyArray, 0);
  // The call above may have changed ECX, and the jump target takes its object from there. The jump
  // pushes no new return address, so SetFlags188And92 returns straight to the caller.
  c.g_ecx = self;
  c.ijump(guest_addr::SetFlags188And92);
}

// (value), pops 4.
GUEST_FUNCTION(0x4D510, SmallObject_PlaceCharacterAtEntry) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  c.icall_this(site(1), guest_addr::SmallObject_GetMember240, self);
  uint32_t table = c.g_eax;
  if (table != 0) {
    c.icall_this(site(2), guest_addr::NodeTable_FindKind3, table, value);
    uint32_t node = c.g_eax;
    uint32_t character = ld32(guest_data::ActiveCharacter);
    // Without an active character there is nobody to place.
    if (node != 0 && character != 0) {
      uint32_t p = node + ResourceNode::kPosition;
      uint32_t r = node + ResourceNode::kRotation;
      // The coordinates travel as raw 32-bit words, which keeps their float bits unchanged. The
      // fourth word of each group is a fixed 0, not the node's own w.
      c.vcall(site(3), character, Z::kSlotPlaceCharacter, ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), 0u,
              ld32(r + Vec4::kX), ld32(r + Vec4::kY), ld32(r + Vec4::kZ), 0u);
    }
  }
  // These two writes are outside the checks above, so the area index and the record words change
  // even when no node is found or nobody is placed.
  st32(guest_data::GameProgressAreaIndex, ld32(self + SmallObject::kIndex));
  c.icall_this(site(4), guest_addr::SmallObject_SetRecordWords, self, value, ld32(guest_data::LastSpawnedCharacterKind));
  c.ret(4);
}

// (key1, key2, count), pops 12.
GUEST_FUNCTION(0x4D5A0, SmallObject_LoadMatchingNodes) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0);
  uint32_t key2 = c.arg(1);
  int32_t count = static_cast<int32_t>(c.arg(2));
  // First pass: each matching node in the released state becomes idle, however small the count is.
  // The count limits only the second pass.
  for (uint32_t i = next_match(c, site, self, key1, key2, kNoIndex); i != kNoIndex;
       i = next_match(c, site, self, key1, key2, i)) {
    uint32_t node = node_of(c, site, self, i);
    if (node != 0 && ld32(node + ResourceNode::kLoadState) == ResourceNode::kLoadStateReleased) {
      st32(node + ResourceNode::kLoadState, ResourceNode::kLoadStateIdle);
    }
  }
  // The search starts over for the loading pass. With count 2 and states loaded, released, idle,
  // idle, the first pass makes the second node idle; this pass skips the first, loads the second
  // and third, and stops with the fourth still idle.
  uint32_t i = next_match(c, site, self, key1, key2, kNoIndex);
  while (i != kNoIndex) {
    uint32_t node = node_of(c, site, self, i);
    if (node != 0) {
      uint32_t state = ld32(node + ResourceNode::kLoadState);
      if (state == ResourceNode::kLoadStateReleased || state == ResourceNode::kLoadStateIdle) {
        c.icall_this(site(3), guest_addr::ResourceNode_Load, node, 0u);
        --count;
      }
    }
    // Tested after the node was handled, so a count of 0 or below still lets the first match load
    // if its state allows it.
    if (count <= 0) break;
    i = next_match(c, site, self, key1, key2, i);
  }
  c.ret(12);
}

// (key1, key2), pops 8; EAX = how many matching nodes are loading or loaded.
GUEST_FUNCTION(0x4D630, SmallObject_CountActiveNodes) {
  // Walks the matches as LoadMatchingNodes does, but writes no load state. Released and idle nodes
  // are left out of the sum.
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0);
  uint32_t key2 = c.arg(1);
  uint32_t n = 0;
  for (uint32_t i = next_match(c, site, self, key1, key2, kNoIndex); i != kNoIndex;
       i = next_match(c, site, self, key1, key2, i)) {
    uint32_t node = node_of(c, site, self, i);
    if (node == 0) continue;
    uint32_t state = ld32(node + ResourceNode::kLoadState);
    if (state == ResourceNode::kLoadStateLoading || state == ResourceNode::kLoadStateLoaded) ++n;
  }
  c.g_eax = n;
  c.ret(8);
}

// EAX = 1 (what ClearField112 answers).
GUEST_FUNCTION(0x4D2C0, SmallObject_ClearAndMark) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ClearField112, self);
  // The flags are read after the call, so a change it makes to them is kept. The write touches
  // memory only, which leaves the call's EAX as the answer.
  st32(self + SmallObject::kFlags, ld32(self + SmallObject::kFlags) | kMarkFlag);
  c.ret(0);
}
