// The sound command queue: construction and destruction, appending records to the two command
// buffers, the timed and final hand-overs, and the small readers of the engine's status block.
#include "title/engine/sound/queue/sound_queue.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_items.h"
#include "title/engine/sound/queue/sound_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"

namespace {

// Goes on in the other buffer.
void sound_queue_switch_buffers(uint32_t self) {
  // XOR with 1 turns index 0 into 1 and 1 into 0. The pointer and the fill are reset together
  // because the write pointer must stay at the buffer's start plus the fill.
  uint32_t index = ld32(self + SoundQueue::kBufferIndex) ^ 1u;
  st32(self + SoundQueue::kBufferIndex, index);
  st32(self + SoundQueue::kWritePointer, ld32(self + SoundQueue::kBuffers + 4 * index));
  st32(self + SoundQueue::kFill, 0);
}

// Leaves the array empty with a null data pointer; the growth step is only recorded and nothing is
// allocated here.
void sound_queue_init_array(uint32_t array, uint32_t growth) {
  st32(array + SoundArray::kCapacity, 0);
  st32(array + SoundArray::kGrowth, growth);
  st32(array + SoundArray::kCount, 0);
  st32(array + SoundArray::kData, 0);
}

}  // namespace

// Two areas keep whatever the memory held: the scratch record and the status pointer. The buffer
// pointers and the write pointer end up null, so they must be filled in before the first append.
GUEST_FUNCTION(0x1CDCE0, SoundQueue_ctor) {
  uint32_t self = c.g_ecx;
  st32(self + SoundQueue::kVtable, guest_data::SoundQueue_vtable);
  sound_queue_init_array(self + SoundQueue::kFileIndex, SoundQueue::kFileIndexGrowth);
  sound_queue_init_array(self + SoundQueue::kListeners, SoundQueue::kListenerGrowth);
  uint32_t pool = self + SoundQueue::kItemPool;
  st32(pool + SoundItemPool::kCapacity, 0);
  st32(pool + SoundItemPool::kGrowth, SoundQueue::kItemPoolGrowth);
  st32(pool + SoundItemPool::kChunkCount, 0);
  st32(pool + SoundItemPool::kChunks, 0);
  st32(pool + SoundItemPool::kPerChunk, SoundQueue::kItemsPerChunk);
  st32(self + SoundQueue::kActiveList + WordPair::kFirst, 0);
  st32(self + SoundQueue::kActiveList + WordPair::kSecond, 0);
  st32(self + SoundQueue::kListenersSent, 0);
  st32(self + SoundQueue::kStreamId, 0xFFFFFFFFu);
  st8(self + SoundQueue::kStreamFlag, 0);
  st32(self + SoundQueue::kCmd18Value, 0);
  st8(self + SoundQueue::kModeA, 0);
  st8(self + SoundQueue::kModeB, 0);
  st32(self + SoundQueue::kCmd9Value, SoundQueue::kInitialCmd9);
  st32(self + SoundQueue::kCmd8Value, SoundQueue::kInitialCmd8);
  st32(self + SoundQueue::kPackageSlot, 0);
  st32(self + SoundQueue::kCmd31Value, SoundQueue::kInitialCmd31);
  st32(self + SoundQueue::kDataLoadSent, 0);
  // Covers 0x468 up to 0x73C, 724 bytes: one word and the 60 recent starts of 12 bytes each. It
  // stops just short of the status pointer.
  guest_fill(self + SoundQueue::kUnused1128, 0, SoundQueue::kStatus - SoundQueue::kUnused1128);
  // Eight words from 0x740 to 0x760: both buffer pointers, the index, the write pointer, the fill,
  // one spare word and the two clock marks.
  guest_fill32(self + SoundQueue::kBuffers, 0, (SoundQueue::kHistory1 - SoundQueue::kBuffers) / 4);
  // The three histories lie back to back, so one fill of 1200 + 400 + 400 = 2000 bytes clears
  // them.
  guest_fill(self + SoundQueue::kHistory1, 0, SoundQueue::kSampleCounter - SoundQueue::kHistory1);
  st32(self + SoundQueue::kSampleCounter, 0);
  st32(self + SoundQueue::kUnused3892, 0);
  c.g_eax = self;
  c.ret(0);
}

// Frees the items without stop commands, destroys every sound table reference (the list keeps
// its array), then frees the listeners, the pool's chunks and the three arrays.
GUEST_FUNCTION(0x1CD690, SoundQueue_dtor) {
  uint32_t self = c.g_ecx;
  // A derived object becomes a plain queue again here, so virtual calls made during the teardown
  // use this class's table.
  st32(self + SoundQueue::kVtable, guest_data::SoundQueue_vtable);
  // The items go first, while the pool and the arrays below still exist.
  c.icall_this(site(1), guest_addr::SoundQueue_FreeAllItems, self, 0u);
  const uint32_t banks = guest_data::SoundBankList;
  // Count and data pointer are read again on each pass, so a change made by a destroy call is
  // seen. Null entries are skipped.
  for (int32_t i = 0; i < lds32(banks + SoundArray::kCount); ++i) {
    uint32_t ref = ld32(ld32(banks + SoundArray::kData) + 4 * static_cast<uint32_t>(i));
    if (ref != 0) c.vcall(site(2), ref, SoundBankRef::kSlotDestroy, 1u);
  }
  for (int32_t i = 0; i < lds32(self + SoundQueue::kListenerCount); ++i)
    c.icall_cdecl(site(3), guest_addr::MemFree,
                  ld32(ld32(self + SoundQueue::kListenerData) + 4 * static_cast<uint32_t>(i)));
  uint32_t pool = self + SoundQueue::kItemPool;
  // Each pool entry holds its chunk's address at kEntryBase, so the chunks must be freed before
  // the table that lists them.
  for (int32_t i = 0; i < lds32(pool + SoundItemPool::kChunkCount); ++i)
    c.icall_cdecl(site(4), guest_addr::MemFree,
                  ld32(ld32(pool + SoundItemPool::kChunks) +
                       static_cast<uint32_t>(i) * SoundItemPool::kEntrySize +
                       SoundItemPool::kEntryBase));
  c.icall_cdecl(site(5), guest_addr::MemFree, ld32(pool + SoundItemPool::kChunks));
  c.icall_cdecl(site(6), guest_addr::MemFree, ld32(self + SoundQueue::kListenerData));
  c.icall_cdecl(site(7), guest_addr::MemFree,
                ld32(self + SoundQueue::kFileIndex + SoundArray::kData));
  c.ret(0);
}

GUEST_FUNCTION(0x1CDC90, SoundQueue_DeletingDtor) { deleting_dtor(c, site, SoundQueue_dtor); }

// cdecl (queue): AL = 1.
GUEST_FUNCTION(0x1CBAA0, SoundQueue_SetObject) {
  // Only the pointer is stored. SoundQueue_Shutdown later takes the queue from here, deletes it
  // and clears the word; with a null stored it does nothing.
  st32(guest_data::SoundQueueObject, c.arg(0));
  c.set_al(1);
  c.ret(0);
}

// Copies one record into the current buffer. A record that would leave less than the 8 bytes of
// the closing command hands the buffer over first (command 27 itself never does).
GUEST_FUNCTION(0x1CBB70, SoundQueue_Append) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t type = ld32(record + SoundCommand::kType);
  uint32_t size = ld32(record + SoundCommand::kBytes);
  uint32_t fill = ld32(self + SoundQueue::kFill);
  // A 56-byte record still fits at fill 12224, as 12224 + 56 + 8 is exactly 0x3000 (12288); at
  // fill 12228 it forces a hand-over. The closing command is exempt because the reserve exists for
  // it.
  if (type != SoundCommand::kEnd &&
      fill + size + SoundQueue::kEndReserve > SoundQueue::kBufferBytes) {
    // The argument is 1 here and the answer in AL is not looked at. The switch depends on the fill
    // read before the call, so an empty buffer is simply kept.
    c.vcall(site(1), self, SoundQueue::kSlotSubmit, 1u);
    if (fill != 0) sound_queue_switch_buffers(self);
  }
  // Pointer and fill must be read after the possible switch; the local fill may still describe the
  // buffer just handed over.
  uint32_t write = ld32(self + SoundQueue::kWritePointer);
  // The record is copied whole, so the caller may reuse its scratch memory as soon as this
  // returns.
  guest_copy(write, record, size);
  st32(self + SoundQueue::kWritePointer, write + size);
  st32(self + SoundQueue::kFill, ld32(self + SoundQueue::kFill) + size);
  c.ret(4);
}

// The end-of-life flush: command 0, slot 4 once, then fifty hand-overs.
GUEST_FUNCTION(0x1CC3A0, SoundQueue_Flush) {
  uint32_t self = c.g_ecx;
  // The command is a bare header of type and size, built in the queue's own scratch record.
  uint32_t scratch = self + SoundQueue::kScratch;
  st32(scratch + SoundCommand::kType, SoundCommand::kShutdown);
  st32(scratch + SoundCommand::kBytes, SoundCommand::kHeaderSize);
  c.call_this(site(1), SoundQueue_Append, self, scratch);
  c.vcall(site(2), self, SoundQueue::kSlotBeforeFlush);
  for (uint32_t i = 0; i < SoundQueue::kFlushHandOvers; ++i) {
    // The fill is sampled before each hand-over. After the first switch it is 0, so the later
    // passes stay on the same buffer unless something new was written.
    uint32_t fill = ld32(self + SoundQueue::kFill);
    c.vcall(site(3), self, SoundQueue::kSlotSubmit, 1u);
    if (fill != 0) sound_queue_switch_buffers(self);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1CC410, SoundQueue_Shutdown) {
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue != 0) {
    c.call_this(site(1), SoundQueue_Flush, queue);
    // Read again because the flush makes virtual calls that may have changed the global. It is
    // cleared after the delete, so a second shutdown finds null and does nothing.
    queue = ld32(guest_data::SoundQueueObject);
    if (queue != 0) c.vcall(site(2), queue, SoundQueue::kSlotDeletingDtor, 1u);
    st32(guest_data::SoundQueueObject, 0);
  }
  c.ret(0);
}

// Statistics once a second, a hand-over at most every `interval` ms, and the ageing of the
// recent starts at each hand-over attempt.
GUEST_FUNCTION(0x1CC960, SoundQueue_Tick) {
  uint32_t self = c.g_ecx;
  uint32_t interval = c.arg(0);
  c.icall_this(site(1), guest_addr::EngineClock_ElapsedMilliseconds, guest_data::GlobalEngineClock);
  uint32_t now = c.g_eax;
  // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFF00 to 0x300 gives 0x400, or
  // 1024 ms. Exactly 1000 ms is not yet enough.
  if (now - ld32(self + SoundQueue::kLastSample) > SoundQueue::kSampleIntervalMs) {
    st32(self + SoundQueue::kLastSample, now);
    const uint32_t n = SoundQueue::kHistoryLength;
    // Entry 0 is the oldest and entry 99 the newest. Moving 99 entries down by one drops the
    // oldest; the ranges overlap, so the copy has to work from low addresses upwards.
    guest_copy(self + SoundQueue::kHistory1, self + SoundQueue::kHistory1 + SoundQueue::kHistory1Stride,
               (n - 1) * SoundQueue::kHistory1Stride);
    guest_copy(self + SoundQueue::kHistory2, self + SoundQueue::kHistory2 + 4, (n - 1) * 4);
    guest_copy(self + SoundQueue::kHistory3, self + SoundQueue::kHistory3 + 4, (n - 1) * 4);
    uint32_t status = ld32(self + SoundQueue::kStatus);
    uint32_t newest1 = self + SoundQueue::kHistory1 + (n - 1) * SoundQueue::kHistory1Stride;
    guest_copy(newest1, status + SoundEngineStatus::kStats624, 12);
    st32(self + SoundQueue::kHistory2 + (n - 1) * 4, ld32(status + SoundEngineStatus::kStat620));
    // Unlike the other two histories, this one samples the queue's own counter, which then
    // restarts so that each entry covers one sampling period.
    st32(self + SoundQueue::kHistory3 + (n - 1) * 4, ld32(self + SoundQueue::kSampleCounter));
    st32(self + SoundQueue::kSampleCounter, 0);
  }
  if (now - ld32(self + SoundQueue::kLastHandOver) >= interval) {
    // The time is noted before the attempt, so a refused hand-over also waits a full interval
    // before the next try.
    st32(self + SoundQueue::kLastHandOver, now);
    uint32_t fill = ld32(self + SoundQueue::kFill);
    // The argument is 0 here, and AL decides: on 0 the buffer and its records stay, and later
    // records are appended behind them.
    c.vcall(site(2), self, SoundQueue::kSlotSubmit, 0u);
    if (fill != 0 && c.al() != 0) sound_queue_switch_buffers(self);
    c.icall_this(site(3), guest_addr::SoundQueue_AgeRecentStarts, self);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1CBAB0, SoundQueue_SetModeFlags) {
  // Only the low byte of each argument is kept, so 0x1FF is stored as 0xFF and not reduced to 1.
  st8(c.g_ecx + SoundQueue::kModeA, static_cast<uint8_t>(c.arg(0)));
  st8(c.g_ecx + SoundQueue::kModeB, static_cast<uint8_t>(c.arg(1)));
  c.ret(8);
}

GUEST_FUNCTION(0x1CBAD0, SoundQueue_GetCmd9Value) {
  c.g_eax = ld32(c.g_ecx + SoundQueue::kCmd9Value);
  c.ret(0);
}

GUEST_FUNCTION(0x1CBE40, SoundQueue_GetCmd31Value) {
  c.g_eax = ld32(c.g_ecx + SoundQueue::kCmd31Value);
  c.ret(0);
}

GUEST_FUNCTION(0x1CBF50, SoundQueue_GetPackageSlot) {
  uint32_t index = c.arg(0);
  // The comparison is unsigned, so -1 is out of range too. A result of 0 means either a bad index
  // or a slot that holds 0.
  c.g_eax = index < SoundEngineStatus::kPackageSlotCount
                ? ld32(ld32(c.g_ecx + SoundQueue::kStatus) + SoundEngineStatus::kPackageSlots +
                       4 * index)
                : 0;
  c.ret(4);
}

// AL = true while the engine's ID list is off, else whether id24 is one of its ten words.
GUEST_FUNCTION(0x1CBF10, SoundQueue_IsIdListed) {
  uint32_t status = ld32(c.g_ecx + SoundQueue::kStatus);
  // Only the argument is masked: 0x1A000042 becomes 0x42, while the list words are compared in
  // full.
  uint32_t id = c.arg(0) & kSoundId24Mask;
  // A disabled list starts the answer as true, which also skips the loop.
  bool listed = ld32(status + SoundEngineStatus::kIdListEnabled) == 0;
  for (uint32_t i = 0; !listed && i < SoundEngineStatus::kIdListLength; ++i)
    listed = ld32(status + SoundEngineStatus::kIdList + 4 * i) == id;
  c.set_al(listed ? 1 : 0);
  c.ret(4);
}

// Marks the engine's output code in the package manager's table, in the order of the checks.
GUEST_FUNCTION(0x1CCB00, SoundQueue_CopyOutputCode) {
  uint32_t code = ld32(ld32(c.g_ecx + SoundQueue::kStatus) + SoundEngineStatus::kOutputCode);
  const uint32_t table = guest_data::SoundOutputCodeTable;
  // Marks are only ever set here, so earlier ones stay in the table. A code that matches none of
  // the checks leaves it untouched.
  if (code != SoundOutputCode::kNone) {
    if (code == SoundOutputCode::kCode4) st8(table + SoundOutputCode::kMarkCode4, SoundOutputCode::kMark);
    if (code == SoundOutputCode::kCode3) st8(table + SoundOutputCode::kMarkCode3, SoundOutputCode::kMark);
    if (code == SoundOutputCode::kCode0) st8(table + SoundOutputCode::kMarkCode0Or1, SoundOutputCode::kMark);
    if (code == SoundOutputCode::kCode1) st8(table + SoundOutputCode::kMarkCode0Or1, SoundOutputCode::kMark);
    if (code == SoundOutputCode::kCode2) st8(table + SoundOutputCode::kMarkCode2, SoundOutputCode::kMark);
  }
  c.ret(0);
}
