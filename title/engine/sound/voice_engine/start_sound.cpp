// Starting a sound: the definition looked up in the loaded groups, the per-update duplicate
// filter, the global hold, the keep-alive rules of streamed sounds, then a free voice filled
// from the request and launched.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

// Drops the top byte of the requested ID before the lookup: 0xFF0ABCDE is searched, listed and
// stored as 0x0ABCDE.
constexpr uint32_t kStartIdMask = 0xFFFFFF;
constexpr uint32_t kStartFlagOncePerUpdate = 0x8000;
// Highest count that is ever stored, and so the index of the last word an ID can be written to.
constexpr uint32_t kStartLastListIndex = 59;
constexpr uint32_t kStartLogTag = 0x1AF00000;  // marks the kept-alive log lines
constexpr int32_t kStartFullLevel = 100;
constexpr int32_t kSustainedMax = 200;
constexpr int32_t kSustainedExtra = 20;

// Used just to decide whether a missing position or range is worth a log line; it does not change
// how the sound starts.
bool start_positional_mode(uint32_t def) {
  uint32_t mode = ld8(def + SoundDef::kKind);
  return mode == 1 || mode == 2 || mode == 3;
}

// A component below the lower bound takes it, else one above the upper; a NaN stays.
void start_clamped_vector(uint32_t dst, uint32_t src) {
  float low = ldf32(guest_data::ListenerClampLow);
  float high = ldf32(guest_data::ListenerClampHigh);
  for (uint32_t k : {SoundVector3::kX, SoundVector3::kY, SoundVector3::kZ}) {
    float v = ldf32(src + k);
    if (v < low)
      v = low;
    else if (v > high)
      v = high;
    stf32(dst + k, v);
  }
}

// -1 asks for full level, so it must be tested before the other negatives, which become 0.
// Examples: -1 gives 100, -2 gives 0, 37 stays 37, 120 gives 100.
int32_t start_level(int32_t level) {
  if (level == -1) return kStartFullLevel;
  if (level < 0) return 0;
  return level > kStartFullLevel ? kStartFullLevel : level;
}

}  // namespace

GUEST_FUNCTION(0x266D60, SoundVoiceEngine_StartSound) {
  namespace e = SoundVoiceEngine;
  // The result is 0 when a voice was launched or a kept voice dealt with the request, and also for
  // a keep-alive start of a sound that is not streamed. It is 1 when no usable group holds the ID
  // or the launch is refused, and 2 when the duplicate filter, the global hold or an empty free
  // list turns the start down.
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0) & kStartIdMask;
  uint32_t position = c.arg(1);
  uint32_t vector = c.arg(2);
  uint32_t handle = c.arg(3);
  int32_t level = static_cast<int32_t>(c.arg(4));
  uint32_t min_distance = c.arg(5);
  int32_t max_distance = static_cast<int32_t>(c.arg(6));
  uint32_t pitch = c.arg(7);
  auto done = [&](uint32_t result) {
    c.g_eax = result;
    // Eight 4-byte arguments are popped by the callee, so each exit has to go through done().
    c.ret(32);
  };

  // A one-shot value left by StartSoundSustained; 0 means a full start. It is cleared before the
  // first possible return, so a start that fails cannot pass it on to the next one.
  uint32_t keep = ld32(self + e::kKeepAliveNext);
  st32(self + e::kKeepAliveNext, 0);

  uint32_t def = 0;
  uint32_t group = 0;
  for (uint32_t i = 0; i < e::kGroupCount && def == 0; ++i) {
    uint32_t g = self + e::kGroups + i * SoundGroup::kSize;
    // Groups still loading or on their way out are passed over, so an ID found just there counts
    // as unknown. The first match in group order wins.
    if (ld32(g + SoundGroup::kLoaded) == 0 || ld32(g + SoundGroup::kUnloading) != 0) continue;
    uint32_t entries = ld32(g + SoundGroup::kEntries);
    int32_t count = lds32(g + SoundGroup::kEntryCount);
    for (int32_t j = 0; j < count; ++j) {
      uint32_t entry = entries + static_cast<uint32_t>(j) * SoundIdEntry::kSize;
      if (ld32(entry + SoundIdEntry::kId) == id) {
        // Entries hold an offset into the group's ID block: block 0x530000 with offset 0x40 gives
        // the definition at 0x530040.
        def = ld32(g + SoundGroup::kIdBlock) + ld32(entry + SoundIdEntry::kOffset);
        group = i;
        break;
      }
    }
  }
  if (def == 0) {
    if (ld32(self + e::kDiagFlags) != 0)
      sound_engine_log(c, site(1), self, guest_data::TextLogSoundIdUnknown, id);
    done(1);
    return;
  }

  uint32_t flags = ld16(def + SoundDef::kFlags);
  uint32_t started = self + e::kStartedIds;
  uint32_t count = ld32(self + e::kStartedCount);
  if ((flags & kStartFlagOncePerUpdate) != 0) {
    for (uint32_t j = 0; j < count; ++j) {
      if (ld32(started + 4 * j) == id) {
        done(2);
        return;
      }
    }
  }
  // The ID is listed before the hold is tested, so a held start counts as a duplicate later in the
  // same update. With a count of 59 the word at index 59 is written, the count becomes 60 and is
  // stored as 59 again; that last word is reused and never searched.
  st32(started + 4 * count, id);
  ++count;
  st32(self + e::kStartedCount, count > kStartLastListIndex ? kStartLastListIndex : count);

  if ((flags & SoundDef::kFlagHoldExempt) == 0 && ld32(self + e::kGlobalHold) != 0) {
    done(2);
    return;
  }

  if (ld32(self + e::kDiagFlags) != 0 && position != 0) {
    float unset = ldf32(guest_data::SoundUnsetPositionValue);
    if (ldf32(position + SoundVector3::kX) == unset && ldf32(position + SoundVector3::kY) == unset &&
        ldf32(position + SoundVector3::kZ) == unset && start_positional_mode(def))
      sound_engine_log(c, site(2), self, guest_data::TextLogSoundNoPosition, id);
  }

  // The sign of the first entry's 16-bit sample index tells the two kinds apart: 0xFFFF reads as
  // -1 and is streamed, 5 is not.
  bool streamed = lds16(def + SoundDef::kEntries + SoundEntry::kSampleIndex) < 0;
  bool start_log = ld32(self + e::kDiagStartLog) != 0;
  if (keep != 0 && !streamed) {
    done(0);
    return;
  }
  if (keep != 0) {
    // Refreshes the first voice of this sound that is still being kept alive. When there is none,
    // control falls through and a new voice starts with the keep value.
    for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
      if (ld32(v + SoundVoice::kSoundId) == id && ld32(v + SoundVoice::kKeepAlive) != 0) {
        st32(v + SoundVoice::kKeepAlive, keep);
        st32(v + SoundVoice::kKeepAliveReload, keep);
        done(0);
        return;
      }
    }
  } else if (streamed) {
    for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
      if (ld32(v + SoundVoice::kSoundId) != id || ld32(v + SoundVoice::kKeepAlive) == 0) continue;
      // A kept voice without a cue in its first layer cannot be taken over: it is marked for
      // stopping and the search goes on.
      if (ld32(v + SoundVoice::kLayers + SoundLayer::kCue) == 0) {
        st32(v + SoundVoice::kKeepAlive, 0);
        st32(v + SoundVoice::kStopRequest, 1);
        continue;
      }
      c.icall_this(site(3), guest_addr::SoundVoice_Admit, v);
      if (c.g_eax == 0) {
        if (start_log) sound_engine_log(c, site(4), self, guest_data::TextLogVoiceRefused);
        // The refused voice is released by the stop pass of SoundVoiceEngine_Update; the caller
        // still gets 0.
        st32(v + SoundVoice::kStopRequest, 1);
        done(0);
        return;
      }
      // Logged before the keep-alive word is cleared below, so that the line shows the old value.
      if (start_log)
        sound_engine_log(c, site(5), self, guest_data::TextLogVoiceReadmitted, id | kStartLogTag,
                         ld32(v + SoundVoice::kKeepAlive), ld32(v + SoundVoice::kKeepAliveReload));
      // The takeover replaces distances, pitch, level and owner, and does so before the layers
      // start, except for the owner. The position and vector arguments are not applied on this
      // path.
      st32(v + SoundVoice::kMaxDistance, static_cast<uint32_t>(max_distance));
      st32(v + SoundVoice::kMinDistance, min_distance);
      st32(v + SoundVoice::kPitchOffset, pitch);
      st32(v + SoundVoice::kLevel, static_cast<uint32_t>(start_level(level)));
      st32(v + SoundVoice::kKeepAlive, 0);
      c.icall_this(site(6), guest_addr::SoundVoice_StartLayers, v);
      st32(v + SoundVoice::kOwnerHandle, handle);
      done(0);
      return;
    }
    if (start_log)
      sound_engine_log(c, site(7), self, guest_data::TextLogKeptVoiceNotFound, id | kStartLogTag);
  }

  uint32_t v = ld32(self + e::kFreeHead);
  if (v == 0) {
    sound_engine_log(c, site(8), self, guest_data::TextLogNoFreeVoice);
    done(2);
    return;
  }
  // The free list must advance before the clear, because SoundVoice_Clear zeroes the link word
  // that leads to the next free voice.
  st32(self + e::kFreeHead, ld32(v + SoundVoice::kNext));
  c.icall_this(site(9), guest_addr::SoundVoice_Clear, v);
  uint32_t head = ld32(self + e::kActiveHead);
  // The voice becomes the new head of the active list, so walks meet the newest voice first.
  if (head != 0) st32(head + SoundVoice::kPrevious, v);
  st32(v + SoundVoice::kPrevious, 0);
  st32(v + SoundVoice::kNext, head);
  st32(self + e::kActiveHead, v);

  st32(v + SoundVoice::kDistanceGain, 100);
  st32(v + SoundVoice::kEngineWordB, ld32(self + e::kNewVoiceWordB));
  st32(v + SoundVoice::kEngineWordA, ld32(self + e::kKeepAliveHold));
  st32(v + SoundVoice::kSecondLevel, 100);
  st32(v + SoundVoice::kFadeOut, 0);
  st32(v + SoundVoice::kOwnerHandle, handle);
  if (position != 0)
    start_clamped_vector(v + SoundVoice::kSourcePosition, position);
  else
    guest_copy(v + SoundVoice::kSourcePosition, guest_data::SoundDefaultPosition, SoundVector3::kSize);
  if (vector != 0)
    start_clamped_vector(v + SoundVoice::kSecondVector, vector);
  else
    guest_fill32(v + SoundVoice::kSecondVector, 0, 3);
  // Copied after the clamping, so the working position starts within the same bounds as the source
  // position.
  guest_copy(v + SoundVoice::kPosition, v + SoundVoice::kSourcePosition, SoundVector3::kSize);

  st32(v + SoundVoice::kLevel, static_cast<uint32_t>(start_level(level)));
  st32(v + SoundVoice::kPitchOffset, pitch);
  st32(v + SoundVoice::kMinDistance, min_distance);
  st32(v + SoundVoice::kMaxDistance, static_cast<uint32_t>(max_distance));
  if (ld32(self + e::kDiagFlags) != 0 && max_distance < 1 && start_positional_mode(def))
    sound_engine_log(c, site(10), self, guest_data::TextLogSoundNoRange, id);

  st32(v + SoundVoice::kSoundId, id);
  st32(v + SoundVoice::kDef, def);
  st32(v + SoundVoice::kGroup, group);
  st32(v + SoundVoice::kOrder, 0);
  st32(v + SoundVoice::kPaused, 0);
  st32(v + SoundVoice::kKeepAlive, keep);
  st32(v + SoundVoice::kKeepAliveReload, keep);
  st32(v + SoundVoice::kParent, 0);
  // This writes to the loaded definition, not to the voice, so later starts of the same sound see
  // mode 0 as well, even after kForce2D is cleared.
  if (ld32(self + e::kForce2D) != 0) st8(def + SoundDef::kKind, 0);

  c.icall_this(site(11), guest_addr::SoundVoice_Launch, v);
  // On a refusal the voice stays linked in the active list and kLastStarted keeps its earlier
  // value.
  if (c.g_eax != 0) {
    st32(self + e::kLastStarted, v);
    done(0);
    return;
  }
  done(1);
}

// (sound ID, value): the keep-alive value is the value (200 for 0 or above 200) plus 20.
GUEST_FUNCTION(0x2686B0, SoundVoiceEngine_StartSoundSustained) {
  uint32_t self = c.g_ecx;
  int32_t value = static_cast<int32_t>(c.arg(1));
  // Small negatives pass through: 0 and 250 become 200 and store 220, 5 stores 25, -5 stores 15. A
  // value of -20 stores 0, which StartSound takes for a full start.
  if (value == 0 || value > kSustainedMax) value = kSustainedMax;
  st32(self + SoundVoiceEngine::kKeepAliveNext, static_cast<uint32_t>(value + kSustainedExtra));
  // No position, vector or owner is given, and the level of -1 means 100. The result of StartSound
  // stays in eax for the caller.
  c.call_this(site(1), SoundVoiceEngine_StartSound, self, c.arg(0), 0u, 0u, 0u,
               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u);
  c.ret(8);
}
