// The stream channels' controls: stopping one channel, the music pair or all of them, pausing
// and resuming the music pair, the running test, and the music pair's level once per update.
#include "runtime/core/guest.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

// The countdown is reloaded with 60 and logs when it drops below 0, that is on the 61st pass. Both
// music channels count down the same word, so with both live it falls twice per update.
constexpr int32_t kControlsLogPeriod = 60;

// The index must be below kCount (7); a larger one gives an address past the last record.
uint32_t controls_channel(uint32_t index) {
  return guest_data::StreamChannels + index * StreamChannel::kSize;
}

// Playing: started past the queue, not stopped, and running.
bool controls_live(uint32_t ch) {
  uint32_t state = ld32(ch + StreamChannel::kState);
  return state != 0 && state != StreamChannel::kStateQueued && state != StreamChannel::kStateStopped &&
         ld32(ch + StreamChannel::kRunning) != 0;
}

}  // namespace

// A queued channel is stopped on the spot. Any other only gets a stop request: its state and
// running flag stay as they are, so Stream_IsActive can still answer 1 after this call.
GUEST_FUNCTION(0x26B140, Stream_Stop) {
  uint32_t index = c.arg(0);
  uint32_t ch = controls_channel(index);
  if (ld32(ch + StreamChannel::kState) == StreamChannel::kStateQueued) {
    uint32_t request = guest_data::StreamRequestRing +
                       ld32(ch + StreamChannel::kRequestIndex) * StreamRequest::kSize;
    // The ring entry and the channel are both marked, and the early return leaves kStopRequested
    // untouched.
    st32(request + StreamRequest::kState, StreamRequest::kStateCancelled);
    st32(ch + StreamChannel::kState, StreamChannel::kStateStopped);
    c.ret(0);
    return;
  }
  st32(ch + StreamChannel::kStopRequested, 1);
  uint32_t slot = guest_data::StreamTransferSlots + index * StreamTransferSlot::kSize;
  st32(slot + StreamTransferSlot::kState, 0);
  st32(slot + StreamTransferSlot::kInFlight, 0);
  st32(ch + StreamChannel::kStartGate, 0);
  if (ld32(ch + StreamChannel::kVoiceStarted) != 0) {
    uint32_t voice = ld32(ch + StreamChannel::kVoice);
    c.icall_cdecl(site(1), guest_addr::SoundChannel_SetRateDirect, voice,
                  ld32(ch + StreamChannel::kSampleRate));
    // The same byte is kVoiceHeld, so a held voice gets its play bit back here. Clearing
    // kVoicePaused as well keeps the next test from setting the bit a second time.
    if (ld8(ch + StreamChannel::kMusic) != 0) {
      st8(ch + StreamChannel::kMusic, 0);
      c.icall_cdecl(site(2), guest_addr::SoundChannel_SetPlaying, voice);
      st32(ch + StreamChannel::kVoicePaused, 0);
    }
    // Both fields are read afresh, so this runs only for a voice that was paused but not held.
    if (ld32(ch + StreamChannel::kVoicePaused) != 0 && ld8(ch + StreamChannel::kMusic) == 0) {
      c.icall_cdecl(site(3), guest_addr::SoundChannel_SetPlaying, voice);
      st32(ch + StreamChannel::kVoicePaused, 0);
    }
    c.icall_cdecl(site(4), guest_addr::SoundChannel_SetLevelDirect, voice, 0u);
    c.icall_cdecl(site(5), guest_addr::SoundChannel_Rewind, voice);
    st32(ch + StreamChannel::kVoiceStarted, 0);
  }
  c.ret(0);
}

// Each live music channel's level is the product of the engine levels and its own volumes,
// squared, then scaled by the channel's fade and the engine's music fader.
GUEST_FUNCTION(0x26B200, Stream_ApplyMusicLevels) {
  namespace e = SoundVoiceEngine;
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  for (uint32_t i = 0; i < StreamChannel::kMusicPair; ++i) {
    uint32_t ch = controls_channel(i);
    uint32_t state = ld32(ch + StreamChannel::kState);
    // The same condition as controls_live: states 0 and 1 are free and queued.
    if (state <= 1 || state == StreamChannel::kStateStopped || ld32(ch + StreamChannel::kRunning) == 0)
      continue;
    int32_t b = lds32(engine + e::kSecondaryLevel) * lds32(engine + e::kMusicClassLevel) *
                lds32(ch + StreamChannel::kStreamVolume) / 10000;
    int32_t t = b * lds32(ch + StreamChannel::kVolume) / 100;
    // Squaring makes low volumes drop faster: a t of 50 gives 25, and below 10 the integer
    // division gives 0. With t at most 100 and a full level of 10,000,000, as in the tests, the
    // next product peaks at 1,000,000,000 and still fits 32 bits.
    int32_t q = t * t / 100;
    int32_t f = q * lds32(ch + StreamChannel::kFadeLevel) / SoundFader::kFullLevel;
    int32_t level = f * lds32(engine + e::kMusicFader + SoundFader::kLevel) / SoundFader::kFullLevel;
    // The order matters: a paused voice is silenced first, and the full-level switch then
    // overrides even that.
    if (ld32(ch + StreamChannel::kVoicePaused) != 0) level = 0;
    if (ld32(engine + e::kAllLevelsFull) != 0) level = 100;
    if (ld32(engine + e::kDiagMasterLog) != 0) {
      int32_t left = lds32(guest_data::StreamLevelLogCountdown) - 1;
      st32(guest_data::StreamLevelLogCountdown, static_cast<uint32_t>(left));
      if (left < 0) {
        sound_engine_log(c, site(1), engine, guest_data::TextLogStreamLevel,
                         static_cast<uint32_t>(level), ld32(ch + StreamChannel::kStreamVolume));
        st32(guest_data::StreamLevelLogCountdown, kControlsLogPeriod);
      }
    }
    c.icall_cdecl(site(2), guest_addr::SoundChannel_SetLevelDirect, ld32(ch + StreamChannel::kVoice),
                  static_cast<uint32_t>(level));
  }
  c.ret(0);
}

namespace {

// A stop by one of the stop-all routines: the stop, the mark, and a stopped channel freed.
void controls_stop_marked(GuestContext& c, uint32_t ret, uint32_t index) {
  c.call_cdecl(ret, Stream_Stop, index);
  uint32_t ch = controls_channel(index);
  st32(ch + StreamChannel::kStopAllMark, 1);
  // A queued channel is at 12 after the stop and is freed at once. A running one keeps its state,
  // since its stop is only requested, and carries the mark.
  if (ld32(ch + StreamChannel::kState) == StreamChannel::kStateStopped) {
    st32(ch + StreamChannel::kState, 0);
    st32(ch + StreamChannel::kRunning, 0);
  }
}

}  // namespace

GUEST_FUNCTION(0x26B340, Stream_StopMusic) {
  for (uint32_t i = 0; i < StreamChannel::kMusicPair; ++i) controls_stop_marked(c, site(1), i);
  // Without this the next SoundVoiceEngine_SwitchMusic would still serve the waiting request and
  // start music again.
  st32(guest_data::SoundMusicRequest + SoundMusicRequest::kPending, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x26B460, Stream_StopAll) {
  c.call(site(1), Stream_StopMusic);
  for (uint32_t i = StreamChannel::kMusicPair; i < StreamChannel::kCount; ++i)
    controls_stop_marked(c, site(2), i);
  c.ret(0);
}

// Pauses are not counted: a second call repeats the same writes, and one Stream_ResumeMusic ends
// them.
GUEST_FUNCTION(0x26B390, Stream_PauseMusic) {
  for (uint32_t i = 0; i < StreamChannel::kMusicPair; ++i) {
    uint32_t ch = controls_channel(i);
    if (!controls_live(ch) || ld32(ch + StreamChannel::kVoiceStarted) == 0) continue;
    uint32_t voice = ld32(ch + StreamChannel::kVoice);
    c.icall_cdecl(site(1), guest_addr::SoundChannel_SetLevelDirect, voice, 0u);
    // A held voice already has its play bit clear, so it is only silenced and marked; kVoicePaused
    // stays 0 for it.
    if (ld8(ch + StreamChannel::kMusic) == 0) {
      c.icall_cdecl(site(2), guest_addr::SoundChannel_ClearPlaying, voice);
      st32(ch + StreamChannel::kVoicePaused, 1);
    }
    st32(ch + StreamChannel::kPausedByMusic, 1);
  }
  c.ret(0);
}

// Only channels marked by Stream_PauseMusic are touched. The level is not restored here;
// Stream_ApplyMusicLevels sets it on its next run.
GUEST_FUNCTION(0x26B400, Stream_ResumeMusic) {
  for (uint32_t i = 0; i < StreamChannel::kMusicPair; ++i) {
    uint32_t ch = controls_channel(i);
    if (!controls_live(ch) || ld32(ch + StreamChannel::kPausedByMusic) == 0) continue;
    // A held voice must stay held, so its play bit is not set.
    if (ld8(ch + StreamChannel::kMusic) == 0) {
      c.icall_cdecl(site(1), guest_addr::SoundChannel_SetPlaying, ld32(ch + StreamChannel::kVoice));
      st32(ch + StreamChannel::kVoicePaused, 0);
    }
    st32(ch + StreamChannel::kPausedByMusic, 0);
  }
  c.ret(0);
}

// Answers 1 in g_eax for a running channel in a state other than 0, 1 or 12, and 0 otherwise.
GUEST_FUNCTION(0x26B4B0, Stream_IsActive) {
  uint32_t ch = controls_channel(c.arg(0));
  uint32_t state = ld32(ch + StreamChannel::kState);
  c.g_eax = state >= 2 && state != StreamChannel::kStateStopped && ld32(ch + StreamChannel::kRunning) != 0;
  c.ret(0);
}
