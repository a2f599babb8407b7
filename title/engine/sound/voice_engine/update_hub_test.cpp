/*
 * Drives one engine update at a time against fake guest functions and checks what the update wrote
 * into engine memory and which sub-steps it called. SetUp places a fake engine whose clock, log
 * and sub-steps are all fakes, so a test only has to set the words it cares about, call update()
 * and read the results. Time comes from a scripted list that each clock call moves along, which
 * ties the timing tests to the order in which the update reads the clock. Voices are reached
 * through the active list that link() writes, and the fakes' shared call log gives the step order.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"

namespace update_hub_test {

namespace a = guest_addr;
namespace e = SoundVoiceEngine;

using engine_testing::group;
using engine_testing::kEngine;
using engine_testing::kGetTime;
using engine_testing::kLog;
using engine_testing::voice;

// Guest addresses that only have to differ from each other and match the fakes registered in
// SetUp.
constexpr uint32_t kPre = 0x521020;
constexpr uint32_t kPost = 0x521030;

class UpdateHubTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({{e::kSlotGetTime, kGetTime},
                                  {e::kSlotLog, kLog},
                                  {e::kSlotPreUpdate, kPre},
                                  {e::kSlotPostUpdate, kPost}});
    // time_ has to be set before times() runs, because times() installs its answer through that
    // pointer. The single 0 keeps the clock still for tests that do not script it.
    time_ = &fake(kGetTime, "GetTime");
    times({0});
    log_ = &fake(kLog, "Log");
    fake(kPre, "PreUpdate");
    fake(kPost, "PostUpdate");
    fake(a::SoundVoiceEngine_StepLoader, "StepLoader");
    fake(a::SoundVoiceEngine_StepMasterLevel, "StepMasterLevel");
    fake(a::SoundVoiceEngine_UpdateMasterLevel, "UpdateMasterLevel");
    fake(a::SoundVoiceEngine_StepFaders, "StepFaders");
    fake(a::SoundVoiceEngine_SwitchMusic, "SwitchMusic");
    fake(a::Stream_Update, "StreamUpdate");
    fake(a::SoundVoiceEngine_StepBankQueue, "StepBankQueue");
    fake(a::SoundVoiceEngine_UpdateVoices, "UpdateVoices");
    release_ = &fake(a::SoundVoice_Release, "Release");
    // StepGroupUnload takes its group index on the stack and removes it itself, so the fake has to
    // pop 4 bytes to keep the guest stack balanced.
    unload_ = &fake(a::SoundVoiceEngine_StepGroupUnload, "StepGroupUnload").pops(4);
    // Listener away from the default position; both faders audible.
    stf32(kEngine + e::kListenerPosition, 5.0f);
    // Any nonzero level counts as audible here. With a zero master level the two-second
    // diagnostics would log an extra message.
    st32(kEngine + e::kMasterFader + SoundFader::kLevel, 1);
    st32(kEngine + e::kMusicFader + SoundFader::kLevel, 1);
  }
  // Each GetTime answers the next of `times`.
  void times(std::vector<uint32_t> t) {
    // Restarting next_ makes the following update begin at the first value of the new list.
    times_ = t;
    next_ = 0;
    time_->does([this](GuestContext& g, const FakeCall&) {
      // Calls past the end repeat the last value, so a list of one value freezes the clock for a
      // whole update. The list must hold at least one value, since back() is read on that path.
      g.g_eax = next_ < times_.size() ? times_[next_] : times_.back();
      ++next_;
    });
  }
  // Chains the voices in the order given and ends the chain with 0; an empty list gives a zero
  // head. Just the forward links are written.
  void link(std::vector<uint32_t> voices) {
    st32(kEngine + e::kActiveHead, voices.empty() ? 0 : voices[0]);
    for (size_t i = 0; i < voices.size(); ++i)
      st32(voices[i] + SoundVoice::kNext, i + 1 < voices.size() ? voices[i + 1] : 0);
  }
  // The result is the number of stack bytes the guest function popped, 0 here as the update takes
  // no stack arguments.
  int update() { return call_this(SoundVoiceEngine_Update, kEngine); }
  std::vector<std::string> steps() {
    std::vector<std::string> s;
    // Clock and log calls are dropped because they fall between the steps and would clutter the
    // expected order.
    for (const auto& n : call_log())
      if (n != "GetTime" && n != "Log") s.push_back(n);
    return s;
  }

  FakeGuestFunction* time_ = nullptr;
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* unload_ = nullptr;
  std::vector<uint32_t> times_;
  size_t next_ = 0;
};

TEST_F(UpdateHubTest, SubStepsRunInOrderAndPostUpdateIsLast) {
  link({voice(0)});
  st32(voice(0) + SoundVoice::kStopRequest, 1);
  // Stop state 2 leads to an unload step and state 1 does not, so one call is expected, for group
  // 7 and not for group 8.
  st32(group(7) + SoundGroup::kStopState, 2);
  st32(group(8) + SoundGroup::kStopState, 1);
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(steps(), (std::vector<std::string>{"PreUpdate", "StepLoader", "StepMasterLevel",
                                               "UpdateMasterLevel", "StepFaders", "SwitchMusic",
                                               "StreamUpdate", "StepBankQueue", "UpdateVoices",
                                               "Release", "StepGroupUnload", "PostUpdate"}));
  // A voice's release receives the voice in ECX, while the unload step gets the engine in ECX and
  // the group index on the stack.
  EXPECT_EQ(release_->call(0).ecx, voice(0));
  ASSERT_EQ(unload_->count(), 1u);
  EXPECT_EQ(unload_->call(0).ecx, kEngine);
  EXPECT_EQ(unload_->call(0).args[0], 7u);
}

TEST_F(UpdateHubTest, FrameTimeIsMeasuredFromTheSecondUpdateAndLimited) {
  // `before` is the frame time left from the previous update. It is signed so that a negative
  // leftover can be tested.
  struct Case { uint32_t last; uint32_t now; int32_t before; int32_t want; };
  const Case cases[] = {
      {0, 5000, 33, 33},        // first update: kept
      {0, 5000, 2000, 1000},    // kept, but limited
      {0, 5000, -4, 16},
      {4000, 4020, 0, 20},
      {4000, 4000, 77, 0},      // equal counts give 0, not 16
      {4000, 3990, 0, 16},      // ran backwards
      {4000, 9000, 0, 1000},
  };
  // With last = 4000, now = 4020 gives 20, now = 3990 gives -10 and is replaced by 16, and now =
  // 9000 gives 5000 and is cut to 1000. A last clock of 0 means there is nothing to subtract from,
  // so the old value goes through the same limits.
  for (const Case& k : cases) {
    st32(kEngine + e::kLastUpdateClock, k.last);
    st32(kEngine + e::kFrameTime, static_cast<uint32_t>(k.before));
    times({k.now});
    update();
    EXPECT_EQ(lds32(kEngine + e::kFrameTime), k.want) << k.last << " " << k.now;
    // The clock is stored as read, even when the frame time was limited or replaced, so the next
    // difference starts from the real time.
    EXPECT_EQ(ld32(kEngine + e::kLastUpdateClock), k.now);
  }
}

TEST_F(UpdateHubTest, StartedCountClearedAndLoadMeterDecays) {
  st32(kEngine + e::kStartedCount, 9);
  // The meter falls by 1 per update and stays at 0; the final pair of zeros checks that it does
  // not go below.
  const int32_t chain[] = {5, 4, 3, 2, 1, 0, 0};
  st32(kEngine + e::kStartLoadMeter, 5);
  for (int i = 0; i < 6; ++i) {
    update();
    EXPECT_EQ(lds32(kEngine + e::kStartLoadMeter), chain[i + 1]) << i;
  }
  EXPECT_EQ(ld32(kEngine + e::kStartedCount), 0u);
  // 0xFFFFFFF0 is -16 when read as signed, so the decay has to test for a value above zero, not
  // merely for nonzero.
  st32(kEngine + e::kStartLoadMeter, 0xFFFFFFF0u);  // negative: left alone
  update();
  EXPECT_EQ(ld32(kEngine + e::kStartLoadMeter), 0xFFFFFFF0u);
}

TEST_F(UpdateHubTest, VoicePassTimingSumsAndResets) {
  // The elapsed time is 130 - 100 = 30, which takes the sum from 50 to 80 and the count from 2 to
  // 3. The new stamp is a separate, later clock read, hence 131 and not 130.
  st32(kEngine + e::kLastVoicePass, 100);
  st32(kEngine + e::kVoicePassSum, 50);
  st32(kEngine + e::kVoicePassCount, 2);
  st32(kEngine + e::kLastUpdateClock, 1);
  // GetTime: frame, clock, tick, elapsed, stamp.
  times({130, 130, 130, 130, 131});
  update();
  EXPECT_EQ(ld32(kEngine + e::kVoicePassElapsed), 30u);
  EXPECT_EQ(ld32(kEngine + e::kVoicePassSum), 80u);
  EXPECT_EQ(ld32(kEngine + e::kLastVoicePass), 131u);
  EXPECT_EQ(ld32(kEngine + e::kVoicePassCount), 3u);

  // The reset stamp 190 replaces the old 131, so the elapsed time is 205 - 190 = 15 and not 74.
  // Sum and count restart before this pass is added, and the request clears itself.
  st32(kEngine + e::kVoicePassReset, 1);
  // frame, clock, tick, reset stamp, elapsed, stamp.
  times({200, 200, 200, 190, 205, 206});
  update();
  EXPECT_EQ(ld32(kEngine + e::kVoicePassReset), 0u);
  EXPECT_EQ(ld32(kEngine + e::kVoicePassElapsed), 15u);
  EXPECT_EQ(ld32(kEngine + e::kVoicePassSum), 15u);
  EXPECT_EQ(ld32(kEngine + e::kVoicePassCount), 1u);
  EXPECT_EQ(ld32(kEngine + e::kLastVoicePass), 206u);
}

// The tick is the clock divided by 2000: 4100 and 5999 both give 2, and 6000 gives 3. The first
// update sees both conditions hold, a silent master fader and a listener exactly at the default
// position, and logs them in that order.
TEST_F(UpdateHubTest, TwoSecondMessagesOncePerTickChange) {
  st32(kEngine + e::kDiagFlags, 1);
  st32(kEngine + e::kMasterFader + SoundFader::kLevel, 0);
  st8(kEngine + e::kMasterFader + SoundFader::kAllVoices, 0xFF);  // (s8) -1: 1 - (-1) = 2
  stf32(guest_data::ListenerDefaultX, 1.0f);
  stf32(guest_data::ListenerDefaultY, 2.0f);
  stf32(guest_data::ListenerDefaultZ, 3.0f);
  stf32(kEngine + e::kListenerPosition, 1.0f);
  stf32(kEngine + e::kListenerPosition + 4, 2.0f);
  stf32(kEngine + e::kListenerPosition + 8, 3.0f);
  times({4100});  // tick 2; the previous tick is 0
  update();
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(0).args[0], kEngine);
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogMasterSilent);
  EXPECT_EQ(log_->call(0).args[2], 2u);
  EXPECT_EQ(log_->call(1).args[1], guest_data::TextLogListenerDefault);
  EXPECT_EQ(ld32(guest_data::SoundDiagTick), 2u);
  EXPECT_EQ(ld32(guest_data::SoundDiagTick + SoundDiagTick::kPrevious), 2u);
  times({5999});  // still tick 2
  update();
  EXPECT_EQ(log_->count(), 2u);
  // The flag off: the tick still moves, nothing is printed.
  st32(kEngine + e::kDiagFlags, 0);
  times({6000});
  update();
  EXPECT_EQ(log_->count(), 2u);
  // Moving the stored tick while the flag is off means that turning the flag on later does not
  // report an old change.
  EXPECT_EQ(ld32(guest_data::SoundDiagTick + SoundDiagTick::kPrevious), 3u);
}

TEST_F(UpdateHubTest, VoiceFlagsAndPlayingPairs) {
  // The list order differs from the index order, so the pairs below can only match if the update
  // follows the links.
  link({voice(3), voice(1), voice(2)});
  st32(kEngine + e::kWord460, 1);
  // Voice 3 has its own word set as well as the engine's, and is marked to fade out. Voice 1 has a
  // zero there and is left alone.
  st32(voice(3) + SoundVoice::kEngineWordB, 1);
  const uint32_t ids[] = {0, 0x11, 0x22, 0x33};
  for (uint32_t i = 1; i < 4; ++i) {
    st32(voice(i) + SoundVoice::kPassCount, 0x1234);
    st32(voice(i) + SoundVoice::kSoundId, ids[i]);
    st32(voice(i) + SoundVoice::kOwnerHandle, 0x100 + i);
  }
  update();
  EXPECT_EQ(ld32(voice(3) + SoundVoice::kFadeOut), 1u);
  EXPECT_EQ(ld32(voice(1) + SoundVoice::kFadeOut), 0u);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(ld32(voice(i) + SoundVoice::kPassCount), 0u);
  uint32_t status = kEngine + e::kStatus;
  EXPECT_EQ(ld32(status + SoundEngineStatus::kPlayingCount), 3u);
  const uint32_t order[] = {3, 1, 2};
  for (uint32_t j = 0; j < 3; ++j) {
    // Each entry takes 8 bytes, the sound id followed by the owner handle.
    uint32_t pair = status + SoundEngineStatus::kPlaying + 8 * j;
    EXPECT_EQ(ld32(pair), ids[order[j]]);
    EXPECT_EQ(ld32(pair + 4), 0x100 + order[j]);
  }
}

TEST_F(UpdateHubTest, StopsSurviveAReleaseThatUnlinks) {
  link({voice(0), voice(1), voice(2)});
  st32(voice(0) + SoundVoice::kStopRequest, 1);
  st32(voice(2) + SoundVoice::kStopRequest, 1);
  // The fake clears the link of the voice being released. The update must therefore have read the
  // next voice before the call, or voice 2 would never be reached.
  release_->does([](GuestContext&, const FakeCall& k) { st32(k.ecx + SoundVoice::kNext, 0); });
  update();
  ASSERT_EQ(release_->count(), 2u);
  EXPECT_EQ(release_->call(0).ecx, voice(0));
  EXPECT_EQ(release_->call(1).ecx, voice(2));
}

TEST_F(UpdateHubTest, LoadedBankKeysAtMostTenAndOutputCodes) {
  uint32_t status = kEngine + e::kStatus;
  // Filling the list with 0x99 shows that unused entries are zeroed. Group 4 is set up before
  // group 2, yet the keys come out in group order.
  for (uint32_t i = 0; i < 10; ++i) st32(status + SoundEngineStatus::kIdList + 4 * i, 0x99);
  st32(group(4) + SoundGroup::kLoaded, 1);
  st32(group(4) + SoundGroup::kBankKey, 0x44);
  st32(group(2) + SoundGroup::kLoaded, 1);
  st32(group(2) + SoundGroup::kBankKey, 0x22);
  update();
  EXPECT_EQ(ld32(status + SoundEngineStatus::kIdList), 0x22u);
  EXPECT_EQ(ld32(status + SoundEngineStatus::kIdList + 4), 0x44u);
  EXPECT_EQ(ld32(status + SoundEngineStatus::kIdList + 8), 0u);

  // Groups 2 and 4 keep the first two entries, so groups 20 to 27 fill the other eight and the
  // tenth word, at offset 36, holds group 27's key.
  for (uint32_t i = 20; i < 32; ++i) {
    st32(group(i) + SoundGroup::kLoaded, 1);
    st32(group(i) + SoundGroup::kBankKey, 0x1000 + i);
  }
  st32(status + SoundEngineStatus::kMasterOutputCode, 0x77);
  update();
  EXPECT_EQ(ld32(status + SoundEngineStatus::kIdList + 36), 0x1000u + 27);
  // Twelve more loaded groups than fit: the word after the list is the output code.
  EXPECT_EQ(ld32(status + SoundEngineStatus::kMasterOutputCode), 2u);

  struct Case { uint32_t state; uint32_t level; uint32_t code; };
  // A nonzero fader state gives code 1 whatever the level, even for -1. With state 0 the level
  // decides: 2 when nonzero, 0 when silent.
  const Case cases[] = {{1, 0, 1}, {0xFFFFFFFF, 5, 1}, {0, 5, 2}, {0, 0, 0}};
  for (const Case& k : cases) {
    st32(kEngine + e::kMusicFader + SoundFader::kState, k.state);
    st32(kEngine + e::kMusicFader + SoundFader::kLevel, k.level);
    update();
    EXPECT_EQ(ld32(status + SoundEngineStatus::kMusicOutputCode), k.code) << k.state;
  }
}

TEST_F(UpdateHubTest, BankLogEverySixtiethUpdate) {
  st32(kEngine + e::kDiagMasterLog, 1);
  // The counter goes from 58 to 59 without logging, then reaches 60, returns to 0 and prints the
  // list: header, one line per loaded bank, separator.
  st32(guest_data::SoundBankLogCounter, 58);
  st32(group(0) + SoundGroup::kLoaded, 1);
  st32(group(0) + SoundGroup::kBankKey, 0xAB);
  update();
  EXPECT_EQ(log_->count(), 0u);
  EXPECT_EQ(ld32(guest_data::SoundBankLogCounter), 59u);
  update();
  EXPECT_EQ(ld32(guest_data::SoundBankLogCounter), 0u);
  ASSERT_EQ(log_->count(), 3u);
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogBankListHeader);
  EXPECT_EQ(log_->call(1).args[1], guest_data::TextLogBankKey);
  EXPECT_EQ(log_->call(1).args[2], 0xABu);
  EXPECT_EQ(log_->call(2).args[1], guest_data::TextSeparator);
}

}  // namespace update_hub_test
