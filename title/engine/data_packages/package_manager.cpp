// The package manager: registered package directories and the load scheduler. Loadable objects
// are queued on the pending list, moved into one of sixteen load slots, read by the sound
// system's worker, polled, finished and kept on the loaded list until released.
#include "title/engine/data_packages/package_manager.h"

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"

namespace {

uint32_t manager_slot(uint32_t self, uint32_t s) { return self + PackageManager::kSlots + 4 * s; }

uint32_t sound_queue() { return ld32(guest_data::SoundQueueObject); }

// The load slots whose failed entry waits for the heap: a begin that failed while the heap was
// marked exhausted failed for want of a read buffer (the one failure of the base class's begin
// other than a missing file, which frees the slot), and the entry keeps its request.
uint32_t heap_wait_slots() {
  return unplaced_datum(guest_unplaced_data::PackageManager_HeapWaitSlots);
}
void set_heap_wait(uint32_t s, bool waits) {
  const uint32_t bit = 1u << s;
  const uint32_t mask = ld32(heap_wait_slots());
  st32(heap_wait_slots(), waits ? mask | bit : mask & ~bit);
}
bool heap_waits(uint32_t s) { return (ld32(heap_wait_slots()) & (1u << s)) != 0; }
bool heap_exhausted() { return ld8(guest_data::HeapExhausted) != 0; }

// A node of a manager list belongs to the entry it is embedded in.
uint32_t entry_of_node(uint32_t node) { return node - PackageObject::kNode; }
uint32_t node_of_entry(uint32_t entry) { return entry + PackageObject::kNode; }

bool list_contains(GuestContext& c, uint32_t ret, uint32_t list, uint32_t node) {
  c.icall_this(ret, guest_addr::List_Contains, list, node);
  return c.al() != 0;
}

// Pending entries + a status still set + occupied slots.
uint32_t manager_work(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::List_Count, self + PackageManager::kPending);
  return c.g_eax + (ld32(self + PackageManager::kStatus) != PackageManager::kIdle ? 1u : 0u) +
         ld32(self + PackageManager::kSlotsUsed);
}

void service_sound_queue(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::SoundQueue_Tick, sound_queue(),
               PackageManager::kServiceInterval);  // SoundQueue_Service
}

void empty_slot(uint32_t self, uint32_t s) {
  st32(manager_slot(self, s), 0);
  set_heap_wait(s, false);
  st32(self + PackageManager::kSlotsUsed, ld32(self + PackageManager::kSlotsUsed) - 1);
}

// The scheduler's state dispatch (the title's table gives only queued: begin, and read
// submitted: poll). A failed entry, which a failed begin leaves in its slot, is begun again once
// what it lacked can be had: when its begin failed for want of memory and the heap is no longer
// marked exhausted (the heap's maintenance, every frame and in the waits with their flag, frees
// what it can and clears the mark). Until then, and for good when its begin failed otherwise, it
// polls: it waits in its slot, its read never done, until its user releases it. Were it begun
// again at every pass, its failure would mark every pass as errored before the slots behind it
// were begun, and with no read started the round-robin start would never move past it: one entry
// that cannot begin would stop all loading. The other states begin, as a queued entry does.
bool update_polls(uint32_t s, uint32_t state) {
  if (state == PackageObject::kReading) return true;
  if (state != PackageObject::kFailed) return false;
  return !heap_waits(s) || heap_exhausted();
}

// The cancel wait's dispatch: a read submitted is checked, every other state returns at once.
bool cancel_checks(uint32_t state) { return state == PackageObject::kReading; }

}  // namespace

GUEST_FUNCTION(0x1CF4A0, PackageManager_ctor) {
  uint32_t self = c.g_ecx;
  guest_fill(self, 0, PackageManager::kSize);
  st32(self + PackageManager::kGrowBy, PackageManager::kInitialGrowBy);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1CF3D0, PackageManager_dtor) {
  uint32_t self = c.g_ecx;
  for (uint32_t list : {PackageManager::kPending, PackageManager::kLoaded}) {
    uint32_t n = list == PackageManager::kPending ? 1 : 2;
    for (uint32_t node = ld32(self + list + List::kHead); node != 0;
         node = ld32(node + ListNode::kNext)) {
      c.vcall(site(n), entry_of_node(node), PackageObject::kUnloadSlot);
    }
  }
  for (uint32_t i = 0; i < ld32(self + PackageManager::kCount); ++i) {
    uint32_t dir = ld32(ld32(self + PackageManager::kDirectories) + 4 * i);
    if (ld32(dir + PackageDirectory::kNames) != 0) {
      c.icall_cdecl(site(3), guest_addr::MemFree, ld32(dir + PackageDirectory::kNames));
    }
    c.icall_cdecl(site(4), guest_addr::MemFree, ld32(dir + PackageDirectory::kRecordData));
    c.icall_this(site(5), guest_addr::StringArray_Clear, dir + PackageDirectory::kFileNames);
    c.icall_cdecl(site(6), guest_addr::MemFree, dir);
  }
  c.icall_cdecl(site(7), guest_addr::MemFree, ld32(self + PackageManager::kDirectories));
  c.ret(0);
}

GUEST_FUNCTION(0x1CF470, PackageManager_Destroy) {
  uint32_t self = ld32(guest_data::PackageManager);
  if (self != 0) {
    c.call_this(site(1), PackageManager_dtor, self);
    c.icall_cdecl(site(2), guest_addr::MemFree, self);
    st32(guest_data::PackageManager, 0);
  }
  c.ret(0);
}

// A failed directory allocation still appends its null pointer (the lookups rely on the heap not
// failing here).
GUEST_FUNCTION(0x1CF970, PackageManager_AddPackage) {
  uint32_t self = c.g_ecx;
  uint32_t descriptor = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PackageDirectory::kSize, 0u);
  uint32_t dir = c.g_eax;
  if (dir != 0) {
    c.icall_this(site(2), guest_addr::PackageDirectory_ctor, dir, descriptor);
    dir = c.g_eax;
  }
  int32_t count = lds32(self + PackageManager::kCount);
  if (lds32(self + PackageManager::kCapacity) < count + 1) {
    c.icall_this(site(3), guest_addr::Array_Resize, self, static_cast<uint32_t>(count + 1));
  }
  st32(ld32(self + PackageManager::kDirectories) + 4 * static_cast<uint32_t>(count), dir);
  st32(self + PackageManager::kCount, static_cast<uint32_t>(count + 1));
  c.icall_this(site(4), guest_addr::SoundQueue_RebuildFileIndex, sound_queue());
  c.ret(4);
}

// One scheduler pass over the sixteen slots, from the round-robin start.
GUEST_FUNCTION(0x1CE850, PackageManager_Update) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PackageManager::kStatus) == PackageManager::kError) {
    st32(self + PackageManager::kStatus, PackageManager::kIdle);
  }
  bool started = false;
  for (uint32_t i = 0; i < PackageManager::kSlotCount; ++i) {
    uint32_t s = (ld32(self + PackageManager::kRoundRobin) + i) % PackageManager::kSlotCount;
    uint32_t pending = self + PackageManager::kPending;
    if (ld32(self + PackageManager::kSlotsUsed) < PackageManager::kSlotCount &&
        ld32(manager_slot(self, s)) == 0 && ld32(pending + List::kHead) != 0) {
      uint32_t node = ld32(pending + List::kHead);
      c.icall_this(site(1), guest_addr::List_Remove, pending, node);
      uint32_t taken = entry_of_node(node);
      st32(manager_slot(self, s), taken);
      set_heap_wait(s, false);
      st32(self + PackageManager::kSlotsUsed, ld32(self + PackageManager::kSlotsUsed) + 1);
      c.icall_this(site(2), guest_addr::BankDescriptor_AssignId,
                   ld32(taken + PackageObject::kRequest), s);  // LoadRequest_AssignTicket
    }
    uint32_t entry = ld32(manager_slot(self, s));
    if (entry == 0) continue;
    uint32_t state = ld32(entry + PackageObject::kState);
    if (state > PackageObject::kFailed) continue;
    if (!update_polls(s, state)) {
      if (ld32(self + PackageManager::kStatus) == PackageManager::kError) continue;
      set_heap_wait(s, false);
      c.vcall(site(3), entry, PackageObject::kBeginLoadSlot);
      if (c.al() != 0) {
        st32(entry + PackageObject::kState, PackageObject::kReading);
        st32(self + PackageManager::kStatus,
             ld32(self + PackageManager::kStatus) | PackageManager::kStarted);
        started = true;
      } else {
        uint32_t left = ld32(entry + PackageObject::kState);
        const bool for_memory = heap_exhausted();
        st32(entry + PackageObject::kState, PackageObject::kFailed);
        c.vcall(site(4), entry, PackageObject::kUnloadSlot);
        if (left == PackageObject::kNotFound) {
          empty_slot(self, s);
        } else {
          set_heap_wait(s, for_memory);
        }
        st32(self + PackageManager::kStatus, PackageManager::kError);
      }
    } else {
      c.icall_this(site(5), guest_addr::Node339abc_IsRegistered, entry);  // LoadEntry_IsReadDone
      if (c.al() == 0) continue;
      empty_slot(self, s);
      c.vcall(site(6), entry, PackageObject::kFinishLoadSlot);
      if (c.al() != 0) {
        st32(entry + PackageObject::kState, PackageObject::kLoaded);
        c.icall_this(site(7), guest_addr::List_Append, self + PackageManager::kLoaded,
                     node_of_entry(entry));
      } else {
        st32(entry + PackageObject::kState, PackageObject::kFailed);
        c.vcall(site(8), entry, PackageObject::kUnloadSlot);
        st32(self + PackageManager::kStatus, PackageManager::kError);
      }
    }
  }
  if (started) {
    st32(self + PackageManager::kRoundRobin, ld32(self + PackageManager::kRoundRobin) + 1);
  }
  if (ld32(self + PackageManager::kStatus) != PackageManager::kError &&
      ld32(self + PackageManager::kSlotsUsed) == 0) {
    st32(self + PackageManager::kStatus, PackageManager::kIdle);
  }
  c.ret(0);
}

// Waits for the cancelled read of an entry: a submitted read until its slot reports done; other
// states at once; a state beyond the known ones keeps servicing the queue.
GUEST_FUNCTION(0x1CE9C0, PackageManager_WaitCancelled) {
  uint32_t entry = c.arg(0);
  for (;;) {
    uint32_t state = ld32(entry + PackageObject::kState);
    if (state <= PackageObject::kFailed) {
      if (!cancel_checks(state)) break;
      uint32_t ticket = ld32(ld32(entry + PackageObject::kRequest) + ReadRequest::kTicket);
      c.icall_this(site(1), guest_addr::SoundQueue_GetPackageSlot, sound_queue(),
                   ticket & LoadSlotStatus::kTicketSlotMask);  // PackageManager_GetSlot
      if ((c.g_eax & LoadSlotStatus::kPhaseMask) == LoadSlotStatus::kDone) break;
    }
    service_sound_queue(c, site(2));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1CEA20, PackageManager_WaitEntry) {
  uint32_t entry = c.arg(0);
  uint32_t flag = c.arg(1) & 0xFF;
  uint32_t self = ld32(guest_data::PackageManager);
  for (;;) {
    c.call_this(site(1), PackageManager_Update, self);
    service_sound_queue(c, site(2));
    if (ld32(self + PackageManager::kStatus) == PackageManager::kError) break;
    uint32_t state = ld32(entry + PackageObject::kState);
    if (state == PackageObject::kLoaded || state == PackageObject::kFailed) break;
  }
  if (ld32(self + PackageManager::kStatus) == PackageManager::kError && flag != 0) {
    c.icall_cdecl(site(3), guest_addr::Heap_Maintain, PackageManager::kHeapCheckReason,
                  PackageManager::kHeapCheckPasses);  // Heap_SetupTable
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1CED70, PackageManager_WaitAll) {
  uint32_t flag = c.arg(0) & 0xFF;
  uint32_t self = ld32(guest_data::PackageManager);
  do {
    c.call_this(site(1), PackageManager_Update, self);
    service_sound_queue(c, site(2));
    if (ld32(self + PackageManager::kStatus) == PackageManager::kError && flag != 0) {
      c.icall_cdecl(site(3), guest_addr::Heap_Maintain, PackageManager::kHeapCheckReason,
                    PackageManager::kHeapCheckPasses);  // Heap_SetupTable
    }
  } while (manager_work(c, site(4), self) != 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1CEAB0, PackageManager_IsBusy) {
  uint32_t busy = manager_work(c, site(1), c.g_ecx);
  c.g_eax = busy != 0 ? 1u : 0u;
  c.ret(0);
}

GUEST_FUNCTION(0x1CEAA0, PackageManager_Tick) {
  c.call_this(site(1), PackageManager_Update, c.g_ecx);
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_MaintainAll, 0u);  // SortedKeyTable_Purge
  c.ret(0);
}

GUEST_FUNCTION(0x1CEA90, PackageManager_Purge) {
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_MaintainAll, c.arg(0));  // SortedKeyTable_Purge
  c.ret(4);
}

GUEST_FUNCTION(0x1CF2F0, PackageManager_QueueEntry) {
  uint32_t self = c.g_ecx;
  uint32_t entry = c.arg(0);
  uint32_t priority = c.arg(1);
  uint32_t wait = c.arg(2) & 0xFF;
  if (ld32(entry + PackageObject::kState) == PackageObject::kIdle &&
      !list_contains(c, site(1), self + PackageManager::kPending, node_of_entry(entry))) {
    c.icall_this(site(2), guest_addr::List_Append, self + PackageManager::kPending,
                 node_of_entry(entry));
    st32(entry + PackageObject::kQueueValue, ~priority);
    st32(entry + PackageObject::kState, PackageObject::kQueued);
    if (wait != 0) {
      c.call_cdecl(site(3), PackageManager_WaitEntry, entry, 1u);
      c.call_cdecl(site(4), PackageManager_WaitAll, 1u);
    }
  }
  c.g_eax = entry;
  c.ret(12);
}

// Loads an entry at the highest priority and waits for it.
GUEST_FUNCTION(0x1CF350, PackageManager_LoadNow) {
  uint32_t self = c.g_ecx;
  uint32_t entry = c.arg(0);
  if (ld32(entry + PackageObject::kState) == PackageObject::kReading) {
    c.call_cdecl(site(1), PackageManager_WaitEntry, entry, 1u);
  }
  if (ld32(entry + PackageObject::kState) == PackageObject::kIdle &&
      !list_contains(c, site(2), self + PackageManager::kLoaded, node_of_entry(entry)) &&
      !list_contains(c, site(3), self + PackageManager::kPending, node_of_entry(entry))) {
    c.icall_this(site(4), guest_addr::List_Append, self + PackageManager::kPending,
                 node_of_entry(entry));
    st32(entry + PackageObject::kState, PackageObject::kQueued);
    st32(entry + PackageObject::kQueueValue, ~PackageManager::kLoadNowPriority);
    c.call_cdecl(site(5), PackageManager_WaitEntry, entry, 1u);
    c.call_cdecl(site(6), PackageManager_WaitAll, 1u);
  }
  c.g_eax = entry;
  c.ret(4);
}

GUEST_FUNCTION(0x1CEC20, PackageManager_ReleaseEntry) {
  uint32_t self = c.g_ecx;
  uint32_t entry = c.arg(0);
  if (self == 0) {
    c.ret(4);
    return;
  }
  for (uint32_t s = 0; s < PackageManager::kSlotCount; ++s) {
    if (ld32(manager_slot(self, s)) != entry) continue;
    c.icall_this(site(1), guest_addr::SoundQueue_GetPackageSlot, sound_queue(),
                 s);  // PackageManager_GetSlot
    uint32_t phase = c.g_eax & LoadSlotStatus::kPhaseMask;
    if (phase == LoadSlotStatus::kQueued || phase == LoadSlotStatus::kRunning ||
        ld32(entry + PackageObject::kState) == PackageObject::kReading) {
      c.icall_this(site(2), guest_addr::SoundQueue_PostCmd25, sound_queue(),
                   ld32(ld32(entry + PackageObject::kRequest) +
                        ReadRequest::kTicket));  // SoundQueue_PostCancelRead
      c.call_this(site(3), PackageManager_WaitCancelled, self, entry);
      st32(ld32(manager_slot(self, s)) + PackageObject::kState, PackageObject::kIdle);
    }
    empty_slot(self, s);
    break;
  }
  st32(entry + PackageObject::kState, PackageObject::kIdle);
  c.vcall(site(4), entry, PackageObject::kUnloadSlot);
  uint32_t node = node_of_entry(entry);
  if (list_contains(c, site(5), self + PackageManager::kPending, node)) {
    c.icall_this(site(6), guest_addr::List_Remove, self + PackageManager::kPending, node);
  }
  if (list_contains(c, site(7), self + PackageManager::kLoaded, node)) {
    c.icall_this(site(8), guest_addr::List_Remove, self + PackageManager::kLoaded, node);
  }
  c.ret(4);
}
