// The sound manager's own operations (construction, the start-up command, the hand-over that runs
// the dispatcher and the engine's update) and the dispatcher object's life and hand-over.
#include "title/engine/sound/manager/sound_manager.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/output/sample_memory.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

GUEST_FUNCTION(0x235750, SoundManager_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundQueue_ctor, self);
  st32(self + SoundQueue::kVtable, guest_data::SoundManager_vtable);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, SoundQueue::kBufferBytes, 0u);
  st32(self + SoundQueue::kBuffers, c.g_eax);
  c.icall_cdecl(site(3), guest_addr::MemAlloc, SoundQueue::kBufferBytes, 0u);
  st32(self + SoundQueue::kBuffers + WordPair::kSecond, c.g_eax);
  st32(self + SoundQueue::kBufferIndex, 0);
  st32(self + SoundQueue::kWritePointer, ld32(self + SoundQueue::kBuffers));
  st32(self + SoundQueue::kFill, 0);
  c.icall_cdecl(site(4), guest_addr::MemAlloc, SoundDispatcher::kSize, 0u);
  uint32_t dispatcher = c.g_eax;
  if (dispatcher != 0) {
    c.call_this(site(5), SoundDispatcherBase_ctor, dispatcher);
    st32(dispatcher + SoundDispatcher::kVtable, guest_data::SoundDispatcher_vtable);
  }
  st32(guest_data::SoundDispatcherInstance, dispatcher);
  c.vcall(site(6), dispatcher, SoundDispatcher::kSlotInit);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x2357F0, SoundManager_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self + SoundQueue::kVtable, guest_data::SoundManager_vtable);
    c.icall_this(site(1), guest_addr::SoundQueue_dtor, self);
  });
}

// Slot 3: points the queue at the engine's status block and queues command 1.
GUEST_FUNCTION(0x235720, SoundManager_PostStartup) {
  uint32_t self = c.g_ecx;
  st32(self + SoundQueue::kStatus,
       ld32(guest_data::SoundVoiceEngineInstance) + SoundVoiceEngine::kStatus);
  uint32_t r = self + SoundQueue::kScratch;
  st32(r + SoundCommand::kType, SoundCommand::kInit);
  st32(r + SoundCommand::kBytes, SoundCommand::kHeaderSize);
  c.icall_this(site(1), guest_addr::SoundQueue_Append, self, r);
  c.ret(0);
}

// Slot 5 (wait flag, not read): closes a non-empty buffer with command 27 and hands it to the
// dispatcher, then runs the read scheduler's pass, the dispatcher, the engine's update and the
// channel sweep. AL = 1: every hand-over is taken at once.
GUEST_FUNCTION(0x2356A0, SoundManager_Submit) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SoundQueue::kFill) != 0) {
    c.icall_this(site(1), guest_addr::SoundQueue_PostCmd27, self);
    uint32_t dispatcher = ld32(guest_data::SoundDispatcherInstance);
    if (dispatcher != 0) {
      uint32_t buffer =
          ld32(self + SoundQueue::kBuffers + 4 * ld32(self + SoundQueue::kBufferIndex));
      c.vcall(site(2), dispatcher, SoundDispatcher::kSlotAccept, buffer,
              ld32(self + SoundQueue::kFill));
    }
  }
  c.call_std(site(3), SoundManager_CopyReadStats);
  uint32_t dispatcher = ld32(guest_data::SoundDispatcherInstance);
  if (dispatcher != 0) c.icall_this(site(4), guest_addr::SoundDispatcher_Run, dispatcher);
  c.icall_this(site(5), guest_addr::SoundVoiceEngine_Update,
               ld32(guest_data::SoundVoiceEngineInstance));
  uint32_t channels = ld32(guest_data::SoundChannelManagerInstance);
  if (ld8(channels + SoundChannelManager::kEnabled) != 0)
    c.icall_this(site(6), guest_addr::SoundChannelManager_SweepChannels, channels);
  c.set_al(1);
  c.ret(4);
}

// The read scheduler's pass, then its shares and largest seek and the sample memory's free and
// used bytes into the engine. EAX = the pass's result.
GUEST_FUNCTION(0x2354B0, SoundManager_CopyReadStats) {
  const uint32_t scheduler = guest_data::ReadSchedulerInstance;
  c.icall_this(site(1), guest_addr::ReadScheduler_UpdateEntry, scheduler);
  uint32_t result = c.g_eax;
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  st32(engine + SoundVoiceEngine::kReadShare0, ld32(scheduler + ReadScheduler::kShare0));
  st32(engine + SoundVoiceEngine::kReadShare1, ld32(scheduler + ReadScheduler::kShare1));
  st32(engine + SoundVoiceEngine::kReadShare2, ld32(scheduler + ReadScheduler::kShare2));
  st32(engine + SoundVoiceEngine::kReadLargestSeek, ld32(scheduler + ReadScheduler::kLargestSeek));
  uint32_t pool = ld32(guest_data::SampleMemoryPoolInstance);
  if (pool != 0) {
    c.icall_this(site(2), guest_addr::SampleMemoryPool_UsedBytes, pool);
    st32(engine + SoundVoiceEngine::kSampleFree, ld32(pool + SampleMemoryPool::kTotal) - c.g_eax);
    c.icall_this(site(3), guest_addr::SampleMemoryPool_UsedBytes, pool);
    st32(engine + SoundVoiceEngine::kSampleUsed, c.g_eax);
  }
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x260400, SoundDispatcherBase_ctor) {
  st32(c.g_ecx + SoundDispatcher::kVtable, guest_data::SoundDispatcherBase_vtable);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

GUEST_FUNCTION(0x25FE10, SoundDispatcherBase_dtor) {
  st32(c.g_ecx + SoundDispatcher::kVtable, guest_data::SoundDispatcherBase_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x260410, SoundDispatcherBase_DeletingDtor) {
  deleting_dtor(c, site, SoundDispatcherBase_dtor);
}

GUEST_FUNCTION(0x235820, SoundDispatcher_DeletingDtor) {
  deleting_dtor(c, site, SoundDispatcherBase_dtor);
}

// Slot 1: both slots free, over the two static slot buffers.
GUEST_FUNCTION(0x25FD80, SoundDispatcher_Init) {
  uint32_t self = c.g_ecx;
  st32(self + SoundDispatcher::kPending, 0);
  st32(self + SoundDispatcher::kPending + WordPair::kSecond, 0);
  st32(self + SoundDispatcher::kSlotBuffers,
       guest_data::SoundDispatchSlotBuffers + SoundDispatcher::kSlotBufferBytes);
  st32(self + SoundDispatcher::kSlotBuffers + WordPair::kSecond, guest_data::SoundDispatchSlotBuffers);
  c.ret(0);
}

// Slot 2 (buffer, bytes): copies the batch into the first free slot and marks it pending. With
// both slots pending the guest prints (to nothing) and tries again without end; nothing on this
// thread could free a slot, so that state stops the program with a report instead of hanging it.
GUEST_FUNCTION(0x25FDA0, SoundDispatcher_Accept) {
  uint32_t self = c.g_ecx;
  uint32_t buffer = c.arg(0);
  uint32_t bytes = c.arg(1);
  for (;;) {
    for (uint32_t slot = 0; slot < SoundDispatcher::kSlots; ++slot) {
      uint32_t pending = self + SoundDispatcher::kPending + 4 * slot;
      if (ld32(pending) != 0) continue;
      uint32_t target = ld32(self + SoundDispatcher::kSlotBuffers + 4 * slot);
      if (target != 0) {
        guest_copy(target, buffer, bytes);
        st32(pending, target);
        c.ret(8);
        return;
      }
      break;  // the first free slot has no buffer: nothing is copied, and the search restarts
    }
    c.icall_cdecl(site(1), guest_addr::EmptyFunction, guest_data::TextTraceDispatcherBusy);
    title_precondition_stop("SoundDispatcher_Accept: no free slot buffer for a hand-over",
                            site.entry);
  }
}
