// WorldEntity332030: the timed message sequencer. Its set-up loads a table of steps {slot, delay,
// message} from a data package; every frame it counts down the current step's delay and, when it
// runs out, sends the step's message to the attachment in the step's slot and starts the next.
#include "title/game/world_entities_7/message_sequencer.h"
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace Seq = WorldEntity332030Obj;
namespace Step = WorldEntity332030StepEntry;

// FindSlotForKey probes slots 0 to 7 and gives up after the last one.
constexpr uint32_t kSeqSlots = 8;
// The low 24 bits of a table ID. An ID with only its top byte set, such as 0x14000000, masks to 0
// and is treated as naming no table.
constexpr uint32_t kSeqTypeMask = 0x00FFFFFFu;

// Starts the step `index`: its delay against the game clock.
void seq_start_step(uint32_t self, uint32_t index) {
  // Entries are 12 bytes apart, so step 2 starts 24 bytes into the table. The index is not checked
  // here: callers pass 0 or an index already wrapped against the count.
  uint32_t entry = ld32(self + Seq::kTable) + index * Step::kSize;
  // The delay is moved as a raw word, so its float bits reach the timer unchanged.
  st32(self + Seq::kTimer + CountdownTimer::kRemaining, ld32(entry + Step::kDelay));
  // The clock is stamped together with the delay so that the countdown runs from now and not from
  // the time the previous step was started.
  st32(self + Seq::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

GUEST_FUNCTION(0x193AB0, WorldEntity332030_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntity332030_Destruct_ExceptionHandler);
  // The object takes this class's vtable again before its own clean-up, and the base destructor
  // runs only after the table has been released.
  st32(self, guest_data::WorldEntity332030_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t table = ld32(self + Seq::kTable);
  if (table != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, table);
    // Zero is the "no table" value that Update and Setup test for, so the pointer must not outlive
    // the block.
    st32(self + Seq::kTable, 0u);
  }
  guest_eh_set_state(eh, 0xFFFFFFFFu);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x193B20, WorldEntity332030_GetTypeDescriptor) {
  c.g_eax = guest_data::WorldEntity332030_TypeDescriptor;
  c.ret(0);
}

// AX = the first slot whose child carries the key; a key nothing carries gives EAX = 0 (slot 0).
GUEST_FUNCTION(0x193B30, WorldEntity332030_FindSlotForKey) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  for (uint32_t slot = 0; slot < kSeqSlots; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    // An empty slot gives a null child, which is skipped before its key word is read.
    if (child != 0 && ld32(child + SequencerPlacement::kChildKey) == key) {
      // Only the low half is the slot; the upper half is left over from the child's address. Child
      // 0x560300 in slot 3 gives 0x560003, so callers must cut the result to 16 bits.
      c.g_eax = (child & 0xFFFF0000u) | slot;
      c.ret(4);
      return;
    }
  }
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x193B70, WorldEntity332030_LoadStepTable) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  {
    GuestLocal ref(c, PackageEntryRef::kSize, 4);
    st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRef::kTable, 0u);
    st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    c.icall_this(site(1), guest_addr::PackageEntryRef_Bind, ref.addr(), package,
                 ld32(self + Seq::kTableId));
    // When the bind fails, the count and the table pointer keep the values they had before the
    // call.
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, ref.addr(),
                   ld32(self + Seq::kItemIndex));
      // The count is cut to 16 bits and read back from the field below, so an item word of 0x10003
      // means 3 steps and an allocation of 3 * 12 = 36 bytes.
      st16(self + Seq::kCount, static_cast<uint16_t>(c.g_eax));
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(),
                   ld32(self + Seq::kItemIndex));
      uint32_t src = c.g_eax;
      uint32_t n = ld16(self + Seq::kCount);
      c.icall_cdecl(site(4), guest_addr::MemAlloc, n * Step::kSize, 0u);
      st32(self + Seq::kTable, c.g_eax);
      // Without a block there is nowhere to put the steps: the table stays empty (0) rather than
      // being written from guest address 0 on.
      if (ld32(self + Seq::kTable) == 0) n = 0;
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t rec = src + i * SequencerScriptRecord::kSize;
        // Keys are resolved to slots once, at load time, so Update can send a message without
        // searching. A key that no child carries ends up as slot 0.
        c.call_this(site(5), WorldEntity332030_FindSlotForKey, self,
                    ld32(rec + SequencerScriptRecord::kKey));
        // This is a 16-bit store: the two bytes after the slot keep whatever the allocation held,
        // so the slot must be read back as 16 bits too.
        st16(ld32(self + Seq::kTable) + i * Step::kSize + Step::kSlot,
             static_cast<uint16_t>(c.g_eax));
        st32(ld32(self + Seq::kTable) + i * Step::kSize + Step::kDelay,
             ld32(rec + SequencerScriptRecord::kDelay));
        st32(ld32(self + Seq::kTable) + i * Step::kSize + Step::kMessage,
             ld32(rec + SequencerScriptRecord::kMessage));
      }
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x193C50, WorldEntity332030_DeletingDestruct) {
  deleting_dtor(c, site, WorldEntity332030_Destruct);
}

GUEST_FUNCTION(0x193C70, WorldEntity332030_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + Seq::kResourceNode);
  if (node != 0) {
    st32(self + Seq::kFlags, ld32(node + SequencerPlacement::kFlags));
    // A zero word in the placement leaves the present value alone, which after Create is -1 for
    // the table and 0 for the item. The flags above are copied even when they are zero.
    if (ld32(node + SequencerPlacement::kTableId) != 0)
      st32(self + Seq::kTableId, ld32(node + SequencerPlacement::kTableId));
    if (ld32(node + SequencerPlacement::kItemIndex) != 0)
      st32(self + Seq::kItemIndex, ld32(node + SequencerPlacement::kItemIndex));
  }
  uint32_t id = ld32(self + Seq::kTableId);
  // Both forms of "no table" are turned away here: -1, and an ID whose low 24 bits are zero.
  if (id != 0xFFFFFFFFu && (id & kSeqTypeMask) != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_FindTypeRecord, node);
    c.call_this(site(2), WorldEntity332030_LoadStepTable, self, c.g_eax);
  }
  // The start slot is called whether or not a table was loaded, and before step 0 is armed, so
  // that step's delay is counted from after the call.
  c.vcall(site(3), self, Seq::kSlotStart, 0u, 0u);
  if (ld32(self + Seq::kTable) != 0) {
    st16(self + Seq::kCurrent, 0);
    seq_start_step(self, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x193D00, WorldEntity332030_Update) {
  uint32_t self = c.g_ecx;
  // State 2 is stored even when there is no table to play.
  st32(self + Seq::kState, 2u);
  if (ld32(self + Seq::kTable) != 0) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + Seq::kTimer);
    // The timer's answer is a byte, so the rest of EAX is masked off before the test.
    if ((c.g_eax & 0xFF) != 0) {
      uint32_t e = ld32(self + Seq::kTable) + ld16(self + Seq::kCurrent) * Step::kSize;
      c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry,
                   self, ld32(e + Step::kMessage), static_cast<uint32_t>(ld16(e + Step::kSlot)));
      // The index moves on only after the current step's message has gone out. With a count of 2
      // it runs 0, 1, 0; with a count of 1 the same step is armed again.
      uint16_t next = static_cast<uint16_t>(ld16(self + Seq::kCurrent) + 1);
      if (ld16(self + Seq::kCount) <= next) next = 0;
      st16(self + Seq::kCurrent, next);
      // The new delay replaces the remaining time and is not added to it, so any overrun of the
      // finished step is dropped.
      seq_start_step(self, next);
    }
  }
  // The state is read back from the object and not assumed to be 2, so a change made during the
  // notification is returned.
  c.g_eax = ld32(self + Seq::kState);
  c.ret(0);
}

GUEST_FUNCTION(0x193DB0, WorldEntity332030_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntity332030_Create_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Seq::kSize, 0u);
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  // A failed allocation skips all set-up, and the caller gets 0.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // Stored after the base constructor has run, so that this class's vtable is the one that
    // stays.
    st32(self, guest_data::WorldEntity332030_vtable);
    st32(self + Seq::kTimer + CountdownTimer::kRemaining, 0u);
    st32(self + Seq::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(self + Seq::kItemIndex, 0u);
    st32(self + Seq::kTimer + CountdownTimer::kRemaining, 0u);
    // Update and the destructor both act on a non-zero table pointer, so it has to be cleared
    // before either can run.
    st32(self + Seq::kTable, 0u);
    // With -1 here, Setup loads a table only if the placement supplies an ID.
    st32(self + Seq::kTableId, 0xFFFFFFFFu);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x193E40, WorldEntity332030_CreateAlias) { WorldEntity332030_Create(); }
