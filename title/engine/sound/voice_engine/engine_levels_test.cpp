/*
 * Checks the voice engine's listener, level, fader-reset, start-up and global-fade routines
 * against an engine laid out by hand in guest memory. The fixture points the engine's instance
 * word at that block and fills its table with a separate address per slot, so that calls made
 * through the table reach recording fakes. A test then writes the engine's fields, runs a routine
 * with call_this and reads back both the fields and the recorded calls. The number call_this
 * returns is the bytes of stack arguments the routine removed: 24 for six arguments, 4 for one, 0
 * for none.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace engine_levels_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;

constexpr uint32_t kEngine = 0x600000;
constexpr uint32_t kEngineTable = 0x620000;
constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kVectors = 0x700000;    // five vectors 16 bytes apart
constexpr uint32_t kDefs = 0x710000;

uint32_t voice(uint32_t i) { return kEngine + e::kVoices + i * SoundVoice::kSize; }

class EngineLevelsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Routines that are not handed the engine, such as SoundFader_Finish, find it through this
    // word, so it has to name the same block the tests pass as this.
    st32(d::SoundVoiceEngineInstance, kEngine);
    put_object(kEngine, kEngineTable);
    // Distinct addresses let a called address be traced back to its slot: slot 5 answers at
    // 0x4D0050.
    for (uint32_t slot = 0; slot < 48; ++slot)
      st32(kEngineTable + 4 * slot, kSlotFakes + 16 * slot);
    // The recorded arguments hold just the address of the position. The floats are copied while
    // the call runs, because a temporary passed by the routine need not hold them afterwards.
    listener_ = &slot(e::kSlotSetPlatformListener, "Listener", 20)
                     .does([this](GuestContext&, const FakeCall& k) {
                       seen_position_ = floats_at(k.args[0], 3);
                     });
    time_ = &slot(e::kSlotGetTime, "GetTime", 0);
    // The fake pops nothing, so the caller takes the log's arguments off the stack. The tests read
    // the text's address at args[1].
    log_ = &slot(e::kSlotLog, "Log", 0);
    apply_ = &fake(a::Stream_ApplyMusicLevels, "ApplyMusic");
    put_floats(d::ListenerClampLow, {-1000.0f});
    put_floats(d::ListenerClampHigh, {1000.0f});
    put_floats(kEngine + e::kListenerRows, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Each component names its vector and axis, vector 4 being 41, 42, 43, so a swapped argument
    // shows in the value itself.
    for (uint32_t v = 0; v < 5; ++v)
      put_floats(kVectors + 16 * v, {10.0f * v + 1, 10.0f * v + 2, 10.0f * v + 3});
  }
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, name).pops(pops);
  }
  // The order is position, velocity, then the Y, Z and X axes, which differs from the X, Y, Z
  // order of the engine's rows.
  int set_listener(uint32_t index) {
    return call_this(SoundVoiceEngine_SetListener, kEngine, kVectors, kVectors + 16, kVectors + 32,
                     kVectors + 48, kVectors + 64, index);
  }
  FakeGuestFunction* listener_ = nullptr;
  FakeGuestFunction* time_ = nullptr;
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* apply_ = nullptr;
  std::vector<float> seen_position_;
};

TEST_F(EngineLevelsTest, OneListenerDrivesThePlatformListenerWithAClampedPosition) {
  // One component lies above the range, one below it and one exactly on the upper bound, against
  // the limits of -1000 and 1000 from SetUp.
  put_floats(kVectors, {2000.0f, -5000.0f, 1000.0f});
  st32(kEngine + e::kListenerCount, 1);
  // Index 3 is passed, yet the last check finds the position in the first entry of
  // kListenerPositions: with one listener the index does not keep that entry from being written.
  EXPECT_EQ(set_listener(3), 24);
  ASSERT_EQ(listener_->count(), 1u);
  EXPECT_EQ(seen_position_, (std::vector<float>{1000, -1000, 1000})) << "a bound itself is kept";
  // The other four vectors reach the platform as the caller's own addresses; the position is the
  // one that needs a clamped copy.
  for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(listener_->call(0).args[i], kVectors + 16 * i);
  EXPECT_EQ(floats_at(kVectors, 3), (std::vector<float>{2000, -5000, 1000})) << "the caller's copy";
  EXPECT_EQ(floats_at(kEngine + e::kListenerPosition, 3), (std::vector<float>{1000, -1000, 1000}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerVelocity, 3), (std::vector<float>{11, 12, 13}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerXAxis, 3), (std::vector<float>{41, 42, 43}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerYAxis, 3), (std::vector<float>{21, 22, 23}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerZAxis, 3), (std::vector<float>{31, 32, 33}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerPositions, 3), (std::vector<float>{1000, -1000, 1000}));
}

TEST_F(EngineLevelsTest, SeveralListenersOnlyStoreTheirSlots) {
  st32(kEngine + e::kListenerCount, 3);
  // The sevens sit where the single-listener path would store its position, so they show that this
  // path leaves it alone.
  put_floats(kEngine + e::kListenerPosition, {7, 7, 7});
  EXPECT_EQ(set_listener(2), 24);
  EXPECT_EQ(listener_->count(), 0u);
  // A position takes 12 bytes, so index 2 lies at 2 x 12 = 24.
  EXPECT_EQ(floats_at(kEngine + e::kListenerPositions + 24, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerXAxis, 9),
            (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerPosition, 3), (std::vector<float>{7, 7, 7}));
  // Index 4 would begin at 4 x 12 = 48, and the fill makes a write there visible.
  guest_fill(kEngine + e::kListenerPositions + 48, 0xEE, 64);
  EXPECT_EQ(set_listener(4), 24);
  EXPECT_EQ(set_listener(0xFFFFFFFF), 24);
  EXPECT_EQ(ld32(kEngine + e::kListenerPositions + 48), 0xEEEEEEEEu) << "no slot past the four";
}

TEST_F(EngineLevelsTest, ListenerModeParksThePlatformListenerAboveOne) {
  // Counts 0 and 1 are stored without a call to the platform listener.
  for (uint32_t count : {0u, 1u}) {
    EXPECT_EQ(call_this(SoundVoiceEngine_SetListenerMode, kEngine, count), 4);
    EXPECT_EQ(ld32(kEngine + e::kListenerCount), count);
  }
  EXPECT_EQ(listener_->count(), 0u);
  EXPECT_EQ(call_this(SoundVoiceEngine_SetListenerMode, kEngine, 4u), 4);
  ASSERT_EQ(listener_->count(), 1u);
  const FakeCall& k = listener_->call(0);
  // Parking means position and velocity both point at the zero vector, while the orientation still
  // comes from the engine's rows.
  EXPECT_EQ(k.args[0], d::ListenerZeroVector);
  EXPECT_EQ(k.args[1], d::ListenerZeroVector);
  // The 12-byte rows go out as Y, Z, X, the same argument order SetListener takes.
  EXPECT_EQ(k.args[2], kEngine + e::kListenerRows + 12);
  EXPECT_EQ(k.args[3], kEngine + e::kListenerRows + 24);
  EXPECT_EQ(k.args[4], kEngine + e::kListenerRows);
  EXPECT_EQ(ld32(kEngine + e::kListenerCount), 4u);
}

TEST_F(EngineLevelsTest, MusicLevelIsStoredAndApplied) {
  EXPECT_EQ(call_this(SoundVoiceEngine_SetMusicLevel, kEngine, 35u), 4);
  EXPECT_EQ(ld32(kEngine + e::kMusicClassLevel), 35u);
  // The new level reaches the music through this call, so storing it without applying it fails
  // here.
  EXPECT_EQ(apply_->count(), 1u);
}

// A step is (target - level) x 1024 / divisor >> 10, and a rise moves by at least 1. In these rows
// the divisor is 15 once the hold has run out and 6 during it, whichever the direction: 44 to 60
// gives 16,384 / 6 >> 10 = 2, where 15 would give 1.
TEST_F(EngineLevelsTest, MasterLevelRampsTowardItsTarget) {
  struct Case {
    int32_t master, target, now, secondary_factor, owner_flag;
    int32_t want, want_target, want_secondary;
  };
  // The duck started at 1000 and holds 500 ms: from 1501 on the target returns to 100.
  const Case cases[] = {
      {40, 60, 1600, 100, 0, 44, 100, 44},  // released: 61,440 / 15 >> 10 = 4
      {97, 60, 1600, 100, 0, 98, 100, 98},  // at least one step
      {100, 60, 1400, 100, 0, 93, 60, 93},  // -40,960 / 6 >> 10 = -7 (rounded down)
      {99, 98, 1400, 100, 0, 98, 98, 98},
      {44, 60, 1400, 50, 0, 46, 60, 73},  // 100 - 50 x 54 / 100
      {44, 60, 1400, 50, 1, 46, 60, 46},
  };
  for (const Case& k : cases) {
    // Four neighbouring words are written at once: hold time, target, start time and master level.
    put_words(kEngine + e::kDuckHoldMs,
              {500, static_cast<uint32_t>(k.target), 1000, static_cast<uint32_t>(k.master)});
    st32(kEngine + e::kDuckOwner, 0x1234);
    // With this flag clear the secondary level is 100 - factor x (100 - level) / 100, so level 46
    // and factor 50 give 73. With it set the secondary level equals the master level, 46.
    st32(kEngine + e::kDuckOwnerFlag, static_cast<uint32_t>(k.owner_flag));
    st32(kEngine + e::kOtherClassLevel, static_cast<uint32_t>(k.secondary_factor));
    time_->returns(static_cast<uint32_t>(k.now));
    EXPECT_EQ(call_this(SoundVoiceEngine_UpdateMasterLevel, kEngine), 0);
    EXPECT_EQ(lds32(kEngine + e::kMasterLevel), k.want) << k.master << " to " << k.target;
    EXPECT_EQ(lds32(kEngine + e::kDuckTarget), k.want_target);
    EXPECT_EQ(lds32(kEngine + e::kSecondaryLevel), k.want_secondary);
    // The release drops the owner as well as restoring the target; during the hold both stay.
    EXPECT_EQ(ld32(kEngine + e::kDuckOwner), k.now > 1500 ? 0u : 0x1234u);
  }
  clear_calls();
  // With level and target both at 100, a recalculated secondary level would be 100 whatever the
  // factor, so a surviving 5 shows that it was not recalculated.
  put_words(kEngine + e::kDuckHoldMs, {500, 100, 1000, 100});
  st32(kEngine + e::kSecondaryLevel, 5);
  EXPECT_EQ(call_this(SoundVoiceEngine_UpdateMasterLevel, kEngine), 0);
  EXPECT_EQ(ld32(kEngine + e::kSecondaryLevel), 5u) << "at the target nothing moves";
  EXPECT_EQ(apply_->count(), 0u);
}

TEST_F(EngineLevelsTest, ResetFadersLeavesBothIdle) {
  // The two faders lie next to each other, so one fill covers both, and the pattern exposes a byte
  // the reset does not write.
  guest_fill(kEngine + e::kMasterFader, 0xEE, 2 * SoundFader::kSize);
  EXPECT_EQ(call_this(SoundVoiceEngine_ResetFaders, kEngine), 0);
  const uint8_t master[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  // The music fader differs from the master fader at byte 13 alone.
  const uint8_t music[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(ld8(kEngine + e::kMasterFader + i), master[i]) << i;
    EXPECT_EQ(ld8(kEngine + e::kMusicFader + i), music[i]) << i;
  }
}

TEST_F(EngineLevelsTest, InitialisationRunsOnce) {
  auto& mode = slot(e::kSlotSetOutputMode, "OutputMode", 4);
  slot(e::kSlotInitPlatform, "InitPlatform", 0);
  slot(e::kSlotInitVoices, "InitVoices", 0);
  auto& level = slot(e::kSlotSetOutputLevel, "OutputLevel", 4);
  fake(a::Stream_Init, "StreamInit");
  struct Table {
    uint32_t base, words;
  };
  const Table tables[] = {{d::StreamResumeTable, 80},
                          {d::StreamRequestRing, 384},
                          {d::StreamChannels, 2233},
                          {d::StreamPackets, 600},
                          {d::StreamTransferSlots, 70}};
  // One word more than the table's size is filled, so the word behind it can show whether the
  // clearing ran too far.
  for (const Table& t : tables) guest_fill32(t.base, 0x12345678, t.words + 1);
  st32(kEngine + e::kOutputMode, 3);
  // Nonzero start values give the zero checks on these words further down something to detect.
  put_words(kEngine + e::kMasterTarget, {9, 9, 9});
  EXPECT_EQ(call_this(SoundVoiceEngine_Init, kEngine), 0);
  for (const Table& t : tables) {
    EXPECT_EQ(ld32(t.base), 0u);
    EXPECT_EQ(ld32(t.base + 4 * (t.words - 1)), 0u);
  }
  EXPECT_EQ(ld32(d::StreamChannels + 4 * 2233), 0x12345678u) << "the channel table ends there";
  EXPECT_EQ(ld32(d::SoundEngineInitialised), 1u);
  // The log fixes the order: the output mode is set before the platform starts, and the output
  // level comes last, after voices and streams.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"OutputMode", "InitPlatform", "InitVoices",
                                                  "StreamInit", "OutputLevel"}));
  EXPECT_EQ(mode.call(0).args[0], 3u);
  EXPECT_EQ(level.call(0).args[0], 0u);
  // The entries read from these two tables start as all ones, so zeroing the whole engine would
  // not be enough.
  EXPECT_EQ(ld32(kEngine + e::kGroupKeys + 4 * 104), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEngine + e::kVoiceWords + 4 * 59), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEngine + e::kVoicePassReset), 1u);
  EXPECT_EQ(ld32(kEngine + e::kDuckHoldMs), 1u);
  for (uint32_t off : {e::kDuckTarget, e::kMasterLevel, e::kSecondaryLevel})
    EXPECT_EQ(ld32(kEngine + off), 100u);
  for (uint32_t off : {e::kDuckStart, e::kStartLoadMeter, e::kKeepAliveHold, e::kMasterTarget,
                       e::kMasterOutput, e::kHalving})
    EXPECT_EQ(ld32(kEngine + off), 0u) << off;
  EXPECT_EQ(ld8(kEngine + e::kMusicFader + SoundFader::kMusicStreams), 1u) << "faders reset";

  clear_calls();
  // 55 differs from the 100 that the first call stored, so finding it afterwards shows that a
  // repeated call leaves the running level alone.
  st32(kEngine + e::kMasterLevel, 55);
  EXPECT_EQ(call_this(SoundVoiceEngine_Init, kEngine), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Log"}));
  EXPECT_EQ(log_->call(0).args[1], d::TextTraceInitAgain);
  EXPECT_EQ(ld32(kEngine + e::kMasterLevel), 55u);
}

TEST_F(EngineLevelsTest, GlobalFadeRateFromTheDuration) {
  struct Case {
    int32_t duration;
    uint32_t rate;
  };
  // The duration is held to 1..100 and the rate is 10,000,000 / (duration x 100): 5 gives 20,000,
  // while 250 counts as 100 and gives 1000.
  const Case cases[] = {{0, 100000}, {-7, 100000}, {1, 100000},
                        {5, 20000},  {100, 1000},  {250, 1000}};
  for (const Case& k : cases) {
    EXPECT_EQ(
        call_this(SoundVoiceEngine_StartGlobalFade, kEngine, static_cast<uint32_t>(k.duration), 0u),
        8);
    EXPECT_EQ(ld32(kEngine + e::kMasterFader + SoundFader::kRate), k.rate) << k.duration;
    EXPECT_EQ(lds32(kEngine + e::kMasterFader + SoundFader::kState), -1);
    // A last argument of 0 sets this byte, which makes SoundFader_Finish request a stop at the
    // bottom of the fall instead of a pause.
    EXPECT_EQ(ld8(kEngine + e::kMasterFader + SoundFader::kAllVoices), 1u);
    EXPECT_EQ(ld32(kEngine + e::kGlobalHold), 1u);
  }
  EXPECT_EQ(log_->count(), 0u);
}

TEST_F(EngineLevelsTest, AGlobalFadeWithPauseMarksTheVoicesThatAreNotExempt) {
  auto& pause = fake(a::SoundVoice_Pause, "Pause");
  // Voice 0 carries both flags to show that the exemption wins over the pause flag; voice 2
  // carries neither.
  const uint16_t flags[3] = {SoundDef::kFlagHoldExempt | SoundDef::kFlagPauseOnFade,
                             SoundDef::kFlagPauseOnFade, 0};
  std::vector<uint32_t> vs;
  for (uint32_t i = 0; i < 3; ++i) {
    st16(kDefs + 64 * i + SoundDef::kFlags, flags[i]);
    st32(voice(i) + SoundVoice::kDef, kDefs + 64 * i);
    st32(voice(i) + SoundVoice::kNext, i < 2 ? voice(i + 1) : 0);
  }
  st32(kEngine + e::kActiveHead, voice(0));
  st32(kEngine + e::kDiagFadeLog, 1);
  st8(kEngine + e::kMasterFader + SoundFader::kAllVoices, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_StartGlobalFade, kEngine, 20u, 1u), 8);
  EXPECT_EQ(ld8(kEngine + e::kMasterFader + SoundFader::kAllVoices), 0u);
  EXPECT_EQ(ld32(voice(0) + SoundVoice::kFollowsMaster), 0u) << "exempt";
  EXPECT_EQ(ld32(voice(1) + SoundVoice::kFollowsMaster), 1u);
  EXPECT_EQ(ld32(voice(2) + SoundVoice::kFollowsMaster), 1u);
  // Voice 1 is paused at once. Voice 2 is just marked, and SoundFader_Finish pauses marked voices
  // when the fall ends.
  ASSERT_EQ(pause.count(), 1u);
  EXPECT_EQ(pause.call(0).ecx, voice(1));
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextTraceGlobalFade);
  EXPECT_EQ(log_->call(0).args[2], 20u);
  EXPECT_EQ(log_->call(0).args[3], 1u);
}

}  // namespace engine_levels_test
