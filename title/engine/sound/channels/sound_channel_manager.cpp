// The sound channel manager: its construction and reset, sample registration, and the ways a
// channel is started on a sample slot.
#include "title/engine/sound/channels/sound_channel_manager.h"

#include "runtime/core/guest.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

uint32_t manager_channel(uint32_t manager, uint32_t i) {
  return manager + SoundChannelManager::kChannels + i * SoundChannel::kSize;
}

uint32_t manager_slot(uint32_t manager, uint32_t index) {
  return manager + SoundChannelManager::kSampleSlots + index * SoundSampleSlot::kSize;
}

// The guest gives a slot's data back without looking at the channels still bound to it, and the
// worker's mix would go on reading the given-back memory. So every channel bound to the slot is
// freed first (its state word 0, under the lock): the mixer never looks at it again.
void manager_stop_slot_channels(GuestContext& c, GuestSite site, int site_no, uint32_t manager,
                                uint32_t slot) {
  for (uint32_t i = 0; i < SoundChannelManager::kChannelCount; ++i) {
    uint32_t ch = manager_channel(manager, i);
    if (ld32(ch + SoundChannel::kSlot) == slot)
      c.icall_this(site(site_no), guest_addr::SoundChannel_SetStateLocked, ch, 0u);
  }
}

// Gives back the slot's own block (when it has one) and clears its seven words.
void manager_free_slot(GuestContext& c, GuestSite site, int site_no, uint32_t manager,
                       uint32_t slot) {
  manager_stop_slot_channels(c, site, site_no, manager, slot);
  if (ld8(slot + SoundSampleSlot::kOwnsBlock) == 1)
    c.vcall(site(site_no + 1), ld32(guest_data::SoundVoiceEngineInstance),
            SoundVoiceEngine::kSlotFreeBlock, ld32(slot + SoundSampleSlot::kData));
  guest_fill32(slot, 0, SoundSampleSlot::kWords);
}

}  // namespace

// The 32 channels (each with its own 32 KB block from the engine, which must exist first), every
// slot free, the manager disabled.
GUEST_FUNCTION(0x2636B0, SoundChannelManagerBase_ctor) {
  uint32_t self = c.g_ecx;
  st32(self + SoundChannelManager::kVtable, guest_data::SoundChannelManagerBase_vtable);
  for (uint32_t i = 0; i < SoundChannelManager::kChannelCount; ++i)
    c.icall_this(site(1), guest_addr::SoundChannel_Construct, manager_channel(self, i));
  guest_fill32(self + SoundChannelManager::kSampleSlots, 0,
               SoundChannelManager::kSampleSlotCount * SoundSampleSlot::kSize / 4);
  st8(self + SoundChannelManager::kEnabled, 0);
  st32(self + SoundChannelManager::kActiveCount, 0);
  st32(self + SoundChannelManager::kCursor, 0);
  for (uint32_t i = 0; i < SoundChannelManager::kChannelCount; ++i)
    st32(manager_channel(self, i) + SoundChannel::kState, 0);
  c.g_eax = self;
  c.ret(0);
}

// When enabled: the listener to the title's default vector, every slot freed (slot 0 too), then
// the channel sweep as a tail call.
GUEST_FUNCTION(0x263720, SoundChannelManager_Reset) {
  uint32_t self = c.g_ecx;
  if (ld8(self + SoundChannelManager::kEnabled) == 0) {
    c.ret(0);
    return;
  }
  for (uint32_t field : {SoundChannelManager::kListenerPosition,
                         SoundChannelManager::kListenerFront, SoundChannelManager::kListenerSide})
    guest_copy(self + field, guest_data::ListenerDefaultVector, SoundVector3::kSize);
  for (uint32_t i = 0; i < SoundChannelManager::kSampleSlotCount; ++i)
    manager_free_slot(c, site, 1, self, manager_slot(self, i));
  c.g_ecx = self;
  c.ijump(guest_addr::SoundChannelManager_SweepChannels);
}

// (record): a slot for a loaded sample; the slot index (-1 none) replaces the record's data word.
GUEST_FUNCTION(0x263260, SoundChannelManager_RegisterSample) {
  uint32_t record = c.arg(0);
  uint32_t manager = ld32(guest_data::SoundChannelManagerInstance);
  c.icall_this(site(1), guest_addr::SoundChannelManager_AllocSlot, manager,
               ld32(record + SoundSampleRecord::kDataOrSlot),
               ld32(record + SoundSampleRecord::kLength), ld32(record + SoundSampleRecord::kRate),
               1u, ld32(record + SoundSampleRecord::kFlags) & SoundSampleRecord::kFlagLooping,
               ld32(record + SoundSampleRecord::kLoopStart), 0u);
  st32(record + SoundSampleRecord::kDataOrSlot, c.g_eax);
  c.ret(4);
}

// (record): frees the slot the record names; an index past the table (or -1) does nothing. The
// record keeps its index.
GUEST_FUNCTION(0x2632A0, SoundChannelManager_UnregisterSample) {
  uint32_t index = ld32(c.arg(0) + SoundSampleRecord::kDataOrSlot);
  if (index < SoundChannelManager::kSampleSlotCount) {
    uint32_t manager = ld32(guest_data::SoundChannelManagerInstance);
    manager_free_slot(c, site, 1, manager, manager_slot(manager, index));
  }
  c.ret(4);
}

// (slot, mode): binds the channel to the slot, sets its rate and step, computes its mix, gives it
// a new sample source and makes it active (and looping for a looping slot); it does not play yet.
// When the source cannot be allocated the channel is left free (state 0) rather than active with
// no source to read from.
GUEST_FUNCTION(0x263A20, SoundChannel_Start) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  uint32_t mode = c.arg(1);
  st32(self + SoundChannel::kSlot, slot);
  st32(self + SoundChannel::kSourceProgress, 0);
  st32(self + SoundChannel::kSampleRate, ld16(slot + SoundSampleSlot::kRate));
  st32(self + SoundChannel::kLoopStart, ld32(slot + SoundSampleSlot::kLoopStart));
  st32(self + SoundChannel::kData, ld32(slot + SoundSampleSlot::kData));
  st32(self + SoundChannel::kPlayPosition, 0);
  st32(self + SoundChannel::kLength, ld32(slot + SoundSampleSlot::kLength));
  stf32(self + SoundChannel::kGain, 0.0f);
  st32(self + SoundChannel::kDataChannels, ld32(slot + SoundSampleSlot::kChannelCount));
  st32(self + SoundChannel::kMode, mode);
  st32(self + SoundChannel::kPlaybackRate, ld16(slot + SoundSampleSlot::kRate));
  st32(self + SoundChannel::kStep, SoundChannelStep::of_channel(self));
  stf32(self + SoundChannel::kSideCosine, 0.0f);
  stf32(self + SoundChannel::kFrontCosine, 0.0f);
  uint32_t preset = ld32(guest_data::SoundChannelDefaultFloat);
  st32(self + SoundChannel::kDefaultFloatB, preset);
  st32(self + SoundChannel::kDefaultFloatA, preset);
  stf32(self + SoundChannel::kSendLevel, 0.0f);
  c.icall_this(site(1), guest_addr::SoundChannel_ComputeMix, self);
  st32(self + SoundChannel::kStep, SoundChannelStep::of_channel(self));
  if (ld8(slot + SoundSampleSlot::kLooping) != 0) {
    c.icall_std(site(2), guest_addr::SoundSystem_Lock);
    st32(self + SoundChannel::kState,
         ld32(self + SoundChannel::kState) | SoundChannel::kStateLooping);
    c.icall_std(site(3), guest_addr::SoundSystem_Unlock);
  }
  uint32_t old = ld32(self + SoundChannel::kSource);
  if (old != 0) {
    c.icall_this(site(4), guest_addr::SampleSource_dtor, old);
    c.icall_cdecl(site(5), guest_addr::MemFree, old);
  }
  c.icall_cdecl(site(6), guest_addr::MemAlloc, SampleSource::kSize, 0u);
  uint32_t source = c.g_eax;
  if (source != 0) {
    c.icall_this(site(7), guest_addr::SampleSource_ctor, source);
    st32(source, guest_data::SampleSourceDerived_vtable);
  }
  st32(self + SoundChannel::kSource, source);
  if (source == 0) {
    c.icall_std(site(8), guest_addr::SoundSystem_Lock);
    st32(self + SoundChannel::kState, 0);
    c.icall_std(site(9), guest_addr::SoundSystem_Unlock);
    c.ret(8);
    return;
  }
  c.vcall(site(10), source, SampleSource::kSlotReset);
  c.icall_std(site(11), guest_addr::SoundSystem_Lock);
  st32(self + SoundChannel::kState, ld32(self + SoundChannel::kState) | SoundChannel::kStateActive);
  c.icall_std(site(12), guest_addr::SoundSystem_Unlock);
  c.ret(8);
}

// (slotIndex, mode): EAX = a free channel started on the slot, or 0 (manager off, index past the
// table, every channel busy, or no sample source for it).
GUEST_FUNCTION(0x263B80, SoundChannelManager_PlaySlot) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t mode = c.arg(1);
  uint32_t ch = 0;
  if (ld8(self + SoundChannelManager::kEnabled) != 0 &&
      index < SoundChannelManager::kSampleSlotCount) {
    c.icall_this(site(1), guest_addr::SoundChannelManager_AllocChannel, self);
    ch = c.g_eax;
    if (ch != 0) {
      c.call_this(site(2), SoundChannel_Start, ch, manager_slot(self, index), mode);
      st8(ch + SoundChannel::kPositional, SoundChannel::is_positional_mode(mode) ? 1 : 0);
      if (ld32(ch + SoundChannel::kSource) == 0) ch = 0;  // left free by the start
    }
  }
  c.g_eax = ch;
  c.ret(8);
}

// (record, mode): EAX = a new held channel playing the registered sample, or -1.
GUEST_FUNCTION(0x263C10, SoundChannelManager_PlaySample) {
  uint32_t record = c.arg(0);
  uint32_t manager = ld32(guest_data::SoundChannelManagerInstance);
  c.call_this(site(1), SoundChannelManager_PlaySlot, manager,
              ld32(record + SoundSampleRecord::kDataOrSlot), c.arg(1));
  uint32_t ch = c.g_eax;
  if (ch == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::SoundChannel_GetStateLocked, ch);
  if (c.g_eax != 0) st8(ch + SoundChannel::kHeld, 1);
  c.g_eax = ch;
  c.ret(8);
}

// cdecl (rate, channels, length, mode): a looping slot with its own cleared block, played on a
// held channel at the level ceiling but not yet playing; EAX = the channel or 0.
GUEST_FUNCTION(0x263C60, SoundChannelManager_CreateStreamChannel) {
  uint32_t rate = c.arg(0);
  uint32_t channels = c.arg(1);
  uint32_t length = c.arg(2);
  uint32_t mode = c.arg(3);
  uint32_t manager = ld32(guest_data::SoundChannelManagerInstance);
  c.icall_this(site(1), guest_addr::SoundChannelManager_AllocSlot, manager, 0u, length, rate,
               channels, 1u, 0u, 1u);
  uint32_t index = c.g_eax;
  c.call_this(site(2), SoundChannelManager_PlaySlot, manager, index, mode);
  uint32_t ch = c.g_eax;
  if (ch != 0) {
    c.icall_this(site(3), guest_addr::SoundChannel_GetStateLocked, ch);
    if (c.g_eax != 0) st8(ch + SoundChannel::kHeld, 1);
    c.icall_this(site(4), guest_addr::SoundChannel_GetStateLocked, ch);
    if (c.g_eax != 0) st32(ch + SoundChannel::kLevel, ld32(guest_data::FloatHundred));
  }
  c.g_eax = ch;
  c.ret(0);
}
