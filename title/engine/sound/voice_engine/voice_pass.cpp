// The voice pass of the engine update: every active voice follows its root, runs its play time,
// fade-out and keep-alive countdowns down, starts the next entries of a sequence, has its distance
// gain recomputed and hands every layer's parameters to the platform side again. A paused voice
// whose layers have all ended goes back to the free list.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kPassFlagSequence = 0x0008;
constexpr uint32_t kPassFlagAllEntries = 0x0080;
constexpr uint32_t kPassByteNoOverlap = 0x04;
// Taken off the fade level once per pass, whatever time has elapsed, so a fade's length depends on
// how often the pass runs.
constexpr int32_t kPassFadeStep = 5;
constexpr uint32_t kPassLogTag = 0x1AF00000;
constexpr uint32_t kPassNoHandle = 0xFFFFFFFFu;

uint32_t pass_layer(uint32_t v, uint32_t k) {
  return v + SoundVoice::kLayers + k * SoundLayer::kSize;
}

void pass_add(uint32_t at, int32_t delta) {
  st32(at, static_cast<uint32_t>(lds32(at) + delta));
}

// EAX of SoundCue_IsFinished for layer k of the voice.
bool pass_layer_finished(GuestContext& c, uint32_t ret, uint32_t v, uint32_t k) {
  c.icall_this(ret, guest_addr::SoundCue_IsFinished, ld32(pass_layer(v, k) + SoundLayer::kCue), v);
  return c.g_eax != 0;
}

// The cue word is cleared after the release, so pass_layers skips the layer later in the same
// pass.
void pass_release_layer(GuestContext& c, uint32_t ret, uint32_t v, uint32_t k) {
  c.icall_this(ret, guest_addr::SoundCue_Release, ld32(pass_layer(v, k) + SoundLayer::kCue));
  st32(pass_layer(v, k) + SoundLayer::kCue, 0);
}

// The voice's entries: the single entry's end, the sequence's next entry, or the all-entries
// delays; a finished sound steps its repeat (which may change the pass's next voice).
void pass_entries(GuestContext& c, GuestSite site, uint32_t engine, uint32_t v, uint32_t next) {
  namespace e = SoundVoiceEngine;
  const uint32_t def = ld32(v + SoundVoice::kDef);
  const uint32_t flags = ld16(def + SoundDef::kFlags);
  const int32_t elapsed = lds32(engine + e::kVoicePassElapsed);
  if ((flags & kPassFlagSequence) == 0) {
    if (pass_layer_finished(c, site(5), v, 0)) {
      pass_release_layer(c, site(6), v, 0);
      c.icall_this(site(7), guest_addr::SoundVoice_StepRepeat, v, next);
    }
    return;
  }
  if ((flags & kPassFlagAllEntries) == 0) {
    bool go_on = pass_layer_finished(c, site(8), v, 0);
    if (!go_on) {
      const int32_t interval = lds32(v + SoundVoice::kCountdowns);
      // The caller has already taken this pass's elapsed time off kPlayLength. A negative interval
      // lets the next entry start before the current one ends: 20 left with -60 gives -40 and goes
      // on, 100 left with -60 gives 40 and waits.
      go_on = lds32(v + SoundVoice::kPlayLength) + interval < 0 && interval < 0 &&
              (ld8(def + SoundDef::kFlagByte) & kPassByteNoOverlap) == 0;
    }
    if (!go_on) return;
    pass_release_layer(c, site(9), v, 0);
    if (ld32(v + SoundVoice::kSequenceLeft) == 0) {
      c.icall_this(site(10), guest_addr::SoundVoice_StepRepeat, v, next);
      return;
    }
    // The gap runs down only in passes that got beyond the check above. An interval of 40 with 30
    // elapsed leaves 10 and nothing starts yet; -60 becomes -90 and the entry starts at once.
    pass_add(v + SoundVoice::kCountdowns, -elapsed);
    if (lds32(v + SoundVoice::kCountdowns) < 1) {
      // Entries are played from the end of the array: with 3 left, 2 is stored and the entry at
      // index 2 starts.
      const uint32_t left = ld32(v + SoundVoice::kSequenceLeft);
      st32(v + SoundVoice::kSequenceLeft, left - 1);
      c.icall_this(site(11), guest_addr::SoundVoiceEngine_PlayEntry, engine,
                   ld32(v + SoundVoice::kEntries + 4 * (left - 1)), ld32(v + SoundVoice::kGroup),
                   v, 0u);
      c.icall_std(site(12), guest_addr::SoundRandom_Range, def);
      st32(v + SoundVoice::kCountdowns, c.g_eax);
    }
    return;
  }
  // Stays true only if each entry was started in an earlier pass and its layer has ended by now.
  // With a count of 0 the loop does not run and the repeat is stepped at once.
  bool done = true;
  const int32_t count = lds16(def + SoundDef::kEntryCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t u = static_cast<uint32_t>(i);
    const uint32_t delay = v + SoundVoice::kCountdowns + 4 * u;
    pass_add(delay, -elapsed);
    if (lds32(delay) >= 1) {
      done = false;
      continue;
    }
    const uint32_t entry = v + SoundVoice::kEntries + 4 * u;
    if (ld32(entry) != 0) {
      c.icall_this(site(13), guest_addr::SoundVoiceEngine_PlayEntry, engine, ld32(entry),
                   ld32(v + SoundVoice::kGroup), v, u);
      // A zero entry word marks the entry as started. Its countdown stays below 1 and keeps
      // falling, so without this the entry would start again in the next pass.
      st32(entry, 0);
      done = false;
    } else if (!pass_layer_finished(c, site(14), v, u)) {
      done = false;
    } else {
      pass_release_layer(c, site(15), v, u);
    }
  }
  if (done) c.icall_this(site(16), guest_addr::SoundVoice_StepRepeat, v, next);
}

// A paused voice: true while one of its layers still sounds (or its keep-alive holds it); the
// layers that ended are released.
bool pass_paused_sounding(GuestContext& c, GuestSite site, uint32_t engine, uint32_t v) {
  namespace e = SoundVoiceEngine;
  bool sounding = false;
  for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k) {
    const uint32_t cue = ld32(pass_layer(v, k) + SoundLayer::kCue);
    if (cue == 0) continue;
    // Keep-alive holds only layers that have a cue; a paused voice without cues is freed whatever
    // this countdown says.
    if (lds32(v + SoundVoice::kKeepAlive) >= 1) {
      sounding = true;
      continue;
    }
    const uint32_t handle = ld32(cue + SoundCue::kHandle);
    bool finished = false;
    if (ld32(cue + SoundCue::kNested) != 0) {
      // A nested cue counts as ended once no active voice that has a parent carries the cue's
      // handle as its owner handle, so the whole active list is searched.
      finished = true;
      for (uint32_t w = ld32(engine + e::kActiveHead); w != 0; w = ld32(w + SoundVoice::kNext))
        if (ld32(w + SoundVoice::kOwnerHandle) == handle && ld32(w + SoundVoice::kParent) != 0)
          finished = false;
    } else if (ld32(cue + SoundCue::kStream) != 0) {
      c.icall_cdecl(site(17), guest_addr::StreamChannel_IsFinished, handle);
      finished = c.g_eax != 0;
    } else {
      c.vcall(site(18), engine, e::kSlotIsPlatformVoicePlaying, handle);
      // The platform answers whether the voice is still playing, the stream check whether it is
      // finished, so the two results are read in opposite senses.
      finished = c.g_eax == 0;
    }
    if (finished) {
      pass_release_layer(c, site(19), v, k);
    } else {
      sounding = true;
    }
  }
  return sounding;
}

// Steps 8 to 10: the effective position, the distance gain and every layer's parameters.
void pass_layers(GuestContext& c, GuestSite site, uint32_t engine, uint32_t v) {
  // Replaces whatever the root copy put in kSourcePosition, so the calls below find the voice's
  // kPosition there.
  guest_copy(v + SoundVoice::kSourcePosition, v + SoundVoice::kPosition, SoundVector3::kSize);
  c.icall_this(site(20), guest_addr::SoundVoice_UpdateDistanceGain, v, 0u);
  for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k) {
    if (ld32(pass_layer(v, k) + SoundLayer::kCue) == 0) continue;
    GuestLocal params(c, SoundElementParams::kSize, 4);
    c.icall_std(site(21), guest_addr::SoundVoice_BuildElementParams, params.addr(), v, k);
    if (ld32(params + SoundElementParams::kHandle) != kPassNoHandle)
      c.vcall(site(22), engine, SoundVoiceEngine::kSlotUpdatePlatformVoiceParams, params.addr());
  }
}

}  // namespace

// One pass over the active voices.
GUEST_FUNCTION(0x268BA0, SoundVoiceEngine_UpdateVoices) {
  namespace e = SoundVoiceEngine;
  const uint32_t self = c.g_ecx;
  {
    // Kept in guest memory because SoundVoice_StepRepeat is given its address and may write
    // another voice there; the loop reads it back after the body.
    GuestLocal next(c, 4, 4);
    for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(next.addr())) {
      // Saved before the body runs, since freeing v overwrites its kNext with the head of the free
      // list.
      st32(next.addr(), ld32(v + SoundVoice::kNext));
      c.icall_this(site(1), guest_addr::SoundVoice_FindRoot, v);
      const uint32_t root = c.g_eax;
      if (root != 0) {
        guest_copy(v + SoundVoice::kSourcePosition, root + SoundVoice::kSourcePosition,
                   SoundVector3::kSize);
        guest_copy(v + SoundVoice::kSecondVector, root + SoundVoice::kSecondVector,
                   SoundVector3::kSize);
        // The fade flag is followed but kSecondLevel is not, so each voice runs its own level
        // down. These copies come before the pause test, so a paused voice follows its root too.
        st32(v + SoundVoice::kFadeOut, ld32(root + SoundVoice::kFadeOut));
        guest_copy(v + SoundVoice::kPosition, root + SoundVoice::kPosition, SoundVector3::kSize);
        for (uint32_t f : {SoundVoice::kMinDistance, SoundVoice::kMaxDistance, SoundVoice::kLevel,
                           SoundVoice::kPitchOffset})
          st32(v + f, ld32(root + f));
      }
      if (ld32(v + SoundVoice::kPaused) != 0) {
        if (pass_paused_sounding(c, site, self, v)) {
          pass_layers(c, site, self, v);
        } else {
          const uint32_t before = ld32(v + SoundVoice::kPrevious);
          const uint32_t after = ld32(v + SoundVoice::kNext);
          if (before != 0) {
            st32(before + SoundVoice::kNext, after);
          } else {
            st32(self + e::kActiveHead, after);
          }
          if (after != 0) st32(after + SoundVoice::kPrevious, before);
          // The free list is linked through kNext and takes the voice at its head. The neighbours
          // must be relinked before this, because both of the voice's links are overwritten here.
          st32(v + SoundVoice::kNext, ld32(self + e::kFreeHead));
          st32(v + SoundVoice::kPrevious, 0);
          st32(self + e::kFreeHead, v);
        }
        continue;
      }
      pass_add(v + SoundVoice::kPlayLength, -lds32(self + e::kVoicePassElapsed));
      if (ld32(v + SoundVoice::kFadeOut) != 0) {
        pass_add(v + SoundVoice::kSecondLevel, -kPassFadeStep);
        // The stop is requested only when the level falls below zero: from 5 it reaches 0 in one
        // pass and the stop comes in the next.
        if (lds32(v + SoundVoice::kSecondLevel) < 0) {
          st32(v + SoundVoice::kSecondLevel, 0);
          st32(v + SoundVoice::kStopRequest, 1);
        }
      }
      pass_add(v + SoundVoice::kPassCount, 1);
      pass_add(v + SoundVoice::kOrder, 1);
      // This counts passes, not elapsed time. Zero means there is nothing to run down, and a
      // non-zero kKeepAliveHold freezes the countdown.
      if (ld32(v + SoundVoice::kKeepAlive) != 0 && ld32(self + e::kKeepAliveHold) == 0) {
        pass_add(v + SoundVoice::kKeepAlive, -1);
        if (ld32(v + SoundVoice::kKeepAlive) == 0) {
          if (ld32(self + e::kDiagStartLog) != 0)
            sound_engine_log(c, site(2), self, guest_data::TextLogKeepAliveExpired,
                             ld32(v + SoundVoice::kSoundId) | kPassLogTag,
                             ld32(v + SoundVoice::kKeepAliveReload));
          st32(v + SoundVoice::kStopRequest, 1);
        }
      }
      // A stop requested by the fade or the keep-alive just above already keeps new entries from
      // starting in this pass; the layers are still handed over below.
      if (ld32(v + SoundVoice::kDone) == 0 && ld32(v + SoundVoice::kStopRequest) == 0)
        pass_entries(c, site, self, v, next.addr());
      pass_layers(c, site, self, v);
    }
  }
  c.ret(0);
}
