// Sound cues: the handle records behind a voice's layers, each a nested voice, a stream or a
// platform voice, with the operations that hide the three kinds; and the voice-level operations
// built on them (start, pause, resume, release, stop a group, find the top-level voice), and the
// sound system's own random draw.
#include "runtime/core/guest.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace {

enum class CueKind { kNested, kStream, kPlatform };

CueKind cue_kind(uint32_t cue) {
  if (ld32(cue + SoundCue::kNested) != 0) return CueKind::kNested;
  if (ld32(cue + SoundCue::kStream) != 0) return CueKind::kStream;
  return CueKind::kPlatform;
}

uint32_t cue_handle(uint32_t cue) { return ld32(cue + SoundCue::kHandle); }
uint32_t cue_engine() { return ld32(guest_data::SoundVoiceEngineInstance); }
uint32_t layer_slot(uint32_t voice, uint32_t k) {
  return voice + SoundVoice::kLayers + k * SoundLayer::kSize;
}

// The engine's Log slot: variadic, the caller pushes the engine and the format and removes them.
// EAX = the active nested voice of a handle, or 0.
uint32_t cue_nested_voice(GuestContext& c, uint32_t ret, uint32_t handle) {
  c.icall_this(ret, guest_addr::SoundVoiceEngine_FindVoiceByHandle, cue_engine(), handle);
  return c.g_eax;
}

// Whether a platform voice still plays.
bool cue_platform_playing(GuestContext& c, uint32_t ret, uint32_t handle) {
  c.vcall(ret, cue_engine(), SoundVoiceEngine::kSlotIsPlatformVoicePlaying, handle);
  return c.g_eax != 0;
}

}  // namespace

// ECX = the first cue: EAX = the first free one, taken, or 0 when all 100 are in use.
GUEST_FUNCTION(0x265AE0, SoundCue_Alloc) {
  uint32_t table = c.g_ecx;
  uint32_t found = 0;
  for (uint32_t i = 0; i < SoundVoiceEngine::kCueCount && found == 0; ++i) {
    uint32_t cue = table + i * SoundCue::kSize;
    if (ld32(cue + SoundCue::kInUse) != 0) continue;
    st32(cue + SoundCue::kInUse, 1);
    st32(cue + SoundCue::kStream, 0);
    st32(cue + SoundCue::kNested, 0);
    found = cue;
  }
  c.g_eax = found;
  c.ret(0);
}

// ECX = the cue table; (samples, index, streamArg, -, -, kind): a stream for a negative index,
// else a platform voice for the index's sample record; EAX = its new cue, or 0.
GUEST_FUNCTION(0x265B10, SoundVoiceEngine_CreateCue) {
  uint32_t table = c.g_ecx;
  uint32_t samples = c.arg(0);
  int32_t index = static_cast<int32_t>(c.arg(1));
  uint32_t stream_arg = c.arg(2);
  uint32_t kind = c.arg(5);
  uint32_t handle;
  if (index < 0) {
    c.icall_cdecl(site(1), guest_addr::Stream_Request, static_cast<uint32_t>(index), stream_arg,
                  0u);
    handle = c.g_eax;
  } else {
    c.vcall(site(2), cue_engine(), SoundVoiceEngine::kSlotCreatePlatformVoice,
            samples + static_cast<uint32_t>(index) * SoundSampleRecord::kSize, kind);
    handle = c.g_eax;
    if (handle != 0xFFFFFFFFu)
      c.icall_cdecl(site(3), guest_addr::EmptyFunction, guest_data::TextTraceCreatePlatformVoice,
                    handle);
  }
  uint32_t cue = 0;
  if (handle != 0xFFFFFFFFu) {
    c.call_this(site(4), SoundCue_Alloc, table);
    cue = c.g_eax;
    if (cue != 0) {
      st32(cue + SoundCue::kHandle, handle);
      if (index < 0) st32(cue + SoundCue::kStream, 1);
    }
  }
  c.g_eax = cue;
  c.ret(24);
}

// (flags): starts a stream's gate or plays a platform voice; a nested layer plays by itself.
GUEST_FUNCTION(0x265BA0, SoundCue_Play) {
  uint32_t cue = c.g_ecx;
  uint32_t flags = c.arg(0);
  if (cue != 0) {
    CueKind kind = cue_kind(cue);
    if (kind == CueKind::kStream)
      c.icall_cdecl(site(1), guest_addr::Stream_OpenGate, cue_handle(cue), flags);
    else if (kind == CueKind::kPlatform)
      c.vcall(site(2), cue_engine(), SoundVoiceEngine::kSlotPlayPlatformVoice, cue_handle(cue),
              flags);
  }
  c.ret(4);
}

// Releases what the cue stands for and frees it.
GUEST_FUNCTION(0x265BF0, SoundCue_Release) {
  uint32_t cue = c.g_ecx;
  if (cue == 0) {
    c.ret(0);
    return;
  }
  uint32_t handle = cue_handle(cue);
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, guest_data::TextTraceCueRelease, handle);
  switch (cue_kind(cue)) {
    case CueKind::kNested: {
      uint32_t v = cue_nested_voice(c, site(2), handle);
      if (v != 0) st32(v + SoundVoice::kStopRequest, 1);
      break;
    }
    case CueKind::kStream:
      c.icall_cdecl(site(3), guest_addr::Stream_Release, handle);
      break;
    case CueKind::kPlatform:
      c.vcall(site(4), cue_engine(), SoundVoiceEngine::kSlotFreePlatformVoice, handle);
      break;
  }
  st32(cue + SoundCue::kInUse, 0);
  c.ret(0);
}

// EAX non-zero while what the cue stands for plays; 0 for no cue.
GUEST_FUNCTION(0x265C70, SoundCue_IsPlaying) {
  uint32_t cue = c.g_ecx;
  uint32_t playing = 0;
  if (cue != 0) {
    switch (cue_kind(cue)) {
      case CueKind::kNested:
        playing = cue_nested_voice(c, site(1), cue_handle(cue));
        break;
      case CueKind::kStream:
        c.icall_cdecl(site(2), guest_addr::Stream_IsActive, cue_handle(cue));
        playing = c.g_eax;
        break;
      case CueKind::kPlatform:
        c.vcall(site(3), cue_engine(), SoundVoiceEngine::kSlotIsPlatformVoicePlaying,
                cue_handle(cue));
        playing = c.g_eax;
        break;
    }
  }
  c.g_eax = playing;
  c.ret(0);
}

// (level 0..100): the square law, on a playing stream's channel or platform voice.
GUEST_FUNCTION(0x265CC0, SoundCue_SetLevel) {
  uint32_t cue = c.g_ecx;
  int32_t level = static_cast<int32_t>(c.arg(0));
  if (cue != 0) {
    c.call_this(site(1), SoundCue_IsPlaying, cue);
    if (c.g_eax != 0) {
      uint32_t v = static_cast<uint32_t>(
          static_cast<int32_t>(static_cast<uint32_t>(level) * static_cast<uint32_t>(level)) / 100);
      CueKind kind = cue_kind(cue);
      if (kind == CueKind::kStream) {
        c.icall_cdecl(site(2), guest_addr::Stream_GetVoice, cue_handle(cue));
        c.icall_cdecl(site(3), guest_addr::SoundChannel_SetLevelDirect, c.g_eax, v);
      } else if (kind == CueKind::kPlatform) {
        c.vcall(site(4), cue_engine(), SoundVoiceEngine::kSlotSetPlatformVoiceLevel,
                cue_handle(cue), v);
      }
    }
  }
  c.ret(4);
}

// (voice): EAX = 1 when what the cue stands for has ended (1 for no cue), 0 while the voice's
// keep-alive count runs.
GUEST_FUNCTION(0x265D20, SoundCue_IsFinished) {
  uint32_t cue = c.g_ecx;
  uint32_t voice = c.arg(0);
  uint32_t finished = 1;
  if (cue != 0) {
    if (lds32(voice + SoundVoice::kKeepAlive) > 0) {
      finished = 0;
    } else {
      switch (cue_kind(cue)) {
        case CueKind::kNested:
          finished = cue_nested_voice(c, site(1), cue_handle(cue)) == 0 ? 1 : 0;
          break;
        case CueKind::kStream:
          c.icall_cdecl(site(2), guest_addr::StreamChannel_IsFinished, cue_handle(cue));
          finished = c.g_eax;
          break;
        case CueKind::kPlatform:
          finished = cue_platform_playing(c, site(3), cue_handle(cue)) ? 0 : 1;
          break;
      }
    }
  }
  c.g_eax = finished;
  c.ret(4);
}

// Plays every non-nested layer with the definition's play flags, then posts the duck request of
// a ducking sound.
GUEST_FUNCTION(0x2665C0, SoundVoice_StartLayers) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t engine = cue_engine();
  uint32_t def = ld32(self + SoundVoice::kDef);
  st32(self + SoundVoice::kEngineWordB, ld32(engine + e::kNewVoiceWordB));
  st32(self + SoundVoice::kEngineWordA, ld32(engine + e::kKeepAliveHold));
  for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k) {
    uint32_t cue = ld32(layer_slot(self, k) + SoundLayer::kCue);
    if (cue != 0 && ld32(cue + SoundCue::kNested) == 0)
      c.call_this(site(1), SoundCue_Play, cue,
                  static_cast<uint32_t>(lds8(def + SoundDef::kPlayFlags)));
  }
  int32_t duck = lds8(def + SoundDef::kDuckPercent);
  if (duck != 0) {
    st32(engine + e::kDuckOwnerFlag,
         (ld16(def + SoundDef::kFlags) & SoundDef::kFlagMusicClass) != 0 ? 1 : 0);
    st32(engine + e::kDuckOwner, self);
    c.vcall(site(2), engine, e::kSlotGetTime);
    st32(engine + e::kDuckStart, c.g_eax);
    st32(engine + e::kDuckHoldMs, static_cast<uint32_t>(lds16(def + SoundDef::kDuckDuration) * 10));
    st32(engine + e::kDuckTarget, static_cast<uint32_t>(100 - duck));
  }
  c.ret(0);
}

// Silences and pauses the voice's playing non-nested layers (none while its keep-alive count
// runs), once.
GUEST_FUNCTION(0x2666A0, SoundVoice_Pause) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SoundVoice::kPaused) != 0) {
    c.ret(0);
    return;
  }
  for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k) {
    uint32_t cue = ld32(layer_slot(self, k) + SoundLayer::kCue);
    if (cue == 0 || cue_kind(cue) == CueKind::kNested || ld32(self + SoundVoice::kKeepAlive) != 0)
      continue;
    c.call_this(site(1), SoundCue_SetLevel, cue, 0u);
    c.call_this(site(2), SoundCue_IsPlaying, cue);
    if (c.g_eax == 0) continue;
    if (cue_kind(cue) == CueKind::kStream) {
      c.icall_cdecl(site(3), guest_addr::Stream_GetChannel, cue_handle(cue));
      c.icall_cdecl(site(4), guest_addr::Stream_PauseVoice, c.g_eax);
    } else {
      c.vcall(site(5), cue_engine(), SoundVoiceEngine::kSlotPausePlatformVoice, cue_handle(cue));
    }
  }
  st32(self + SoundVoice::kPaused, 1);
  c.ret(0);
}

// Resumes the voice's playing non-nested layers (the next level pass restores their levels).
GUEST_FUNCTION(0x266730, SoundVoice_Resume) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SoundVoice::kPaused) == 0) {
    c.ret(0);
    return;
  }
  for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k) {
    uint32_t cue = ld32(layer_slot(self, k) + SoundLayer::kCue);
    if (cue == 0 || cue_kind(cue) == CueKind::kNested || ld32(self + SoundVoice::kKeepAlive) != 0)
      continue;
    c.call_this(site(1), SoundCue_IsPlaying, cue);
    if (c.g_eax == 0) continue;
    if (cue_kind(cue) == CueKind::kStream) {
      c.icall_cdecl(site(2), guest_addr::Stream_GetChannel, cue_handle(cue));
      c.icall_cdecl(site(3), guest_addr::Stream_ResumeVoice, c.g_eax);
    } else {
      c.vcall(site(4), cue_engine(), SoundVoiceEngine::kSlotResumePlatformVoice, cue_handle(cue));
    }
  }
  st32(self + SoundVoice::kPaused, 0);
  c.ret(0);
}

// Stops every layer and frees the cues whose layers have ended (a later pass frees the rest),
// ends the voice's duck and marks it done.
GUEST_FUNCTION(0x2667B0, SoundVoice_Release) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t engine = cue_engine();
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, guest_data::TextTraceVoiceRelease);
  for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k) {
    uint32_t slot = layer_slot(self, k);
    uint32_t cue = ld32(slot + SoundLayer::kCue);
    if (cue == 0) continue;
    uint32_t handle = cue_handle(cue);
    CueKind kind = cue_kind(cue);
    if (kind == CueKind::kNested) {
      uint32_t v = cue_nested_voice(c, site(2), handle);
      if (v != 0) st32(v + SoundVoice::kStopRequest, 1);
    } else if (kind == CueKind::kStream) {
      c.icall_cdecl(site(3), guest_addr::Stream_Stop, handle);
    } else {
      c.icall_cdecl(site(4), guest_addr::EmptyFunction, guest_data::TextTraceStopPlatformVoice,
                    handle);
      c.vcall(site(5), engine, e::kSlotStopPlatformVoice, handle);
    }
    if (lds32(self + SoundVoice::kKeepAlive) > 0) continue;
    bool ended = false;
    if (kind == CueKind::kNested) {
      ended = cue_nested_voice(c, site(6), handle) == 0;
    } else if (kind == CueKind::kStream) {
      c.icall_cdecl(site(7), guest_addr::StreamChannel_IsFinished, handle);
      ended = c.g_eax != 0;
    } else {
      ended = !cue_platform_playing(c, site(8), handle);
    }
    if (ended) {
      c.call_this(site(9), SoundCue_Release, cue);
      st32(slot + SoundLayer::kCue, 0);
    }
  }
  if (ld32(engine + e::kDuckOwner) == self) {
    st32(engine + e::kDuckHoldMs, 0);
    st32(engine + e::kDuckOwner, 0);
  }
  st32(self + SoundVoice::kDone, 1);
  c.ret(0);
}

// (group): every active voice of the group (resumed first when paused) is asked to stop; the
// group's stop state becomes 2.
GUEST_FUNCTION(0x266C40, SoundVoiceEngine_StopGroup) {
  uint32_t self = c.g_ecx;
  uint32_t group = c.arg(0);
  for (uint32_t v = ld32(self + SoundVoiceEngine::kActiveHead); v != 0;
       v = ld32(v + SoundVoice::kNext)) {
    if (ld32(v + SoundVoice::kGroup) != group) continue;
    if (ld32(v + SoundVoice::kPaused) != 0) c.call_this(site(1), SoundVoice_Resume, v);
    st32(v + SoundVoice::kStopRequest, 1);
  }
  st32(self + SoundVoiceEngine::kGroups + group * SoundGroup::kSize + SoundGroup::kStopState, 2);
  c.ret(4);
}

// EAX = the top-level voice above a nested one, 0 for a top-level voice. Past eleven steps each
// step is logged. A parent chain can hold at most the 60 voices, so a longer walk is a cycle and
// ends there rather than walking for ever.
GUEST_FUNCTION(0x265870, SoundVoice_FindRoot) {
  uint32_t p = ld32(c.g_ecx + SoundVoice::kParent);
  constexpr uint32_t kSilentSteps = 11;
  for (uint32_t steps = 0;
       p != 0 && ld32(p + SoundVoice::kParent) != 0 && steps < SoundVoiceEngine::kVoiceCount;) {
    p = ld32(p + SoundVoice::kParent);
    if (++steps > kSilentSteps)
      sound_engine_log(c, site(1), cue_engine(), guest_data::TextTraceRootDepth);
  }
  c.g_eax = p;
  c.ret(0);
}

// (range): EAX = a value in [min, max) from the sound generator; min when the span is below 1.
GUEST_FUNCTION(0x264E40, SoundRandom_Range) {
  uint32_t r = c.arg(0);
  int32_t min = lds16(r + SoundRange::kMin);
  int32_t span = lds16(r + SoundRange::kMax) - min;
  if (span < 1) {
    c.g_eax = static_cast<uint32_t>(min);
    c.ret(4);
    return;
  }
  c.g_eax = static_cast<uint32_t>(
      min + static_cast<int32_t>(sound_random_draw(static_cast<uint32_t>(span))));
  c.ret(4);
}
