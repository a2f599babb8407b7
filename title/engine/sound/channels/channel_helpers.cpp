// Small operations on the software channels and their manager: the channel's state word under
// the sound lock, the channel constructor, channel and slot allocation, the sweep of finished
// channels, stream data into a channel's ring, the playback rate and positioning mode, the
// listener, and two forwarding entries of the voice engine's derived class.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x262250, SoundChannel_SetStateLocked) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  c.icall_std(site(1), guest_addr::SoundSystem_Lock);
  st32(self + SoundChannel::kState, state);
  c.icall_std(site(2), guest_addr::SoundSystem_Unlock);
  c.ret(4);
}

GUEST_FUNCTION(0x262270, SoundChannel_GetStateLocked) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::SoundSystem_Lock);
  uint32_t state = ld32(self + SoundChannel::kState);
  c.icall_std(site(2), guest_addr::SoundSystem_Unlock);
  c.g_eax = state;
  c.ret(0);
}

// Every field cleared, both default floats from the title, and the channel's own 32 KB float
// block from the engine, cleared. The guest clears the block without testing the allocation; a
// failed one (0) is left alone here, since clearing 32 KB from guest address 0 would wipe memory
// that belongs to nobody in particular.
GUEST_FUNCTION(0x2627C0, SoundChannel_Construct) {
  uint32_t self = c.g_ecx;
  for (uint32_t off : {SoundChannel::kLevel, SoundChannel::kMinDistance, SoundChannel::kMaxDistance,
                       SoundChannel::kGain, SoundChannel::kSideCosine, SoundChannel::kFrontCosine,
                       SoundChannel::kSendLevel})
    stf32(self + off, 0.0f);
  for (uint32_t off : {SoundChannel::kState, SoundChannel::kSlot, SoundChannel::kDataChannels,
                       SoundChannel::kSource, SoundChannel::kReadPointer, SoundChannel::kLoopStart,
                       SoundChannel::kData})
    st32(self + off, 0);
  guest_fill32(self + SoundChannel::kLength, 0,
               (SoundChannel::kGain - SoundChannel::kLength) / 4);  // +64 to +84
  st32(self + SoundChannel::kMode, 0);
  st8(self + SoundChannel::kPositional, 0);
  st8(self + SoundChannel::kUnusedByte, 0);
  st8(self + SoundChannel::kHeld, 0);
  uint32_t preset = ld32(guest_data::SoundChannelDefaultFloat);
  st32(self + SoundChannel::kDefaultFloatA, preset);
  st32(self + SoundChannel::kDefaultFloatB, preset);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  c.vcall(site(1), engine, SoundVoiceEngine::kSlotAllocBlock, SoundChannel::kFloatBlockBytes, 0u);
  uint32_t block = c.g_eax;
  st32(self + SoundChannel::kFloatBlock, block);
  guest_fill32(self + SoundChannel::kGains, 0,
               SoundChannel::kGainCount + SoundChannel::kUnusedGainCount);
  if (block != 0) guest_fill32(block, 0, SoundChannel::kFloatBlockBytes / 4);
  c.g_eax = self;
  c.ret(0);
}

// EAX = the first free channel from the cursor on (the cursor moves past it), 0 when all 32 are
// busy (the cursor stays). The state is not changed: the caller claims the channel.
GUEST_FUNCTION(0x262590, SoundChannelManager_AllocChannel) {
  uint32_t self = c.g_ecx;
  uint32_t cursor = ld32(self + SoundChannelManager::kCursor);
  auto channel_at = [self](uint32_t i) {
    return self + SoundChannelManager::kChannels + i * SoundChannel::kSize;
  };
  uint32_t i = cursor;
  c.call_this(site(1), SoundChannel_GetStateLocked, channel_at(i));
  while (c.g_eax != 0) {
    i = (i + 1) % SoundChannelManager::kChannelCount;
    if (i == cursor) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
    c.call_this(site(2), SoundChannel_GetStateLocked, channel_at(i));
  }
  st32(self + SoundChannelManager::kCursor, (i + 1) % SoundChannelManager::kChannelCount);
  c.g_eax = channel_at(i);
  c.ret(0);
}

// (data, length, rate, channels, looping, loopStart, ownBlock): EAX = the lowest free slot from
// 1 on, filled; -1 when the manager is off or every slot is taken. An owned block comes from the
// engine and is cleared when it came.
GUEST_FUNCTION(0x262630, SoundChannelManager_AllocSlot) {
  uint32_t self = c.g_ecx;
  if (ld8(self + SoundChannelManager::kEnabled) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(28);
    return;
  }
  uint32_t length = c.arg(1);
  uint32_t channels = c.arg(3);
  uint32_t own = c.arg(6);
  for (uint32_t i = 1; i < SoundChannelManager::kSampleSlotCount; ++i) {
    uint32_t slot = self + SoundChannelManager::kSampleSlots + i * SoundSampleSlot::kSize;
    if (ld32(slot + SoundSampleSlot::kInUse) != 0) continue;
    guest_fill32(slot, 0, SoundSampleSlot::kWords);
    st32(slot + SoundSampleSlot::kData, c.arg(0));
    st32(slot + SoundSampleSlot::kLength, length);
    st16(slot + SoundSampleSlot::kRate, static_cast<uint16_t>(c.arg(2)));
    st32(slot + SoundSampleSlot::kChannelCount, channels);
    st8(slot + SoundSampleSlot::kLooping, static_cast<uint8_t>(c.arg(4)));
    st32(slot + SoundSampleSlot::kLoopStart, c.arg(5));
    st8(slot + SoundSampleSlot::kOwnsBlock, static_cast<uint8_t>(own));
    st32(slot + SoundSampleSlot::kInUse, 1);
    if (own != 0) {
      uint32_t bytes = length * channels;
      c.vcall(site(1), ld32(guest_data::SoundVoiceEngineInstance),
              SoundVoiceEngine::kSlotAllocBlock, bytes, 0u);
      uint32_t block = c.g_eax;
      st32(slot + SoundSampleSlot::kData, block);
      if (block != 0) guest_fill(block, 0, bytes);
    }
    c.g_eax = i;
    c.ret(28);
    return;
  }
  c.g_eax = 0xFFFFFFFFu;
  c.ret(28);
}

// Frees finished channels, and inactive ones that nobody holds and whose data the slot does not
// own; counts the rest.
GUEST_FUNCTION(0x262710, SoundChannelManager_SweepChannels) {
  uint32_t self = c.g_ecx;
  if (ld8(self + SoundChannelManager::kEnabled) == 0) {
    c.ret(0);
    return;
  }
  st32(self + SoundChannelManager::kActiveCount, 0);
  for (uint32_t i = 0; i < SoundChannelManager::kChannelCount; ++i) {
    uint32_t ch = self + SoundChannelManager::kChannels + i * SoundChannel::kSize;
    c.call_this(site(1), SoundChannel_GetStateLocked, ch);
    uint32_t state = c.g_eax;
    if (state == 0) continue;
    bool free = (state & SoundChannel::kStateFinished) != 0;
    if (!free && ld8(ld32(ch + SoundChannel::kSlot) + SoundSampleSlot::kOwnsBlock) == 0) {
      c.call_this(site(2), SoundChannel_GetStateLocked, ch);
      free = (c.g_eax & SoundChannel::kStateActive) == 0 && ld8(ch + SoundChannel::kHeld) == 0;
    }
    if (free) {
      c.call_this(site(3), SoundChannel_SetStateLocked, ch, 0u);
    } else {
      st32(self + SoundChannelManager::kActiveCount,
           ld32(self + SoundChannelManager::kActiveCount) + 1);
    }
  }
  c.ret(0);
}

// (offset, bytes, firstPiece, firstBytes, secondPiece, secondBytes): the span of the ring as at
// most two pieces; each result only where its pointer is not 0.
GUEST_FUNCTION(0x262470, SoundChannel_MapRing) {
  uint32_t self = c.g_ecx;
  uint32_t offset = c.arg(0);
  uint32_t bytes = c.arg(1);
  uint32_t first_piece = c.arg(2);
  uint32_t first_bytes = c.arg(3);
  uint32_t second_piece = c.arg(4);
  uint32_t second_bytes = c.arg(5);
  uint32_t base = ld32(self + SoundChannel::kData);
  uint32_t size = ld32(self + SoundChannel::kLength);
  if (first_piece != 0) st32(first_piece, base + offset);
  if (second_piece != 0) st32(second_piece, 0);
  if (size < offset + bytes) {
    if (first_bytes != 0) st32(first_bytes, size - offset);
    if (second_piece != 0) st32(second_piece, base);
    if (second_bytes != 0) st32(second_bytes, offset + bytes - size);
  } else if (first_bytes != 0) {
    st32(first_bytes, bytes);
  }
  c.ret(24);
}

// (offset, source, bytes): stream data into the channel's ring, wrapping at its end. The guest
// copies whatever the mapping gives; a span that does not fit the ring (an offset past its end,
// or more bytes than it holds) would copy past the ring into whatever follows it, so such a span
// is mapped but not copied.
GUEST_FUNCTION(0x262940, SoundChannel_WriteRing) {
  uint32_t self = c.g_ecx;
  uint32_t offset = c.arg(0);
  uint32_t source = c.arg(1);
  uint32_t bytes = c.arg(2);
  if (self == 0) {
    c.ret(12);
    return;
  }
  c.call_this(site(1), SoundChannel_GetStateLocked, self);
  if (c.g_eax == 0 || source == 0) {
    c.ret(12);
    return;
  }
  c.call_this(site(2), SoundChannel_MapRing, self, offset, bytes, guest_data::RingMapFirstPointer,
              guest_data::RingMapFirstBytes, guest_data::RingMapSecondPointer,
              guest_data::RingMapSecondBytes);
  uint32_t size = ld32(self + SoundChannel::kLength);
  if (offset > size || bytes > size) {
    c.ret(12);
    return;
  }
  uint32_t first = ld32(guest_data::RingMapFirstPointer);
  uint32_t first_bytes = ld32(guest_data::RingMapFirstBytes);
  if (first != 0) guest_copy(first, source, first_bytes);
  uint32_t second = ld32(guest_data::RingMapSecondPointer);
  if (second != 0) guest_copy(second, source + first_bytes, ld32(guest_data::RingMapSecondBytes));
  c.ret(12);
}

// (rate): the playback rate and the resampling step of a live channel; the product goes through
// the runtime's 64-bit shift.
GUEST_FUNCTION(0x2629E0, SoundChannel_ApplyRate) {
  uint32_t self = c.g_ecx;
  uint32_t rate = c.arg(0);
  if (self == 0) {
    c.ret(4);
    return;
  }
  c.call_this(site(1), SoundChannel_GetStateLocked, self);
  if (c.g_eax == 0) {
    c.ret(4);
    return;
  }
  st32(self + SoundChannel::kPlaybackRate, rate);
  uint32_t data_rate = ld32(self + SoundChannel::kSampleRate);
  uint32_t mix_rate = ld32(ld32(guest_data::SoundMixerInstance) + SoundMixer::kOutputRate);
  uint32_t a = SoundChannelStep::factor(data_rate, mix_rate);
  uint32_t b = SoundChannelStep::factor(rate, data_rate);
  c.set_edx_eax(static_cast<uint64_t>(a) * b);
  c.g_ecx = SoundChannelStep::kFractionBits;
  c.icall(site(2), guest_addr::Crt_aullshr);
  st32(self + SoundChannel::kStep, c.g_eax);
  c.ret(4);
}

// (mode): the positioning mode of a live channel, and whether that mode is positional.
GUEST_FUNCTION(0x262A40, SoundChannel_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  if (self == 0) {
    c.ret(4);
    return;
  }
  c.call_this(site(1), SoundChannel_GetStateLocked, self);
  if (c.g_eax != 0) {
    st8(self + SoundChannel::kPositional, SoundChannel::is_positional_mode(mode) ? 1 : 0);
    st32(self + SoundChannel::kMode, mode);
  }
  c.ret(4);
}

// (vector of three floats): scaled to unit length in place; a vector whose length is not above
// the threshold (or not a number) becomes zero. The sum of squares follows the x87 precision.
GUEST_FUNCTION(0x2628B0, Vector3_Normalize) {
  uint32_t v = c.arg(0);
  GuestVec3 vec{v};
  float x = vec.get(0);
  float y = vec.get(1);
  float z = vec.get(2);
  double s = c.fprec(static_cast<double>(x) * x);
  s = c.fprec(s + c.fprec(static_cast<double>(y) * y));
  s = c.fprec(s + c.fprec(static_cast<double>(z) * z));
  c.fpush(s);
  x87_op_fsqrt(c);
  float length = static_cast<float>(c.fpop());
  if (!(length > ldf32(guest_data::FloatZero))) {
    vec.set(0, 0.0f);
    vec.set(1, 0.0f);
    vec.set(2, 0.0f);
  } else {
    float r = ldf32(guest_data::FloatOne) / length;
    vec.set(0, x * r);
    vec.set(1, y * r);
    vec.set(2, z * r);
  }
  c.ret(4);
}

// cdecl (bytes, destination): whole zero words, then the odd bytes.
GUEST_FUNCTION(0x262560, Sound_ZeroFill) {
  uint32_t bytes = c.arg(0);
  uint32_t dst = c.arg(1);
  guest_fill32(dst, 0, bytes / 4);
  guest_fill(dst + (bytes & ~3u), 0, bytes % 4);
  c.ret(0);
}

// The voice engine's SetPlatformListener (position, velocity, yAxis, zAxis, xAxis): the position,
// the front (y) axis and the side (x) axis into the channel manager.
GUEST_FUNCTION(0x2624F0, SoundChannelManager_SetListener) {
  uint32_t manager = ld32(guest_data::SoundChannelManagerInstance);
  guest_copy(manager + SoundChannelManager::kListenerPosition, c.arg(0), SoundVector3::kSize);
  guest_copy(manager + SoundChannelManager::kListenerFront, c.arg(2), SoundVector3::kSize);
  guest_copy(manager + SoundChannelManager::kListenerSide, c.arg(4), SoundVector3::kSize);
  c.ret(20);
}

// Continues in the channel manager's virtual slot 2 with the stack as it is.
GUEST_FUNCTION(0x262580, SoundVoiceEngine_ForwardToChannelManagerSlot2) {
  uint32_t manager = ld32(guest_data::SoundChannelManagerInstance);
  c.g_ecx = manager;
  c.ijump(ld32(ld32(manager) + 4 * SoundChannelManager::kSlotForwarded));
}

// Continues in this object's own virtual slot 21 with the stack as it is.
GUEST_FUNCTION(0x2624E0, ForwardToOwnSlot21) {
  c.ijump(ld32(ld32(c.g_ecx) + 4 * SoundVoiceEngine::kSlotUpdatePlatformVoiceParams));
}
