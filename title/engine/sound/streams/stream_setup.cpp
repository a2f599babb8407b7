// The stream channels' reset and one-time set-up (stream memory, one voice per channel, packet
// buffers), and the small operations that reach a channel by index, gate and release it, pause
// and resume its voice, and remember where music streams were read.
#include "runtime/core/guest.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

// Stored in the word Stream_StepStart switches on; it must equal the idle value there, or the
// sequence would never prepare a request.
constexpr uint32_t kStreamStartIdle = 2;

uint32_t stream_channel(uint32_t index) {
  return guest_data::StreamChannels + index * StreamChannel::kSize;
}

uint32_t stream_packet(uint32_t k) { return guest_data::StreamPackets + k * StreamPacket::kSize; }

uint32_t stream_resume_entry(int32_t i) {
  return guest_data::StreamResumeTable + static_cast<uint32_t>(i) * StreamResumeEntry::kSize;
}

}  // namespace

// Clears only the state and running words of a channel and writes its index, so other fields, such
// as its voice, keep their values. Raising StreamSetupPending at the end lets the next
// Stream_Setup do its work.
GUEST_FUNCTION(0x26ADC0, Stream_Init) {
  for (uint32_t i = 0; i < StreamChannel::kCount; ++i) {
    uint32_t ch = stream_channel(i);
    st32(ch + StreamChannel::kState, 0);
    st32(ch + StreamChannel::kRunning, 0);
    st32(ch + StreamChannel::kIndex, i);
  }
  for (uint32_t i = 0; i < StreamChannel::kCount; ++i) {
    uint32_t slot = guest_data::StreamTransferSlots + i * StreamTransferSlot::kSize;
    st32(slot + StreamTransferSlot::kState, 0);
    st32(slot + StreamTransferSlot::kInFlight, 0);
  }
  // While this word is zero Stream_Request turns down each request with -1.
  st32(guest_data::StreamReady, 0);
  st32(guest_data::StreamStartState, kStreamStartIdle);
  st32(guest_data::StreamSetupPending, 1);
  c.ret(0);
}

// The arena is not tested: a failed allocation leaves every buffer near guest 0, as the title
// does.
GUEST_FUNCTION(0x26AEB0, Stream_Setup) {
  namespace a = StreamArenaLayout;
  // Makes the set-up run once per Stream_Init: later calls return before allocating memory or
  // creating voices.
  if (ld32(guest_data::StreamSetupPending) == 0) {
    c.ret(0);
    return;
  }
  st32(guest_data::StreamSetupDone, 1);
  // Cleared before the allocation, so a failed one is not tried again on the next call.
  st32(guest_data::StreamSetupPending, 0);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  c.vcall(site(1), engine, SoundVoiceEngine::kSlotAllocBlock, a::kSize, 0u);
  uint32_t arena = c.g_eax;
  st32(guest_data::StreamArena, arena);
  st32(guest_data::StreamHeaderBuffer, arena + a::kHeaderBuffer);
  uint32_t cursor = arena + a::kPackets;
  for (uint32_t i = 0; i < StreamChannel::kCount; ++i) {
    uint32_t ch = stream_channel(i);
    st32(ch + StreamChannel::kVoice, 0xFFFFFFFFu);
    bool music = i < StreamChannel::kMusicPair;
    if (music)
      c.icall_cdecl(site(2), guest_addr::SoundChannelManager_CreateStreamChannel, 44100u, 2u,
                    0x10000u, 0x45u, 0u);
    else
      c.icall_cdecl(site(3), guest_addr::SoundChannelManager_CreateStreamChannel, 22050u, 1u,
                    0x8000u, 2u, 0u);
    // The result must be taken from EAX before another guest call overwrites it.
    st32(ch + StreamChannel::kVoice, c.g_eax);
    // The two music channels share one pool of packets, handed out when channel 0 is reached.
    // Channel 1 gets a voice but no buffers here.
    if (i == 0) {
      for (uint32_t k = 0; k < a::kMusicPackets; ++k) {
        st32(stream_packet(k) + StreamPacket::kBuffer, cursor);
        cursor += a::kMusicPacketBytes;
      }
    } else if (!music) {
      // Channel 2 owns packets 4 and 5, channel 3 owns 8 and 9, channel 6 owns 20 and 21. The
      // packets between, such as 6 and 7, get no buffer.
      st32(stream_packet(4 * i - 4) + StreamPacket::kBuffer, cursor);
      st32(stream_packet(4 * i - 3) + StreamPacket::kBuffer, cursor + a::kBankPacketBytes);
      cursor += 2 * a::kBankPacketBytes;
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x26A100, Stream_GetChannel) {
  c.g_eax = stream_channel(c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x26A060, Stream_GetVoice) {
  c.g_eax = ld32(stream_channel(c.arg(0)) + StreamChannel::kVoice);
  c.ret(0);
}

GUEST_FUNCTION(0x26A080, Stream_GetVolume) {
  c.g_eax = ld32(stream_channel(c.arg(0)) + StreamChannel::kVolume);
  c.ret(0);
}

GUEST_FUNCTION(0x26A0A0, StreamChannel_IsFinished) {
  uint32_t state = ld32(stream_channel(c.arg(0)) + StreamChannel::kState);
  c.g_eax = state == 0 || state == StreamChannel::kStateStopped ? 1 : 0;
  c.ret(0);
}

// A state of 0 is what Stream_Request looks for, so a stopped channel can be taken again at once.
GUEST_FUNCTION(0x26A0D0, Stream_Release) {
  uint32_t ch = stream_channel(c.arg(0));
  st32(ch + StreamChannel::kAutoFree, 1);
  if (ld32(ch + StreamChannel::kState) == StreamChannel::kStateStopped) {
    st32(ch + StreamChannel::kState, 0);
    st32(ch + StreamChannel::kRunning, 0);
  }
  c.ret(0);
}

// Must come after Stream_Request, which clears the gate. It may come before the start sequence
// reaches the channel, because start_prepare carries both words over.
GUEST_FUNCTION(0x26A170, Stream_OpenGate) {
  uint32_t ch = stream_channel(c.arg(0));
  st32(ch + StreamChannel::kStartGate, 1);
  st32(ch + StreamChannel::kGateValue, c.arg(1));
  c.ret(0);
}

// Takes the channel's guest address, not its index as the functions above do.
GUEST_FUNCTION(0x26A110, Stream_PauseVoice) {
  uint32_t ch = c.arg(0);
  if (ld32(ch + StreamChannel::kVoiceStarted) != 0 && ld8(ch + StreamChannel::kMusic) == 0) {
    c.icall_cdecl(site(1), guest_addr::SoundChannel_ClearPlaying, ld32(ch + StreamChannel::kVoice));
    st32(ch + StreamChannel::kVoicePaused, 1);
  }
  c.ret(0);
}

// Tests only the kMusic byte, so the voice is set playing whether or not kVoicePaused was set.
GUEST_FUNCTION(0x26A140, Stream_ResumeVoice) {
  uint32_t ch = c.arg(0);
  if (ld8(ch + StreamChannel::kMusic) == 0) {
    c.icall_cdecl(site(1), guest_addr::SoundChannel_SetPlaying, ld32(ch + StreamChannel::kVoice));
    st32(ch + StreamChannel::kVoicePaused, 0);
  }
  c.ret(0);
}

// Compares the id with the newest entry only, so an id noted further back gets a second entry. The
// table is a ring in which a new id overwrites the oldest entry.
GUEST_FUNCTION(0x269FE0, Stream_NoteResume) {
  uint32_t ch = c.arg(0);
  uint32_t id = ld32(ch + StreamChannel::kStreamId);
  int32_t index = lds32(guest_data::StreamResumeIndex);
  if (ld32(stream_resume_entry(index) + StreamResumeEntry::kId) != id) {
    ++index;
    if (index > StreamResumeEntry::kCount - 1) index = 0;
    st32(guest_data::StreamResumeIndex, static_cast<uint32_t>(index));
    st32(stream_resume_entry(index) + StreamResumeEntry::kId, id);
  }
  c.ret(0);
}

// Searches from the newest entry back and stops at the first match. With no match kReadPosition is
// untouched, which leaves the section start that start_play_position stored there.
GUEST_FUNCTION(0x26A020, Stream_FindResume) {
  uint32_t ch = c.arg(0);
  uint32_t id = ld32(ch + StreamChannel::kStreamId);
  int32_t i = lds32(guest_data::StreamResumeIndex);
  for (int32_t n = 0; n < StreamResumeEntry::kCount; ++n) {
    if (ld32(stream_resume_entry(i) + StreamResumeEntry::kId) == id) {
      st32(ch + StreamChannel::kReadPosition, ld32(stream_resume_entry(i) + StreamResumeEntry::kPosition));
      break;
    }
    --i;
    if (i < 0) i = StreamResumeEntry::kCount - 1;
  }
  c.ret(0);
}

// Skips the music pair. A stopped channel still counts until its state returns to 0.
GUEST_FUNCTION(0x26A6F0, Stream_CountBusyChannels) {
  uint32_t busy = 0;
  for (uint32_t i = StreamChannel::kMusicPair; i < StreamChannel::kCount; ++i)
    if (ld32(stream_channel(i) + StreamChannel::kState) != 0) ++busy;
  c.g_eax = busy;
  c.ret(0);
}
