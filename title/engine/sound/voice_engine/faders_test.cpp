/*
 * Runs the fader routines on hand-written faders and checks levels, states and the order of the
 * calls they make. The fixture places the shared test engine, puts fakes behind the pause, resume,
 * stop and log calls, and sets a frame time of 16, so a rate of 10 moves a level by 160 per step.
 * Single-fader tests use a block outside the engine, while the engine-wide ones use the faders
 * inside it. SoundFader_Finish is tested directly and also through steps and fade-ins that trigger
 * it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace faders_test {

namespace a = guest_addr;
namespace e = SoundVoiceEngine;

using engine_testing::group;
using engine_testing::kEngine;
using engine_testing::kLog;
using engine_testing::voice;

// A free-standing fader, so its flag bytes can be set at will while the engine's master fader
// keeps a state of its own.
constexpr uint32_t kFader = 0x530000;
constexpr int32_t kFull = 10000000;

class FadersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Log is the one table slot given a fake address here; the others point at the unused address.
    engine_testing::place_engine({{e::kSlotLog, kLog}});
    log_ = &fake(kLog, "Log");
    stop_group_ = &fake(a::SoundVoiceEngine_StopGroup, "StopGroup").pops(4);
    pause_ = &fake(a::SoundVoice_Pause, "Pause");
    resume_ = &fake(a::SoundVoice_Resume, "Resume");
    fake(a::Stream_PauseMusic, "PauseMusic");
    fake(a::Stream_StopMusic, "StopMusic");
    fake(a::Stream_ResumeMusic, "ResumeMusic");
    st32(kEngine + e::kFrameTime, 16);
  }
  void fader(uint32_t f, int32_t state, int32_t level, int32_t rate) {
    st32(f + SoundFader::kState, static_cast<uint32_t>(state));
    st32(f + SoundFader::kLevel, static_cast<uint32_t>(level));
    st32(f + SoundFader::kRate, static_cast<uint32_t>(rate));
  }
  // Builds the active list from the given voices, ending it with 0. The link is written at the
  // voice's own address, which relies on kNext being at offset 0.
  void link(std::vector<uint32_t> vs) {
    st32(kEngine + e::kActiveHead, vs.empty() ? 0 : vs[0]);
    for (size_t i = 0; i < vs.size(); ++i)
      st32(vs[i], i + 1 < vs.size() ? vs[i + 1] : 0);
  }
  void step(uint32_t f, uint32_t arg) { EXPECT_EQ(call_this(SoundFader_Step, f, arg), 4); }
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* stop_group_ = nullptr;
  FakeGuestFunction* pause_ = nullptr;
  FakeGuestFunction* resume_ = nullptr;
};

TEST_F(FadersTest, RiseClampsOnlyAboveFull) {
  // 160 below full is exactly one step, so the first step lands on full without passing it. The
  // second step overshoots, is clamped and ends the rise.
  fader(kFader, 1, kFull - 160, 10);
  step(kFader, 0);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), kFull);
  EXPECT_EQ(lds32(kFader + SoundFader::kState), 1);
  step(kFader, 0);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), kFull);
  EXPECT_EQ(lds32(kFader + SoundFader::kState), 0);
  // One second of frame time at the rate of time 1 goes from 0 to full at once.
  st32(kEngine + e::kFrameTime, 1000);
  // 100,000 x 1000 = 100,000,000 is ten times the full level and still fits a signed 32-bit
  // number, so the clamp sees a plain overshoot.
  fader(kFader, 1, 0, 100000);
  step(kFader, 0);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), kFull);
  // Idle: nothing.
  fader(kFader, 0, 5, 10);
  step(kFader, 0);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), 5);
}

TEST_F(FadersTest, FallEndsBelowZeroWithTheEndAction) {
  // One step of 160 brings the level to exactly 0, and the next would make it -160, which is what
  // ends the fall.
  fader(kFader, -1, 160, 10);
  st8(kFader + SoundFader::kGroup, 1);
  step(kFader, 7);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), 0);
  EXPECT_EQ(lds32(kFader + SoundFader::kState), -1);  // exactly 0: ends next step
  EXPECT_EQ(stop_group_->count(), 0u);
  step(kFader, 7);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), 0);
  EXPECT_EQ(lds32(kFader + SoundFader::kState), 0);
  ASSERT_EQ(stop_group_->count(), 1u);
  EXPECT_EQ(stop_group_->call(0).ecx, kEngine);
  // The argument of the step arrives at StopGroup unchanged.
  EXPECT_EQ(stop_group_->call(0).args[0], 7u);
  // Rate 0 never ends.
  fader(kFader, 2, 0, 0);
  // State 2 is neither idle nor rising, so it takes the falling branch; a level that stays at 0 is
  // never below it.
  step(kFader, 7);
  EXPECT_EQ(lds32(kFader + SoundFader::kState), 2);
}

TEST_F(FadersTest, GroupFaderWaitsWhileTheAllFaderStillFallsOut) {
  fader(kFader, -1, 1000, 10);
  st8(kFader + SoundFader::kGroup, 1);
  st8(kFader + SoundFader::kFadeOutEnable, 1);
  // With the master fader at -1 the group fader keeps its 1000. Once that state is 0, one step
  // takes it to 1000 - 160 = 840 and clears the enable byte.
  st32(kEngine + e::kMasterFader + SoundFader::kState, 0xFFFFFFFFu);
  step(kFader, 3);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), 1000);
  st32(kEngine + e::kMasterFader + SoundFader::kState, 0);
  step(kFader, 3);
  EXPECT_EQ(lds32(kFader + SoundFader::kLevel), 840);
  EXPECT_EQ(ld8(kFader + SoundFader::kFadeOutEnable), 0u);
}

TEST_F(FadersTest, EndActionsByTheFlagBytes) {
  link({voice(0), voice(1)});
  // Voice 0 stays unmarked, so the pause row can show that marks are respected, while the stop row
  // expects a request on both voices.
  st32(voice(1) + SoundVoice::kFollowsMaster, 1);
  struct Case { uint8_t group, stop, music; std::vector<std::string> calls; bool stopped; };
  // The first row sets all three bytes to show that the group byte wins. The stop row expects no
  // calls, since that action just writes to the voices.
  const Case cases[] = {
      {1, 1, 1, {"StopGroup"}, false},
      {0, 0, 0, {"Pause"}, false},
      {0, 0, 1, {"PauseMusic"}, false},
      {0, 1, 0, {}, true},
      {0, 1, 1, {"StopMusic"}, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    // The requests are cleared for each row, or the stop row would leave them set for the one
    // after it.
    st32(voice(0) + SoundVoice::kStopRequest, 0);
    st32(voice(1) + SoundVoice::kStopRequest, 0);
    st8(kFader + SoundFader::kGroup, k.group);
    st8(kFader + SoundFader::kAllVoices, k.stop);
    st8(kFader + SoundFader::kMusicStreams, k.music);
    EXPECT_EQ(call_this(SoundFader_Finish, kFader, 4u), 4);
    EXPECT_EQ(call_log(), k.calls);
    EXPECT_EQ(ld32(voice(0) + SoundVoice::kStopRequest), k.stopped ? 1u : 0u);
    EXPECT_EQ(ld32(voice(1) + SoundVoice::kStopRequest), k.stopped ? 1u : 0u);
    if (pause_->count() != 0) {
      EXPECT_EQ(pause_->call(0).ecx, voice(1));  // only the marked one
    }
  }
}

TEST_F(FadersTest, StepFadersStepsAllAndMovesTheRequest) {
  // Different rates tell the faders apart: 16 ms gives 16, 32 and 48. Group 5 is not marked as
  // loaded and stays at 0.
  fader(kEngine + e::kMasterFader, 1, 0, 1);
  fader(kEngine + e::kMusicFader, 1, 0, 2);
  fader(group(4) + SoundGroup::kFader, 1, 0, 3);
  fader(group(5) + SoundGroup::kFader, 1, 0, 4);
  st32(group(4) + SoundGroup::kLoaded, 1);
  st32(kEngine + e::kFadeRequestNext, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_StepFaders, kEngine), 0);
  EXPECT_EQ(lds32(kEngine + e::kMasterFader + SoundFader::kLevel), 16);
  EXPECT_EQ(lds32(kEngine + e::kMusicFader + SoundFader::kLevel), 32);
  EXPECT_EQ(lds32(group(4) + SoundGroup::kFader + SoundFader::kLevel), 48);
  EXPECT_EQ(lds32(group(5) + SoundGroup::kFader + SoundFader::kLevel), 0);
  EXPECT_EQ(ld32(kEngine + e::kFadeRequest), 1u);
  EXPECT_EQ(ld32(kEngine + e::kFadeRequestNext), 0u);
  // While the all fader falls out, the request waits.
  st32(kEngine + e::kFadeRequest, 0);
  st32(kEngine + e::kFadeRequestNext, 1);
  // The level is high enough that one step of 16 does not end the fall, so the state is still -1
  // when the request is looked at.
  fader(kEngine + e::kMasterFader, -1, 100000, 1);
  call_this(SoundVoiceEngine_StepFaders, kEngine);
  EXPECT_EQ(ld32(kEngine + e::kFadeRequest), 0u);
}

TEST_F(FadersTest, FadeInAllEndsAFadeOutFirstThenResumes) {
  link({voice(0), voice(1)});
  st32(voice(0) + SoundVoice::kFollowsMaster, 1);
  st32(kEngine + e::kGlobalHold, 1);
  // kDiagFlags enables the message about the cut fade-out, while kDiagFadeLog, left unset, would
  // add one for the command itself. That is why a single Log call is expected.
  st32(kEngine + e::kDiagFlags, 1);
  fader(kEngine + e::kMasterFader, -1, 500, 9);
  EXPECT_EQ(call_this(SoundVoiceEngine_FadeInAll, kEngine, 3u), 4);
  // The fade-out's end action (pause) comes before the resume.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pause", "Log", "Resume"}));
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogFadeOutCut);
  EXPECT_EQ(ld32(kEngine + e::kGlobalHold), 0u);
  EXPECT_EQ(lds32(kEngine + e::kMasterFader + SoundFader::kState), 1);
  EXPECT_EQ(lds32(kEngine + e::kMasterFader + SoundFader::kRate), kFull / 300);
  EXPECT_EQ(ld32(voice(0) + SoundVoice::kFollowsMaster), 0u);
  struct Case { int32_t time, rate; };
  // The fader is already rising now, so these calls just replace the rate. Times 0 and -7 count as
  // 1, and 500 counts as 100.
  for (Case k : {Case{0, 100000}, Case{-7, 100000}, Case{100, 1000}, Case{500, 1000}}) {
    call_this(SoundVoiceEngine_FadeInAll, kEngine, static_cast<uint32_t>(k.time));
    EXPECT_EQ(lds32(kEngine + e::kMasterFader + SoundFader::kRate), k.rate) << k.time;
  }
}

TEST_F(FadersTest, FadeInMusicResumesTheChannelsUnlessStopping) {
  // Here the command's own message is enabled and the one about the cut fade-out is not, so Log
  // comes once, ahead of the pause.
  st32(kEngine + e::kDiagFadeLog, 1);
  fader(kEngine + e::kMusicFader, -1, 5, 1);
  st8(kEngine + e::kMusicFader + SoundFader::kMusicStreams, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_FadeInMusic, kEngine, 10u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Log", "PauseMusic", "ResumeMusic"}));
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogFadeInMusic);
  EXPECT_EQ(lds32(kEngine + e::kMusicFader + SoundFader::kRate), 10000);
  EXPECT_EQ(lds32(kEngine + e::kMusicFader + SoundFader::kState), 1);
  clear_calls();
  // The fader is rising by now, so no end action runs, and the set byte keeps the music from being
  // resumed.
  st8(kEngine + e::kMusicFader + SoundFader::kAllVoices, 1);
  call_this(SoundVoiceEngine_FadeInMusic, kEngine, 10u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Log"}));
}

}  // namespace faders_test
