// The operations an owner steers a started channel with: play, pause, stop, rewind, restart,
// level, rate, send level, positional parameters, hold and release, and its state and position.
// Each first checks that the channel is live (a pointer whose state word, read under the sound
// lock, is not 0) and does nothing otherwise; each state change is one lock hold of its own.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_3.h"

namespace {

bool channel_live(GuestContext& c, uint32_t ret, uint32_t ch) {
  if (ch == 0) return false;
  c.icall_this(ret, guest_addr::SoundChannel_GetStateLocked, ch);
  return c.g_eax != 0;
}

// state = (state & keep) | set, in one hold of the lock.
void channel_change_state(GuestContext& c, uint32_t lock_ret, uint32_t unlock_ret, uint32_t ch,
                          uint32_t keep, uint32_t set) {
  c.icall_std(lock_ret, guest_addr::SoundSystem_Lock);
  st32(ch + SoundChannel::kState, (ld32(ch + SoundChannel::kState) & keep) | set);
  c.icall_std(unlock_ret, guest_addr::SoundSystem_Unlock);
}

// Below 0 becomes 0, above the ceiling the ceiling; anything else (a NaN too) stays.
void channel_store_level(uint32_t ch, float level) {
  float ceiling = ldf32(guest_data::FloatHundred);
  if (static_cast<double>(level) < 0.0)
    level = 0.0f;
  else if (static_cast<double>(level) > static_cast<double>(ceiling))
    level = ceiling;
  stf32(ch + SoundChannel::kLevel, level);
}

// The send level unless the argument is the keep value (a NaN is not).
void channel_store_send(GuestContext& c, uint32_t ch, float send) {
  if (static_cast<double>(send) == static_cast<double>(ldf32(guest_data::FloatMinusOne))) return;
  double v = c.fprec(static_cast<double>(send) * ldf32(guest_data::FloatHundredth));
  stf32(ch + SoundChannel::kSendLevel, static_cast<float>(v));
}

constexpr uint32_t kChannelKeepAll = 0xFFFFFFFF;
constexpr uint32_t kChannelResumeBits = SoundChannel::kStatePlaying | SoundChannel::kStateResumed;
constexpr uint32_t kChannelRestartBits = kChannelResumeBits | SoundChannel::kStateLooping;
constexpr uint32_t kChannelRewoundState = SoundChannel::kStateActive | SoundChannel::kStateLooping;

}  // namespace

// stdcall (channel): EAX = the active bit of a live channel, from a second read.
GUEST_FUNCTION(0x2632F0, SoundChannel_IsActive) {
  uint32_t ch = c.arg(0);
  uint32_t active = 0;
  if (channel_live(c, site(1), ch)) {
    c.icall_this(site(2), guest_addr::SoundChannel_GetStateLocked, ch);
    active = c.g_eax & SoundChannel::kStateActive;
  }
  c.g_eax = active;
  c.ret(4);
}

// stdcall (channel, rate).
GUEST_FUNCTION(0x263340, SoundChannel_SetRate) {
  uint32_t ch = c.arg(0);
  uint32_t rate = c.arg(1);
  if (channel_live(c, site(1), ch))
    c.icall_this(site(2), guest_addr::SoundChannel_ApplyRate, ch, rate);
  c.ret(8);
}

// stdcall (channel, level as an integer).
GUEST_FUNCTION(0x263360, SoundChannel_SetLevel) {
  uint32_t ch = c.arg(0);
  float level = static_cast<float>(static_cast<int32_t>(c.arg(1)));
  if (channel_live(c, site(1), ch)) channel_store_level(ch, level);
  c.ret(8);
}

GUEST_FUNCTION(0x2633C0, SoundChannel_Release) {
  uint32_t ch = c.arg(0);
  if (channel_live(c, site(1), ch)) st8(ch + SoundChannel::kHeld, 0);
  c.ret(4);
}

GUEST_FUNCTION(0x2633F0, SoundChannel_Hold) {
  uint32_t ch = c.arg(0);
  if (channel_live(c, site(1), ch)) st8(ch + SoundChannel::kHeld, 1);
  c.ret(4);
}

// stdcall (params): mode, position, distances, rate, level and pan, each step on a live channel.
GUEST_FUNCTION(0x263420, SoundChannel_ApplyParams) {
  uint32_t params = c.arg(0);
  uint32_t ch = ld32(params + SoundElementParams::kHandle);
  c.icall_this(site(1), guest_addr::SoundChannel_SetMode, ch,
               ld32(params + SoundElementParams::kKind));
  if (channel_live(c, site(2), ch))
    guest_copy(ch + SoundChannel::kPosition, ld32(params + SoundElementParams::kSourcePosition),
               SoundVector3::kSize);
  if (channel_live(c, site(3), ch)) {
    st32(ch + SoundChannel::kMinDistance, ld32(params + SoundElementParams::kMinDistance));
    st32(ch + SoundChannel::kMaxDistance, ld32(params + SoundElementParams::kMaxDistance));
  }
  c.icall_this(site(4), guest_addr::SoundChannel_ApplyRate, ch,
               ld32(params + SoundElementParams::kRate));
  if (channel_live(c, site(5), ch))
    channel_store_level(ch, ldf32(params + SoundElementParams::kLevel));
  double pan = c.fprec_mul(static_cast<double>(lds32(params + SoundElementParams::kPan)),
                           ldf32(guest_data::FloatHundredth));
  if (channel_live(c, site(6), ch)) stf32(ch + SoundChannel::kSideCosine, static_cast<float>(pan));
  c.ret(4);
}

// stdcall (channel, sendLevel): playing, then the send level; EAX = 0.
GUEST_FUNCTION(0x2638E0, SoundChannel_ResumeWithLevel) {
  uint32_t ch = c.arg(0);
  float send = c.arg_f32(1);
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, guest_data::TextTraceChannelResume);
  if (channel_live(c, site(2), ch)) {
    channel_change_state(c, site(3), site(4), ch, kChannelKeepAll, kChannelResumeBits);
    channel_store_send(c, ch, send);
  }
  c.g_eax = 0;
  c.ret(8);
}

// stdcall (channel): asks the mixer to finish it; EAX = 0.
GUEST_FUNCTION(0x263950, SoundChannel_Stop) {
  uint32_t ch = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, guest_data::TextTraceChannelStop);
  if (channel_live(c, site(2), ch))
    channel_change_state(c, site(3), site(4), ch, kChannelKeepAll,
                         SoundChannel::kStateStopRequested);
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x263990, SoundChannel_Pause) {
  uint32_t ch = c.arg(0);
  if (channel_live(c, site(1), ch))
    channel_change_state(c, site(2), site(3), ch, ~SoundChannel::kStatePlaying, 0);
  c.ret(4);
}

GUEST_FUNCTION(0x2639C0, SoundChannel_Resume) {
  uint32_t ch = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, guest_data::TextTraceChannelResume);
  if (channel_live(c, site(2), ch))
    channel_change_state(c, site(3), site(4), ch, kChannelKeepAll, kChannelResumeBits);
  c.ret(4);
}

// cdecl (channel): back to position 0, active and looping but not playing, its source reset.
GUEST_FUNCTION(0x263540, SoundChannel_Rewind) {
  uint32_t ch = c.arg(0);
  if (channel_live(c, site(1), ch)) {
    channel_change_state(c, site(2), site(3), ch, 0, kChannelRewoundState);
    st32(ch + SoundChannel::kSourceProgress, 0);
    st32(ch + SoundChannel::kPlayPosition, 0);
    c.vcall(site(4), ld32(ch + SoundChannel::kSource), SampleSource::kSlotReset);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x263590, SoundChannel_ClearPlaying) {
  uint32_t ch = c.arg(0);
  if (channel_live(c, site(1), ch))
    channel_change_state(c, site(2), site(3), ch, ~SoundChannel::kStatePlaying, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x2635C0, SoundChannel_SetPlaying) {
  uint32_t ch = c.arg(0);
  if (channel_live(c, site(1), ch))
    channel_change_state(c, site(2), site(3), ch, kChannelKeepAll, SoundChannel::kStatePlaying);
  c.ret(0);
}

GUEST_FUNCTION(0x2635F0, SoundChannel_SetRateDirect) {
  uint32_t ch = c.arg(0);
  uint32_t rate = c.arg(1);
  if (channel_live(c, site(1), ch))
    c.icall_this(site(2), guest_addr::SoundChannel_ApplyRate, ch, rate);
  c.ret(0);
}

GUEST_FUNCTION(0x263600, SoundChannel_SetLevelDirect) {
  uint32_t ch = c.arg(0);
  float level = static_cast<float>(static_cast<int32_t>(c.arg(1)));
  if (channel_live(c, site(1), ch)) channel_store_level(ch, level);
  c.ret(0);
}

// cdecl (channel): EAX = the play position, 0 when not live.
GUEST_FUNCTION(0x263660, SoundChannel_GetPosition) {
  uint32_t ch = c.arg(0);
  uint32_t position = 0;
  if (channel_live(c, site(1), ch)) position = ld32(ch + SoundChannel::kPlayPosition);
  c.g_eax = position;
  c.ret(0);
}

// cdecl (channel, offset, source, bytes): stream data into the channel's ring.
GUEST_FUNCTION(0x263690, SoundChannel_Feed) {
  uint32_t ch = c.arg(0);
  uint32_t offset = c.arg(1);
  uint32_t source = c.arg(2);
  uint32_t bytes = c.arg(3);
  if (channel_live(c, site(1), ch))
    c.icall_this(site(2), guest_addr::SoundChannel_WriteRing, ch, offset, source, bytes);
  c.ret(0);
}

// (sendLevel): from the start of the data, playing and looping, with the send level.
GUEST_FUNCTION(0x263820, SoundChannel_Restart) {
  uint32_t self = c.g_ecx;
  float send = c.arg_f32(0);
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, guest_data::TextTraceChannelResume);
  if (channel_live(c, site(2), self)) {
    stf32(self + SoundChannel::kGain, 0.0f);
    st32(self + SoundChannel::kSourceProgress, 0);
    st32(self + SoundChannel::kPlayPosition, 0);
    c.vcall(site(3), ld32(self + SoundChannel::kSource), SampleSource::kSlotReset);
    channel_store_send(c, self, send);
    channel_change_state(c, site(4), site(5), self, kChannelKeepAll, kChannelRestartBits);
  }
  c.ret(4);
}

// cdecl (channel, sendLevel).
GUEST_FUNCTION(0x263A00, SoundChannel_RestartDirect) {
  c.call_this(site(1), SoundChannel_Restart, c.arg(0), c.arg(1));
  c.ret(0);
}
