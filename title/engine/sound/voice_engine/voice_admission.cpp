// Whether a launched voice may play (distance culling, the layer limit, the instance and category
// limits), a voice's distance to the nearest listener and its distance gain, its effective level,
// and the parameter block that hands one of its layers to the platform side. Integer arithmetic is
// signed 32-bit and wraps as the guest's does; divisions round toward zero.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The limit applies to the layers of the other voices, the new one being left out of the count.
// Exactly 22 is still accepted.
constexpr int32_t kAdmitLayerLimit = 22;
// Priorities are signed bytes, at most 127, so any eligible voice beats this starting value.
constexpr int32_t kAdmitNoPriority = 10000;
constexpr int32_t kAdmitCullPriority = 100;  // at and above: never culled by distance
constexpr int32_t kGainFull = 100;
constexpr int32_t kLevelFull = 100;
constexpr int32_t kHalvingPercent = 50;
constexpr int32_t kFixedDistance = 50;  // the distances handed over for kinds 1, 3 and 5
constexpr int32_t kPitchStep = 100;
constexpr int32_t kPitchScale = 1000;

// The product is formed unsigned because signed overflow is undefined in C++. Callers divide
// afterwards, so a product that wraps gives a wrapped quotient.
int32_t imul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

bool kind_engine_gain(uint32_t kind) { return kind == 1 || kind == 3 || kind == 5; }

// The pointer is used unchecked by the code below, so a voice in the active list needs a valid
// definition.
uint32_t voice_def(uint32_t v) { return ld32(v + SoundVoice::kDef); }
uint32_t def_flags(uint32_t def) { return ld16(def + SoundDef::kFlags); }
// The upper bits of the same word hold the category limit. Without the mask, two sounds of one
// category with different limits would not match.
uint32_t def_category(uint32_t def) {
  return ld16(def + SoundDef::kCategory) & SoundDef::kCategoryMask;
}

// The smallest scaled squared distance from the voice to a listener (0 with no listener).
float admit_min_distance2(uint32_t engine, uint32_t v) {
  // Each difference is scaled by 0.01 before it is squared: 10000 units apart becomes 100, and its
  // square 10000. Callers undo or change the scale after taking the root.
  const float s = ldf32(guest_data::FloatHundredth);
  int32_t count = lds32(engine + SoundVoiceEngine::kListenerCount);
  GuestVec3 pos{v + SoundVoice::kPosition};
  float best = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    GuestVec3 p{engine + SoundVoiceEngine::kListenerPositions +
                static_cast<uint32_t>(i) * SoundVector3::kSize};
    float dx = s * (p.get(0) - pos.get(0));
    float dy = s * (p.get(1) - pos.get(1));
    float dz = s * (p.get(2) - pos.get(2));
    float d2 = dx * dx + dy * dy + dz * dz;
    // The first listener is always taken, since the starting 0 would otherwise win against every
    // real distance.
    if (i == 0 || d2 < best) best = d2;
  }
  return best;
}

// ST0 = SquareRoot(d2) through the engine's slot 43, times the constant, on the x87 unit.
void admit_scaled_root(GuestContext& c, uint32_t ret, uint32_t engine, float d2, uint32_t factor) {
  // The root comes back on the x87 stack and the scaled value stays there, so the caller has to
  // take it off. The multiplication follows the precision set in the guest's control word.
  c.vcall(ret, engine, SoundVoiceEngine::kSlotSquareRoot, d2);
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(factor)));
}

// Sets a voice's stop request.
void admit_stop(uint32_t v) { st32(v + SoundVoice::kStopRequest, 1); }

}  // namespace

// ECX = the voice to leave out: EAX = the busy layers of the other live voices whose layers
// count (0 when ECX is 0).
GUEST_FUNCTION(0x265460, SoundVoiceEngine_CountLayers) {
  uint32_t exclude = c.g_ecx;
  uint32_t total = 0;
  if (exclude != 0) {
    uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
    for (uint32_t v = ld32(engine + SoundVoiceEngine::kActiveHead); v != 0;
         v = ld32(v + SoundVoice::kNext)) {
      // A stop request only marks a voice, which stays linked until it is released. Its layers are
      // skipped so that voices already on their way out do not count against the limit.
      if (v == exclude || ld32(v + SoundVoice::kStopRequest) != 0) continue;
      if ((ld8(voice_def(v) + SoundDef::kFlagByte) & SoundDef::kByteLayersNotCounted) != 0)
        continue;
      // A layer is busy when it has a cue.
      for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k)
        if (ld32(v + SoundVoice::kLayers + k * SoundLayer::kSize + SoundLayer::kCue) != 0) ++total;
    }
  }
  c.g_eax = total;
  c.ret(0);
}

// EAX = the distance to the nearest listener, truncated through the runtime's conversion.
GUEST_FUNCTION(0x265200, SoundVoice_ListenerDistance) {
  uint32_t self = c.g_ecx;
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  // Together with the 0.01 in the squared distance, the tenth gives thousandths of a position
  // unit: 10000 units come out as 10. The conversion call then takes the value from the x87 stack
  // into EAX.
  admit_scaled_root(c, site(1), engine, admit_min_distance2(engine, self), guest_data::FloatTenth);
  c.icall(site(2), guest_addr::Crt_ftol);
  c.ret(0);
}

// (force): the effective source position (+776) and the distance gain (+880) of a voice whose
// gain the engine computes (more than one listener, kinds 1, 3 and 5, or forced).
GUEST_FUNCTION(0x2654E0, SoundVoice_UpdateDistanceGain) {
  uint32_t self = c.g_ecx;
  int32_t force = lds32(c.arg_addr(0));
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  uint32_t kind = ld8(voice_def(self) + SoundDef::kKind);
  // Any other voice returns here with its stored gain and source position unchanged, so they keep
  // whatever was written before.
  if (!(lds32(engine + SoundVoiceEngine::kListenerCount) > 1 || kind_engine_gain(kind) ||
        force != 0)) {
    c.ret(4);
    return;
  }
  float d2 = admit_min_distance2(engine, self);
  // The position is copied afresh before the offset is added, so repeated calls do not pile up
  // offsets.
  guest_copy(self + SoundVoice::kSourcePosition, engine + SoundVoiceEngine::kListenerPosition,
             SoundVector3::kSize);
  if (kind == 3 || kind == 5) {
    GuestVec3 src{self + SoundVoice::kSourcePosition};
    GuestVec3 offset{self + SoundVoice::kRandomOffset};
    for (uint32_t i = 0; i < 3; ++i) src.set(i, src.get(i) + offset.get(i));
  }
  int32_t gain = kGainFull;
  // Kind 5 keeps full gain at any distance, and the square root is not called for it.
  if (kind != 5) {
    // The factor 100 cancels the 0.01, so this distance is in position units. It goes through a
    // 32-bit float before use, and that rounding can change the final integer.
    admit_scaled_root(c, site(1), engine, d2, guest_data::FloatHundred);
    double dist = static_cast<float>(c.fpop());
    double max_d = static_cast<float>(lds32(self + SoundVoice::kMaxDistance));
    double min_d = static_cast<float>(lds32(self + SoundVoice::kMinDistance));
    double range = c.fprec(max_d - min_d);
    // Being beyond the maximum is tested first, so it gives 0 even when the range is empty. A
    // range below 1 then gives full gain, which also keeps the division away from zero.
    if (dist > max_d) {
      gain = 0;
    } else if (dist < min_d || !(range >= static_cast<double>(ldf32(guest_data::FloatOne)))) {
      gain = kGainFull;
    } else {
      // With bounds 10 and 90, a distance of 70 gives (90 - 70) x 100 / 80 = 25. Each step is
      // rounded to the guest's precision, as a single rounding at the end could turn a truncated
      // 53 into 54.
      double g = c.fprec(c.fprec(c.fprec(max_d - dist) * ldf32(guest_data::FloatHundred)) / range);
      gain = sse_cvt_to_int32(g, 0, true);
      if (gain < 0) gain = 0;
      if (gain > kGainFull) gain = kGainFull;
    }
  }
  st32(self + SoundVoice::kDistanceGain, static_cast<uint32_t>(gain));
  c.ret(4);
}

// (base level 0..100): EAX = the voice's effective level: engine factors and master level, the
// voice's levels, the halving, the definition's level, the distance gain, the master's reduction
// of sounds that do not duck, the square law, then the fader and the group level.
GUEST_FUNCTION(0x2658C0, SoundVoice_ComputeLevel) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  int32_t base = lds32(c.arg_addr(0));
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  // This switch overrides everything below, including a zero base level, the faders and the group
  // level.
  if (ld32(engine + e::kAllLevelsFull) != 0) {
    c.g_eax = kLevelFull;
    c.ret(4);
    return;
  }
  uint32_t def = voice_def(self);
  uint32_t f = def_flags(def);
  int32_t master = lds32(engine + e::kMasterLevel);
  int32_t level;
  // Each step truncates before the next one, so changing their order can change the result. When
  // both flags are set, the exemption wins over the music class.
  if ((f & SoundDef::kFlagNoLevelFactors) != 0) {
    level = base;
  } else if ((f & SoundDef::kFlagMusicClass) != 0) {
    // The class level is applied and truncated before the master: base 100, class 60 and master 70
    // give 60, then 42. Sounds outside the music class do not take the master here.
    level = imul(master, imul(base, lds32(engine + e::kMusicClassLevel)) / 100) / 100;
  } else {
    level = imul(base, lds32(engine + e::kOtherClassLevel)) / 100;
  }
  level = imul(lds32(self + SoundVoice::kLevel), level) / 100;
  if (ld32(engine + e::kHalving) != 0 && (f & SoundDef::kFlagNotHalved) == 0)
    level = imul(level, kHalvingPercent) / 100;
  level = imul(lds32(self + SoundVoice::kSecondLevel), level) / 100;
  level = imul(lds8(def + SoundDef::kLevelPercent), level) / 100;
  level = imul(lds32(self + SoundVoice::kDistanceGain), level) / 100;
  // A third of the master's reduction reaches sounds with a duck percentage of 0: a master of 70
  // gives 100 - 30 / 3 = 90 %. The class flags play no part in this test.
  if (lds8(def + SoundDef::kDuckPercent) == 0) level = imul(100 - (100 - master) / 3, level) / 100;
  // A level of 50 becomes 25 and 80 becomes 64, while 100 stays 100. The faders come after the
  // square, so a fader at half still halves the result.
  level = imul(level, level) / 100;
  if ((f & SoundDef::kFlagNoLevelFactors) != 0) {
    // A side effect on the engine: a streamed exempt voice sets this word when its level is
    // computed, and nothing in this function clears it.
    if (ld32(self + SoundVoice::kStreamed) != 0) st32(engine + e::kExemptStreamed, 1);
  } else if ((f & SoundDef::kFlagMusicClass) != 0) {
    level =
        imul(lds32(engine + e::kMusicFader + SoundFader::kLevel), level) / SoundFader::kFullLevel;
  } else if (ld8(engine + e::kMasterFader + SoundFader::kAllVoices) != 0 ||
             ld32(self + SoundVoice::kFollowsMaster) != 0) {
    level =
        imul(lds32(engine + e::kMasterFader + SoundFader::kLevel), level) / SoundFader::kFullLevel;
  }
  // The group fader applies to exempt voices too. The group number is used as an index without a
  // check.
  uint32_t group = engine + e::kGroups + ld32(self + SoundVoice::kGroup) * SoundGroup::kSize;
  level =
      imul(lds32(group + SoundGroup::kFader + SoundFader::kLevel), level) / SoundFader::kFullLevel;
  c.g_eax = static_cast<uint32_t>(level);
  c.ret(4);
}

// EAX = 1 when the new voice may play, 0 when it is refused (its stop request then set); also 1,
// with its stop request set, when an existing instance took over its placement.
GUEST_FUNCTION(0x2661C0, SoundVoice_Admit) {
  namespace e = SoundVoiceEngine;
  const uint32_t a = c.g_ecx;
  const uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  const uint32_t def = voice_def(a);
  const uint32_t f = def_flags(def);
  // The next link is read after the visit, so a visitor may mark a voice but must not unlink it.
  auto active = [engine](auto&& visit) {
    for (uint32_t v = ld32(engine + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext))
      visit(v);
  };
  auto refuse = [&] {
    admit_stop(a);
    c.g_eax = 0;
    c.ret(0);
  };
  auto admit = [&] {
    c.g_eax = 1;
    c.ret(0);
  };
  c.call_this(site(1), SoundVoiceEngine_CountLayers, a);
  int32_t layers = static_cast<int32_t>(c.g_eax);
  // A child start skips the distance culling and the instance and category limits, but not the
  // layer limit.
  bool child_start = ld32(engine + e::kChildStart) != 0;
  if (ld8(def + SoundDef::kKind) == 2 && lds8(def + SoundDef::kPriority) < kAdmitCullPriority &&
      (f & SoundDef::kFlagNoDistanceCull) == 0 && !child_start) {
    c.call_this(site(2), SoundVoice_ListenerDistance, a);
    // A voice exactly at its maximum distance still passes.
    if (static_cast<int32_t>(c.g_eax) > lds32(a + SoundVoice::kMaxDistance)) return refuse();
  }
  if (layers > kAdmitLayerLimit) {
    // One voice is marked per layer above the limit, however many layers that voice has: 23 layers
    // mark one voice, 25 up to three. A voice marked in one round is skipped in the next, which
    // then finds the next lowest priority. Streamed voices and children are passed over, and ties
    // go to the first in the list.
    for (int32_t t = 0; t < layers - kAdmitLayerLimit; ++t) {
      uint32_t lowest = 0;
      int32_t lowest_priority = kAdmitNoPriority;
      active([&](uint32_t v) {
        if (ld32(v + SoundVoice::kStopRequest) != 0 || ld32(v + SoundVoice::kStreamed) != 0 ||
            ld32(v + SoundVoice::kParent) != 0)
          return;
        int32_t p = lds8(voice_def(v) + SoundDef::kPriority);
        if (p < lowest_priority) {
          lowest = v;
          lowest_priority = p;
        }
      });
      if (lowest != 0) admit_stop(lowest);
    }
    // The refusal comes after the stops, so voices marked above stay marked even though the new
    // one does not play.
    if ((f & SoundDef::kFlagRefuseWhenFull) != 0) return refuse();
  }
  const int32_t instance_limit = lds8(def + SoundDef::kInstanceLimit);
  const int32_t category_limit =
      static_cast<int32_t>(ld16(def + SoundDef::kCategory) >> SoundDef::kCategoryLimitShift);
  if (!((instance_limit != 0 || category_limit != 0) && !child_start)) return admit();
  const uint32_t id = ld32(a + SoundVoice::kSoundId);
  const uint32_t category = def_category(def);
  // A limit of 0 means no limit. Its count starts at -1 and is never raised, so the test against 0
  // below always passes for it.
  int32_t same = instance_limit != 0 ? 0 : -1;
  int32_t cat = category_limit != 0 ? 0 : -1;
  bool exclusive = false;
  for (uint32_t v = ld32(engine + e::kActiveHead); v != 0 && !exclusive;
       v = ld32(v + SoundVoice::kNext)) {
    if (v == a || ld32(v + SoundVoice::kStopRequest) != 0) continue;
    if (instance_limit != 0 && ld32(v + SoundVoice::kSoundId) == id) ++same;
    // Children do not count towards a category, and a sound limited by level skips the category
    // counting altogether.
    if (category_limit != 0 && def_category(voice_def(v)) == category &&
        ld32(v + SoundVoice::kParent) == 0 && (f & SoundDef::kFlagLimitByLevel) == 0) {
      if ((ld8(voice_def(v) + SoundDef::kFlagByte) & SoundDef::kByteCategoryExclusive) != 0) {
        exclusive = true;
      } else if ((f & SoundDef::kFlagCategoryStops) != 0) {
        // Stopping the voice instead of counting it keeps the category count below its limit, so
        // the new voice passes.
        admit_stop(v);
      } else {
        ++cat;
      }
    }
  }
  if (exclusive) return refuse();
  if (same < instance_limit && cat < category_limit) return admit();
  // True when the category limit alone is reached. If both are, the instance rules apply.
  const bool over = cat >= category_limit && same < instance_limit;
  // Each flag refuses for one kind of limit: the first when the instance limit is reached, the
  // second when the category limit alone is.
  if (((f & SoundDef::kFlagRefuseWhenFull) != 0 && !over) ||
      ((f & SoundDef::kFlagRefuseAtCategory) != 0 && over))
    return refuse();
  // The newest-started of the given voices (largest ordering value above -1), or 0.
  auto largest_order = [&](auto&& eligible) {
    uint32_t pick = 0;
    int32_t order = -1;
    active([&](uint32_t v) {
      if (v == a || ld32(v + SoundVoice::kStopRequest) != 0 || !eligible(v)) return;
      if (lds32(v + SoundVoice::kOrder) > order) {
        pick = v;
        order = lds32(v + SoundVoice::kOrder);
      }
    });
    return pick;
  };
  auto same_sound = [id](uint32_t v) { return ld32(v + SoundVoice::kSoundId) == id; };
  if (over) {
    uint32_t v = largest_order([category](uint32_t w) {
      return def_category(voice_def(w)) == category && ld32(w + SoundVoice::kParent) == 0;
    });
    if (v != 0) admit_stop(v);
    return admit();
  }
  if ((f & SoundDef::kFlagLimitByLevel) == 0) {
    uint32_t v = largest_order(same_sound);
    // Without a voice to stop there is no room to make, so the new one is refused.
    if (v == 0) return refuse();
    admit_stop(v);
    return admit();
  }
  // Both sides are measured with base level 100 and a freshly forced distance gain, so the
  // comparison does not rest on gains left from earlier. The calls also rewrite the source
  // position and gain of every voice they touch.
  c.call_this(site(3), SoundVoice_UpdateDistanceGain, a, 1u);
  c.call_this(site(4), SoundVoice_ComputeLevel, a, static_cast<uint32_t>(kLevelFull));
  int32_t best_level = static_cast<int32_t>(c.g_eax);
  uint32_t quietest = 0;
  for (uint32_t v = ld32(engine + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
    if (v == a || ld32(v + SoundVoice::kStopRequest) != 0 || !same_sound(v)) continue;
    c.call_this(site(5), SoundVoice_UpdateDistanceGain, v, 1u);
    c.call_this(site(6), SoundVoice_ComputeLevel, v, static_cast<uint32_t>(kLevelFull));
    // Starting from the new voice's own level, only a strictly quieter instance is chosen; at
    // equal levels the new voice is refused.
    if (static_cast<int32_t>(c.g_eax) < best_level) {
      best_level = static_cast<int32_t>(c.g_eax);
      quietest = v;
    }
  }
  if (quietest == 0) return refuse();
  // The quietest instance keeps playing and takes over the new voice's positions, level, distances
  // and owner handle.
  guest_copy(quietest + SoundVoice::kSourcePosition, a + SoundVoice::kSourcePosition,
             SoundVector3::kSize);
  guest_copy(quietest + SoundVoice::kPosition, a + SoundVoice::kPosition, SoundVector3::kSize);
  guest_copy(quietest + SoundVoice::kSecondVector, a + SoundVoice::kSecondVector,
             SoundVector3::kSize);
  for (uint32_t off : {SoundVoice::kLevel, SoundVoice::kMinDistance, SoundVoice::kMaxDistance,
                       SoundVoice::kOwnerHandle})
    st32(quietest + off, ld32(a + off));
  // admit() leaves the stop request alone, so the result is 1 with the new voice marked to stop.
  admit_stop(a);
  admit();
}

// (params, voice, layer): fills the block that hands one layer of the voice to the platform side;
// a layer without a cue is logged and left alone.
GUEST_FUNCTION(0x266030, SoundVoice_BuildElementParams) {
  namespace p = SoundElementParams;
  uint32_t params = c.arg(0);
  uint32_t voice = c.arg(1);
  // The layer number is not checked and must be below SoundLayer's count in the voice. All three
  // arguments are on the stack, hence the 12 bytes removed on return.
  uint32_t layer = voice + SoundVoice::kLayers + c.arg(2) * SoundLayer::kSize;
  uint32_t cue = ld32(layer + SoundLayer::kCue);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  if (cue == 0) {
    sound_engine_log(c, site(1), engine, guest_data::TextTraceLayerWithoutCue);
    c.ret(12);
    return;
  }
  uint32_t kind = ld8(voice_def(voice) + SoundDef::kKind);
  st32(params + p::kKind, kind);
  uint32_t handle = ld32(cue + SoundCue::kHandle);
  // Nested is tested before stream, so a nested cue gets the handle -1 without the stream side
  // being asked.
  if (ld32(cue + SoundCue::kNested) != 0) {
    handle = 0xFFFFFFFFu;
  } else if (ld32(cue + SoundCue::kStream) != 0) {
    c.icall_cdecl(site(2), guest_addr::Stream_GetVoice, ld32(cue + SoundCue::kHandle));
    handle = c.g_eax;
  }
  st32(params + p::kHandle, handle);
  c.call_this(site(3), SoundVoice_ComputeLevel, voice, ld32(layer + SoundLayer::kLevel));
  st32(params + p::kLevel, c.g_eax);
  // The block receives the address of the voice's words, not a copy, so it depends on the voice's
  // memory staying in place. The two vectors at the end are handed over in the same way.
  st32(params + p::kPlatformWords, voice + SoundVoice::kPlatformWords);
  st32(params + p::kRate, ld32(layer + SoundLayer::kRate));
  st32(params + p::kPan, ld32(layer + SoundLayer::kPan));
  if (kind_engine_gain(kind)) {
    st32(params + p::kMinDistance, kFixedDistance);
    st32(params + p::kMaxDistance, kFixedDistance);
  } else {
    st32(params + p::kMinDistance, ld32(voice + SoundVoice::kMinDistance));
    st32(params + p::kMaxDistance, ld32(voice + SoundVoice::kMaxDistance));
  }
  int32_t pitch = lds32(voice + SoundVoice::kPitchOffset);
  if (pitch != 0) {
    // The division drops the remainder toward zero: 1250 gives step 12, and -99 gives step 0, the
    // centre entry. Larger offsets are held at the ends of the table.
    int32_t i = pitch / kPitchStep;
    if (i < -SoundPitch::kLimit) i = -SoundPitch::kLimit;
    if (i > SoundPitch::kLimit) i = SoundPitch::kLimit;
    // Entries are signed 16-bit values around the centre. A negative step wraps as unsigned, and
    // adding it then lands below the centre as intended.
    int32_t factor =
        lds16(guest_data::SoundPitchTable + SoundPitch::kCentre + 2 * static_cast<uint32_t>(i));
    // The factor is in thousandths, so 1500 turns a rate of 20000 into 30000. It works on the rate
    // stored above, which therefore has to be written first.
    st32(params + p::kRate,
         static_cast<uint32_t>(imul(factor, lds32(params + p::kRate)) / kPitchScale));
  }
  uint32_t stream = ld32(cue + SoundCue::kStream);
  st32(params + p::kStreamFlag, stream);
  if (stream != 0) {
    c.icall_cdecl(site(4), guest_addr::Stream_GetVolume, ld32(cue + SoundCue::kHandle));
    // The stream's volume is a percentage on top of the computed level: 25 at volume 40 gives 10.
    st32(params + p::kLevel,
         static_cast<uint32_t>(imul(lds32(params + p::kLevel), static_cast<int32_t>(c.g_eax)) /
                               100));
  }
  st32(params + p::kSecondVector, voice + SoundVoice::kSecondVector);
  st32(params + p::kSourcePosition, voice + SoundVoice::kSourcePosition);
  c.ret(12);
}
