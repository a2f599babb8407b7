// The game-start task, the initial state of a game-progress record (its pool tables) and the
// constructor, destructors and resets of the progress member and its record.
#include "title/game/global_setup/game_start_task.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

namespace {

// Word k of one of a ProgressMemberRecord's eight-word blocks.
uint32_t progress_block_word(uint32_t self, uint32_t block, uint32_t k) {
  return self + block + 4 * k;
}

}  // namespace

// EAX = this.
// The guest keeps an exception frame whose handler no document gives; no exception reaches it.
GUEST_FUNCTION(0x12830, GameStartTask_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  st32(self + TaskNode::kVtable, guest_data::GameStartTask_vtable);
  c.call_this(site(2), InitPoolTables, self + GameStartTask::kProgress);
  st32(self + GameStartTask::kState, 0);
  st32(self + GameStartTask::kProgressPtr, self + GameStartTask::kProgress);
  c.g_eax = self;
  c.ret(0);
}

// The embedded record's member record and the task base get their vtables back.
GUEST_FUNCTION(0x12930, GameStartTask_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + GameStartTask::kProgress + GameProgressInit::kMember + ProgressMember::kRecord,
       guest_data::ProgressMemberRecord_vtable);
  st32(self + TaskNode::kVtable, guest_data::TaskNode_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x12910, GameStartTask_DeletingDtor) { deleting_dtor(c, site, GameStartTask_dtor); }

// The game state goes under the front-end root; state 1.
GUEST_FUNCTION(0x113A0, GameStartTask_Begin) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AddChildResetting, guest_data::FrontEndRoot,
               guest_data::GameState, 0u);
  st32(self + GameStartTask::kState, 1);
  c.ret(0);
}

// Waits for the game state, hands over the record and pauses the game; waits for the transition
// and the children; then hands over to slot 14. EAX = 0 while waiting, else slot 14's answer.
GUEST_FUNCTION(0x118C0, GameStartTask_Step) {
  uint32_t self = c.g_ecx;
  for (;;) {
    int32_t state = lds32(self + GameStartTask::kState);
    if (state == 1) {
      if (lds32(guest_data::GameStateTaskState) != GameStartTask::kGameStateReady) break;
      c.icall_this(site(1), guest_addr::GameState_BeginLoadHeld, guest_data::GameState,
                   ld32(self + GameStartTask::kProgressPtr));
      c.icall_this(site(2), guest_addr::GameState_Pause, guest_data::GameState, 1u);
      c.icall_this(site(3), guest_addr::TaskNode_AddHoldRecursive, guest_data::GameState, 0u);
      st32(self + GameStartTask::kState, 2);
    } else if (state == 2) {
      c.icall_this(site(4), guest_addr::GameState_CanPrepareTransition, guest_data::GameState);
      if (c.g_eax == 0) break;
      st32(self + GameStartTask::kState, 3);
    } else if (state == 3) {
      c.icall_this(site(5), guest_addr::TaskNode_CanPrepareChildren, self, 0u);
      if (c.g_eax == 0) break;
      c.g_ecx = self;
      c.ijump(ld32(ld32(self) + 4 * GameStartTask::kHandOverSlot));
      return;
    } else {
      title_precondition_stop("GameStartTask_Step: state outside 1..3", site.entry);
    }
  }
  c.g_eax = 0;
  c.ret(0);
}

// The pause and the hold undone, the transition flag cleared, the task ended; EAX = 1.
GUEST_FUNCTION(0x128D0, GameStartTask_End) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameState_Resume, guest_data::GameState, 1u);
  c.icall_this(site(2), guest_addr::TaskNode_ReleaseHoldRecursive, guest_data::GameState, 0u);
  c.icall_this(site(3), guest_addr::GameState_ReleaseTransitionHold, guest_data::GameState);
  c.vcall(site(4), self, GameStartTask::kEndSlot, 0u);
  c.g_eax = 1;
  c.ret(0);
}

// this = a GameProgress record: its pool tables in their initial state; EAX = this.
// The guest keeps an exception frame whose handler no document gives; no exception reaches it.
GUEST_FUNCTION(0x124C0, InitPoolTables) {
  uint32_t g = c.g_ecx;
  for (uint32_t i = 0; i < GameProgressInit::kEntryCount; ++i) {
    uint32_t e = g + GameProgressInit::kEntries + GameProgressInit::kEntrySize * i;
    st16(e + GameProgressInit::kEntryHalfA, 0xFFFF);
    st16(e + GameProgressInit::kEntryHalfB, 0xFFFF);
    guest_fill32(e + GameProgressInit::kEntryWords, 0, GameProgressInit::kEntryWordCount);
  }
  for (uint32_t i = 5; i-- > 0;) st8(g + GameProgressInit::kDateBytes + i, 0);
  st16(g + GameProgressInit::kDateYear, 0);
  c.call_this(site(1), ProgressMember_ctor, g + GameProgressInit::kMember);
  for (uint32_t i = 0; i < GameProgressInit::kRecordCount; ++i) {
    uint32_t r = g + GameProgressInit::kRecords + GameProgressInit::kRecordSize * i;
    st32(r + ProgressSlotRecord::kFlags, 0);
    c.icall_this(site(2), guest_addr::SmallObjectRecord_Set, r, 0xFFFFFFFFu, 0u);
    st32(r + ProgressSlotRecord::kKindOverride, 0);
    guest_fill32(r + ProgressSlotRecord::kMinusOnes, 0xFFFFFFFFu, 10);
    guest_fill32(r + ProgressSlotRecord::kZeros, 0, 10);
    st32(r + ProgressSlotRecord::kBest, 0x7FFFFFFFu);
    st32(r + ProgressSlotRecord::kBitCount, 0xFFFFFFFFu);
  }
  st32(g + GameProgressInit::kBitPoolTop, 0xFFFFFFFFu);
  st32(g + GameProgressInit::kBitPoolPosition, 0);
  guest_fill32(g + GameProgressInit::kBitPool, 0, GameProgressInit::kBitPoolWords);
  st32(g + GameProgressInit::kSignatureTaken, 0);
  st32(g + GameProgressInit::kSignature, 0);
  st32(g + GameProgressInit::kWord8212, 0);
  c.g_eax = g;
  c.ret(0);
}

// this = a GameProgress record: its member record's vtable back; nothing else.
GUEST_FUNCTION(0x11860, PoolTables_dtor) {
  st32(c.g_ecx + GameProgressInit::kMember + ProgressMember::kRecord,
       guest_data::ProgressMemberRecord_vtable);
  c.ret(0);
}

// EAX = this.
GUEST_FUNCTION(0x12250, ProgressMember_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t m = self + ProgressMember::kRecord;
  st32(m + ProgressMemberRecord::kVtable, guest_data::ProgressMemberRecord_vtable);
  st32(m + ProgressMemberRecord::kWord56, 0);
  for (uint32_t off : {16u, 12u, 8u, 4u, 32u, 28u, 24u, 20u}) st32(m + off, 0);
  c.call_this(site(1), ProgressMemberRecord_Reset, m);
  st32(m + ProgressMemberRecord::kWord40, 0);
  st32(m + ProgressMemberRecord::kRegistryIndex, 0xFFFFFFFFu);
  st32(m + ProgressMemberRecord::kWord48, 1);
  st32(m + ProgressMemberRecord::kWord52, 2);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x116F0, ProgressMember_dtor) {
  st32(c.g_ecx + ProgressMember::kRecord, guest_data::ProgressMemberRecord_vtable);
  c.ret(0);
}

// The -1 block and the three zero blocks.
GUEST_FUNCTION(0x121B0, ProgressMemberRecord_Reset) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + ProgressMemberRecord::kMinusOnes, 0xFFFFFFFFu,
               ProgressMemberRecord::kBlockWords);
  for (uint32_t block : {ProgressMemberRecord::kZerosA, ProgressMemberRecord::kZerosB,
                         ProgressMemberRecord::kZerosC}) {
    guest_fill32(self + block, 0, ProgressMemberRecord::kBlockWords);
  }
  c.ret(0);
}

// Entries inside the reset, with EAX the value of the zero blocks and EDX that of the -1 block:
// each stores the words the reset has left to store from its point on.
GUEST_FUNCTION(0x12206, ProgressMemberRecord_ResetTail1) {
  uint32_t self = c.g_ecx;
  namespace R = ProgressMemberRecord;
  for (uint32_t k = 4; k < 7; ++k) {  // words 4..6 of the last zero block, 5..7 of the others
    st32(progress_block_word(self, R::kZerosC, k), c.g_eax);
    st32(progress_block_word(self, R::kMinusOnes, k + 1), c.g_edx);
    st32(progress_block_word(self, R::kZerosA, k + 1), c.g_eax);
    st32(progress_block_word(self, R::kZerosB, k + 1), c.g_eax);
  }
  st32(progress_block_word(self, R::kZerosC, 7), c.g_eax);
  c.ret(0);
}

GUEST_FUNCTION(0x1220F, ProgressMemberRecord_ResetTail2) {
  uint32_t self = c.g_ecx;
  for (uint32_t block : {ProgressMemberRecord::kZerosA, ProgressMemberRecord::kZerosB,
                         ProgressMemberRecord::kZerosC}) {
    st32(progress_block_word(self, block, 5), c.g_eax);
  }
  ProgressMemberRecord_ResetTail3();
}

GUEST_FUNCTION(0x1221E, ProgressMemberRecord_ResetTail3) {
  uint32_t self = c.g_ecx;
  for (uint32_t k : {6u, 7u}) {
    st32(progress_block_word(self, ProgressMemberRecord::kMinusOnes, k), c.g_edx);
    for (uint32_t block : {ProgressMemberRecord::kZerosA, ProgressMemberRecord::kZerosB,
                           ProgressMemberRecord::kZerosC}) {
      st32(progress_block_word(self, block, k), c.g_eax);
    }
  }
  c.ret(0);
}

// The record's vtable, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x116D0, ProgressMemberRecord_DeletingDtor) {
  deleting_dtor_vtable(c, site, guest_data::ProgressMemberRecord_vtable);
}
