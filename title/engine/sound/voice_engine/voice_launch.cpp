// Launching a voice: the entries it plays (one at random, an ordered or shuffled sequence, or a
// list of delayed entries), the first one played, the repeat countdown and the ducking request;
// and the voice pass's repeat step.
#include "runtime/core/guest.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr int32_t kLaunchMeterCap = 2000;
constexpr int32_t kLaunchMeterStep = 100;
constexpr uint32_t kLaunchFlagSequence = 0x0008;
// The shuffled and delayed-list bits count only when the sequence bit is set too: 0x0080 alone
// still takes the single random choice.
constexpr uint32_t kLaunchFlagShuffled = 0x0020;
constexpr uint32_t kLaunchFlagRepeating = 0x0040;
constexpr uint32_t kLaunchFlagDelayedList = 0x0080;
constexpr uint32_t kLaunchFlagDuckShift = 12;
constexpr uint32_t kLaunchListLength = 50;
constexpr int32_t kLaunchDuckUnitMs = 10;
constexpr int32_t kLaunchFullLevel = 100;

uint32_t launch_entry(uint32_t def, uint32_t i) {
  return def + SoundDef::kEntries + i * SoundEntry::kSize;
}

uint32_t launch_list(uint32_t voice, uint32_t i) { return voice + SoundVoice::kEntries + 4 * i; }

// min + a draw modulo the span of the interval, or min without a draw when the span is below 1.
int32_t launch_interval(uint32_t def) {
  // The maximum itself is never drawn: bounds of 100 and 300 give 100 to 299. Equal or reversed
  // bounds give the minimum and leave the random state untouched.
  int32_t min = lds16(def + SoundDef::kIntervalMin);
  int32_t span = lds16(def + SoundDef::kIntervalMax) - min;
  int32_t r = span >= 1 ? static_cast<int32_t>(sound_random_draw(static_cast<uint32_t>(span))) : 0;
  return min + r;
}

}  // namespace

// Leaves 1 in g_eax when the launch went through, and 0 when admission was refused or the single
// chosen entry failed to play; SoundVoice_StepRepeat reads that result. Both early exits come
// before the countdown is written, so the voice keeps its old one.
GUEST_FUNCTION(0x2686F0, SoundVoice_Launch) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  uint32_t def = ld32(self + SoundVoice::kDef);
  for (uint32_t k = 0; k < SoundVoice::kLayerCount; ++k)
    st32(self + SoundVoice::kLayers + k * SoundLayer::kSize + SoundLayer::kCue, 0);
  int32_t meter = lds32(engine + e::kStartLoadMeter);
  // The cap comes before the step, so the stored value can reach 2100 but not pass it: 9000
  // becomes 2100, and 2100 stays 2100. This runs ahead of admission, so a refused launch raises
  // the meter as well.
  if (meter > kLaunchMeterCap) meter = kLaunchMeterCap;
  st32(engine + e::kStartLoadMeter, static_cast<uint32_t>(meter + kLaunchMeterStep));
  st32(self + SoundVoice::kStopRequest, 0);
  st32(self + SoundVoice::kStreamed, 0);
  if (ld32(self + SoundVoice::kKeepAlive) == 0) {
    c.icall_this(site(1), guest_addr::SoundVoice_Admit, self);
    if (c.g_eax == 0) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
  } else if (ld32(engine + e::kDiagStartLog) != 0) {
    sound_engine_log(c, site(2), engine, guest_data::TextLogAdmitSkipped);
  }
  // Stays 0 for the single choice and the delayed list, which leave no sequence to continue.
  st32(self + SoundVoice::kSequenceLeft, 0);
  uint32_t flags = ld16(def + SoundDef::kFlags);
  int32_t n = lds16(def + SoundDef::kEntryCount);
  uint32_t group = ld32(self + SoundVoice::kGroup);
  bool countdown = true;

  if ((flags & kLaunchFlagSequence) == 0) {
    uint32_t k = n > 0 ? sound_random_draw(static_cast<uint32_t>(n)) : 0;
    c.icall_this(site(3), guest_addr::SoundVoiceEngine_PlayEntry, engine, launch_entry(def, k),
                 group, self, 0u);
    if (c.g_eax == 0) {
      st32(self + SoundVoice::kStopRequest, 1);
      c.g_eax = 0;
      c.ret(0);
      return;
    }
  } else if ((flags & kLaunchFlagDelayedList) != 0) {
    // No entry is played here. Each one gets its own delay, drawn in entry order, in the countdown
    // slot that matches its list slot.
    for (int32_t i = 0; i < lds16(def + SoundDef::kEntryCount); ++i) {
      uint32_t u = static_cast<uint32_t>(i);
      int32_t delay = launch_interval(def);
      st32(launch_list(self, u), launch_entry(def, u));
      st32(self + SoundVoice::kCountdowns + 4 * u, static_cast<uint32_t>(delay));
    }
    // Countdown slot 0 now holds the first entry's delay, which the common interval below would
    // overwrite.
    countdown = false;
  } else {
    // The list is consumed from its end, with the count left doubling as the index. Four ordered
    // entries are stored as 3, 2, 1, 0, so slot 3 yields entry 0 first and 3 remain.
    st32(self + SoundVoice::kSequenceLeft, static_cast<uint32_t>(n));
    st32(self + SoundVoice::kCountdowns, 0);
    if ((flags & kLaunchFlagShuffled) == 0) {
      for (int32_t i = 0; i < n; ++i)
        st32(launch_list(self, static_cast<uint32_t>(i)),
             launch_entry(def, static_cast<uint32_t>(n - 1 - i)));
    } else {
      bool taken[kLaunchListLength] = {};
      // The slot walk stops at the end of the table: a count past it has no slot to give.
      auto is_taken = [&](uint32_t j) { return j < kLaunchListLength && taken[j]; };
      int32_t remaining = n;
      for (int32_t i = 0; i < n; ++i) {
        uint32_t r = remaining >= 1 ? sound_random_draw(static_cast<uint32_t>(remaining)) : 0;
        uint32_t j = 0;
        // Moves r steps through the table, hopping over slots already taken. With only slot 1
        // taken and r = 1, j goes to 1, finds it taken and ends on 2. The loop after this one
        // covers r = 0 with slot 0 taken.
        for (uint32_t t = 0; t < r; ++t) {
          ++j;
          while (is_taken(j)) ++j;
        }
        while (is_taken(j)) ++j;
        if (j < kLaunchListLength) taken[j] = true;
        st32(launch_list(self, static_cast<uint32_t>(i)), launch_entry(def, j));
        --remaining;
      }
    }
    uint32_t left = ld32(self + SoundVoice::kSequenceLeft);
    uint32_t entry = ld32(launch_list(self, left - 1));
    // Stored before the call, so PlayEntry already finds the reduced count in the voice.
    st32(self + SoundVoice::kSequenceLeft, left - 1);
    c.icall_this(site(4), guest_addr::SoundVoiceEngine_PlayEntry, engine, entry, group, self, 0u);
  }
  // Slot 0 is the one SoundVoice_StepRepeat counts down. The draw comes after the entry draws, and
  // swapping them would change both results for a given random state.
  if (countdown)
    st32(self + SoundVoice::kCountdowns, static_cast<uint32_t>(launch_interval(def)));

  if (lds8(def + SoundDef::kDuckPercent) != 0 && ld32(self + SoundVoice::kKeepAlive) == 0) {
    // Bit 12 of the definition's flags becomes 0 or 1, so 0x1000 gives 1.
    st32(engine + e::kDuckOwnerFlag, (flags >> kLaunchFlagDuckShift) & 1);
    st32(engine + e::kDuckOwner, self);
    c.vcall(site(5), engine, e::kSlotGetTime);
    st32(engine + e::kDuckStart, c.g_eax);
    // Durations are held in units of 10 ms, so 25 means 250 ms. The target is what remains of full
    // level: 30 percent of ducking leaves 70.
    st32(engine + e::kDuckHoldMs,
         static_cast<uint32_t>(lds16(def + SoundDef::kDuckDuration) * kLaunchDuckUnitMs));
    st32(engine + e::kDuckTarget,
         static_cast<uint32_t>(kLaunchFullLevel - lds8(def + SoundDef::kDuckPercent)));
  }
  c.g_eax = 1;
  c.ret(0);
}

// (out): re-launches a repeating voice whose countdown ran out; marks others done.
GUEST_FUNCTION(0x268A90, SoundVoice_StepRepeat) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  uint32_t def = ld32(self + SoundVoice::kDef);
  // One byte is enough, since the repeating bit 0x40 lies in the low half of the flags.
  if ((ld8(def + SoundDef::kFlags) & kLaunchFlagRepeating) == 0) {
    st32(self + SoundVoice::kDone, 1);
    c.ret(4);
    return;
  }
  // With 30 elapsed, a countdown of 31 leaves 1 and waits, while 30 leaves 0 and launches. A
  // successful single-choice launch sets a fresh interval, so the overshoot is not carried over.
  int32_t left = lds32(self + SoundVoice::kCountdowns) - lds32(engine + e::kVoicePassElapsed);
  st32(self + SoundVoice::kCountdowns, static_cast<uint32_t>(left));
  if (left >= 1) {
    c.ret(4);
    return;
  }
  bool nested = ld32(self + SoundVoice::kParent) != 0;
  // The flag has to be up while the launch runs and down again afterwards, whether or not the
  // launch succeeded.
  if (nested) st32(engine + e::kChildStart, 1);
  c.call_this(site(1), SoundVoice_Launch, self);
  // A failed launch, or a pass count of 2 or more, leaves the caller's out value as it was.
  if (c.g_eax != 0 && lds32(self + SoundVoice::kPassCount) < 2) st32(out, self);
  st32(engine + e::kChildStart, 0);
  c.ret(4);
}
