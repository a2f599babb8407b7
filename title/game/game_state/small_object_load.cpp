// The life of an area: the resumable load sequence, the section choice, the Package record, the
// start node and the player's placement, activation, the per-frame step, closing and unloading,
// and the section's regions.
#include <cfloat>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/package_record.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/node_table.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The table is embedded in the area record, so this yields an address inside the area and loads
// nothing; it stays the same for as long as the area does.
uint32_t node_table(uint32_t area) { return area + SmallObject::kNodeTable; }

// Loads the word again on each call, so a test made after a guest call sees the flags as that call
// left them.
uint32_t area_flags(uint32_t area) { return ld32(area + SmallObject::kFlags); }

// Zero means there is no player character. Step 5 of the load branches on that, and callers ask
// again after guest calls because those can replace the character.
uint32_t active_character() { return ld32(guest_data::ActiveCharacter); }

// Writes {x, y, z, 0.0} of the three floats at src (or zeros without src) into dst.
void store_point(uint32_t dst, uint32_t src) {
  // The words are copied as raw bits, and the fourth word of src is not read, so src may be a bare
  // triple such as a node's position.
  if (src != 0) {
    st32(dst + Vec4::kX, ld32(src + Vec4::kX));
    st32(dst + Vec4::kY, ld32(src + Vec4::kY));
    st32(dst + Vec4::kZ, ld32(src + Vec4::kZ));
  } else {
    guest_fill32(dst, 0u, 3);
  }
  // Needed on both paths: neither the three loads nor the three-word fill above touches W.
  stf32(dst + Vec4::kW, 0.0f);
}

// The location code of a point through the asset manager.
uint16_t locate_point(GuestContext& c, uint32_t ret, uint32_t point) {
  // The callee gets the address of a 4-byte guest stack cell for its answer, of which the low 16
  // bits are used. 0xFFFF is the answer the load sequence treats as no location.
  GuestLocal code(c, 4, 4);
  c.icall_this(ret, guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(), point);
  return ld16(code.addr());
}

// A location node for the point, its four words passed by value.
uint32_t add_location_node(GuestContext& c, uint32_t ret, uint32_t point) {
  // Since the callee receives words and not an address, the caller's point may be a guest local
  // that ends right afterwards. The node in EAX belongs to the area from then on: the load stores
  // it in kLocationNode, and SmallObject_Update23120 or SmallObject_Close frees it.
  c.icall_this(ret, guest_addr::AssetManager_AddPointMarker, guest_data::AssetManager, ld32(point + Vec4::kX),
               ld32(point + Vec4::kY), ld32(point + Vec4::kZ), ld32(point + Vec4::kW));
  return c.g_eax;
}

// SmallObject_BeginLoad passes op 1 for both area lists and SmallObject_ReleaseLoad passes op 2,
// so each list requested at the start of a load has its counterpart on unload.
void asset_request(GuestContext& c, uint32_t ret, uint32_t list, uint32_t op) {
  c.icall_this(ret, guest_addr::AssetRefManager_Request, guest_data::AssetRefManager, list, op);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node callbacks
// ---------------------------------------------------------------------------------------------

// (callback, table), cdecl: the first node p of the table with callback(p) non-zero, or 0.
GUEST_FUNCTION(0x22BF0, FindFirstInNodeTable) {
  // The callback's answer decides how far the walk goes. NodeObject_Start and NodeObject_Visit
  // answer 0, which turns the search into a visit of the whole table, while NodeObject_IsBusy ends
  // it at the first busy node.
  uint32_t callback = c.arg(0);
  uint32_t table = c.arg(1);
  // Count and array address are read once before the loop, so a callback must not rely on nodes it
  // adds being visited, nor move the array. A count of 0 gives the answer 0 without a call.
  uint32_t count = ld32(table + NodeTable::kCount);
  uint32_t nodes = ld32(table + NodeTable::kNodes);
  uint32_t found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t node = ld32(nodes + 4 * i);
    c.icall_cdecl(site(1), callback, node);
    if (c.g_eax != 0) {
      found = node;
      break;
    }
  }
  c.g_eax = found;
  c.ret(0);
}

// (node), cdecl: starts the node's object (or marks it self-started). EAX = 0.
GUEST_FUNCTION(0x23060, NodeObject_Start) {
  uint32_t node = c.arg(0);
  // A node may have no object yet; it is passed over here, and step 10 of the load walks the table
  // again on later calls.
  uint32_t object = ld32(node + ResourceNode::kObject);
  if (object != 0) {
    // Slot 0 is called for its result here: EAX is taken as the address of a class descriptor, and
    // its word at +4 is stored in StepClassWord before the object's enter slot can run.
    c.vcall(site(1), object, SmallObjectLoad::kSlotReset);
    st32(guest_data::StepClassWord, ld32(c.g_eax + AreaNodeObject::kDescriptorWord));
    // A node with flag 0x10 does not get its enter slot called; bit 0x40 is added to the object's
    // activation byte instead, so 0x02 becomes 0x42.
    if ((ld8(node + ResourceNode::kFlags) & AreaNode::kFlagSelfStart) != 0) {
      st8(object + AreaNodeObject::kActivation, ld8(object + AreaNodeObject::kActivation) | AreaNodeObject::kSelfStarted);
    } else {
      c.vcall(site(2), object, SmallObjectLoad::kSlotEnter);
    }
  }
  // Zero is what keeps FindFirstInNodeTable going to the next node.
  c.g_eax = 0;
  c.ret(0);
}

// (node), cdecl: activates the node's object on the area's activation. EAX = 0.
GUEST_FUNCTION(0x22FE0, NodeObject_Visit) {
  uint32_t node = c.arg(0);
  uint32_t object = ld32(node + ResourceNode::kObject);
  if (object != 0) {
    // The test comes first because objects without bit 0x2 have asked for no activation; their
    // slot 11 is left alone.
    if ((ld8(object + AreaNodeObject::kActivation) & AreaNodeObject::kNeedsActivation) != 0) {
      c.vcall(site(1), object, SmallObjectLoad::kSlotActivate);
    }
    if ((ld8(node + ResourceNode::kFlags) & AreaNode::kFlagSelfStart) != 0) {
      st8(object + AreaNodeObject::kActivation, ld8(object + AreaNodeObject::kActivation) & AreaNodeObject::kSelfStarted);
    }
  }
  c.g_eax = 0;
  c.ret(0);
}

// (node), cdecl: 1 while the node's object waits for its activation.
GUEST_FUNCTION(0x23030, NodeObject_IsBusy) {
  uint32_t object = ld32(c.arg(0) + ResourceNode::kObject);
  uint32_t busy = 0;
  if (object != 0) {
    uint8_t bits = ld8(object + AreaNodeObject::kActivation);
    // Bit 0x2 must be set and bit 0x4 clear: 0x02 and 0x42 are busy, 0x06 and 0x00 are not. Step
    // 10 of the load does not finish while one node answers 1.
    busy = (bits & AreaNodeObject::kNeedsActivation) != 0 && (bits & AreaNodeObject::kActivating) == 0 ? 1u : 0u;
  }
  c.g_eax = busy;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Section, package and start node
// ---------------------------------------------------------------------------------------------

// Chooses the section key once the package is loaded. EAX = 0 while it is not.
GUEST_FUNCTION(0x235C0, SmallObject_ResolveSection) {
  // Looks the package up, takes the first section as the default, and lets the irregular section
  // or a regular one replace it depending on a progress flag. SmallObject_StepLoad calls this in
  // step 2 and again in step 4, so it must give a usable answer when the key has already been set.
  uint32_t self = c.g_ecx;
  uint32_t key = ld32(self + SmallObject::kPackageKey);
  // A zero key is a broken precondition and stops, in contrast to the answer 0 below, which only
  // asks the caller to try again later.
  if (key == 0) title_precondition_stop("SmallObject_ResolveSection: no package key", site.entry);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
  uint32_t file = c.g_eax;
  // An unknown package and a known one without a data root are treated alike, as not loaded yet.
  uint32_t root = file != 0 ? ld32(file + PackageFileFields::kData) : 0u;
  if (root == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t table = root + PackageSections::kTable;
  int32_t count = lds16(table);
  if (count == 0) title_precondition_stop("SmallObject_ResolveSection: no sections", site.entry);
  c.icall_this(site(2), guest_addr::IdTable_EntryAt, table, 0u);
  // Saved at once, because the table calls below overwrite EAX.
  uint32_t first = ld32(c.g_eax + PackageSections::kEntryId);
  bool chosen = false;
  // With one section there is nothing to choose between, so the progress flag matters only from
  // two sections up.
  if (count > 1) {
    c.icall_cdecl(site(3), guest_addr::IdTable_Find, SmallObject::kIrregularSection, table, PackageSections::kEntrySize);
    // IdTable_Find answers an index, negative when the id is absent, hence the signed test. An
    // area whose kProgressFlag is -1 has no flag to ask and keeps the default rule.
    if (static_cast<int32_t>(c.g_eax) >= 0 && ld32(self + SmallObject::kProgressFlag) != SmallObject::kNone) {
      uint32_t section = 0;
      {
        // The out word is preset to 0. The irregular section is taken only if the low byte of the
        // answer is non-zero and that word is still 0 after the call; a non-zero word selects a
        // regular section.
        GuestLocal flag(c, 4, 4);
        st32(flag.addr(), 0);
        c.icall_this(site(4), guest_addr::TestProgressFlag, guest_data::ProgressFlags,
                     ld32(self + SmallObject::kProgressFlag), flag.addr());
        if ((c.g_eax & 0xFFu) != 0 && ld32(flag.addr()) == 0) section = SmallObject::kIrregularSection;
      }
      if (section == 0) {
        // Takes the first entry that is not the irregular one. With the ids 0x0500000A, 0x0500000B
        // the first is skipped and 0x0500000B is chosen.
        for (int32_t i = 0; i < count; ++i) {
          c.icall_this(site(5), guest_addr::IdTable_EntryAt, table, static_cast<uint32_t>(i));
          uint32_t id = ld32(c.g_eax + PackageSections::kEntryId);
          if (id != SmallObject::kIrregularSection) {
            section = id;
            break;
          }
        }
      }
      // Unlike the default below, this replaces a key that is already there, so the progress flag
      // outranks a section set earlier.
      st32(self + SmallObject::kSectionKey, section);
      chosen = true;
    }
  }
  // A non-zero key stays as it is, whether or not the table names it.
  if (!chosen && ld32(self + SmallObject::kSectionKey) == 0) st32(self + SmallObject::kSectionKey, first);
  c.g_eax = 1;
  c.ret(0);
}

// (package key, section key): the area's Package record, bound to the package file and section.
GUEST_FUNCTION(0x24A20, SmallObject_CreatePackage) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t section = c.arg(1);
  // The file is used without a zero test, so the package must be known to the key table and
  // loaded. SmallObject_StepLoad meets this by calling only after SmallObject_ResolveSection has
  // answered 1.
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
  uint32_t file = c.g_eax;
  if (ld32(file + PackageFileFields::kData) == 0) title_precondition_stop("SmallObject_CreatePackage: not loaded", site.entry);
  c.icall(site(2), guest_addr::Package2F1498_Create);
  // Stored before the bind, so the area already refers to the record while the bind slot runs; it
  // is also the copy the result is reloaded from, as the slot overwrites EAX.
  st32(self + SmallObject::kPackage, c.g_eax);
  c.vcall(site(3), c.g_eax, AreaPackage::kSlotBind, file, section);
  c.g_eax = ld32(self + SmallObject::kPackage);
  // Two stack arguments of 4 bytes are popped here. The cdecl callbacks above use ret(0) although
  // they take arguments, because their callers clean up.
  c.ret(8);
}

// The node the player enters at: the one the record names, else the first start node.
GUEST_FUNCTION(0x22F00, SmallObject_FindStartNode) {
  // More than a lookup: it may also write kKindOverride in the area. Callers do not keep the node
  // across waits but ask again, so repeated calls have to lead to the same result.
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + SmallObject::kRecord);
  uint32_t word0 = ld32(record + SmallObjectRecordWords::kWord0);
  uint32_t node = 0;
  if (word0 != SmallObject::kNone) {
    // A word below 0x1000000 is an index into the table, a larger one a key to search for: 5 goes
    // to NodeTable_Get, 0x4A000001 to NodeTable_FindKind3. The value -1 names nothing and skips
    // both.
    if (word0 < SmallObjectRecordWords::kPlainLimit) {
      c.icall_this(site(1), guest_addr::NodeTable_Get, node_table(self), word0);
    } else {
      c.icall_this(site(2), guest_addr::NodeTable_FindKind3, node_table(self), word0);
    }
    node = c.g_eax;
    // The record's override belongs to the node it names, so it is taken over only when that node
    // exists. It is copied even if it is 0, which lets the character id below supply the kind.
    if (node != 0) st32(self + SmallObject::kKindOverride, ld32(record + SmallObjectRecordWords::kKindOverride));
  }
  // Reached both when the record names no node and when the named one is not in the table. The
  // start kind is tried first, and only then the search with the id -1.
  if (node == 0) {
    c.icall_this(site(3), guest_addr::NodeTable_FindKind3, node_table(self), SmallObjectLoad::kStartKind);
    node = c.g_eax;
    if (node == 0) {
      c.icall_this(site(4), guest_addr::NodeTable_FindKind3, node_table(self), SmallObjectLoad::kAnyId);
      node = c.g_eax;
    }
  }
  if (node != 0) {
    c.icall_cdecl(site(5), guest_addr::KindFromCharacterId, ld32(node + AreaNode::kCharacterId));
    // The node's own character id only fills an empty override, so a non-zero kind from the record
    // wins, and a second call does not change a kind set by the first.
    if (c.g_eax != 0 && ld32(self + SmallObject::kKindOverride) == 0) st32(self + SmallObject::kKindOverride, c.g_eax);
  }
  c.g_eax = node;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Asset requests
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x22DD0, SmallObject_BeginLoad) {
  uint32_t self = c.g_ecx;
  // The flush is a one-shot request: the flag is cleared after use, so a later load of the same
  // area does not flush again unless the flag is set anew.
  if ((area_flags(self) & SmallObjectLoad::kFlagFlush) != 0) {
    c.icall_this(site(1), guest_addr::AssetRefManager_Flush, guest_data::AssetRefManager);
    st32(self + SmallObject::kFlags, area_flags(self) & ~SmallObjectLoad::kFlagFlush);
  }
  asset_request(c, site(2), guest_data::AreaAssetIdListA, 1);
  asset_request(c, site(3), guest_data::AreaAssetIdListB, 1);
  c.icall_this(site(4), guest_addr::IdContainer_AcquireByKey, guest_data::TextIdContainer,
               ld32(self + SmallObject::kPackageKey));
  c.icall_this(site(5), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
               ld32(self + SmallObject::kPackageKey));
  // Restarts the countdown that SmallObject_PollLoaded consumes; without it a second load would be
  // reported as ready on the first successful poll.
  st32(self + SmallObject::kLoadPolls, SmallObjectLoad::kLoadPolls);
  c.ret(0);
}

// 1 once the area's assets are in and two more polls have passed.
GUEST_FUNCTION(0x22B60, SmallObject_PollLoaded) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ld32(self + SmallObject::kPackageKey));
  uint32_t file = c.g_eax;
  // The package has to be in the key table before polling begins; its absence is a stop and not a
  // "not yet".
  if (file == 0) title_precondition_stop("SmallObject_PollLoaded: no package", site.entry);
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(0);
  };
  // The four readiness tests run in a fixed order and the first failure ends the poll, so the
  // later ones are not asked and the countdown stays untouched.
  c.icall_this(site(2), guest_addr::AssetRefManager_Query, guest_data::AssetRefManager, guest_data::AreaAssetIdListA);
  if (c.g_eax == 0) return answer(0);
  c.icall_this(site(3), guest_addr::AssetRefManager_PollPackageRecord, guest_data::AssetRefManager, file);
  if (c.g_eax == 0) return answer(0);
  c.icall_this(site(4), guest_addr::AssetRefManager_Query, guest_data::AssetRefManager, guest_data::AreaAssetIdListB);
  if (c.g_eax == 0) return answer(0);
  c.icall_this(site(5), guest_addr::IdContainer_IsItemReady, guest_data::TextIdContainer,
               ld32(self + SmallObject::kPackageKey));
  // Only the low byte of EAX carries this answer, so the upper bits must be masked off before the
  // test.
  if ((c.g_eax & 0xFFu) == 0) return answer(0);
  // Counts polls on which everything was ready. Starting from 2, the first such poll stores 1 and
  // answers 0, the second stores 0 and answers 0, and the third answers 1.
  uint32_t polls = ld32(self + SmallObject::kLoadPolls);
  if (polls == 0) return answer(1);
  st32(self + SmallObject::kLoadPolls, polls - 1);
  answer(0);
}

// Gives back what SmallObject_BeginLoad acquired, with list B before list A, and also the section
// handle that the load sequence assigned. It works from the package key, so the key must still be
// in the area. SmallObject_Unload calls it after the nodes are gone.
GUEST_FUNCTION(0x22E40, SmallObject_ReleaseLoad) {
  uint32_t self = c.g_ecx;
  uint32_t key = ld32(self + SmallObject::kPackageKey);
  c.icall_this(site(1), guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager, key);
  asset_request(c, site(2), guest_data::AreaAssetIdListB, 2);
  asset_request(c, site(3), guest_data::AreaAssetIdListA, 2);
  c.icall_this(site(4), guest_addr::ResourceHandle_Release, self + SmallObject::kSectionHandle);
  c.icall_this(site(5), guest_addr::IdContainer_ReleaseByKey, guest_data::TextIdContainer,
               ld32(self + SmallObject::kPackageKey));
  c.ret(0);
}

// Lets the area prepare itself through its opening slot, stores its asset list in the task node,
// starts the requests and then hands over to the task node's own slot 7 handling.
// SmallObject_PollOpen is the matching poll.
GUEST_FUNCTION(0x22EA0, SmallObject_Open) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, SmallObjectLoad::kSlotOpening);
  c.vcall(site(2), self, SmallObjectLoad::kSlotAssetList);
  // EAX is still the list returned by slot 31, so no other guest call may come between the two
  // lines.
  c.icall_this(site(3), guest_addr::SetField76, self, c.g_eax);
  c.call_this(site(4), SmallObject_BeginLoad, self);
  // ECX is set again because the calls above may change it. The jump takes over this function's
  // guest frame, so the target does the return and no ret stands here.
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_ForwardSlot7);
}

// Holds the task node back with the answer 0 until SmallObject_PollLoaded answers 1, then
// continues in TaskNode_AssetsReady, whose answer becomes this function's.
GUEST_FUNCTION(0x22FC0, SmallObject_PollOpen) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), SmallObject_PollLoaded, self);
  if (static_cast<int32_t>(c.g_eax) <= 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_AssetsReady);
}

// ---------------------------------------------------------------------------------------------
// The load sequence
// ---------------------------------------------------------------------------------------------

// Runs the load from step +188 until a step waits (EAX = 0) or the load completes (EAX = 1).
GUEST_FUNCTION(0x23850, SmallObject_StepLoad) {
  // The step lives in the area, so a call can pass through several steps and the next call resumes
  // where the last one waited. Entering through a start node with a location code runs 1 to 10 in
  // order. Step 3 is left out without a section, step 6 without a location code, and steps 7 and 8
  // when no player has to be placed.
  uint32_t self = c.g_ecx;
  uint32_t table = node_table(self);
  auto set_step = [&](uint32_t s) { st32(self + SmallObject::kLoadStep, s); };
  // Leaves the stored step alone, so the waiting step is run again from its beginning on the next
  // call.
  auto wait = [&]() {
    c.g_eax = 0;
    c.ret(0);
  };
  // Evaluated at each use and not once up front, since steps 2 and 4 can still change the section
  // key.
  auto section_is_irregular = [&]() {
    return ld32(self + SmallObject::kSectionKey) == SmallObject::kIrregularSection;
  };
  for (;;) {
    uint32_t step = ld32(self + SmallObject::kLoadStep);
    // Sent on each pass, including the repeat of a step that waited, so nodes can see the same
    // step number more than once.
    c.icall_this(site(1), guest_addr::NodeTable_BroadcastSlot9, table, 1u, step);
    // Step 0, which marks a finished load, is out of range too: the step must be set to 1 again
    // before the area is loaded another time.
    if (step < SmallObjectLoad::kFirstStep || step > SmallObjectLoad::kLastStep) {
      title_precondition_stop("SmallObject_StepLoad: load step out of range", site.entry);
    }
    switch (step) {
      case 1:
        set_step(2);
        break;
      case 2: {
        c.call_this(site(2), SmallObject_ResolveSection, self);
        if (c.g_eax == 0) return wait();
        uint32_t section = ld32(self + SmallObject::kSectionKey);
        // Both 0 and -1 mean that there is no section to bind, so the handle stays unassigned and
        // step 3, which would wait for it, is skipped.
        if (section == 0 || section == SmallObject::kNone) {
          set_step(4);
        } else {
          c.icall_this(site(3), guest_addr::ResourceHandle_Assign, self + SmallObject::kSectionHandle,
                       ld32(self + SmallObject::kPackageKey), section);
          set_step(3);
        }
        break;
      }
      case 3:
        // Polls the handle assigned in step 2; a zero answer repeats just this step, so the
        // assignment is not made twice.
        c.icall_this(site(4), guest_addr::ResourceHandle_Bind, self + SmallObject::kSectionHandle);
        if (c.g_eax == 0) return wait();
        set_step(4);
        break;
      case 4: {
        c.call_this(site(5), SmallObject_ResolveSection, self);
        // Without a chosen section no Package record is made and no nodes are created, but the
        // sequence still goes on to step 5.
        if (c.g_eax == 1) {
          c.call_this(site(6), SmallObject_CreatePackage, self, ld32(self + SmallObject::kPackageKey),
                      ld32(self + SmallObject::kSectionKey));
          uint32_t package = c.g_eax;
          // Clears bits 0x1 and 0x2, so 0x07 becomes 0x04. SmallObject_Activate23d90 sets them
          // both, which keeps the package neither shown nor active while the load is running.
          st8(package + AreaPackage::kFlags, ld8(package + AreaPackage::kFlags) & ~SmallObjectLoad::kPackageNewBits);
          c.icall_cdecl(site(7), guest_addr::SortedKeyTable_Find, ld32(self + SmallObject::kPackageKey));
          uint32_t file = c.g_eax;
          // Slot 29 returns the object that receives the package; its EAX is used directly as ECX
          // of the next call.
          c.vcall(site(8), self, SmallObjectLoad::kSlotAssetHolder);
          c.icall_this(site(9), guest_addr::AssetManager_AddPackage, c.g_eax, file, ld32(self + SmallObject::kSectionKey),
                       package);
          uint32_t record = ld32(self + SmallObject::kRecord);
          // Sets one bit in the persistent record and keeps the others, so the mark that the area
          // was loaded outlives the area's unload.
          st32(record + SmallObjectRecordWords::kFlags,
               ld32(record + SmallObjectRecordWords::kFlags) | SmallObjectLoad::kRecordLoadedFlag);
          if (package != 0) {
            // The area counts as entered only if there is no player yet, it uses a start node,
            // both of its numbers are non-zero and placement is not switched off by flag 0x4. The
            // virtual call is made only when the first test holds.
            bool entered = active_character() == 0;
            if (entered) {
              c.vcall(site(10), self, SmallObjectLoad::kSlotUsesStartNode);
              entered = c.g_eax != 0 && ld32(self + SmallObject::kNumberA) != 0 &&
                        ld32(self + SmallObject::kNumberB) != 0 &&
                        (area_flags(self) & SmallObjectLoad::kFlagNoPlacement) == 0;
            }
            if (entered) {
              // Written before the capture, so the progress already names this area when it is
              // captured. The irregular section and flag 0x10 suppress the capture but not this
              // store.
              st32(guest_data::GameProgressAreaIndex, ld32(self + SmallObject::kIndex));
              if (!section_is_irregular() && (area_flags(self) & SmallObjectLoad::kFlagNoCapture) == 0) {
                c.icall(site(11), guest_addr::FrontEndSave_CaptureProgress);
              }
            }
            // Runs for each loaded package, entered or not, and only after the package has been
            // added to the asset manager.
            c.icall_this(site(12), guest_addr::NodeTable_CreateNodes, table);
          }
        }
        set_step(5);
        break;
      }
      case 5: {
        // Resets the code so that a run which locates nothing leaves 0xFFFF and not the code of an
        // earlier load.
        st16(self + SmallObject::kLocationCode, SmallObjectLoad::kNoCode);
        bool start_path = active_character() == 0;
        if (start_path) {
          c.vcall(site(13), self, SmallObjectLoad::kSlotUsesStartNode);
          start_path = c.g_eax != 0 && (area_flags(self) & SmallObjectLoad::kFlagNoPlacement) == 0;
        }
        // This path leads to creating the player at the start node. The code after it serves areas
        // that already have a player, do not use a start node, or have placement switched off.
        if (start_path) {
          c.call_this(site(14), SmallObject_FindStartNode, self);
          uint32_t node = c.g_eax;
          uint32_t next;
          {
            GuestLocal point(c, Vec4::kSize, 4);
            // Without a start node the point is all zeros, and the location is looked up for the
            // origin.
            store_point(point.addr(), node != 0 ? node + AreaNode::kPosition : 0u);
            uint16_t code = locate_point(c, site(15), point.addr());
            st16(self + SmallObject::kLocationCode, code);
            // No code means there is no location to wait for, so step 6 is skipped. The irregular
            // section also skips steps 7 and 8 and therefore places no player.
            if (code == SmallObjectLoad::kNoCode) {
              next = section_is_irregular() ? 9u : 7u;
            } else {
              st32(self + SmallObject::kLocationNode, add_location_node(c, site(16), point.addr()));
              next = 6;
            }
          }
          set_step(next);
          break;
        }
        c.vcall(site(17), self, SmallObjectLoad::kSlotUsesStartNode);
        if (c.g_eax == 0) c.icall_cdecl(site(18), guest_addr::CameraCreateByType, 0u, 1u, 0u, 0u, 0u);
        // Waiting here repeats step 5 from the top on the next call, including the choice between
        // the two paths.
        if ((area_flags(self) & SmallObjectLoad::kFlagWaitCharacter) != 0 && active_character() == 0) return wait();
        // Without a pending point there is neither a location to wait for nor a player to place,
        // so the sequence goes straight to starting the nodes.
        if ((area_flags(self) & SmallObject::kFlagPendingPoint) == 0) {
          set_step(9);
          break;
        }
        uint16_t code = locate_point(c, site(19), self + SmallObject::kPendingPoint);
        st16(self + SmallObject::kLocationCode, code);
        if (code == SmallObjectLoad::kNoCode) {
          set_step(9);
        } else {
          st32(self + SmallObject::kLocationNode, add_location_node(c, site(20), self + SmallObject::kPendingPoint));
          set_step(6);
        }
        break;
      }
      case 6:
        c.icall_this(site(21), guest_addr::AssetManager_CellFlag106, guest_data::AssetManager,
                     static_cast<uint32_t>(ld16(self + SmallObject::kLocationCode)));
        if ((c.g_eax & 0xFFu) == 0) return wait();
        // The conditional covers the whole "or": the irregular section or a pending point leads to
        // step 9, otherwise the player's steps 7 and 8 follow. The pending-point flag counts here
        // whichever path of step 5 came before.
        set_step(section_is_irregular() || (area_flags(self) & SmallObject::kFlagPendingPoint) != 0 ? 9u : 7u);
        break;
      case 7:
        c.vcall(site(22), self, SmallObjectLoad::kSlotKind);
        // Kept apart from step 8 so that the resources are acquired once, while only the readiness
        // test is repeated.
        c.icall_this(site(23), guest_addr::AcquireCharacterResources, guest_data::CharacterResourceHolder, c.g_eax);
        set_step(8);
        break;
      case 8: {
        c.vcall(site(24), self, SmallObjectLoad::kSlotKind);
        c.icall_this(site(25), guest_addr::AreCharacterResourcesReady, guest_data::CharacterResourceHolder, c.g_eax);
        if (c.g_eax == 0) return wait();
        // Asked again because the node found in step 5 was not kept, and calls may have passed in
        // between.
        c.call_this(site(26), SmallObject_FindStartNode, self);
        uint32_t node = c.g_eax;
        {
          // One block holds both vectors, the position at +0 and the orientation right after it at
          // +16. Both are zero if there is no start node.
          GuestLocal vectors(c, 2 * Vec4::kSize, 4);
          uint32_t position = vectors.addr();
          uint32_t orientation = vectors.addr() + Vec4::kSize;
          store_point(position, node != 0 ? node + AreaNode::kPosition : 0u);
          store_point(orientation, node != 0 ? node + AreaNode::kOrientation : 0u);
          c.vcall(site(27), self, SmallObjectLoad::kSlotMoveTo, position, orientation);
        }
        c.vcall(site(28), ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent), SmallObjectLoad::kSlotEnter);
        // The character is used without a zero test, so slot 47 above must have left an active
        // one; the camera in the line before has the same requirement.
        c.vcall(site(29), active_character(), SmallObjectLoad::kSlotEnter);
        c.vcall(site(30), self, SmallObjectLoad::kSlotPlaced);
        set_step(9);
        break;
      }
      case 9:
        c.icall_this(site(31), guest_addr::NodeTable_Update, table, 2u);
        c.call_cdecl(site(32), FindFirstInNodeTable, static_cast<uint32_t>(guest_addr::NodeObject_Start), table);
        // The step is advanced before waiting, so at least one return to the caller lies between
        // the first start of the nodes and the test for completion.
        set_step(10);
        return wait();
      default: {  // step 10
        // Each poll of step 10 repeats the update and the start walk, so objects that appeared
        // since the last poll are started as well. NodeObject_Start can therefore run more than
        // once for the same object.
        c.icall_this(site(33), guest_addr::NodeTable_Update, table, 2u);
        c.call_cdecl(site(34), FindFirstInNodeTable, static_cast<uint32_t>(guest_addr::NodeObject_Start), table);
        // Four things must be settled, tested in this order: the nodes' pending loads, the asset
        // manager's unready entries, the area's hold count and objects that still wait for
        // activation. A later test is reached only when the earlier ones pass.
        c.icall_this(site(35), guest_addr::NodeTable_CountPendingLoads, table);
        if (c.g_eax != 0) return wait();
        c.icall_this(site(36), guest_addr::AssetRefManager_CountNotReady, guest_data::AssetRefManager);
        if (c.g_eax != 0) return wait();
        if (ld32(self + SmallObject::kHoldCount) != 0) return wait();
        c.call_cdecl(site(37), FindFirstInNodeTable, static_cast<uint32_t>(guest_addr::NodeObject_IsBusy), table);
        if (c.g_eax != 0) return wait();
        // Cleared before the loaded slot is called, so that slot already sees the load as
        // finished.
        set_step(0);
        c.vcall(site(38), self, SmallObjectLoad::kSlotLoaded);
        c.g_eax = 1;
        c.ret(0);
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Activation, the per-frame step, closing and unloading
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x23D90, SmallObject_Activate23d90) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::NodeTable_BroadcastSlot9, node_table(self), 0u, 0u);
  // Clears 0x2, 0x4 and 0x8 together, so no-placement and wait-for-character last for one load
  // only. A pending point survives: 0x4C becomes 0x40.
  st32(self + SmallObject::kFlags, area_flags(self) & ~SmallObjectLoad::kActivationCleared);
  st32(self + SmallObject::kWord204, 0);
  c.icall_this(site(2), guest_addr::TaskNode_BeginOpen, self);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // Read before the nodes are visited, so the camera activated below is the one that was current
  // then, even if an object's activation switches cameras. The character, in contrast, is read
  // after the visit.
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0u;
  c.call_cdecl(site(3), FindFirstInNodeTable, static_cast<uint32_t>(guest_addr::NodeObject_Visit), node_table(self));
  if (camera != 0 && (ld8(camera + AreaNodeObject::kActivation) & AreaNodeObject::kNeedsActivation) != 0) {
    c.vcall(site(4), camera, SmallObjectLoad::kSlotActivate);
  }
  uint32_t character = active_character();
  if (character != 0 && (ld8(character + AreaNodeObject::kActivation) & AreaNodeObject::kNeedsActivation) != 0) {
    c.vcall(site(5), character, SmallObjectLoad::kSlotActivate);
  }
  uint32_t package = ld32(self + SmallObject::kPackage);
  if (package != 0) {
    // Undoes the clearing of step 4: 0x04 becomes 0x06 and then 0x07. The matrix mark is cleared
    // with it, so a matrix from before the activation does not count as valid.
    st8(package + AreaPackage::kFlags, ld8(package + AreaPackage::kFlags) | SmallObjectLoad::kPackageShownBit);
    st8(package + AreaPackage::kFlags, ld8(package + AreaPackage::kFlags) | SmallObjectLoad::kPackageActiveBit);
    st8(package + AreaPackage::kMatrixValid, 0);
  }
  c.icall_this(site(6), guest_addr::AreaFlags_Set, guest_data::AreaFlagTable, ld32(self + SmallObject::kPackageKey),
               ld32(self + SmallObject::kSectionKey), 0u);
  c.icall_this(site(7), guest_addr::AreaFlags_Set, guest_data::AreaFlagTable, ld32(self + SmallObject::kPackageKey),
               ld32(self + SmallObject::kSectionKey), 1u);
  c.ret(0);
}

// The per-frame step of an active area: drops the entry's location node two updates after the
// camera reached it, then steps the nodes unless the area is closing. EAX = 0.
GUEST_FUNCTION(0x23120, SmallObject_Update23120) {
  uint32_t self = c.g_ecx;
  uint32_t location = ld32(self + SmallObject::kLocationNode);
  if (location != 0) {
    // Non-zero means the camera has already reached the location. From then on the countdown runs
    // out even if the camera leaves again.
    uint32_t frames = ld32(self + SmallObject::kLocationFrames);
    if (frames != 0) {
      st32(self + SmallObject::kLocationFrames, frames - 1);
      if (frames - 1 == 0) {
        c.icall_this(site(1), guest_addr::ListNode_RemoveAndFree, guest_data::AssetManager, location);
        // Cleared together with the removal, because SmallObject_Close frees whatever this field
        // still names.
        st32(self + SmallObject::kLocationNode, 0);
      }
    } else {
      uint32_t point_object = ld32(ld32(guest_data::CameraOwnerPtr) + AreaCamera::kPointObject);
      uint16_t code = locate_point(c, site(2), point_object + AreaCamera::kPoint);
      if (code == ld16(location + LocationNode::kCode)) {
        // The count starts on the update that finds the match: that one stores 2, the next leaves
        // 1, and the one after reaches 0 and frees the node.
        st32(self + SmallObject::kLocationFrames, SmallObjectLoad::kLocationFrames);
      }
    }
  }
  c.vcall(site(3), self, SmallObjectLoad::kSlotAssetHolder);
  // A closing area no longer updates its nodes or runs its step slot, but the location handling
  // above still goes on.
  if ((ld32(self + TaskNodeRec::kFlags) & TaskNodeRec::kFlagClosing) == 0) {
    c.icall_this(site(4), guest_addr::NodeTable_Update, node_table(self), 0u);
    c.vcall(site(5), self, SmallObjectLoad::kSlotStep);
  }
  c.g_eax = 0;
  c.ret(0);
}

// Waits for the children to go, drops what is left of the entry location and passes the close on
// to the nodes' slot 4. While children remain it answers 0 and changes nothing, so it can be
// called again.
GUEST_FUNCTION(0x230E0, SmallObject_Close) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_HasNoChildren, self);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  uint32_t location = ld32(self + SmallObject::kLocationNode);
  if (location != 0) {
    c.icall_this(site(2), guest_addr::ListNode_RemoveAndFree, guest_data::AssetManager, location);
    st32(self + SmallObject::kLocationNode, 0);
  }
  // The pending point serves one stay in the area; if the flag stayed set, the next load would
  // take step 5's branch for the old point.
  st32(self + SmallObject::kFlags, area_flags(self) & ~SmallObject::kFlagPendingPoint);
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_BroadcastSlot4);
}

// Tears down in dependency order: first the nodes and registered objects, then the package in the
// asset manager, and last the requests that kept the data loaded. Releasing the requests earlier
// would take the data from under objects still being destroyed.
GUEST_FUNCTION(0x231C0, SmallObject_Unload) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, SmallObjectLoad::kSlotUnloading);
  if (ld32(self + SmallObject::kIndex) == SmallObject::kNone) {
    title_precondition_stop("SmallObject_Unload: unregistered area", site.entry);
  }
  c.icall_this(site(2), guest_addr::NodeTable_DestroyNodes, node_table(self));
  // The next link is read after the slot call, so an object's slot 0 must leave its link readable.
  for (uint32_t link = ld32(self + SmallObject::kObjectList); link != 0; link = ld32(link + AreaObjectLink::kNext)) {
    c.vcall(site(3), ld32(link + AreaObjectLink::kObject), SmallObjectLoad::kSlotReset);
  }
  c.vcall(site(4), self, SmallObjectLoad::kSlotAssetHolder);
  c.icall_this(site(5), guest_addr::AssetManager_ReleaseKeyed, c.g_eax, ld32(self + SmallObject::kPackageKey),
               ld32(self + SmallObject::kSectionKey));
  // Later code tests this word for zero, as the activation does, so it must not keep naming the
  // released record.
  st32(self + SmallObject::kPackage, 0);
  c.vcall(site(6), self, SmallObjectLoad::kSlotAssetHolder);
  c.call_this(site(7), SmallObject_ReleaseLoad, self);
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_ReleaseAsset);
}

// Resets the in-game screen's members while a return target is up, then unloads the area.
GUEST_FUNCTION(0x24210, ResetGameStateMember132) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  // Both conditions guard only the screen's reset; the unload at the end takes place in either
  // case.
  if (screen != 0) {
    c.icall_this(site(1), guest_addr::GameState_CheckReturnTarget, guest_data::GameState);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::ScreenObject_StepMember396, screen, 1u);
      c.icall_this(site(3), guest_addr::ScreenObject_ResetMember508, screen);
      st8(screen + InGameScreenReset::kByte584, 0);
      st32(screen + InGameScreenReset::kWord608, 0);
    }
  }
  // ECX is restored for the unload, which also does the guest return for this function, so no ret
  // may follow.
  c.g_ecx = self;
  SmallObject_Unload();
}

// A held area answers 0 without asking the task node. The same count blocks step 10 of the load,
// so a holder must bring it back to 0 before the area can proceed.
GUEST_FUNCTION(0x22D30, SmallObject_IsState3Pending) {
  if (ld32(c.g_ecx + SmallObject::kHoldCount) != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.ijump(guest_addr::TaskNode_IsState3Pending);
}

// (closeChildren).
GUEST_FUNCTION(0x234F0, SmallObject_RequestClose) {
  uint32_t self = c.g_ecx;
  // An area that has not settled gets its slot 0 called before the close is requested; a settled
  // one goes directly to the task node.
  if (ld32(self + TaskNodeRec::kState) != TaskNodeRec::kStateSettled) c.vcall(site(1), self, SmallObjectLoad::kSlotReset);
  c.g_ecx = self;
  // The 4 accounts for the one stack argument, closeChildren, which stays in place for the target
  // to read and pop.
  c.ijump(guest_addr::TaskNode_RequestClose, 4);
}

// Saving is left to the area: its slot 43 answers whether the node table takes part, and 0 skips
// the save.
GUEST_FUNCTION(0x22D80, SmallObject_SerializeNodes) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, SmallObjectLoad::kSlotSerializes);
  if (c.g_eax != 0) c.icall_this(site(2), guest_addr::NodeTable_SaveAll, node_table(self));
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// The player's placement
// ---------------------------------------------------------------------------------------------

// (a, b): the area's own placement, then the player's spawn. EAX = 0.
GUEST_FUNCTION(0x22ED0, SmallObject_Place) {
  uint32_t self = c.g_ecx;
  // Comes before the spawn, so the character is spawned after the area's slot has dealt with both
  // arguments.
  c.vcall(site(1), self, SmallObjectLoad::kSlotPlace, c.arg(0), c.arg(1));
  c.icall_cdecl(site(2), guest_addr::SpawnActiveCharacterFromRecord, 0u);
  c.g_eax = 0;
  c.ret(8);
}

// (a, b): the placement, then the kind-6 character is put on the start node (or its first
// child), or below the given point.
GUEST_FUNCTION(0x245F0, SmallObject_PlaceKind6) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.call_this(site(1), SmallObject_Place, self, a, b);
  // Read only after the placement, because the spawn inside it can supply the active character.
  uint32_t character = active_character();
  if (character != 0 && ld32(character + AreaCharacter::kKind) == SmallObjectLoad::kCharacterKind6) {
    c.call_this(site(2), SmallObject_FindStartNode, self);
    if (c.g_eax != 0) {
      c.call_this(site(3), SmallObject_FindStartNode, self);
      // With flag 0x100 on the start node the character resets itself to its path, and the given
      // position is not used at all.
      if ((ld32(c.g_eax + AreaNode::kFlagWord) & SmallObjectLoad::kStartNodeOwnPath) != 0) {
        c.icall_this(site(4), guest_addr::CharacterD_ResetBodyToPath, character);
      } else {
        uint32_t member = ld32(character + AreaCharacter::kMember);
        // Both low bits are set before the member receives its position, and the other bits are
        // kept.
        st8(member + AreaCharacter::kMemberFlags, ld8(member + AreaCharacter::kMemberFlags) | AreaCharacter::kMemberPlaced);
        GuestLocal position(c, Vec4::kSize, 4);
        // A local copy, so that the changes below do not reach the caller's vector.
        guest_copy(position.addr(), a, Vec4::kSize);
        c.call_this(site(5), SmallObject_FindStartNode, self);
        c.icall_this(site(6), guest_addr::ResourceNode_GetChild, c.g_eax, 0u);
        uint32_t child = c.g_eax;
        if (child != 0) {
          // Replaces X, Y and Z only; W still comes from the given point.
          guest_copy(position.addr(), child + AreaNode::kPosition, 3 * 4);
        } else {
          // Without a child the point is lowered by the FloatThree constant. The subtraction goes
          // through the modelled x87 stack, where this push must stay paired with the pop two
          // lines on.
          c.fpush(static_cast<double>(ldf32(position.addr() + Vec4::kY)));
          c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(ldf32(guest_data::FloatThree)));
          stf32(position.addr() + Vec4::kY, static_cast<float>(c.fpop()));
        }
        // The member and the character's scene object get the same position, so the two calls
        // belong together.
        c.vcall(site(7), member, SmallObjectLoad::kSlotMemberPlace, position.addr());
        c.icall_this(site(8), guest_addr::SceneObject_SetPosition, ld32(character + AreaCharacter::kSceneObject),
                     position.addr());
      }
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

// (entry, orientation): fills the spawn request for the player. EAX = the request.
GUEST_FUNCTION(0x23740, Update43cd6c) {
  uint32_t self = c.g_ecx;
  uint32_t entry = c.arg(0);
  uint32_t orientation = c.arg(1);
  // The request is one global block, not an allocation: each call overwrites the previous request,
  // and the returned address is the same every time.
  uint32_t cursor = guest_data::ObjectTableCursor;
  // Eight words from +4 end at +36, where the kind begins, so this clears the entry word, the
  // vector and the orientation.
  guest_fill32(cursor + SpawnCursor::kEntryWord, 0u, SpawnCursor::kClearedWords);
  st32(cursor + SpawnCursor::kWord56, 0);
  c.icall_this(site(1), guest_addr::ProgressMemberRecord_Reset, cursor);
  st32(cursor + SpawnCursor::kAreaIndex, SmallObject::kNone);
  st32(cursor + SpawnCursor::kWord48, 1);
  // Holds 2 while the request is being filled and 1 once it is complete, so the calls in between
  // find it marked as unfinished.
  st32(cursor + SpawnCursor::kWord52, SpawnCursor::kFilling);
  stf32(cursor + SpawnCursor::kScale, 0.0f);
  // The entry's four words are split: the first goes to +4 and the remaining three, from entry +4
  // on, to +8.
  st32(cursor + SpawnCursor::kEntryWord, ld32(entry));
  guest_copy(cursor + SpawnCursor::kEntryVector, entry + Vec4::kY, 3 * 4);
  guest_copy(cursor + SpawnCursor::kOrientation, orientation, Vec4::kSize);
  c.vcall(site(2), self, SmallObjectLoad::kSlotKind);
  st32(cursor + SpawnCursor::kKind, c.g_eax);
  c.icall_this(site(3), guest_addr::ObjectTableCursor_SetEntry, cursor, self);
  st32(cursor + SpawnCursor::kWord52, 1);
  st32(cursor + SpawnCursor::kWord48, 1);
  c.g_eax = cursor;
  c.ret(8);
}

// ---------------------------------------------------------------------------------------------
// The section's regions
// ---------------------------------------------------------------------------------------------

// The data block of the area's section, or 0.
GUEST_FUNCTION(0x23E50, SmallObject_GetSectionData) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ld32(self + SmallObject::kPackageKey));
  uint32_t file = c.g_eax;
  // A package that is unknown or not loaded yields 0 instead of a stop, so callers have to test
  // the answer.
  uint32_t root = file != 0 ? ld32(file + PackageFileFields::kData) : 0u;
  uint32_t data = 0;
  if (root != 0) {
    c.icall_this(site(2), guest_addr::PackageRoot_GetSectionData, root, ld32(self + SmallObject::kSectionKey));
    data = c.g_eax;
  }
  c.g_eax = data;
  c.ret(0);
}

// (point, limit: f32): the index of the region nearest to the point closer than limit, or -1.
GUEST_FUNCTION(0x240B0, SmallObject_FindNearestRegion) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  double limit = static_cast<double>(c.arg_f32(1));
  c.call_this(site(1), SmallObject_GetSectionData, self);
  uint32_t data = c.g_eax;
  uint32_t answer = SectionRegions::kNone;
  if (data != 0) {
    uint32_t count = ld32(data + SectionRegions::kCount);
    // The stored value is an offset counted from its own field, so it must be resolved against
    // that address and not against the start of the data.
    uint32_t regions = guest_self_relative(data + SectionRegions::kOffset);
    float best = FLT_MAX;
    GuestLocal scratch(c, SectionRegions::kScratchSize, 4);
    for (uint32_t i = 0; i < count; ++i) {
      // Records are 68 bytes apart, so region 2 starts at +136. The distance comes back on the x87
      // stack and must be popped once per pass, or the stack would fill up.
      c.icall_this(site(2), guest_addr::ShapeQuery_Run, regions + i * SectionRegions::kRecordSize, point, scratch.addr());
      double d = c.fpop();
      // Both comparisons are strict: a distance equal to the limit does not count, and of two
      // equal distances the lower index stays. With limit 5 and distances 7, 3, 3 the answer is 1.
      if (d < limit && d < static_cast<double>(best)) {
        best = static_cast<float>(d);
        answer = i;
      }
    }
  }
  c.g_eax = answer;
  c.ret(8);
}

// Turns the index from SmallObject_FindNearestRegion into the address of the record, or 0 if none
// is near enough. The address points into the loaded section data and is good only while the
// package stays loaded.
GUEST_FUNCTION(0x24150, SmallObject_GetNearestRegion) {
  uint32_t self = c.g_ecx;
  // The limit is handed on as its raw 32-bit word, so no float conversion takes place on the way.
  c.call_this(site(1), SmallObject_FindNearestRegion, self, c.arg(0), c.arg(1));
  uint32_t index = c.g_eax;
  uint32_t region = 0;
  if (index != SectionRegions::kNone) {
    // Needs no zero test: an index other than -1 can only come from a search that found section
    // data.
    c.call_this(site(2), SmallObject_GetSectionData, self);
    region = guest_self_relative(c.g_eax + SectionRegions::kOffset) + index * SectionRegions::kRecordSize;
  }
  c.g_eax = region;
  c.ret(8);
}
