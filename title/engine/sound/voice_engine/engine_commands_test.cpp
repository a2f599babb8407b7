/*
 * Runs the voice engine's command functions on an engine laid out by hand in guest memory, then
 * checks the words they leave, the value in EAX and the calls that go out. The fixture points the
 * engine's method table at fake addresses, so a virtual call lands on a recorder. A test writes
 * the state a command reads, often a short active list of voices, and calls the command through
 * call_this or call_std, whose result is the number of argument bytes popped. State carries over
 * from one call to the next within a test, so the order of calls matters there.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace engine_commands_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;

constexpr uint32_t kEngine = 0x600000;
constexpr uint32_t kEngineTable = 0x620000;
constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
// The fader level that scales by one: a fade of one tenth of a second has to cover it in 100 ms,
// hence the rate 10000000 / 100 = 100000 expected below.
constexpr int32_t kFull = 10000000;

uint32_t voice(uint32_t i) { return kEngine + e::kVoices + i * SoundVoice::kSize; }

class EngineCommandsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kEngine, kEngineTable);
    // The 16-byte spacing gives each slot its own address, for example slot 3 at 0x4D0030, so a
    // call through the wrong slot cannot be counted by another slot's fake.
    for (uint32_t slot = 0; slot < 48; ++slot)
      st32(kEngineTable + 4 * slot, kSlotFakes + 16 * slot);
    output_ = &fake(kSlotFakes + 16 * e::kSlotSetOutputLevel, "OutputLevel").pops(4);
    log_ = &fake(kSlotFakes + 16 * e::kSlotLog, "Log");
    // StepMasterLevel multiplies the output by this level, so a zero here would send 0 whatever
    // the output is. At full, the largest product is 100 x 10000000, which still fits a signed
    // 32-bit word.
    st32(kEngine + e::kMasterFader + SoundFader::kLevel, kFull);
  }
  // Voices 0..n-1 on the active list with the given {handle, id}.
  void voices(const std::vector<std::pair<uint32_t, uint32_t>>& vs) {
    st32(kEngine + e::kActiveHead, vs.empty() ? 0 : voice(0));
    for (uint32_t i = 0; i < vs.size(); ++i) {
      // The last voice links to 0, which ends the walks; an empty vector leaves the head at 0 and
      // nothing is visited.
      st32(voice(i) + SoundVoice::kNext, i + 1 < vs.size() ? voice(i + 1) : 0);
      st32(voice(i) + SoundVoice::kOwnerHandle, vs[i].first);
      st32(voice(i) + SoundVoice::kSoundId, vs[i].second);
    }
  }
  FakeGuestFunction* output_ = nullptr;
  FakeGuestFunction* log_ = nullptr;
};

TEST_F(EngineCommandsTest, BankKeysAreFoundBeforeAFreeSlotIsTaken) {
  guest_fill32(kEngine + e::kGroupKeys, 0xFFFFFFFF, 105);
  // The key sits behind five free slots, so a search that took the first free slot as it went
  // would answer 0 and store the key twice.
  st32(kEngine + e::kGroupKeys + 4 * 5, 0x2100000A);
  EXPECT_EQ(call_this(SoundVoiceEngine_FindOrAddBankKey, kEngine, 0x2100000Au), 4);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_this(SoundVoiceEngine_FindOrAddBankKey, kEngine, 0x2100000Bu), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kEngine + e::kGroupKeys), 0x2100000Bu);
  // No slot holds the new key and none is free, so the call has to answer -1.
  guest_fill32(kEngine + e::kGroupKeys, 7, 105);
  EXPECT_EQ(call_this(SoundVoiceEngine_FindOrAddBankKey, kEngine, 0x2100000Cu), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(EngineCommandsTest, MasterTargetIsClampedAndTheLevelStepsTowardIt) {
  EXPECT_EQ(call_this(SoundVoiceEngine_SetMasterTarget, kEngine, 150u, 9u, 7u), 12);
  EXPECT_EQ(ld32(kEngine + e::kMasterTarget), 100u);
  EXPECT_EQ(ld32(kEngine + e::kHalving), 7u);
  // -20 travels as 0xFFFFFFEC and must be read as signed; read as unsigned it would clamp to 100
  // instead of 0.
  EXPECT_EQ(
      call_this(SoundVoiceEngine_SetMasterTarget, kEngine, static_cast<uint32_t>(-20), 9u, 0u), 12);
  EXPECT_EQ(ld32(kEngine + e::kMasterTarget), 0u);

  st32(kEngine + e::kMasterTarget, 100);
  st32(kEngine + e::kMasterOutput, 0);
  int steps = 0;
  // The bound of 50 ends the loop if the level never reaches its target.
  while (ld32(kEngine + e::kMasterOutput) != 100 && steps < 50) {
    EXPECT_EQ(call_this(SoundVoiceEngine_StepMasterLevel, kEngine), 0);
    ++steps;
  }
  EXPECT_EQ(steps, 7) << "16 per update, the last step 4";
  EXPECT_EQ(output_->call(6).args[0], 100u) << "the master fader at full";
  st32(kEngine + e::kMasterTarget, 0);
  steps = 0;
  while (ld32(kEngine + e::kMasterOutput) != 0 && steps < 50) {
    call_this(SoundVoiceEngine_StepMasterLevel, kEngine);
    ++steps;
  }
  EXPECT_EQ(steps, 25) << "4 per update down";
  // Target and output are equal, so the step is 0 and just the fader scaling shows: 50 x 2500000 /
  // 10000000 = 12.5, sent as 12.
  st32(kEngine + e::kMasterTarget, 50);
  st32(kEngine + e::kMasterOutput, 50);
  st32(kEngine + e::kMasterFader + SoundFader::kLevel, kFull / 4);
  call_this(SoundVoiceEngine_StepMasterLevel, kEngine);
  EXPECT_EQ(output_->calls().back().args[0], 12u) << "50 x 1/4, toward zero";
  EXPECT_EQ(log_->count(), 0u);
}

TEST_F(EngineCommandsTest, MasterStatusLogEverySixtySecondUpdate) {
  st32(kEngine + e::kDiagMasterLog, 1);
  st32(d::SoundLogCountdown, 0);
  std::vector<int> logged;
  for (int call = 1; call <= 130; ++call) {
    size_t before = log_->count();
    call_this(SoundVoiceEngine_StepMasterLevel, kEngine);
    if (log_->count() != before) logged.push_back(call);
  }
  // The test looks at the countdown before the decrement. Call 1 sees 0 and call 2 sees -1, which
  // logs and sets 60; calls 3 to 63 then see 60 down to 0, and call 64 sees -1 again, 62 calls
  // after the first log.
  EXPECT_EQ(logged, (std::vector<int>{2, 64, 126}));
  EXPECT_EQ(log_->count(), 6u) << "two lines each time";
  EXPECT_EQ(log_->call(0).args[1], d::TextTraceMasterTarget);
  EXPECT_EQ(log_->call(1).args[1], d::TextTraceMasterLevels);
}

TEST_F(EngineCommandsTest, FadeRatesAndTheMusicFadeOut) {
  struct Case {
    int32_t time;
    uint32_t rate;
  };
  // Times are clamped to 1..100 before the division, which also keeps a zero time from dividing by
  // zero. 20 tenths gives 10000000 / 2000 = 5000 per millisecond, and 250 counts as 100.
  const Case cases[] = {{0, 100000}, {-3, 100000}, {1, 100000},
                        {20, 5000},  {100, 1000},  {250, 1000}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(SoundFader_RateForTime, static_cast<uint32_t>(k.time)), 4);
    EXPECT_EQ(c.g_eax, k.rate) << k.time;
  }
  EXPECT_EQ(call_this(SoundVoiceEngine_FadeOutMusic, kEngine, 20u, 0u), 8);
  EXPECT_EQ(lds32(kEngine + e::kMusicFader + SoundFader::kState), -1);
  EXPECT_EQ(ld32(kEngine + e::kMusicFader + SoundFader::kRate), 5000u);
  EXPECT_EQ(ld8(kEngine + e::kMusicFader + SoundFader::kAllVoices), 1u)
      << "the streams stay paused";
  // Switched on after the first fade, so the single log line expected below belongs to the second
  // call.
  st32(kEngine + e::kDiagFadeLog, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_FadeOutMusic, kEngine, 20u, 1u), 8);
  EXPECT_EQ(ld8(kEngine + e::kMusicFader + SoundFader::kAllVoices), 0u);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextTraceMusicFade);
}

TEST_F(EngineCommandsTest, TheSignalClearWaitsForTheMasterFadeOut) {
  EXPECT_EQ(call_this(SoundVoiceEngine_SetSignalFlag, kEngine), 0);
  EXPECT_EQ(ld32(kEngine + e::kFadeRequest), 1u);
  // The word for -1, the falling-out state: the request must stay up and the clear be noted in the
  // next-request word.
  st32(kEngine + e::kMasterFader + SoundFader::kState, 0xFFFFFFFF);
  EXPECT_EQ(call_this(SoundVoiceEngine_ClearSignalFlag, kEngine), 0);
  EXPECT_EQ(ld32(kEngine + e::kFadeRequest), 1u);
  EXPECT_EQ(ld32(kEngine + e::kFadeRequestNext), 1u);
  st32(kEngine + e::kMasterFader + SoundFader::kState, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_ClearSignalFlag, kEngine), 0);
  EXPECT_EQ(ld32(kEngine + e::kFadeRequest), 0u);
}

TEST_F(EngineCommandsTest, VoiceWalksMatchHandleAndSound) {
  voices({{0x10, 5}, {0x20, 5}, {0x10, 6}, {0x30, 0x1A000005}});
  // The class byte is stripped from the argument but not from the voice's stored ID. 0x1A000005
  // becomes 5, which matches voices 0 and 1, while voice 3 still holds 0x1A000005 and is passed
  // over.
  EXPECT_EQ(call_this(SoundVoiceEngine_StopSounds, kEngine, 0u, 0x1A000005u), 8);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ld32(voice(i) + SoundVoice::kStopRequest), (i == 0 || i == 1) ? 1u : 0u) << i;
  EXPECT_EQ(call_this(SoundVoiceEngine_SetSoundLevel, kEngine, 40u, 0u, 0x1A000005u), 12);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ld32(voice(i) + SoundVoice::kLevel), i == 3 ? 40u : 0u) << "the ID compared whole";
  EXPECT_EQ(call_this(SoundVoiceEngine_SetSoundValue820, kEngine, 250u, 0x10u, 0xFFFFFFFFu), 12);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ld32(voice(i) + SoundVoice::kPitchOffset), (i == 0 || i == 2) ? 250u : 0u) << i;
  // The any-sound value has to bypass the 24-bit mask; masked to 0xFFFFFF it would match no voice
  // here.
  EXPECT_EQ(call_this(SoundVoiceEngine_StopSounds, kEngine, 0x30u, 0xFFFFFFFFu), 8);
  EXPECT_EQ(ld32(voice(3) + SoundVoice::kStopRequest), 1u);
  EXPECT_EQ(ld32(voice(2) + SoundVoice::kStopRequest), 0u);
}

TEST_F(EngineCommandsTest, SoundPositionIsClampedAndSetOnMatchingVoices) {
  put_floats(d::ListenerClampLow, {-1000.0f});
  put_floats(d::ListenerClampHigh, {1000.0f});
  voices({{1, 5}, {2, 5}});
  constexpr uint32_t kVecs = 0x700000;
  // One value above the range, one inside it and one exactly on the lower bound, which must come
  // through unchanged.
  put_floats(kVecs, {5000.0f, -2.0f, -1000.0f});
  put_floats(kVecs + 16, {0.5f, -3000.0f, 7.0f});
  // Both conditions must hold: voice 0 has the same sound ID but another handle, so its position
  // stays zero.
  EXPECT_EQ(call_this(SoundVoiceEngine_SetSoundPosition, kEngine, kVecs, kVecs + 16, 2u, 5u), 16);
  EXPECT_EQ(floats_at(voice(1) + SoundVoice::kPosition, 3), (std::vector<float>{1000, -2, -1000}));
  EXPECT_EQ(floats_at(voice(1) + SoundVoice::kSourcePosition, 3),
            (std::vector<float>{1000, -2, -1000}));
  EXPECT_EQ(floats_at(voice(1) + SoundVoice::kSecondVector, 3),
            (std::vector<float>{0.5f, -1000, 7}));
  EXPECT_EQ(floats_at(voice(0) + SoundVoice::kPosition, 3), (std::vector<float>{0, 0, 0}));
}

TEST_F(EngineCommandsTest, OutputModeIsKeptAndPassedOn) {
  // The command ends in a jump to the platform method, so that method pops the argument and its
  // EAX, 9 here, reaches the caller.
  auto& mode = fake(kSlotFakes + 16 * e::kSlotSetOutputMode, "OutputMode").pops(4).returns(9);
  EXPECT_EQ(call_this(SoundVoiceEngine_SetOutputMode, kEngine, 3u), 4);
  EXPECT_EQ(ld32(kEngine + e::kOutputMode), 3u);
  ASSERT_EQ(mode.count(), 1u);
  EXPECT_EQ(mode.call(0).ecx, kEngine);
  EXPECT_EQ(mode.call(0).args[0], 3u);
  EXPECT_EQ(c.g_eax, 9u);
}

TEST_F(EngineCommandsTest, FindSoundForSampleSkipsReferenceDefinitions) {
  constexpr uint32_t kBlock = 0x700000;
  constexpr uint32_t kIds = 0x710000;
  uint32_t g = kEngine + e::kGroups + 3 * SoundGroup::kSize;
  // One write fills three adjacent words of group 3: the block address, the entry count and the
  // address of the ID entries.
  put_words(g + SoundGroup::kIdBlock, {kBlock, 3, kIds});
  // Pairs of sound ID and byte offset into the block, so the second definition starts at kBlock +
  // 0x40.
  put_words(kIds, {0x1A000001, 0x00, 0x1A000002, 0x40, 0x1A000003, 0x80});
  // Definition 1 (a reference) names sample 7; definition 2 names samples -1 and 7.
  st8(kBlock + SoundDef::kFlagByte, SoundDef::kByteLayersNotCounted);
  st16(kBlock + SoundDef::kEntryCount, 1);
  st16(kBlock + SoundDef::kEntries, 7);
  st16(kBlock + 0x40 + SoundDef::kEntryCount, 2);
  st16(kBlock + 0x40 + SoundDef::kEntries, 0xFFFF);
  // Entries are 8 bytes apart, so this is the second entry's sample index.
  st16(kBlock + 0x40 + SoundDef::kEntries + 8, 7);
  EXPECT_EQ(call_this(SoundVoiceEngine_FindSoundForSample, kEngine, 3u, 7u), 8);
  EXPECT_EQ(c.g_eax, 0x1A000002u);
  // The second definition does hold -1 as an index, so without the check for negative indices this
  // would find 0x1A000002.
  EXPECT_EQ(call_this(SoundVoiceEngine_FindSoundForSample, kEngine, 3u, 0xFFFFFFFFu), 8);
  EXPECT_EQ(c.g_eax, 0u) << "a negative index names no sample";
  EXPECT_EQ(call_this(SoundVoiceEngine_FindSoundForSample, kEngine, 3u, 8u), 8);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(EngineCommandsTest, SmallSetters) {
  EXPECT_EQ(call_this(SoundVoiceEngine_SetOptions, kEngine, 1u, 2u, 3u, 4u, 5u, 6u, 7u), 28);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ld32(kEngine + e::kDiagFlags + 4 * i), i + 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_SetImmediateMode, kEngine, 1u), 4);
  EXPECT_EQ(ld32(kEngine + e::kImmediateMode), 1u);
  EXPECT_EQ(call_this(SoundVoiceEngine_SetValue528, kEngine, 80u), 4);
  EXPECT_EQ(ld32(kEngine + e::kOtherClassLevel), 80u);
  // Sets the read index to 9 and the step word after it to 5; advancing must wrap 10 to 0 and
  // clear the step.
  put_words(kEngine + e::kBankRingRead, {9, 5});
  EXPECT_EQ(call_this(SoundVoiceEngine_AdvanceBankRequest, kEngine), 0);
  EXPECT_EQ(ld32(kEngine + e::kBankRingRead), 0u);
  EXPECT_EQ(ld32(kEngine + e::kBankStep), 0u);
}

TEST_F(EngineCommandsTest, SuspendAndResume) {
  auto& stop_all = fake(a::Stream_StopAll, "StopAll");
  auto& suspend = fake(kSlotFakes + 16 * e::kSlotSuspendPlatform, "Suspend");
  auto& resume = fake(kSlotFakes + 16 * e::kSlotResumePlatform, "Resume");
  // Different handles and IDs, because a suspend stops voices without matching either.
  voices({{1, 5}, {2, 6}});
  st32(kEngine + e::kMusicPlaying, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_SuspendAll, kEngine), 0);
  EXPECT_EQ(ld32(voice(0) + SoundVoice::kStopRequest), 1u);
  EXPECT_EQ(ld32(voice(1) + SoundVoice::kStopRequest), 1u);
  EXPECT_EQ(stop_all.count(), 1u);
  EXPECT_EQ(suspend.count(), 1u);
  EXPECT_EQ(ld32(kEngine + e::kMusicWasPlaying), 1u);
  // A nonzero start value makes the reset to 0 on resume visible.
  st32(d::SoundMusicRestart, 5);
  EXPECT_EQ(call_this(SoundVoiceEngine_ResumeAll, kEngine), 0);
  EXPECT_EQ(resume.count(), 1u);
  EXPECT_EQ(ld32(d::SoundMusicRequest), 1u);
  EXPECT_EQ(ld32(d::SoundMusicRestart), 0u);
  // With no music at the suspend, the resume must leave the request word at 0.
  st32(kEngine + e::kMusicWasPlaying, 0);
  st32(d::SoundMusicRequest, 0);
  EXPECT_EQ(call_this(SoundVoiceEngine_ResumeAll, kEngine), 0);
  EXPECT_EQ(ld32(d::SoundMusicRequest), 0u);
}

}  // namespace engine_commands_test
