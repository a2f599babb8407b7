// The voice engine's command methods that change engine words or walk the active voices, the
// small operations beside them (bank key table, sound lookups, options), and the per-update step
// of the master output level.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kAnySound = 0xFFFFFFFF;
constexpr int32_t kMasterRiseLimit = 16;
constexpr int32_t kMasterFallLimit = -4;
constexpr int32_t kStatusLogPeriod = 60;
constexpr int32_t kFadeTimeMax = 100;

// (voice +812 = handle or handle 0) and (voice +16 = id or id -1).
bool command_matches(uint32_t v, uint32_t handle, uint32_t id) {
  return (ld32(v + SoundVoice::kOwnerHandle) == handle || handle == 0) &&
         (ld32(v + SoundVoice::kSoundId) == id || id == kAnySound);
}

// Every active voice matching (handle, id), in list order.
template <typename F>
void command_walk(uint32_t engine, uint32_t handle, uint32_t id, F change) {
  for (uint32_t v = ld32(engine + SoundVoiceEngine::kActiveHead); v != 0;
       v = ld32(v + SoundVoice::kNext))
    if (command_matches(v, handle, id)) change(v);
}

// A fade time clamped to 1..100 tenths of a second, as a fader rate per millisecond.
int32_t command_fade_rate(int32_t time) {
  int32_t t = time < 1 ? 1 : (time < kFadeTimeMax ? time : kFadeTimeMax);
  return SoundFader::kFullLevel / (t * 100);
}

float command_clamp(float x) {
  float low = ldf32(guest_data::ListenerClampLow);
  float high = ldf32(guest_data::ListenerClampHigh);
  if (x < low) return low;
  if (x > high) return high;
  return x;
}

}  // namespace

// (key): EAX = the group slot holding key, else the first free slot (-1) now holding it, else -1.
GUEST_FUNCTION(0x263CE0, SoundVoiceEngine_FindOrAddBankKey) {
  uint32_t keys = c.g_ecx + SoundVoiceEngine::kGroupKeys;
  uint32_t key = c.arg(0);
  uint32_t found = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < SoundVoiceEngine::kGroupCount && found == 0xFFFFFFFFu; ++i)
    if (ld32(keys + 4 * i) == key) found = i;
  for (uint32_t i = 0; i < SoundVoiceEngine::kGroupCount && found == 0xFFFFFFFFu; ++i) {
    if (ld32(keys + 4 * i) == 0xFFFFFFFFu) {
      st32(keys + 4 * i, key);
      found = i;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

GUEST_FUNCTION(0x263D30, SoundVoiceEngine_SetImmediateMode) {
  st32(c.g_ecx + SoundVoiceEngine::kImmediateMode, c.arg(0));
  c.ret(4);
}

// (groupIndex, sampleIndex): EAX = the sound ID of the group's first definition that plays the
// sample, or 0; definitions whose entries are sound references are skipped.
GUEST_FUNCTION(0x263D40, SoundVoiceEngine_FindSoundForSample) {
  uint32_t g = c.g_ecx + SoundVoiceEngine::kGroups + c.arg(0) * SoundGroup::kSize;
  int32_t sample = static_cast<int32_t>(c.arg(1));
  int32_t count = lds32(g + SoundGroup::kEntryCount);
  uint32_t entries = ld32(g + SoundGroup::kEntries);
  uint32_t found = 0;
  for (int32_t i = 0; i < count && found == 0; ++i) {
    uint32_t entry = entries + static_cast<uint32_t>(i) * SoundIdEntry::kSize;
    uint32_t def = ld32(g + SoundGroup::kIdBlock) + ld32(entry + SoundIdEntry::kOffset);
    if ((ld8(def + SoundDef::kFlagByte) & SoundDef::kByteLayersNotCounted) != 0) continue;
    int32_t n = lds16(def + SoundDef::kEntryCount);
    for (int32_t j = 0; j < n && found == 0; ++j) {
      int32_t index =
          lds16(def + SoundDef::kEntries + static_cast<uint32_t>(j) * SoundEntry::kSize +
                SoundEntry::kSampleIndex);
      if (index >= 0 && index == sample) found = ld32(entry + SoundIdEntry::kId);
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// (w0 .. w6): the seven option words.
GUEST_FUNCTION(0x263E20, SoundVoiceEngine_SetOptions) {
  for (uint32_t i = 0; i < SoundVoiceEngine::kOptionWords; ++i)
    st32(c.g_ecx + SoundVoiceEngine::kDiagFlags + 4 * i, c.arg(i));
  c.ret(28);
}

// (level, -, value): the master target clamped to 0..100, and the third word.
GUEST_FUNCTION(0x263EA0, SoundVoiceEngine_SetMasterTarget) {
  int32_t level = static_cast<int32_t>(c.arg(0));
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  st32(c.g_ecx + SoundVoiceEngine::kMasterTarget, static_cast<uint32_t>(level));
  st32(c.g_ecx + SoundVoiceEngine::kHalving, c.arg(2));
  c.ret(12);
}

// The output level moves toward its target (up 16, down 4 at most per update) and goes out
// scaled by the master fader; a status log every 62 updates when switched on.
GUEST_FUNCTION(0x263EE0, SoundVoiceEngine_StepMasterLevel) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  int32_t output = lds32(self + e::kMasterOutput);
  int32_t delta = lds32(self + e::kMasterTarget) - output;
  if (delta > kMasterRiseLimit) delta = kMasterRiseLimit;
  if (delta < kMasterFallLimit) delta = kMasterFallLimit;
  output += delta;
  st32(self + e::kMasterOutput, static_cast<uint32_t>(output));
  int32_t product = static_cast<int32_t>(ld32(self + e::kMasterFader + SoundFader::kLevel) *
                                         static_cast<uint32_t>(output));
  c.vcall(site(1), self, e::kSlotSetOutputLevel,
          static_cast<uint32_t>(product / SoundFader::kFullLevel));
  if (ld32(self + e::kDiagMasterLog) != 0) {
    int32_t old = lds32(guest_data::SoundLogCountdown);
    st32(guest_data::SoundLogCountdown, static_cast<uint32_t>(old - 1));
    if (old < 0) {
      sound_engine_log(c, site(2), self, guest_data::TextTraceMasterTarget,
                       ld32(self + e::kMasterTarget), ld32(self + e::kHalving));
      sound_engine_log(c, site(3), self, guest_data::TextTraceMasterLevels,
                       ld32(self + e::kMusicClassLevel), ld32(self + e::kOtherClassLevel),
                       ld32(self + e::kOutputMode));
      st32(guest_data::SoundLogCountdown, kStatusLogPeriod);
    }
  }
  c.ret(0);
}

// stdcall (time): the fader rate for a fade time in tenths of a second (1..100).
GUEST_FUNCTION(0x263FB0, SoundFader_RateForTime) {
  c.g_eax = static_cast<uint32_t>(command_fade_rate(static_cast<int32_t>(c.arg(0))));
  c.ret(4);
}

GUEST_FUNCTION(0x263FF0, SoundVoiceEngine_SetSignalFlag) {
  st32(c.g_ecx + SoundVoiceEngine::kFadeRequest, 1);
  c.ret(0);
}

// While the master fader fades out the clear is deferred: the fader step raises the flag again.
GUEST_FUNCTION(0x264000, SoundVoiceEngine_ClearSignalFlag) {
  uint32_t self = c.g_ecx;
  if (lds32(self + SoundVoiceEngine::kMasterFader + SoundFader::kState) ==
      SoundFader::kStateFallingOut)
    st32(self + SoundVoiceEngine::kFadeRequestNext, 1);
  else
    st32(self + SoundVoiceEngine::kFadeRequest, 0);
  c.ret(0);
}

// (time, resumeStreams): the music fader fades out over the time; without resumeStreams the
// music streams are kept from resuming.
GUEST_FUNCTION(0x264020, SoundVoiceEngine_FadeOutMusic) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t time = c.arg(0);
  uint32_t resume = c.arg(1);
  if (ld32(self + e::kDiagFadeLog) != 0) {
    sound_engine_log(c, site(1), self, guest_data::TextTraceMusicFade, time, resume);
  }
  uint32_t fader = self + e::kMusicFader;
  st32(fader + SoundFader::kState, static_cast<uint32_t>(SoundFader::kStateFallingOut));
  st32(fader + SoundFader::kRate,
       static_cast<uint32_t>(command_fade_rate(static_cast<int32_t>(time))));
  st8(fader + SoundFader::kAllVoices, resume == 0 ? 1 : 0);  // the music fader's: streams stay
  c.ret(8);
}

GUEST_FUNCTION(0x264200, SoundVoiceEngine_SetValue528) {
  st32(c.g_ecx + SoundVoiceEngine::kOtherClassLevel, c.arg(0));
  c.ret(4);
}

// (position, vector, handle, soundId): the clamped position and vector on every matching voice.
GUEST_FUNCTION(0x264210, SoundVoiceEngine_SetSoundPosition) {
  GuestVec3 pos_in{c.arg(0)};
  GuestVec3 vec_in{c.arg(1)};
  float pos[3], vec[3];
  for (uint32_t i = 0; i < 3; ++i) {
    pos[i] = pos_in.get(i);
    vec[i] = vec_in.get(i);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    pos[i] = command_clamp(pos[i]);
    vec[i] = command_clamp(vec[i]);
  }
  command_walk(c.g_ecx, c.arg(2), c.arg(3), [&](uint32_t v) {
    GuestVec3 source{v + SoundVoice::kSourcePosition};
    GuestVec3 position{v + SoundVoice::kPosition};
    GuestVec3 second{v + SoundVoice::kSecondVector};
    for (uint32_t i = 0; i < 3; ++i) {
      source.set(i, pos[i]);
      position.set(i, pos[i]);
      second.set(i, vec[i]);
    }
  });
  c.ret(16);
}

// (mode): kept in the engine, then the platform's SetOutputMode with the same argument.
GUEST_FUNCTION(0x264390, SoundVoiceEngine_SetOutputMode) {
  uint32_t self = c.g_ecx;
  st32(self + SoundVoiceEngine::kOutputMode, c.arg(0));
  c.ijump(ld32(ld32(self) + 4 * SoundVoiceEngine::kSlotSetOutputMode), 4);
}

// (handle, soundId): every matching voice is asked to stop; a sound ID is taken without its class.
GUEST_FUNCTION(0x2643C0, SoundVoiceEngine_StopSounds) {
  uint32_t id = c.arg(1);
  if (id != kAnySound) id &= kSoundId24Mask;
  command_walk(c.g_ecx, c.arg(0), id, [](uint32_t v) { st32(v + SoundVoice::kStopRequest, 1); });
  c.ret(8);
}

// (value, handle, soundId): the level of every matching voice (the ID compared whole).
GUEST_FUNCTION(0x264410, SoundVoiceEngine_SetSoundLevel) {
  uint32_t value = c.arg(0);
  command_walk(c.g_ecx, c.arg(1), c.arg(2),
               [value](uint32_t v) { st32(v + SoundVoice::kLevel, value); });
  c.ret(12);
}

// (value, handle, soundId): the pitch offset of every matching voice.
GUEST_FUNCTION(0x264450, SoundVoiceEngine_SetSoundValue820) {
  uint32_t value = c.arg(0);
  command_walk(c.g_ecx, c.arg(1), c.arg(2),
               [value](uint32_t v) { st32(v + SoundVoice::kPitchOffset, value); });
  c.ret(12);
}

GUEST_FUNCTION(0x264620, SoundVoiceEngine_AdvanceBankRequest) {
  uint32_t self = c.g_ecx;
  st32(self + SoundVoiceEngine::kBankRingRead,
       (ld32(self + SoundVoiceEngine::kBankRingRead) + 1) % SoundVoiceEngine::kBankRingLength);
  st32(self + SoundVoiceEngine::kBankStep, 0);
  c.ret(0);
}

// Every voice asked to stop, the streams stopped, the platform suspended; whether music played
// is kept for the resume.
GUEST_FUNCTION(0x2647A0, SoundVoiceEngine_SuspendAll) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext))
    st32(v + SoundVoice::kStopRequest, 1);
  c.icall_cdecl(site(1), guest_addr::Stream_StopAll);
  c.vcall(site(2), self, e::kSlotSuspendPlatform);
  st32(self + e::kMusicWasPlaying, ld32(self + e::kMusicPlaying));
  c.ret(0);
}

// The platform resumed; music that played at the suspend is requested again.
GUEST_FUNCTION(0x2647E0, SoundVoiceEngine_ResumeAll) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, SoundVoiceEngine::kSlotResumePlatform);
  if (ld32(self + SoundVoiceEngine::kMusicWasPlaying) != 0) {
    st32(guest_data::SoundMusicRequest, 1);
    st32(guest_data::SoundMusicRestart, 0);
  }
  c.ret(0);
}
