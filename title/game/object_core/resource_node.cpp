// The resource node base class: construction, the set-up from its owner's package data, access to
// its placement record, children and parameters, the load-state machine, and the transfer of its
// saved state.
#include "title/game/object_core/resource_node.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/model_query.h"
#include "title/game/object_core/object_factory.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/registered_object_step.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Reads a vtable entry without calling it, for the methods that end in a jump to a virtual method
// instead of a call.
uint32_t resource_node_vslot(uint32_t obj, uint32_t slot) { return ld32(ld32(obj) + 4 * slot); }

void resource_node_set_state(uint32_t self, int32_t state) {
  st32(self + ResourceNode::kLoadState, static_cast<uint32_t>(state));
}

int32_t resource_node_state(uint32_t self) { return lds32(self + ResourceNode::kLoadState); }

// The precondition for leaving a load: Unload, BeginRelease and the unload branch of ContinueLoad
// stop when it does not hold.
bool resource_node_state_loading_or_loaded(uint32_t self) {
  int32_t s = resource_node_state(self);
  return s == ResourceNode::kLoadStateLoading || s == ResourceNode::kLoadStateLoaded;
}

// The placement record of entry `index` in the package data `data`, or 0 where an offset is
// absent.
uint32_t resource_node_record_in(uint32_t data, int16_t index) {
  // Every link in the chain is tested before it is followed, so a package that is not loaded (data
  // 0) or a missing section or table ends in 0.
  if (data == 0) return 0;
  uint32_t section = guest_self_relative(data + PackageNodeSection::kSectionInData);
  if (section == 0) return 0;
  uint32_t table = guest_self_relative(section + PackageNodeSection::kEntries);
  if (table == 0) return 0;
  // The index is widened with its sign and then scaled; index 3 gives table + 3 * kEntrySize.
  uint32_t entry = table + static_cast<uint32_t>(static_cast<int32_t>(index)) * PackageNodeSection::kEntrySize;
  return guest_self_relative(entry + PackageNodeSection::kEntryTarget);
}

}  // namespace

// ---- Construction ----

// EAX = 0.
GUEST_FUNCTION(0x28530, ResourceNode_Init) {
  // Resets what belongs to one placement. Construct and Setup both run it, so a node can be set up
  // again; it leaves the embedded query, the sub-record pointer, the save offset and the key pair
  // alone.
  uint32_t self = c.g_ecx;
  st32(self + ResourceNode::kTemplate, 0);
  // Read back as a signed halfword this is -1, meaning no record.
  st16(self + ResourceNode::kRecordIndex, 0xFFFF);
  st32(self + ResourceNode::kPosition + Vec4::kX, 0);
  st32(self + ResourceNode::kPosition + Vec4::kY, 0);
  st32(self + ResourceNode::kPosition + Vec4::kZ, 0);
  st32(self + ResourceNode::kRotation + Vec4::kX, 0);
  st32(self + ResourceNode::kRotation + Vec4::kY, 0);
  st32(self + ResourceNode::kRotation + Vec4::kZ, 0);
  st32(self + ResourceNode::kObject, 0);
  // Stored as the bit pattern of 10.0f; Setup replaces it with the answer of slot 4.
  st32(self + ResourceNode::kRange, ResourceNode::kInitialRangeBits);
  // ContinueLoad does not step this state, so a fresh node stays as it is until Load or other code
  // moves it on.
  st32(self + ResourceNode::kLoadState, ResourceNode::kLoadStateInitial);
  st32(self + ResourceNode::kTypePackage, 0);
  // 0x8E includes the distance, location and type reference flags (0x02, 0x04, 0x08). These start
  // switched on, and Setup turns them off by option.
  st16(self + ResourceNode::kFlags, ResourceNode::kInitialFlags);
  // The three stamps start equal to the current global counters, so a new node differs from a
  // counter only after that counter moves.
  st32(self + ResourceNode::kWalkStamp, ld32(guest_data::NodeWalkStamp));
  st32(self + ResourceNode::kReadyStamp, ld32(guest_data::NodeReadyStamp));
  st32(self + ResourceNode::kActiveStamp, ld32(guest_data::NodeActiveStamp));
  st32(self + ResourceNode::kOwner, 0);
  st16(self + ResourceNode::kRetryCount, 0);
  c.g_eax = 0;
  c.ret(0);
}

// EAX = this. The placement query member is cleared but for its word 26 (node +48).
GUEST_FUNCTION(0x285B0, ResourceNode_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t query = self + ResourceNode::kQuery;
  st32(self, guest_data::ResourceNode_vtable);
  st32(query, guest_data::ModelQuery_vtable);
  st32(query + ModelQuery::kPresence, 0);
  st32(query + ModelQuery::kFlags, 0);
  st32(query + ModelQuery::kTypeKey, 0);
  st32(query + ModelQuery::kTypedId, 0);
  guest_fill32(query + ModelQuery::kWords, 0u, ModelQuery::kWordCount);
  // The child indices are 16 bits wide, two to a filled word, hence half the count. Note that 0 is
  // a valid index to GetChild, where negative means empty.
  guest_fill32(query + ModelQuery::kChildren, 0u, ModelQuery::kChildCount / 2);
  st32(self + ResourceNode::kExtraWord, 0);
  st32(self + ResourceNode::kSubRecords, 0);
  st16(self + ResourceNode::kHalf156, 0);
  c.call_this(site(1), ResourceNode_Init, self);
  c.g_eax = self;
  c.ret(0);
}

// Only puts the base vtables back on the node and its embedded query, so later virtual calls reach
// the base methods. It does not touch the object or the packages the node points to.
GUEST_FUNCTION(0x28640, ResourceNode_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ResourceNode_vtable);
  st32(self + ResourceNode::kQuery, guest_data::ModelQuery_vtable);
  c.ret(0);
}

// The shared helper runs Destruct and deals with the memory, so Destruct itself must not free the
// node.
GUEST_FUNCTION(0x28620, ResourceNode_DeletingDestructor) {
  deleting_dtor(c, site, ResourceNode_Destruct);
}

// EAX = a constructed base node, 0 when the allocation failed.
GUEST_FUNCTION(0x28650, ResourceNode_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ResourceNode::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), ResourceNode_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// This is the descriptor of the node class itself. IsOfClass does not consult it; that method asks
// about the object placed through the node.
GUEST_FUNCTION(0x28610, ResourceNode_GetTypeDescriptor) {
  c.g_eax = guest_data::ResourceNode_TypeDescriptor;
  c.ret(0);
}

// ---- Access ----

// EAX = the owner's package data block, 0 without an owner or while its package is not loaded.
GUEST_FUNCTION(0x28790, ResourceNode_GetData) {
  uint32_t owner = ld32(c.g_ecx + ResourceNode::kOwner);
  uint32_t data = 0;
  if (owner != 0) {
    // The section data is fetched anew on each call and not kept in the node, so the answer
    // follows the package as it loads and unloads.
    c.icall_this(site(1), guest_addr::SmallObject_GetSectionData, owner);
    data = c.g_eax;
  }
  c.g_eax = data;
  c.ret(0);
}

// EAX = the node's placement record in its owner's package data, or 0.
GUEST_FUNCTION(0x29300, ResourceNode_GetIndexedRecord) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ResourceNode_GetData, self);
  // Data of 0 passes straight through the helper and comes back as 0, so neither an owner nor a
  // loaded package is required here.
  c.g_eax = resource_node_record_in(c.g_eax, lds16(self + ResourceNode::kRecordIndex));
  c.ret(0);
}

// EAX = the owner's package file (found by its package key).
GUEST_FUNCTION(0x287B0, ResourceNode_FindTypeRecord) {
  // The node must have an owner, since the pointer is used untested. Each call takes the previous
  // one's EAX: node table, package key, package file. This is the owner's package, not the one
  // kept in kTypePackage, which comes from the node's own type key.
  uint32_t owner = ld32(c.g_ecx + ResourceNode::kOwner);
  c.icall_this(site(1), guest_addr::SmallObject_GetMember240, owner);
  c.icall_this(site(2), guest_addr::NodeTable_GetPackageKey, c.g_eax);
  c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, c.g_eax);
  c.ret(0);
}

// (slot 0..7); EAX = the child node in the owner's node table, 0 for an empty slot.
GUEST_FUNCTION(0x28890, ResourceNode_GetChild) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  // Signed load, so that an empty slot reads as negative. The slot number is not checked, and the
  // caller has to keep it within 0..7.
  int16_t index = lds16(self + ResourceNode::kChildren + 2 * slot);
  uint32_t child = 0;
  // The owner is needed only for an occupied slot; an empty one is answered without touching it.
  if (index >= 0) {
    c.icall_this(site(1), guest_addr::SmallObject_GetMember240, ld32(self + ResourceNode::kOwner));
    c.icall_this(site(2), guest_addr::NodeTable_Get, c.g_eax, static_cast<uint32_t>(index));
    child = c.g_eax;
  }
  c.g_eax = child;
  c.ret(4);
}

// (descriptor); EAX = 1 when the node's object is of that class (its chain), or, without an object,
// when the template's own descriptor is exactly that one.
GUEST_FUNCTION(0x28750, ResourceNode_IsOfClass) {
  uint32_t self = c.g_ecx;
  uint32_t want = c.arg(0);
  uint32_t obj = ld32(self + ResourceNode::kObject);
  uint32_t answer;
  if (obj != 0) {
    c.vcall(site(1), obj, ResourceNode::kSlotTypeDescriptor);
    // Base classes count here but not in the branch without an object. Asking for a base of the
    // object's class can therefore answer 0 before the object is made and 1 afterwards.
    answer = class_chain_contains(c.g_eax, want) ? 1 : 0;
  } else {
    // Without an object the node must have a template, because its descriptor is read untested.
    uint32_t tmpl = ld32(self + ResourceNode::kTemplate);
    answer = ld32(tmpl + ObjectTemplate::kTypeDescriptor) == want ? 1 : 0;
  }
  c.g_eax = answer;
  c.ret(4);
}

// ST0 = the node's own float parameter, or what its owner's slot 45 answers.
GUEST_FUNCTION(0x28820, ResourceNode_GetFloatParam) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + ResourceNode::kOptions) & ResourceNode::kOptionOwnFloat) != 0) {
    c.fpush(x87_load_f32(self + ResourceNode::kFloatParam));
    c.ret(0);
    return;
  }
  uint32_t owner = ld32(self + ResourceNode::kOwner);
  // The owner becomes the this pointer and its method is jumped to, so that method returns
  // directly to our caller with its result still in ST0. The node needs an owner on this path.
  c.g_ecx = owner;
  c.ijump(resource_node_vslot(owner, SmallObjectLists::kSlotFloatParam));
}

// EAX = the selected 20-byte sub-record, 0 unless the node's options enable it.
GUEST_FUNCTION(0x29290, ResourceNode_GetSubRecord) {
  uint32_t self = c.g_ecx;
  uint32_t rec = 0;
  if ((ld32(self + ResourceNode::kOptions) & ResourceNode::kOptionSubRecord) != 0) {
    // Index 3 gives the base plus 60 bytes. Construct leaves the base at 0, so the array must be
    // in place before the option is relied on.
    rec = ld32(self + ResourceNode::kSubRecords) +
          ld32(self + ResourceNode::kSubRecordIndex) * NodeSubRecord::kSize;
  }
  c.g_eax = rec;
  c.ret(0);
}

// EAX = 0 without an object; otherwise the object's slot 20 answers.
GUEST_FUNCTION(0x284A0, ResourceNode_ForwardToObject) {
  uint32_t obj = ld32(c.g_ecx + ResourceNode::kObject);
  if (obj == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // Only ECX changes before the jump: slot 20 finds the stack as our caller left it and does its
  // own return.
  c.g_ecx = obj;
  c.ijump(resource_node_vslot(obj, RegisteredObject::kSlotNodeForward));
}

// Reader hooks: (cursor, query, data); EAX = the cursor past the words they consume.
GUEST_FUNCTION(0x28AD0, ResourceNode_SkipWord27) {
  uint32_t cursor = c.arg(0);
  uint32_t query = c.arg(1);
  // Word 27 is stepped over without being stored. The cursor must move exactly when the presence
  // bit is set, or every later word would be read from the wrong place.
  if ((ld32(query + ModelQuery::kPresence) & ResourceNode::kPresenceWord27) != 0) cursor += 4;
  c.g_eax = cursor;
  c.ret(12);
}

// Works like the hook for word 27, but keeps the word in the node. When the bit is clear,
// kExtraWord retains its old value, which is 0 after construction.
GUEST_FUNCTION(0x28AF0, ResourceNode_ReadWord28) {
  uint32_t self = c.g_ecx;
  uint32_t cursor = c.arg(0);
  uint32_t query = c.arg(1);
  if ((ld32(query + ModelQuery::kPresence) & ResourceNode::kPresenceWord28) != 0) {
    st32(self + ResourceNode::kExtraWord, ld32(cursor));
    cursor += 4;
  }
  c.g_eax = cursor;
  c.ret(12);
}

// ---- Saved state ----

namespace {

// The owner's consent, the BitStream window of the node's save slot (one extra unit for the
// presence bit), the node's own transfer hook, and the window closed again.
void resource_node_transfer_state(GuestContext& c, GuestSite site, uint32_t self, uint32_t push) {
  // A refusal by the owner ends the transfer before the stream is touched, and the node's hook
  // does not run either.
  c.vcall(site(1), ld32(self + ResourceNode::kOwner), SmallObjectLists::kSlotKeepsSaveData);
  if (c.g_eax == 0) return;
  // A node without a save slot still gets its hook called, just with no window opened around it.
  if (ld32(self + ResourceNode::kSaveOffset) != ResourceNode::kNoSaveSlot) {
    uint32_t size = ld32(ld32(self + ResourceNode::kTemplate) + ObjectTemplate::kSaveSize);
    // A template that saves nothing keeps size 0; otherwise 7 becomes 8.
    if (size != 0) size += 1;
    c.icall_this(site(2), push, guest_data::SaveBitStream, ld32(self + ResourceNode::kSaveOffset), size);
  }
  c.vcall(site(3), self, ResourceNode::kSlotTransferState);
  // The offset is read again after the hook, so the hook must leave it unchanged, or the cursor
  // pushes and pops would no longer pair up.
  if (ld32(self + ResourceNode::kSaveOffset) != ResourceNode::kNoSaveSlot) {
    c.icall_this(site(4), guest_addr::BitStream_PopCursor, guest_data::SaveBitStream);
  }
}

}  // namespace

// Setup calls this once the template, owner and save offset are stored, since the transfer reads
// all three.
GUEST_FUNCTION(0x28670, ResourceNode_RestoreState) {
  resource_node_transfer_state(c, site, c.g_ecx, guest_addr::BitStream_PushRead);
  c.ret(0);
}

// Shares the window and hook of RestoreState; only the push differs. The hook receives no argument
// that tells it the direction.
GUEST_FUNCTION(0x286E0, ResourceNode_SaveState) {
  resource_node_transfer_state(c, site, c.g_ecx, guest_addr::BitStream_PushWrite);
  c.ret(0);
}

// ---- Load state ----

// (word for slot 16): back to idle, then the node's unload hook with the caller's word (it pops).
GUEST_FUNCTION(0x287D0, ResourceNode_Unload) {
  uint32_t self = c.g_ecx;
  if (!resource_node_state_loading_or_loaded(self)) {
    title_precondition_stop("ResourceNode_Unload: the node is neither loading nor loaded", site.entry);
  }
  // The state changes before the hook runs, so the hook sees an idle node and any state it sets
  // itself remains.
  resource_node_set_state(self, ResourceNode::kLoadStateIdle);
  // A jump, not a call: the caller's word is still on the stack as the hook's argument, and the
  // hook returns to Unload's caller.
  c.ijump(resource_node_vslot(self, ResourceNode::kSlotUnloadHook), 4);
}

// Idle, the unload hook told to release, then released.
GUEST_FUNCTION(0x287F0, ResourceNode_BeginRelease) {
  uint32_t self = c.g_ecx;
  if (!resource_node_state_loading_or_loaded(self)) {
    title_precondition_stop("ResourceNode_BeginRelease: the node is neither loading nor loaded", site.entry);
  }
  resource_node_set_state(self, ResourceNode::kLoadStateIdle);
  // The hook gets 1 here, while a failed load and the unload in ContinueLoad pass 0.
  c.vcall(site(1), self, ResourceNode::kSlotUnloadHook, 1u);
  // Set after the hook, so it overrides whatever state the hook left. ContinueLoad does not step a
  // released node, which keeps it from loading again by that route.
  resource_node_set_state(self, ResourceNode::kLoadStateReleased);
  c.ret(0);
}

// (arg): loading; the preparation hook, then the load step; a failure goes back to idle, a step
// that is not 0 ends the load, 0 leaves it under way. States the hooks set stay.
GUEST_FUNCTION(0x28C50, ResourceNode_Load) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  uint32_t counter = guest_data::ObjectFactory + ObjectFactory::kLoadCount;
  // Counts attempts, so a load that fails is included.
  st32(counter, ld32(counter) + 1);
  resource_node_set_state(self, ResourceNode::kLoadStateLoading);
  c.vcall(site(1), self, ResourceNode::kSlotPrepareLoad);
  int32_t r = static_cast<int32_t>(c.g_eax);
  // If the preparation hook has moved the node out of loading, its result is ignored and the load
  // step is not run.
  if (resource_node_state(self) == ResourceNode::kLoadStateLoading) {
    // A preparation result of -1 skips the step and reaches the failure branch below with r still
    // -1.
    if (r != -1) {
      c.vcall(site(2), self, ResourceNode::kSlotLoadStep, arg);
      r = static_cast<int32_t>(c.g_eax);
    }
    int32_t state = resource_node_state(self);
    if (state != ResourceNode::kLoadStateLoaded) {
      if (r == -1) {
        // A released node is left as it is. Otherwise Unload insists on loading or loaded, so a
        // step that reports failure must not have set the node idle.
        if (state != ResourceNode::kLoadStateReleased) c.call_this(site(3), ResourceNode_Unload, self, 0u);
      } else if (r != 0) {
        // Any result other than 0 and -1 finishes the load here, whereas ContinueLoad accepts only
        // 2. A step answering 1 thus gives a loaded node in this method, but one still loading in
        // that one.
        resource_node_set_state(self, ResourceNode::kLoadStateLoaded);
      }
    }
  }
  c.ret(4);
}

// (arg): steps the node's load-state machine as far as it goes this frame.
GUEST_FUNCTION(0x28CC0, ResourceNode_ContinueLoad) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  // Reads the flags afresh at each use, because the hooks called in the loop may change them.
  auto held = [&] { return (ld16(self + ResourceNode::kFlags) & ResourceNode::kFlagLoadHeld) != 0; };
  if ((ld16(self + ResourceNode::kFlags) & ResourceNode::kFlagLoadFrozen) == 0) {
    // Each pass either breaks or goes round again with the state re-read, so one call can take a
    // node from idle through loading to loaded. A load that fails returns to idle, and slot 14 is
    // then asked again in the same call.
    for (;;) {
      int32_t state = resource_node_state(self);
      if (state == ResourceNode::kLoadStateIdle) {
        // The hold stops a load from starting and a loaded node from being unloaded, but a load
        // already under way continues.
        if (held()) break;
        // Raised before every slot 14 query, so stamps copied earlier, such as those from Init, no
        // longer equal the global one while the hook runs.
        st32(guest_data::NodeWalkStamp, ld32(guest_data::NodeWalkStamp) + 1);
        c.vcall(site(1), self, ResourceNode::kSlotWantsLoad);
        if (c.g_eax != 1) break;
        c.call_this(site(2), ResourceNode_Load, self, arg);
      } else if (state == ResourceNode::kLoadStateLoading) {
        c.vcall(site(3), self, ResourceNode::kSlotLoadStep, arg);
        // Only 2 completes the load; any other answer, failure included, leaves the node loading
        // for a later call.
        if (c.g_eax != 2) break;
        resource_node_set_state(self, ResourceNode::kLoadStateLoaded);
      } else if (state == ResourceNode::kLoadStateLoaded) {
        if (held()) break;
        uint32_t obj = ld32(self + ResourceNode::kObject);
        // Once the object exists it decides about unloading; without one the node's own slot 15
        // does. Both answer in EAX, and 3 means unload.
        if (obj != 0) {
          c.vcall(site(4), obj, RegisteredObject::kSlotUnloadQuery);
        } else {
          c.vcall(site(5), self, ResourceNode::kSlotForward15);
        }
        if (c.g_eax == 3) {
          // The hooks just called may have changed the state, so the precondition is tested again
          // before the node goes idle.
          if (!resource_node_state_loading_or_loaded(self)) {
            title_precondition_stop("ResourceNode_ContinueLoad: the node is neither loading nor loaded",
                                    site.entry);
          }
          resource_node_set_state(self, ResourceNode::kLoadStateIdle);
          c.vcall(site(6), self, ResourceNode::kSlotUnloadHook, 0u);
        }
        // Leaving the loop here keeps an unloaded node from being loaded again within the same
        // call.
        break;
      } else {
        // Initial and released nodes end up here and are left unchanged.
        break;
      }
    }
  }
  c.ret(4);
}

// ---- Set-up ----

// (template, recordIndex, owner, saveOffset): the node placed as its owner's package data says.
GUEST_FUNCTION(0x29350, ResourceNode_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t tmpl = c.arg(0);
  int16_t index = static_cast<int16_t>(c.arg(1) & 0xFFFF);
  uint32_t owner = c.arg(2);
  uint32_t save_offset = c.arg(3);
  // Has to come first: Init clears the template, record index, owner and flags that are filled in
  // below.
  c.call_this(site(1), ResourceNode_Init, self);
  st32(self + ResourceNode::kTemplate, tmpl);
  st32(guest_data::StepClassWord,
       ld32(ld32(tmpl + ObjectTemplate::kTypeDescriptor) + StepClassDescriptor::kClassWord));
  st16(self + ResourceNode::kRecordIndex, static_cast<uint16_t>(index));
  st32(self + ResourceNode::kOwner, owner);
  if (owner != 0 && (ld8(owner + SmallObjectLists::kOwnerFlags) & SmallObjectLists::kOwnerMarksNodes) != 0) {
    st16(self + ResourceNode::kFlags, ld16(self + ResourceNode::kFlags) | ResourceNode::kFlagOwnerMarked);
  }
  st32(self + ResourceNode::kSaveOffset, save_offset);

  c.icall_this(site(2), guest_addr::SmallObject_GetSectionData, owner);
  uint32_t data = c.g_eax;
  // From here on the package data must be loaded and the index must name an entry, as the record
  // and the section are read without a test for 0.
  uint32_t rec = resource_node_record_in(data, index);
  // Copied as raw words, and only x, y and z: a fourth word would land on the load state at +16.
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
    st32(self + ResourceNode::kPosition + k, ld32(rec + NodePlacementRecord::kPosition + k));
  }
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
    st32(self + ResourceNode::kRotation + k, ld32(rec + NodePlacementRecord::kRotation + k));
  }
  uint32_t section = guest_self_relative(data + PackageNodeSection::kSectionInData);
  uint32_t keys = guest_self_relative(section + PackageNodeSection::kKeyTable);
  // The record holds an index into the key table, not the keys; index 2 selects the entry at keys
  // + 2 * kKeyEntrySize.
  uint32_t key = keys + ld16(rec + NodePlacementRecord::kKeyIndex) * PackageNodeSection::kKeyEntrySize;
  st32(self + ResourceNode::kKeyPair + WordPair::kFirst, ld32(key + ObjectKeyPair::kKey41));
  st32(self + ResourceNode::kKeyPair + WordPair::kSecond, ld32(key + ObjectKeyPair::kKey42));

  // Must precede the uses of kTypeKey and kOptions below, because both offsets lie inside the
  // embedded query that this call fills.
  c.icall_this(site(3), guest_addr::ModelQuery_Fill, self + ResourceNode::kQuery, rec, data, self);
  // Without a type key the package stays 0, as Init left it.
  if (ld32(self + ResourceNode::kTypeKey) != 0) {
    c.icall_cdecl(site(4), guest_addr::SortedKeyTable_Find, ld32(self + ResourceNode::kTypeKey));
    st32(self + ResourceNode::kTypePackage, c.g_eax);
  }
  {
    // The point is built in temporary guest memory because the node has no w of its own; its +16
    // is the load state.
    GuestLocal point(c, Vec4::kSize, 4);
    GuestLocal out(c, 4, 4);
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
      st32(point + k, ld32(self + ResourceNode::kPosition + k));
    }
    stf32(point + Vec4::kW, 0.0f);
    c.icall_this(site(5), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, out.addr(),
                 point.addr());
    // Only the low halfword of the answer is kept, as the field is 16 bits wide.
    st16(self + ResourceNode::kLocation, ld16(out.addr()));
  }
  c.vcall(site(6), self, ResourceNode::kSlotRange);
  // The range comes back in ST0, and popping it also keeps the x87 stack balanced.
  stf32(self + ResourceNode::kRange, static_cast<float>(c.fpop()));

  uint32_t options = ld32(self + ResourceNode::kOptions);
  uint16_t flags = ld16(self + ResourceNode::kFlags);
  // The options adjust the flags from Init. With options 0x41, 0x8E loses the distance test (0x8C)
  // and gains the load hold (0xCC); an owner mark set above is kept.
  if ((options & ResourceNode::kOptionNoDistanceTest) != 0) flags &= ~ResourceNode::kFlagDistanceTest;
  if ((options & ResourceNode::kOptionNoLocationTest) != 0) flags &= ~ResourceNode::kFlagLocationTest;
  if ((options & ResourceNode::kOptionNoTypeReference) != 0) flags &= ~ResourceNode::kFlagTypeReference;
  if ((options & ResourceNode::kOptionFactoryMade) != 0) flags |= ResourceNode::kFlagOption100;
  if ((options & ResourceNode::kOptionHoldLoad) != 0) flags |= ResourceNode::kFlagLoadHeld;
  if ((options & ResourceNode::kOptionMinDistanceTest) != 0) flags |= ResourceNode::kFlagMinDistanceTest;
  st16(self + ResourceNode::kFlags, flags);

  c.call_this(site(7), ResourceNode_RestoreState, self);
  // Runs last, so the hook sees the node with its flags final and its saved state restored.
  c.vcall(site(8), self, ResourceNode::kSlotAfterSetup);
  c.ret(16);
}
