// The voice engine's listener, its one-time initialisation and its engine-wide levels: the master
// level that ramps back after a temporary change, the music-class level, the faders and the
// global fade.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

// Words of the five global tables the initialisation clears, in its order.
struct LevelsTable {
  uint32_t base;
  uint32_t words;
};

constexpr int32_t kLevelsFull = 100;
constexpr int32_t kReleasedFloor = -0x40000000;
constexpr int32_t kReturnDivisor = 15;  // a fifteenth of the way back to 100 per update
constexpr int32_t kTargetDivisor = 6;   // a sixth of the way to a requested target
constexpr int32_t kFadeMaxTenths = 100;

void levels_apply_music(GuestContext& c, uint32_t ret, uint32_t engine) {
  c.g_ecx = engine;
  c.icall_cdecl(ret, guest_addr::Stream_ApplyMusicLevels);
}

}  // namespace

// (position, velocity, yAxis, zAxis, xAxis, index): the position clamped to the title's bounds.
// With one listener it drives the platform listener and is kept with its axes; with more, only
// listener slot index gets the position and the axes rest at the identity. An index outside the
// four slots is not stored (the guest would write wherever it points).
GUEST_FUNCTION(0x264E90, SoundVoiceEngine_SetListener) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  uint32_t velocity = c.arg(1);
  uint32_t y_axis = c.arg(2);
  uint32_t z_axis = c.arg(3);
  uint32_t x_axis = c.arg(4);
  int32_t index = static_cast<int32_t>(c.arg(5));
  {
    GuestLocal local(c, SoundVector3::kSize);
    GuestVec3 v{local.addr()};
    GuestVec3 in{position};
    const float low = ldf32(guest_data::ListenerClampLow);
    const float high = ldf32(guest_data::ListenerClampHigh);
    for (uint32_t i = 0; i < 3; ++i) {
      float x = in.get(i);
      if (x < low)
        x = low;
      else if (x > high)
        x = high;
      v.set(i, x);
    }
    if (lds32(self + e::kListenerCount) == 1) {
      c.vcall(site(1), self, e::kSlotSetPlatformListener, local.addr(), velocity, y_axis, z_axis,
              x_axis);
      guest_copy(self + e::kListenerPosition, local.addr(), SoundVector3::kSize);
      guest_copy(self + e::kListenerVelocity, velocity, SoundVector3::kSize);
      guest_copy(self + e::kListenerXAxis, x_axis, SoundVector3::kSize);
      guest_copy(self + e::kListenerYAxis, y_axis, SoundVector3::kSize);
      guest_copy(self + e::kListenerZAxis, z_axis, SoundVector3::kSize);
      guest_copy(self + e::kListenerPositions, local.addr(), SoundVector3::kSize);
    } else {
      guest_copy(self + e::kListenerXAxis, self + e::kListenerRows, 3 * SoundVector3::kSize);
      if (index >= 0 && index < static_cast<int32_t>(e::kListenerSlots))
        guest_copy(
            self + e::kListenerPositions + static_cast<uint32_t>(index) * SoundVector3::kSize,
            local.addr(), SoundVector3::kSize);
    }
  }
  c.ret(24);
}

// (count): above 1 the platform listener rests at the origin with the identity axes; the count
// is stored whatever it is.
GUEST_FUNCTION(0x265060, SoundVoiceEngine_SetListenerMode) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  if (count > 1) {
    uint32_t row = self + e::kListenerRows;
    c.vcall(site(1), self, e::kSlotSetPlatformListener, guest_data::ListenerZeroVector,
            guest_data::ListenerZeroVector, row + SoundVector3::kSize,
            row + 2 * SoundVector3::kSize, row);
  }
  st32(self + e::kListenerCount, static_cast<uint32_t>(count));
  c.ret(4);
}

GUEST_FUNCTION(0x2650A0, SoundVoiceEngine_SetMusicLevel) {
  uint32_t self = c.g_ecx;
  st32(self + SoundVoiceEngine::kMusicClassLevel, c.arg(0));
  levels_apply_music(c, site(1), self);
  c.ret(4);
}

// One step of the master level toward its target (back to 100 once the hold time has passed):
// a sixth of the way to a requested target, a fifteenth back to 100, at least one percent.
GUEST_FUNCTION(0x265D90, SoundVoiceEngine_UpdateMasterLevel) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, e::kSlotGetTime);
  int32_t elapsed = static_cast<int32_t>(c.g_eax - ld32(self + e::kDuckStart));
  bool released = elapsed >= kReleasedFloor && elapsed > lds32(self + e::kDuckHoldMs);
  if (released) {
    st32(self + e::kDuckTarget, kLevelsFull);
    st32(self + e::kDuckOwner, 0);
  }
  int32_t master = lds32(self + e::kMasterLevel);
  int32_t diff =
      static_cast<int32_t>(static_cast<uint32_t>(lds32(self + e::kDuckTarget) - master) << 10);
  if (diff == 0) {
    c.ret(0);
    return;
  }
  int32_t step = (diff / (released ? kReturnDivisor : kTargetDivisor)) >> 10;
  if (step == 0) step = diff > 0 ? 1 : -1;
  master += step;
  st32(self + e::kMasterLevel, static_cast<uint32_t>(master));
  int32_t secondary = master;
  if (ld32(self + e::kDuckOwnerFlag) == 0)
    secondary =
        kLevelsFull - lds32(self + e::kOtherClassLevel) * (kLevelsFull - master) / kLevelsFull;
  st32(self + e::kSecondaryLevel, static_cast<uint32_t>(secondary));
  levels_apply_music(c, site(2), self);
  c.ret(0);
}

// Both faders idle at level 0; the master applies to every voice, the music fader to every
// voice and the music streams.
GUEST_FUNCTION(0x265E80, SoundVoiceEngine_ResetFaders) {
  uint32_t self = c.g_ecx;
  for (uint32_t fader : {SoundVoiceEngine::kMasterFader, SoundVoiceEngine::kMusicFader}) {
    uint32_t f = self + fader;
    st32(f + SoundFader::kState, 0);
    st32(f + SoundFader::kLevel, 0);
    st32(f + SoundFader::kRate, 0);
    st8(f + SoundFader::kAllVoices, 1);
    st8(f + SoundFader::kMusicStreams, fader == SoundVoiceEngine::kMusicFader ? 1 : 0);
    st8(f + SoundFader::kGroup, 0);
    st8(f + SoundFader::kFadeOutEnable, 0);
  }
  c.ret(0);
}

// Once per process: the stream tables cleared, the platform set up, the key tables freed, the
// streams initialised, the levels and faders reset and the output silent. A second call logs.
GUEST_FUNCTION(0x265F10, SoundVoiceEngine_Init) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  if (ld32(guest_data::SoundEngineInitialised) != 0) {
    sound_engine_log(c, site(1), self, guest_data::TextTraceInitAgain);
    c.ret(0);
    return;
  }
  const LevelsTable tables[] = {
      {guest_data::StreamResumeTable, 80},   {guest_data::StreamRequestRing, 384},
      {guest_data::StreamChannels, 2233},    {guest_data::StreamPackets, 600},
      {guest_data::StreamTransferSlots, 70},
  };
  for (const LevelsTable& t : tables) guest_fill32(t.base, 0, t.words);
  st32(guest_data::SoundEngineInitialised, 1);
  c.vcall(site(2), self, e::kSlotSetOutputMode, ld32(self + e::kOutputMode));
  c.vcall(site(3), self, e::kSlotInitPlatform);
  c.vcall(site(4), self, e::kSlotInitVoices);
  guest_fill32(self + e::kGroupKeys, 0xFFFFFFFFu, e::kGroupCount);
  guest_fill32(self + e::kVoiceWords, 0xFFFFFFFFu, e::kVoiceCount);
  st32(self + e::kVoicePassReset, 1);
  c.icall_cdecl(site(5), guest_addr::Stream_Init);
  st32(self + e::kDuckHoldMs, 1);
  st32(self + e::kDuckTarget, kLevelsFull);
  st32(self + e::kMasterLevel, kLevelsFull);
  st32(self + e::kSecondaryLevel, kLevelsFull);
  st32(self + e::kDuckStart, 0);
  st32(self + e::kStartLoadMeter, 0);
  st32(self + e::kKeepAliveHold, 0);
  c.call_this(site(6), SoundVoiceEngine_ResetFaders, self);
  st32(self + e::kMasterTarget, 0);
  st32(self + e::kMasterOutput, 0);
  c.vcall(site(7), self, e::kSlotSetOutputLevel, 0u);
  st32(self + e::kHalving, 0);
  c.ret(0);
}

// (duration in tenths of a second, pause): the master fader fades out over the duration (1 to
// 100); without pause it takes every voice, with pause only the voices that are not exempt, and
// those marked for it are paused.
GUEST_FUNCTION(0x266CA0, SoundVoiceEngine_StartGlobalFade) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  int32_t duration = static_cast<int32_t>(c.arg(0));
  uint32_t pause = c.arg(1);
  if (ld32(self + e::kDiagFadeLog) != 0) {
    sound_engine_log(c, site(1), self, guest_data::TextTraceGlobalFade,
                     static_cast<uint32_t>(duration), pause);
  }
  st32(self + e::kGlobalHold, 1);
  uint32_t fader = self + e::kMasterFader;
  st32(fader + SoundFader::kState, static_cast<uint32_t>(SoundFader::kStateFallingOut));
  int32_t d = duration < 1 ? 1 : (duration < kFadeMaxTenths ? duration : kFadeMaxTenths);
  st32(fader + SoundFader::kRate, static_cast<uint32_t>(SoundFader::kFullLevel / (d * 100)));
  if (pause == 0) {
    st8(fader + SoundFader::kAllVoices, 1);
    c.ret(8);
    return;
  }
  st8(fader + SoundFader::kAllVoices, 0);
  for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
    uint32_t flags = ld16(ld32(v + SoundVoice::kDef) + SoundDef::kFlags);
    if ((flags & SoundDef::kFlagHoldExempt) != 0) continue;
    if ((flags & SoundDef::kFlagPauseOnFade) != 0)
      c.icall_this(site(2), guest_addr::SoundVoice_Pause, v);
    st32(v + SoundVoice::kFollowsMaster, 1);
  }
  c.ret(8);
}
