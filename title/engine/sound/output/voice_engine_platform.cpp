// The voice engine's platform operations (its derived class's virtual slots): files over the disc
// read scheduler, the sample memory, general blocks from heap 0, the clock and the square root,
// and the two switches of the channel manager's derived class.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/output/sample_memory.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The request pool a handle's tag names, or 0 for a tag of no pool.
uint32_t sound_pool_of(uint32_t handle) {
  const uint32_t tag = handle & SoundPlatformOps::kTagMask;
  for (uint32_t p = 0; p < SoundPlatformOps::kPoolCount; ++p)
    if (tag == SoundPlatformOps::kTagPool0 * (p + 1))
      return ld32(guest_data::ReadSchedulerInstance + ReadScheduler::kPools + 4 * p);
  return 0;
}

uint32_t sound_round_to_sector(uint32_t bytes) {
  return (bytes + SoundPlatformOps::kSectorBytes - 1) & ~(SoundPlatformOps::kSectorBytes - 1);
}

}  // namespace

GUEST_FUNCTION(0x235840, SoundVoiceEngine_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::SoundVoiceEngineBase_dtor);
}

// Slot 2 (bytes): the sample memory, reserved once from heap 1 (8 MB when less than 1 MB is asked
// for), carved by the sample memory pool. EAX = 1.
GUEST_FUNCTION(0x260A80, SoundVoiceEngine_ReserveSampleMemory) {
  uint32_t bytes = c.arg(0);
  if (ld32(guest_data::SampleMemoryBlock) == 0) {
    uint32_t size = bytes < SoundPlatformOps::kSmallestSampleBytes
                        ? SoundPlatformOps::kDefaultSampleBytes
                        : bytes;
    c.icall_this(site(1), guest_addr::Heap_Alloc, ld32(guest_data::HeapTableSlot1), size, 0u);
    st32(guest_data::SampleMemoryBlock, c.g_eax);
    c.icall_cdecl(site(2), guest_addr::MemAlloc, SampleMemoryPool::kSize, 0u);
    uint32_t pool = c.g_eax;
    if (pool != 0)
      c.icall_this(site(3), guest_addr::SampleMemoryPool_Init, pool,
                   ld32(guest_data::SampleMemoryBlock), size);
    st32(guest_data::SampleMemoryPoolInstance, pool != 0 ? c.g_eax : 0u);
  }
  c.g_eax = 1;
  c.ret(4);
}

// Slot 3: the engine's voices. EAX = 1.
GUEST_FUNCTION(0x260820, SoundVoiceEngine_InitPlatform) {
  c.vcall(site(1), c.g_ecx, SoundVoiceEngine::kSlotInitVoices);
  c.g_eax = 1;
  c.ret(0);
}

// Slot 23 (name block, pool, key): EAX = the pool's handle with its tag, -1 when the open failed
// or the pool is not 0, 1 or 2.
GUEST_FUNCTION(0x260830, SoundVoiceEngine_OpenFile) {
  uint32_t block = c.arg(0);
  uint32_t pool = c.arg(1);
  uint32_t key = c.arg(2);
  const uint32_t s = guest_data::ReadSchedulerInstance;
  uint32_t handle = SoundPlatformOps::kNoHandle;
  if (pool == 0) {
    c.icall_this(site(1), guest_addr::ReadScheduler_OpenInPool0, s, block);
    handle = c.g_eax | SoundPlatformOps::kTagPool0;
  } else if (pool == 1) {
    c.icall_this(site(2), guest_addr::ReadScheduler_OpenInPool1, s, block);
    handle = c.g_eax | SoundPlatformOps::kTagPool1;
  } else if (pool == 2) {
    c.icall_this(site(3), guest_addr::ReadScheduler_OpenInPool2, s, block, key);
    handle = c.g_eax | SoundPlatformOps::kTagPool2;
  }
  c.g_eax = handle;
  c.ret(12);
}

// Slot 24 (handle).
GUEST_FUNCTION(0x260890, SoundVoiceEngine_CloseFile) {
  uint32_t handle = c.arg(0);
  uint32_t tag = handle & SoundPlatformOps::kTagMask;
  if (tag >= SoundPlatformOps::kTagPool0 && tag <= SoundPlatformOps::kTagPool2)
    c.icall_this(site(1), guest_addr::ReadRequestPool_Release, sound_pool_of(handle), handle);
  c.ret(4);
}

// Slot 25 (handle, file offset, bytes, destination, priority).
GUEST_FUNCTION(0x260910, SoundVoiceEngine_ReadFile) {
  uint32_t handle = c.arg(0);
  uint32_t tag = handle & SoundPlatformOps::kTagMask;
  if (tag >= SoundPlatformOps::kTagPool0 && tag <= SoundPlatformOps::kTagPool2)
    c.icall_this(site(1), guest_addr::ReadRequestPool_Queue, sound_pool_of(handle), handle,
                 c.arg(1), c.arg(2), c.arg(3), c.arg(4));
  c.ret(20);
}

// (handle): cancels a queued read of the tag's pool.
GUEST_FUNCTION(0x260970, SoundVoiceEngine_CancelRead) {
  uint32_t handle = c.arg(0);
  uint32_t tag = handle & SoundPlatformOps::kTagMask;
  if (tag >= SoundPlatformOps::kTagPool0 && tag <= SoundPlatformOps::kTagPool2)
    c.icall_this(site(1), guest_addr::ReadRequestPool_Cancel, sound_pool_of(handle), handle);
  c.ret(4);
}

// Slot 26 (tag): only requests of that pool are served until the bank load ends.
GUEST_FUNCTION(0x2608E0, SoundVoiceEngine_BeginBankLoad) {
  const uint32_t s = guest_data::ReadSchedulerInstance;
  st32(s + ReadScheduler::kFilterGroup, c.arg(0) & SoundPlatformOps::kTagMask);
  st32(s + ReadScheduler::kFilterOn, 1);
  c.ret(4);
}

GUEST_FUNCTION(0x260900, SoundVoiceEngine_EndBankLoad) {
  st32(guest_data::ReadSchedulerInstance + ReadScheduler::kFilterOn, 0);
  c.ret(0);
}

// Slot 29 (handle): EAX non-zero when the read is done.
GUEST_FUNCTION(0x260960, SoundVoiceEngine_IsReadDone) {
  c.icall_this(site(1), guest_addr::ReadScheduler_IsDone, guest_data::ReadSchedulerInstance,
               c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x260700, SoundVoiceEngine_PauseReads) {
  st32(guest_data::ReadSchedulerInstance + ReadScheduler::kPaused, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x260710, SoundVoiceEngine_ResumeReads) {
  st32(guest_data::ReadSchedulerInstance + ReadScheduler::kPaused, 0);
  c.ret(0);
}

// Slot 30 (bytes, flag not read): a heap-0 block with 2,048 spare bytes on either side; 0 when
// the heap has no room.
GUEST_FUNCTION(0x260B00, SoundVoiceEngine_AllocBlock) {
  c.icall_this(site(1), guest_addr::Heap_Alloc, ld32(guest_data::HeapTable),
               c.arg(0) + 2 * SoundPlatformOps::kBlockMargin, 0u);
  if (c.g_eax != 0) c.g_eax += SoundPlatformOps::kBlockMargin;
  c.ret(8);
}

// Slot 31 (pointer).
GUEST_FUNCTION(0x260B30, SoundVoiceEngine_FreeBlock) {
  uint32_t p = c.arg(0);
  if (p != 0 && p != SoundPlatformOps::kBlockMargin)
    c.icall_this(site(1), guest_addr::Heap_FreeUser, ld32(guest_data::HeapTable),
                 p - SoundPlatformOps::kBlockMargin);
  c.ret(4);
}

// (address): returns sample-data memory to the pool.
GUEST_FUNCTION(0x260720, SoundVoiceEngine_FreeSampleData) {
  uint32_t address = c.arg(0);
  if (address != 0)
    c.icall_this(site(1), guest_addr::SampleMemoryPool_Free,
                 ld32(guest_data::SampleMemoryPoolInstance), address);
  c.ret(4);
}

// Slot 32 (name block, bytes): sample memory for the file's data and the read of it in whole
// sectors from pool 0. EAX = the destination, 0 when there is no name, no memory or no handle
// (the memory then stays in use).
GUEST_FUNCTION(0x260740, SoundVoiceEngine_LoadSampleData) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t bytes = c.arg(1);
  uint32_t result = 0;
  if (block != 0 && ld8(block + SoundNameBlock::kNames) != 0) {
    uint32_t length = ld32(block + SoundNameBlock::kLength);
    uint32_t read_size = sound_round_to_sector(length);
    uint32_t alloc_size = sound_round_to_sector(bytes != 0 ? bytes : length);
    c.icall_this(site(1), guest_addr::SampleMemoryPool_Alloc,
                 ld32(guest_data::SampleMemoryPoolInstance), alloc_size);
    uint32_t destination = c.g_eax;
    if (destination != 0) {
      c.vcall(site(2), self, SoundVoiceEngine::kSlotOpenFile, block, 0u, SoundPlatformOps::kNoHandle);
      uint32_t handle = c.g_eax;
      st32(guest_data::SoundLoadFileHandle, handle);
      if (handle != SoundPlatformOps::kNoHandle) {
        c.vcall(site(3), self, SoundVoiceEngine::kSlotReadFile, handle,
                ld32(block + SoundNameBlock::kFileOffset), read_size, destination,
                SoundPlatformOps::kSampleReadPriority);
        result = destination;
      }
    }
  }
  c.g_eax = result;
  c.ret(8);
}

// Slot 33: EAX = 1 once the pending sample-data read is done (its handle is then closed), 0 while
// it is not.
GUEST_FUNCTION(0x2607D0, SoundVoiceEngine_IsSampleDataLoaded) {
  uint32_t self = c.g_ecx;
  uint32_t handle = ld32(guest_data::SoundLoadFileHandle);
  uint32_t loaded = 1;
  if (handle != SoundPlatformOps::kNoHandle) {
    c.vcall(site(1), self, SoundVoiceEngine::kSlotIsReadDone, handle);
    if (c.g_eax != 0) {
      c.vcall(site(2), self, SoundVoiceEngine::kSlotCloseFile, handle);
      st32(guest_data::SoundLoadFileHandle, SoundPlatformOps::kNoHandle);
    } else {
      loaded = 0;
    }
  }
  c.g_eax = loaded;
  c.ret(0);
}

// Slot 35: the system library's tick count in milliseconds.
GUEST_FUNCTION(0x25F8D0, SoundVoiceEngine_GetTime) { c.ijump(guest_addr::Xapi_GetTickCount); }

// Slot 43 (f32 x): ST0 = 0 for a negative or not-a-number x, else its square root.
GUEST_FUNCTION(0x260A50, SoundVoiceEngine_SquareRoot) {
  float x = c.arg_f32(0);
  if (x < 0.0f || x != x) {
    c.fpush(0.0);
  } else {
    c.fpush(static_cast<double>(x));
    x87_op_fsqrt(c);
  }
  c.ret(4);
}

// Continues in the channel manager's reset.
GUEST_FUNCTION(0x260810, SoundVoiceEngine_ResetChannels) {
  c.g_ecx = ld32(guest_data::SoundChannelManagerInstance);
  c.ijump(guest_addr::SoundChannelManager_Reset);
}

// (f32 percent): the mixer's reverb return level, percent x 0.01 in single precision.
GUEST_FUNCTION(0x2606E0, SoundVoiceEngine_SetReverbReturn) {
  stf32(ld32(guest_data::SoundMixerInstance) + SoundMixer::kReverbReturn,
        c.arg_f32(0) * ldf32(guest_data::FloatHundredth));
  c.ret(4);
}

GUEST_FUNCTION(0x2606D0, SoundVoiceEngine_IgnoreSix) { c.ret(24); }

// (one word): EAX = 1.
GUEST_FUNCTION(0x2609C0, SoundVoiceEngine_ReturnOne) {
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x25F8B0, SoundChannelManager_Enable) {
  st8(c.g_ecx + SoundChannelManager::kEnabled, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x25F8C0, SoundChannelManager_Disable) {
  st8(c.g_ecx + SoundChannelManager::kEnabled, 0);
  c.ret(0);
}
