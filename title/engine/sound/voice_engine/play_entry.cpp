// Playing one entry of a sound as a layer of a voice: a nested sound for definitions whose
// entries name other sounds, else a cue for the entry's sample (or stream) with its random pitch,
// level and pan, the voice's play time, its placement relative to the listeners with a linear
// distance level, and the layer's platform parameters.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint32_t kEntryNestedIdTag = 0xF00000;
constexpr uint32_t kEntryLogTag = 0x1AF00000;
constexpr uint32_t kEntryStreamRate = 22050;
constexpr uint32_t kEntryStreamLength = 1000;
constexpr uint32_t kEntrySpreadDraw = 2049;  // draws of -1024..1024
constexpr int32_t kEntrySpreadCentre = 1024;
constexpr int32_t kEntrySpreadShift = 10;
constexpr uint32_t kEntryOffsetDraw = 20;  // offsets of -10..9
constexpr int32_t kEntryOffsetCentre = 10;
constexpr int32_t kEntryPitchScale = 1000;
constexpr int32_t kEntryFull = 100;
constexpr int32_t kEntryBusyFour = 4;
constexpr int32_t kEntryBusyFive = 5;

int32_t entry_clamp(int32_t v, int32_t low, int32_t high) {
  return v < low ? low : v > high ? high : v;
}

// Multiplies as unsigned so that an overflow wraps to 32 bits instead of being undefined for
// signed numbers.
int32_t entry_imul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// base + (spread × d) >> 10 for one draw d of -1024..1024 (an arithmetic shift).
int32_t entry_spread(int32_t base, int32_t spread) {
  // The extreme draws of -1024 and 1024 give exactly minus and plus the spread. The shift rounds
  // down: with spread 20, d = 512 adds 10, and d = -1 adds -1 rather than 0.
  const int32_t d = static_cast<int32_t>(sound_random_draw(kEntrySpreadDraw)) - kEntrySpreadCentre;
  return base + (entry_imul(spread, d) >> kEntrySpreadShift);
}

bool entry_random_offset(uint32_t mode) { return mode == 3 || mode == 5; }

// The smallest scaled squared distance from the voice to a listener; the first wins ties, 0 with
// no listener.
float entry_min_distance2(uint32_t engine, uint32_t voice) {
  // The differences are scaled down before squaring. entry_place takes the root and multiplies by
  // FloatHundred to return to the unit of the voice's distance limits.
  const float s = ldf32(guest_data::FloatHundredth);
  const int32_t count = lds32(engine + SoundVoiceEngine::kListenerCount);
  const uint32_t p = voice + SoundVoice::kPosition;
  float best = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t l =
        engine + SoundVoiceEngine::kListenerPositions + static_cast<uint32_t>(i) * SoundVector3::kSize;
    const float dx = s * (ldf32(l + SoundVector3::kX) - ldf32(p + SoundVector3::kX));
    const float dy = s * (ldf32(l + SoundVector3::kY) - ldf32(p + SoundVector3::kY));
    const float dz = s * (ldf32(l + SoundVector3::kZ) - ldf32(p + SoundVector3::kZ));
    // Float addition depends on its order in the last bits, so y and z are summed before x is
    // added and the grouping should stay.
    const float q = dx * dx + (dy * dy + dz * dz);
    if (i == 0 || q < best) best = q;
  }
  return best;
}

// The diagnostics of a streamed entry: notes when four or five streams are busy.
void entry_busy_note(GuestContext& c, GuestSite site, uint32_t engine, uint32_t voice) {
  // The count comes back in EAX. Counts other than four and five log nothing, and a keep-alive
  // voice gets its own texts.
  c.icall_cdecl(site(2), guest_addr::Stream_CountBusyChannels);
  const int32_t busy = static_cast<int32_t>(c.g_eax);
  const bool kept = ld32(voice + SoundVoice::kKeepAlive) != 0;
  if (busy == kEntryBusyFour)
    sound_engine_log(c, site(3), engine,
                     kept ? guest_data::TextLogKeptStreamsBusy : guest_data::TextLogStreamsBusy,
                     ld32(voice + SoundVoice::kSoundId));
  else if (busy == kEntryBusyFive)
    sound_engine_log(c, site(4), engine,
                     kept ? guest_data::TextLogKeptStreamsBusyFive
                          : guest_data::TextLogStreamsBusyFive,
                     ld32(voice + SoundVoice::kSoundId));
}

// The voice's placement relative to the listeners and its distance level.
void entry_place(GuestContext& c, GuestSite site, uint32_t engine, uint32_t voice, uint32_t mode) {
  // The distance is measured from kPosition, which stays as it was; what changes below is
  // kSourcePosition.
  const float m = entry_min_distance2(engine, voice);
  // The source is moved onto the engine's listener position, so distance is expressed by the level
  // alone. Modes 3 and 5 then shift it by the voice's stored random offset.
  guest_copy(voice + SoundVoice::kSourcePosition, engine + SoundVoiceEngine::kListenerPosition,
             SoundVector3::kSize);
  if (entry_random_offset(mode)) {
    for (uint32_t k : {SoundVector3::kX, SoundVector3::kY, SoundVector3::kZ})
      stf32(voice + SoundVoice::kSourcePosition + k,
            ldf32(voice + SoundVoice::kSourcePosition + k) +
                ldf32(voice + SoundVoice::kRandomOffset + k));
  }
  int32_t level = kEntryFull;
  // Mode 5 skips the distance test and keeps the full level of 100.
  if (mode != 5) {
    const double k_scale = ldf32(guest_data::FloatHundred);
    c.vcall(site(12), engine, SoundVoiceEngine::kSlotSquareRoot, m);
    const double dist = static_cast<float>(c.fprec_mul(c.fpop(), k_scale));
    const double max_d = static_cast<float>(lds32(voice + SoundVoice::kMaxDistance));
    const double min_d = static_cast<float>(lds32(voice + SoundVoice::kMinDistance));
    const double range = c.fprec(max_d - min_d);
    // Beyond the maximum distance the level is 0, and closer than the minimum it stays 100. A
    // range below FloatOne also leaves it at 100, which keeps the division below away from zero.
    if (max_d < dist) {
      level = 0;
    } else if (min_d <= dist && range >= static_cast<double>(ldf32(guest_data::FloatOne))) {
      // The level falls linearly from minimum to maximum. With limits 10 and 50 and a distance of
      // 20, (40 - 10) x 100 / 40 gives 75.
      const double g =
          c.fprec(c.fprec(c.fprec(range - c.fprec(dist - min_d)) * k_scale) / range);
      level = entry_clamp(sse_cvt_to_int32(g, 0, true), 0, kEntryFull);
    }
  }
  st32(voice + SoundVoice::kDistanceGain, static_cast<uint32_t>(level));
}

}  // namespace

// (entry, groupIndex, voice, k): plays the entry as layer k of the voice; EAX = 1 played, 0 when
// no cue (or no nested voice) could be had.
GUEST_FUNCTION(0x267E50, SoundVoiceEngine_PlayEntry) {
  namespace e = SoundVoiceEngine;
  const uint32_t self = c.g_ecx;
  const uint32_t entry = c.arg(0);
  const uint32_t group = c.arg(1);
  const uint32_t voice = c.arg(2);
  const uint32_t k = c.arg(3);
  const uint32_t def = ld32(voice + SoundVoice::kDef);
  const uint32_t layer = voice + SoundVoice::kLayers + k * SoundLayer::kSize;
  const uint32_t cues = self + e::kCues;
  // Each exit goes through here: the result is put in EAX and the four arguments, 16 bytes, are
  // removed.
  auto done = [&](uint32_t result) {
    c.g_eax = result;
    c.ret(16);
  };
  // The index is signed. On the cue path a negative one means a stream and others pick a sample
  // record; for a definition with references it names another sound.
  const int32_t index = lds16(entry + SoundEntry::kSampleIndex);

  if ((ld16(def + SoundDef::kFlags) & SoundDef::kFlagReferences) != 0) {
    // kChildStart is set just for the duration of this call and cleared before the result is
    // looked at, so a failed start cannot leave it on for the next sound.
    st32(self + e::kChildStart, 1);
    c.icall_this(site(1), guest_addr::SoundVoiceEngine_StartSound, self,
                 static_cast<uint32_t>(index) | kEntryNestedIdTag,
                 voice + SoundVoice::kSourcePosition, voice + SoundVoice::kSecondVector, 0u,
                 ld32(voice + SoundVoice::kLevel), ld32(voice + SoundVoice::kMinDistance),
                 ld32(voice + SoundVoice::kMaxDistance), ld32(voice + SoundVoice::kPitchOffset));
    const uint32_t started = c.g_eax;
    st32(self + e::kChildStart, 0);
    // A nonzero result means that the nested sound did not start. The layer's cue is cleared so
    // that it does not keep an old one.
    if (started != 0) {
      st32(layer + SoundLayer::kCue, 0);
      return done(0);
    }
    // StartSound returns a status, not the voice, so the new voice is taken from kLastStarted
    // before another start can replace it.
    const uint32_t child = ld32(self + e::kLastStarted);
    st32(child + SoundVoice::kParent, voice);
    // The handle is the negated voice address, for example 0x600000 becomes 0xFFA00000. The child
    // and the cue both store it, which ties the layer's cue to the nested voice.
    const uint32_t h = 0u - child;
    st32(child + SoundVoice::kOwnerHandle, h);
    c.icall_this(site(5), guest_addr::SoundCue_Alloc, cues);
    const uint32_t cue = c.g_eax;
    if (cue == 0) {
      // The child is already running at this point, so it is asked to stop; otherwise it would go
      // on with no layer holding it.
      st32(child + SoundVoice::kStopRequest, 1);
      st32(layer + SoundLayer::kCue, 0);
      return done(0);
    }
    st32(cue + SoundCue::kNested, 1);
    st32(cue + SoundCue::kHandle, h);
    st32(layer + SoundLayer::kCue, cue);
    // The parent takes over the child's play time, and the child takes the parent's mark, so a
    // fade that pauses marked voices treats both alike.
    st32(voice + SoundVoice::kPlayLength, ld32(child + SoundVoice::kPlayLength));
    st32(child + SoundVoice::kFollowsMaster, ld32(voice + SoundVoice::kFollowsMaster));
    return done(1);
  }

  const uint32_t mode = ld8(def + SoundDef::kKind);
  const uint32_t positional = (mode == 1 || mode == 2 || mode == 3 || mode == 5) ? 1 : 0;
  const bool diag = ld32(self + e::kDiagStartLog) != 0;
  if (diag && index < 0) entry_busy_note(c, site, self, voice);
  const uint32_t samples =
      ld32(self + e::kGroups + group * SoundGroup::kSize + SoundGroup::kSamples);
  c.icall_this(site(6), guest_addr::SoundVoiceEngine_CreateCue, cues, samples,
               static_cast<uint32_t>(index), positional, 0u, (mode == 1 || mode == 4) ? 1u : 0u,
               mode);
  const uint32_t cue = c.g_eax;
  // Stored before the test, so a failed creation leaves 0 in the layer rather than an earlier cue.
  st32(layer + SoundLayer::kCue, cue);
  if (cue == 0) {
    if (diag && index < 0)
      sound_engine_log(c, site(7), self,
                       ld32(voice + SoundVoice::kKeepAlive) == 0
                           ? guest_data::TextLogStreamCueFailed
                           : guest_data::TextLogKeptStreamCueFailed,
                       ld32(voice + SoundVoice::kSoundId) | kEntryLogTag);
    return done(0);
  }

  int32_t rate = 0;
  int32_t length = 0;
  // A stream has no sample record here, so fixed values are used for its rate and length.
  if (index < 0) {
    rate = kEntryStreamRate;
    length = kEntryStreamLength;
    st32(voice + SoundVoice::kStreamed, 1);
  } else {
    const uint32_t record = samples + static_cast<uint32_t>(index) * SoundSampleRecord::kSize;
    rate = lds32(record + SoundSampleRecord::kRate);
    length = lds32(record + SoundSampleRecord::kPlayLength);
    st32(voice + SoundVoice::kStreamed, 0);
  }

  // The pitch byte counts double and its spread is read as unsigned, unlike the level and pan
  // spreads. The clamp also bounds the table lookup that follows. Draws are taken for pitch,
  // level, pan and then the offsets, so reordering them would hand the same draws to other values.
  const int32_t pitch = entry_clamp(
      entry_spread(2 * lds8(entry + SoundEntry::kPitch), ld8(entry + SoundEntry::kPitchSpread)),
      -SoundPitch::kLimit, SoundPitch::kLimit);
  // The table holds 16-bit factors around kCentre, so a pitch of -3 reads 6 bytes before the
  // centre; the unsigned sum wraps to the right address.
  const int32_t factor = lds16(guest_data::SoundPitchTable + SoundPitch::kCentre +
                               static_cast<uint32_t>(2 * pitch));
  // The factor counts thousandths. A rate of 22,050 with factor 2000 gives 44,100, and a length of
  // 1000 then plays for 22,050 x 1000 / 44,100 = 500.
  const int32_t pitched = entry_imul(rate, factor) / kEntryPitchScale;
  // A pitched rate of 0 (a sample rate or pitch factor too small) would divide by zero on the
  // console; the play time is left at 0 then.
  st32(voice + SoundVoice::kPlayLength,
       pitched != 0 ? static_cast<uint32_t>(entry_imul(rate, length) / pitched) : 0u);
  const int32_t level = entry_clamp(
      entry_spread(lds8(entry + SoundEntry::kLevel), lds8(entry + SoundEntry::kLevelSpread)), 0,
      kEntryFull);
  const int32_t pan = entry_clamp(
      entry_spread(lds8(entry + SoundEntry::kPan), lds8(entry + SoundEntry::kPanSpread)),
      -kEntryFull, kEntryFull);
  st32(layer + SoundLayer::kLevel, static_cast<uint32_t>(level));
  st32(layer + SoundLayer::kRate, static_cast<uint32_t>(pitched));
  st32(layer + SoundLayer::kPan, static_cast<uint32_t>(pan));

  if (entry_random_offset(mode)) {
    // Each axis gets its own whole-number offset. They have to be stored before entry_place, which
    // adds them to the source position.
    for (uint32_t axis : {SoundVector3::kX, SoundVector3::kY, SoundVector3::kZ}) {
      const int32_t offset =
          static_cast<int32_t>(sound_random_draw(kEntryOffsetDraw)) - kEntryOffsetCentre;
      stf32(voice + SoundVoice::kRandomOffset + axis, static_cast<float>(offset));
    }
  }
  // By default the source is the voice's own position. entry_place replaces it when there are two
  // or more listeners, or in modes 1, 3 and 5 with any number of them.
  guest_copy(voice + SoundVoice::kSourcePosition, voice + SoundVoice::kPosition,
             SoundVector3::kSize);
  if (lds32(self + e::kListenerCount) >= 2 || mode == 1 || mode == 3 || mode == 5)
    entry_place(c, site, self, voice, mode);

  {
    // Built last, once the layer's level, rate and pan and the voice's placement are stored, since
    // the builder is given the voice and the layer number to work from. The block exists within
    // this scope alone.
    GuestLocal params(c, SoundElementParams::kSize, 4);
    c.icall_std(site(8), guest_addr::SoundVoice_BuildElementParams, params.addr(), voice, k);
    c.vcall(site(9), self, e::kSlotSetPlatformVoiceParams, params.addr());
  }
  // For a keep-alive voice the cue is created and set up but not played here, and the result is
  // still 1.
  if (ld32(voice + SoundVoice::kKeepAlive) == 0 && ld32(layer + SoundLayer::kCue) != 0)
    c.icall_this(site(10), guest_addr::SoundCue_Play, ld32(layer + SoundLayer::kCue),
                 static_cast<uint32_t>(lds8(def + SoundDef::kPlayFlags)));
  done(1);
}
