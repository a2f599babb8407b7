// The level faders: the per-update step of the all-sounds, music and group faders, the end
// action at the bottom of a fall, and the two fade-in commands.
#include "runtime/core/guest.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr int32_t kFaderTimeMin = 1;
constexpr int32_t kFaderTimeMax = 100;
constexpr int32_t kFaderMsPerTime = 100;  // a fade time counts tenths of a second

// Gives the level gained per millisecond for a rise from 0 to full. With a full level of
// 10,000,000, time 3 gives 10,000,000 / 300 = 33,333. The lower clamp also keeps the divisor from
// being zero for time 0.
int32_t fader_fade_in_rate(int32_t time) {
  if (time < kFaderTimeMin) time = kFaderTimeMin;
  if (time > kFaderTimeMax) time = kFaderTimeMax;
  return SoundFader::kFullLevel / (time * kFaderMsPerTime);
}

}  // namespace

namespace {

// The common start of both fade-ins: a fade-out still running has its end action run now
// (logged in diagnostics mode), then the fader rises at the rate of the time.
void fader_begin_fade_in(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t fader,
                         int32_t time, uint32_t cut_text) {
  // The end action has to run before the state changes hands to the rise, or the voices or music
  // it acts on would be left as the fall had them. The argument is -1 because neither caller's
  // fader belongs to a group. Calls here use sites 2 and 3 of the caller, and both callers use 1
  // and 4.
  if (lds32(fader + SoundFader::kState) == SoundFader::kStateFallingOut) {
    c.call_this(site(2), SoundFader_Finish, fader, 0xFFFFFFFFu);
    if (ld32(self + SoundVoiceEngine::kDiagFlags) != 0)
      sound_engine_log(c, site(3), self, cut_text);
  }
  // The level is not touched, so a rise that cuts a fall short starts from the level the fall had
  // reached.
  st32(fader + SoundFader::kState, 1);
  st32(fader + SoundFader::kRate, static_cast<uint32_t>(fader_fade_in_rate(time)));
}

}  // namespace

// (argument: a group index or -1): the end action chosen by the flag bytes.
GUEST_FUNCTION(0x2673B0, SoundFader_Finish) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  // Without the group byte, the two flags pick one of four actions: neither pauses the marked
  // voices, music alone pauses the music, all-voices alone requests a stop of the active voices,
  // and both together stop the music. The group byte overrides them.
  bool stop = ld8(self + SoundFader::kAllVoices) != 0;
  bool music = ld8(self + SoundFader::kMusicStreams) != 0;
  if (ld8(self + SoundFader::kGroup) != 0) {
    c.icall_this(site(1), guest_addr::SoundVoiceEngine_StopGroup, engine, arg);
  } else if (!stop && !music) {
    // The link is read after the pause returns, so pausing must not take the voice out of this
    // list.
    for (uint32_t v = ld32(engine + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext))
      if (ld32(v + SoundVoice::kFollowsMaster) != 0)
        c.icall_this(site(2), guest_addr::SoundVoice_Pause, v);
  } else if (!stop) {
    c.icall_std(site(3), guest_addr::Stream_PauseMusic);
  } else if (!music) {
    for (uint32_t v = ld32(engine + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext))
      st32(v + SoundVoice::kStopRequest, 1);
  } else {
    c.icall_std(site(4), guest_addr::Stream_StopMusic);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x267440, SoundFader_Step) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  int32_t state = lds32(self + SoundFader::kState);
  // The product is unsigned, so a large one wraps instead of being undefined. Rate 10 over a 16 ms
  // frame gives 160.
  uint32_t change = ld32(self + SoundFader::kRate) * ld32(engine + SoundVoiceEngine::kFrameTime);
  if (state == 1) {
    int32_t level = static_cast<int32_t>(ld32(self + SoundFader::kLevel) + change);
    st32(self + SoundFader::kLevel, static_cast<uint32_t>(level));
    // A level of exactly full is not above it, so the fader stays in state 1 and goes idle on the
    // following step.
    if (level > SoundFader::kFullLevel) {
      st32(self + SoundFader::kLevel, SoundFader::kFullLevel);
      st32(self + SoundFader::kState, 0);
    }
  } else if (state != 0) {
    // A group fader with kFadeOutEnable set waits while the master fader falls. The first step it
    // does take clears the byte, so a later master fall cannot hold it again.
    bool held = ld8(self + SoundFader::kGroup) != 0 && ld8(self + SoundFader::kFadeOutEnable) != 0 &&
                lds32(engine + SoundVoiceEngine::kMasterFader + SoundFader::kState) ==
                    SoundFader::kStateFallingOut;
    if (!held) {
      st8(self + SoundFader::kFadeOutEnable, 0);
      int32_t level = static_cast<int32_t>(ld32(self + SoundFader::kLevel) - change);
      st32(self + SoundFader::kLevel, static_cast<uint32_t>(level));
      // Reaching exactly 0 does not end the fall; the next step does, and with rate 0 that never
      // happens. The state is cleared before the end action, which therefore meets an idle fader.
      if (level < 0) {
        st32(self + SoundFader::kLevel, 0);
        st32(self + SoundFader::kState, 0);
        c.call_this(site(1), SoundFader_Finish, self, arg);
      }
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x267C40, SoundVoiceEngine_StepFaders) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  // The master fader goes first because the request below and the held group faders both test its
  // state, and so see the result of this update.
  c.call_this(site(1), SoundFader_Step, self + e::kMasterFader, 0xFFFFFFFFu);
  c.call_this(site(2), SoundFader_Step, self + e::kMusicFader, 0xFFFFFFFFu);
  // A waiting request moves on once the master fader is not falling out; until then it stays in
  // kFadeRequestNext.
  if (ld32(self + e::kFadeRequestNext) != 0 &&
      lds32(self + e::kMasterFader + SoundFader::kState) != SoundFader::kStateFallingOut) {
    st32(self + e::kFadeRequest, 1);
    st32(self + e::kFadeRequestNext, 0);
  }
  for (uint32_t i = 0; i < e::kGroupCount; ++i) {
    uint32_t g = self + e::kGroups + i * SoundGroup::kSize;
    // The index goes along as the argument because SoundFader_Finish hands it to StopGroup.
    if (ld32(g + SoundGroup::kLoaded) != 0)
      c.call_this(site(3), SoundFader_Step, g + SoundGroup::kFader, i);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x267CC0, SoundVoiceEngine_FadeInAll) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  int32_t time = static_cast<int32_t>(c.arg(0));
  uint32_t fader = self + e::kMasterFader;
  if (ld32(self + e::kDiagFadeLog) != 0)
    sound_engine_log(c, site(1), self, guest_data::TextLogFadeInAll);
  st32(self + e::kGlobalHold, 0);
  // This must come before the loop: a cut fade-out may pause the marked voices, and the loop then
  // resumes those same voices and removes their marks. In the reverse order they would stay
  // paused.
  fader_begin_fade_in(c, site, self, fader, time, guest_data::TextLogFadeOutCut);
  for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
    if (ld32(v + SoundVoice::kFollowsMaster) == 0) continue;
    c.icall_this(site(4), guest_addr::SoundVoice_Resume, v);
    st32(v + SoundVoice::kFollowsMaster, 0);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x267DA0, SoundVoiceEngine_FadeInMusic) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  int32_t time = static_cast<int32_t>(c.arg(0));
  uint32_t fader = self + e::kMusicFader;
  if (ld32(self + e::kDiagFadeLog) != 0)
    sound_engine_log(c, site(1), self, guest_data::TextLogFadeInMusic);
  fader_begin_fade_in(c, site, self, fader, time, guest_data::TextLogMusicFadeOutCut);
  // On the music fader a set kAllVoices means that the fall ends by stopping the music, not
  // pausing it, so there is nothing to resume.
  if (ld8(fader + SoundFader::kAllVoices) == 0) c.icall_std(site(4), guest_addr::Stream_ResumeMusic);
  c.ret(4);
}
