// The disc read scheduler's objects: construction of the scheduler and its three request pools,
// its destructors, and its initialisation at sound start-up.
#include "title/engine/sound/disc/read_scheduler.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"

namespace {

struct ReadPoolKind {
  uint32_t vtable;
  uint32_t count;
};

}  // namespace

// (count): an array of count free records from the title heap, the cursor at 0. Every record
// reads free, closed, with the lowest priority word 15. (A failed allocation leaves the array
// pointer 0 and the records unwritten, rather than writing them over guest address 0.)
GUEST_FUNCTION(0x260B60, ReadRequestPool_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t count = c.arg(0);
  st32(self + ReadRequestPool::kCursor, 0);
  st32(self + ReadRequestPool::kCount, count);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, count * DiscReadRequest::kSize, 0u);
  uint32_t records = c.g_eax;
  st32(self + ReadRequestPool::kRecords, records);
  for (uint32_t i = 0; records != 0 && i < count; ++i) {
    uint32_t r = records + i * DiscReadRequest::kSize;
    st32(r + DiscReadRequest::kState, DiscReadRequest::kStateFree);
    st32(r + DiscReadRequest::kHandle, 0xFFFFFFFFu);
    st32(r + DiscReadRequest::kOpen, 0);
    st32(r + DiscReadRequest::kCancel, 0);
    st32(r + DiscReadRequest::kFinished, 0);
    st32(r + DiscReadRequest::kReleaseRequested, 0);
    st32(r + DiscReadRequest::kPriority, DiscReadRequest::kInitialPriority);
  }
  c.g_eax = self;
  c.ret(4);
}

// The base scheduler with its three pools (64, 64 and 16 records), each owned by it. A pool whose
// allocation failed stays 0, and no owner is written for it.
GUEST_FUNCTION(0x261830, ReadScheduler_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + ReadScheduler::kVtable, guest_data::ReadSchedulerBase_vtable);
  st32(self + ReadScheduler::kPaused, 0);
  st32(self + ReadScheduler::kCurrentSlot, 0);
  st32(self + ReadScheduler::kPartTableValid, 0);
  st32(self + ReadScheduler::kFilterOn, 0);
  const ReadPoolKind kinds[ReadScheduler::kPoolCount] = {
      {guest_data::ReadRequestPool0_vtable, ReadRequestPool::kCount0},
      {guest_data::ReadRequestPool1_vtable, ReadRequestPool::kCount1},
      {guest_data::ReadRequestPool2_vtable, ReadRequestPool::kCount2},
  };
  for (uint32_t k = 0; k < ReadScheduler::kPoolCount; ++k) {
    c.icall_cdecl(site(2 * k + 1), guest_addr::MemAlloc, ReadRequestPool::kSize, 0u);
    uint32_t pool = c.g_eax;
    if (pool != 0) {
      st32(pool + ReadRequestPool::kVtable, kinds[k].vtable);
      c.call_this(site(2 * k + 2), ReadRequestPool_Construct, pool, kinds[k].count);
    }
    st32(self + ReadScheduler::kPools + 4 * k, pool);
  }
  for (uint32_t k = 0; k < ReadScheduler::kPoolCount; ++k) {
    uint32_t pool = ld32(self + ReadScheduler::kPools + 4 * k);
    if (pool != 0) st32(pool + ReadRequestPool::kOwner, self);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x261240, ReadScheduler_Destruct) {
  st32(c.g_ecx + ReadScheduler::kVtable, guest_data::ReadSchedulerBase_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x2618E0, ReadScheduler_DeletingDtor) {
  deleting_dtor_vtable(c, site, guest_data::ReadSchedulerBase_vtable);
}

GUEST_FUNCTION(0x262160, DiscReadScheduler_DeletingDtor) {
  deleting_dtor(c, site, ReadScheduler_Destruct);
}

GUEST_FUNCTION(0x261810, ReadRequestPoolBase_DeletingDtor) {
  deleting_dtor_vtable(c, site, guest_data::ReadRequestPoolBase_vtable);
}

// (keep0, keep2, chunkBytes, sectorBytes, pollMode): idle, the keep flags and cache mode, the
// sizes, a new statistics period; in cache mode the two slot buffers in one block of the engine,
// each with a sector of room in front; then the start-up hook.
GUEST_FUNCTION(0x261170, ReadScheduler_Init) {
  uint32_t self = c.g_ecx;
  uint32_t keep0 = c.arg(0);
  uint32_t keep2 = c.arg(1);
  uint32_t chunk = c.arg(2);
  uint32_t sector = c.arg(3);
  uint8_t poll_mode = static_cast<uint8_t>(c.arg(4));
  st32(self + ReadScheduler::kKeptSlotBusy, 0);
  st32(self + ReadScheduler::kReadInFlight, 0);
  st32(self + ReadScheduler::kBusy, 0);
  st8(guest_data::ReadWorkPending, 0);
  bool cache = keep0 == 1 || keep2 == 1;
  st32(guest_data::ReadCacheMode, cache ? 1 : 0);
  const uint32_t keep[ReadScheduler::kPoolCount] = {keep0, 0, keep2};
  for (uint32_t k = 0; k < ReadScheduler::kPoolCount; ++k)
    st32(guest_data::ReadKeepFlags + 4 * k, keep[k]);
  st32(self + ReadScheduler::kChunkBytes, chunk);
  st32(self + ReadScheduler::kSectorBytes, sector);
  st32(self + ReadScheduler::kUsefulBytes, 0);
  st8(self + ReadScheduler::kPollMode, poll_mode);
  c.vcall(site(1), self, ReadScheduler::kSlotTime);
  st32(self + ReadScheduler::kPeriodStart, c.g_eax);
  guest_fill32(self + ReadScheduler::kBusyTimes, 0, ReadScheduler::kPoolCount);
  st32(self + ReadScheduler::kLargestSeek, 0);
  st32(self + ReadScheduler::kPeriodLargestSeek, 0);
  st32(self + ReadScheduler::kHeadPosition, 0);
  if (cache) {
    c.vcall(site(2), ld32(guest_data::SoundVoiceEngineInstance), SoundVoiceEngine::kSlotAllocBlock,
            2 * chunk + 3 * sector, 0u);
    uint32_t block = c.g_eax;
    st32(self + ReadScheduler::kSlotBuffers, block + sector);
    st32(self + ReadScheduler::kSlotBuffers + WordPair::kSecond, block + 2 * sector + chunk);
    guest_fill32(self + ReadScheduler::kSlotStates, 0, 4);  // both states, both kept requests
  }
  c.vcall(site(3), self, ReadScheduler::kSlotStartUp);
  c.ret(20);
}
