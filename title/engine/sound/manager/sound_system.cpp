// The sound lock, the sound system's start-up and the output worker thread.
#include "title/engine/sound/manager/sound_system.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/manager/sound_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace {

int64_t sound_ld64(uint32_t addr) {
  return static_cast<int64_t>(static_cast<uint64_t>(ld32(addr)) |
                              (static_cast<uint64_t>(ld32(addr + WordPair::kSecond)) << 32));
}

void sound_st64(uint32_t addr, int64_t v) {
  st32(addr, static_cast<uint32_t>(static_cast<uint64_t>(v)));
  st32(addr + WordPair::kSecond, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

// MemAlloc, the base constructor on a block that came back, the derived table; the pointer
// (0 when the allocation failed) into the instance word; then the object's first virtual call.
void sound_build_engine_object(GuestContext& c, GuestSite site, int first_site, uint32_t size,
                               uint32_t base_ctor, uint32_t vtable, uint32_t instance,
                               uint32_t first_slot) {
  c.icall_cdecl(site(first_site), guest_addr::MemAlloc, size, 0u);
  uint32_t object = c.g_eax;
  if (object != 0) {
    c.icall_this(site(first_site + 1), base_ctor, object);
    st32(object, vtable);
  }
  st32(instance, object);
  c.vcall(site(first_site + 2), object, first_slot);
}

}  // namespace

GUEST_FUNCTION(0x235490, SoundSystem_Lock) {
  c.icall_std(site(1), ld32(guest_data::KernelImport_RtlEnterCriticalSection),
              guest_data::SoundLock);
  c.ret(0);
}

GUEST_FUNCTION(0x2354A0, SoundSystem_Unlock) {
  c.icall_std(site(1), ld32(guest_data::KernelImport_RtlLeaveCriticalSection),
              guest_data::SoundLock);
  c.ret(0);
}

// The manager's slot 1: the lock, the voice engine, the channel manager and the mixer (each
// followed by its first virtual call), the read scheduler, the start-up commands, then the
// worker at priority 15. AL = 1.
GUEST_FUNCTION(0x235860, SoundSystem_Start) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), ld32(guest_data::KernelImport_RtlInitializeCriticalSection),
              guest_data::SoundLock);
  sound_build_engine_object(c, site, 2, SoundVoiceEngine::kSize,
                            guest_addr::SoundVoiceEngineBase_ctor,
                            guest_data::SoundVoiceEngine_vtable,
                            guest_data::SoundVoiceEngineInstance, SoundVoiceEngine::kSlotFirst);
  sound_build_engine_object(c, site, 5, SoundChannelManager::kSize,
                            guest_addr::SoundChannelManagerBase_ctor,
                            guest_data::SoundChannelManager_vtable,
                            guest_data::SoundChannelManagerInstance, SoundChannelManager::kSlotFirst);
  sound_build_engine_object(c, site, 8, SoundMixer::kSize, guest_addr::SoundMixerBase_ctor,
                            guest_data::SoundMixer_vtable, guest_data::SoundMixerInstance,
                            SoundMixer::kSlotStartOutput);
  c.icall_this(site(11), guest_addr::ReadScheduler_Init, guest_data::ReadSchedulerInstance, 0u, 0u,
               ReadScheduler::kStartChunkBytes, ReadScheduler::kStartSectorBytes, 0u);
  c.vcall(site(12), self, SoundManager::kSlotPostStartup);
  c.icall_this(site(13), guest_addr::SoundQueue_PostCmd18, self,
               ld32(self + SoundQueue::kCmd18Value),
               static_cast<uint32_t>(lds8(self + SoundQueue::kModeA)),
               static_cast<uint32_t>(lds8(self + SoundQueue::kModeB)));
  c.icall_this(site(14), guest_addr::SoundQueue_PostCmd9, self, ld32(self + SoundQueue::kCmd9Value));
  c.icall_this(site(15), guest_addr::SoundQueue_PostCmd8, self, ld32(self + SoundQueue::kCmd8Value));
  c.icall_this(site(16), guest_addr::SoundQueue_SetPackageSlot, self,
               ld32(self + SoundQueue::kPackageSlot));
  c.icall_std(site(17), guest_addr::Xapi_GetAudioFlags);
  uint32_t setting = c.g_eax & SoundAudioSetting::kMask;
  uint32_t mode = setting == SoundAudioSetting::kMono     ? SoundAudioSetting::kModeForMono
                  : setting == SoundAudioSetting::kStereo ? SoundAudioSetting::kModeForStereo
                                                          : SoundAudioSetting::kModeForSurround;
  c.icall_this(site(18), guest_addr::SoundQueue_PostCmd31, self, mode);
  c.icall_std(site(19), guest_addr::Xapi_CreateThread, 0u, 0u, guest_addr::SoundSystem_ThreadMain,
              0u, 0u, 0u);
  c.icall_std(site(20), guest_addr::Xapi_SetThreadPriority, c.g_eax, SoundWorker::kThreadPriority);
  c.set_al(1);
  c.ret(0);
}

// The output worker. Every 4 ms, under the lock: measure the frames played since the last pass
// from buffer 0's play cursor, and when fewer than SoundRefillLevel frames are queued have the
// mixer write the next span (in two parts when it crosses the ring's end). After the fatal stop
// the output is stopped and the thread parks for good.
GUEST_FUNCTION(0x235550, SoundSystem_ThreadMain) {
  st32(ld32(guest_data::SoundMixerInstance) + SoundMixer::kWriteCursor, 0);
  for (;;) {
    c.icall_std(site(1), guest_addr::ReadError_IsShown);
    if (c.g_eax != 0) break;
    c.call_std(site(2), SoundSystem_Lock);
    c.call_this(site(3), SoundOutput_GetPlayCursor, ld32(guest_data::SoundMixerInstance));
    int32_t play = static_cast<int32_t>(c.g_eax >> 1);
    int32_t write = lds32(ld32(guest_data::SoundMixerInstance) + SoundMixer::kWriteCursor) / 2;
    int32_t last = lds32(guest_data::SoundLastPlayFrame);
    int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(play) - static_cast<uint32_t>(last));
    if (play < last) delta += SoundWorker::kRingFrames;
    st32(guest_data::SoundLastPlayFrame, static_cast<uint32_t>(play));
    int64_t played = sound_ld64(guest_data::SoundFramesPlayed) + delta;
    sound_st64(guest_data::SoundFramesPlayed, played);
    int64_t lead = sound_ld64(guest_data::SoundFramesWritten) - played;
    int32_t level = lds32(guest_data::SoundRefillLevel);
    if (lead < level) {
      int32_t chunk = lds32(guest_data::SoundRefillChunk);
      int32_t amount = lead > chunk ? chunk : level;
      int32_t second = write + amount > SoundWorker::kRingFrames
                           ? write + amount - SoundWorker::kRingFrames
                           : 0;
      int32_t first = amount - second;
      if (first > 0)
        c.icall_this(site(4), guest_addr::SoundMixer_Fill, ld32(guest_data::SoundMixerInstance),
                     static_cast<uint32_t>(first));
      if (second > 0)
        c.icall_this(site(5), guest_addr::SoundMixer_Fill, ld32(guest_data::SoundMixerInstance),
                     static_cast<uint32_t>(second));
      sound_st64(guest_data::SoundFramesWritten,
                 sound_ld64(guest_data::SoundFramesWritten) + (first + second));
    }
    c.call_std(site(6), SoundSystem_Unlock);
    c.icall_std(site(7), guest_addr::Xapi_Sleep, SoundWorker::kPassSleepMs);
  }
  uint32_t mixer = ld32(guest_data::SoundMixerInstance);
  if (mixer != 0) c.vcall(site(8), mixer, SoundMixer::kSlotStopOutput);
  for (;;) c.icall_std(site(9), guest_addr::Xapi_Sleep, SoundWorker::kParkedSleepMs);
}

// The play cursor of ring 0's buffer in bytes; 0 without a buffer.
GUEST_FUNCTION(0x25FA80, SoundOutput_GetPlayCursor) {
  uint32_t cursor = 0;
  {
    GuestLocal position(c, 4);
    st32(position.addr(), 0);
    uint32_t buffer = ld32(guest_data::SoundOutputBuffers);
    if (buffer != 0)
      c.icall_std(site(1), guest_addr::Dsound_BufferGetPosition, buffer, position.addr(), 0u);
    cursor = ld32(position.addr());
  }
  c.g_eax = cursor;
  c.ret(0);
}
