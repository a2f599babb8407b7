// The voice engine's once-per-update step: frame time, diagnostics, the ordered sub-steps,
// pending voice stops, the status tables the game side reads, and pending group stops.
#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"

namespace {

// Replaces a negative frame time, so the steps that follow never see time going backwards.
constexpr int32_t kHubFrameTimeFloor = 16;     // a clock that ran backwards
constexpr int32_t kHubFrameTimeCeiling = 1000;
constexpr uint32_t kHubBankLogPeriod = 60;

// The clock is a virtual call, so two reads within one update may differ; ret names the call site.
uint32_t hub_get_time(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, SoundVoiceEngine::kSlotGetTime);
  return c.g_eax;
}

// 1 while the fader moves, else 2 while its level is up, else 0.
uint32_t hub_output_code(uint32_t fader) {
  // Movement is tested first, so a fader that has just begun to rise from level 0 gives 1 and not
  // 0.
  if (ld32(fader + SoundFader::kState) != 0) return 1;
  return ld32(fader + SoundFader::kLevel) != 0 ? 2 : 0;
}

}  // namespace

GUEST_FUNCTION(0x2693A0, SoundVoiceEngine_Update) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  // Each call site keeps a fixed number whichever branches run, so the skipped ones must advance n
  // too. Adding a call means renumbering those after it.
  uint32_t n = 0;  // call sites, in order
  // Empties the list that StartSound searches, so sounds limited to one start per update may start
  // again.
  st32(self + e::kStartedCount, 0);

  // Frame time: measured from the second update on, then limited.
  if (ld32(self + e::kLastUpdateClock) != 0) {
    uint32_t now = hub_get_time(c, site(++n), self);
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFB to 5 gives 10. A
    // stored clock of 0 counts as no earlier update, and the frame time is then left as it was.
    st32(self + e::kFrameTime, now - ld32(self + e::kLastUpdateClock));
  } else {
    ++n;
  }
  st32(self + e::kLastUpdateClock, hub_get_time(c, site(++n), self));
  // Examples: -5 becomes 16 and 2500 becomes 1000. The signed read is what makes a backward step
  // visible.
  if (lds32(self + e::kFrameTime) < 0) st32(self + e::kFrameTime, kHubFrameTimeFloor);
  if (lds32(self + e::kFrameTime) > kHubFrameTimeCeiling)
    st32(self + e::kFrameTime, kHubFrameTimeCeiling);

  // Two-second diagnostics.
  uint32_t tick = hub_get_time(c, site(++n), self) / SoundDiagTick::kPeriod;
  st32(guest_data::SoundDiagTick + SoundDiagTick::kCurrent, tick);
  // The tick changes once per period, so these lines appear at most once in each, however many
  // updates fall into it.
  if (tick != ld32(guest_data::SoundDiagTick + SoundDiagTick::kPrevious) &&
      ld32(self + e::kDiagFlags) != 0) {
    if (ld32(self + e::kMasterFader + SoundFader::kLevel) == 0)
      sound_engine_log(c, site(n + 1), self, guest_data::TextLogMasterSilent,
                       static_cast<uint32_t>(1 - lds8(self + e::kMasterFader + SoundFader::kAllVoices)));
    if (ld32(self + e::kMusicFader + SoundFader::kLevel) == 0)
      sound_engine_log(c, site(n + 2), self, guest_data::TextLogMusicSilent,
                       static_cast<uint32_t>(1 - lds8(self + e::kMusicFader + SoundFader::kAllVoices)));
    uint32_t l = self + e::kListenerPosition;
    if (ldf32(l + SoundVector3::kX) == ldf32(guest_data::ListenerDefaultX) &&
        ldf32(l + SoundVector3::kY) == ldf32(guest_data::ListenerDefaultY) &&
        ldf32(l + SoundVector3::kZ) == ldf32(guest_data::ListenerDefaultZ))
      sound_engine_log(c, site(n + 3), self, guest_data::TextLogListenerDefault);
  }
  n += 3;
  st32(guest_data::SoundDiagTick + SoundDiagTick::kPrevious, tick);

  // Voice-pass timing.
  if (ld32(self + e::kVoicePassReset) != 0) {
    // Sets the starting clock, so the first elapsed time is not measured from the 0xFFFFFFFF the
    // constructor stores.
    st32(self + e::kLastVoicePass, hub_get_time(c, site(n + 1), self));
    st32(self + e::kVoicePassReset, 0);
    st32(self + e::kVoicePassSum, 0);
    st32(self + e::kVoicePassCount, 0);
  }
  n += 1;
  st32(self + e::kVoicePassElapsed, hub_get_time(c, site(++n), self) - ld32(self + e::kLastVoicePass));
  // Read again after the elapsed time is taken; this value starts the next interval.
  uint32_t t = hub_get_time(c, site(++n), self);
  st32(self + e::kVoicePassSum, ld32(self + e::kVoicePassSum) + ld32(self + e::kVoicePassElapsed));
  st32(self + e::kLastVoicePass, t);
  st32(self + e::kVoicePassCount, ld32(self + e::kVoicePassCount) + 1);

  // Load meter: nine tenths per update.
  int32_t meter = lds32(self + e::kStartLoadMeter);
  if (meter > 0) {
    // Integer division rounds down, so the meter does reach 0: 60 gives 54, 9 gives 8 and 1 gives
    // 0.
    meter = (9 * meter) / 10;
    st32(self + e::kStartLoadMeter, static_cast<uint32_t>(meter < 0 ? 0 : meter));
  }

  c.vcall(site(++n), self, e::kSlotPreUpdate);
  c.icall_this(site(++n), guest_addr::SoundVoiceEngine_StepLoader, self);
  // Taken before the level, fader and music steps; the loop below starts here, so a voice pushed
  // to the front by one of them would not be visited.
  uint32_t head = ld32(self + e::kActiveHead);
  c.icall_this(site(++n), guest_addr::SoundVoiceEngine_StepMasterLevel, self);
  c.icall_this(site(++n), guest_addr::SoundVoiceEngine_UpdateMasterLevel, self);
  c.icall_this(site(++n), guest_addr::SoundVoiceEngine_StepFaders, self);
  c.icall_this(site(++n), guest_addr::SoundVoiceEngine_SwitchMusic, self);
  for (uint32_t v = head; v != 0; v = ld32(v + SoundVoice::kNext)) {
    if (ld32(self + e::kWord460) != 0 && ld32(v + SoundVoice::kEngineWordB) != 0)
      st32(v + SoundVoice::kFadeOut, 1);
    // Reset ahead of SoundVoiceEngine_UpdateVoices, so the count starts from 0 in each update.
    st32(v + SoundVoice::kPassCount, 0);
  }
  c.icall_std(site(++n), guest_addr::Stream_Update);
  c.icall_this(site(++n), guest_addr::SoundVoiceEngine_StepBankQueue, self);
  c.icall_this(site(++n), guest_addr::SoundVoiceEngine_UpdateVoices, self);

  // Pending stops; the next link is read first, the release may unlink the voice.
  ++n;
  // The head is read afresh, since the steps above may have changed the list. StartSound sets the
  // stop request on kept voices it drops or that Admit refuses.
  for (uint32_t v = ld32(self + e::kActiveHead); v != 0;) {
    uint32_t next = ld32(v + SoundVoice::kNext);
    if (ld32(v + SoundVoice::kStopRequest) != 0)
      c.icall_this(site(n), guest_addr::SoundVoice_Release, v);
    v = next;
  }

  // Status tables.
  uint32_t status = self + e::kStatus;
  uint32_t count = 0;
  // Runs after the releases, so a voice they unlinked is no longer reported as playing.
  for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
    uint32_t pair = status + SoundEngineStatus::kPlaying + count * SoundEngineStatus::kPlayingStride;
    st32(pair + SoundEngineStatus::kPlayingId, ld32(v + SoundVoice::kSoundId));
    st32(pair + SoundEngineStatus::kPlayingHandle, ld32(v + SoundVoice::kOwnerHandle));
    ++count;
  }
  st32(status + SoundEngineStatus::kPlayingCount, count);
  uint32_t banks = status + SoundEngineStatus::kIdList;
  // Cleared first so that unused places read as 0, which the bank log below takes as empty.
  guest_fill32(banks, 0, SoundEngineStatus::kIdListLength);
  // Only ten keys fit: further loaded groups are left out rather than written over the words
  // that follow the list.
  uint32_t listed = 0;
  for (uint32_t i = 0; i < e::kGroupCount; ++i) {
    uint32_t g = self + e::kGroups + i * SoundGroup::kSize;
    if (ld32(g + SoundGroup::kLoaded) == 0) continue;
    if (listed < SoundEngineStatus::kIdListLength)
      st32(banks + 4 * listed, ld32(g + SoundGroup::kBankKey));
    ++listed;
  }
  st32(status + SoundEngineStatus::kMasterOutputCode, hub_output_code(self + e::kMasterFader));
  st32(status + SoundEngineStatus::kMusicOutputCode, hub_output_code(self + e::kMusicFader));

  // Bank log, once every sixty updates.
  if (ld32(self + e::kDiagMasterLog) != 0) {
    // Counts just the updates with this log switched on: from 0 the counter goes 1, 2 up to 59 and
    // then back to 0, which writes the list on the sixtieth.
    uint32_t counter = (ld32(guest_data::SoundBankLogCounter) + 1) % kHubBankLogPeriod;
    st32(guest_data::SoundBankLogCounter, counter);
    if (counter == 0) {
      sound_engine_log(c, site(n + 1), self, guest_data::TextLogBankListHeader);
      for (uint32_t i = 0; i < SoundEngineStatus::kIdListLength; ++i) {
        uint32_t key = ld32(banks + 4 * i);
        if (key != 0) sound_engine_log(c, site(n + 2), self, guest_data::TextLogBankKey, key);
      }
      sound_engine_log(c, site(n + 3), self, guest_data::TextSeparator);
    }
  }
  n += 3;

  ++n;
  for (uint32_t i = 0; i < e::kGroupCount; ++i) {
    // Stop state 2 marks a pending stop. The step gets the group's index, not its address, and
    // runs after the tables are filled, so they still show the groups as they were before it.
    if (ld32(self + e::kGroups + i * SoundGroup::kSize + SoundGroup::kStopState) == 2)
      c.icall_this(site(n), guest_addr::SoundVoiceEngine_StepGroupUnload, self, i);
  }
  c.vcall(site(++n), self, e::kSlotPostUpdate);
  c.ret(0);
}
