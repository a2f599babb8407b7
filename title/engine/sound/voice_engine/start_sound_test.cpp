/*
 * Drives StartSound and StartSoundSustained against a small engine image in guest memory, with the
 * log, launch, admit, start-layers and clear calls replaced by recording fakes. The fixture loads
 * one sound into group 3 and puts two voices on the free list. Each test then changes the flags,
 * lists or fake results it needs, starts the sound, and checks the result code together with the
 * voice fields and the recorded calls. Fixture defaults matter: the sound is not streamed and is
 * exempt from the hold until a test says otherwise.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace start_sound_test {

namespace a = guest_addr;
namespace e = SoundVoiceEngine;

using engine_testing::group;
using engine_testing::kEngine;
using engine_testing::kLog;
using engine_testing::voice;

constexpr uint32_t kBlock = 0x530000;  // group 3's ID-table block
constexpr uint32_t kIds = 0x531000;    // its ID entries
// Has to agree with the offset stored in the second ID entry, since StartSound forms the address
// as block plus offset.
constexpr uint32_t kDef = kBlock + 0x40;
constexpr uint32_t kPos = 0x532000;
constexpr uint32_t kVec = 0x532010;
constexpr uint32_t kId = 0x0ABCDE;

class StartSoundTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({{e::kSlotLog, kLog}});
    log_ = &fake(kLog, "Log");
    // Launch and Admit accept by default; the refusal tests switch them to 0.
    launch_ = &fake(a::SoundVoice_Launch, "Launch").returns(1);
    admit_ = &fake(a::SoundVoice_Admit, "Admit").returns(1);
    layers_ = &fake(a::SoundVoice_StartLayers, "StartLayers");
    // The fake really zeroes the record, link word included, so the free-list check would fail if
    // StartSound read the next link after the clear.
    clear_ = &fake(a::SoundVoice_Clear, "Clear")
                 .does([](GuestContext& g, const FakeCall&) {
                   guest_fill32(g.g_ecx, 0, SoundVoice::kSize / 4);
                 });
    // Group 3 holds the sound as its second ID entry; the free list holds voices 0 and 1.
    st32(group(3) + SoundGroup::kLoaded, 1);
    st32(group(3) + SoundGroup::kIdBlock, kBlock);
    st32(group(3) + SoundGroup::kEntries, kIds);
    st32(group(3) + SoundGroup::kEntryCount, 2);
    // A decoy in first place makes the search step over one 8-byte entry: the ID at +0, the offset
    // at +4.
    st32(kIds, 0x111);
    st32(kIds + 8, kId);
    st32(kIds + 12, 0x40);
    st16(kDef + SoundDef::kFlags, SoundDef::kFlagHoldExempt);
    st8(kDef + SoundDef::kKind, 1);
    st16(kDef + SoundDef::kEntries, 5);  // first entry's sample index
    st32(kEngine + e::kFreeHead, voice(0));
    // The link to the next voice is the first word of a record, so storing at the record's address
    // chains voice 0 to voice 1.
    st32(voice(0), voice(1));
    stf32(guest_data::ListenerClampLow, -1000.0f);
    stf32(guest_data::ListenerClampHigh, 1000.0f);
    put_floats(guest_data::SoundDefaultPosition, {7.0f, 8.0f, 9.0f});
    // Two different marker values, so that a swap of the two engine words copied into a new voice
    // would be noticed.
    st32(kEngine + e::kKeepAliveHold, 0xA);
    st32(kEngine + e::kNewVoiceWordB, 0xB);
  }
  // Passes fixed values for the rest: owner 0x77, minimum distance 3, maximum 40 and pitch -2. The
  // expected 32 is the size of the eight arguments popped by the callee.
  uint32_t start(uint32_t id, uint32_t pos = 0, uint32_t vec = 0, int32_t level = 50) {
    EXPECT_EQ(call_this(SoundVoiceEngine_StartSound, kEngine, id, pos, vec, 0x77u,
                        static_cast<uint32_t>(level), 3u, 40u, 0xFFFFFFFEu),
              32);
    return c.g_eax;
  }
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* launch_ = nullptr;
  FakeGuestFunction* admit_ = nullptr;
  FakeGuestFunction* layers_ = nullptr;
  FakeGuestFunction* clear_ = nullptr;
};

TEST_F(StartSoundTest, StartFillsAFreeVoiceAndLaunchesIt) {
  // One component inside the bounds and one beyond each end: -5000 becomes -1000 and 5000 becomes
  // 1000.
  put_floats(kPos, {1.0f, -5000.0f, 5000.0f});
  put_floats(kVec, {0.5f, 2.0f, -3.0f});
  // An existing head lets the test check both directions of the link after the new voice is pushed
  // in front.
  st32(kEngine + e::kActiveHead, voice(5));
  st32(kEngine + e::kKeepAliveNext, 0);
  // The top byte is set on purpose; the voice and the started list must both hold the ID without
  // it.
  EXPECT_EQ(start(0xFF000000u | kId, kPos, kVec, 50), 0u);
  uint32_t v = voice(0);
  EXPECT_EQ(ld32(kEngine + e::kFreeHead), voice(1));
  EXPECT_EQ(ld32(kEngine + e::kActiveHead), v);
  EXPECT_EQ(ld32(v + SoundVoice::kNext), voice(5));
  EXPECT_EQ(ld32(voice(5) + SoundVoice::kPrevious), v);
  EXPECT_EQ(ld32(v + SoundVoice::kSoundId), kId);
  EXPECT_EQ(ld32(v + SoundVoice::kDef), kDef);
  EXPECT_EQ(ld32(v + SoundVoice::kGroup), 3u);
  EXPECT_EQ(floats_at(v + SoundVoice::kSourcePosition, 3), (std::vector<float>{1.0f, -1000.0f, 1000.0f}));
  EXPECT_EQ(floats_at(v + SoundVoice::kPosition, 3), (std::vector<float>{1.0f, -1000.0f, 1000.0f}));
  EXPECT_EQ(floats_at(v + SoundVoice::kSecondVector, 3), (std::vector<float>{0.5f, 2.0f, -3.0f}));
  EXPECT_EQ(ld32(v + SoundVoice::kOwnerHandle), 0x77u);
  EXPECT_EQ(ld32(v + SoundVoice::kLevel), 50u);
  EXPECT_EQ(ld32(v + SoundVoice::kPitchOffset), 0xFFFFFFFEu);
  EXPECT_EQ(ld32(v + SoundVoice::kMinDistance), 3u);
  EXPECT_EQ(ld32(v + SoundVoice::kMaxDistance), 40u);
  EXPECT_EQ(ld32(v + SoundVoice::kDistanceGain), 100u);
  EXPECT_EQ(ld32(v + SoundVoice::kSecondLevel), 100u);
  EXPECT_EQ(ld32(v + SoundVoice::kEngineWordA), 0xAu);
  EXPECT_EQ(ld32(v + SoundVoice::kEngineWordB), 0xBu);
  EXPECT_EQ(ld32(kEngine + e::kLastStarted), v);
  // The clear has to come before the launch, or it would wipe the fields just filled in. Admit is
  // absent because no kept voice is involved.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Clear", "Launch"}));
  EXPECT_EQ(launch_->call(0).ecx, v);
  EXPECT_EQ(ld32(kEngine + e::kStartedCount), 1u);
  EXPECT_EQ(ld32(kEngine + e::kStartedIds), kId);
}

TEST_F(StartSoundTest, DefaultsWithoutPositionOrVector) {
  EXPECT_EQ(start(kId, 0, 0, -1), 0u);
  uint32_t v = voice(0);
  EXPECT_EQ(floats_at(v + SoundVoice::kSourcePosition, 3), (std::vector<float>{7.0f, 8.0f, 9.0f}));
  EXPECT_EQ(floats_at(v + SoundVoice::kSecondVector, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(v + SoundVoice::kLevel), 100u);
}

TEST_F(StartSoundTest, LevelsAreClamped) {
  struct Case { int32_t level; uint32_t want; };
  const Case cases[] = {{-1, 100}, {-2, 0}, {0, 0}, {100, 100}, {101, 100}, {37, 37}};
  for (const Case& k : cases) {
    // Each start uses up a voice, so the free list is rebuilt for every case. Voice 0 is reused
    // while it still heads the active list and ends up linked to itself; nothing walks that list
    // here, as the sound is not streamed.
    st32(kEngine + e::kFreeHead, voice(0));
    st32(voice(0), 0);
    start(kId, 0, 0, k.level);
    EXPECT_EQ(ld32(voice(0) + SoundVoice::kLevel), k.want) << k.level;
  }
}

TEST_F(StartSoundTest, UnknownLoadingOrUnloadingGroupsGiveOne) {
  st32(kEngine + e::kDiagFlags, 1);
  // A pending keep-alive value must be used up even though the lookup fails, which the check for 0
  // below confirms.
  st32(kEngine + e::kKeepAliveNext, 9);
  EXPECT_EQ(start(0x123456), 1u);
  EXPECT_EQ(ld32(kEngine + e::kKeepAliveNext), 0u);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogSoundIdUnknown);
  EXPECT_EQ(log_->call(0).args[2], 0x123456u);
  // The ID is now one the group does hold, so the result of 1 comes from the unloading state
  // alone.
  st32(group(3) + SoundGroup::kUnloading, 1);
  EXPECT_EQ(start(kId), 1u);
  EXPECT_EQ(launch_->count(), 0u);
}

TEST_F(StartSoundTest, OncePerUpdateAndTheFullList) {
  st16(kDef + SoundDef::kFlags, 0x8000 | SoundDef::kFlagHoldExempt);
  // Ends the free list after voice 1, the voice left once the first start has taken voice 0.
  st32(voice(1), 0);
  EXPECT_EQ(start(kId), 0u);
  EXPECT_EQ(start(kId), 2u);
  EXPECT_EQ(launch_->count(), 1u);
  // A full list: the last word is overwritten, so an ID pushed out can start again.
  st32(kEngine + e::kStartedCount, 59);
  for (uint32_t j = 0; j < 59; ++j) st32(kEngine + e::kStartedIds + 4 * j, 0x999);
  // The ID sits at index 59, just beyond the 59 words the filter reads, so the start is not seen
  // as a duplicate.
  st32(kEngine + e::kStartedIds + 4 * 59, kId);
  st32(kEngine + e::kFreeHead, voice(1));
  EXPECT_EQ(start(kId), 0u);  // only the first 59 words are searched
  // The count went from 59 to 60 and was limited to 59 again.
  EXPECT_EQ(ld32(kEngine + e::kStartedCount), 59u);
  EXPECT_EQ(ld32(kEngine + e::kStartedIds + 4 * 58), 0x999u);
}

TEST_F(StartSoundTest, GlobalHoldRefusesButListsTheId) {
  // Without the exempt flag the global hold applies.
  st16(kDef + SoundDef::kFlags, 0);
  st32(kEngine + e::kGlobalHold, 1);
  EXPECT_EQ(start(kId), 2u);
  EXPECT_EQ(ld32(kEngine + e::kStartedCount), 1u);
  // No clear means that the hold returned before a voice was taken from the free list.
  EXPECT_EQ(clear_->count(), 0u);
}

TEST_F(StartSoundTest, NoFreeVoiceLogsAlways) {
  st32(kEngine + e::kFreeHead, 0);
  EXPECT_EQ(start(kId), 2u);
  // kDiagFlags is not set in this test, so the line does not depend on it, unlike the one for an
  // unknown ID.
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogNoFreeVoice);
}

TEST_F(StartSoundTest, RefusedLaunchGivesOneAndKeepsTheVoice) {
  launch_->returns(0);
  // A marker in place of a voice address shows that the refused launch leaves the word alone.
  st32(kEngine + e::kLastStarted, 0x1234);
  EXPECT_EQ(start(kId), 1u);
  EXPECT_EQ(ld32(kEngine + e::kActiveHead), voice(0));
  EXPECT_EQ(ld32(kEngine + e::kLastStarted), 0x1234u);
}

TEST_F(StartSoundTest, ForcedPlainModeWritesTheDefinition) {
  st32(kEngine + e::kForce2D, 1);
  start(kId);
  // The fixture set this byte to 1, so the 0 comes from the start itself and stays in the
  // definition.
  EXPECT_EQ(ld8(kDef + SoundDef::kKind), 0u);
}

TEST_F(StartSoundTest, SustainedValuesAndNonStreamedStartNothing) {
  struct Case { int32_t value; uint32_t stored; };
  // The stored column is the limited value plus 20: 250 is cut to 200 and gives 220, while -5
  // gives 15.
  const Case cases[] = {{0, 220}, {250, 220}, {200, 220}, {5, 25}, {-5, 15}};
  for (const Case& k : cases) {
    // A non-streamed definition: the keep-alive start returns 0 and starts nothing.
    uint32_t seen = 0xFFFF;
    launch_->clear();
    EXPECT_EQ(call_this(SoundVoiceEngine_StartSoundSustained, kEngine, kId,
                        static_cast<uint32_t>(k.value)),
              8);
    (void)seen;
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(launch_->count(), 0u) << k.value;
  }
  // -20 stores 0, which acts as a full start.
  EXPECT_EQ(call_this(SoundVoiceEngine_StartSoundSustained, kEngine, kId, 0xFFFFFFECu), 8);
  EXPECT_EQ(launch_->count(), 1u);
  EXPECT_EQ(ld32(voice(0) + SoundVoice::kLevel), 100u);
  // The sustained start passes -1 for the distance, and the voice stores it unchanged, unlike the
  // level, where -1 becomes 100.
  EXPECT_EQ(ld32(voice(0) + SoundVoice::kMaxDistance), 0xFFFFFFFFu);
}

TEST_F(StartSoundTest, SustainedStartOfAStreamedSoundReloadsTheKeptVoice) {
  st16(kDef + SoundDef::kEntries, 0xFFFF);  // streamed
  st32(kEngine + e::kActiveHead, voice(4));
  st32(voice(4) + SoundVoice::kSoundId, kId);
  // Any nonzero value marks the voice as kept; without it the search would pass over voice 4.
  st32(voice(4) + SoundVoice::kKeepAlive, 3);
  EXPECT_EQ(call_this(SoundVoiceEngine_StartSoundSustained, kEngine, kId, 5u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(voice(4) + SoundVoice::kKeepAlive), 25u);
  EXPECT_EQ(ld32(voice(4) + SoundVoice::kKeepAliveReload), 25u);
  EXPECT_EQ(launch_->count(), 0u);
  // None kept alive: a new voice starts with the value.
  st32(voice(4) + SoundVoice::kKeepAlive, 0);
  call_this(SoundVoiceEngine_StartSoundSustained, kEngine, kId, 5u);
  EXPECT_EQ(launch_->count(), 1u);
  EXPECT_EQ(ld32(voice(0) + SoundVoice::kKeepAlive), 25u);
  EXPECT_EQ(ld32(voice(0) + SoundVoice::kKeepAliveReload), 25u);
}

TEST_F(StartSoundTest, FullStartOfAKeptStreamTakesOverTheVoiceWithALayer) {
  st16(kDef + SoundDef::kEntries, 0xFFFF);
  st32(kEngine + e::kDiagStartLog, 1);
  st32(kEngine + e::kActiveHead, voice(4));
  // Voice 4 comes first in the list, so the search has to drop it and carry on to reach voice 6.
  st32(voice(4), voice(6));
  for (uint32_t i : {4u, 6u}) {
    st32(voice(i) + SoundVoice::kSoundId, kId);
    st32(voice(i) + SoundVoice::kKeepAlive, 3);
    st32(voice(i) + SoundVoice::kKeepAliveReload, 8);
  }
  st32(voice(6) + SoundVoice::kLayers + SoundLayer::kCue, 0x900);  // voice 4 has no layer
  // The level of 120 is limited on the takeover path too, so voice 6 ends up with 100.
  EXPECT_EQ(start(kId, 0, 0, 120), 0u);
  EXPECT_EQ(ld32(voice(4) + SoundVoice::kKeepAlive), 0u);
  EXPECT_EQ(ld32(voice(4) + SoundVoice::kStopRequest), 1u);
  uint32_t v = voice(6);
  EXPECT_EQ(admit_->call(0).ecx, v);
  EXPECT_EQ(ld32(v + SoundVoice::kKeepAlive), 0u);
  EXPECT_EQ(ld32(v + SoundVoice::kLevel), 100u);
  EXPECT_EQ(ld32(v + SoundVoice::kMaxDistance), 40u);
  EXPECT_EQ(ld32(v + SoundVoice::kOwnerHandle), 0x77u);
  EXPECT_EQ(layers_->call(0).ecx, v);
  // Dropping voice 4 writes no log line; the single one is for the voice taken over.
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogVoiceReadmitted);
  EXPECT_EQ(log_->call(0).args[2], kId | 0x1AF00000u);
  // The old values 3 and 8 prove that the line is written before the keep-alive word is cleared.
  EXPECT_EQ(log_->call(0).args[3], 3u);
  EXPECT_EQ(log_->call(0).args[4], 8u);
  EXPECT_EQ(launch_->count(), 0u);

  // Refused: its stop request is set, nothing starts.
  st32(v + SoundVoice::kKeepAlive, 2);
  admit_->returns(0);
  // A refusal still gives 0, so the stop request, the log line and the launch count are what tell
  // it apart from a takeover.
  EXPECT_EQ(start(kId), 0u);
  EXPECT_EQ(ld32(v + SoundVoice::kStopRequest), 1u);
  EXPECT_EQ(log_->calls().back().args[1], guest_data::TextLogVoiceRefused);
  EXPECT_EQ(launch_->count(), 0u);
}

}  // namespace start_sound_test
